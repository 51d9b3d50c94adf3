// Configure System List, Add System and Select System on their templates, with client.ini.
#include "ClientWindowTest.h"

#include "client/app/KeepAliveTimer.h"
#include "client/app/Translate.h"
#include "client/config/ClientSettings.h"
#include "client/config/IniFile.h"
#include "client/views/MainDlg.h"
#include "client/views/SelectSystemDlg.h"
#include "client/views/SelectSystemLogic.h"
#include "client/views/SystemListDlg.h"
#include "common/TranslateText.h"
#include "platform/gui/Container.h"
#include "platform/gui/ListControls.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace gw::test {
namespace {

using SystemDialogs = ClientWindowTest;

// dynamic_cast yields null when control 189 is missing or is not a Container, so every caller
// below checks the pointer before using it.
Container* SystemContainer(QWidget* dialog) { return dynamic_cast<Container*>(Control(dialog, 189)); }

// The selected part of a combination box's text.
std::string SelectedText(QWidget* dialog, int id) {
  // qobject_cast gives null for a control that is not a QComboBox, and only an editable combo has
  // a line edit; either gap returns a marker string that shows up in a failed expectation.
  auto* combo = qobject_cast<QComboBox*>(Control(dialog, id));
  return combo && combo->lineEdit() ? combo->lineEdit()->selectedText().toStdString() : "(no field)";
}

// Each row becomes column 1 and column 3 joined by "|", so a row with an empty description reads
// "beta|"; column 2 is skipped because the tests expect it hidden.
std::vector<std::string> Systems(QWidget* dialog) {
  std::vector<std::string> rows;
  Container* c = SystemContainer(dialog);
  // Rows are counted from 1 up to RowCount inclusive; a missing container stops the loop at once
  // and gives an empty vector.
  for (int row = 1; c && row <= c->RowCount(); ++row) {
    rows.push_back(c->CellText(c->RowRecord(row), 1) + "|" + c->CellText(c->RowRecord(row), 3));
  }
  return rows;
}

// Returns column 1 of the selected row, or "(none)" when there is no container or no selection.
std::string SelectedSystem(QWidget* dialog) {
  Container* c = SystemContainer(dialog);
  ContainerRecord* selected = c ? c->SelectedRecord() : nullptr;
  return selected ? c->CellText(selected, 1) : "(none)";
}

// A loopback port nobody listens on any more.
int ClosedPort() {
  // The peer exists only inside this function, so the port it held is returned after it has gone
  // and has no listener. Connecting to that port gives a failing connection on demand.
  ScriptedPeer gone;
  return gone.Port();
}

// Process blocks until the dialog ends and returns its result: 1 after control 1 (OK) and 2 after
// control 2 (Cancel) in these tests. The selection pointer may be null.
int RunSystemList(std::string* selection) {
  CSystemListDlg dialog(selection, nullptr);
  return dialog.Process();
}

TEST_F(SystemDialogs, TheListShowsTheRowsAndSelectsTheGivenSystemRegardlessOfCase) {
  // The list holds "beta" in lower case, so selecting it from "BETA" shows that the match ignores
  // case.
  std::string selection = "BETA";
  // The callback runs once dialog template 110 appears. It must be registered before
  // RunSystemList, because Process does not return until the dialog has closed.
  WhenDialogShown(110, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    // While it is open the dialog holds its slot in OpenDialogTable; after it closes the slot must
    // be empty again.
    EXPECT_NE(app->OpenDialogTable.Get(SLOT_SYSTEM_LIST), nullptr);
    EXPECT_EQ(Systems(d), (std::vector<std::string>{"ALPHA|the first", "beta|"}));
    EXPECT_EQ(SelectedSystem(d), "beta");
    Container* c = SystemContainer(d);
    EXPECT_EQ(c->ColumnTitle(1), "System");
    EXPECT_EQ(c->ColumnTitle(3), "Description");
    // Column 2 holds data but is hidden, which is why Systems skips it.
    EXPECT_TRUE(c->ColumnDataAttributes(2) & CFA_INVISIBLE);
    EXPECT_FALSE(c->IsEditable(1));
    EXPECT_TRUE(c->IsEditable(3));
    // An edited description is kept; OK hands back the selected system and saves.
    c->CommitEdit(c->RowRecord(2), 3, "the second");
    // Row 1 is selected after the edit, so OK must hand back ALPHA, not the beta row that was just
    // edited.
    c->SelectRecord(c->RowRecord(1));
    EXPECT_TRUE(Click(d, 1));
  });
  EXPECT_EQ(RunSystemList(&selection), 1);
  EXPECT_EQ(selection, "ALPHA");
  // The saved list keeps row order and carries the edited description for beta.
  EXPECT_EQ(ReadSystemList(IniPath()), (std::vector<SystemListEntry>{{"ALPHA", "the first"}, {"beta", "the second"}}));
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_SYSTEM_LIST), nullptr);
}

TEST_F(SystemDialogs, DeletingEveryRowAndPressingOkLeavesTheSectionWithoutKeys) {
  WhenDialogShown(110, [](QWidget* d) {
    // With no selection passed in, the first delete removes ALPHA and the selection moves on to
    // the only row left.
    EXPECT_TRUE(Click(d, 197));
    EXPECT_EQ(SelectedSystem(d), "beta");
    EXPECT_TRUE(Click(d, 197));
    // After the last row is deleted, control 197 is disabled.
    EXPECT_FALSE(IsEnabled(d, 197)) << "an empty list has nothing to delete";
    EXPECT_TRUE(Systems(d).empty());
    EXPECT_TRUE(Click(d, 1));
  });
  EXPECT_EQ(RunSystemList(nullptr), 1);
  // The section header stays in the file, but no Server-numbered keys remain under it.
  EXPECT_TRUE(ReadSystemList(IniPath()).empty());
  EXPECT_NE(Ini().find("[System List]\n"), std::string::npos) << Ini();
  EXPECT_EQ(Ini().find("Server0"), std::string::npos) << Ini();
}

TEST_F(SystemDialogs, CancelAfterDeletingLeavesTheFileAsItWas) {
  // A snapshot of the whole file, so any write made after Cancel would show up as a difference.
  const std::string before = Ini();
  WhenDialogShown(110, [](QWidget* d) {
    EXPECT_TRUE(Click(d, 197));
    EXPECT_TRUE(Click(d, 2));
  });
  EXPECT_EQ(RunSystemList(nullptr), 2);
  EXPECT_EQ(Ini(), before);
}

TEST_F(SystemDialogs, AddSystemChecksAndAddsToTheOpenList) {
  WhenDialogShown(110, [&](QWidget* list) {
    // This callback is nested: dialog 147 opens only when the list's control 249 is clicked. It
    // runs inside that click, while the list is still open.
    WhenDialogShown(147, [&](QWidget* add) {
      PictureOnFailure picture([add] { return add; });
      EXPECT_NE(app->OpenDialogTable.Get(SLOT_ADD_SYSTEM), nullptr);
      EXPECT_FALSE(Control(add, 286)->isVisibleTo(add));
      // 256 is out of range for an octet, so OK is refused with an "Invalid IP Address" box and
      // the focus returns to field 199.
      SetText(add, 199, "10.1.0.256");
      EXPECT_TRUE(Click(add, 1));
      EXPECT_EQ(FocusId(add), 199);
      // "beta" is already listed, so this is refused with the "already in use" box.
      SetText(add, 199, "beta");
      EXPECT_TRUE(Click(add, 1));
      // The spaces are trimmed and leading zeros dropped, so the name is stored as 10.1.0.20. The
      // description is trimmed to "cellar".
      SetText(add, 199, "  010.001.000.020 ");
      SetText(add, 205, " cellar ");
      EXPECT_TRUE(Click(add, 1));
    });
    EXPECT_TRUE(Click(list, 249));
    // The new row is appended at the end of the open list, not sorted into it.
    EXPECT_EQ(Systems(list), (std::vector<std::string>{"ALPHA|the first", "beta|", "10.1.0.20|cellar"}));
    // Adding 010.1.0.20 while 10.1.0.20 is listed is accepted (the name as typed is compared).
    WhenDialogShown(147, [](QWidget* add) {
      SetText(add, 199, "010.1.0.20");
      EXPECT_TRUE(Click(add, 1));
    });
    EXPECT_TRUE(Click(list, 249));
    EXPECT_EQ(Systems(list).size(), 4u);
    EXPECT_TRUE(Click(list, 1));
  });
  EXPECT_EQ(RunSystemList(nullptr), 1);
  const std::string note = "You may not be able use this server for Network Alert Logging using only its TCP/IP address!";
  // The boxes are recorded in the order shown: the two refusals, then one address note for each
  // accepted numeric name.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Invalid IP Address", "This system name is already in use", note, note}));
  for (const auto& box : boxes.Boxes()) {
    EXPECT_EQ(box.caption, "Gridwarden");
    EXPECT_EQ(box.style, static_cast<unsigned>(MB_OK | MB_NOICON | MB_MOVEABLE));
  }
  EXPECT_EQ(ReadSystemList(IniPath()), (std::vector<SystemListEntry>{{"ALPHA", "the first"},
                                                                     {"beta", ""},
                                                                     {"10.1.0.20", "cellar"},
                                                                     {"10.1.0.20", ""}}));
}

TEST_F(SystemDialogs, ThousandsOfSystemsAndNamesWithBracketsStayUsable) {
  std::vector<SystemListEntry> many;
  // 3000 entries with 100-character descriptions, plus one name containing ']' and a
  // 20000-character description, test the size limits and the section parsing of the ini file.
  for (int i = 0; i < 3000; ++i) many.push_back({"ups" + std::to_string(i), std::string(100, 'd')});
  many.push_back({"odd]name", std::string(20000, 'x')});
  ASSERT_EQ(WriteSystemList(IniPath(), many), 1);
  const std::string before = Ini();
  WhenDialogShown(110, [](QWidget* d) {
    EXPECT_EQ(SystemContainer(d)->RowCount(), 3001);
    EXPECT_TRUE(Click(d, 1));
  });
  EXPECT_EQ(RunSystemList(nullptr), 1);
  // Pressing OK on an unchanged list leaves the file byte for byte as it was.
  EXPECT_EQ(Ini(), before) << "an unchanged list is not written";
  WhenDialogShown(110, [](QWidget* d) {
    // Deleting the preselected first row (ups0) forces a full rewrite. Reading the file back must
    // give every other entry, including the bracketed name and its long description.
    EXPECT_TRUE(Click(d, 197));
    EXPECT_TRUE(Click(d, 1));
  });
  EXPECT_EQ(RunSystemList(nullptr), 1);
  many.erase(many.begin());
  EXPECT_EQ(ReadSystemList(IniPath()), many);
}

TEST_F(SystemDialogs, SelectSystemConnectsToTheTrimmedName) {
  ScriptedPeer peer;
  app->m_bTcpMode = true;
  // The per-system section's Connect Port tells the client which port to use for that name, here
  // the scripted peer's port.
  ASSERT_EQ(WriteIniString("127.0.0.1", "Connect Port", std::to_string(peer.Port()), IniPath()), 1);
  WhenDialogShown(173, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    QWidget* combo = Control(d, 445);
    std::vector<std::string> names;
    for (int i = 0; i < ListItemCount(combo); ++i) names.push_back(ListItemText(combo, i));
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "HOST", "beta"}));
    EXPECT_FALSE(Control(d, 286)->isVisibleTo(d));
    // Hidden control 286 still carries the application's current port as text.
    EXPECT_EQ(Text(d, 286), std::to_string(app->m_nPort));
    // Whitespace alone counts as no system: OK shows the "Please specify" box, puts the focus back
    // on 445 and selects its text.
    SetText(d, 445, "   ");
    EXPECT_TRUE(Click(d, 1));
    EXPECT_EQ(FocusId(d), 445);
    EXPECT_EQ(SelectedText(d, 445), "   ") << "typing replaces what was there";
    // Spaces and a tab are trimmed before the connection, so the name that is sent and stored is
    // exactly 127.0.0.1.
    SetText(d, 445, "  127.0.0.1\t");
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CSelectSystemDlg select(nullptr);
    EXPECT_EQ(select.Process(), 1);
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please specify a system with which to connect"});
  EXPECT_EQ(boxes.Boxes()[0].style, static_cast<unsigned>(MB_OK | MB_ERROR | MB_MOVEABLE));
  // The peer must receive a message that carries the trimmed name, which shows the link reached
  // the port read from that name's section.
  ASSERT_TRUE(peer.WaitForMessage("100,10,1,1,127.0.0.1,"));
  EXPECT_EQ(app->SystemName(), "127.0.0.1");
  // The system in use and this computer joined the list.
  EXPECT_EQ(ReadSystemList(IniPath()).size(), 3u);
}

TEST_F(SystemDialogs, SelectSystemConnectsAtTheChosenSystemsOwnPortAndWritesItOnlyOnSuccess) {
  // ALPHA is in use at its server's port; the chosen system's server listens on another one.
  ScriptedPeer inUse;
  ScriptedPeer chosen;
  // The closed port is taken after both peers are listening, so it cannot be one of their ports.
  const int closedPort = ClosedPort();
  app->m_bTcpMode = true;
  app->SetSystemName("ALPHA");
  // The application's own port belongs to inUse. A connection that used it instead of the chosen
  // system's port would reach inUse, and the check on inUse's received messages catches that.
  app->m_nPort = inUse.Port();
  ASSERT_EQ(WriteIniString("ALPHA", "Connect Port", std::to_string(inUse.Port()), IniPath()), 1);
  ASSERT_EQ(WriteIniString("127.0.0.1", "Connect Port", std::to_string(closedPort), IniPath()), 1);
  WhenDialogShown(173, [&](QWidget* d) {
    // Its own port has no server: the connection fails, nothing is written, the dialog stays.
    const std::string before = Ini();
    SetText(d, 445, "127.0.0.1");
    EXPECT_TRUE(Click(d, 1));
    // A failed connection leaves the dialog open, with the focus back on the system field.
    EXPECT_NE(FindDialog(173), nullptr);
    EXPECT_EQ(FocusId(d), 445);
    EXPECT_EQ(Ini(), before);
    // The port is changed while the dialog is open. The second OK reaching the chosen peer shows
    // the port is read again on each attempt.
    ASSERT_EQ(WriteIniString("127.0.0.1", "Connect Port", std::to_string(chosen.Port()), IniPath()), 1);
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CSelectSystemDlg select(nullptr);
    EXPECT_EQ(select.Process(), 1);
  }
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Failed to connect with specified server and port (127.0.0.1, " +
                                                     std::to_string(closedPort) + ")"}));
  ASSERT_TRUE(chosen.WaitForMessage("100,10,1,1,127.0.0.1,"));
  EXPECT_TRUE(inUse.Received().empty()) << "the server in use is not the chosen system's";
  EXPECT_EQ(app->SystemName(), "127.0.0.1");
  EXPECT_EQ(app->m_nPort, chosen.Port());
  EXPECT_EQ(ReadIniInt("127.0.0.1", "Connect Port", 0, IniPath()), chosen.Port());
  EXPECT_EQ(ReadIniInt("ALPHA", "Connect Port", 0, IniPath()), inUse.Port());
}

TEST_F(SystemDialogs, AFailedSelectSystemTitlesTheMainWindowNotConnectedInTheUsersLanguage) {
  ScriptedPeer peer;
  const int closedPort = ClosedPort();
  // The current translation folder is saved so it can be restored, together with English, at the
  // end of the test.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  ASSERT_EQ(WriteIniString("Application", "Language", "FR", IniPath()), 1);
  ASSERT_EQ(WriteIniString("127.0.0.1", "Connect Port", std::to_string(peer.Port()), IniPath()), 1);
  ASSERT_EQ(WriteIniString("localhost", "Connect Port", std::to_string(closedPort), IniPath()), 1);
  app->m_bTcpMode = true;
  // With a system already given, constructing the main window connects at once; the wait below
  // checks this before the dialog opens.
  app->m_bSystemGiven = true;
  app->SetSystemName("127.0.0.1");
  CMainDlg main(nullptr);
  ASSERT_TRUE(peer.WaitForMessage("100,10,1,1,127.0.0.1,HOST"));
  EXPECT_EQ(QueryWindowText(main.Handle()), "Gridwarden - 127.0.0.1");
  std::vector<std::string> titles;  // the main window's title after each attempt
  WhenDialogShown(173, [&](QWidget* d) {
    SetText(d, 445, "localhost");
    EXPECT_TRUE(Click(d, 1));  // nobody listens there
    // The title is read straight after the failed attempt, so it shows the translated
    // not-connected text.
    titles.push_back(QueryWindowText(main.Handle()));
    SetText(d, 445, "127.0.0.1");
    EXPECT_TRUE(Click(d, 1));
    titles.push_back(QueryWindowText(main.Handle()));
  });
  {
    CSelectSystemDlg select(main.Handle());
    EXPECT_EQ(select.Process(), 1);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Gridwarden - (Non connecté)", "Gridwarden - 127.0.0.1"}));
  // The only box is the failure box for localhost; a successful attempt adds none.
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

TEST_F(SystemDialogs, SelectSystemCancelWithoutALinkAsksAndNoKeepsItOpen) {
  app->m_bTcpMode = true;
  int asked = 0;
  WhenDialogShown(173, [&](QWidget* d) {
    // QueueAnswer answers the next box in advance, so Cancel's exit question gets No without any
    // user input.
    boxes.QueueAnswer(MBID_NO);
    EXPECT_TRUE(Click(d, 2));
    asked = static_cast<int>(boxes.Boxes().size());
    EXPECT_NE(FindDialog(173), nullptr) << "No keeps the dialog open";
    // The system field receives the row chosen in the list dialog that opens over this one,
    // handled by the outer callback registered below.
    EXPECT_TRUE(Click(d, 402));
    EXPECT_EQ(Text(d, 445), "beta");
    boxes.QueueAnswer(MBID_YES);
    // Yes to the same question ends the dialog with 2.
    EXPECT_TRUE(Click(d, 2));
  });
  // The System List button runs Configure System List over it; its choice comes back.
  WhenDialogShown(110, [](QWidget* list) {
    SystemContainer(list)->SelectRecord(SystemContainer(list)->RowRecord(2));
    EXPECT_TRUE(Click(list, 1));
  });
  {
    CSelectSystemDlg select(nullptr);
    EXPECT_EQ(select.Process(), 2);
  }
  // Exactly one box had been shown when No was given: the first exit question.
  EXPECT_EQ(asked, 1);
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "You are not connected with any systems.  Do you wish to exit Gridwarden?");
  EXPECT_EQ(shown[0].caption, "Gridwarden");
  EXPECT_EQ(shown[0].style, static_cast<unsigned>(MB_YESNO | MB_QUERY | MB_DEFBUTTON2 | MB_MOVEABLE));
}

// Keys as the user presses them, to the control with the focus.
void PressKey(QWidget* dialog, Qt::Key key, const QString& text = {}) {
  // Keys go to the widget that has the focus, or to the dialog when none has it. sendEvent
  // delivers each event synchronously, press and then release.
  QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

void Type(QWidget* dialog, const std::string& text) {
  for (const char c : text) {
    // Digits map by offset from Key_0, so '7' becomes Key_0 + 7, which is Key_7; '.' maps to
    // Key_Period. The event text carries the character itself.
    const Qt::Key key = c == '.' ? Qt::Key_Period : static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
    PressKey(dialog, key, QString(QChar(c)));
  }
}

// A failed connection, then Escape (or the window's close) and No to the exit question: back in
// the dialog the focus is on the system field, typing goes there and Enter connects, in every
// language.
TEST_F(SystemDialogs, AfterNoToTheExitQuestionTypingAndEnterGoToTheSystem) {
  ScriptedPeer peer;
  const int closedPort = ClosedPort();
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  ASSERT_EQ(WriteIniString("127.0.0.9", "Connect Port", std::to_string(closedPort), IniPath()), 1);
  ASSERT_EQ(WriteIniString("127.0.0.1", "Connect Port", std::to_string(peer.Port()), IniPath()), 1);
  app->m_bTcpMode = true;
  int connections = 0;
  // Every language is run with every close gesture, and SCOPED_TRACE names the pair in any
  // failure.
  for (const char* language : {"EN", "FR", "GE", "SP"}) {
    for (const CloseGesture& gesture : CloseGestures()) {
      SCOPED_TRACE(std::string(language) + " " + gesture.name);
      SetClientLanguage(language);
      // Each round starts disconnected with ALPHA as the name, so the dialog opens in the state
      // where Cancel asks the exit question.
      app->Disconnect(false);
      app->SetSystemName("ALPHA");
      const std::size_t boxesBefore = boxes.Boxes().size();
      WhenDialogShown(173, [&](QWidget* d) {
        PictureOnFailure picture([d] { return d; });
        SetText(d, 445, "127.0.0.9");
        SetFocus(Control(d, 445));
        PressKey(d, Qt::Key_Return);  // nobody listens there: the failure box, answered OK
        EXPECT_EQ(boxes.Boxes().size(), boxesBefore + 1);
        boxes.QueueAnswer(MBID_NO);
        gesture.close(d);  // the exit question (the close comes as a posted Cancel), answered No
        // The close arrives as a posted Cancel, so the question appears only once events are
        // processed; the pump waits up to 5000 ms for it.
        EXPECT_TRUE(PumpUntil([&] { return boxes.Boxes().size() == boxesBefore + 2; }, 5000));
        EXPECT_NE(FindDialog(173), nullptr) << "No keeps the dialog open";
        EXPECT_EQ(FocusId(d), 445);
        SetText(d, 445, "");
        Type(d, "127.0.0.1");
        EXPECT_EQ(Text(d, 445), "127.0.0.1") << "typing reaches the system field";
        PressKey(d, Qt::Key_Return);  // OK, not Cancel
        // If Enter did not end the dialog, a Yes to Cancel ends it, so Process returns and the
        // loop can go on.
        if (!PumpUntil([] { return FindDialog(173) == nullptr; }, 5000)) {
          ADD_FAILURE() << "Enter did not connect";
          boxes.QueueAnswer(MBID_YES);
          EXPECT_TRUE(Click(d, DID_CANCEL));
        }
      });
      {
        CSelectSystemDlg select(nullptr);
        EXPECT_EQ(select.Process(), 1);
      }
      const auto shown = boxes.Boxes();
      ASSERT_EQ(shown.size(), boxesBefore + 2) << "no second exit question";
      // The second box must be the exit question in the current language, taken from the same
      // translation the client uses.
      EXPECT_EQ(shown[boxesBefore + 1].text, TranslateClientText(kExitQuestionText));
      ASSERT_TRUE(PumpUntil([&] {
        const auto received = peer.Received();
        // rfind with position 0 is a prefix test. Each round must add exactly one message starting
        // with "100," to the running count.
        return std::count_if(received.begin(), received.end(),
                             [](const std::string& m) { return m.rfind("100,", 0) == 0; }) == connections + 1;
      }));
      ++connections;
      EXPECT_EQ(app->SystemName(), "127.0.0.1");
    }
  }
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

TEST_F(SystemDialogs, SelectSystemStopsTheKeepAliveAndLeavesTheOpenDialogsToTheSystemPicked) {
  ScriptedPeer peer;
  ConnectTo(peer);
  // The link reports to the main window: the program's start-up connects from it.
  CMainDlg main(nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    const auto received = peer.Received();
    // Two messages starting with "100," must arrive before the reply is sent: the one from
    // ConnectTo and the one from the main window's start-up.
    return std::count_if(received.begin(), received.end(), [](const std::string& m) { return m.rfind("100,", 0) == 0; }) == 2;
  }));
  ASSERT_TRUE(peer.Send("101,10,1,0||"));
  // The keep-alive timer exists only after the peer's reply has been handled.
  ASSERT_TRUE(PumpUntil([&] { return app->KeepAliveTimer() != nullptr; }));
  // An open dialog with nothing typed in it.
  struct Open : OpenDialog {
    // Zero means the dialog was never closed; otherwise it holds the result that CloseOpenDialog
    // received.
    int closed = 0;
    void CloseOpenDialog(int result) override { closed = result; }
  } open;
  // The stub sits in the table under the shutdown-clients slot. It is removed at the end, before
  // it goes out of scope.
  app->OpenDialogTable.Enter(SLOT_SHUTDOWN_CLIENTS, &open);
  WhenDialogShown(173, [&](QWidget* d) {
    // The keep-alive is disabled while Select System is open and enabled again after the dialog
    // ends.
    EXPECT_FALSE(app->KeepAliveTimer()->IsEnabled());
    EXPECT_TRUE(Click(d, 2));  // connected: Cancel closes
  });
  {
    CSelectSystemDlg select(nullptr);
    EXPECT_EQ(select.Process(), 2);
    EXPECT_EQ(open.closed, 0) << "Select System closed a dialog when no other system was picked";
  }
  EXPECT_TRUE(app->KeepAliveTimer()->IsEnabled());
  // Another system connected: the dialog of the system left is closed (nothing typed: unasked).
  ScriptedPeer other;
  ASSERT_EQ(WriteIniString("localhost", "Connect Port", std::to_string(other.Port()), IniPath()), 1);
  WhenDialogShown(173, [&](QWidget* d) {
    SetText(d, 445, "localhost");
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CSelectSystemDlg select(nullptr);
    EXPECT_EQ(select.Process(), 1);
  }
  EXPECT_TRUE(other.WaitForMessage("100,10,1,1,localhost,"));
  // Connecting to another system closed the registered dialog with result 2 and showed no
  // question, since nothing was typed in it.
  EXPECT_EQ(open.closed, 2);
  app->OpenDialogTable.Leave(SLOT_SHUTDOWN_CLIENTS, &open);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// After the box of a failed connection the dialog is the user's again, also when the box left
// another window active: it is the active window, the focus on the System field with its text
// selected, so typing replaces the system and Enter connects (never Cancel's exit question).
TEST_F(SystemDialogs, AfterAFailedConnectionTypingReplacesTheSystemAndEnterConnects) {
  ScriptedPeer peer;
  const int closedPort = ClosedPort();
  ASSERT_EQ(WriteIniString("127.0.0.9", "Connect Port", std::to_string(closedPort), IniPath()), 1);
  ASSERT_EQ(WriteIniString("127.0.0.1", "Connect Port", std::to_string(peer.Port()), IniPath()), 1);
  app->m_bTcpMode = true;
  // A separate top-level window that can take activation away from the dialog while the box is up.
  QWidget elsewhere;  // the window that is active once the box has gone
  elsewhere.resize(100, 100);
  elsewhere.show();
  WhenDialogShown(173, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    d->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == d; }, 5000));
    SetText(d, 445, "127.0.0.9");
    SetFocus(Control(d, 445));
    // The hook runs when the failure box is shown and activates the other window. The dialog must
    // then make itself active again after the box closes.
    boxes.OnNextBox([&](const MessageBoxRequest&) {
      elsewhere.activateWindow();
      EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &elsewhere; }, 5000));
    });
    PressKey(d, Qt::Key_Return);  // nobody listens there: the failure's box, answered OK
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == d; }, 5000)) << "the dialog is not active";
    EXPECT_EQ(FocusId(d), 445);
    // The old text is left selected, so the digits typed next replace it rather than being
    // appended.
    EXPECT_EQ(SelectedText(d, 445), "127.0.0.9");
    Type(d, "127.0.0.1");
    EXPECT_EQ(Text(d, 445), "127.0.0.1") << "typing replaces the system";
    PressKey(d, Qt::Key_Return);
    if (!PumpUntil([] { return FindDialog(173) == nullptr; }, 5000)) {
      ADD_FAILURE() << "Enter did not connect";
      boxes.QueueAnswer(MBID_YES);
      EXPECT_TRUE(Click(d, DID_CANCEL));
    }
  });
  {
    CSelectSystemDlg select(nullptr);
    EXPECT_EQ(select.Process(), 1);
  }
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Failed to connect with specified server and port (127.0.0.9, " +
                                                     std::to_string(closedPort) + ")"}));
  ASSERT_TRUE(peer.WaitForMessage("100,10,1,1,127.0.0.1,"));
  EXPECT_EQ(app->SystemName(), "127.0.0.1");
}

}  // namespace
}  // namespace gw::test
