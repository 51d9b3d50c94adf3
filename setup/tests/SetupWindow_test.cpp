// The setup program's dialogs under the offscreen platform, on a fixture installation: what the
// main dialog shows of Server.ini and the drivers, what its OK writes and refuses, Cancel, the
// modem dialog, help, the about box and a second copy.
#include "SetupFixture.h"

#include "platform/SingleInstance.h"
#include "platform/gui/Help.h"
#include "platform/gui/Menu.h"
#include "server/model/UpsSection.h"
#include "setup/SetupStart.h"
#include "setup/SetupTexts.h"
#include "setup/window/SetupApp.h"
#include "setup/window/SetupCommon.h"
#include "setup/window/SetupDlg.h"
#include "setup/window/SetupIds.h"

#include <QApplication>
#include <QMenu>
#include <QRect>
#include <QTest>
#include <QTextBrowser>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace gw::setup::test {
namespace {

// Server.ini as a site might have it, with values off the dialog's defaults and lists: the
// language XX, the date format YY.MM.DD and the port COM5 are offered by none of the lists,
// SystemID has four digits where the field keeps three, and [Logging] is a section the dialog does
// not show. Tests compare the written file byte for byte with this text to prove that nothing was
// written.
const char* const kServerIni =
    "[Driver]\nDriverFile=velmora\n[Application]\nLanguage=XX\nListeningPort=63334\nSystemID=1234\n"
    "DateFormat=YY.MM.DD\n[Communications]\nPort=COM5\nBaudRate=9600\nPollInterval=500\nDelay=9\n"
    "[Logging]\nDataInterval=60\n";

// Each test gets a fresh setup folder holding four driver files and a recorder of message boxes.
// It drives the main dialog through Run, whose scripted steps act on the dialog while it is modal.
class SetupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Velmora offers three speeds; its poll interval 1500 and delay 2 are what the tests expect
    // shown ("1.50 seconds") and written when this driver is chosen.
    m_folder.Write("Drivers/velmora.drv", Driver("Velmora", "PowerWall 1500", "velmora", "Smart", "1200,*2400,9600", 1500, 2));
    // The upper-case file name still sorts among the others by manufacturer name. Its type NONO is
    // shown as a contact closure, which turns the speed list off.
    m_folder.Write("Drivers/ZETA.DRV", Driver("Zeta", "Z Contact", "zeta", "NONO", "2400", 750, 0));
    // Alpha's speeds lack 2400, so choosing it falls back to the first speed, 300. Its 3000 and 1
    // show as "3.00 seconds" and delay 1.
    m_folder.Write("Drivers/alpha.drv", Driver("Alpha", "A1", "alpha", "Smart", "300,600", 3000, 1));
    // This driver name is a relative path out of the folder; it lets a test check that such a
    // driver is listed but never loaded or written.
    m_folder.Write("Drivers/evil.drv", Driver("Evil", "Escape", "../../etc/x", "Smart", "2400", 1000, 0));
  }

  // Runs the main dialog with `steps`; returns how it ended.
  int Run(std::vector<Script::Step> steps, SetupPlugins plugins = {}) {
    // With default plugins there is neither a grid nor a user manager, so their controls stay
    // disabled.
    return RunMainDialog(std::move(steps), plugins);
  }

  // A step that waits until the main dialog has loaded driver `stem`.
  static Script::Step Loaded(const std::string& stem) {
    // The step is polled until it returns true, so each check below must be able to fail
    // harmlessly while the dialog is still loading.
    return [stem] {
      QWidget* dialog = VisibleDialog(IDD_SETUP);
      if (!dialog) return false;
      // Window pointer slot 0 of the dialog's widget is read back as its CSetupDlg.
      auto* self = static_cast<CSetupDlg*>(gw::QueryWindowPtr(dialog, 0));
      // A matching driver name is not enough: the tree must also have a selected record with text,
      // which shows the tree has caught up with the load.
      return self && self->DriverFile() == stem && TreeOf(dialog)->SelectedRecord() &&
             TreeOf(dialog)->RecordText(TreeOf(dialog)->SelectedRecord()) != "";
    };
  }
  // The same lookup as in Loaded, for checks on the dialog object's own state.
  static CSetupDlg* Self(QWidget* dialog) { return static_cast<CSetupDlg*>(gw::QueryWindowPtr(dialog, 0)); }

  // Every message box shown while a test runs is recorded here with its text, caption, style and
  // the count of visible windows. Steps wait on these records instead of on a box that is up.
  MessageBoxes m_boxes;
  SetupFolder m_folder;
};

// Loads kServerIni and checks that each field shows either the stored value or how an odd value is
// handled. Pressing OK then writes the file back with only the System ID changed.
TEST_F(SetupWindowTest, TheDialogShowsServerIniAndTheChosenDriver) {
  m_folder.Write("Server/Server.ini", kServerIni);
  const int result = Run({
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_EQ(gw::QueryWindowText(d), "Gridwarden Server Setup");
        Container* tree = TreeOf(d);
        // Top-level records are manufacturers sorted by name, whatever the case of their file
        // names.
        EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Alpha", "Evil", "Velmora", "Zeta"}));
        ContainerRecord* model = Child(tree, Child(tree, nullptr, "Velmora"), "PowerWall 1500");
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(tree->SelectedRecord(), model);
        EXPECT_EQ(Texts(tree, model), (std::vector<std::string>{"File = velmora", "Date = 01/01/2024",
                                                                "Version = 2.0", "UPS Type = Smart"}));
        // A language code the list does not offer selects nothing and stays the current one.
        EXPECT_EQ(gw::ListSelection(gw::WindowFromId(d, ID_LANGUAGE)), gw::LIT_NONE);
        // Four languages are offered; XX is none of them, so nothing is selected.
        EXPECT_EQ(gw::ListItemCount(gw::WindowFromId(d, ID_LANGUAGE)), 4);
        EXPECT_EQ(CurrentLanguage(), "XX");
        // A date format that is none of the six is shown and kept; the grid uses the first.
        EXPECT_EQ(Text(d, ID_DATE_FORMAT), "YY.MM.DD");
        EXPECT_EQ(gw::ListSelection(gw::WindowFromId(d, ID_DATE_FORMAT)), gw::LIT_NONE);
        // The unknown date format is shown, but the index the grid uses falls back to 0.
        EXPECT_EQ(Self(d)->DateFormatIndex(), 0);
        // The stored 1234 comes back as 123, because the field takes three characters.
        EXPECT_EQ(Text(d, ID_SYSTEM_ID), "123");
        EXPECT_EQ(Text(d, ID_NETWORK_PORT), "63334");
        // A stored port that is none of the list's stays as typed.
        EXPECT_EQ(Text(d, ID_PORT), "COM5");
        EXPECT_EQ(gw::ListSelection(gw::WindowFromId(d, ID_PORT)), gw::LIT_NONE);
        EXPECT_EQ(gw::ListItemText(gw::WindowFromId(d, ID_PORT), 0), "COM1");
        // The stored speed is preselected in the driver's list.
        QWidget* baud = gw::WindowFromId(d, ID_BAUD);
        EXPECT_EQ(gw::ListItemCount(baud), 3);
        EXPECT_EQ(Text(d, ID_BAUD), "9600");
        EXPECT_TRUE(gw::IsWindowEnabled(baud));
        // The stored driver keeps the poll rate and delay Server.ini holds for it.
        EXPECT_EQ(Text(d, ID_POLL_TEXT), "0.50 seconds");
        // The spin position and the poll interval both match value × 250 ms: 2 × 250 = 500 here,
        // and 17 × 250 = 4250 in the poll-rate test.
        EXPECT_EQ(gw::SpinQueryValue(gw::WindowFromId(d, ID_POLL_RATE), false), 2);
        EXPECT_EQ(Self(d)->Delay(), 9);
        // Without a grid the container stays disabled; without a user manager, so does its item.
        EXPECT_FALSE(gw::IsWindowEnabled(gw::WindowFromId(d, ID_VARIABLE_GRID)));
        QMenuBar* menu = gw::QueryMenuBar(d);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(gw::IsMenuItemEnabled(menu, IDM_USER_MANAGER));
        EXPECT_TRUE(gw::IsMenuItemEnabled(menu, IDM_MODEM_SETTINGS));
        Command(d, DID_OK);
      }),
  });
  // OK with no message box: every field passed the checks made at OK.
  EXPECT_EQ(result, DID_OK);
  EXPECT_EQ(m_boxes.boxes.size(), 0u);
  // Every key in place, the unknown language and date format kept, the other sections as they were.
  EXPECT_EQ(m_folder.Read("Server/Server.ini"),
            "[Driver]\nDriverFile=velmora\n[Application]\nLanguage=XX\nListeningPort=63334\nSystemID=123\n"
            "DateFormat=YY.MM.DD\n[Communications]\nPort=COM5\nBaudRate=9600\nPollInterval=500\nDelay=9\n"
            "[Logging]\nDataInterval=60\n");
  // The server's refresh step made the driver's configuration, as its next start would have.
  EXPECT_EQ(m_folder.Read("Server/velmora/velmora.DRC"), m_folder.Read("Drivers/velmora.drv"));
}

// Three ways out of the dialog after editing two fields. Each must end as DID_CANCEL, leave
// Server.ini as it was and make no driver folder.
TEST_F(SetupWindowTest, CancelExitAndCloseWriteNothing) {
  m_folder.Write("Server/Server.ini", kServerIni);
  for (const auto& [how, command] : std::vector<std::pair<const char*, int>>{
           {"Cancel", DID_CANCEL}, {"Exit", IDM_EXIT}, {"Close", -1}}) {
    SCOPED_TRACE(how);
    const int result = Run({
        Loaded("velmora"),
        Script::OnDialog(IDD_SETUP, [command = command](QWidget* d) {
          SetText(d, ID_NETWORK_PORT, "1000");
          SetText(d, ID_PORT, "COM2");
          if (command < 0) {
            // -1 marks the window-close case: WM_CLOSE is posted instead of a command being sent.
            gw::PostMsg(d, gw::WM_CLOSE);
          } else {
            // Exit is a menu item, so its command is sent with the menu as source and the others
            // as push buttons.
            Command(d, command, command == IDM_EXIT ? gw::CMDSRC_MENU : gw::CMDSRC_PUSHBUTTON);
          }
        }),
    });
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_EQ(m_folder.Read("Server/Server.ini"), kServerIni);
    // The driver refresh that OK runs makes this folder; its absence shows that no refresh took
    // place.
    EXPECT_FALSE(fs::exists(m_folder.File("Server/velmora")));
  }
}

// The poll rate chosen comes back at the next start; choosing a driver takes the driver's own
// poll rate and delay, also when the stored driver is chosen again.
TEST_F(SetupWindowTest, TheChosenPollRateComesBackAndAChosenDriverTakesItsOwn) {
  // The stored values equal velmora's own 1500 and 2, so the first run changes only what the spin
  // control sets.
  m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=velmora\n[Communications]\nPollInterval=1500\nDelay=2\n");
  ASSERT_EQ(Run({
                Loaded("velmora"),
                Script::OnDialog(IDD_SETUP, [](QWidget* d) {
                  // 17 × 250 gives the 4250 checked below.
                  gw::SpinSetValue(gw::WindowFromId(d, ID_POLL_RATE), 17);
                  Command(d, DID_OK);
                }),
            }),
            DID_OK);
  EXPECT_NE(m_folder.Read("Server/Server.ini").find("PollInterval=4250\nDelay=2\n"), std::string::npos);
  const int result = Run({
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_EQ(Text(d, ID_POLL_TEXT), "4.25 seconds");
        EXPECT_EQ(Self(d)->Delay(), 2);
        // Choosing another model replaces the stored poll rate and delay with that driver's own.
        TreeOf(d)->SelectRecord(Child(TreeOf(d), Child(TreeOf(d), nullptr, "Alpha"), "A1"));
      }),
      Loaded("alpha"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_EQ(Text(d, ID_POLL_TEXT), "3.00 seconds");
        EXPECT_EQ(Self(d)->Delay(), 1);
        // Choosing velmora again gives its driver's 1500 and 2 instead of the stored 4250, which
        // is what the line written below shows.
        TreeOf(d)->SelectRecord(Child(TreeOf(d), Child(TreeOf(d), nullptr, "Velmora"), "PowerWall 1500"));
      }),
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_EQ(Text(d, ID_POLL_TEXT), "1.50 seconds");
        EXPECT_EQ(Self(d)->Delay(), 2);
        Command(d, DID_OK);
      }),
  });
  EXPECT_EQ(result, DID_OK);
  EXPECT_NE(m_folder.Read("Server/Server.ini").find("PollInterval=1500\nDelay=2\n"), std::string::npos);
}

// Without Server.ini: English, port 63333, System ID 1, the first date format; OK creates the
// file with its three sections.
TEST_F(SetupWindowTest, WithoutServerIniTheDefaultsAreShownAndOkCreatesIt) {
  // No Server.ini is written, so every field shows its default.
  const int result = Run({
      Loaded("velmora"),  // the maker's smart model
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_EQ(gw::ListSelection(gw::WindowFromId(d, ID_LANGUAGE)), 0);
        EXPECT_EQ(Text(d, ID_NETWORK_PORT), "63333");
        EXPECT_EQ(Text(d, ID_SYSTEM_ID), "1");
        EXPECT_EQ(Text(d, ID_DATE_FORMAT), "MM/DD/YYYY");
        EXPECT_EQ(Text(d, ID_PORT), "COM1");
        EXPECT_EQ(gw::ListSelection(gw::WindowFromId(d, ID_PORT)), 0);
        EXPECT_EQ(Text(d, ID_BAUD), "2400");  // stored 2400 by default
        Command(d, DID_OK);
      }),
  });
  EXPECT_EQ(result, DID_OK);
  // A newly created file gets the sections in the order Driver, Communications, Application with
  // blank lines between them. An existing file keeps its own order, as
  // TheDialogShowsServerIniAndTheChosenDriver shows.
  EXPECT_EQ(m_folder.Read("Server/Server.ini"),
            "[Driver]\nDriverFile=velmora\n\n[Communications]\nPort=COM1\nBaudRate=2400\nPollInterval=1500\n"
            "Delay=2\n\n[Application]\nLanguage=EN\nListeningPort=63333\nDateFormat=MM/DD/YYYY\nSystemID=1\n");
}

TEST_F(SetupWindowTest, ChoosingModelsLoadsTheirDrivers) {
  const int result = Run({
      Loaded("velmora"),
      // A contact-closure model: no speed; its type in the detail lines.
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        Container* tree = TreeOf(d);
        ContainerRecord* zeta = Child(tree, Child(tree, nullptr, "Zeta"), "Z Contact");
        // The last detail line names the contact-closure type with its code.
        EXPECT_EQ(Texts(tree, zeta).back(), "UPS Type = Contact Closure(NONO)");
        tree->SelectRecord(zeta);
      }),
      Loaded("zeta"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        // A contact-closure model has no speed, so the list and its label are disabled but keep
        // their items.
        EXPECT_FALSE(gw::IsWindowEnabled(gw::WindowFromId(d, ID_BAUD)));
        EXPECT_FALSE(gw::IsWindowEnabled(gw::WindowFromId(d, ID_BAUD_LABEL)));
        EXPECT_EQ(Text(d, ID_BAUD), "2400");  // the list as it was
        EXPECT_EQ(Text(d, ID_POLL_TEXT), "0.75 seconds");
        // A manufacturer: its first model is selected and loaded.
        TreeOf(d)->SelectRecord(Child(TreeOf(d), nullptr, "Alpha"));
      }),
      Loaded("alpha"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_TRUE(gw::IsWindowEnabled(gw::WindowFromId(d, ID_BAUD)));
        EXPECT_EQ(gw::ListItemCount(gw::WindowFromId(d, ID_BAUD)), 2);
        EXPECT_EQ(Text(d, ID_BAUD), "300");  // 2400 is not offered: the first
        EXPECT_EQ(Text(d, ID_POLL_TEXT), "3.00 seconds");
        EXPECT_EQ(Self(d)->Delay(), 1);
        // A detail line: its model is selected and loaded.
        Container* tree = TreeOf(d);
        ContainerRecord* velmora = Child(tree, Child(tree, nullptr, "Velmora"), "PowerWall 1500");
        // child(2) is the third detail line, "Version = 2.0". Selecting it moves the selection up
        // to its model, which is then loaded.
        tree->SelectRecord(velmora->child(2));
      }),
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_EQ(TreeOf(d)->RecordText(TreeOf(d)->SelectedRecord()), "PowerWall 1500");
        EXPECT_EQ(Text(d, ID_BAUD), "2400");  // the stored speed: 2400 without Server.ini
        Command(d, DID_CANCEL);
      }),
  });
  EXPECT_EQ(result, DID_CANCEL);
}

// A driver file whose [UPS] Driver is no plain name is listed, but never loaded or written.
TEST_F(SetupWindowTest, ADriverThatIsNoPlainNameIsListedButNeverUsed) {
  // Alpha is stored, so the refused driver can be seen not to replace it.
  m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=alpha\n");
  const int result = Run({
      Loaded("alpha"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        Container* tree = TreeOf(d);
        ContainerRecord* evil = Child(tree, Child(tree, nullptr, "Evil"), "Escape");
        ASSERT_NE(evil, nullptr);
        EXPECT_EQ(Texts(tree, evil).front(), "File = ../../etc/x");
        tree->SelectRecord(evil);
      }),
      Script::Until([this] { return m_boxes.Count("plain file name") == 1; }),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        EXPECT_EQ(Self(d)->DriverFile(), "alpha");
        // OK with that driver still selected is refused with a second such box and writes nothing,
        // as the next step checks.
        Command(d, DID_OK);
      }),
      Script::Until([this] { return m_boxes.Count("plain file name") == 2; }),
      Script::OnDialog(IDD_SETUP, [this](QWidget* d) {
        EXPECT_EQ(m_folder.Read("Server/Server.ini"), "[Driver]\nDriverFile=alpha\n");
        TreeOf(d)->SelectRecord(Child(TreeOf(d), Child(TreeOf(d), nullptr, "Zeta"), "Z Contact"));
      }),
      Loaded("zeta"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_OK); }),
  });
  EXPECT_EQ(result, DID_OK);
  EXPECT_NE(m_folder.Read("Server/Server.ini").find("DriverFile=zeta\n"), std::string::npos);
  // No folder escaped the server folder through the driver's path.
  EXPECT_FALSE(fs::exists(m_folder.File("etc")));
}

TEST_F(SetupWindowTest, RefusedFieldsAndAFailedWriteKeepTheDialogOpen) {
  m_folder.Write("Server/Server.ini", kServerIni);
  // Sets one field and presses OK. Together with refusedWith, a refusal is seen as one more box
  // containing the given words.
  const auto pressOkWith = [](int id, std::string text) {
    return Script::OnDialog(IDD_SETUP, [id, text](QWidget* d) {
      SetText(d, id, text);
      Command(d, DID_OK);
    });
  };
  // Waits until exactly `count` recorded boxes contain `part`, so each refusal is counted only
  // once.
  const auto refusedWith = [this](const std::string& part, int count) {
    return Script::Until([this, part, count] { return m_boxes.Count(part) == count; });
  };
  // Each bad value keeps the dialog open for the next step. The last step's OK succeeds, and the
  // run ends with DID_OK.
  const int result = Run({
      Loaded("velmora"),
      pressOkWith(ID_NETWORK_PORT, "abc"),  // letters made the server listen on port 0
      refusedWith("1 to 65535", 1),
      pressOkWith(ID_NETWORK_PORT, "65536"),
      refusedWith("1 to 65535", 2),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        SetText(d, ID_NETWORK_PORT, "80");
        // Port 80 is now valid, so this OK fails on the System ID alone.
        SetText(d, ID_SYSTEM_ID, "abc");  // the server would report 0
        Command(d, DID_OK);
      }),
      refusedWith("The System ID must be a number from 0 to 999.", 1),
      pressOkWith(ID_SYSTEM_ID, "7"),
  });
  EXPECT_EQ(result, DID_OK);
  EXPECT_NE(m_folder.Read("Server/Server.ini").find("ListeningPort=80\n"), std::string::npos);
  EXPECT_NE(m_folder.Read("Server/Server.ini").find("SystemID=7\n"), std::string::npos);

  // Counts in refusedWith start again from zero for the second run.
  m_boxes.boxes.clear();
  const int second = Run({
      Loaded("velmora"),
      pressOkWith(ID_PORT, ""),
      refusedWith("serial port of the UPS", 1),
      Script::OnDialog(IDD_SETUP, [this](QWidget* d) {
        // A refused OK has written nothing: the stored port is still there.
        EXPECT_NE(m_folder.Read("Server/Server.ini").find("Port=COM5\n"), std::string::npos);
        SetText(d, ID_PORT, "/dev/pts/3");
        // The file cannot be replaced: a folder stands in its place.
        fs::remove(m_folder.File("Server/Server.ini"));
        // A directory with the file's name makes replacing Server.ini fail.
        fs::create_directory(m_folder.File("Server/Server.ini"));
        Command(d, DID_OK);
      }),
      refusedWith("Unable to write Server.ini", 1),
      Script::OnDialog(IDD_SETUP, [this](QWidget* d) {
        // The box carries the system's reason for the failed write and the program's caption.
        EXPECT_NE(m_boxes.boxes.back().text.find("Invalid argument"), std::string::npos) << m_boxes.boxes.back().text;
        EXPECT_EQ(m_boxes.boxes.back().caption, "Gridwarden Server Setup");
        // With the directory gone, the same OK now writes the file.
        fs::remove(m_folder.File("Server/Server.ini"));
        Command(d, DID_OK);
      }),
  });
  EXPECT_EQ(second, DID_OK);
  EXPECT_NE(m_folder.Read("Server/Server.ini").find("\nPort=/dev/pts/3\n"), std::string::npos);
}

// Typing 1234 into the System ID field leaves 123.
TEST_F(SetupWindowTest, TheSystemIdKeepsThreeCharacters) {
  const int result = Run({
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        QWidget* field = gw::WindowFromId(d, ID_SYSTEM_ID);
        gw::SetWindowText(field, "");
        // Each call sets the whole text as typing would build it; the field refuses the fourth
        // character and keeps "123".
        for (const char* typed : {"1", "12", "123", "1234"}) gw::SetWindowText(field, typed);
        EXPECT_EQ(gw::QueryWindowText(field), "123");
        Command(d, DID_OK);
      }),
  });
  EXPECT_EQ(result, DID_OK);
  EXPECT_NE(m_folder.Read("Server/Server.ini").find("SystemID=123\n"), std::string::npos);
}

TEST_F(SetupWindowTest, AnotherLanguageTranslatesTheDialogAndIsWritten) {
  const int result = Run({
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        // Index 1 in the language list is FR, and choosing it translates the open dialog at once.
        gw::ListSelectItem(gw::WindowFromId(d, ID_LANGUAGE), 1);
        EXPECT_EQ(CurrentLanguage(), "FR");
        EXPECT_EQ(gw::QueryWindowText(d), "Réglages serveur Gridwarden");
        EXPECT_EQ(Text(d, ID_DRIVER_GROUP), "Choisir l'onduleur à surveiller");
        // The French poll text uses a decimal comma and its own unit word.
        EXPECT_EQ(Text(d, ID_POLL_TEXT), "1,50 seconde");
        // "Aide" keeps Alt+A for its menu.
        EXPECT_EQ(Text(d, DID_CANCEL), "Annuler");
        // A date format chosen from the list.
        gw::ListSelectItem(gw::WindowFromId(d, ID_DATE_FORMAT), 5);
        EXPECT_EQ(Self(d)->DateFormatIndex(), 5);
        Command(d, DID_OK);
      }),
  });
  EXPECT_EQ(result, DID_OK);
  const std::string written = m_folder.Read("Server/Server.ini");
  EXPECT_NE(written.find("Language=FR\n"), std::string::npos);
  EXPECT_NE(written.find("DateFormat=YYYY-MM-DD\n"), std::string::npos);
}

TEST_F(SetupWindowTest, ANewerDriverReplacesItsConfigurationAtOk) {
  m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=velmora\n");
  // A configuration made from version 1.0 of the driver, whose file now says 2.0, together with
  // one data file in the old naming.
  m_folder.Write("Server/velmora/velmora.DRC", Driver("Velmora", "PowerWall 1500", "velmora", "Smart", "2400", 1000, 0, "1.0"));
  m_folder.Write("Server/velmora/Data/20240101.dat", "2024,01,01,00:00:00,230\n");
  // The leading comment line tells this configuration apart from the driver file, so the check
  // after the second run can see that it was kept.
  m_folder.Write("Server/zeta/zeta.DRC", "; the site's own\n" + Driver("Zeta", "Z Contact", "zeta", "NONO", "2400", 750, 0));
  ASSERT_EQ(Run({Loaded("velmora"), Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_OK); })}), DID_OK);
  // At OK the older configuration was replaced by a copy of the driver file.
  EXPECT_EQ(m_folder.Read("Server/velmora/velmora.DRC"), m_folder.Read("Drivers/velmora.drv"));
  // The refresh renamed the existing .dat data file to .odt.
  EXPECT_TRUE(fs::exists(m_folder.File("Server/velmora/Data/20240101.odt")));
  EXPECT_FALSE(fs::exists(m_folder.File("Server/velmora/Data/20240101.dat")));

  // A configuration as new as its driver stays as the site made it.
  m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=zeta\n");
  ASSERT_EQ(Run({Loaded("zeta"), Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_OK); })}), DID_OK);
  EXPECT_EQ(m_folder.Read("Server/zeta/zeta.DRC").rfind("; the site's own\n", 0), 0u);
}

// Without driver files the start says so and where they were looked for; OK keeps the stored
// driver, saves the server settings and says that no driver settings were written.
TEST_F(SetupWindowTest, WithoutDriverFilesTheStartAndOkSaySoAndOkKeepsTheStoredDriver) {
  // The messages name the folder in this normalized form.
  const std::string drivers = fs::path(m_folder.File("Drivers")).lexically_normal().string();
  // An empty Drivers folder and a missing one must give the same two messages.
  for (const bool folderThere : {true, false}) {
    SCOPED_TRACE(folderThere ? "an empty Drivers folder" : "no Drivers folder");
    m_boxes.boxes.clear();
    if (folderThere) {
      for (const char* name : {"velmora.drv", "ZETA.DRV", "alpha.drv", "evil.drv"}) fs::remove(m_folder.File(std::string("Drivers/") + name));
    } else {
      fs::remove_all(m_folder.File("Drivers"));
    }
    // The stored driver has no file, so it cannot be loaded but must survive OK.
    m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=q1line\n");
    const int result = Run({
        Script::Until([this] { return m_boxes.boxes.size() == 1; }),
        Script::OnDialog(IDD_SETUP, [this, drivers](QWidget* d) {
          EXPECT_EQ(m_boxes.boxes[0].text,
                    "No UPS driver files were found, so no UPS can be chosen. They were looked for in this "
                    "folder:\n\n" + drivers);
          EXPECT_EQ(TreeOf(d)->topLevelItemCount(), 0);
          Command(d, DID_OK);
        }),
    });
    EXPECT_EQ(result, DID_OK);
    // Exactly two boxes: the one at the start and the one at OK.
    ASSERT_EQ(m_boxes.boxes.size(), 2u);
    EXPECT_EQ(m_boxes.boxes[1].text,
              "The server settings were saved, but no UPS driver settings: no UPS driver files were found in "
              "this folder:\n\n" + drivers);
    EXPECT_NE(m_folder.Read("Server/Server.ini").find("DriverFile=q1line\n"), std::string::npos);
    // No driver settings were written for the stored driver.
    EXPECT_FALSE(fs::exists(m_folder.File("Server/q1line")));
  }
}

TEST_F(SetupWindowTest, TheModemDialogOpensCentredOnTheMainDialog) {
  m_folder.Write("Server/Server.ini", kServerIni);
  QWidget* main = nullptr;
  const int result = Run({
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [&main](QWidget* d) {
        main = d;
        // The main dialog is moved first, so the check below holds for a dialog away from its
        // first place.
        ASSERT_TRUE(gw::SetWindowPos(d, {10, 20, 0, 0}, gw::SWP_MOVE));
        Command(d, IDM_MODEM_SETTINGS, gw::CMDSRC_MENU);
      }),
      Script::OnDialog(IDD_MODEM, [&main](QWidget* m) {
        // CentreMismatch returns an empty string when the two centres match, and otherwise text
        // describing how they differ.
        EXPECT_EQ(gw::test::CentreMismatch(m, main), "");
        Command(m, DID_CANCEL);
      }),
      Script::Until([] { return VisibleDialog(IDD_MODEM) == nullptr; }),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_CANCEL); }),
  });
  EXPECT_EQ(result, DID_CANCEL);
}

TEST_F(SetupWindowTest, TheModemDialogWritesItsSectionAtOkAndNothingAtCancel) {
  m_folder.Write("Server/Server.ini", "[Driver]\nDriverFile=velmora\n");
  // [Modem] is added after a blank line below the existing section, in this key order.
  const std::string modem =
      "[Driver]\nDriverFile=velmora\n\n[Modem]\nBaud=9600\nDataBits=7\nInitString=ATZ\nParity=Odd\n"
      "Port=/dev/ttyUSB3\nDialPrefix=ATDT1234567\nStopBits=1\n";
  const int result = Run({
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, IDM_MODEM_SETTINGS, gw::CMDSRC_MENU); }),
      Script::OnDialog(IDD_MODEM, [](QWidget* m) {
        // No [Modem]: what the server then uses, and no port.
        EXPECT_EQ(Text(m, ID_MODEM_PORT), "");
        EXPECT_EQ(Text(m, ID_MODEM_BAUD), "2400");
        EXPECT_EQ(Text(m, ID_MODEM_PARITY), "None");
        EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(m, ID_MODEM_DATA8)), 1);
        EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(m, ID_MODEM_STOP1)), 1);
        EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(m, ID_MODEM_STOP2)), 0);
        EXPECT_EQ(Text(m, ID_MODEM_PREFIX), "ATDT");
        EXPECT_EQ(Text(m, ID_MODEM_INIT), "ATE0Q0V0X4S7=10");
        // Field limits of 11 and 40 characters; the dial prefix typed below is cut to its first
        // 11.
        EXPECT_EQ(gw::QueryTextLimit(gw::WindowFromId(m, ID_MODEM_PREFIX)), 11);
        EXPECT_EQ(gw::QueryTextLimit(gw::WindowFromId(m, ID_MODEM_INIT)), 40);
        EXPECT_EQ(gw::ListItemText(gw::WindowFromId(m, ID_MODEM_PARITY), 4), "Space");
        EXPECT_EQ(gw::ListItemText(gw::WindowFromId(m, ID_MODEM_BAUD), 4), "19200");
        // An empty port is refused.
        SetText(m, ID_MODEM_PORT, "");
        // OK with an empty port is refused and leaves the modem dialog open.
        Command(m, DID_OK);
      }),
      Script::Until([this] { return m_boxes.Count("serial port of the modem") == 1; }),
      Script::OnDialog(IDD_MODEM, [](QWidget* m) {
        SetText(m, ID_MODEM_PORT, "/dev/ttyUSB3");
        // Index 3 of the speed list and index 1 of the parity list are the 9600 and Odd read back
        // below.
        gw::ListSelectItem(gw::WindowFromId(m, ID_MODEM_BAUD), 3);
        gw::ListSelectItem(gw::WindowFromId(m, ID_MODEM_PARITY), 1);
        gw::SetCheck(gw::WindowFromId(m, ID_MODEM_DATA7), 1);
        gw::SetCheck(gw::WindowFromId(m, ID_MODEM_DATA8), 0);
        SetText(m, ID_MODEM_PREFIX, "ATDT1234567890");  // longer than the field takes
        SetText(m, ID_MODEM_INIT, "ATZ");
        Command(m, DID_OK);
      }),
      Script::Until([] { return VisibleDialog(IDD_MODEM) == nullptr; }),
      Script::OnDialog(IDD_SETUP, [this, modem](QWidget* d) {
        // The modem dialog's OK writes at once, before the main dialog's OK.
        EXPECT_EQ(m_folder.Read("Server/Server.ini"), modem);
        Command(d, IDM_MODEM_SETTINGS, gw::CMDSRC_MENU);
      }),
      Script::OnDialog(IDD_MODEM, [](QWidget* m) {
        EXPECT_EQ(Text(m, ID_MODEM_PORT), "/dev/ttyUSB3");
        EXPECT_EQ(Text(m, ID_MODEM_BAUD), "9600");
        EXPECT_EQ(Text(m, ID_MODEM_PARITY), "Odd");
        EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(m, ID_MODEM_DATA7)), 1);
        EXPECT_EQ(Text(m, ID_MODEM_PREFIX), "ATDT1234567");
        SetText(m, ID_MODEM_INIT, "AT&F");
        // Both ways of cancelling the modem dialog must drop the changed init string.
        Command(m, DID_MODEM_CANCEL);
      }),
      Script::Until([] { return VisibleDialog(IDD_MODEM) == nullptr; }),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, IDM_MODEM_SETTINGS, gw::CMDSRC_MENU); }),
      Script::OnDialog(IDD_MODEM, [](QWidget* m) {
        SetText(m, ID_MODEM_INIT, "AT&F");
        Command(m, DID_CANCEL);  // Escape
      }),
      Script::Until([] { return VisibleDialog(IDD_MODEM) == nullptr; }),
      // The modem settings stay although the main dialog is cancelled.
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_CANCEL); }),
  });
  EXPECT_EQ(result, DID_CANCEL);
  // Only the modem's OK wrote the file; cancelling the main dialog added nothing.
  EXPECT_EQ(m_folder.Read("Server/Server.ini"), modem);
}

TEST_F(SetupWindowTest, HelpShowsItsPanelOrSaysItIsNotAvailable) {
  // With no asking window, help still opens on the setup panel without a box.
  DisplayHelp(nullptr);
  EXPECT_TRUE(gw::HelpInstanceExists());
  EXPECT_EQ(gw::CurrentHelpPanel(), HELP_PANEL_SETUP);
  EXPECT_EQ(m_boxes.boxes.size(), 0u);
  // The help instance is destroyed so that the next call has to set it up again.
  gw::DestroyHelpInstance();

  // With empty resources there is no help to show, so a box says so instead.
  gw::SetProgramResources(gw::ResourceSet::FromScript({}));
  DisplayHelp(nullptr);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_EQ(m_boxes.boxes[0].text, "Help is not available");
  EXPECT_EQ(m_boxes.boxes[0].caption, "Gridwarden");
  std::string error;
  // The program's resources are loaded again so that later tests find help and texts.
  ASSERT_TRUE(gw::LoadProgramResources("svconfig", &error)) << error;
}

// Help comes up centred on the dialog that asked, wherever that dialog is.
TEST_F(SetupWindowTest, HelpComesUpCentredOnTheAskingWindow) {
  struct Case {
    const char* name;
    QRect at;
  };
  for (const Case& c : {Case{"left", QRect(100, 80, 600, 460)}, Case{"right", QRect(180, 120, 600, 460)}}) {
    SCOPED_TRACE(c.name);
    // A plain static window is enough to stand as the window that asks for help.
    QWidget* asking = gw::CreateWindow(nullptr, nullptr, "static", 1, "asking", {0, 0, 0, 0});
    ASSERT_NE(asking, nullptr);
    asking->setGeometry(c.at);
    asking->show();
    DisplayHelp(asking);
    QWidget* help = gw::HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(gw::test::CentreMismatch(help, asking), "");
    // Help and the asking window are destroyed in each case, so the next case creates help afresh
    // at its new position.
    gw::DestroyHelpInstance();
    gw::DestroyWindow(asking);
  }
}

// Help speaks the language chosen: the panel drawn names the UPS choice and the buttons as the
// dialog shows them in that language, with no English left where the language has a panel.
TEST_F(SetupWindowTest, HelpIsShownInTheChosenLanguage) {
  QWidget* asking = gw::CreateWindow(nullptr, nullptr, "static", 1, "asking", {0, 0, 0, 0});
  ASSERT_NE(asking, nullptr);
  // EN runs last and is set again at the end, so later tests start in English.
  for (const char* language : {"FR", "GE", "SP", "EN"}) {
    SCOPED_TRACE(language);
    SetCurrentLanguage(language);
    DisplayHelp(asking);
    QWidget* help = gw::HelpWindow();
    ASSERT_NE(help, nullptr);
    auto* panel = help->findChild<QTextBrowser*>();
    ASSERT_NE(panel, nullptr);
    const QString shown = panel->toPlainText();
    for (const char* words : {"Select UPS To Monitor", "Cancel", "System ID"}) {
      // Each phrase, translated as the server's texts are, must appear in the panel in any letter
      // case.
      EXPECT_TRUE(shown.contains(QString::fromStdString(TranslateText(words, TRANSLATE_SERVER)), Qt::CaseInsensitive))
          << words;
    }
    // Languages other than English must not keep the English panel title.
    if (std::string(language) != "EN") {
      EXPECT_FALSE(shown.contains(QStringLiteral("Select UPS To Monitor")));
    }
  }
  gw::DestroyHelpInstance();
  gw::DestroyWindow(asking);
  SetCurrentLanguage("EN");
}

// The menu bar and the buttons share the Alt keys: Alt+O and Alt+H open their menus and press
// nothing (Enter still presses OK), Alt+C still presses Cancel.
TEST_F(SetupWindowTest, EachAltKeyHasOneTargetAndTheMenusKeepTheirs) {
  m_folder.Write("Server/Server.ini", kServerIni);
  // Alt+letter goes to the focused widget, or to the dialog itself when nothing has focus.
  const auto key = [](Qt::Key letter) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : VisibleDialog(IDD_SETUP), letter, Qt::AltModifier);
  };
  std::vector<Script::Step> steps{Loaded("velmora"),
                                  Script::Until([] { return QTest::qWaitForWindowActive(VisibleDialog(IDD_SETUP), 100); })};
  for (const auto& [letter, menu] : {std::pair{Qt::Key_O, "&Options"}, std::pair{Qt::Key_H, "&Help"}}) {
    steps.push_back(Script::OnDialog(IDD_SETUP, [key, letter = letter](QWidget*) { key(letter); }));
    // Passes once a popup menu is open, checks that it is the menu for that letter, and closes it.
    steps.push_back(Script::Until([menu = menu] {
      auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (open == nullptr) return false;
      EXPECT_EQ(open->menuAction()->text().toStdString(), menu);
      open->close();
      return true;
    }));
    // The next key is sent only after the popup has gone.
    steps.push_back(Script::Until([] { return QApplication::activePopupWidget() == nullptr; }));
  }
  steps.push_back(Script::OnDialog(IDD_SETUP, [](QWidget* d) {
    EXPECT_EQ(Text(d, DID_OK), "OK");
    // OK has no marked key, while the tilde marks Cancel's Alt key.
    EXPECT_EQ(Text(d, DID_CANCEL), "~Cancel");
  }));
  steps.push_back(Script::OnDialog(IDD_SETUP, [key](QWidget*) { key(Qt::Key_C); }));
  EXPECT_EQ(Run(std::move(steps)), DID_CANCEL);
  // Alt+C ended the dialog as Cancel and nothing was written.
  EXPECT_EQ(m_folder.Read("Server/Server.ini"), kServerIni);
}

TEST_F(SetupWindowTest, TheAboutBoxOpensFromTheMenu) {
  const int result = Run({
      Loaded("velmora"),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, IDM_ABOUT, gw::CMDSRC_MENU); }),
      Script::OnDialog(IDD_ABOUT, [](QWidget* a) {
        // The about box was opened from the menu over the running main dialog.
        EXPECT_EQ(gw::QueryWindowText(a), "About Gridwarden Server Setup");
        Command(a, DID_OK);
      }),
      Script::Until([] { return VisibleDialog(IDD_ABOUT) == nullptr; }),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_CANCEL); }),
  });
  EXPECT_EQ(result, DID_CANCEL);
}

// Starting the program while a copy runs shows the message and ends with exit code 1, without
// showing the dialog.
TEST_F(SetupWindowTest, ASecondCopyShowsItsMessageAndEndsWithOne) {
  // This process holds the lock, so the app below sees another copy running.
  gw::SingleInstanceLock first;
  ASSERT_EQ(TakeSetupLock(first), CopyCheck::Alone);
  CSetupApp app;
  // Run ends with 1 after a single box and never shows the main dialog.
  EXPECT_EQ(app.Run(), 1);
  ASSERT_EQ(m_boxes.boxes.size(), 1u);
  EXPECT_EQ(m_boxes.boxes[0].text,
            "Another copy of the Gridwarden Server Setup is already running on this machine.\n\n"
            "You can only run one copy of the Gridwarden Server Setup at a time.");
  EXPECT_EQ(m_boxes.boxes[0].caption, "Gridwarden Server Setup");
  EXPECT_EQ(m_boxes.boxes[0].style, unsigned(gw::MB_OK | gw::MB_CRITICAL | gw::MB_SYSTEMMODAL | gw::MB_MOVEABLE));
  // No window was visible while the box was up, so the dialog had not been shown.
  EXPECT_EQ(m_boxes.boxes[0].visibleWindows, 0);
}

// A user who may not write the server folder hears it at the start.
TEST_F(SetupWindowTest, AServerFolderThatCannotBeWrittenIsToldAtTheStart) {
  // Root can write a folder even when its mode denies writing, so the check would not hold there.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder; FolderWriteProblem's own test covers the text";
  // Mode 0555 takes write permission away from the server folder.
  ASSERT_EQ(::chmod(m_folder.ServerFolder().c_str(), 0555), 0);
  const int result = Run({
      Script::Until([this] { return m_boxes.Count("cannot save any change") == 1; }),
      Script::OnDialog(IDD_SETUP, [](QWidget* d) { Command(d, DID_CANCEL); }),
  });
  ::chmod(m_folder.ServerFolder().c_str(), 0755);
  EXPECT_EQ(result, DID_CANCEL);
  // The box came while the main dialog was visible, unlike the second-copy box.
  EXPECT_EQ(m_boxes.boxes[0].visibleWindows, 1) << "the dialog is up";
}

}  // namespace
}  // namespace gw::setup::test
