// The server program as a test runs it under another user's id: a copy (or a second link) of the
// program and of the modules it loads by name, in a scratch folder every user may enter and read.
// The build tree may lie below a folder that only its owner may enter (a clone in a `mktemp -d`
// folder, in root's home): another user could run nothing there. The copy's run path begins with
// its own folder, so the modules beside it are the ones it loads. Made once a test process, on
// first use; test thread only.
#pragma once

#include "TestSupport.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace gw::test {

// The copy of `program` and `modules` (by their file names) in one folder; the copy's path.
inline std::string CopyForOtherUsers(const TempDir& folder, const std::string& program,
                                     std::initializer_list<std::string> modules) {
  ::chmod(folder.Path().c_str(), 0755);
  const auto place = [&folder](const std::string& from) {
    const std::string to = folder.File(std::filesystem::path(from).filename().string());
    std::error_code error;
    std::filesystem::create_hard_link(from, to, error);  // the same file, when both lie on one file system
    if (error) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    ::chmod(to.c_str(), 0755);
    return to;
  };
  for (const std::string& module : modules) place(module);
  return place(program);
}

#if defined(GWSERVER_PATH) && defined(GW_WINDOW_MODULE_PATH) && defined(GW_LAN_LIBRARY_PATH) && \
    defined(GW_PRINFO_LIBRARY_PATH)
// The server program (GWSERVER_PATH) with its window, LAN and process-information modules.
inline const std::string& ServerProgramForOtherUsers() {
  static const TempDir folder;
  static const std::string program =
      CopyForOtherUsers(folder, GWSERVER_PATH, {GW_WINDOW_MODULE_PATH, GW_LAN_LIBRARY_PATH, GW_PRINFO_LIBRARY_PATH});
  return program;
}
#endif

}  // namespace gw::test
