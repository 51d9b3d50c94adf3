#include "LogCopyFolder.h"

namespace gw {

bool OpenLogCopyFolder(PrivateFolder& folder, std::string* why) {
  const std::string cache = UserCacheDirectory();
  if (cache.empty()) {
    if (why) *why = "no cache folder (neither XDG_CACHE_HOME nor HOME is set)";
    return false;
  }
  // The cache folder's own parent is the user's; "gridwarden" and "temp" are ours.
  const std::size_t slash = cache.rfind('/');
  return folder.Open(cache.substr(0, slash), {cache.substr(slash + 1), kLogCopyFolderName}, why);
}

}  // namespace gw
