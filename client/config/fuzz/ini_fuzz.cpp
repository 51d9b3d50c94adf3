// libFuzzer target of the client's INI engine. Input: one byte choosing the operation, then
// the file content, the section, the key and the value, separated by NUL bytes (a missing part
// is empty). The file is written as client.ini in a private folder, the operation runs on it,
// and the results are checked against what the engine promises: a read never returns more than
// the buffer holds, a refused or failed write leaves the file byte for byte, a done one leaves
// no two consecutive empty lines and no new CR, the value written reads back, and no temporary file
// stays behind.

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/config/ClientSettings.h"
#include "client/config/IniFile.h"
#include "platform/TextFile.h"

namespace {

std::string_view NextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "ini_fuzz: %s\n", what);
    std::abort();
  }
}

int FilesInWorkingDirectory() {
  int count = 0;
  if (DIR* dir = ::opendir(".")) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") ++count;
    }
    ::closedir(dir);
  }
  return count;
}

char g_folder[] = "/tmp/gw-ini-fuzz-XXXXXX";

void RemoveFolder() {
  if (DIR* dir = ::opendir(g_folder)) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") std::remove((std::string(g_folder) + "/" + name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(g_folder);
}

constexpr const char* kFile = "client.ini";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!::mkdtemp(g_folder) || ::chdir(g_folder) != 0) std::abort();
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0] % 6;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view content = NextPart(rest);
  const std::string section(NextPart(rest));
  const std::string key(NextPart(rest));
  const std::string value(NextPart(rest));
  Check(gw::ReplaceFileAtomically(kFile, content), "cannot write the input file");

  switch (mode) {
    case 0: {
      std::string result;
      const std::size_t room = value.size() % 80;
      const std::int32_t length = gw::ReadIniString(section, key, value, result, room, kFile);
      Check(static_cast<std::size_t>(length) == result.size(), "the length is not the text's");
      Check(result.size() + 1 <= std::max<std::size_t>(room, 1), "a read overran its buffer");
      (void)gw::ReadIniInt(section, key, 5, kFile);
      break;
    }
    case 1:
    case 2: {
      const bool remove = mode == 2;
      const int result = remove ? gw::WriteIniString(section, std::nullopt, "", kFile)
                                : gw::WriteIniString(section, key, value, kFile);
      std::string after;
      Check(gw::ReadTextFile(kFile, after), "the file is gone");
      if (result == 0) {
        Check(after == content, "a write that was refused changed the file");
        break;
      }
      Check(result == 1, "a write returned neither 0 nor 1");
      Check(after.find("\n\n\n") == std::string::npos, "two consecutive empty lines");
      Check(after.find('\r') == std::string::npos || content.find('\r') != std::string::npos,
            "a CR that was not in the file");
      // The key just written is the one found, unless its own line cannot hold it as a key.
      if (!remove && key.find('=') == std::string::npos && !key.starts_with('[')) {
        std::string back;
        gw::ReadIniString(section, key, "(missing)", back, value.size() + 1, kFile);
        Check(back == value, "the value written does not read back");
      }
      break;
    }
    case 3: {
      gw::ApplicationSettings settings;
      gw::ReadApplicationSettings(kFile, key, settings);
      Check(settings.dateFormat >= 0 && settings.dateFormat <= 5, "a date format out of range");
      const std::int32_t layout = gw::ReadSummaryMode(section.empty() ? "Display" : section, kFile);
      Check(layout >= 1 && layout <= 3, "a summary layout out of range");
      break;
    }
    case 4: {
      const std::string names[] = {key, value};
      gw::MeterSettingsArray meters;
      gw::TextVariableArray texts;
      gw::ReadSystemDisplaySettings(kFile, section, meters, texts, true, names);
      for (const auto& meter : meters) Check(meter.m_nVariable >= -1 && meter.m_nVariable <= 1, "a meter index");
      for (std::int32_t text : texts) Check(text >= -1 && text <= 1, "a text index");
      gw::WriteSystemDisplaySettings(kFile, section, meters, texts, names);
      break;
    }
    default:
      (void)gw::AddSystemToList(kFile, section, value);
      (void)gw::ReadLanguageList(kFile);
      break;
  }
  Check(FilesInWorkingDirectory() == 1, "a temporary file stayed behind");
  std::remove(kFile);
  return 0;
}
