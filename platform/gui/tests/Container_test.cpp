/*
 * Tests Container through a dialog loaded from the test resources: a details container (id 201)
 * and a tree container (id 202). The Container API addresses rows and columns one-based, while
 * Qt's own item calls (textAlignment, text, isColumnHidden, setCurrentItem, currentColumn, model
 * indices) are zero-based. Many checks compare the two side by side. Owner notifications are
 * observed through the recorder's handle hook, which can claim a message and set its result. Model
 * signals are counted with Spy to check that held redraws and range removals arrive as single
 * notices.
 */
#include "GuiTestSupport.h"

#include "platform/gui/Container.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

#include <list>

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::Recorder;

// Each test gets a fresh dialog from SetUp and destroys it in TearDown, so records and columns
// never carry over between tests.
class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseTestResources();
    // The recorder goes to the dialog as its creation data; tests set recorder.handle to see and
    // answer chosen messages.
    dialog = LoadDialog(nullptr, nullptr, test::RecordingDialogProc, 200, &recorder);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    // dynamic_cast yields null when a control is not a Container, and the assertion then stops the
    // test.
    details = dynamic_cast<Container*>(WindowFromId(dialog, 201));
    tree = dynamic_cast<Container*>(WindowFromId(dialog, 202));
    ASSERT_TRUE(details && tree);
  }
  void TearDown() override { DestroyWindow(dialog); }

  std::vector<const NotifyRecordEmphasis*> Emphasis() const {
    std::vector<const NotifyRecordEmphasis*> out;
    for (const auto& r : recorder.log) {
      if (r.msg == WM_CONTROL && Short2FromMp(r.mp1) == CN_EMPHASIS) out.push_back(nullptr);
    }
    return out;
  }

  Recorder recorder;
  QWidget* dialog = nullptr;
  Container* details = nullptr;
  Container* tree = nullptr;
};

// A wrapping column's long text takes lines of its own and its row grows to hold them; a short
// text's row stays one line, and a column that stops wrapping gives every row one line again.
// A cell's width for a text is what shows that text whole.
TEST_F(ContainerTest, AWrappingColumnsRowsGrowToHoldTheirLines) {
  // Column 1 gets 90 pixels, so the long text cannot fit on one line of it.
  ASSERT_TRUE(details->SetColumnCount(2));
  ASSERT_TRUE(details->SetColumnWidth(1, 90));
  ASSERT_TRUE(details->SetColumnWidth(2, 40));
  // InsertRows takes a count and a position: two rows at row 1, returning the first one inserted.
  ContainerRecord* first = details->InsertRows(2, 1);
  ASSERT_NE(first, nullptr);
  const std::string longText = "Test length (0 = 10 seconds, 1 = Until battery low, 2 = 1 minute)";
  ASSERT_TRUE(details->SetCell(first, 1, longText));
  ASSERT_TRUE(details->SetCell(details->RowRecord(2), 1, std::string("Delay")));
  // The short row's height is the one-line reference for the later comparisons.
  const int oneLine = details->visualItemRect(details->RowRecord(2)).height();
  EXPECT_EQ(details->visualItemRect(first).height(), oneLine);
  EXPECT_FALSE(details->IsColumnWrapping(1));

  ASSERT_TRUE(details->SetColumnWrapping(1, true));
  EXPECT_TRUE(details->IsColumnWrapping(1));
  const QFontMetrics metrics(details->font());
  // Wrapping grows only the long row, to at least three lines; the short row stays under two, so
  // rows are sized one by one.
  EXPECT_GE(details->visualItemRect(first).height(), 3 * metrics.height());
  EXPECT_LT(details->visualItemRect(details->RowRecord(2)).height(), 2 * metrics.height());

  ASSERT_TRUE(details->SetColumnWrapping(1, false));
  EXPECT_EQ(details->visualItemRect(first).height(), oneLine);
  // There is no column 3 in a two-column container, so the call fails.
  EXPECT_FALSE(details->SetColumnWrapping(3, true));

  // The cell width for a text is more than the text's bare advance in the container's font.
  EXPECT_GT(details->TextCellWidth(longText), metrics.horizontalAdvance(QString::fromStdString(longText)));
  EXPECT_LT(details->TextCellWidth("Delay"), details->TextCellWidth(longText));
}

TEST_F(ContainerTest, CellsAreAddressedByOneBasedColumnAndRow) {
  ASSERT_TRUE(details->SetColumnCount(3));
  EXPECT_EQ(details->ColumnCount(), 3);
  EXPECT_TRUE(details->SetColumnTitle(1, "Name"));
  EXPECT_EQ(details->ColumnTitle(1), "Name");
  EXPECT_FALSE(details->SetColumnTitle(4, "none"));
  ContainerRecord* first = details->InsertRows(3, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(details->RowCount(), 3);
  EXPECT_EQ(details->RowOf(first), 1);

  ContainerRecord* row2 = details->RowRecord(2);
  ASSERT_TRUE(details->SetCell(row2, 1, std::string("Input Voltage")));
  // SetCell takes a string, a long or a pixmap. Cell answers the matching variant alternative, or
  // std::monostate for a cell never set, as row 1 shows.
  ASSERT_TRUE(details->SetCell(row2, 2, 230L));
  QPixmap lamp(11, 11);
  lamp.fill(Qt::red);
  ASSERT_TRUE(details->SetCell(row2, 3, lamp));
  EXPECT_EQ(details->CellText(row2, 1), "Input Voltage");
  EXPECT_EQ(std::get<long>(details->Cell(row2, 2)), 230);
  EXPECT_EQ(std::get<QPixmap>(details->Cell(row2, 3)).size(), QSize(11, 11));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(details->Cell(details->RowRecord(1), 1)));
  // text(1) is Qt's zero-based column, which is container column 2, where the number 230 shows as
  // "230".
  EXPECT_EQ(row2->text(1), "230");  // numbers show as text
  EXPECT_FALSE(details->SetCell(row2, 4, std::string("x")));
  EXPECT_TRUE(details->SetCell(row2, 1, std::monostate{}));
  EXPECT_EQ(details->CellText(row2, 1), "");

  // Two rows before row 2; a position past the end appends.
  ContainerRecord* inserted = details->InsertRows(2, 2);
  // Worked: of three rows, two are inserted at position 2, so the old row 2 moves to 4. Appending
  // one more at position 99 makes six rows, the last at 6.
  EXPECT_EQ(details->RowOf(inserted), 2);
  EXPECT_EQ(details->RowOf(row2), 4);
  ContainerRecord* last = details->InsertRows(1, 99);
  EXPECT_EQ(details->RowOf(last), 6);
  // A count of zero inserts nothing, returns null and leaves six rows.
  EXPECT_EQ(details->InsertRows(0, 1), nullptr);
  EXPECT_EQ(details->RowCount(), 6);

  // RemoveRows takes a first and a last row. Rows 2 and 3, the two inserted, go, so the old row 2
  // moves back from 4 to 2 and four rows remain.
  ASSERT_TRUE(details->RemoveRows(2, 3));
  EXPECT_EQ(details->RowOf(row2), 2);
  EXPECT_EQ(details->RowRecord(5), nullptr);
  // A last row past the end is clipped to the end. With two rows left, a first row of 3 is
  // refused.
  EXPECT_TRUE(details->RemoveRows(3, 100));  // to the end
  EXPECT_EQ(details->RowCount(), 2);
  EXPECT_FALSE(details->RemoveRows(3, 3));
}

TEST_F(ContainerTest, ColumnsTakeWidthsAndAttributes) {
  details->SetColumnCount(4);
  EXPECT_TRUE(details->SetColumnWidth(2, 80));
  EXPECT_EQ(details->ColumnWidth(2), 80);
  EXPECT_TRUE(details->SetColumnAttributes(4, CFA_STRING | CFA_INVISIBLE, CFA_CENTER));
  // isColumnHidden is zero-based: index 3 is container column 4, hidden by CFA_INVISIBLE.
  EXPECT_TRUE(details->isColumnHidden(3));
  EXPECT_EQ(details->ColumnDataAttributes(4), static_cast<unsigned>(CFA_STRING | CFA_INVISIBLE));
  EXPECT_EQ(details->ColumnTitleAttributes(4), static_cast<unsigned>(CFA_CENTER));
  EXPECT_TRUE(details->SetColumnAttributes(2, CFA_STRING | CFA_RIGHT | CFA_FIREADONLY, CFA_LEFT));
  ContainerRecord* row = details->InsertRows(1, 1);
  details->SetCell(row, 2, std::string("x"));
  // CFA_RIGHT on column 2 shows on Qt's item column 1 as right alignment.
  EXPECT_TRUE(row->textAlignment(1) & Qt::AlignRight);
  const Rect viewport = details->QueryViewportRect();
  EXPECT_GT(viewport.Width(), 0);
  // The viewport rectangle must lie within the widget's height, from 0 up to height().
  EXPECT_LE(viewport.yTop, details->height());
  EXPECT_GE(viewport.yBottom, 0);
}

TEST_F(ContainerTest, SelectionChangesAreReportedOldRecordFirst) {
  details->SetColumnCount(1);
  ContainerRecord* a = details->InsertRows(2, 1);
  ContainerRecord* b = details->RowRecord(2);
  struct Seen {
    ContainerRecord* record;
    bool on;
  };
  std::vector<Seen> seen;
  // The hook sees every message of the dialog procedure. Returning false claims nothing, so only
  // the emphasis notices of control 201 are collected.
  recorder.handle = [&](QWidget*, Msg msg, MParam mp1, MParam mp2, MResult&) {
    if (msg == WM_CONTROL && Short1FromMp(mp1) == 201 && Short2FromMp(mp1) == CN_EMPHASIS) {
      const auto* n = PtrFromMp<NotifyRecordEmphasis>(mp2);
      EXPECT_EQ(n->container, details);
      EXPECT_EQ(n->emphasis, static_cast<unsigned>(CRA_SELECTED));
      seen.push_back({n->record, n->on});
    }
    return false;
  };
  ASSERT_TRUE(details->SelectRecord(a));
  ASSERT_TRUE(details->SelectRecord(b));
  // Selecting a and then b gives three notices: a on, then a off before b on, so the old record
  // reports first.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].record, a);
  EXPECT_TRUE(seen[0].on);
  EXPECT_EQ(seen[1].record, a);
  EXPECT_FALSE(seen[1].on);
  EXPECT_EQ(seen[2].record, b);
  EXPECT_TRUE(seen[2].on);
  EXPECT_EQ(details->SelectedRecord(), b);

  // Source emphasis is kept per record: only a gains it.
  EXPECT_TRUE(details->SetSourceEmphasis(a, true));
  EXPECT_TRUE(details->HasSourceEmphasis(a));
  EXPECT_FALSE(details->HasSourceEmphasis(b));
}

TEST_F(ContainerTest, InPlaceEditingAsksTheOwnerBeforeTheTextChanges) {
  details->SetColumnCount(2);
  details->SetColumnAttributes(1, CFA_STRING | CFA_FIREADONLY, CFA_LEFT);
  ContainerRecord* row = details->InsertRows(1, 1);
  details->SetCell(row, 1, std::string("Shutdown Delay"));
  details->SetCell(row, 2, std::string("120"));
  // Column 1 is CFA_FIREADONLY, so OpenEdit refuses it before any notice is sent.
  EXPECT_FALSE(details->OpenEdit(row, 1));  // read-only column

  MResult accept = 1;
  std::vector<std::pair<int, NotifyEdit>> edits;
  recorder.handle = [&](QWidget*, Msg msg, MParam mp1, MParam mp2, MResult& result) {
    if (msg != WM_CONTROL || Short1FromMp(mp1) != 201) return false;
    const int code = Short2FromMp(mp1);
    if (code != CN_BEGINEDIT && code != CN_REALLOCPSZ && code != CN_ENDEDIT) return false;
    edits.emplace_back(code, *PtrFromMp<NotifyEdit>(mp2));
    // The answer to CN_REALLOCPSZ decides whether the typed text is taken; the other edit notices
    // answer 0.
    result = code == CN_REALLOCPSZ ? accept : 0;
    return true;
  };
  auto typeAndClose = [&](const char* text) {
    ASSERT_TRUE(details->OpenEdit(row, 2));
    auto* editor = details->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    ASSERT_TRUE(details->CloseEdit());
    // processEvents lets the editor finish closing before IsEditing is checked.
    QApplication::processEvents();
    EXPECT_FALSE(details->IsEditing());
  };

  typeAndClose("150");
  // One accepted edit gives three notices in order. First comes begin, then the reallocation
  // carrying the old and new text, then end with the record and the one-based column.
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0].first, CN_BEGINEDIT);
  EXPECT_EQ(edits[1].first, CN_REALLOCPSZ);
  EXPECT_EQ(edits[1].second.oldText, "120");
  EXPECT_EQ(edits[1].second.newText, "150");
  EXPECT_EQ(edits[2].first, CN_ENDEDIT);
  EXPECT_EQ(edits[2].second.record, row);
  EXPECT_EQ(edits[2].second.column, 2);
  EXPECT_EQ(details->CellText(row, 2), "150");

  // An owner that does not take the new text keeps the old one, and hears no end of edit.
  edits.clear();
  accept = 0;
  typeAndClose("999");
  // A refused text stops after CN_REALLOCPSZ: begin and reallocation only, and the cell keeps
  // "150".
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[1].first, CN_REALLOCPSZ);
  EXPECT_EQ(details->CellText(row, 2), "150");
  // With no editor open, CloseEdit answers false.
  EXPECT_FALSE(details->CloseEdit());  // nothing open
}

// Enter on a record is the container's when its owner acts on it (answers CN_ENTER nonzero);
// otherwise it goes on to the dialog, for its default button. An open editor's Enter ends the
// edit and goes no further. F2 opens the current cell, or the record's first editable one.
TEST_F(ContainerTest, EnterStaysWithAnOwnerThatActsOnItAndF2OpensAnEditableCell) {
  details->SetColumnCount(2);
  details->SetColumnAttributes(1, CFA_STRING | CFA_FIREADONLY, CFA_LEFT);
  ContainerRecord* row = details->InsertRows(1, 1);
  details->SetCell(row, 2, std::string("120"));
  // setCurrentItem is zero-based: column 0 is container column 1, the read-only one. F2 must then
  // move to column 2.
  details->setCurrentItem(row, 0);
  MResult answer = 0;
  int enters = 0;
  recorder.handle = [&](QWidget*, Msg msg, MParam mp1, MParam, MResult& result) {
    if (msg != WM_CONTROL || Short1FromMp(mp1) != 201) return false;
    if (Short2FromMp(mp1) == CN_REALLOCPSZ) {
      result = 1;  // the typed text is taken
      return true;
    }
    if (Short2FromMp(mp1) != CN_ENTER) return false;
    ++enters;
    result = answer;
    return true;
  };
  // press reports whether the target accepted the key; an ignored key is what lets the dialog see
  // Enter.
  const auto press = [](QWidget* target, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
  };

  // An owner that answers CN_ENTER with 0 still hears of Enter, but the key is not accepted.
  EXPECT_FALSE(press(details, Qt::Key_Return)) << "an owner that does nothing leaves Enter to the dialog";
  EXPECT_EQ(enters, 1);
  answer = 1;
  EXPECT_TRUE(press(details, Qt::Key_Enter));
  EXPECT_EQ(enters, 2);

  EXPECT_TRUE(press(details, Qt::Key_F2));
  ASSERT_TRUE(details->IsEditing());
  // currentColumn is zero-based, so 1 is container column 2, the first editable one.
  EXPECT_EQ(details->currentColumn(), 1) << "the first editable column";
  // The last QLineEdit child found is taken as the editor F2 opened.
  auto* editor = details->findChildren<QLineEdit*>().back();
  editor->setText("150");
  // Enter in the editor is accepted and commits "150", since the hook answers CN_REALLOCPSZ with
  // 1. The count of CN_ENTER stays at 2.
  EXPECT_TRUE(press(editor, Qt::Key_Return));
  EXPECT_EQ(enters, 2) << "an edit's Enter is no Enter on the record";
  QApplication::processEvents();
  EXPECT_FALSE(details->IsEditing());
  EXPECT_EQ(details->CellText(row, 2), "150");
}

// A read-only record keeps its cells closed in every editable column, by any way of opening.
TEST_F(ContainerTest, AReadOnlyRecordCannotBeEditedInAnyColumn) {
  details->SetColumnCount(2);
  ContainerRecord* fixed = details->InsertRows(2, 1);
  ContainerRecord* open = details->RowRecord(2);
  EXPECT_TRUE(details->SetRecordReadOnly(fixed, true));
  EXPECT_TRUE(details->IsRecordReadOnly(fixed));
  EXPECT_FALSE(details->IsRecordReadOnly(open));
  for (int column = 1; column <= 2; ++column) {
    EXPECT_FALSE(details->OpenEdit(fixed, column)) << column;
    EXPECT_FALSE(details->IsEditing());
    // The view's own triggers (F2, a click on the selected cell) ask the delegate.
    details->setCurrentItem(fixed, column - 1);
    // editItem takes Qt's own route to an editor, which the read-only record must block just as
    // OpenEdit does.
    details->editItem(fixed, column - 1);
    EXPECT_FALSE(details->IsEditing()) << column;
  }
  EXPECT_TRUE(details->OpenEdit(open, 2));
  EXPECT_TRUE(details->CloseEdit());
  EXPECT_TRUE(details->SetRecordReadOnly(fixed, false));
  EXPECT_TRUE(details->OpenEdit(fixed, 2));
  EXPECT_TRUE(details->CloseEdit());
  // A null record is refused.
  EXPECT_FALSE(details->SetRecordReadOnly(nullptr, true));
}

// What the view is shown of every cell: the text, whether it has a picture, and the alignment.
std::vector<std::string> ShownCells(const Container& c) {
  std::vector<std::string> out;
  const QAbstractItemModel* m = c.model();
  for (int r = 0; r < m->rowCount(); ++r) {
    std::string row;
    for (int col = 0; col < m->columnCount(); ++col) {
      const QModelIndex index = m->index(r, col);
      row += index.data(Qt::DisplayRole).toString().toStdString();
      // "[pic]" marks a pixmap decoration. The alignment is appended as Qt's integer flags, and
      // "|" ends each cell, so two results are equal only when every cell matches in text, picture
      // and alignment.
      row += index.data(Qt::DecorationRole).userType() == QMetaType::QPixmap ? "[pic]" : "";
      row += "@" + std::to_string(index.data(Qt::TextAlignmentRole).toInt()) + "|";
    }
    out.push_back(row);
  }
  return out;
}

// The ranges a model reports in one of its signals, as (first row, first column, last row,
// last column) or, for rows, (first, last).
struct Spy {
  // Each entry is one signal emission.
  std::vector<std::vector<int>> seen;
  void Clear() { seen.clear(); }
  size_t Count() const { return seen.size(); }
};

// Fills three columns of `count` rows: a text, a number, a lamp every third row.
void FillRows(Container& c, int count, const QPixmap& lamp) {
  // The count rows are appended after the existing ones, but rows 1 to count are filled. Those are
  // the new rows only when the container starts empty, as in both calls below.
  c.InsertRows(count, c.RowCount() + 1);
  for (int r = 1; r <= count; ++r) {
    ContainerRecord* record = c.RowRecord(r);
    c.SetCell(record, 1, std::string("row ") + std::to_string(r));
    c.SetCell(record, 2, static_cast<long>(r * 10));
    // Of seven rows only rows 3 and 6 get a lamp, so row 2 has none.
    if (r % 3 == 0) c.SetCell(record, 3, lamp);
  }
}

TEST_F(ContainerTest, RowsFilledWhileHeldShowTheSameCellsAsRowsFilledOneByOne) {
  details->SetColumnCount(3);
  details->SetColumnAttributes(2, CFA_STRING | CFA_RIGHT, CFA_LEFT);
  QPixmap lamp(11, 11);
  lamp.fill(Qt::green);
  FillRows(*details, 7, lamp);
  const std::vector<std::string> oneByOne = ShownCells(*details);
  ASSERT_EQ(oneByOne.size(), 7u);
  // Row 3's first cell is "row 3", left and vertically centred. Column 2's CFA_RIGHT shows on
  // "30".
  EXPECT_EQ(oneByOne[2].substr(0, oneByOne[2].find('|')), "row 3@" + std::to_string(int(Qt::AlignLeft | Qt::AlignVCenter)));
  EXPECT_NE(oneByOne[2].find("30@" + std::to_string(int(Qt::AlignRight | Qt::AlignVCenter))), std::string::npos);
  EXPECT_NE(oneByOne[2].find("[pic]"), std::string::npos);
  EXPECT_EQ(oneByOne[1].find("[pic]"), std::string::npos);

  // After RemoveAll, a refill under HoldRedraw must give a table identical to the one filled cell
  // by cell.
  details->RemoveAll();
  details->HoldRedraw(true);
  FillRows(*details, 7, lamp);
  details->HoldRedraw(false);
  EXPECT_EQ(ShownCells(*details), oneByOne);
  EXPECT_EQ(std::get<long>(details->Cell(details->RowRecord(4), 2)), 40);

  // The alignment follows a column's attributes also for cells set before they changed.
  details->SetColumnAttributes(1, CFA_STRING | CFA_CENTER, CFA_LEFT);
  // Changing column 1 to CFA_CENTER realigns row 5's existing cell without touching its text.
  EXPECT_EQ(details->RowRecord(5)->textAlignment(0), int(Qt::AlignHCenter | Qt::AlignVCenter));
  EXPECT_EQ(details->RowRecord(5)->text(0), "row 5");
}

TEST_F(ContainerTest, AHeldRedrawAnnouncesItsCellsOnceOnRelease) {
  details->SetColumnCount(2);
  details->InsertRows(50, 1);
  Spy changed;
  QObject::connect(details->model(), &QAbstractItemModel::dataChanged, details,
                   [&](const QModelIndex& a, const QModelIndex& b) {
                     changed.seen.push_back({a.row(), a.column(), b.row(), b.column()});
                   });

  // Not held: each cell set is one notice for that cell.
  details->SetCell(details->RowRecord(3), 2, std::string("a"));
  ASSERT_EQ(changed.Count(), 1u);
  // Row 3, column 2 arrives zero-based as (2, 1, 2, 1): one notice for just that cell.
  EXPECT_EQ(changed.seen[0], (std::vector<int>{2, 1, 2, 1}));
  changed.Clear();

  details->HoldRedraw(true);
  for (int r = 1; r <= 50; ++r) {
    details->SetCell(details->RowRecord(r), 1, std::string("x"));
    details->SetCell(details->RowRecord(r), 2, static_cast<long>(r));
  }
  // While held, the 100 cell changes emit no dataChanged at all.
  EXPECT_EQ(changed.Count(), 0u);
  details->HoldRedraw(false);
  ASSERT_EQ(changed.Count(), 1u);  // every row and column at once
  // On release one notice spans the whole table, rows 0 to 49 and columns 0 to 1.
  EXPECT_EQ(changed.seen[0], (std::vector<int>{0, 0, 49, 1}));
  changed.Clear();

  // A hold that changed nothing announces nothing.
  details->HoldRedraw(true);
  details->HoldRedraw(false);
  EXPECT_EQ(changed.Count(), 0u);
  EXPECT_EQ(details->CellText(details->RowRecord(50), 1), "x");
}

TEST_F(ContainerTest, ARangeOfRowsLeavesTheModelInOneStep) {
  details->SetColumnCount(1);
  details->InsertRows(10, 1);
  for (int r = 1; r <= 10; ++r) details->SetCell(details->RowRecord(r), 1, std::to_string(r));
  ContainerRecord* third = details->RowRecord(3);
  ContainerRecord* ninth = details->RowRecord(9);
  Spy removed;
  QObject::connect(details->model(), &QAbstractItemModel::rowsRemoved, details,
                   [&](const QModelIndex&, int first, int last) { removed.seen.push_back({first, last}); });
  ASSERT_TRUE(details->RemoveRows(4, 8));
  ASSERT_EQ(removed.Count(), 1u);
  // Rows 4 to 8 leave in one rowsRemoved, zero-based 3 to 7. Five rows remain, and the old row 9
  // moves up to 4.
  EXPECT_EQ(removed.seen[0], (std::vector<int>{3, 7}));
  EXPECT_EQ(details->RowCount(), 5);
  EXPECT_EQ(details->RowOf(third), 3);
  EXPECT_EQ(details->RowOf(ninth), 4);
  std::string left;
  for (int r = 1; r <= details->RowCount(); ++r) left += details->CellText(details->RowRecord(r), 1) + ",";
  EXPECT_EQ(left, "1,2,3,9,10,");
}

TEST_F(ContainerTest, SortingKeepsTheOrderOfEqualRecords) {
  details->SetColumnCount(2);
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}};
  details->InsertRows(static_cast<int>(rows.size()), 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    details->SetCell(details->RowRecord(static_cast<int>(i) + 1), 1, rows[i].first);
    details->SetCell(details->RowRecord(static_cast<int>(i) + 1), 2, rows[i].second);
  }
  details->Sort([this](const ContainerRecord* x, const ContainerRecord* y) {
    // The comparator answers like std::string::compare: negative, zero or positive, not a bool.
    return details->CellText(x, 1).compare(details->CellText(y, 1));
  });
  std::string order;
  for (int r = 1; r <= details->RowCount(); ++r) order += details->CellText(details->RowRecord(r), 2);
  // Sorting on column 1 puts the "a" rows first. Equal keys keep their insertion order, so column
  // 2 reads 2, 4, 1, 3.
  EXPECT_EQ(order, "2413");
}

TEST_F(ContainerTest, TheTreeViewHoldsRecordsUnderTheirParents) {
  EXPECT_EQ(tree->CurrentView(), Container::View::Tree);
  ContainerRecord* alpha = tree->AppendRecord(nullptr, "Alpha");
  ContainerRecord* zeta = tree->AppendRecord(nullptr, "Zeta");
  // InsertRecord takes a parent and the record to follow: the new record goes after Alpha among
  // the top-level records, so it is topLevelItem(1), zero-based, ahead of Zeta.
  ContainerRecord* velmora = tree->InsertRecord(nullptr, alpha, "Velmora");  // after Alpha
  ContainerRecord* model = tree->AppendRecord(velmora, "Model 1");
  ContainerRecord* file = tree->AppendRecord(model, "File = v1");
  ASSERT_TRUE(alpha && zeta && velmora && model && file);
  EXPECT_EQ(tree->topLevelItem(1), velmora);
  EXPECT_EQ(model->parent(), velmora);
  EXPECT_EQ(tree->RecordText(file), "File = v1");
  // The record to follow must be a child of the given parent; model lies under another record, so
  // the call fails.
  EXPECT_EQ(tree->InsertRecord(alpha, model, "wrong parent"), nullptr);
  EXPECT_TRUE(tree->Expand(velmora, true));
  EXPECT_TRUE(velmora->isExpanded());

  // A selection posted for later happens once the events run, and only if the record is there.
  ASSERT_TRUE(tree->SelectRecordLater(model));
  // SelectRecordLater only posts the selection; nothing changes until events run.
  EXPECT_EQ(tree->SelectedRecord(), nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return tree->SelectedRecord() == model; }));
  ASSERT_TRUE(tree->SelectRecordLater(file));
  // Removing a record removes its children too, so the selection posted for file finds nothing to
  // select.
  ASSERT_TRUE(tree->RemoveRecord(model));  // takes the file line with it
  EXPECT_FALSE(tree->Contains(file));
  ContainerRecord* before = tree->SelectedRecord();
  QApplication::processEvents();
  EXPECT_EQ(tree->SelectedRecord(), before);  // the posted selection found nothing to select
  // The read-only tree opens no editor.
  EXPECT_FALSE(tree->OpenEdit(alpha, 1));
}

}  // namespace
}  // namespace gw
