#include "client/framework/MonthCalendar.h"

#include "TemplateDialog.h"

#include "platform/gui/Colours.h"
#include "platform/gui/Grab.h"
#include "platform/gui/PresentationSpace.h"

#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

namespace {

using namespace gw;
using gw::test::TemplateDialog;

constexpr int kCalendarId = 300;
constexpr char kScript[] = R"(
dialog 20 "Calendar" 0 0 220 180 font="8.Helvetica"
  control "VLMonth" 300 "" 4 4 210 170 group
end
)";

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[48];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return text;
}

TEST(MonthCalendarModelTest, MonthLengthsFollowTheGregorianLeapYears) {
  EXPECT_EQ(DaysInMonth(2, 2000), 29);  // divisible by 400
  EXPECT_EQ(DaysInMonth(2, 1900), 28);  // by 100 only
  EXPECT_EQ(DaysInMonth(2, 1996), 29);
  EXPECT_EQ(DaysInMonth(2, 1997), 28);
  EXPECT_EQ(DaysInMonth(4, 1997), 30);
  EXPECT_EQ(DaysInMonth(12, 1997), 31);
  EXPECT_EQ(DaysInMonth(13, 1997), 0);

  CCalendarMonth february;
  february.SetYear(1996);
  february.SetMonth(2);
  EXPECT_EQ(february.GetDayCount(), 29);
  february.SetYear(1900);
  EXPECT_EQ(february.GetDayCount(), 28);
  february.SetYear(2000);
  EXPECT_EQ(february.GetDayCount(), 29);

  CCalendarDay day;
  day.SetDate(29, 2, 2000);
  EXPECT_EQ(day.GetDateText(), "02/29/2000");
  EXPECT_EQ(day.GetWeekday(), 3);  // a Tuesday
  day.SetDate(1, 1, 1900);
  EXPECT_EQ(day.GetWeekday(), 2);  // a Monday
  day.SetDate(7, 3, 5);
  EXPECT_EQ(day.GetDateText(), "03/07/0005");
}

TEST(MonthCalendarModelTest, StyleTableHoldsTwentyStylesAndIgnoresMore) {
  CCalendarStyleTable table;
  EXPECT_EQ(table.GetCount(), 0);
  for (int i = 0; i < 21; ++i) table.Add("S" + std::to_string(i));
  EXPECT_EQ(table.GetCount(), 20);
  EXPECT_EQ(table.GetAt(19)->GetPattern(), "S19");
  EXPECT_EQ(table.GetAt(20), nullptr);
  EXPECT_EQ(table.GetAt(-1), nullptr);
  EXPECT_EQ(table.Match("S20"), nullptr) << "the 21st pattern was never taken";

  // The first style in use whose pattern matches wins; removed styles match nothing.
  table.RemoveAll();
  table.Add("E*");
  table.Add("*S");
  EXPECT_EQ(table.Match("ES"), table.GetAt(0));
  EXPECT_EQ(table.Match("XS"), table.GetAt(1));
  EXPECT_EQ(table.Match("S3"), nullptr);
  EXPECT_EQ(table.GetAt(2)->GetPattern(), "S2") << "kept until overwritten";
  EXPECT_EQ(table.GetAt(0)->GetBitmap(), nullptr) << "no bitmap until one is given";
}

// Day names too wide for their cells show as their language's short names, all alike; a
// language without them shows the names' first three characters.
TEST(MonthCalendarModelTest, DayNamesShortenToTheirLanguagesShortNamesAllAlike) {
  const auto width = [](const std::string& text) { return 6 * static_cast<int>(text.size()); };  // 6 px a byte
  using Names = std::array<std::string, 7>;
  const Names english{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  const Names german{"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  const Names germanShort{"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."};
  struct Case {
    const Names& names;
    Names shortNames;
    int room;
    Names shown;
  };
  const Case cases[] = {
      {english, {}, 54, english},
      {english, {}, 53, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
      {english, {}, 18, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
      {english, {}, 17, {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"}},
      {english, {}, 11, {"S", "M", "T", "W", "T", "F", "S"}},
      {english, {}, 0, {"S", "M", "T", "W", "T", "F", "S"}},
      {german, germanShort, 60, german},
      {german, germanShort, 59, germanShort},  // never "Die", "Mit"
      {german, germanShort, 18, germanShort},
      {german, germanShort, 17, {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"}},
      {german, germanShort, 6, {"S", "M", "D", "M", "D", "F", "S"}},
      // A missing short name gives the name's first three characters, the others their own.
      {german, {"So.", "", "Di.", "Mi.", "Do.", "Fr.", "Sa."}, 40, {"So.", "Mon", "Di.", "Mi.", "Do.", "Fr.", "Sa."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownDayNames(c.names, c.shortNames, c.room, width), c.shown) << c.names[0] << " " << c.room;
  }
  EXPECT_EQ(ShownDayName("Wednesday", 3), "Wed");
  EXPECT_EQ(ShownDayName("Wednesday", 0), "Wednesday");
  EXPECT_EQ(ShownDayName("Mi", 3), "Mi");
  // Characters, not bytes.
  EXPECT_EQ(ShownDayName("Vendredi", 3), "Ven");
  EXPECT_EQ(ShownDayName("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
  EXPECT_EQ(ShownDayName("\xC3\xA9t\xC3\xA9", 1), "\xC3\xA9");
}

// A style's bitmap never covers the day's number.
TEST(MonthCalendarModelTest, DayBitmapsKeepClearOfTheNumber) {
  // A 47 x 33 cell with a number 14 x 13 centred at its bottom: columns 16 to 29, rows 0 to 12.
  struct Case {
    int bitmapWidth, bitmapHeight;
    gw::Point expected;
  };
  const Case cases[] = {
      {11, 11, {18, 13}},  // centred it would reach row 11: just above the number
      {40, 4, {3, 14}},    // a wide, low bar clears it where it is
      {10, 22, {31, 5}},   // too tall for above: beside the number
      {32, 32, {7, 13}},   // fits nowhere: above, cut at the top
  };
  for (const Case& c : cases) {
    const gw::Point at = DayBitmapPosition(47, 33, c.bitmapWidth, c.bitmapHeight, 14, 13);
    EXPECT_EQ(at, c.expected) << c.bitmapWidth << "x" << c.bitmapHeight;
    const gw::Rect bitmap{at.x, at.y, at.x + c.bitmapWidth, at.y + c.bitmapHeight};
    const gw::Rect number{16, 0, 30, 13};
    const bool apart = bitmap.xRight <= number.xLeft || bitmap.xLeft >= number.xRight ||
                       bitmap.yTop <= number.yBottom || bitmap.yBottom >= number.yTop;
    EXPECT_TRUE(apart) << c.bitmapWidth << "x" << c.bitmapHeight;
  }
  EXPECT_EQ(DayBitmapPosition(47, 33, 11, 11, 0, 0), (gw::Point{18, 11}));  // no number: centred
}

class MonthCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gw::test::EnsureQtApplication();
    RegisterCalendarClasses();
    dialog = std::make_unique<TemplateDialog>(kScript, 20);
    month = dialog->Control(kCalendarId);
    ASSERT_NE(month, nullptr);
  }
  void TearDown() override {
    calendar.reset();
    dialog.reset();
  }

  void Attach() {
    calendar = std::make_unique<CMonthCalendar>();
    ASSERT_EQ(calendar->Attach(month), 1);
  }
  QWidget* Cell(int id) const { return WindowFromId(month, id); }
  // The day a cell shows, 0 for an empty cell.
  int DayOfCell(int id) const {
    const auto* day = static_cast<const CCalendarDayRef*>(QueryWindowPtr(Cell(id), 0));
    return day ? (*day)->GetDay() : 0;
  }
  int CellOfDay(int day) const {
    for (int id = kFirstDayCell; id < kFirstDayCell + kDayCellCount; ++id) {
      if (DayOfCell(id) == day) return id;
    }
    return 0;
  }
  void Click(int cellId) { QTest::mouseClick(Cell(cellId), Qt::LeftButton); }

  std::unique_ptr<TemplateDialog> dialog;
  QWidget* month = nullptr;
  std::unique_ptr<CMonthCalendar> calendar;
};

TEST_F(MonthCalendarTest, WindowMakesItsNameAndDayCellsInRowsFromTheTop) {
  const Rect r = QueryWindowRect(month);
  const int w = r.Width() / 7;
  const int a = r.Height() / 8;
  for (int i = 0; i < 7; ++i) {
    ASSERT_NE(Cell(kFirstDayNameCell + i), nullptr);
    EXPECT_EQ(QueryWindowPos(Cell(kFirstDayNameCell + i)), (WindowPos{i * w, 6 * a, w, a / 2}));
  }
  for (int row = 0; row < 6; ++row) {
    for (int c = 0; c < 7; ++c) {
      QWidget* cell = Cell(kFirstDayCell + 7 * row + c);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(QueryWindowPos(cell), (WindowPos{c * w, (5 - row) * a, w, a}));
      EXPECT_EQ(QueryOwner(cell), month);
    }
  }
  EXPECT_EQ(Cell(kFirstDayCell + kDayCellCount), nullptr);

  // Once sized (shown, or resized later) the name row hangs two eighths below the top edge.
  dialog->Show();
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(QueryWindowPos(Cell(kFirstDayNameCell + i)), (WindowPos{i * w, r.Height() - 2 * a, w, a / 2}));
  }
  const WindowPos pos = QueryWindowPos(month);
  SetWindowPos(month, {pos.x, pos.y, 7 * 30, 8 * 20 + 5}, SWP_SIZE);
  EXPECT_EQ(QueryWindowPos(Cell(kFirstDayNameCell + 6)), (WindowPos{6 * 30, 8 * 20 + 5 - 2 * 20, 30, 10}));
}

TEST_F(MonthCalendarTest, StartsOnTodayAndAttachPointsTheCellsAtTheModel) {
  const std::string before = Today();
  Attach();
  const std::string selected = calendar->GetSelectedDateText();
  EXPECT_TRUE(selected == before || selected == Today()) << selected;
  EXPECT_EQ(QueryWindowPtr(month, 0), calendar.get());
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(QueryWindowPtr(Cell(kFirstDayNameCell + i - 1), 0) != nullptr, true);
    calendar->GetDayName(i)->SetName("D" + std::to_string(i));
    const auto* name = static_cast<const CCalendarDayNameRef*>(QueryWindowPtr(Cell(kFirstDayNameCell + i - 1), 0));
    EXPECT_EQ((*name)->GetName(), "D" + std::to_string(i));
  }
  EXPECT_EQ(calendar->Attach(month), 0) << "already bound";
}

TEST_F(MonthCalendarTest, LaysOutMonthsUnderTheirWeekdays) {
  Attach();
  struct Case {
    const char* date;
    int days;
    int firstCell;  // where day 1 stands
  };
  const Case cases[] = {
      {"02/01/2000", 29, 202},  // a Tuesday
      {"02/01/1900", 28, 204},  // a Thursday, no leap day in 1900
      {"02/01/1996", 29, 204},  // a Thursday
      {"01/01/2000", 31, 206},  // 31 days from a Saturday: cells 206 to 236
      {"10/01/2000", 31, 200},  // from a Sunday: no empty cell before day 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    calendar->SetDate(c.date);
    EXPECT_EQ(calendar->GetCurrentMonth()->GetDayCount(), c.days);
    for (int id = kFirstDayCell; id < kFirstDayCell + kDayCellCount; ++id) {
      const int expected = id >= c.firstCell && id < c.firstCell + c.days ? id - c.firstCell + 1 : 0;
      ASSERT_EQ(DayOfCell(id), expected) << "cell " << id;
    }
  }
}

TEST_F(MonthCalendarTest, ClicksSelectDaysAndNotifyTheOwner) {
  Attach();
  calendar->SetDate("02/01/2000");
  Click(CellOfDay(11));
  EXPECT_EQ(calendar->GetSelectedDateText(), "02/11/2000");
  EXPECT_EQ(dialog->notifications, (std::vector<std::pair<int, int>>{{kCalendarId, MCN_SELECT}}));

  // An empty cell still notifies, but the selection stays.
  dialog->notifications.clear();
  Click(kFirstDayCell);
  EXPECT_EQ(calendar->GetSelectedDateText(), "02/11/2000");
  EXPECT_EQ(dialog->notifications, (std::vector<std::pair<int, int>>{{kCalendarId, MCN_SELECT}}));

  // A double click notifies and selects nothing by itself.
  dialog->notifications.clear();
  QTest::mouseEvent(QTest::MouseDClick, Cell(CellOfDay(20)), Qt::LeftButton, {}, QPoint());
  EXPECT_EQ(calendar->GetSelectedDateText(), "02/11/2000");
  EXPECT_EQ(dialog->notifications, (std::vector<std::pair<int, int>>{{kCalendarId, MCN_DBLCLK}}));

  // Other buttons do nothing.
  dialog->notifications.clear();
  QTest::mouseClick(Cell(CellOfDay(20)), Qt::RightButton);
  EXPECT_TRUE(dialog->notifications.empty());
}

TEST_F(MonthCalendarTest, WithoutACalendarAClickOnlyNotifies) {
  QTest::mouseClick(Cell(kFirstDayCell + 10), Qt::LeftButton);
  EXPECT_EQ(dialog->notifications, (std::vector<std::pair<int, int>>{{kCalendarId, MCN_SELECT}}));
  const QImage picture = GrabWindow(month);  // paints without days
  EXPECT_FALSE(picture.isNull());
}

TEST_F(MonthCalendarTest, SelectedDayStaysARealDateWhenTheMonthChanges) {
  Attach();
  calendar->SetDate("01/01/2000");
  Click(CellOfDay(15));
  calendar->SetDate("06/01/2000");
  EXPECT_EQ(calendar->GetSelectedDateText(), "06/15/2000") << "the same day of the new month";

  calendar->SetDate("01/01/2000");
  Click(CellOfDay(31));
  EXPECT_EQ(calendar->GetSelectedDateText(), "01/31/2000");
  calendar->SetDate("04/01/2000");
  EXPECT_EQ(calendar->GetSelectedDateText(), "04/30/2000");
  calendar->SetDate("02/01/2000");
  EXPECT_EQ(calendar->GetSelectedDateText(), "02/29/2000");
  calendar->SetDate("02/01/2001");
  EXPECT_EQ(calendar->GetSelectedDateText(), "02/28/2001");
  EXPECT_EQ(calendar->GetSelectedDayNumber(), DayOfCell(CellOfDay(28)));
}

TEST_F(MonthCalendarTest, BadDateTextsChangeNothing) {
  Attach();
  calendar->SetDate("03/01/2004");
  for (const char* bad : {"13/01/2004", "00/01/2004", "x/1/2", ""}) {
    calendar->SetDate(bad);
    EXPECT_EQ(calendar->GetCurrentMonth()->GetMonth(), 3) << bad;
    EXPECT_EQ(calendar->GetCurrentMonth()->GetYear(), 2004) << bad;
  }
  EXPECT_EQ(calendar->GetDay(0), nullptr);
  EXPECT_EQ(calendar->GetDay(32), nullptr);
  EXPECT_EQ(calendar->GetMonth(13), nullptr);
  EXPECT_EQ(calendar->GetDayName(8), nullptr);
}

TEST_F(MonthCalendarTest, HandlesShareTheRecordsAndOutliveTheCalendar) {
  Attach();
  CCalendarDayRef day = calendar->GetDay(5);
  CCalendarMonthRef march = calendar->GetMonth(3);
  calendar->SetDate("03/01/1999");
  EXPECT_EQ(day->GetDateText(), "03/05/1999");
  EXPECT_EQ(march, calendar->GetCurrentMonth());
  march->SetName("Mars");
  EXPECT_EQ(calendar->GetCurrentMonth()->GetName(), "Mars");
  calendar.reset();
  EXPECT_FALSE(IsWindow(month)) << "the calendar takes its window with it";
  EXPECT_EQ(day.use_count(), 1);
  EXPECT_EQ(day->GetDateText(), "03/05/1999");
}

// A day number's pixels stay as they are when a picture comes to the day; names too wide for
// their cells are abbreviated, never cut.
TEST_F(MonthCalendarTest, PicturesLeaveTheNumberAndNamesShowWhole) {
  Attach();
  const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  for (int i = 1; i <= 7; ++i) calendar->GetDayName(i)->SetName(names[i - 1]);
  calendar->SetDate("12/01/2024");
  const WindowPos cellSize = QueryWindowPos(Cell(kFirstDayCell));
  CCalendarStyleTableRef styles = calendar->GetStyleTable();
  styles->RemoveAll();
  styles->Add("Big");
  QPixmap big(cellSize.cx - 4, cellSize.cy - 4);  // as large as the cell
  big.fill(QColor(200, 0, 0));
  styles->GetAt(0)->SetBitmap(big);

  const int cell = CellOfDay(20);
  const QImage before = GrabWindow(Cell(cell)).convertToFormat(QImage::Format_ARGB32);
  calendar->GetDay(20)->SetStyleKey("Big");
  InvalidateRect(month, nullptr, true);
  const QImage after = GrabWindow(Cell(cell)).convertToFormat(QImage::Format_ARGB32);
  int numberPixels = 0, red = 0;
  for (int y = 1; y < before.height() - 1; ++y) {
    for (int x = 1; x < before.width() - 1; ++x) {
      red += after.pixelColor(x, y) == QColor(200, 0, 0);
      if (before.pixelColor(x, y).lightness() >= 100) continue;  // not the number's ink
      ++numberPixels;
      EXPECT_EQ(after.pixelColor(x, y), before.pixelColor(x, y)) << x << "," << y;
    }
  }
  EXPECT_GT(numberPixels, 10);
  EXPECT_GT(red, 20) << "the picture is drawn";

  // The name cells: each shows its whole name or, as here in narrow cells, its abbreviation.
  const int room = QueryWindowPos(Cell(kFirstDayNameCell)).cx - 4;
  const auto ps = GetPS(Cell(kFirstDayNameCell));
  std::array<std::string, 7> all;
  for (int i = 0; i < 7; ++i) all[static_cast<size_t>(i)] = names[i];
  const std::array<std::string, 7> shown =
      ShownDayNames(all, {}, room, [&](const std::string& t) { return ps->TextWidth(t); });
  for (int i = 0; i < 7; ++i) EXPECT_LE(ps->TextWidth(shown[static_cast<size_t>(i)]), room) << names[i];
  // The ink of the Wednesday cell stands clear of both its side borders.
  const QImage wednesday = GrabWindow(Cell(kFirstDayNameCell + 3)).convertToFormat(QImage::Format_ARGB32);
  for (int y = 1; y < wednesday.height() - 1; ++y) {
    for (const int x : {1, wednesday.width() - 2}) {
      EXPECT_GE(wednesday.pixelColor(x, y).lightness(), 150) << "ink at the edge, row " << y;
    }
  }
}

TEST_F(MonthCalendarTest, PictureShowsSelectionStylesAndEmptyCells) {
  Attach();
  const QColor selectBack(0, 90, 200);
  const QColor selectText(255, 255, 255);
  calendar->SetSelectBackColor(selectBack);
  calendar->SetSelectTextColor(selectText);
  const char* names[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
  for (int i = 1; i <= 7; ++i) calendar->GetDayName(i)->SetName(names[i - 1]);
  calendar->GetMonth(2)->SetName("February");

  const WindowPos cellSize = QueryWindowPos(Cell(kFirstDayCell));
  // Wide, low bars: their left ends stand clear of the day numbers centred below them.
  auto bar = [&](QColor colour) {
    QPixmap pixmap(cellSize.cx - 8, 4);
    pixmap.fill(colour);
    return pixmap;
  };
  const QColor red(220, 0, 0), green(0, 160, 0);
  CCalendarStyleTableRef styles = calendar->GetStyleTable();
  styles->RemoveAll();
  styles->Add("E*");
  styles->GetAt(0)->SetBitmap(bar(red));
  styles->Add("*S");
  styles->GetAt(1)->SetBitmap(bar(green));

  calendar->SetDate("02/01/2000");
  calendar->GetDay(3)->SetStyleKey("ES");  // both patterns: the earlier style's bitmap
  calendar->GetDay(4)->SetStyleKey("XS");
  calendar->GetDay(5)->SetStyleKey("Q");   // none
  calendar->GetDay(9)->SetStyleKey("E1");
  Click(CellOfDay(9));

  const QImage picture = GrabWindow(month).convertToFormat(QImage::Format_ARGB32);
  gw::test::SavePicture(picture, "month-calendar");
  const QColor background = ColourFromIndex(SYSCLR_DIALOGBACKGROUND);
  const QColor border = ColourFromIndex(CLR_NEUTRAL);
  // A point of a cell, in the picture (x from the left, y from the bottom of the cell).
  auto at = [&](int cellId, int x, int yFromBottom) {
    const WindowPos pos = QueryWindowPos(Cell(cellId));
    return picture.pixelColor(pos.x + x, picture.height() - 1 - (pos.y + yFromBottom));
  };
  const int barLeft = (cellSize.cx - (cellSize.cx - 8)) / 2 + 1;
  const int barY = (cellSize.cy - 4) / 2 + 1;
  const int top = cellSize.cy - 3;  // inside the border, above the number

  EXPECT_EQ(at(CellOfDay(9), 2, top), selectBack);
  EXPECT_EQ(at(CellOfDay(9), barLeft, barY), red);
  EXPECT_EQ(at(CellOfDay(8), 2, top), background);
  EXPECT_EQ(at(CellOfDay(3), barLeft, barY), red);
  EXPECT_EQ(at(CellOfDay(4), barLeft, barY), green);
  EXPECT_EQ(at(CellOfDay(5), barLeft, barY), background);
  for (int id : {CellOfDay(9), CellOfDay(8), kFirstDayCell}) {
    EXPECT_EQ(at(id, 0, cellSize.cy / 2), border) << id;
    EXPECT_EQ(at(id, cellSize.cx - 1, cellSize.cy / 2), border) << id;
    EXPECT_EQ(at(id, cellSize.cx / 2, 0), border) << id;
  }

  // The selected day's number in the selected colour, the others in the window text colour,
  // and nothing at all in an empty cell.
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 100;
  };
  auto countInk = [&](int id, QColor colour) {
    int n = 0;
    for (int y = 1; y < cellSize.cy - 1; ++y) {
      for (int x = 1; x < cellSize.cx - 1; ++x) n += near(at(id, x, y), colour);
    }
    return n;
  };
  EXPECT_GT(countInk(CellOfDay(9), selectText), 5);
  EXPECT_GT(countInk(CellOfDay(18), ColourFromIndex(SYSCLR_WINDOWTEXT)), 5);
  EXPECT_EQ(countInk(CellOfDay(9), ColourFromIndex(SYSCLR_WINDOWTEXT)), 0);
  int emptyInk = 0;
  for (int y = 1; y < cellSize.cy - 1; ++y) {
    for (int x = 1; x < cellSize.cx - 1; ++x) emptyInk += at(kFirstDayCell, x, y) != background;
  }
  EXPECT_EQ(emptyInk, 0);

  // The title stands in the window's top eighth; the name cells carry their names.
  const Rect r = QueryWindowRect(month);
  int titleInk = 0;
  for (int y = 0; y < r.Height() / 8; ++y) {
    for (int x = 0; x < r.Width(); ++x) titleInk += picture.pixelColor(x, y) != background;
  }
  EXPECT_GT(titleInk, 20);
  const WindowPos sunday = QueryWindowPos(Cell(kFirstDayNameCell));
  int nameInk = 0;
  for (int y = 1; y < sunday.cy - 1; ++y) {
    for (int x = 1; x < sunday.cx - 1; ++x) {
      nameInk += picture.pixelColor(sunday.x + x, picture.height() - 1 - (sunday.y + y)) != background;
    }
  }
  EXPECT_GT(nameInk, 5);
}

}  // namespace
