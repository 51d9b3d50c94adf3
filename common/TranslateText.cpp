#include "common/TranslateText.h"

#include <mutex>

#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace {

constexpr const char* kDriverLanguageFile = "../Drivers/driver.lng";

std::mutex& LanguageMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& LanguageCode() {
  static std::string code = "EN";
  return code;
}

std::string& TranslationBase() {
  static std::string folder;
  return folder;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Glob match of `subject` upper-cased against `pattern` (already upper-cased), where "*" is any
// run and "?" any one character. Greedy with one back-track point, so the cost stays at
// length(pattern) * length(subject) whatever the pattern holds.
bool WildcardMatch(std::string_view pattern, std::string_view subject) {
  std::size_t p = 0, s = 0;
  std::size_t starPattern = std::string_view::npos, starSubject = 0;
  while (s < subject.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == AsciiUpper(subject[s]))) {
      ++p;
      ++s;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starSubject = s;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      s = ++starSubject;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// "[" + text + "]" upper-cased: the header pattern of `text`'s section.
std::string HeaderPattern(std::string_view text) {
  std::string pattern;
  pattern.reserve(text.size() + 2);
  pattern.append("[");
  for (const char c : text) pattern.push_back(AsciiUpper(c));
  pattern.append("]");
  return pattern;
}

// A header begins with "[", so other lines need no matching.
bool MatchesHeader(std::string_view pattern, std::string_view line) {
  return !line.empty() && line[0] == '[' && WildcardMatch(pattern, line);
}

enum class Lookup { Translated, NoSection, NoLanguageLine };

// The lines of a file's text, without their LF or CR LF ends, as views into the text.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : m_rest(text) {}
  bool Next(std::string_view& line) {
    if (m_rest.empty()) return false;
    const std::size_t end = m_rest.find('\n');
    line = m_rest.substr(0, end);
    m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  std::string_view m_rest;
};

// Looks `text` up in the language file whose whole content is `file`.
Lookup LookUp(std::string_view file, const std::string& text, const std::string& code,
              std::string& translation) {
  const std::string pattern = HeaderPattern(text);
  LineCursor lines(file);
  std::string_view line;
  bool found = false;
  while (!found && lines.Next(line)) found = MatchesHeader(pattern, line);
  if (!found) return Lookup::NoSection;
  while (lines.Next(line)) {
    if (!line.empty() && line[0] == '[') break;
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos && line.substr(0, equals) == code) {
      translation.assign(line.substr(equals + 1));
      return Lookup::Translated;
    }
  }
  return Lookup::NoLanguageLine;
}

bool ReadLanguageFile(const std::string& relativePath, std::string& content) {
  return gw::ReadTextFile(gw::ResolvePath(relativePath, TranslationFolder()), content);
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

void SetTranslationFolder(const std::string& folder) {
  std::lock_guard lock(LanguageMutex());
  TranslationBase() = folder;
}

std::string TranslationFolder() {
  std::lock_guard lock(LanguageMutex());
  return TranslationBase();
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
  return MatchesHeader(HeaderPattern(text), line);
}

std::string TranslateText(const std::string& text, int kind) {
  const std::string code = CurrentLanguage();
  if (code == "EN") return text;

  std::string file;
  std::string translation;
  if (kind != TRANSLATE_DRIVER && ReadLanguageFile(LanguageFileOfKind(kind), file)) {
    switch (LookUp(file, text, code, translation)) {
      case Lookup::Translated: return translation;
      case Lookup::NoLanguageLine: return text;  // the driver file is only for missing sections
      case Lookup::NoSection: break;
    }
  }
  // The driver language file: the file of kind 1, and the fallback of every other kind.
  if (!ReadLanguageFile(kDriverLanguageFile, file)) return text;
  if (LookUp(file, text, code, translation) == Lookup::Translated) return translation;
  return text;
}
