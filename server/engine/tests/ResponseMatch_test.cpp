/*
 * Checks MatchResponse, which fits a UPS answer to a pattern of literal text and [X] placeholders
 * and returns 1 for a fit or 0 for a misfit; on a fit it rewrites the answer in place to the
 * captures joined together. A length of -1 skips the length check, and an empty mask skips the
 * per-character check. One table-driven parameterized suite covers patterns, lengths, masks and
 * number alignment. Two single tests cover a pattern with no placeholder and a full status line. A
 * last test checks MaskAccepts against every byte value.
 */
#include "server/engine/ResponseMatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: the answer, the pattern, the length the captures must have (-1 for any), the
// mask, the expected result, and the capture text expected on a fit.
struct MatchCase {
  const char* name;
  std::string response;
  std::string expected;
  std::int32_t length;
  std::string mask;
  int result;
  std::string capture;  // checked only when result is 1
};

class MatchResponseTable : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchResponseTable, FitsAndCaptures) {
  const MatchCase& c = GetParam();
  // A copy, because MatchResponse overwrites its first argument.
  std::string response = c.response;
  EXPECT_EQ(MatchResponse(response, c.expected, c.length, c.mask), c.result);
  // The answer's contents after a misfit are not checked, so the capture is compared only on a
  // fit.
  if (c.result == 1) {
    EXPECT_EQ(response, c.capture);
  }
}

// The rows show these rules. A capture ends at the first following literal, but the last capture
// runs to the final literal: "12:34:56\r" against "[X]:[X]\r" gives "12" and "34:56", joined as
// "1234:56". A mask position past the end of the capture is checked against a blank, so '.' passes
// and '9' fails. A plain number with more decimals than its number mask is padded and rounded half
// up: "5.875" with "99.99" becomes "05.88". If it already fits from the left ("27.875"), it is
// kept as it came. Fewer decimals, a sign, or a leading "!" stays a misfit.
const MatchCase kCases[] = {
    // Patterns and literals.
    {"EmptyPatternEmptyAnswer", "", "", -1, "", 1, ""},
    {"EmptyPatternLengthZero", "", "", 0, "", 1, ""},
    {"EmptyPatternLengthOne", "", "", 1, "", 0, ""},
    {"EmptyPatternRejectsAnswer", "x", "", -1, "", 0, ""},
    {"ParenthesisCapture", "(230.5\r", "([X]\r", -1, "", 1, "230.5"},
    {"ParenthesisMissing", "230.5\r", "([X]\r", -1, "", 0, ""},
    {"LiteralOnlyIdentical", "SM\r\n", "SM\r\n", -1, "", 1, ""},
    {"LiteralOnlyCaseDiffers", "sm\r\n", "SM\r\n", -1, "", 0, ""},
    {"AnswerGoesOnAfterLastLiteral", "SM\r\nX", "SM\r\n", -1, "", 0, ""},
    {"AnswerStopsShort", "SM", "SM\r\n", -1, "", 0, ""},
    {"PlaceholderAloneTakesAll", "any thing\r\n", "[X]", -1, "", 1, "any thing\r\n"},
    {"PlaceholderAloneEmptyAnswer", "", "[X]", -1, "", 1, ""},
    {"TrailingPlaceholderTakesRest", "#UPS 1.0\r", "#[X]", -1, "", 1, "UPS 1.0\r"},
    {"TrailingPlaceholderEmptyRest", "#", "#[X]", -1, "", 1, ""},
    {"LaterCaptureMayHoldEarlierLiteral", "12:34:56\r", "[X]:[X]\r", -1, "", 1, "1234:56"},
    {"TwoCapturesJoined", "12:34\r", "[X]:[X]\r", -1, "", 1, "1234"},
    {"CaptureNeverHoldsItsLiteral", "a\rb\r", "[X]\r", -1, "", 0, ""},
    {"CaptureRunsToEndWithoutLiteral", "230.5", "[X]\r", -1, "", 0, ""},
    {"UnsolicitedCharacterIsCaptured", "!230.5\r\n", "[X]\r\n", -1, "", 1, "!230.5"},
    {"BinaryBytesCaptured", std::string("\x00\xff\r", 3), "[X]\r", -1, "", 1,
     std::string("\x00\xff", 2)},
    // Length.
    {"LengthMatches", "(123\r", "([X]\r", 3, "", 1, "123"},
    {"LengthTooLong", "(1234\r", "([X]\r", 3, "", 0, ""},
    {"LengthTooShort", "(12\r", "([X]\r", 3, "", 0, ""},
    // Mask.
    {"MaskDigitsAccept", "120", "[X]", -1, "999", 1, "120"},
    {"MaskDigitsRejectLetter", "12a", "[X]", -1, "999", 0, ""},
    {"MaskDigitTwoAcceptsTwo", "2", "[X]", -1, "2", 1, "2"},
    {"MaskDigitTwoAcceptsZero", "0", "[X]", -1, "2", 1, "0"},
    {"MaskDigitTwoRejectsThree", "3", "[X]", -1, "2", 0, ""},
    {"MaskBeyondCaptureIsBlankAnything", "5", "[X]", -1, "9.", 1, "5"},
    {"MaskBeyondCaptureIsBlankDigit", "5", "[X]", -1, "99", 0, ""},
    {"MaskAlnum", "a9Z", "[X]", -1, "!!!", 1, "a9Z"},
    {"MaskAlnumRejectsPunctuation", "a-Z", "[X]", -1, "!!!", 0, ""},
    {"MaskLowerUpper", "aZ", "[X]", -1, "aA", 1, "aZ"},
    {"MaskLowerRejectsUpper", "AZ", "[X]", -1, "aA", 0, ""},
    {"MaskHex", "0aF9", "[X]", -1, "HHHH", 1, "0aF9"},
    {"MaskHexRejectsG", "0G", "[X]", -1, "HH", 0, ""},
    {"MaskOtherCharacterAcceptsAnything", "x\x01", "[X]", -1, "-#", 1, "x\x01"},
    {"MaskHighByteIsNoLetter", "\xe9", "[X]", -1, "!", 0, ""},
    {"MaskHighByteIsNoDigit", "\xb2", "[X]", -1, "9", 0, ""},
    {"MaskOnEmptyCapture", "", "[X]", -1, ".", 1, ""},
    // A number field the UPS cannot measure keeps the rest of the answer usable.
    {"MaskDigitsAcceptAtFiller", "@@.@", "[X]", -1, "99.9", 1, "@@.@"},
    {"MaskDigitsAcceptDashFiller", "--.-", "[X]", -1, "99.9", 1, "--.-"},
    {"MaskDigitBoundRejectsFiller", "@", "[X]", -1, "1", 0, ""},
    {"MaskDigitsStillRejectNA", "NA", "[X]", -1, "99", 0, ""},
    // A number with more decimals than its number mask shows, read as the mask lays it out.
    {"MoreDecimalsFittingFromTheLeftStayAsTheyCame", "120.000", "[X]", -1, "999.9", 1, "120.000"},
    {"MoreDecimalsAlignedToTheMask", "25.000", "[X]", -1, "999.9", 1, "025.0"},
    {"MoreDecimalsFittingFromTheLeft", "27.875", "[X]", -1, "99.99", 1, "27.875"},
    {"MoreDecimalsRoundedHalfUp", "5.875", "[X]", -1, "99.99", 1, "05.88"},
    {"MoreDecimalsRoundedDown", "5.04", "[X]", -1, "999.9", 1, "005.0"},
    {"RoundingCarriesIntoTheWholeNumber", "99.96", "[X]", -1, "999.9", 1, "100.0"},
    {"MoreDecimalsForAWholeNumberMask", "327.6", "[X]", -1, "9999", 1, "0328"},
    {"AlignedNumberMustHaveTheLength", "25.000", "[X]", 5, "999.9", 1, "025.0"},
    {"AlignedNumberOfAnotherLengthFails", "25.000", "[X]", 4, "999.9", 0, ""},
    {"TooManyWholeDigitsFail", "1234.000", "[X]", -1, "999.9", 0, ""},
    {"FewerDecimalsStayAMisfit", "25.0", "[X]", -1, "99.99", 0, ""},
    {"ShortWholeNumberStaysAMisfit", "327", "[X]", -1, "9999", 0, ""},
    {"SignedNumberIsNoPlainNumber", "-5.000", "[X]", -1, "999.9", 0, ""},
    {"NAIsNoNumber", "NA", "[X]", -1, "999.9", 0, ""},
    {"FillerIsNoNumberToAlign", "@@.@@", "[X]", -1, "99.9", 1, "@@.@@"},
    {"UnsolicitedCharacterBeforeANumber", "!25.000", "[X]", -1, "999.9", 0, ""},
    {"OnlyANumberMaskAligns", "25.000", "[X]", -1, "999.A", 0, ""},
};

// The case name becomes the test name, so every row's name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MatchResponseTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MatchCase>& info) {
                           return std::string(info.param.name);
                         });

// A fit with no placeholder leaves nothing captured, so the answer becomes empty.
TEST(MatchResponse, PatternWithoutPlaceholderCapturesNothing) {
  std::string response = "OK\r\n";
  ASSERT_EQ(MatchResponse(response, "OK\r\n", -1, ""), 1);
  EXPECT_EQ(response, "");
}

// 45 is the length of the line without "(" and "\r". The mask is also 45 characters long. Mask
// blanks take the field separators, "9..9" takes "2.05", and each '1' limits a flag to 0 or 1.
TEST(MatchResponse, Q1StatusLineCapturesItsFields) {
  std::string response = "(208.4 140.0 208.4 034 59.9 2.05 35.0 00110000\r";
  ASSERT_EQ(MatchResponse(response, "([X]\r", 45, "999.9 999.9 999.9 999 99.9 9..9 99.9 11111111"),
            1);
  EXPECT_EQ(response, "208.4 140.0 208.4 034 59.9 2.05 35.0 00110000");
}

TEST(MaskAccepts, EveryByteAgainstEveryClass) {
  // The classes are ASCII only; check each byte value once against each mask class.
  for (int b = 0; b < 256; ++b) {
    // Where char is signed, bytes above 127 become negative; the expected classes are worked out
    // from b, which runs from 0 to 255.
    const char c = static_cast<char>(b);
    const bool digit = b >= '0' && b <= '9';
    const bool lower = b >= 'a' && b <= 'z';
    const bool upper = b >= 'A' && b <= 'Z';
    const bool hex = digit || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
    // Besides digits, '9' also takes '@' and '-', the fillers for a reading that was not measured.
    EXPECT_EQ(MaskAccepts('9', c), digit || b == '@' || b == '-') << b;  // or a "not measured" filler
    EXPECT_EQ(MaskAccepts('a', c), lower) << b;
    EXPECT_EQ(MaskAccepts('A', c), upper) << b;
    EXPECT_EQ(MaskAccepts('!', c), digit || lower || upper) << b;
    EXPECT_EQ(MaskAccepts('H', c), hex) << b;
    // A digit other than '9' bounds the character from '0' up to that digit, inclusive.
    EXPECT_EQ(MaskAccepts('4', c), b >= '0' && b <= '4') << b;
    EXPECT_TRUE(MaskAccepts('.', c)) << b;
    EXPECT_TRUE(MaskAccepts(' ', c)) << b;
  }
}

}  // namespace
