// The client's shipped language file: each section carries FR, GE and SP once, and every text
// the client composes comes back translated.
#include <gtest/gtest.h>

#include <map>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "client/app/Translate.h"
#include "platform/TextFile.h"

namespace {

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
    "The sheduled time for an operating system shutdown must be at least 7 minutes from now"};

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

}  // namespace
