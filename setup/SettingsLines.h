// Reading the setup program's input files: Server.ini, the driver files and the driver
// configuration. Every one of them may be damaged or hostile (binary, huge, a FIFO, unreadable),
// so a file is read only when it is a regular file of a bounded size, without ever blocking, and
// its lines are split as the server splits them (LF or CR LF; any bytes; a last line without a
// line end still counts). Pure functions of the file system: any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gw::setup {

// Files above this size are refused: no settings or driver file comes near it.
inline constexpr std::size_t kMaxSettingsFileBytes = 8u * 1024u * 1024u;

enum class LinesRead {
  Read,     // `lines` holds the file's lines
  Missing,  // no such file (ENOENT)
  Failed,   // it exists but cannot be read, is no regular file or is too large
};

// Reads the lines of `path`. On anything but Read, `lines` is empty and `error` (when given)
// holds the errno that tells why (EFBIG for a file above the limit, EINVAL for one that is no
// regular file).
[[nodiscard]] LinesRead ReadSettingsLines(const std::string& path, std::vector<std::string>& lines,
                                          int* error = nullptr);

// Reads the whole of `path` within the same bounds into `text` (its bytes as they are).
[[nodiscard]] LinesRead ReadSettingsText(const std::string& path, std::string& text, int* error = nullptr);

// The lines of `text`, split the same way.
std::vector<std::string> SplitSettingsLines(const std::string& text);

}  // namespace gw::setup
