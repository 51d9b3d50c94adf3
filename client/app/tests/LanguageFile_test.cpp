// The client's shipped language file: each section carries FR, GE and SP once, and every text
// the client composes comes back translated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "common/AsciiText.h"
#include "client/app/Registration.h"
#include "client/app/Translate.h"
#include "platform/TextFile.h"

namespace {

namespace fs = std::filesystem;

const char* const kClientTexts[] = {
    "(Local System)", "(Not Connected)", "AM", "PM", "Information", "Critical", "Power", "Threshold",
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December", "Hours", "Hour", "Hr", "Minutes", "Minute", "Min", "Seconds", "Sec", "None",
    "English", "French", "German", "Spanish", "Initializing data transfer...", "Retrieving data for ",
    "Analyzing data for ", "Timed out waiting for server connection", "Unknown", "Apply changes?", "Save anyway?",
    "Pager Codes", "Server ID", "Numeric Pager Codes", "Application Error", "Pager Readout Format", "Event Code",
    "Sunday", "Monday", "Tuesday",
    "Wednesday", "Thursday", "Friday", "Saturday", "One-Time", "Daily", "Weekly", "Monthly",
    "Operating System Shutdown", "Add Action", "Delete selected scheduled action?", "Invalid action",
    "One-time actions can not be scheduled in the past",
    "The sheduled time for an operating system shutdown must be at least 7 minutes from now",
    gw::kNoRoomLoginPrompt, "Printer Setup", "Defined Printer Queues", "Job Properties"};

TEST(ClientLanguageFile, EverySectionCarriesEachLanguageOnce) {
  std::vector<std::string> lines;
  ASSERT_TRUE(gw::ReadTextLines(std::string(GW_RESOURCES_DIR) + "/gward/client.lng", lines));
  std::map<std::string, std::map<std::string, int>> sections;
  std::string current;
  for (const std::string& line : lines) {
    if (!line.empty() && line.front() == '[') {
      ASSERT_EQ(line.back(), ']') << line;
      current = line.substr(1, line.size() - 2);
      // A "?" of the English text stays in its header: the text's own "?" matches it.
      EXPECT_EQ(current.find_first_of("abcdefghijklmnopqrstuvwxyz*"), std::string::npos) << line;
      EXPECT_EQ(sections.count(current), 0u) << "twice: " << line;
      sections[current];
      continue;
    }
    const auto equals = line.find('=');
    ASSERT_NE(equals, std::string::npos) << line;
    ASSERT_FALSE(current.empty()) << line;
    ++sections[current][line.substr(0, equals)];
  }
  ASSERT_FALSE(sections.empty());
  for (const auto& [header, codes] : sections) {
    EXPECT_EQ(codes, (std::map<std::string, int>{{"FR", 1}, {"GE", 1}, {"SP", 1}})) << header;
  }
}

TEST(ClientLanguageFile, EveryClientTextIsTranslated) {
  std::string content;
  ASSERT_TRUE(gw::ReadTextFile(std::string(GW_RESOURCES_DIR) + "/gward/client.lng", content));
  gw::test::TempDir dir;
  dir.Write("client.lng", content);
  gw::test::InFolder cwd(dir.Path());
  for (const char* code : {"FR", "GE", "SP"}) {
    gw::SetClientLanguage(code);
    for (const char* text : kClientTexts) {
      const std::string translated = gw::TranslateClientText(text);
      EXPECT_FALSE(translated.empty()) << code << " " << text;
      // Words that stay the same in a language are the exceptions, and each is a real word there.
      if (translated == text) {
        const std::string same = text;
        EXPECT_TRUE(same == "Information" || same == "AM" || same == "PM" || same == "April" ||
                    same == "August" || same == "September" || same == "November" || same == "Minute")
            << code << " " << text;
      }
    }
  }
  gw::SetClientLanguage("EN");
}

// The client's sources (tests left out), each read whole.
std::vector<std::string> ClientSources() {
  std::vector<std::string> sources;
  for (const auto& entry : fs::recursive_directory_iterator(GW_CLIENT_SOURCE_DIR)) {
    const std::string path = entry.path().generic_string();
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos) continue;
    if (extension != ".cpp" && extension != ".h") continue;
    std::string source;
    if (!gw::ReadTextFile(path, source)) {
      ADD_FAILURE() << "cannot read " << path;
      continue;
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

std::size_t SkipBlanks(const std::string& source, std::size_t at) {
  while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at]))) ++at;
  return at;
}

// The string literals from `p` on ("a" "b" joined as the compiler joins them); false when none
// starts there. `p` ends past them and the blanks after them.
bool ReadLiterals(const std::string& source, std::size_t& p, std::string& text) {
  bool literal = false;
  while (p < source.size() && source[p] == '"') {
    literal = true;
    for (++p; p < source.size() && source[p] != '"'; ++p) {
      if (source[p] == '\\' && p + 1 < source.size()) ++p;
      text += source[p];
    }
    p = SkipBlanks(source, p + 1);
  }
  return literal;
}

// The texts the sources name: "constexpr char kName[] = "..."" by its name.
std::map<std::string, std::string> NamedTexts(const std::vector<std::string>& sources) {
  std::map<std::string, std::string> named;
  constexpr std::string_view kDefinition = "constexpr char ";
  for (const std::string& source : sources) {
    for (std::size_t at = source.find(kDefinition); at != std::string::npos; at = source.find(kDefinition, at + 1)) {
      std::size_t p = at + kDefinition.size();
      std::string name;
      while (p < source.size() && (std::isalnum(static_cast<unsigned char>(source[p])) || source[p] == '_')) {
        name += source[p++];
      }
      if (source.compare(p, 2, "[]") != 0) continue;
      p = SkipBlanks(source, p + 2);
      if (p >= source.size() || source[p] != '=') continue;
      p = SkipBlanks(source, p + 1);
      std::string text;
      if (ReadLiterals(source, p, text)) named[name] = text;
    }
  }
  return named;
}

// The English texts the client's own sources hand to its translation as literals, or by the
// name of a text constant of theirs; texts of another component's file are left out.
std::vector<std::string> TextsTheClientSourcesTranslate() {
  std::vector<std::string> texts;
  const std::vector<std::string> sources = ClientSources();
  const std::map<std::string, std::string> named = NamedTexts(sources);
  for (const std::string& source : sources) {
    const auto skipBlanks = [&source](std::size_t at) { return SkipBlanks(source, at); };
    for (const std::string_view call : {std::string_view("TranslateClientText("), std::string_view("TranslateText(")}) {
      for (std::size_t at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_')) continue;
        std::size_t p = skipBlanks(at + call.size());
        std::string text;
        if (!ReadLiterals(source, p, text)) {
          // A constant's name, alone as the argument.
          std::string name;
          if (source.compare(p, 4, "gw::") == 0) p += 4;
          while (p < source.size() && (std::isalnum(static_cast<unsigned char>(source[p])) || source[p] == '_')) {
            name += source[p++];
          }
          p = skipBlanks(p);
          const auto found = named.find(name);
          if (found == named.end() || p >= source.size() || (source[p] != ')' && source[p] != ',')) continue;
          text = found->second;
        }
        if (p < source.size() && source[p] == ',') {
          const std::size_t kind = skipBlanks(p + 1);
          const std::string_view rest(source.data() + kind, source.size() - kind);
          if (rest.rfind("TRANSLATE_CLIENT", 0) != 0 && rest.rfind("kClientTexts", 0) != 0 &&
              rest.rfind("gw::kClientTexts", 0) != 0) {
            continue;
          }
        }
        texts.push_back(text);
      }
    }
  }
  return texts;
}

// Every text the client translates from its sources has its section in client.lng (or, as the
// lookup allows, in the drivers' file), so a French user sees no English status, message or
// hover text.
TEST(ClientLanguageFile, EveryTextTheClientSourcesTranslateHasItsSection) {
  // The section headers of both files: the English texts upper-cased (ASCII letters only).
  std::set<std::string> sections;
  for (const char* file : {"/gward/client.lng", "/Drivers/driver.lng"}) {
    std::vector<std::string> lines;
    ASSERT_TRUE(gw::ReadTextLines(std::string(GW_RESOURCES_DIR) + file, lines)) << file;
    for (const std::string& line : lines) {
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') sections.insert(line.substr(1, line.size() - 2));
    }
  }
  const auto upper = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), gw::UpperAscii);
    return text;
  };
  const std::vector<std::string> texts = TextsTheClientSourcesTranslate();
  // The scan finds the texts it must: one from a message, one from the status bar's hover texts,
  // one named by a constant.
  ASSERT_NE(std::find(texts.begin(), texts.end(),
                      "The server has exited.  You will need to select another system to continue"),
            texts.end());
  ASSERT_NE(std::find(texts.begin(), texts.end(), gw::kNoRoomLoginPrompt), texts.end());
  ASSERT_NE(std::find(texts.begin(), texts.end(), "UPS is on battery"), texts.end());
  for (const std::string& text : texts) {
    if (text.find_first_not_of(' ') == std::string::npos) continue;  // a separator, not a text
    EXPECT_EQ(sections.count(upper(text)), 1u) << "no section for \"" << text << "\"";
  }
}

}  // namespace
