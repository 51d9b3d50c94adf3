// Writing the values of the variables grid as the Default lines of a driver configuration
// ("<stem>/<stem>.DRC", found in any letter case), which the server reads at its next start.
//
// The file is copied up to its [Variables] header (the first line that begins with
// "[Variables]", as the server finds it); the section's lines lose their blanks (and stray
// CRs) at both ends; the section ends at the first line that then begins with "["; that line
// and the rest of the file are copied unchanged. Each line keeps its own line end (LF or
// CR LF).
//
// The values are paired with the section's variables in order: a Name line whose value equals
// the next value's name exactly starts that value's block, which runs up to the next Name line
// or the section's end; a variable of another name keeps its lines and the value waits for its
// own. A paired block ends up with exactly one Default line: its first Default line becomes
// "Default=" + the value and later ones are dropped, or, without one, a new Default line goes
// before the block's trailing empty lines (at its end when there are none). A value that is
// not given (nullopt) leaves its block as it was.
//
// Pure functions, and one writer of the file system; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::setup {

struct DefaultValue {
  std::string name;                  // the variable's Name as read
  std::optional<std::string> value;  // the text after "Default="; nullopt: the block stays
};

struct DefaultsApplied {
  bool sectionFound = false;
  int written = 0;      // values written into the file's text
  std::string content;  // the file's new text (the old one when nothing was written)
};

// The configuration's text `content` with the values applied as above.
DefaultsApplied ApplyDefaultValues(std::string_view content, const std::vector<DefaultValue>& values);

struct DriverConfigWrite {
  int result = 0;        // 1 when the configuration was processed; 0 when it could not be read,
                         // created or written, or has no [Variables] section
  int written = 0;       // values written
  bool created = false;  // the configuration was created as a copy of the driver file
  std::string problem;   // what went wrong reading, creating or writing a file; empty otherwise
};

// Applies `values` to the configuration of driver `stem` (a plain driver name). A configuration
// that does not exist is first created: the folder "<stem>" (an existing one is fine) and a copy
// of "../Drivers/<stem>.drv" (0644 less the umask) with the driver file's modification time. One
// that exists but cannot be read is left alone. The file is replaced atomically, keeping its
// permissions, when at least one value was written; otherwise it is not touched.
DriverConfigWrite WriteDriverDefaults(const std::string& stem, const std::vector<DefaultValue>& values);

}  // namespace gw::setup
