// libFuzzer target of the settings files. Input: one byte choosing the operation, then the file
// content and the argument text, separated by a NUL byte (a missing part is empty). The file is
// written as Server.ini (or as the language file or driver configuration) in a private folder,
// the operation runs on it, and the results are checked against what every rewrite keeps:
// a refused or failed rewrite leaves the file byte for byte, a done one ends every line with the
// file's own line end (CR LF where CR LF ended most of its lines, else LF), and no temporary file
// stays behind.

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/TextFile.h"
#include "server/model/DriverTables.h"
#include "server/model/PagingRecipients.h"
#include "server/model/ScheduledActionRewrite.h"
#include "server/model/ServerSettings.h"
#include "common/TranslateText.h"

namespace {

std::string_view NextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "settings_fuzz: %s\n", what);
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

bool EveryLineEndsWithCrLf(const std::string& content) {
  if (!content.empty() && content.back() != '\n') return false;
  for (std::size_t i = content.find('\n'); i != std::string::npos; i = content.find('\n', i + 1)) {
    if (i == 0 || content[i - 1] != '\r') return false;
  }
  return true;
}

// Runs one rewrite on `file` holding `content` and checks the file it leaves.
template <typename Rewrite>
void CheckRewrite(const char* file, std::string_view content, Rewrite rewrite) {
  Check(gw::ReplaceFileAtomically(file, content), "cannot write the input file");
  const int result = rewrite();
  std::string after;
  Check(gw::ReadTextFile(file, after), "the file is gone");
  if (result == 0) {
    Check(after == content, "a rewrite that was not made changed the file");
  } else {
    Check(result == 1, "a rewrite returned neither 0 nor 1");
    if (gw::DominantLineEnd(content) == gw::LineEnd::CRLF) {
      Check(EveryLineEndsWithCrLf(after), "a rewritten line of a CR LF file does not end with CR LF");
    } else {
      // A line's text may itself end in CR; what is sure is that the last line is ended.
      Check(after.empty() || after.back() == '\n', "the last rewritten line has no line end");
    }
  }
  Check(FilesInWorkingDirectory() == 1, "a temporary file stayed behind");
  std::remove(file);
}

char g_folder[] = "/tmp/gw-settings-fuzz-XXXXXX";

// Removes the private folder (and whatever a run left in it) when the fuzzer exits.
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!::mkdtemp(g_folder) || ::chdir(g_folder) != 0) std::abort();
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0] % 7;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view content = NextPart(rest);
  const std::string argument(NextPart(rest));

  switch (mode) {
    case 0:
      CheckRewrite("Server.ini", content, [&] { return WriteRecipients(argument); });
      break;
    case 1:
      CheckRewrite("Server.ini", content, [&] { return DeleteRecipient(argument); });
      break;
    case 2: {
      Check(gw::ReplaceFileAtomically("Server.ini", content), "cannot write the input file");
      const std::string reply = ReadRecipients(argument);
      Check(argument.empty() || reply == "0" || reply.starts_with(argument + ","),
            "details that do not start with the asked name");
      std::remove("Server.ini");
      break;
    }
    case 3:
    case 4: {
      const std::size_t comma = argument.find(',');
      const std::string date = argument.substr(0, comma);
      const std::string time = comma == std::string::npos ? "" : argument.substr(comma + 1);
      const std::int32_t number = static_cast<std::int32_t>(argument.size()) % 4 - 1;
      CheckRewrite("S.DRC", content, [&] {
        return mode == 3 ? AddScheduledAction("S.DRC", date, time, number, number)
                         : RemoveScheduledAction("S.DRC", date, time, number, number);
      });
      break;
    }
    case 5: {
      Check(gw::ReplaceFileAtomically("server.lng", content), "cannot write the input file");
      SetCurrentLanguage(argument.substr(0, 2));
      (void)TranslateText(argument.size() > 2 ? argument.substr(2) : argument, TRANSLATE_SERVER);
      SetCurrentLanguage("EN");
      std::remove("server.lng");
      break;
    }
    default: {
      Check(gw::ReplaceFileAtomically("Server.ini", content), "cannot write the input file");
      std::string text = argument;
      std::int32_t a = 0, b = 0, c = 0, d = 0;
      std::int16_t id = 0;
      ReadDriverSettings("Server.ini", text);
      ReadApplicationSettings("Server.ini", a, id);
      ReadCommunicationsSettings("Server.ini", text, a, b, c);
      ReadLoggingSettings("Server.ini", text, a, b, c, d);
      std::string s1, s2, s3, s4;
      ReadModemSettings("Server.ini", s1, s2, s3, a, b, s4, text);
      DriverTables.VariableCount = 1;
      DriverTables.Variables[0].Name = argument;
      std::array<std::int32_t, 4> meters{};
      std::array<std::int32_t, 7> texts{};
      ReadDisplaySettings("Server.ini", meters, texts);
      for (std::int32_t m : meters) Check(m == -1 || m == 0, "a display index out of range");
      for (std::int32_t t : texts) Check(t == -1 || t == 0, "a display index out of range");
      SetCurrentLanguage("EN");
      std::remove("Server.ini");
      break;
    }
  }
  return 0;
}
