// The line-copy rewrite: the one way the server changes Server.ini or the driver configuration
// while it runs. The old file is read line by line (LF or CR LF), a change turns its lines into
// the new ones, and the new file replaces the old one atomically: it is written whole beside
// the old file (same folder, so same file system), flushed, then renamed over it. A failure or
// a crash at any point leaves either the old or the new file, whole; after a failure no
// temporary file remains. Every line written ends with the file's own line end: CR LF when most
// of its lines end so, else LF (a file the system wrote first), so a diff shows only the change.
//
// Rewrites of one file must not overlap: the server runs them under its server lock. Any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Builds the new lines from the old ones. Returns false to leave the file as it is (the change
// was refused or has nothing to do).
using SettingsLineChange =
    std::function<bool(const std::vector<std::string>& oldLines, std::vector<std::string>& newLines)>;

// Rewrites `path` (resolved without regard to letter case) through `change`. Returns 1 when the
// file was replaced; 0 when it cannot be read, the change declined, a new line would hold a line
// feed, the new file would hold more than the server reads at start (kMaxSettingsFileBytes), or
// it could not be written (the old file then stays as it was).
[[nodiscard]] int RewriteSettingsFile(const std::string& path, const SettingsLineChange& change);

// True when `value` holds a carriage return or a line feed: such a value is never written into
// a settings file, since it would split its line and could forge keys or sections.
bool HoldsLineBreak(std::string_view value);

// Whether `line`, upper-cased as a whole, equals `header` upper-cased ("[ScheduledActions]").
bool IsWholeHeaderLine(std::string_view line, std::string_view header);

// Whether `line` is a key line of `key`: the text before its first "=", upper-cased, equals
// `key` upper-cased. On success `value` is the rest of the line after that "=".
bool IsKeyLine(std::string_view line, std::string_view key, std::string& value);
