#include "platform/gui/MessageBox.h"

#include "platform/gui/TitleBar.h"
#include "platform/gui/Window.h"
#include "platform/gui/detail/Window_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace gw {
namespace {

std::vector<int> ButtonsOf(unsigned style) {
  switch (style & 0x000F) {
    case MB_OKCANCEL: return {MBID_OK, MBID_CANCEL};
    case MB_RETRYCANCEL: return {MBID_RETRY, MBID_CANCEL};
    case MB_ABORTRETRYIGNORE: return {MBID_ABORT, MBID_RETRY, MBID_IGNORE};
    case MB_YESNO: return {MBID_YES, MBID_NO};
    case MB_YESNOCANCEL: return {MBID_YES, MBID_NO, MBID_CANCEL};
    case MB_CANCEL: return {MBID_CANCEL};
    case MB_ENTER: return {MBID_ENTER};
    case MB_ENTERCANCEL: return {MBID_ENTER, MBID_CANCEL};
    default: return {MBID_OK};
  }
}

QMessageBox::StandardButton QtButton(int id) {
  switch (id) {
    case MBID_OK: return QMessageBox::Ok;
    case MBID_CANCEL: return QMessageBox::Cancel;
    case MBID_ABORT: return QMessageBox::Abort;
    case MBID_RETRY: return QMessageBox::Retry;
    case MBID_IGNORE: return QMessageBox::Ignore;
    case MBID_YES: return QMessageBox::Yes;
    case MBID_NO: return QMessageBox::No;
    case MBID_ENTER: return QMessageBox::Ok;
    default: return QMessageBox::NoButton;
  }
}

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
MessageBoxButtonTexts& CurrentButtonTexts() {
  static MessageBoxButtonTexts texts;
  return texts;
}

// The program's text of a button, "~" turned into Qt's mnemonic mark ("&" itself doubled).
void ApplyButtonText(QAbstractButton* button, int id, const MessageBoxButtonTexts& texts) {
  if (!button || !texts) return;
  const std::string text = texts(id);
  if (text.empty()) return;
  QString shown;
  for (const QChar c : detail::ToQt(text)) {
    if (c == u'~') shown += u'&';
    else if (c == u'&') shown += QStringLiteral("&&");
    else shown += c;
  }
  button->setText(shown);
}

// A box that, when asked to, takes Escape and its window's Close as "nothing chosen": Qt's own
// box clicks its No button for both when it has no Cancel button.
class QtBox final : public QMessageBox {
 public:
  QtBox(QWidget* parent, bool escapeCancels) : QMessageBox(parent), m_escapeCancels(escapeCancels) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (m_escapeCancels && event->matches(QKeySequence::Cancel)) {
      reject();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  // Qt sizes a box by its text and buttons, and sizes it again each time it is laid out (a window
  // system lays a shown box out again once its frame is mapped); a short question under a long
  // caption leaves the window frame too narrow for the caption, which it then cuts somewhere in
  // the middle. Each time, the box is made wide enough for its whole caption; a caption wider
  // than the screen allows keeps its beginning and ends in an ellipsis.
  bool event(QEvent* event) override {
    const bool handled = QMessageBox::event(event);
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::LayoutRequest:
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::ScreenChangeInternal:
        FitCaption();
        break;
      default:
        break;
    }
    return handled;
  }
  void FitCaption() {
    if (!isVisible()) return;
    const int widest = (screen() != nullptr ? screen()->availableGeometry().width() : 1024) * 9 / 10;
    if (m_caption.isNull()) m_caption = windowTitle();
    int needed = TitleBarRoom(font(), m_caption);
    if (needed > widest) {
      QFont bold = font();
      bold.setBold(true);
      setWindowTitle(QFontMetrics(bold).elidedText(m_caption, Qt::ElideRight, widest - TitleBarRoom(font(), QString())));
      needed = widest;
    }
    if (width() < needed) setFixedSize(needed, height());
  }
  void closeEvent(QCloseEvent* event) override {
    if (m_escapeCancels) {
      QDialog::closeEvent(event);  // rejects without a button
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  bool m_escapeCancels;
  QString m_caption;  // the whole caption, before any cut to the screen's width
};

int ShowQtBox(const MessageBoxRequest& request) {
  MessageBoxButtonTexts texts;
  {
    std::lock_guard lock(SinkMutex());
    texts = CurrentButtonTexts();
  }
  const bool escapeCancels = (request.style & MB_ESCAPECANCELS) != 0;
  QtBox box(IsWindow(request.owner) ? request.owner->window() : nullptr, escapeCancels);
  box.setWindowTitle(detail::ToQt(request.caption));
  box.setText(detail::ToQt(request.text));
  box.setTextFormat(Qt::PlainText);
  switch (request.style & 0x00F0) {
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  const std::vector<int> ids = ButtonsOf(request.style);
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (int id : ids) {
    QAbstractButton* b = id == MBID_ENTER ? box.addButton(QStringLiteral("Enter"), QMessageBox::AcceptRole)
                                          : box.addButton(QtButton(id));
    ApplyButtonText(b, id, texts);
    buttons.emplace_back(b, id);
  }
  if ((request.style & MB_HELP) != 0) {
    QAbstractButton* help = box.addButton(QMessageBox::Help);
    ApplyButtonText(help, MBID_HELP, texts);
    buttons.emplace_back(help, MBID_HELP);
  }
  const size_t def = std::min<size_t>((request.style & 0x0F00) >> 8, ids.size() - 1);
  box.setDefaultButton(static_cast<QPushButton*>(buttons[def].first));
  // System-modal boxes hold the whole program; others their owner's window only.
  box.setWindowModality((request.style & MB_SYSTEMMODAL) || !box.parentWidget() ? Qt::ApplicationModal
                                                                                   : Qt::WindowModal);
  box.exec();
  for (const auto& [button, id] : buttons) {
    if (box.clickedButton() == button) return id;
  }
  // Closed without a button: the box's escape answer.
  if (escapeCancels) return MBID_CANCEL;
  for (int id : {MBID_CANCEL, MBID_NO}) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return id;
  }
  return ids.front();
}

int StandardSink(const MessageBoxRequest& request) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return MBID_ERROR;
  if (QThread::currentThread() == app->thread()) return ShowQtBox(request);
  int answer = MBID_ERROR;
  QMetaObject::invokeMethod(app, [&] { answer = ShowQtBox(request); }, Qt::BlockingQueuedConnection);
  return answer;
}

MessageBoxSink& CurrentSink() {
  static MessageBoxSink sink = StandardSink;
  return sink;
}

}  // namespace

int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, int windowId, unsigned style) {
  MessageBoxSink sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = CurrentSink();
  }
  MessageBoxRequest request;
  request.owner = owner;
  request.text = std::string(text);
  request.caption = std::string(caption);
  request.windowId = windowId;
  request.style = style;
  return sink(request);
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard lock(SinkMutex());
  MessageBoxSink previous = std::move(CurrentSink());
  CurrentSink() = sink ? std::move(sink) : MessageBoxSink(StandardSink);
  return previous;
}

void SetMessageBoxButtonTexts(MessageBoxButtonTexts texts) {
  std::lock_guard lock(SinkMutex());
  CurrentButtonTexts() = std::move(texts);
}

int DefaultMessageBoxAnswer(unsigned style) {
  const std::vector<int> ids = ButtonsOf(style);
  const size_t def = std::min<size_t>((style & 0x0F00) >> 8, ids.size() - 1);
  return ids[def];
}

}  // namespace gw
