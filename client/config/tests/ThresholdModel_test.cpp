// The threshold dialog's decisions: the layout a record shows, the fields it fills, the sample
// meter, the checks of OK and the request 221 for each layout, and what is never sent back.
#include "client/config/ThresholdModel.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(ThresholdModel, WireTypesSwapDangerAndNormal) {
  // Wire types 1 and 3 trade places, 0 and 2 stay the same, and 4 and -1 become 0; mapped back,
  // inside 0 always gives 0.
  const int wire[] = {0, 1, 2, 3, 4, -1};
  const int inside[] = {0, 3, 2, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ThresholdTypeFromWire(wire[i]), inside[i]) << wire[i];
    EXPECT_EQ(ThresholdTypeToWire(inside[i]), i == 4 || i == 5 ? 0 : wire[i]);
  }
}

TEST(ThresholdModel, RecordsChooseTheirLayoutAndFillItsFields) {
  struct Case {
    const char* body;
    int layout;
    bool unrecognised;
    std::vector<std::pair<int, std::string>> fields;
  };
  // After the variable come a band count, then band types alternating with the bounds between
  // them: 3,2,1 is layout 1, 1,2,3 layout 2, 1,2,3,2,1 layout 3 and one band layout 0. Five bands
  // ending in 3 show as layout 2 from their first two bounds, but stay unrecognised.
  const Case cases[] = {
      {"4,3,3,90.000000,2,110.000000,1,,,,,", 1, false, {{722, "90"}, {723, "110"}, {724, ""}}},
      {"4,5,1,-5.500000,2,10.250000,3,20.000000,2,30.000000,1", 3, false,
       {{724, "-5.5"}, {725, "10.25"}, {726, "20"}, {727, "30"}, {722, ""}}},
      {"4,5,1,1,2,2,3,3,2,4,3", 2, true, {{722, "1"}, {723, "2"}}},
      {"4,3,1,45.000000,2,55.000000,3,,,,,", 2, false, {{722, "45"}, {723, "55"}}},
      {"4,1,3,,,,,,,,", 0, false, {{722, ""}}},
      // Three bands Danger, Normal, Danger: no layout shows it.
      {"4,3,1,47.000000,3,53.000000,1,,,,,", 0, true, {{722, ""}}},
      // Garbage where bounds should be: the layout's pattern, but nothing to show.
      {"4,3,3,abc,2,,1", 1, true, {{722, "abc"}, {723, ""}}},
      {"4,x,3,1,2,2,1", 0, true, {}},
      {"4", 0, true, {}},
      {"4,", 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Each case gets a new model for variable 4, so no earlier record carries over.
    ThresholdModel model(4);
    ASSERT_TRUE(model.OnReply(c.body));
    EXPECT_TRUE(model.ReplyReceived());
    EXPECT_EQ(model.Layout(), c.layout);
    EXPECT_EQ(model.Unrecognised(), c.unrecognised);
    for (const auto& [id, text] : c.fields) EXPECT_EQ(model.FieldText(id), text) << id;
  }
}

TEST(ThresholdModel, ARecordForAnotherVariableChangesNothing) {
  ThresholdModel model(4);
  // Rejected: another variable, an empty body, a non-number, and "04x", which only begins with 04.
  for (const char* body : {"5,3,3,90.000000,2,110.000000,1,,,,,", "", "x,3,3,1,2,2,1", "04x,1,3"}) {
    EXPECT_FALSE(model.OnReply(body)) << body;
  }
  EXPECT_FALSE(model.ReplyReceived());
  EXPECT_EQ(model.Layout(), 0);
  EXPECT_EQ(model.Request(), "") << "nothing goes before the variable's record has come";
}

TEST(ThresholdModel, UntouchedBoundsGoBackAsReceived) {
  ThresholdModel model(4);
  ASSERT_TRUE(model.OnReply("4,3,3,90.000000,2,110.000000,1,,,,,"));
  EXPECT_EQ(model.Check(), std::nullopt);
  // Bounds that were not touched keep their six decimals; layouts 1 and 2 end with ",,0,,0".
  EXPECT_EQ(model.Request(), "221,4,3,3,90.000000,2,110.000000,1,,0,,0");
  model.SetFieldText(723, "120");
  // Only the edited bound changes, and it goes out as typed.
  EXPECT_EQ(model.Request(), "221,4,3,3,90.000000,2,120,1,,0,,0");
}

TEST(ThresholdModel, EachLayoutSendsItsFormat) {
  ThresholdModel model(7);
  ASSERT_TRUE(model.OnReply("7,1,3,,,,,,,,"));
  // Fields 722 to 727 receive 10, 20, 30, 40, 50 and 60.
  for (int id = 722; id <= 727; ++id) model.SetFieldText(id, std::to_string((id - 721) * 10));
  struct Case {
    int layout;
    const char* request;
  };
  // Layout 9 sends what layout 0 does; layout 3 takes 724 to 727 (30 to 60), and layouts 1 and 2
  // take 722 and 723.
  for (const Case& c : {Case{0, "221,7,1,3,,,,,,,,"}, Case{1, "221,7,3,3,10,2,20,1,,0,,0"},
                        Case{2, "221,7,3,1,10,2,20,3,,0,,0"}, Case{3, "221,7,5,1,30,2,40,3,50,2,60,1"},
                        Case{9, "221,7,1,3,,,,,,,,"}}) {
    model.ChooseLayout(c.layout);
    EXPECT_EQ(model.Check(), std::nullopt) << c.layout;
    EXPECT_EQ(model.Request(), c.request) << c.layout;
  }
}

TEST(ThresholdModel, AnUnrecognisedRecordIsReplacedOnlyByAChoice) {
  ThresholdModel model(2);
  ASSERT_TRUE(model.OnReply("2,3,1,47.000000,3,53.000000,1,,,,,"));
  // A record no layout shows has no radio index (-1), and Check has nothing to refuse.
  EXPECT_EQ(model.RadioIndex(), -1);
  EXPECT_EQ(model.Check(), std::nullopt);
  EXPECT_EQ(model.Request(), "") << "plain OK keeps the server's zones";
  model.ChooseLayout(0);
  EXPECT_EQ(model.RadioIndex(), 0);
  EXPECT_EQ(model.Request(), "221,2,1,3,,,,,,,,");

  // A five-band record shown as layout 2 goes back only when a bound was changed.
  ThresholdModel five(2);
  // The five-band record gets radio index 2, yet goes back only after a bound is edited.
  ASSERT_TRUE(five.OnReply("2,5,1,1.000000,2,2.000000,3,3.000000,2,4.000000,3"));
  EXPECT_EQ(five.RadioIndex(), 2);
  EXPECT_EQ(five.Request(), "");
  five.SetFieldText(723, "2.5");
  // Once sent, it is layout 2's three bands, from its first two bounds.
  EXPECT_EQ(five.Request(), "221,2,3,1,1.000000,2,2.5,3,,0,,0");
}

// What closing the dialog would lose: only a change the user made since the record arrived.
TEST(ThresholdModel, EditedOnlyByTheUsersChangeSinceTheRecord) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> typed;
    int chosen;  // a layout picked, -1 none
    bool edited;
  };
  // Text identical to what was received does not count as an edit, but any layout choice does,
  // even the one already shown.
  const Case cases[] = {
      {"nothing touched", {}, -1, false},
      {"a bound typed over", {{723, "95"}}, -1, true},
      {"the same text typed again", {{723, "110"}}, -1, false},
      {"a bound emptied", {{722, ""}}, -1, true},
      {"the layout shown picked again", {}, 1, true},
      {"another layout picked", {}, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThresholdModel model(4);
    ASSERT_TRUE(model.OnReply("4,3,3,90.000000,2,110.000000,1,,,,,"));
    EXPECT_FALSE(model.Edited());
    for (const auto& [id, text] : c.typed) model.SetFieldText(id, text);
    if (c.chosen >= 0) model.ChooseLayout(c.chosen);
    EXPECT_EQ(model.Edited(), c.edited);
    // A record that arrives afterwards replaces whatever was changed.
    ASSERT_TRUE(model.OnReply("4,3,3,90.000000,2,110.000000,1,,,,,"));
    EXPECT_FALSE(model.Edited()) << "a new record";
  }
}

TEST(ThresholdModel, ChecksStopAtTheFirstFaultyField) {
  struct Case {
    int layout;
    std::vector<std::pair<int, std::string>> texts;
    int field;
    const char* message;
  };
  // Per field, an empty text is checked first, then whether it is a number, then the order. Equal
  // values ("5" and "5.0") are refused, and the order fault lands on the later field. "1,5", "7|",
  // "1e3" and ".5" are not numbers, but "-3" is; layout 0 checks nothing.
  const Case cases[] = {
      {1, {{722, ""}, {723, ""}}, 722, "Please enter a value for threshold zone 1"},
      {2, {{722, "5"}, {723, ""}}, 723, "Please enter a value for threshold zone 2"},
      {1, {{722, "10.2"}, {723, "10.9"}}, 0, nullptr},
      {1, {{722, "10.9"}, {723, "10.2"}}, 723, "The value for zone 2 must be greater than the value for zone 1"},
      {1, {{722, "5"}, {723, "5.0"}}, 723, "The value for zone 2 must be greater than the value for zone 1"},
      {1, {{722, "abc"}, {723, "5"}}, 722, "The value for threshold zone 1 must be a number"},
      {2, {{722, "1,5"}, {723, "7"}}, 722, "The value for threshold zone 1 must be a number"},
      {2, {{722, "1"}, {723, "7|"}}, 723, "The value for threshold zone 2 must be a number"},
      {2, {{722, "1e3"}, {723, "7"}}, 722, "The value for threshold zone 1 must be a number"},
      {1, {{722, "-3"}, {723, ".5"}}, 723, "The value for threshold zone 2 must be a number"},
      {3, {{724, "1"}, {725, "2"}, {726, ""}, {727, "4"}}, 726, "Please enter a value for threshold zone 3"},
      {3, {{724, "1"}, {725, "2"}, {726, "3"}, {727, "3"}}, 727,
       "The value for zone 4 must be greater than the value for zone 3"},
      {3, {{724, "1"}, {725, "0"}, {726, "3"}, {727, "4"}}, 725,
       "The value for zone 2 must be greater than the value for zone 1"},
      {3, {{724, "-1"}, {725, "0"}, {726, "0.5"}, {727, "4"}}, 0, nullptr},
      {0, {{722, "x"}, {723, ""}}, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Every case starts from an empty one-band record before its layout is chosen.
    ThresholdModel model(1);
    ASSERT_TRUE(model.OnReply("1,1,3,,,,,,,,"));
    model.ChooseLayout(c.layout);
    for (const auto& [id, text] : c.texts) model.SetFieldText(id, text);
    const auto refusal = model.Check();
    if (!c.message) {
      EXPECT_EQ(refusal, std::nullopt) << c.layout << " " << c.texts[0].second;
      continue;
    }
    ASSERT_TRUE(refusal.has_value()) << c.message;
    EXPECT_EQ(refusal->field, c.field);
    EXPECT_EQ(refusal->message, c.message);
  }
}

TEST(ThresholdModel, BoundsShowInShortestFormAndLongOnesWhole) {
  // Trailing zeros and the point are dropped, -0 becomes 0, and a non-number is kept as it stands.
  EXPECT_EQ(ShortestBoundText("90.000000"), "90");
  EXPECT_EQ(ShortestBoundText("-12.500000"), "-12.5");
  EXPECT_EQ(ShortestBoundText("-0.000000"), "0");
  EXPECT_EQ(ShortestBoundText("100"), "100");
  EXPECT_EQ(ShortestBoundText("abc"), "abc");
  ThresholdModel model(0);
  ASSERT_TRUE(model.OnReply("0,3,3,1234567.250000,2,2345678.000000,1,,,,,"));
  EXPECT_EQ(model.FieldText(722), "1234567.25");
  // A field's limit is at least its text's length: 10 for "1234567.25", 7 for "2345678", 6 for the
  // empty 724.
  EXPECT_EQ(model.FieldLimit(722), 10);
  EXPECT_EQ(model.FieldLimit(723), 7);
  EXPECT_EQ(model.FieldLimit(724), 6);
}

TEST(ThresholdModel, SampleMetersNameTheirZones) {
  const auto zero = ThresholdSampleFor(0, "N", "W", "D");
  // Marks on the scale are twice the zones plus one: 1 zone gives 3, 3 zones 7, and 5 zones 11.
  EXPECT_EQ(zero.maximum, 1);
  EXPECT_EQ(zero.scaleMarks, 3);
  EXPECT_EQ(zero.labels, "|N|");
  EXPECT_EQ(zero.normal[1], 1);
  // An unknown layout (5) is given layout 0's single Normal zone.
  EXPECT_EQ(ThresholdSampleFor(5, "N", "W", "D").labels, "|N|");
  const auto one = ThresholdSampleFor(1, "N", "W", "D");
  EXPECT_EQ(one.labels, "|N||W||D|");
  EXPECT_EQ(one.danger[0], 2);
  EXPECT_EQ(one.scaleMarks, 7);
  // Layout 2 lists the zones in the reverse of layout 1's order.
  EXPECT_EQ(ThresholdSampleFor(2, "N", "W", "D").labels, "|D||W||N|");
  const auto three = ThresholdSampleFor(3, "N", "W", "D");
  EXPECT_EQ(three.labels, "|D||W||N||W||D|");
  EXPECT_EQ(three.maximum, 5);
  EXPECT_EQ(three.scaleMarks, 11);
  EXPECT_EQ(three.warning[0], 1);
  EXPECT_EQ(three.warning[1], 4);
}

}  // namespace
}  // namespace gw

