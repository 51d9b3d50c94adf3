/*
 * Keeps the current language code under a mutex and translates text by scanning language files. A
 * section whose header matches the text is searched for a line "CODE=translation" up to the next
 * line that starts with "[". The files are read again on every call; nothing is cached.
 */
#include "server/model/TranslateText.h"

#include <mutex>
#include <vector>

#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "server/model/IniSectionReader.h"

namespace {

constexpr const char* kDriverLanguageFile = "../Drivers/driver.lng";

// Function-local statics are built on first use, so they are ready even for callers that run
// before main.
std::mutex& LanguageMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& LanguageCode() {
  static std::string code = "EN";
  return code;
}

// Glob match of `subject` against `pattern`, where "*" is any run and "?" any one character.
// Greedy with one back-track point, so the cost stays at length(pattern) * length(subject)
// whatever the pattern holds.
bool WildcardMatch(std::string_view pattern, std::string_view subject) {
  // Example: pattern "A*C" against "ABBC". A matches; "*" records p=1, s=1; C fails against B
  // twice, each time back-tracking with s moving on; C then matches the last character and p
  // reaches 3, giving true.
  std::size_t p = 0, s = 0;
  std::size_t starPattern = std::string_view::npos, starSubject = 0;
  while (s < subject.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == subject[s])) {
      ++p;
      ++s;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starSubject = s;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      // The back-track lets the last "*" absorb one more subject character and retries the rest of
      // the pattern after it.
      s = ++starSubject;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

enum class Lookup { Translated, NoSection, NoLanguageLine };

// Looks `text` up in the already read language file `lines`.
Lookup LookUp(const std::vector<std::string>& lines, const std::string& text,
              const std::string& code, std::string& translation) {
  std::size_t i = 0;
  while (i < lines.size() && !IsLanguageSectionHeader(lines[i], text)) ++i;
  if (i == lines.size()) return Lookup::NoSection;
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') break;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The language code must equal the text before "=" exactly, case included; the first such line
    // wins.
    if (std::string_view(line).substr(0, equals) == code) {
      translation = line.substr(equals + 1);
      return Lookup::Translated;
    }
  }
  return Lookup::NoLanguageLine;
}

bool ReadLanguageFile(const std::string& relativePath, std::vector<std::string>& lines) {
  return gw::ReadTextLines(gw::ResolvePath(relativePath), lines);
}

}  // namespace

void SetCurrentLanguage(std::string_view code) {
  std::lock_guard lock(LanguageMutex());
  LanguageCode().assign(code);
}

std::string CurrentLanguage() {
  std::lock_guard lock(LanguageMutex());
  return LanguageCode();
}

std::string LanguageFileOfKind(int kind) {
  switch (kind) {
    case TRANSLATE_DRIVER: return kDriverLanguageFile;
    case TRANSLATE_MANAGER: return "manager.lng";
    case TRANSLATE_SERVER: return "server.lng";
    case TRANSLATE_SHUTDOWN: return "shutdown.lng";
    default: return "client.lng";
  }
}

bool IsLanguageSectionHeader(std::string_view line, std::string_view text) {
  std::string pattern;
  pattern.reserve(text.size() + 2);
  pattern.append("[").append(IniUpper(text)).append("]");
  return WildcardMatch(pattern, IniUpper(line));
}

std::string TranslateText(const std::string& text, int kind) {
  // The code is copied under the lock, so a concurrent SetCurrentLanguage cannot change it partway
  // through this lookup.
  const std::string code = CurrentLanguage();
  // For English no file is read at all.
  if (code == "EN") return text;

  std::vector<std::string> lines;
  std::string translation;
  // TRANSLATE_DRIVER skips this step because its file is the one read below. An unreadable file
  // falls through to the driver file.
  if (kind != TRANSLATE_DRIVER && ReadLanguageFile(LanguageFileOfKind(kind), lines)) {
    switch (LookUp(lines, text, code, translation)) {
      case Lookup::Translated: return translation;
      case Lookup::NoLanguageLine: return text;  // the driver file is only for missing sections
      case Lookup::NoSection: break;
    }
  }
  // The driver language file: the file of kind 1, and the fallback of every other kind.
  if (!ReadLanguageFile(kDriverLanguageFile, lines)) return text;
  // Only a hit counts here; both kinds of miss return the text unchanged.
  if (LookUp(lines, text, code, translation) == Lookup::Translated) return translation;
  return text;
}
