// The pager codes report's lines: the heading, one clear and one set code per event, the error
// code and the readout format.
#include "client/views/PagerCodesReport.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// An identity translator: passed as the report's translation function, it leaves every label as
// written, so the expected lines can spell them out in English.
std::string Same(const std::string& text) { return text; }

PagerReportFacts Facts(int events) {
  // The server id is given as "7" without padding, so the heading shows the report padding it to
  // "007"; the events list starts empty and is filled below.
  PagerReportFacts facts{"12/15/2026", "ALPHA", "7", "Acme", "Line 1500", {}};
  for (int e = 0; e < events; ++e) {
    // Event e gets the pair ("Clear e", "Set e"), so each code line names the event and half it
    // stands for.
    facts.events.emplace_back("Clear " + std::to_string(e), "Set " + std::to_string(e));
  }
  return facts;
}

TEST(PagerCodesReport, TheHeadingTheCodesAndTheReadoutFormat) {
  const std::vector<std::string> lines = PagerCodesReport(Facts(2), Same);
  // Each event's code is its index followed by 0 for clear and 1 for set, printed as three digits:
  // event 1 gives "010" and "011". The 999 line always follows the last event, and a blank line
  // separates the heading and the readout format.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Date : 12/15/2026", "Server : ALPHA", "Server ID : 007", "Manufacturer : Acme",
                       "Model : Line 1500", " ", "--------Numeric Pager Codes--------", "000 - Clear 0", "001 - Set 0",
                       "010 - Clear 1", "011 - Set 1", "999 - Gridwarden Application Error", " ",
                       "Pager Readout Format: SSSEEE", "SSS - Server ID", "EEE - Event Code"}));
}

TEST(PagerCodesReport, WithTwentyEventsTheCodesRunFrom000To191) {
  const std::vector<std::string> lines = PagerCodesReport(Facts(20), Same);
  // Seven lines before the codes (five facts, a blank line, the codes heading), two per event, and
  // five after (the 999 line, a blank line, three readout lines): 7 + 2 × 20 + 5 = 52.
  ASSERT_EQ(lines.size(), 7u + 40u + 5u);
  EXPECT_EQ(lines[7], "000 - Clear 0");
  EXPECT_EQ(lines[8], "001 - Set 0");
  EXPECT_EQ(lines[13], "030 - Clear 3");
  EXPECT_EQ(lines[14], "031 - Set 3");
  // Event 19's clear line sits at 7 + 2 × 19 = 45, and its code is 19 followed by 0: "190".
  EXPECT_EQ(lines[45], "190 - Clear 19");
  EXPECT_EQ(lines[46], "191 - Set 19");
  // No events: straight from the heading line to the 999 line.
  const std::vector<std::string> none = PagerCodesReport(Facts(0), Same);
  EXPECT_EQ(none[6], "--------Numeric Pager Codes--------");
  EXPECT_EQ(none[7], "999 - Gridwarden Application Error");
}

TEST(PagerCodesReport, ServerIdsAndUnknownIdentities) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // Digits are padded on the left to three places; empty or non-numeric text shows as "000".
  for (const Case& c : {Case{"7", "007"}, Case{"", "000"}, Case{"123", "123"}, Case{"abc", "000"}, Case{"042", "042"}}) {
    EXPECT_EQ(PagerServerId(c.text), c.shown) << c.text;
  }
  PagerReportFacts facts = Facts(0);
  facts.manufacturer.clear();
  // An empty manufacturer shows as "*", and an 80-character model is cut to its first 50
  // characters.
  facts.model = std::string(80, 'm');
  const std::vector<std::string> lines = PagerCodesReport(facts, Same);
  EXPECT_EQ(lines[3], "Manufacturer : *");
  EXPECT_EQ(lines[4], "Model : " + std::string(50, 'm'));
}

TEST(PagerCodesReport, LabelsAreTranslatedAndCodesAreNot) {
  // Angle brackets mark each text that went through the translator, so the checks tell translated
  // labels from untranslated codes and names.
  const auto german = [](const std::string& text) { return "<" + text + ">"; };
  const std::vector<std::string> lines = PagerCodesReport(Facts(1), german);
  EXPECT_EQ(lines[0], "<Date> : 12/15/2026");
  EXPECT_EQ(lines[6], "--------<Numeric Pager Codes>--------");
  EXPECT_EQ(lines[7], "000 - Clear 0");
  // Only "Application Error" is translated; "Gridwarden" and the code stay as they are.
  EXPECT_EQ(lines[9], "999 - Gridwarden <Application Error>");
  EXPECT_EQ(lines[11], "<Pager Readout Format>: SSSEEE");
  EXPECT_EQ(lines[12], "SSS - <Server ID>");
  EXPECT_EQ(lines[13], "EEE - <Event Code>");
}

}  // namespace
}  // namespace gw
