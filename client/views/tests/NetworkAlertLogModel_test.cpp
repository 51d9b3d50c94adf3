// The Network Alert Log viewer's decisions: its range, caption and filter, Apply's refusals,
// what enables Apply, the columns, the rows' order and what a retrieval's end says.
#include "client/views/NetworkAlertLogModel.h"

#include "client/app/TransferJob.h"
#include "platform/gui/Message.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace gw;
using namespace std::chrono;

// The day every model here opens on; its text in the chosen layout fills both date fields and the
// range, and its long form is the caption.
constexpr year_month_day kApril7{year(1998), April, day(7)};

TEST(NetworkAlertLogModel, OpensOnTodayInTheUsersLayoutForEverySystem) {
  struct Case {
    std::int32_t layout;
    const char* date;
  };
  // Layouts 0 to 5 give month/day/year and then day/month/year, each with a slash and then a dash,
  // then year/month/day the same two ways; the caption keeps one long form whatever the layout.
  for (const Case c : {Case{0, "04/07/1998"}, Case{1, "04-07-1998"}, Case{2, "07/04/1998"}, Case{3, "07-04-1998"},
                       Case{4, "1998/04/07"}, Case{5, "1998-04-07"}}) {
    // The third argument is the every-system text, which is also the filter a new model starts
    // with.
    const NetworkAlertLogModel model(c.layout, kApril7, "(All)");
    EXPECT_EQ(model.BeginText(), c.date) << c.layout;
    EXPECT_EQ(model.EndText(), c.date) << c.layout;
    EXPECT_EQ(model.RangeBegin(), c.date) << c.layout;
    EXPECT_EQ(model.RangeEnd(), c.date) << c.layout;
    EXPECT_EQ(model.Caption(), "April  7, 1998") << c.layout;
    EXPECT_EQ(model.Filter(), "(All)");
    EXPECT_EQ(model.DateFormat(), c.layout);
  }
}

TEST(NetworkAlertLogModel, ApplyAcceptsAGoodRangeAndRefusesEveryOtherWithItsMessageAndField) {
  struct Case {
    const char* begin;
    const char* end;
    bool accepted;
    const char* captionOrMessage;
    int focus;
  };
  // Each refusal names and focuses the field at fault, and an order fault focuses the begin field.
  // The cases bound the years at 1990 and 2037, both included, accept digits without leading
  // zeros, and refuse another layout's text, since layout 0 reads only month/day/year.
  const Case cases[] = {
      {"03/10/1998", "04/01/1998", true, "March 10, 1998  -  April  1, 1998", 0},
      {"03/15/1998", "03/15/1998", true, "March 15, 1998", 0},
      {"3/5/1998", "03/05/1998", true, "March  5, 1998", 0},  // the same day typed two ways
      {"12/31/1990", "01/01/2037", true, "December 31, 1990  -  January  1, 2037", 0},
      {"02/30/1998", "03/01/1998", false, "Invalid beginning date", kAlertLogBegin},
      {"1998-03-10", "04/01/1998", false, "Invalid beginning date", kAlertLogBegin},  // another layout
      {"03/10/1989", "04/01/1998", false, "Invalid beginning date", kAlertLogBegin},  // before 1990
      {"", "04/01/1998", false, "Invalid beginning date", kAlertLogBegin},
      {"03/10/1998", "04/31/1998", false, "Invalid ending date", kAlertLogEnd},
      {"03/10/1998", "01/01/2038", false, "Invalid ending date", kAlertLogEnd},  // after 2037
      {"03/10/1998", "tomorrow", false, "Invalid ending date", kAlertLogEnd},
      {"04/02/1998", "04/01/1998", false, "The beginning date must be less than or equal to the ending date",
       kAlertLogBegin},
  };
  for (const Case& c : cases) {
    // A fresh model for each case, so every refusal is judged against today's state and not
    // against an earlier case's accepted range.
    NetworkAlertLogModel model(0, kApril7, "(All)");
    model.ReadFields(c.begin, c.end, "SRV");
    const NetworkAlertLogModel::ApplyResult result = model.Apply();
    EXPECT_EQ(result.accepted, c.accepted) << c.begin << " " << c.end;
    // The typed texts stay in the fields either way.
    EXPECT_EQ(model.BeginText(), c.begin);
    EXPECT_EQ(model.EndText(), c.end);
    // The caption pads a one-digit day with a blank, so 3/5/1998 reads "March  5, 1998", and one
    // day typed two ways gives a single date, not a range.
    if (c.accepted) {
      EXPECT_EQ(model.Caption(), c.captionOrMessage);
      EXPECT_TRUE(result.message.empty());
      // The range keeps the texts as typed, so here it is "3/5/1998", unpadded.
      EXPECT_EQ(model.RangeBegin(), c.begin);
      EXPECT_EQ(model.RangeEnd(), c.end);
      EXPECT_EQ(model.Filter(), "SRV");
    } else {
      EXPECT_EQ(result.message, c.captionOrMessage) << c.begin << " " << c.end;
      EXPECT_EQ(result.focus, c.focus) << c.begin << " " << c.end;
      // Nothing of a refused range is kept: the caption, the range retrieved and the filter
      // stay those of today.
      EXPECT_EQ(model.Caption(), "April  7, 1998");
      EXPECT_EQ(model.RangeBegin(), "04/07/1998");
      EXPECT_EQ(model.RangeEnd(), "04/07/1998");
      EXPECT_EQ(model.Filter(), "(All)");
    }
  }
}

TEST(NetworkAlertLogModel, TheFilterIsTheListsTextAtApplyAndEverySystemWhenItShowsNone) {
  // Layout 2 reads day/month/year, so 01/03/1998 to 30/04/1998 is March 1 to April 30.
  NetworkAlertLogModel model(2, kApril7, "(Tous)");
  model.FilterListFilled("(Tous)");
  EXPECT_EQ(model.Filter(), "(Tous)");
  model.ReadFields("01/03/1998", "30/04/1998", "ALPHA");
  EXPECT_EQ(model.Filter(), "(Tous)");  // only Apply takes the list's choice
  ASSERT_TRUE(model.Apply().accepted);
  EXPECT_EQ(model.Filter(), "ALPHA");
  EXPECT_EQ(model.Caption(), "March  1, 1998  -  April 30, 1998");
  // An empty list text at Apply falls back to the every-system text instead of filtering on an
  // empty name.
  model.ReadFields("01/03/1998", "30/04/1998", "");
  ASSERT_TRUE(model.Apply().accepted);
  EXPECT_EQ(model.Filter(), "(Tous)");
  // A list filled afresh that shows nothing filters on every system.
  model.ReadFields("01/03/1998", "30/04/1998", "SRV");
  ASSERT_TRUE(model.Apply().accepted);
  // Refilling the list with nothing showing drops the applied SRV back to every system, with no
  // Apply needed.
  model.FilterListFilled("");
  EXPECT_EQ(model.Filter(), "(Tous)");
}

// Only a selection in the system list or an edit change in either date field enables Apply; other
// codes on those controls, and any code from the list, the caption or Apply itself, do not.
TEST(NetworkAlertLogModel, ASelectionInTheSystemListOrAChangedDateEnablesApply) {
  struct Case {
    int control;
    int code;
    bool enables;
  };
  const Case cases[] = {
      {kAlertLogSystems, CBN_LBSELECT, true},   {kAlertLogSystems, CBN_EFCHANGE, false},
      {kAlertLogSystems, CBN_SHOWLIST, false},  {kAlertLogBegin, EN_CHANGE, true},
      {kAlertLogEnd, EN_CHANGE, true},          {kAlertLogBegin, EN_SETFOCUS, false},
      {kAlertLogEnd, EN_KILLFOCUS, false},      {kAlertLogList, EN_CHANGE, false},
      {kAlertLogCaption, EN_CHANGE, false},     {kAlertLogApply, BN_CLICKED, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkAlertLogModel::EnablesApply(c.control, c.code), c.enables) << c.control << " " << c.code;
  }
}

TEST(NetworkAlertLogModel, TheColumnsShareTheViewportByTheScreensWidth) {
  struct Case {
    int screen, viewport;
    std::array<int, kAlertLogColumns> widths;
  };
  // The columns run lamp, date D, time, system, events E, category C and key; the key takes D in
  // each case. With W the viewport less 102 (less 36 more on the 800 and 640 screens, where D is
  // 60), E = (W - D - 170) * 3/4 and C = W - E - D - 188.
  const Case cases[] = {
      // W = 598: E = (598 - 70 - 170) * 3/4 = 268 (cut), C = 598 - 268 - 70 - 188 = 72.
      {1024, 700, {20, 70, 50, 100, 268, 72, 70}},
      // W = 700 - 102 - 36 = 562, D = 60: E = 249, C = 65.
      {800, 700, {20, 60, 50, 100, 249, 65, 60}},
      {640, 700, {20, 60, 50, 100, 249, 65, 60}},
      // W = 898: E = 493 (cut from 493.5), C = 147.
      {1920, 1000, {20, 70, 50, 100, 493, 147, 70}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkAlertLogColumnWidths(c.screen, c.viewport), c.widths) << c.screen << " " << c.viewport;
  }
  // A viewport too small for the columns gives narrow ones, never a fault.
  const auto tiny = NetworkAlertLogColumnWidths(1024, 0);
  EXPECT_EQ(tiny[0], 20);
  EXPECT_LT(tiny[4], 0);
}

// Shown rows fit the date, time and system columns to their cells; the events column gives up
// (or takes) the difference, so the list keeps its width, down to half its own width.
TEST(NetworkAlertLogModel, TheSystemColumnFitsTheLongestNameAndTheEventsColumnGivesWay) {
  const std::array<int, kAlertLogColumns> base = NetworkAlertLogColumnWidths(1024, 700);
  ASSERT_EQ(base, (std::array<int, kAlertLogColumns>{20, 70, 50, 100, 268, 72, 70}));
  struct Case {
    const char* what;
    int date, time, system;
    std::array<int, kAlertLogColumns> widths;
  };
  // Date and time take their measured widths, narrower or wider, while the system column stays at
  // 100 unless a name needs more. The events column absorbs the net change: 131 gives 268 - 31 =
  // 237; 74, 88 and 131 give 268 - 4 - 38 - 31 = 195; 64 gives 268 + 6 = 274. A system of 500
  // would leave -132, so events stops at 268 / 2 = 134 and the list grows instead.
  const Case cases[] = {
      {"names that fit keep the system column", 70, 50, 40, {20, 70, 50, 100, 268, 72, 70}},
      {"a long name widens it", 70, 50, 131, {20, 70, 50, 131, 237, 72, 70}},
      {"wider times and dates too", 74, 88, 131, {20, 74, 88, 131, 195, 72, 70}},
      {"narrower dates give room back", 64, 50, 100, {20, 64, 50, 100, 274, 72, 70}},
      {"the events column keeps half its width", 70, 50, 500, {20, 70, 50, 500, 134, 72, 70}},
  };
  for (const Case& c : cases) {
    const auto widths = NetworkAlertLogFittedWidths(base, c.date, c.time, c.system);
    EXPECT_EQ(widths, c.widths) << c.what;
    int total = 0, baseTotal = 0;
    // Columns count from 1 and the array from 0; the sum covers every column before the key
    // column.
    for (int column = 1; column < kAlertKeyColumn; ++column) {
      total += widths[static_cast<std::size_t>(column - 1)];
      baseTotal += base[static_cast<std::size_t>(column - 1)];
    }
    // The total must match only while the events column stays above its half-width floor; the 500
    // case sits on the floor at 134 and is not checked.
    if (widths[kAlertEventColumn - 1] > base[kAlertEventColumn - 1] / 2) {
      EXPECT_EQ(total, baseTotal) << c.what;
    }
  }
}

// CompareAlertRows gives a negative value when its first row should come first and zero when both
// key and time text match, so it serves as a less-than test for sorting.
TEST(NetworkAlertLogModel, RowsGoNewestFirstByTheKeyThenByTheTimeText) {
  struct Row {
    const char* key;
    const char* time;
  };
  // Equal keys: the later time text first; a damaged line's empty key sorts last.
  std::vector<Row> rows = {{"19980310111111", "11:11:11"}, {"19980401000001", "00:00:01"},
                           {"", ""},
                           {"19980315160000", "16:00:00"}, {"19980310111111", "11:11:12"},
                           {"19980331235959", "23:59:59"}};
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return CompareAlertRows(a.key, a.time, b.key, b.time) < 0; });
  std::vector<std::string> order;
  for (const Row& r : rows) order.push_back(std::string(r.key) + " " + r.time);
  EXPECT_EQ(order, (std::vector<std::string>{"19980401000001 00:00:01", "19980331235959 23:59:59",
                                              "19980315160000 16:00:00", "19980310111111 11:11:12",
                                              "19980310111111 11:11:11", " "}));
  EXPECT_EQ(CompareAlertRows("19980310111111", "11:11:11", "19980310111111", "11:11:11"), 0);
  // The keys differ only in the last digit, so the empty time texts play no part.
  EXPECT_LT(CompareAlertRows("19980310111112", "", "19980310111111", ""), 0);
  EXPECT_GT(CompareAlertRows("19980310111111", "", "19980310111112", ""), 0);
}

TEST(NetworkAlertLogModel, TheParserReadsTheFilterTheListAndTheTranslatedNames) {
  // Layout 3 reads day-month-year with dashes, so the range runs from 10 March to 1 April.
  NetworkAlertLogModel model(3, kApril7, "(Alle)");
  model.ReadFields("10-03-1998", "01-04-1998", "SRV1");
  ASSERT_TRUE(model.Apply().accepted);
  // The view carries the applied filter, not what the list shows, together with the layout, the
  // every-system text, the system list as given and the four translated names.
  const NetworkAlertLogView view =
      model.ParserView({"(Alle)", "SRV", "SRV1"}, {"Information", "Kritisch", "Stromversorgung", "Schwellenwert"});
  EXPECT_EQ(view.dateFormat, 3);
  EXPECT_EQ(view.allSystems, "(Alle)");
  EXPECT_EQ(view.filter, "SRV1");
  EXPECT_EQ(view.systems, (std::vector<std::string>{"(Alle)", "SRV", "SRV1"}));
  EXPECT_EQ(view.informationName, "Information");
  EXPECT_EQ(view.criticalName, "Kritisch");
  EXPECT_EQ(view.powerName, "Stromversorgung");
  EXPECT_EQ(view.thresholdName, "Schwellenwert");
}

}  // namespace
