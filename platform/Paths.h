// Paths as the rest of the system writes them ("..\Drivers\x.drv", "Data\", "NETCHIME\APPLOG.TXT")
// turned into Linux paths. Backslashes become "/", names keep their spelling.
// Reading finds an existing file or folder whose name differs only in letter case;
// creating uses the canonical (given) spelling. Pure functions of the file system: any thread.
#pragma once

#include <string>
#include <string_view>

namespace gw {

// "..\Drivers\x.drv" -> "../Drivers/x.drv"; "Data\" -> "Data/". No file system access.
std::string ToNativePath(std::string_view path);

// The native form of `path`, relative paths taken from `base` (the current directory when empty).
// Each component that does not exist as spelled is matched case-insensitively against its folder;
// the first component with no match, and everything after it, keeps the given spelling.
// So the result names the existing file when one exists in any letter case, and otherwise
// the canonical path a creation should use.
std::string ResolvePath(std::string_view path, const std::string& base = {});

// Directory part and file part of a path, split at the last "/" or "\".
// "a/b/c.txt" -> {"a/b", "c.txt"}; "c.txt" -> {"", "c.txt"}; "/c" -> {"/", "c"}.
struct SplitPath {
  std::string directory;
  std::string file;
};
SplitPath SplitDirectory(std::string_view path);

}  // namespace gw
