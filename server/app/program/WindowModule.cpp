#include "WindowModule.h"

#include "ServerStrings.h"

#include <cstdio>
#include <dlfcn.h>

int RunWindowModule(int argc, char** argv, const std::string& moduleName) {
  // RTLD_NOW: a module that needs anything the program does not offer fails here, with the
  // name of what is missing, and not halfway through the start.
  void* module = ::dlopen(moduleName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    std::fprintf(stderr, "gwserver: the window module cannot be loaded (%s); without a display, run gwserver --headless.\n",
                 why != nullptr ? why : moduleName.c_str());
    return EXIT_SERVER_FAILED;
  }
  const auto entry = reinterpret_cast<decltype(&GwServerWindowMain)>(::dlsym(module, kWindowModuleEntry));
  if (entry == nullptr) {
    std::fprintf(stderr, "gwserver: the window module %s has no entry point %s.\n", moduleName.c_str(),
                 kWindowModuleEntry);
    return EXIT_SERVER_FAILED;
  }
  return entry(argc, argv);
}
