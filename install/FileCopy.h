// Copying one file of the installation into place. The new content is written to a temporary
// file beside the target and renamed over it, so a running program's file is never truncated
// under it and a crash leaves the old file or the new one, never half of one. The copy keeps
// the source's mode and adds write permission for the owner, so the installed file can be
// replaced again later. Any thread.
#pragma once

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

// The first of the folders `relative` names below `root` ("Client/help": root/Client, then
// root/Client/help) that exists as a symbolic link; "" when none does. The installer never
// writes through such a link: it could lead anywhere on the machine.
std::string FirstLinkBelow(const std::string& root, const std::string& relative);
// Whether `path` itself is a symbolic link.
bool IsLink(const std::string& path);

// "The rename call failed with errno 28 (No space left on device)."
std::string DescribeFailure(const CopyFailure& failure);

}  // namespace gw::install
