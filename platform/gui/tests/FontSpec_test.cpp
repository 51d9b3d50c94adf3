/*
 * Checks that classic point-size-and-face font specs are parsed and turned into Liberation faces,
 * that a font built from a spec gives back the spec text it was asked by, and that a font's dialog
 * units follow its letter widths and line height. Every font comes through the fixture's Font
 * helper, which needs the Qt application that SetUp ensures.
 */
#include "GuiTestSupport.h"

#include "platform/gui/FontSpec.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace gw {
namespace {

class FontSpecTest : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureQtApplication(); }
  static QFont Font(const char* text) {
    FontSpec spec;
    // A spec that fails to parse is reported with its text, and the spec is still passed on to
    // FontFromSpec.
    EXPECT_TRUE(ParseFontSpec(text, spec)) << text;
    return FontFromSpec(spec);
  }
};

TEST_F(FontSpecTest, TheClassicFacesBecomeTheFacesOfTheirMetrics) {
  const struct {
    const char* spec;
    const char* family;
  } cases[] = {
      {"8.Helvetica", "Liberation Sans"},     {"9.WarpSans", "Liberation Sans"},
      {"10.Helv", "Liberation Sans"},         {"10.System Proportional", "Liberation Sans"},
      {"8.Courier", "Liberation Mono"},       {"10.System VIO", "Liberation Mono"},
      {"12.Times New Roman", "Liberation Serif"}, {"28.Tms Rmn", "Liberation Serif"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QFontInfo(Font(c.spec)).family().toStdString(), c.family) << c.spec;
  }
}

TEST_F(FontSpecTest, AFontKeepsTheClassicNameItWasAskedBy) {
  for (const char* text : {"8.Helvetica", "10.Courier.Bold", "28.Tms Rmn.Italic"}) {
    EXPECT_EQ(FontSpecText(SpecFromFont(Font(text))), text);
  }
  // A face outside the classic names is named in the spec text by its own family.
  QFont chosen(QStringLiteral("Liberation Mono"));
  chosen.setPointSize(11);
  EXPECT_EQ(FontSpecText(SpecFromFont(chosen)), "11.Liberation Mono");
}

TEST_F(FontSpecTest, TheHorizontalUnitIsAQuarterOfTheAverageLetterWidth) {
  for (const char* text : {"8.Helvetica", "10.Courier", "12.Times New Roman"}) {
    const QFont font = Font(text);
    const QFontMetrics metrics(font);
    // This is the mean advance of the 52 letters: for example, a 520-pixel run gives 10 pixels a
    // letter, and charWidth must be within half a pixel of that.
    const double letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const DialogUnits du = DialogUnitsOf(font);
    EXPECT_NEAR(du.charWidth, letters, 0.5) << text;
    // X turns horizontal dialog units into pixels at a quarter of charWidth, so 208 units must
    // equal exactly 52 letter widths.
    EXPECT_EQ(du.X(52 * 4), 52 * du.charWidth) << text;
    EXPECT_EQ(du.charHeight, metrics.height()) << text;
  }
}

}  // namespace
}  // namespace gw
