// The viewer's file operations, each with the system's error number for its messages: reading a
// whole file, learning whether a path names an existing file without creating it, and replacing
// a file's contents atomically (a temporary file beside it, synced and renamed over it, with
// the old file's permissions), so a failed save leaves the old file whole. No function throws.
#pragma once

#include <string>
#include <string_view>

namespace gw::viewer {

// Reads the whole file into `bytes`; 0, or the errno of the call that failed (EISDIR for a
// folder, EINVAL at once for a FIFO, a socket or a device, which are never waited on).
// `bytes` is untouched on failure.
int ReadWholeFile(const std::string& path, std::string& bytes);

// Whether `path` names an existing entry: 0 with `exists` set, or the errno of stat when it
// cannot be told (ENOENT is an answer, not a failure).
int QueryFileExists(const std::string& path, bool& exists);

// Where a save failed: creating the temporary file, finding the memory for the text, or
// writing, syncing and renaming it.
enum class SaveStage { None, Open, Alloc, Write };

struct SaveResult {
  SaveStage stage = SaveStage::None;
  int error = 0;  // errno
  bool Ok() const { return stage == SaveStage::None; }
};

// Replaces (or creates) `path` with `bytes`. A new file gets 0666 less the umask; an existing
// one keeps its permissions; a symbolic link is kept and the file it names replaced. A path
// that names a folder or another non-file fails at the Open stage with EISDIR or EINVAL.
SaveResult ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace gw::viewer
