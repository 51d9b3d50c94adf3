// The viewer's file operations, each with the system's error number for its messages: reading a
// whole file, learning whether a path names an existing file without creating it, and replacing
// a file's contents atomically (a temporary file beside it, synced and renamed over it, with
// the old file's permissions), so a failed save leaves the old file whole. A file its user may
// not write is never replaced. A file the user may write but not replace as its owner would
// (SaveWay.h: a folder the user may not write, a file of another owner or of a group the user
// is not in, as in a sticky /tmp) is written in place, keeping its owner, group and inode, once
// a copy of its old contents is safe in the user's cache folder ($XDG_CACHE_HOME/gridwarden/vledit,
// 0600); the copy goes when the new contents are in place.
// No function throws.
#pragma once

#include <string>
#include <string_view>

namespace gw::viewer {

// The folder `path` lies in: "." for a bare name, "/" for an entry of the root.
std::string DirectoryOf(const std::string& path);

// Reads the whole file into `bytes`; 0, or the errno of the call that failed (EISDIR for a
// folder, EINVAL at once for a FIFO, a socket or a device, which are never waited on).
// `bytes` is untouched on failure.
int ReadWholeFile(const std::string& path, std::string& bytes);

// Whether `path` names an existing entry: 0 with `exists` set, or the errno of stat when it
// cannot be told (ENOENT is an answer, not a failure).
int QueryFileExists(const std::string& path, bool& exists);

// Where a save failed: opening the file for writing or creating the temporary file, finding
// the memory for the text, writing, syncing and renaming it, or (a file written in place)
// keeping the copy of its old contents.
enum class SaveStage { None, Open, Alloc, Write, Copy };

struct SaveResult {
  SaveStage stage = SaveStage::None;
  int error = 0;  // errno
  // A file written in place whose old contents could not be put back after a failed write:
  // where the copy of them stays.
  std::string keptCopy;
  bool Ok() const { return stage == SaveStage::None; }
};

// Replaces (or creates) `path` with `bytes`. A new file gets 0666 less the umask; an existing
// one keeps its permissions; a symbolic link is kept and the file it names replaced. A path
// that names a folder or another non-file fails at the Open stage with EISDIR or EINVAL; a file
// the user may not write, with the error of opening it for writing (EACCES). In a folder the
// user may not write, or where a new file would not be the owner's, an existing file is written
// in place (Copy: no copy of its old contents
// could be kept, and the file was not touched; Write: the write failed, and the old contents
// were put back, or else stay in `keptCopy`).
SaveResult ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace gw::viewer
