// A folder of the user's own for files nobody else may see or replace: the client's copies of
// fetched log files. The folders it makes are 0700, and each folder below the base is opened
// without following a symbolic link and must belong to this user, so a link or folder planted by
// someone else is refused rather than written through. Files are made inside the open folder
// (never by a path that could be swapped under it), 0600, again without following a link.
//
// Not copyable; one thread at a time. No function throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw {

// Makes `path` with the folders above it that are missing, each one made here 0700 whatever the
// umask (a user's configuration folders: ~/.config, ~/.config/gridwarden...); folders that exist
// are left as they are. 0, or the errno value of what failed (ENOTDIR when something on the way
// is no folder).
int MakePrivateFolders(const std::string& path);

// The user's cache folder for the system: $XDG_CACHE_HOME/gridwarden (an absolute
// XDG_CACHE_HOME), else ~/.cache/gridwarden; empty without a home.
std::string UserCacheDirectory();

class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes and opens `base` + "/" + each of `below` in turn. `base` (with its missing parents,
  // 0700) is taken as it is, links and all; each folder of `below` is made 0700 when missing,
  // must be a real folder of this user, and the last one is made 0700 when others could enter
  // it. False, with what failed in `why`, when any step fails.
  bool Open(const std::string& base, const std::vector<std::string>& below, std::string* why = nullptr);
  bool IsOpen() const { return m_fd >= 0; }
  // The folder's path ("" until opened).
  const std::string& Path() const { return m_path; }
  // Path() + "/" + name.
  std::string PathOf(std::string_view name) const;

  // Creates (or empties) the file `name` directly inside the folder for writing: 0600, not
  // through a link. The open descriptor (the caller closes it), or -1 with errno set (EINVAL
  // for a name that is not a bare file name).
  int CreateFile(std::string_view name) const;
  // Opens the file `name` of the folder for reading, not through a link; -1 with errno.
  int OpenFile(std::string_view name) const;
  // Deletes the file `name` of the folder; true when it is gone.
  bool RemoveFile(std::string_view name) const;

 private:
  void Close();

  int m_fd = -1;
  std::string m_path;
};

}  // namespace gw
