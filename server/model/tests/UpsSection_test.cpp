/*
 * Checks ReadUpsSection, which scans settings lines for the [UPS] header. It copies Manufacturer,
 * model and Version into the caller's strings, matching key names in any case, and maps the Type
 * value to a UPS mode. When the header is not found, it returns 0 and sets the type to 0.
 */
#include "server/model/UpsSection.h"

#include <gtest/gtest.h>

namespace {

TEST(UpsSectionReader, ReadsIdentityAndType) {
  struct Case {
    const char* typeLines;
    int type;
  } cases[] = {
      {"Type=Smart\n", UPS_MODE_SMART}, {"Type=nono\n", UPS_MODE_NONO},
      {"TYPE=NONC\n", UPS_MODE_NONC},   {"Type=NCNO\n", UPS_MODE_NCNO},
      {"Type=NcNc\n", UPS_MODE_NCNC},   {"Type=relay\n", UPS_MODE_SMART},
      {"", UPS_MODE_SMART},             {"Type=NCNC\nType=other\n", UPS_MODE_NCNC},
      {"Type= NCNC\n", UPS_MODE_SMART},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeLines);
    std::vector<std::string> lines = {"[UPS]", "Manufacturer=Ferrowind", "model=FW Line",
                                      "Version=1.3"};
    std::string text = c.typeLines;
    // Splits the case text at each "\n" into separate lines. Every case ends with "\n", so no
    // fragment is left over.
    for (std::size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1)) {
      lines.push_back(text.substr(0, at));
    }
    std::string manufacturer, model, version, date = "kept";
    // The type starts at 9, so every check also proves that the reader wrote it.
    int type = 9;
    // Traced through the cases: the first Type line wins, and a value with a leading space or an
    // unknown word leaves the mode at smart.
    ASSERT_EQ(ReadUpsSection(lines, manufacturer, model, version, date, type), 1);
    EXPECT_EQ(manufacturer, "Ferrowind");
    EXPECT_EQ(model, "FW Line");
    EXPECT_EQ(version, "1.3");
    EXPECT_EQ(date, "kept");  // an absent key keeps what the string held
    EXPECT_EQ(type, c.type);
  }
  std::string a, b, c, d;
  int type = 3;
  // The header in lower case is not found.
  EXPECT_EQ(ReadUpsSection(std::vector<std::string>{"[ups]", "Type=NONO"}, a, b, c, d, type), 0);
  EXPECT_EQ(type, 0);
}

}  // namespace
