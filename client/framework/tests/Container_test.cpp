#include "client/framework/Container.h"

#include "FrameworkTestSupport.h"
#include "client/framework/ControlBinding.h"
#include "client/framework/Dialog.h"
#include "platform/gui/Colours.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <QEvent>
#include <QHeaderView>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace gw;

constexpr int kContainerDialog = 920;
constexpr int kContainerId = 921;

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseFrameworkResources();
    dialog.Create(kContainerDialog, nullptr, nullptr);
    ASSERT_NE(dialog.Handle(), nullptr);
    window = WindowFromId(dialog.Handle(), kContainerId);
    control = dynamic_cast<Container*>(window);
    ASSERT_NE(control, nullptr);
  }
  // A container of `columns` columns and `rows` rows whose cells read "r<row>c<column>".
  void Fill(int columns, int rows) {
    ASSERT_EQ(container.Attach(window, {}), 1);
    container.SetColumns(columns);
    container.SetRecordCount(rows);
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) container.SetCellText(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
  }
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> texts;
    for (int r = 1; r <= container.GetRecordCount(); ++r) texts.push_back(container.GetCellText(r, column));
    return texts;
  }

  CDialog dialog;
  CContainer container;  // destroyed before the dialog's window
  QWidget* window = nullptr;
  Container* control = nullptr;
};

TEST_F(ContainerTest, AttachBindsTheControlAndSetsItUp) {
  EXPECT_EQ(container.Attach(WindowFromId(dialog.Handle(), 1), {}), 0);  // a push button
  EXPECT_EQ(container.Window(), nullptr);
  container.SetColumns(2);  // not attached: nothing happens
  EXPECT_EQ(control->ColumnCount(), 0);

  ASSERT_EQ(container.Attach(window, {}), 1);
  EXPECT_EQ(container.Window(), window);
  EXPECT_EQ(ControlObject<CContainer>(window), &container);
  EXPECT_EQ(control->CurrentView(), Container::View::Details);
  EXPECT_EQ(control->iconSize(), QSize(11, 11));
  // A selected row shows in the highlight colours on the dialog's background.
  const QPalette palette = control->palette();
  EXPECT_EQ(palette.color(QPalette::Highlight), ColourFromIndex(SYSCLR_HILITEBACKGROUND));
  EXPECT_EQ(palette.color(QPalette::Base), ColourFromIndex(SYSCLR_DIALOGBACKGROUND));
  EXPECT_EQ(palette.color(QPalette::HighlightedText), ColourFromIndex(SYSCLR_HILITEFOREGROUND));
  EXPECT_NE(palette.color(QPalette::Highlight), palette.color(QPalette::Base));
  for (int id : {116, 118, 120, 125, 128, 164, 166, 174}) EXPECT_FALSE(container.Bitmap(id).isNull()) << id;
}

// A selected row is marked in the highlight colour while its lamp keeps its own colours.
TEST_F(ContainerTest, ASelectedRowIsMarkedAndItsLampUnchanged) {
  ASSERT_EQ(container.Attach(window, {}), 1);
  container.SetColumns(2);
  container.SetColumnDataAttributes(1, CFA_BITMAPORICON, 1);
  container.SetColumnDataAttributes(1, CFA_STRING, 0);
  container.SetColumnWidth(1, 1, 20);
  container.SetRecordCount(3);
  for (int r = 1; r <= 3; ++r) {
    container.SetCellText(1, r, CellValue(container.GetCategoryBitmap(2, 1)));  // the yellow lamp
    container.SetCellText(2, r, "Battery low");
  }
  window->show();
  auto rowRect = [&](int row) { return control->visualItemRect(control->RowRecord(row)); };
  const QRect lampCell = control->visualRect(control->indexFromItem(control->RowRecord(2), 0));
  const QImage before = control->viewport()->grab().toImage();
  container.SelectRow(2);
  const QImage after = control->viewport()->grab().toImage();
  const QColor highlight = ColourFromIndex(SYSCLR_HILITEBACKGROUND);

  // The lamp: every pixel of the yellow lamp's picture in its cell is as it was (only the
  // smoothed rim, part lamp and part background, may take a little of the new background).
  int lampPixels = 0, same = 0;
  for (int y = lampCell.top(); y <= lampCell.bottom(); ++y) {
    for (int x = lampCell.left(); x <= lampCell.right(); ++x) {
      const QColor was = before.pixelColor(x, y);
      if (was.saturation() < 100) continue;  // background, frame and separators
      ++lampPixels;
      const QColor now = after.pixelColor(x, y);
      same += now == was;
      ASSERT_LE(std::abs(now.red() - was.red()) + std::abs(now.green() - was.green()) + std::abs(now.blue() - was.blue()),
                40)
          << x << "," << y;
    }
  }
  EXPECT_GT(lampPixels, 20);
  EXPECT_GE(same * 10, lampPixels * 7);

  // The row: its text cell is in the highlight colour now; the other rows are not.
  const QRect row = rowRect(2);
  int marked = 0;
  for (int x = lampCell.right() + 4; x < row.right() - 2; ++x) marked += after.pixelColor(x, row.center().y()) == highlight;
  EXPECT_GT(marked, row.width() / 3);
  int elsewhere = 0;
  for (const int other : {1, 3}) {
    for (int x = 0; x < row.right(); ++x) elsewhere += after.pixelColor(x, rowRect(other).center().y()) == highlight;
  }
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(ContainerTest, TheDestructorUnbindsTheControl) {
  {
    CContainer shortLived;
    ASSERT_EQ(shortLived.Attach(window, {}), 1);
  }
  EXPECT_EQ(ControlObject<CContainer>(window), nullptr);
}

TEST_F(ContainerTest, ColumnsAreCreatedAsTextColumnsWithSeparators) {
  ASSERT_EQ(container.Attach(window, {}), 1);
  container.SetColumns(3);
  EXPECT_EQ(container.GetColumnCount(), 3);
  EXPECT_EQ(control->ColumnCount(), 3);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(control->ColumnDataAttributes(c), CFA_STRING | CFA_LEFT | CFA_BOTTOM | CFA_SEPARATOR | CFA_HORZSEPARATOR);
    EXPECT_EQ(control->ColumnTitleAttributes(c), CFA_LEFT | CFA_BOTTOM | CFA_FITITLEREADONLY);
    EXPECT_EQ(control->ColumnTitle(c), "");
  }
  container.SetColumnTitle(2, "Event");
  container.SetColumnTitle(3, nullptr);
  EXPECT_EQ(control->ColumnTitle(2), "Event");
  EXPECT_EQ(control->ColumnTitle(3), "");

  // Bits are set and cleared one by one; the others stay.
  container.SetColumnDataAttributes(2, CFA_INVISIBLE | CFA_FIREADONLY, 1);
  EXPECT_TRUE(control->isColumnHidden(1));
  EXPECT_EQ(control->ColumnDataAttributes(2) & (CFA_INVISIBLE | CFA_FIREADONLY | CFA_STRING),
            CFA_INVISIBLE | CFA_FIREADONLY | CFA_STRING);
  container.SetColumnDataAttributes(2, CFA_INVISIBLE, 0);
  EXPECT_FALSE(control->isColumnHidden(1));
  EXPECT_EQ(control->ColumnDataAttributes(2) & (CFA_INVISIBLE | CFA_FIREADONLY), CFA_FIREADONLY);
  container.SetColumnTitleAttributes(1, CFA_LEFT, 0);
  container.SetColumnTitleAttributes(1, CFA_CENTER, 1);
  EXPECT_EQ(control->ColumnTitleAttributes(1), CFA_CENTER | CFA_BOTTOM | CFA_FITITLEREADONLY);
  container.SetColumnTitleAttributes(9, CFA_CENTER, 1);  // no such column: nothing happens
}

TEST_F(ContainerTest, ColumnWidthsGoToEveryColumnOfTheRangeInEitherOrder) {
  ASSERT_EQ(container.Attach(window, {}), 1);
  // Six columns, of which the first five are watched (the last one fills the rest of the view).
  container.SetColumns(6);
  for (int c = 1; c <= 5; ++c) container.SetColumnWidth(c, c, 40);
  struct Case {
    int first, last, width;
    std::vector<int> expected;  // widths of columns 1 to 5 afterwards
  };
  const Case cases[] = {
      {3, 1, 50, {50, 50, 50, 40, 40}},
      {4, 4, 70, {50, 50, 50, 70, 40}},
      {2, 3, 60, {50, 60, 60, 70, 40}},
      {9, 0, 45, {45, 45, 45, 45, 45}},  // the range is cut to the columns there are
  };
  for (const Case& c : cases) {
    container.SetColumnWidth(c.first, c.last, c.width);
    std::vector<int> widths;
    for (int column = 1; column <= 5; ++column) widths.push_back(control->ColumnWidth(column));
    EXPECT_EQ(widths, c.expected) << c.first << ".." << c.last;
  }
}

TEST_F(ContainerTest, CellsAreAddressedColumnFirstWhenSetAndRowFirstWhenRead) {
  ASSERT_EQ(container.Attach(window, {}), 1);
  container.SetColumns(3);
  container.SetRecordCount(6);
  container.SetCellText(2, 5, "two-five");
  EXPECT_EQ(container.GetCellText(5, 2), "two-five");
  EXPECT_EQ(control->CellText(control->RowRecord(5), 2), "two-five");  // what the control shows
  EXPECT_EQ(container.GetCellText(2, 5), "");  // the transposed cell is another (and out of range)
  for (int r = 1; r <= 6; ++r) {
    for (int c = 1; c <= 3; ++c) {
      if (r != 5 || c != 2) {
        EXPECT_EQ(container.GetCellText(r, c), "") << r << "," << c;
      }
    }
  }

  // Numbers and bitmaps are kept as they are; a null text empties the cell.
  container.SetCellText(1, 1, 4711L);
  EXPECT_EQ(container.GetCellText(1, 1), "4711");
  EXPECT_EQ(std::get<long>(container.GetCellValue(1, 1)), 4711);
  const QPixmap& red = container.GetCategoryBitmap(1, 0);
  container.SetCellText(3, 2, CellValue(red));
  ASSERT_TRUE(std::holds_alternative<QPixmap>(container.GetCellValue(2, 3)));
  EXPECT_EQ(std::get<QPixmap>(container.GetCellValue(2, 3)).cacheKey(), red.cacheKey());
  EXPECT_EQ(container.GetCellText(2, 3), "");
  container.SetCellText(2, 5, static_cast<const char*>(nullptr));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(container.GetCellValue(5, 2)));

  // Outside the table nothing is stored and nothing is read.
  container.SetCellText(4, 1, "no column 4");
  container.SetCellText(1, 7, "no row 7");
  container.SetCellText(1, 0, "no row 0");
  EXPECT_EQ(container.GetCellText(1, 4), "");
  EXPECT_EQ(container.GetCellText(7, 1), "");
  EXPECT_EQ(container.GetRecordCount(), 6);
}

TEST_F(ContainerTest, RowsAreCountedInsertedAndRemoved) {
  ASSERT_EQ(container.Attach(window, {}), 1);
  container.SetColumns(1);
  container.SetRecordCount(0);  // an empty container stays empty
  EXPECT_EQ(container.GetRecordCount(), 0);
  container.SetRecordCount(3);
  for (int r = 1; r <= 3; ++r) container.SetCellText(1, r, std::to_string(r));
  container.SetRecordCount(2);  // shrinking is not supported: nothing changes
  EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "2", "3"}));
  container.SetRecordCount(4);  // appends at the end
  EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "2", "3", ""}));

  container.InsertRecords(2, 1);   // at the top
  container.InsertRecords(1, 4);   // before the old row 2
  container.InsertRecords(1, 99);  // past the end: appended
  container.InsertRecords(0, 1);   // nothing
  container.SetCellText(1, 1, "top");
  container.SetCellText(1, 4, "mid");
  container.SetCellText(1, 8, "end");
  EXPECT_EQ(Column(1), (std::vector<std::string>{"top", "", "1", "mid", "2", "3", "", "end"}));

  container.RemoveRecords(4, 5);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"top", "", "1", "3", "", "end"}));
  container.RemoveRecords(6, 100);  // as many as there are
  EXPECT_EQ(Column(1), (std::vector<std::string>{"top", "", "1", "3", ""}));
  EXPECT_FALSE(container.IsRedrawHeld());  // the removal's own hold is released
  container.SetRecordCount(0);
  EXPECT_EQ(container.GetRecordCount(), 0);
}

TEST_F(ContainerTest, SelectionAndSourceEmphasisByRow) {
  Fill(2, 4);
  int row = -1;
  EXPECT_EQ(container.GetSelectedRow(row), 0);
  EXPECT_EQ(row, 0);
  container.SelectRow(3);
  EXPECT_EQ(container.GetSelectedRow(row), 1);
  EXPECT_EQ(row, 3);
  container.SelectRow(9);  // no such row: the selection stays
  container.GetSelectedRow(row);
  EXPECT_EQ(row, 3);
  container.SetRowSourceEmphasis(2, 1);
  EXPECT_TRUE(control->HasSourceEmphasis(control->RowRecord(2)));
  container.SetRowSourceEmphasis(2, 0);
  EXPECT_FALSE(control->HasSourceEmphasis(control->RowRecord(2)));
}

TEST_F(ContainerTest, TheCategoryBitmapTable) {
  ASSERT_EQ(container.Attach(window, {}), 1);
  auto image = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
  // The lamps differ from each other, so a wrong pick cannot pass unseen.
  const int lamps[] = {116, 118, 120, 125, 128, 164};
  for (int a : lamps) {
    for (int b : lamps) {
      if (a < b) {
        EXPECT_NE(image(container.Bitmap(a)), image(container.Bitmap(b))) << a << " " << b;
      }
    }
  }
  struct Case {
    int category, flag, bitmap;
  };
  const Case cases[] = {{1, 0, 116}, {2, 0, 120}, {3, 1, 118}, {3, 0, 128}, {3, 2, 128}, {4, 0, 125},
                        {4, 1, 125}, {5, 0, 164}, {0, 0, 128}, {6, 1, 128}, {-1, 0, 128}};
  for (const Case& c : cases) {
    const QImage expected = ProgramResources().BitmapImage(c.bitmap).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image(container.GetCategoryBitmap(c.category, c.flag)), expected)
        << "category " << c.category << " flag " << c.flag;
  }
}

TEST_F(ContainerTest, SortingKeepsEqualRowsInOrderAndTheSelectionOnItsRow) {
  // Column 1 the key, column 2 the original position.
  const std::vector<std::string> keys = {"b", "a", "c", "a", "b"};
  CContainer::RowCompare ascending = [](const CContainer& c, int a, int b) {
    return c.GetCellText(a, 1).compare(c.GetCellText(b, 1));
  };
  ASSERT_EQ(container.Attach(window, ascending), 1);
  container.SetColumns(2);
  container.SetRecordCount(static_cast<int>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) {
    container.SetCellText(1, static_cast<int>(i) + 1, keys[i]);
    container.SetCellText(2, static_cast<int>(i) + 1, std::to_string(i + 1));
  }
  container.SelectRow(3);  // "c", originally third

  container.SortRows();  // the comparison given to Attach
  EXPECT_EQ(Column(1), (std::vector<std::string>{"a", "a", "b", "b", "c"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"2", "4", "1", "5", "3"}));
  int row = 0;
  EXPECT_EQ(container.GetSelectedRow(row), 1);
  EXPECT_EQ(container.GetCellText(row, 2), "3");

  container.SortRows([](const CContainer& c, int a, int b) { return c.GetCellText(b, 2).compare(c.GetCellText(a, 2)); });
  EXPECT_EQ(Column(2), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
}

TEST_F(ContainerTest, AContainerWithoutComparisonDoesNotSort) {
  Fill(1, 3);
  container.SetCellText(1, 1, "z");
  container.SortRows();
  EXPECT_EQ(Column(1), (std::vector<std::string>{"z", "r2c1", "r3c1"}));
}

TEST_F(ContainerTest, HeldChangesAreDrawnOnceWhenReleased) {
  Fill(4, 25);
  dialog.Handle()->show();
  PaintCounter counter;
  control->viewport()->installEventFilter(&counter);
  ASSERT_TRUE(test::PumpUntil([&] { return counter.paints > 0; }));

  container.HoldRedraw(1);
  EXPECT_EQ(container.IsRedrawHeld(), 1);
  counter.paints = 0;
  for (int i = 0; i < 100; ++i) {
    container.SetCellText(i % 4 + 1, i % 25 + 1, "changed " + std::to_string(i));
    QApplication::processEvents();  // a chance to paint after every change: none is taken
  }
  EXPECT_EQ(counter.paints, 0);
  container.HoldRedraw(0);
  ASSERT_TRUE(test::PumpUntil([&] { return counter.paints > 0; }));
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  EXPECT_EQ(container.GetCellText(25, 4), "changed 99");
  control->viewport()->removeEventFilter(&counter);
}

TEST_F(ContainerTest, TheDefaultEditHandlerAcceptsTheTypedText) {
  Fill(2, 2);
  NotifyEdit edit{control, control->RowRecord(1), 2, "r1c2", "typed"};
  EXPECT_EQ(container.OnEditNotify(CN_BEGINEDIT, &edit), 0);
  EXPECT_EQ(container.OnEditNotify(CN_REALLOCPSZ, &edit), 1);
  EXPECT_EQ(container.OnEditNotify(CN_ENDEDIT, &edit), 0);
}

TEST_F(ContainerTest, TheViewportIsInsideTheControl) {
  ASSERT_EQ(container.Attach(window, {}), 1);
  container.SetColumns(2);
  Rect viewport;
  container.QueryViewportRect(viewport);
  const Rect whole = QueryWindowRect(window);
  EXPECT_FALSE(viewport.IsEmpty());
  EXPECT_GE(viewport.xLeft, whole.xLeft);
  EXPECT_LE(viewport.xRight, whole.xRight);
  EXPECT_LE(viewport.yTop, whole.yTop - control->header()->height());  // the titles are above it
}

}  // namespace
