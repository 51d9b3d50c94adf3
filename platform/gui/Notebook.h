// The notebook control of a template ("notebook"): pages in order, each showing one window
// (usually a child dialog); a page may carry a major tab, and the pages after it without a tab
// belong to that tab's section. The tabs turn to the first page of their section, the arrow
// buttons to the previous and next page. Every turn (by the user or by TurnToPage) sends the
// owner WM_CONTROL(id, BKN_PAGESELECTED) with a PageSelectNotify. Page ids are never 0 and
// stay valid until the page is deleted. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

class QStackedWidget;
class QTabBar;
class QToolButton;

namespace gw {

class Notebook;

struct PageSelectNotify {
  Notebook* notebook = nullptr;
  unsigned long previousPage = 0;  // 0 when no page was on top
  unsigned long newPage = 0;
};

class Notebook : public QWidget {
 public:
  enum class Order { First, Last, Next, Previous };

  explicit Notebook(QWidget* parent);
  ~Notebook() override;
  Notebook(const Notebook&) = delete;
  Notebook& operator=(const Notebook&) = delete;

  // A new empty page placed relative to `page` (Next, Previous) or at an end (First, Last);
  // 0 when `page` is unknown.
  unsigned long InsertPage(unsigned long page, Order order, bool majorTab);
  bool DeletePage(unsigned long page);
  // The window shown on the page; it becomes a child of the notebook and fills the page area.
  bool SetPageWindow(unsigned long page, QWidget* window);
  QWidget* PageWindow(unsigned long page) const;
  bool SetTabText(unsigned long page, std::string_view text);
  std::string TabText(unsigned long page) const;
  bool HasMajorTab(unsigned long page) const;
  bool TurnToPage(unsigned long page);
  unsigned long TopPage() const;
  std::vector<unsigned long> Pages() const;  // in order
  // The size of every major tab, in pixels (0 lets the tab fit its text).
  void SetMajorTabSize(int width, int height);
  // The tab bar and arrow buttons, for tests and pictures.
  QTabBar* TabBar() const { return m_tabs; }
  QToolButton* NextButton() const { return m_next; }
  QToolButton* PreviousButton() const { return m_previous; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Page {
    unsigned long id = 0;
    bool majorTab = false;
    std::string tabText;
    QWidget* area = nullptr;  // holds the page window
    QPointer<QWidget> window;
  };
  int IndexOf(unsigned long page) const;
  // Tabs, buttons and layout after a change of pages; with `raiseFirst` the first page comes
  // up when none is on top.
  void Rebuild(bool raiseFirst = true);
  void Layout();
  void Turn(int index, bool notify);
  int SectionOf(int index) const;  // the tab index of a page, -1 before the first tab

  std::vector<Page> m_pages;
  unsigned long m_nextId = 1;
  int m_top = -1;
  QTabBar* m_tabs = nullptr;
  QStackedWidget* m_stack = nullptr;
  QToolButton* m_previous = nullptr;
  QToolButton* m_next = nullptr;
  int m_tabWidth = 0;
  int m_tabHeight = 0;
  bool m_rebuilding = false;
};

}  // namespace gw
