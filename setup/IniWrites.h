// The setup program's writer of Server.ini. A dialog's OK gathers all of its keys and writes
// them in one rewrite of the file, read afresh at that moment, so the file holds either all of
// the new values or none of them.
//
// The rewrite changes no line that no write changes: other sections, comments, unknown keys and
// empty lines stay as they stand, each line with the file's own line end. Each write, in order:
// - finds its section the way the server does: the first line that begins with "[" + name + "]"
//   (letter case as written); the section ends at the next line that begins with "[";
// - replaces the first line of its key (compared upper-cased as a whole, blanks included) with
//   that line's text up to its first "=" plus the new value, so the key keeps its spelling; any
//   later line of the same key in the section is dropped, since the server would read the last;
// - or, without such a line, adds key=value behind the last line of the section that is not
//   empty (the empty lines that part it from the next section stay behind it);
// - or, without the section, appends "[" + name + "]" and key=value at the end, parted by an
//   empty line from a last line that is not empty.
// A missing file is created (as if it were empty). Lines end with the file's line end: CR LF
// when most of its lines end so, else LF (gw::DominantLineEnd).
//
// Any thread; two writers of one file at once may lose one of the two changes.
#pragma once

#include <string>
#include <vector>

namespace gw::setup {

struct IniWrite {
  std::string section;
  std::string key;
  std::string value;
};

// Whether a write can be made without forging other lines: no CR or LF anywhere, no "]" in the
// section name, and a key that is not empty, holds no "=" and does not begin with "[".
bool IsWritable(const IniWrite& write);

// The lines after the writes. Every write must be IsWritable.
std::vector<std::string> ApplyIniWrites(std::vector<std::string> lines, const std::vector<IniWrite>& writes);

struct IniWriteResult {
  bool written = false;
  std::string path;  // the file written, or the one that could not be
  int error = 0;     // errno of the failure; 0 when written or a value was refused
  bool refusedValue = false;  // a write was not IsWritable (a line break): nothing was written

  // What went wrong, for the user: the file and the system's reason.
  std::string Describe() const;
};

// Reads `path` (a missing file counts as empty), applies the writes and replaces the file
// atomically beside itself, keeping its permissions (a new file gets 0644 less the umask).
// Nothing is written when a write is not IsWritable, or when the file exists but cannot be read
// (or is no regular file, or too large).
[[nodiscard]] IniWriteResult WriteIniKeys(const std::string& path, const std::vector<IniWrite>& writes);

}  // namespace gw::setup
