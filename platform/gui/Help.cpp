#include "platform/gui/Help.h"

#include "platform/gui/Resources.h"
#include "platform/gui/detail/Window_p.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace gw {
namespace {

class HelpViewer : public QWidget {
 public:
  explicit HelpViewer(const QString& title) {
    setWindowTitle(title);
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenLinks(false);
    layout->addWidget(m_browser);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Follow(url); });
  }

  bool Show(int panel, const QString& language) {
    auto path = ProgramResources().HelpPanelPath(panel);
    if (!path) return false;
    // The panel in the language asked for, where the program has it beside the panel itself.
    if (!language.isEmpty()) {
      const QFileInfo panelFile(*path);
      const QString translated =
          panelFile.path() + "/" + panelFile.completeBaseName() + "." + language + "." + panelFile.suffix();
      if (QFileInfo::exists(translated)) path = translated;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    m_browser->setSearchPaths({QFileInfo(*path).absolutePath()});
    m_browser->setHtml(QString::fromUtf8(file.readAll()));
    m_current = panel;
    m_language = language;
    show();
    activateWindow();
    return true;
  }

  int Current() const { return m_current; }

 protected:
  // Escape puts the help away as it ends a dialog; the window stays for the next request.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  void Follow(const QUrl& url) {
    if (url.scheme() == QLatin1String("panel")) {
      bool ok = false;
      const int id = url.path().toInt(&ok);
      if (ok) Show(id, m_language);
      return;
    }
    if (url.isRelative()) m_browser->setSource(url);  // another file beside the panels
  }

  QTextBrowser* m_browser = nullptr;
  int m_current = 0;
  QString m_language;  // the language the panels are shown in ("" for the panels as they stand)
};

QPointer<HelpViewer>& Instance() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

}  // namespace

bool CreateHelpInstance(std::string_view title) {
  if (Instance()) return true;
  if (!ProgramResources().HasHelp()) return false;
  Instance() = new HelpViewer(detail::ToQt(title));
  // A window handle like any other, so that its owner can place it.
  detail::RegisterLive(Instance().data());
  return true;
}

bool HelpInstanceExists() { return !Instance().isNull(); }

bool DisplayHelpPanel(int panelId, std::string_view language) {
  return Instance() && Instance()->Show(panelId, detail::ToQt(language));
}

int CurrentHelpPanel() { return Instance() ? Instance()->Current() : 0; }

QWidget* HelpWindow() { return Instance().data(); }

void DestroyHelpInstance() { delete Instance().data(); }

}  // namespace gw
