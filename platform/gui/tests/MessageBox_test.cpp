#include "GuiTestSupport.h"

#include "platform/gui/MessageBox.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace gw {
namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseTestResources(); }
  void TearDown() override {
    SetMessageBoxSink({});
    SetMessageBoxButtonTexts({});
  }
};

TEST_F(MessageBoxTest, TheSinkReceivesEveryBoxAndItsAnswerIsReturned) {
  std::vector<MessageBoxRequest> seen;
  SetMessageBoxSink([&](const MessageBoxRequest& r) {
    seen.push_back(r);
    return MBID_NO;
  });
  EXPECT_EQ(MessageBox(nullptr, "Apply changes?", "Gridwarden", 999, MB_YESNO | MB_QUERY | MB_MOVEABLE), MBID_NO);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "Apply changes?");
  EXPECT_EQ(seen[0].caption, "Gridwarden");
  EXPECT_EQ(seen[0].windowId, 999);
  EXPECT_EQ(seen[0].style, static_cast<unsigned>(MB_YESNO | MB_QUERY | MB_MOVEABLE));
}

TEST_F(MessageBoxTest, ACustomSinkRunsOnTheCallingThread) {
  Qt::HANDLE sinkThread = nullptr;
  SetMessageBoxSink([&](const MessageBoxRequest& r) {
    sinkThread = QThread::currentThreadId();
    return DefaultMessageBoxAnswer(r.style);
  });
  Qt::HANDLE worker = nullptr;
  int answer = 0;
  std::thread t([&] {
    worker = QThread::currentThreadId();
    answer = MessageBox(nullptr, "from a worker", "x", 1, MB_OKCANCEL | MB_DEFBUTTON2);
  });
  t.join();
  EXPECT_EQ(sinkThread, worker);
  EXPECT_EQ(answer, MBID_CANCEL);
}

TEST_F(MessageBoxTest, TheDefaultAnswerIsTheDefaultButtons) {
  struct Case {
    unsigned style;
    int answer;
  };
  for (const Case c : {Case{MB_OK, MBID_OK}, Case{MB_YESNO, MBID_YES}, Case{MB_YESNO | MB_DEFBUTTON2, MBID_NO},
                       Case{MB_YESNOCANCEL | MB_DEFBUTTON3, MBID_CANCEL}, Case{MB_OK | MB_DEFBUTTON3, MBID_OK},
                       Case{MB_RETRYCANCEL, MBID_RETRY}, Case{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, MBID_IGNORE},
                       Case{MB_ENTERCANCEL | MB_DEFBUTTON2, MBID_CANCEL}}) {
    EXPECT_EQ(DefaultMessageBoxAnswer(c.style), c.answer) << std::hex << c.style;
  }
}

TEST_F(MessageBoxTest, TheStandardSinkShowsAQtBoxAndReturnsTheButtonPressed) {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MessageBox(nullptr, "Are you sure you want to exit?", "Gridwarden Server", 999,
                       MB_YESNO | MB_QUERY | MB_MOVEABLE),
            MBID_NO);
  EXPECT_EQ(text, "Are you sure you want to exit?");
  EXPECT_EQ(title, "Gridwarden Server");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttons, 2);
}

// A short question under a long caption: the box is wide enough for the window frame to show the
// whole caption (the caption in a bold title font, and the frame's icon and three buttons beside
// it, each a square of twice the font's height); a caption no screen could hold keeps its
// beginning and ends in an ellipsis, in a box no wider than the screen.
TEST_F(MessageBoxTest, TheBoxIsWideEnoughForItsWholeCaption) {
  const QString longest = QStringLiteral("Velmora Gridwarden Readme ").repeated(20).trimmed();
  const struct {
    QString caption;
    bool whole;
  } cases[] = {{QStringLiteral("Velmora Gridwarden Readme"), true},
               {QStringLiteral("Gridwarden Installation"), true},
               {longest, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    int width = 0, screenWidth = 0, room = 0;
    QString shown;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // A window system lays a shown box out again (its frame mapped, its fonts settled); the
      // width the user reads the caption in is the one after that.
      QCoreApplication::postEvent(box, new QEvent(QEvent::LayoutRequest));
      QTimer::singleShot(0, box, [&, box] {
        QFont bold = box->font();
        bold.setBold(true);
        const QFontMetrics title(bold);
        width = box->width();
        screenWidth = box->screen()->availableGeometry().width();
        shown = box->windowTitle();
        room = title.horizontalAdvance(shown) + 8 * title.height();
        box->button(QMessageBox::No)->click();
      });
    });
    EXPECT_EQ(MessageBox(nullptr, "Do you want to save changes?", c.caption.toStdString(), 999,
                         MB_YESNO | MB_QUERY | MB_ESCAPECANCELS),
              MBID_NO);
    EXPECT_GE(width, room);
    EXPECT_LE(width, screenWidth);
    if (c.whole) {
      EXPECT_EQ(shown, c.caption);
    } else {
      ASSERT_FALSE(shown.isEmpty());
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_TRUE(c.caption.startsWith(shown.chopped(1))) << shown.toStdString();
    }
  }
}

// Escape and the box's Close answer as a Yes/No box's No, unless the box is one whose No gives
// something up: there they choose nothing (Cancel). The buttons themselves answer as always.
TEST_F(MessageBoxTest, EscapeAndCloseChooseNothingWhereTheBoxAsksSo) {
  struct Case {
    const char* name;
    unsigned extra;
    std::function<void(QMessageBox*)> act;
    int answer;
  };
  const auto escape = [](QMessageBox* box) {
    QWidget* focused = box->focusWidget() != nullptr ? box->focusWidget() : box;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focused, &key);
  };
  const auto close = [](QMessageBox* box) { box->close(); };
  const auto no = [](QMessageBox* box) { box->button(QMessageBox::No)->click(); };
  const Case cases[] = {
      {"Escape", 0, escape, MBID_NO},
      {"Close", 0, close, MBID_NO},
      {"Escape, keeping work", MB_ESCAPECANCELS, escape, MBID_CANCEL},
      {"Close, keeping work", MB_ESCAPECANCELS, close, MBID_CANCEL},
      {"No, keeping work", MB_ESCAPECANCELS, no, MBID_NO},
  };
  for (const Case& c : cases) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      shown = true;
      c.act(box);
      // A hang guard: a box the gesture left up is answered by its Yes.
      QTimer::singleShot(2000, box, [box] {
        if (box->isVisible()) box->button(QMessageBox::Yes)->click();
      });
    });
    EXPECT_EQ(MessageBox(nullptr, "Do you want to save changes?", "Readme", 999, MB_YESNO | MB_QUERY | c.extra), c.answer)
        << c.name;
    EXPECT_TRUE(shown) << c.name;
  }
}

// The program's button texts replace the standard ones: "~" marks the mnemonic, an "&" of the
// text stays a character, and a button the program has no text for keeps its standard one.
TEST_F(MessageBoxTest, TheProgramsButtonTextsReplaceTheStandardOnes) {
  SetMessageBoxButtonTexts([](int id) -> std::string {
    switch (id) {
      case MBID_YES: return "~Oui";
      case MBID_NO: return "Non & ~jamais";
      default: return "";
    }
  });
  QStringList texts;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) texts << button->text();
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_EQ(MessageBox(nullptr, "Apply changes?", "Gridwarden", 0, MB_YESNOCANCEL | MB_QUERY), MBID_CANCEL);
  texts.sort();
  QMessageBox standard;
  const QString cancel = standard.addButton(QMessageBox::Cancel)->text();
  QStringList expected{"&Oui", "Non && &jamais", cancel};
  expected.sort();
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace gw
