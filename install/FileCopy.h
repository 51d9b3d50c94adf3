// Copying one file of the installation into place. The new content is written to a temporary
// file beside the target and renamed over it, so a running program's file is never truncated
// under it and a crash leaves the old file or the new one, never half of one. Whatever modes the
// media carry, an installed program gets 0755 and every other file 0644, and a folder the
// installer makes 0755, owned by the installing user: never a setuid, setgid or world-write bit.
// Any thread.
#pragma once

#include <sys/types.h>

#include <string>

namespace gw::install {

// What went wrong: the system call that failed and its errno value. `error` 0 is success.
struct CopyFailure {
  const char* call = "";
  int error = 0;
  explicit operator bool() const { return error != 0; }
};

// Copies `source` over `target`, creating the target's folders first. On failure the target is
// as it was and no temporary file is left behind. A source that is a link is not opened.
CopyFailure ReplaceFile(const std::string& source, const std::string& target);

// The mode of an installed file: 0755 for a program (a source with an execute bit), else 0644.
mode_t InstalledFileMode(mode_t sourceMode);
inline constexpr mode_t kInstalledFolderMode = 0755;

// Makes `folder` and every missing folder above it, each with kInstalledFolderMode whatever the
// umask; folders that exist keep their mode. 0, or the errno value of what failed.
int MakeFolders(const std::string& folder);

// The first of the folders `relative` names below `root` ("Client/help": root/Client, then
// root/Client/help) that exists as a symbolic link; "" when none does. The installer never
// writes through such a link: it could lead anywhere on the machine.
std::string FirstLinkBelow(const std::string& root, const std::string& relative);
// Whether `path` itself is a symbolic link.
bool IsLink(const std::string& path);

// "The rename call failed with errno 28 (No space left on device)."
std::string DescribeFailure(const CopyFailure& failure);

}  // namespace gw::install
