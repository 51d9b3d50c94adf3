// The variables grid in the main dialog under the offscreen platform: the rows of the loaded
// driver, the date format and the language, a value refused at the end of its edit and the old
// one back, and OK writing the values into the driver configuration.
#include "SetupFixture.h"

#include "setup/window/SetupDlg.h"
#include "setup/window/SetupIds.h"
#include "setup/window/VariableGridDlg.h"

#include "platform/Profile.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>

namespace gw::setup::test {
namespace {

std::string GoldenFile(const std::string& name) {
  std::ifstream in(std::string(GW_SETUP_GOLDEN) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

Container* GridOf(QWidget* dialog) { return dynamic_cast<Container*>(gw::WindowFromId(dialog, ID_VARIABLE_GRID)); }

std::vector<std::string> Column(Container* grid, int column) {
  std::vector<std::string> texts;
  for (int row = 1; row <= grid->RowCount(); ++row) texts.push_back(grid->CellText(grid->RowRecord(row), column));
  return texts;
}

// A double click on the cell of `row` and `column`, as the window system gives it: press,
// release, press, double click, release.
void DoubleClick(Container* grid, int row, int column) {
  const QRect cell = grid->visualRect(grid->model()->index(row - 1, column - 1));
  ASSERT_TRUE(cell.isValid());
  QWidget* viewport = grid->viewport();
  const QPointF at = cell.center();
  const QPointF global = viewport->mapToGlobal(at);
  for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                     std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
    QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
}

// The editor open in `grid` (the newest one; those of earlier edits may wait for deletion).
QLineEdit* Editor(Container* grid) {
  const QList<QLineEdit*> editors = grid->findChildren<QLineEdit*>();
  return editors.isEmpty() ? nullptr : editors.back();
}

// Opens the editor of the Value cell of `row` and types `text` into it.
void Type(Container* grid, int row, const std::string& text) {
  ASSERT_TRUE(grid->OpenEdit(grid->RowRecord(row), 2));
  // The newest editor: the ones of earlier edits may wait for their deletion.
  const QList<QLineEdit*> editors = grid->findChildren<QLineEdit*>();
  ASSERT_FALSE(editors.isEmpty());
  QLineEdit* editor = editors.back();
  editor->setText(QString::fromStdString(text));
}

class VariableGridWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder.Write("Drivers/fivetypes.drv", GoldenFile("fivetypes.drv"));
    m_folder.Write("Drivers/plain.drv", Driver("Plain", "No Settings", "plain", "Smart", "2400", 1000, 0) +
                                            "CommandType=D\n");
    m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=fivetypes\n");
  }

  int Run(std::vector<Script::Step> steps) {
    SetupPlugins plugins;
    plugins.grid = &m_grid;
    return RunMainDialog(std::move(steps), plugins);
  }
  static Script::Step Loaded(const std::string& stem) { return DriverLoaded(stem); }

  MessageBoxes m_boxes;
  SetupFolder m_folder;
  CVariableGrid m_grid{[] { return CalendarDay{2026, 12, 5}; }};
};

TEST_F(VariableGridWindow, TheRowsFollowTheDriverTheDateFormatAndTheLanguage) {
  const int result = Run({
      Loaded("fivetypes"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        Container* grid = GridOf(d);
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->isEnabled());
        EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"Low Transfer", "Battery Voltage", "Alarm", "UPS Location",
                                                              "Battery Replaced", "Install Marker", "Tail Number"}));
        EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"40", "", "On", "Old Room", "03/15/2001", "00/00/0000", ""}));
        EXPECT_EQ(Column(grid, 3), (std::vector<std::string>{"0", "-10", "", "", "", "", "-100"}));
        EXPECT_EQ(grid->ColumnTitle(2), "Value");
        for (int column = 5; column <= 7; ++column) EXPECT_TRUE(grid->isColumnHidden(column - 1)) << column;
        EXPECT_FALSE(grid->IsEditable(1));
        EXPECT_TRUE(grid->IsEditable(2));
        EXPECT_FALSE(grid->IsEditable(3));

        gw::ListSelectItem(gw::WindowFromId(d, ID_DATE_FORMAT), 5);
        EXPECT_EQ(grid->CellText(grid->RowRecord(5), 2), "2001-03-15");
        gw::ListSelectItem(gw::WindowFromId(d, ID_LANGUAGE), 1);
        EXPECT_EQ(grid->ColumnTitle(2), "Valeur");
        EXPECT_EQ(grid->CellText(grid->RowRecord(5), 2), "2001-03-15");

        // A driver without variables the user sets: an empty, disabled grid.
        TreeOf(d)->SelectRecord(Child(TreeOf(d), Child(TreeOf(d), nullptr, "Plain"), "No Settings"));
      }),
      Loaded("plain"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_EQ(GridOf(d)->RowCount(), 0);
        EXPECT_FALSE(GridOf(d)->isEnabled());
        Command(d, DID_CANCEL);
      }),
  });
  EXPECT_EQ(result, DID_CANCEL);
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("Server/fivetypes/fivetypes.DRC")));
}

// An invalid cell, then OK: the message, the old value back, and the configuration saved.
TEST_F(VariableGridWindow, ARefusedCellGetsItsOldValueBackAndOkSaves) {
  const int result = Run({
      Loaded("fivetypes"),
      Script::OnDialog(IDD_SETUP, [this](QWidget* d) {
        Container* grid = GridOf(d);
        Type(grid, 4, "Cave");
        grid->CloseEdit();
        EXPECT_EQ(grid->CellText(grid->RowRecord(4), 2), "Cave");
        Type(grid, 3, "Off");
        grid->CloseEdit();
        Type(grid, 2, "-2.5");
        grid->CloseEdit();
        Type(grid, 7, "-5");
        grid->CloseEdit();
        Type(grid, 1, "5.5");
        grid->CloseEdit();
        EXPECT_EQ(m_boxes.boxes.size(), 0u) << (m_boxes.boxes.empty() ? "" : m_boxes.boxes[0].text + " / " + m_boxes.boxes.back().text);
        Type(grid, 1, "150");
        EXPECT_TRUE(m_grid.IsEditing());
        Command(d, DID_OK);  // the open edit is closed and checked first
      }),
  });
  EXPECT_EQ(result, DID_OK);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_EQ(m_boxes.boxes[0].text, "Value must be between 0 and 100");
  EXPECT_EQ(m_boxes.boxes[0].caption, "Gridwarden Server Setup");
  EXPECT_EQ(m_grid.Grid().Rows()[0].Cell(2), "5.5");
  // What the golden case writes: the refused 150 never reached the file.
  EXPECT_EQ(m_folder.Read("Server/fivetypes/fivetypes.DRC"), GoldenFile("fivetypes.out"));
}

TEST_F(VariableGridWindow, AnInvalidDateIsRefusedInTheFormatShown) {
  const int result = Run({
      Loaded("fivetypes"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        gw::ListSelectItem(gw::WindowFromId(d, ID_DATE_FORMAT), 2);
        Container* grid = GridOf(d);
        EXPECT_EQ(grid->CellText(grid->RowRecord(5), 2), "15/03/2001");
        Type(grid, 5, "29/02/2100");
        grid->CloseEdit();
        EXPECT_EQ(grid->CellText(grid->RowRecord(5), 2), "15/03/2001");
        Type(grid, 5, "29/02/2000");
        Command(d, DID_OK);
      }),
  });
  EXPECT_EQ(result, DID_OK);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_EQ(m_boxes.boxes[0].text, "Please enter a valid date.");
  const std::string written = m_folder.Read("Server/fivetypes/fivetypes.DRC");
  EXPECT_NE(written.find("Name=Battery Replaced\nCommandType=F\nType=D\nDefault=20000229\n"), std::string::npos) << written;
}

// A double click on any cell of a row opens the editor of its value; the installation date,
// the profile's as the server reports it, is shown but opens no editor by any way. What was
// typed is kept trimmed and comes back at the next start.
TEST_F(VariableGridWindow, ADoubleClickOpensTheValueEditorButNotOnTheInstallationDate) {
  m_folder.Write("Drivers/installed.drv", Driver("Fixture", "Installed", "installed", "Smart", "2400", 1000, 0) +
                                              "Name=Date UPS Installed\nCommandType=F\nType=D\nDefault=20010315\n");
  m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=installed\n");
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDate", "20240601"));
  const int result = Run({
      Loaded("installed"),
      Script::OnDialog(IDD_SETUP, [this](QWidget* d) {
        Container* grid = GridOf(d);
        ASSERT_EQ(grid->RowCount(), 2);
        EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"230", "06/01/2024"}));
        DoubleClick(grid, 1, 2);
        EXPECT_TRUE(m_grid.IsEditing());
        if (QLineEdit* editor = Editor(grid); editor && m_grid.IsEditing()) editor->setText(" 42 ");
        grid->CloseEdit();
        QApplication::processEvents();
        EXPECT_EQ(grid->CellText(grid->RowRecord(1), 2), "42");
        DoubleClick(grid, 1, 1);  // the description: the row's value opens
        EXPECT_TRUE(m_grid.IsEditing());
        grid->CloseEdit();
        QApplication::processEvents();

        DoubleClick(grid, 2, 2);
        EXPECT_FALSE(m_grid.IsEditing());
        EXPECT_FALSE(grid->OpenEdit(grid->RowRecord(2), 2));
        EXPECT_FALSE(m_grid.IsEditing());
        Command(d, DID_OK);
      }),
  });
  EXPECT_EQ(result, DID_OK);
  EXPECT_TRUE(m_boxes.boxes.empty()) << m_boxes.boxes[0].text;
  const std::string written = m_folder.Read("Server/installed/installed.DRC");
  EXPECT_NE(written.find("Name=Output Voltage\nCommandType=F\nType=I\nDefault=42\n"), std::string::npos) << written;
  EXPECT_NE(written.find("Name=Date UPS Installed\nCommandType=F\nType=D\nDefault=20240601\n"), std::string::npos)
      << written;
  // The next start shows what was kept.
  ASSERT_EQ(Run({Loaded("installed"), Script::OnDialog(IDD_SETUP, [](QWidget* d) {
                   EXPECT_EQ(Column(GridOf(d), 2), (std::vector<std::string>{"42", "06/01/2024"}));
                   Command(d, DID_CANCEL);
                 })}),
            DID_CANCEL);
  EXPECT_TRUE(gw::ProfileDeleteKey("Gridwarden", "InstallDate"));
}

// Blanks, another letter case and more decimals than the cell shows: each value is taken, shown
// as kept, written so, and shown the same at the next start.
TEST_F(VariableGridWindow, TypedValuesAreKeptTrimmedAsListedAndWithTheCellsDecimals) {
  const auto typeAll = [this](QWidget* d) {
    Container* grid = GridOf(d);
    Type(grid, 1, " 23 ");
    grid->CloseEdit();
    Type(grid, 2, "12.255");
    grid->CloseEdit();
    Type(grid, 3, "off");
    grid->CloseEdit();
    QApplication::processEvents();
    EXPECT_TRUE(m_boxes.boxes.empty()) << m_boxes.boxes[0].text;
    EXPECT_EQ(Column(grid, 2)[0], "23");
    EXPECT_EQ(Column(grid, 2)[1], "12.26");
    EXPECT_EQ(Column(grid, 2)[2], "Off");
    Command(d, DID_OK);
  };
  ASSERT_EQ(Run({Loaded("fivetypes"), Script::OnDialog(IDD_SETUP, typeAll)}), DID_OK);
  const std::string written = m_folder.Read("Server/fivetypes/fivetypes.DRC");
  EXPECT_NE(written.find("Name=Low Transfer\nCommandType=F\nType=I\nScale=0,100\nDefault=23\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find("Name=Battery Voltage\nCommandType=F\nType=F2\nScale=-10,60\nDefault=12.26\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("Units=Off,On\n\nDefault=0\n"), std::string::npos) << written;
  ASSERT_EQ(Run({Loaded("fivetypes"), Script::OnDialog(IDD_SETUP, [](QWidget* d) {
                   const std::vector<std::string> values = Column(GridOf(d), 2);
                   EXPECT_EQ(values[0], "23");
                   EXPECT_EQ(values[1], "12.26");
                   EXPECT_EQ(values[2], "Off");
                   Command(d, DID_CANCEL);
                 })}),
            DID_CANCEL);
}

// The keys the window system gives the focused control.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, key, modifiers);
}
void Keys(const char* text) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClicks(focus, text);
}

// The grid reached by the keyboard: Tab to it, Down, Enter opens the row's value, typed text
// and Enter end the edit; F2 opens the value too; the dialog stays. Only Enter outside the grid
// presses OK.
TEST_F(VariableGridWindow, EnterAndF2OnAGridRowOpenItsValueAndOnlyEnterOutsideTheGridSaves) {
  const std::string stored = m_folder.Read("Server/Server.ini");
  const int result = Run({
      Loaded("fivetypes"),
      Script::Until([] {
        QWidget* d = VisibleDialog(IDD_SETUP);
        if (d == nullptr) return false;
        d->activateWindow();
        return QTest::qWaitForWindowActive(d, 100);
      }),
      Script::OnDialog(IDD_SETUP, [&](QWidget* d) {
        Container* grid = GridOf(d);
        for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != grid; ++tabs) Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), grid) << "Tab never reached the grid";
        Key(Qt::Key_Down);
        ASSERT_EQ(grid->RowOf(grid->currentItem()), 2);
        Key(Qt::Key_Return);
        ASSERT_NE(VisibleDialog(IDD_SETUP), nullptr) << "Enter in the grid pressed OK";
        ASSERT_TRUE(m_grid.IsEditing());
        EXPECT_EQ(grid->currentColumn(), 1) << "the Value column";
        EXPECT_EQ(m_folder.Read("Server/Server.ini"), stored);

        Key(Qt::Key_A, Qt::ControlModifier);
        Keys("12.5");
        Key(Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter ends the edit alike
        ASSERT_NE(VisibleDialog(IDD_SETUP), nullptr) << "Enter in the cell's editor pressed OK";
        QApplication::processEvents();  // the editor closes once its Enter is handled
        EXPECT_FALSE(m_grid.IsEditing());
        EXPECT_EQ(grid->CellText(grid->RowRecord(2), 2), "12.50");

        Key(Qt::Key_Down);
        grid->setCurrentItem(grid->RowRecord(3), 0);  // the cursor on the row's description
        Key(Qt::Key_F2);
        ASSERT_TRUE(m_grid.IsEditing());
        EXPECT_EQ(grid->currentColumn(), 1);
        Key(Qt::Key_A, Qt::ControlModifier);
        Keys("Off");
        Key(Qt::Key_Return);
        ASSERT_NE(VisibleDialog(IDD_SETUP), nullptr);
        QApplication::processEvents();
        EXPECT_EQ(grid->CellText(grid->RowRecord(3), 2), "Off");
        EXPECT_EQ(m_folder.Read("Server/Server.ini"), stored);
        EXPECT_TRUE(m_boxes.boxes.empty()) << m_boxes.boxes[0].text;

        // Out of the grid, Enter is the dialog's OK.
        Key(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), grid);
        Key(Qt::Key_Return);
      }),
  });
  EXPECT_EQ(result, DID_OK);
  const std::string written = m_folder.Read("Server/fivetypes/fivetypes.DRC");
  EXPECT_NE(written.find("Type=F2\nScale=-10,60\nDefault=12.50\n"), std::string::npos) << written;
  EXPECT_NE(written.find("Units=Off,On\n\nDefault=0\n"), std::string::npos) << written;
  EXPECT_NE(m_folder.Read("Server/Server.ini"), stored);
}

}  // namespace
}  // namespace gw::setup::test
