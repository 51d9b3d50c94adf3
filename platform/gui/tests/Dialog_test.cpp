#include "GuiTestSupport.h"

#include "platform/gui/Controls.h"
#include "platform/gui/FontSpec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <list>

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::Recorder;
using test::RecordingDialogProc;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseTestResources(); }
  void TearDown() override {
    for (QWidget* w : m_windows) DestroyWindow(w);
  }
  QWidget* Load(Recorder& recorder, QWidget* owner = nullptr, int id = 100) {
    QWidget* dialog = LoadDialog(nullptr, owner, RecordingDialogProc, id, &recorder);
    if (dialog) m_windows.push_back(dialog);
    return dialog;
  }
  // The dialog units of the test template's font, "8.Helvetica".
  static DialogUnits TemplateUnits() {
    FontSpec spec;
    EXPECT_TRUE(ParseFontSpec("8.Helvetica", spec));
    return DialogUnitsOf(FontFromSpec(spec));
  }
  // Recorders outlive the windows that report to them (TearDown destroys the windows first).
  Recorder& Rec() { return m_recorders.emplace_back(); }
  std::list<Recorder> m_recorders;
  std::vector<QWidget*> m_windows;
};

TEST_F(DialogTest, LoadsATemplateByIdAndFindsItsControlsById) {
  Recorder& recorder = Rec();
  QWidget* dialog = Load(recorder);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QueryWindowId(dialog), 100);
  EXPECT_EQ(QueryWindowText(dialog), "Test Dialog");
  EXPECT_TRUE(dialog->isWindow());

  EXPECT_NE(qobject_cast<QGroupBox*>(WindowFromId(dialog, 1000)), nullptr);
  EXPECT_NE(qobject_cast<QCheckBox*>(WindowFromId(dialog, 101)), nullptr);
  EXPECT_NE(qobject_cast<QRadioButton*>(WindowFromId(dialog, 103)), nullptr);
  auto* field = qobject_cast<QLineEdit*>(WindowFromId(dialog, 105));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "hello");
  EXPECT_EQ(QueryTextLimit(field), 11);
  auto* label = qobject_cast<QLabel*>(WindowFromId(dialog, 106));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Name:");                      // the mnemonic mark is not shown
  EXPECT_EQ(QueryWindowText(label), "~Name:");             // but is kept in the control's text
  EXPECT_NE(qobject_cast<QListWidget*>(WindowFromId(dialog, 107)), nullptr);
  auto* combo = qobject_cast<QComboBox*>(WindowFromId(dialog, 108));
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  auto* spin = qobject_cast<QSpinBox*>(WindowFromId(dialog, 109));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->minimum(), 2);
  EXPECT_EQ(spin->maximum(), 40);
  EXPECT_EQ(QueryWindowText(WindowFromId(dialog, 1)), "OK");
  EXPECT_EQ(WindowFromId(dialog, 4242), nullptr);

  // WM_INITDLG came once, with the creation parameters, after the controls existed.
  ASSERT_EQ(recorder.Count(WM_INITDLG), 1);
  EXPECT_EQ(PtrFromMp<Recorder>(recorder.Last(WM_INITDLG)->mp2), &recorder);
}

TEST_F(DialogTest, PlacesControlsInDialogUnitsOfTheTemplateFont) {
  Recorder& recorder = Rec();
  QWidget* dialog = Load(recorder);
  ASSERT_NE(dialog, nullptr);
  const DialogUnits du = TemplateUnits();
  // The template's 200 x 120 units are the dialog's inside: the frame lies around it.
  EXPECT_EQ(dialog->width(), du.X(200));
  EXPECT_EQ(dialog->height(), du.Y(120));
  // The list box 107 at (120, 40), 70 x 40 units, from the inside's bottom-left corner.
  const WindowPos pos = QueryWindowPos(WindowFromId(dialog, 107));
  EXPECT_EQ(pos.x, du.X(120));
  EXPECT_EQ(pos.y, du.Y(40));
  EXPECT_EQ(pos.cx, du.X(70));
  EXPECT_EQ(pos.cy, du.Y(40));
  // Bottom-left origin: the OK button (y 4) lies below the entry field (y 90) on the screen.
  EXPECT_GT(WindowFromId(dialog, 1)->y(), WindowFromId(dialog, 105)->y());
}

TEST_F(DialogTest, AnEntryFieldWithAMarginDrawsItsBorderAroundTheTemplatesRectangle) {
  Recorder& recorder = Rec();
  QWidget* dialog = Load(recorder);
  ASSERT_NE(dialog, nullptr);
  const DialogUnits du = TemplateUnits();
  // The entry field 105 at (120, 90), 70 x 12 units, with a margin: its rectangle holds the text.
  auto* field = qobject_cast<QLineEdit*>(WindowFromId(dialog, 105));
  ASSERT_NE(field, nullptr);
  const WindowPos pos = QueryWindowPos(field);
  EXPECT_LT(pos.x, du.X(120));
  EXPECT_GT(pos.x + pos.cx, du.X(190));
  EXPECT_LT(pos.y, du.Y(90));
  EXPECT_GT(pos.y + pos.cy, du.Y(102));
  EXPECT_GE(pos.cy, field->minimumSizeHint().height());
  EXPECT_EQ(pos.x + pos.cx / 2, du.X(120) + du.X(70) / 2);  // about the same middle
  EXPECT_NEAR(pos.y + pos.cy / 2.0, du.Y(90) + du.Y(12) / 2.0, 1.0);
}

TEST_F(DialogTest, MissingTemplatesAndUnknownClassesLoadNothing) {
  Recorder& recorder = Rec();
  EXPECT_EQ(Load(recorder, nullptr, 4711), nullptr);
  ResourceScript script;
  std::string error;
  ASSERT_TRUE(ParseResourceScript("dialog 1 \"X\" 0 0 50 50\n  control \"NoSuchClass\" 5 \"\" 0 0 10 10\nend\n",
                                  "x.gwr", script, error));
  const auto set = ResourceSet::FromScript(std::move(script));
  EXPECT_EQ(LoadDialog(nullptr, nullptr, RecordingDialogProc, 1, &recorder, set.get()), nullptr);
  EXPECT_EQ(recorder.Count(WM_INITDLG), 0);
}

TEST_F(DialogTest, AnUnhandledPushButtonEndsTheModalDialogWithItsId) {
  Recorder& recorder = Rec();
  QWidget* dialog = Load(recorder);
  ASSERT_NE(dialog, nullptr);
  QTimer::singleShot(0, dialog, [dialog] { static_cast<QPushButton*>(WindowFromId(dialog, 110))->click(); });
  EXPECT_EQ(ProcessDialog(dialog), 110);
  EXPECT_FALSE(dialog->isVisible());
  const test::Received* command = recorder.Last(WM_COMMAND);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(Short1FromMp(command->mp1), 110);
  EXPECT_EQ(Short1FromMp(command->mp2), CMDSRC_PUSHBUTTON);
}

TEST_F(DialogTest, AHandledCommandKeepsTheDialogUntilDismissed) {
  Recorder& recorder = Rec();
  recorder.handle = [](QWidget* w, Msg msg, MParam mp1, MParam, MResult&) {
    if (msg != WM_COMMAND || Short1FromMp(mp1) != 110) return false;
    // Apply does its work and ends the dialog itself, with Cancel's value.
    DismissDialog(w, DID_CANCEL);
    return true;
  };
  QWidget* dialog = Load(recorder);
  ASSERT_NE(dialog, nullptr);
  QTimer::singleShot(0, dialog, [dialog] { static_cast<QPushButton*>(WindowFromId(dialog, 110))->click(); });
  EXPECT_EQ(ProcessDialog(dialog), DID_CANCEL);
}

TEST_F(DialogTest, KeysAndClosingEndTheDialogAsButtonsWould) {
  struct Case {
    const char* what;
    std::function<void(QWidget*)> act;
    int expected;
  };
  const std::vector<Case> cases = {
      {"Enter presses the default button",
       [](QWidget* d) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         QApplication::sendEvent(d, &key);
       },
       DID_OK},
      {"Escape cancels",
       [](QWidget* d) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(d, &key);
       },
       DID_CANCEL},
      {"closing the window cancels", [](QWidget* d) { d->close(); }, DID_CANCEL},
      {"WM_CLOSE cancels", [](QWidget* d) { SendMsg(d, WM_CLOSE); }, DID_CANCEL},
      {"a menu command is left alone, then Cancel",
       [](QWidget* d) {
         SendMsg(d, WM_COMMAND, MpFrom2Short(77, 0), MpFrom2Short(CMDSRC_MENU, 0));
         static_cast<QPushButton*>(WindowFromId(d, 2))->click();
       },
       DID_CANCEL},
  };
  for (const Case& c : cases) {
    Recorder& recorder = Rec();
    QWidget* dialog = Load(recorder);
    ASSERT_NE(dialog, nullptr);
    QTimer::singleShot(0, dialog, [dialog, act = c.act] { act(dialog); });
    EXPECT_EQ(ProcessDialog(dialog), c.expected) << c.what;
  }
}

TEST_F(DialogTest, AModalDialogBlocksItsOwnerOnly) {
  Recorder& ownerRecorder = Rec();
  Recorder& otherRecorder = Rec();
  Recorder& modalRecorder = Rec();
  QWidget* owner = Load(ownerRecorder);
  QWidget* other = Load(otherRecorder);
  ASSERT_TRUE(owner && other);
  owner->show();
  other->show();
  QWidget* modal = Load(modalRecorder, owner);
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(modal->parentWidget(), owner);  // owned: stays above its owner, closes with it

  Qt::WindowModality during = Qt::NonModal;
  QWidget* active = nullptr;
  QTimer::singleShot(0, modal, [&] {
    during = modal->windowModality();
    active = QApplication::activeModalWidget();
    DismissDialog(modal, 7);
  });
  EXPECT_EQ(ProcessDialog(modal), 7);
  EXPECT_EQ(during, Qt::WindowModal);  // blocks the owner's window, not the application
  EXPECT_EQ(active, modal);
  EXPECT_EQ(modal->windowModality(), Qt::NonModal);  // and nothing once it is over

  // A dialog without an owner blocks nothing.
  Recorder& freeRecorder = Rec();
  QWidget* free = Load(freeRecorder);
  QTimer::singleShot(0, free, [&] {
    during = free->windowModality();
    DismissDialog(free, 3);
  });
  EXPECT_EQ(ProcessDialog(free), 3);
  EXPECT_EQ(during, Qt::NonModal);
}

// A click on the owner while its modal dialog runs makes the window system activate the owner;
// the dialog keeps the keyboard: it is active again and Escape and Enter still reach it.
TEST_F(DialogTest, AModalDialogKeepsTheKeyboardWhenItsOwnerIsActivated) {
  struct Case {
    const char* key;
    Qt::Key code;
    int expected;
  };
  for (const Case& c : {Case{"Escape", Qt::Key_Escape, DID_CANCEL}, Case{"Enter", Qt::Key_Return, DID_OK}}) {
    SCOPED_TRACE(c.key);
    Recorder& ownerRecorder = Rec();
    Recorder& modalRecorder = Rec();
    QWidget* owner = Load(ownerRecorder);
    ASSERT_NE(owner, nullptr);
    owner->show();
    QWidget* modal = Load(modalRecorder, owner);
    ASSERT_NE(modal, nullptr);
    bool backToDialog = false;
    QTimer::singleShot(0, modal, [&] {
      if (!test::PumpUntil([&] { return QApplication::activeWindow() == modal; })) ADD_FAILURE() << "never active";
      owner->activateWindow();  // what the window system does for the click
      test::PumpUntil([&] { return QApplication::activeWindow() == owner; }, 500);  // it may be taken back at once
      backToDialog = test::PumpUntil([&] { return QApplication::activeWindow() == modal; }, 5000);
      // The key goes where the keyboard is, as the window system sends it.
      QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : QApplication::activeWindow();
      if (target != nullptr) {
        QKeyEvent key(QEvent::KeyPress, c.code, Qt::NoModifier);
        QApplication::sendEvent(target, &key);
      }
      // A guard against a hang: a key that reached nothing leaves the dialog up.
      if (IsWindow(modal) && modal->isVisible()) DismissDialog(modal, 99);
    });
    EXPECT_EQ(ProcessDialog(modal), c.expected);
    EXPECT_TRUE(backToDialog);
  }
}

TEST_F(DialogTest, ProcessDialogReturnsErrorWhenTheDialogIsDestroyedWhileModal) {
  Recorder& recorder = Rec();
  QWidget* dialog = LoadDialog(nullptr, nullptr, RecordingDialogProc, 100, &recorder);
  ASSERT_NE(dialog, nullptr);
  QTimer::singleShot(0, [dialog] { DestroyWindow(dialog); });
  EXPECT_EQ(ProcessDialog(dialog), DID_ERROR);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(recorder.Count(WM_DESTROY), 1);
}

TEST_F(DialogTest, AModalDialogDestroyedByItsOwnButtonEndsItsLoop) {
  // The loop runs inside a window procedure, as a dialog opened from a menu command does, so
  // the window itself can only go later; its loop must end at once all the same.
  Recorder& outerRecorder = Rec();
  Recorder& recorder = Rec();
  QWidget* outer = Load(outerRecorder);
  ASSERT_NE(outer, nullptr);
  QWidget* dialog = LoadDialog(nullptr, nullptr, RecordingDialogProc, 100, &recorder);
  ASSERT_NE(dialog, nullptr);
  recorder.handle = [](QWidget* w, Msg msg, MParam mp1, MParam, MResult&) {
    if (msg != WM_COMMAND || Short1FromMp(mp1) != 110) return false;
    DestroyWindow(w);
    return true;
  };
  int result = 0;
  outerRecorder.handle = [&](QWidget*, Msg msg, MParam, MParam, MResult&) {
    if (msg != WM_USER + 9) return false;
    QTimer::singleShot(0, [dialog] { static_cast<QPushButton*>(WindowFromId(dialog, 110))->click(); });
    result = ProcessDialog(dialog);
    return true;
  };
  QPointer<QWidget> guard(dialog);
  SendMsg(outer, WM_USER + 9);
  EXPECT_EQ(result, DID_ERROR);
  EXPECT_FALSE(IsWindow(dialog));
  ASSERT_TRUE(test::PumpUntil([&] { return guard.isNull(); }));  // and is deleted afterwards
}

TEST_F(DialogTest, ControlsReportToTheirOwnerWithTheirCodes) {
  Recorder& recorder = Rec();
  QWidget* dialog = Load(recorder);
  ASSERT_NE(dialog, nullptr);
  dialog->show();

  SetWindowText(WindowFromId(dialog, 105), "changed");
  EXPECT_EQ(recorder.Notifications(105, EN_CHANGE), 1);

  static_cast<QCheckBox*>(WindowFromId(dialog, 101))->click();
  EXPECT_EQ(recorder.Notifications(101, BN_CLICKED), 1);
  EXPECT_EQ(QueryCheck(WindowFromId(dialog, 101)), 1);  // an automatic check box toggles itself

  SpinSetValue(WindowFromId(dialog, 109), 12);
  EXPECT_EQ(recorder.Notifications(109, SPBN_CHANGE), 1);
  EXPECT_EQ(SPBN_CHANGE, 525);

  QWidget* list = WindowFromId(dialog, 107);
  ListInsertItem(list, LIT_END, "alpha");
  ListInsertItem(list, LIT_END, "beta");
  ListSelectItem(list, 1);
  EXPECT_GE(recorder.Notifications(107, LN_SELECT), 1);
  EXPECT_EQ(ListSelection(list), 1);

  // A choose-only combo box reports the selection, then the changed entry text.
  QWidget* combo = WindowFromId(dialog, 108);
  ListInsertItem(combo, LIT_END, "COM1");
  ListInsertItem(combo, LIT_END, "COM2");
  recorder.log.clear();
  ListSelectItem(combo, 1);
  ASSERT_EQ(recorder.log.size(), 2u);
  EXPECT_EQ(Short2FromMp(recorder.log[0].mp1), CBN_LBSELECT);
  EXPECT_EQ(Short2FromMp(recorder.log[1].mp1), CBN_EFCHANGE);
  EXPECT_EQ(QueryWindowText(combo), "COM2");

  // Control notifications carry the control in mp2.
  const test::Received* last = recorder.Last(WM_CONTROL);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(PtrFromMp<QWidget>(last->mp2), combo);
}

TEST_F(DialogTest, AutomaticRadioButtonsClearTheirGroupOnly) {
  Recorder& recorder = Rec();
  QWidget* dialog = Load(recorder);
  ASSERT_NE(dialog, nullptr);
  QWidget* one = WindowFromId(dialog, 102);
  QWidget* two = WindowFromId(dialog, 103);
  QWidget* three = WindowFromId(dialog, 104);
  SetCheck(WindowFromId(dialog, 101), 1);  // the check box before the group is no part of it
  EXPECT_EQ(QueryCheckIndex(one), -1);
  static_cast<QRadioButton*>(two)->click();
  EXPECT_EQ(QueryCheckIndex(one), 1);
  static_cast<QRadioButton*>(three)->click();
  EXPECT_EQ(QueryCheck(two), 0);
  EXPECT_EQ(QueryCheck(three), 1);
  EXPECT_EQ(QueryCheckIndex(two), 2);
  static_cast<QRadioButton*>(three)->click();  // clicking the checked one keeps it checked
  EXPECT_EQ(QueryCheck(three), 1);
  EXPECT_EQ(recorder.Notifications(104, BN_CLICKED), 2);
  // The program may clear the whole group.
  SetCheck(three, 0);
  EXPECT_EQ(QueryCheckIndex(one), -1);
  EXPECT_EQ(QueryCheck(WindowFromId(dialog, 101)), 1);
}

TEST_F(DialogTest, EntryFieldsAndSpinButtonsKeepTheirLimits) {
  Recorder& recorder = Rec();
  QWidget* dialog = Load(recorder);
  ASSERT_NE(dialog, nullptr);
  auto* field = static_cast<QLineEdit*>(WindowFromId(dialog, 105));
  field->clear();
  field->insert("0123456789ABCDEF");  // as typed
  EXPECT_EQ(field->text().toStdString(), "0123456789A");

  QWidget* spin = WindowFromId(dialog, 109);
  SpinSetValue(spin, 10);
  // Text typed beyond the limits is read as typed without committing it...
  auto* edit = spin->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText("55");
  EXPECT_EQ(SpinQueryValue(spin, false), 55);
  EXPECT_EQ(static_cast<QSpinBox*>(spin)->value(), 10);
  edit->setText("x");
  EXPECT_EQ(SpinQueryValue(spin, false), 10);
  // ...and a text array turns the value into an index.
  ASSERT_TRUE(SpinSetArray(spin, {"Low", "Mid", "High"}));
  SpinSetValue(spin, 2);
  EXPECT_EQ(QueryWindowText(spin), "High");
  EXPECT_EQ(SpinQueryValue(spin, true), 2);
}

// An "arrows" spin button shows no number beside the text that names its value, and still
// steps and reports its value.
TEST_F(DialogTest, AnArrowsSpinButtonShowsNoNumberAndStillSteps) {
  Recorder& recorder = Rec();
  QWidget* dialog = Load(recorder, nullptr, 220);
  ASSERT_NE(dialog, nullptr);
  auto* spin = static_cast<QSpinBox*>(WindowFromId(dialog, 222));
  ASSERT_NE(spin, nullptr);
  SpinSetValue(spin, 20);
  EXPECT_EQ(QueryWindowText(spin), "");
  spin->stepBy(1);
  EXPECT_EQ(spin->value(), 21);
  EXPECT_EQ(QueryWindowText(spin), "");
  EXPECT_EQ(SpinQueryValue(spin, false), 21);
  EXPECT_EQ(SpinQueryValue(spin, true), 21);
  SpinSetValue(spin, 75);
  spin->stepBy(1);  // wraps at its limits as any spin button
  EXPECT_EQ(SpinQueryValue(spin, true), 1);
  EXPECT_EQ(QueryWindowText(spin), "");
}

}  // namespace
}  // namespace gw
