/*
 * Each exported call loads the process-information library by the name held here, looks up its one
 * entry point through Bind, and calls it, so the server runs whether or not the library can be
 * found. The name is shared under a mutex, and both the getter and Bind read it through that lock.
 * A failed load or lookup leaves the loader's reason in a string: LogProcessInfo writes it to the
 * log window, and QueryProcInstance drops it and returns nullopt.
 */
#include "ProcessInfo.h"

#include "procinfo/gwprinfo.h"

#include <cerrno>
#include <dlfcn.h>
#include <mutex>

namespace {

std::mutex g_nameMutex;
// Starts as the build's library name and changes only through SetProcessInfoLibraryName.
std::string g_libraryName = GWPRINFO_LIBRARY_NAME;

using LogProcessInfoFn = decltype(&PitLogProcessInfo);
using QueryProcInstanceFn = decltype(&PitQueryProcInstance);

// Loads the library and finds `entry`; null (with why in `error`) when either fails.
template <typename Function>
Function Bind(const char* entry, std::string& error) {
  // The name is copied under the lock, so a concurrent rename cannot change it while this load is
  // under way.
  const std::string name = ProcessInfoLibraryName();
  void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    // dlerror can return null, and then a message of our own names the file instead.
    error = why != nullptr ? why : name + ": cannot be loaded";
    return nullptr;
  }
  auto function = reinterpret_cast<Function>(::dlsym(library, entry));
  if (function == nullptr) error = name + " has no " + entry;
  return function;
}

}  // namespace

std::string ProcessInfoLibraryName() {
  std::lock_guard lock(g_nameMutex);
  return g_libraryName;
}

void SetProcessInfoLibraryName(const std::string& name) {
  std::lock_guard lock(g_nameMutex);
  g_libraryName = name;
}

unsigned long LogProcessInfo(const char* fileName, CLogWindow* log) {
  std::string error;
  const auto logProcesses = Bind<LogProcessInfoFn>("PitLogProcessInfo", error);
  if (logProcesses == nullptr) {
    if (log != nullptr) {
      log->AppendLogText("The list of running processes is not written: the process-information library "
                         "cannot be loaded (" + error + ").");
    }
    return ELIBACC;
  }
  return logProcesses(fileName);
}

std::optional<unsigned short> QueryProcInstance(const std::string& programPath) {
  std::string error;
  const auto query = Bind<QueryProcInstanceFn>("PitQueryProcInstance", error);
  if (query == nullptr) return std::nullopt;
  return query(programPath.c_str());
}
