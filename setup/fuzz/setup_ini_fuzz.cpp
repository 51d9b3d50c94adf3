// libFuzzer target of the setup program's Server.ini writer. Input: the file's content, then
// any number of writes as section, key and value, all separated by NUL bytes. The writes that
// can be made are applied in one rewrite, and the result is checked against what the writer
// promises: every line that is no key line of a write stays, in its order, and the server's own
// reader finds each key with the value written last for it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/model/IniSectionReader.h"
#include "setup/IniWrites.h"
#include "setup/SettingsLines.h"

namespace {

std::string NextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string part(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "setup_ini_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = gw::setup::SplitSettingsLines(NextPart(rest));
  std::vector<gw::setup::IniWrite> writes;
  while (!rest.empty() && writes.size() < 16) {
    gw::setup::IniWrite write;
    write.section = NextPart(rest);
    write.key = NextPart(rest);
    write.value = NextPart(rest);
    if (gw::setup::IsWritable(write)) writes.push_back(std::move(write));
  }
  const std::vector<std::string> out = gw::setup::ApplyIniWrites(lines, writes);

  const auto keyLineOfAWrite = [&](const std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    for (const auto& write : writes) {
      if (IniUpper(line.substr(0, equals)) == IniUpper(write.key)) return true;
    }
    return false;
  };
  std::size_t at = 0;
  for (const std::string& line : lines) {
    if (keyLineOfAWrite(line)) continue;
    while (at < out.size() && out[at] != line) ++at;
    Check(at < out.size(), "a line no write changes was lost or moved");
    ++at;
  }
  std::map<std::pair<std::string, std::string>, std::string> last;
  for (const auto& write : writes) last[{write.section, IniUpper(write.key)}] = write.value;
  for (const auto& [where, value] : last) {
    CIniSection section;
    Check(section.Load(out, where.first), "a written section is missing");
    const std::string* read = section.Value(where.second);
    Check(read != nullptr && *read == value, "the server does not read the value written");
  }
  return 0;
}
