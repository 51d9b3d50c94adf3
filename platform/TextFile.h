// Line-oriented text files. Readers accept LF and CR LF line ends alike; writers use the
// line end the caller asks for. Replacing a file is atomic: the new content goes to a
// temporary file in the same folder, is flushed and synced, then renamed over the old one,
// so a crash leaves either the old or the new file, whole. No function throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

enum class LineEnd { LF, CRLF };

// The line end most of `content`'s lines end with: CR LF only where CR LF outnumbers a bare LF,
// so a file written with LF (or with no line end at all) stays LF.
LineEnd DominantLineEnd(std::string_view content);

// No file limit: what ReadTextFile and ReadTextLines take unless told otherwise.
inline constexpr std::size_t kAnyFileSize = static_cast<std::size_t>(-1);

// Reads every line of `path` without its line end. Returns false (lines untouched) when the
// file cannot be opened or read, or holds more than `maxBytes` (errno EFBIG; no more than
// that is read). A final line without a line end is still a line.
[[nodiscard]] bool ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                                 std::size_t maxBytes = kAnyFileSize);

// Reads the whole file into `content`. Returns false when it cannot be read, or holds more than
// `maxBytes` (errno EFBIG; no more than that is read).
[[nodiscard]] bool ReadTextFile(const std::string& path, std::string& content, std::size_t maxBytes = kAnyFileSize);

// Atomically replaces (or creates) `path` with `content`: a temporary file in the same folder is
// written and fsynced, renamed over `path`, and the folder is fsynced. `mode` (less the umask)
// applies to a new file; an existing file keeps its permissions. A symbolic link is kept and
// the file it points at is replaced. Returns false on failure; the old file is then whole,
// except when only the final folder sync failed (the new content is in place but may not
// survive a crash).
[[nodiscard]] bool ReplaceFileAtomically(const std::string& path, std::string_view content, unsigned mode = 0644);

// Atomically replaces `path` with `lines`, each ended with `lineEnd`.
bool WriteTextLinesAtomically(const std::string& path, const std::vector<std::string>& lines,
                              LineEnd lineEnd, unsigned mode = 0644);

// Appends one line (plus `lineEnd`) to `path` in a single write, creating it (0644 less the umask)
// when missing. With `sync`, the data reach the disk before it returns (fdatasync).
// Returns false on any failure; a write that took only part of the line (a full disk, a
// file-size limit) is undone, so the file never ends in half a line.
[[nodiscard]] bool AppendTextLine(const std::string& path, std::string_view line, LineEnd lineEnd, bool sync);

}  // namespace gw
