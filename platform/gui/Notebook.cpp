/*
 * Keeps an ordered vector of pages, each with its own area widget inside a stacked widget, and
 * rebuilds the tab bar from the pages that carry a major tab. m_top is the index of the page on
 * top, or -1 when none is. Inserts and deletes shift m_top so that it keeps naming the same page.
 * Turn is the one path that changes the top page: it syncs the stack, the current tab and the
 * arrow buttons, and can notify the owner. Rebuild recreates the tabs and calls Layout, and
 * m_rebuilding mutes the tab bar's currentChanged handler while the code sets the current tab
 * itself.
 */
#include "platform/gui/Notebook.h"

#include "platform/gui/Message.h"
#include "platform/gui/detail/Window_p.h"

#include <QEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace gw {
namespace {

// A tab bar whose tabs all take one size when one is set. The size is given through the tab
// size hints rather than a style sheet: a style sheet set a second time on the bar leaves its
// tabs in the application's font instead of the notebook's.
class MajorTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

  // The size takes effect when the tabs are next laid out; SetMajorTabSize follows this call with
  // Rebuild, which removes and re-adds every tab.
  void SetTabSize(int width, int height) { m_size = QSize(width, height); }

 protected:
  // Each dimension is replaced only when it is positive. For example, a size of (80, 0) makes
  // every tab 80 pixels wide while its height still fits its text.
  QSize tabSizeHint(int index) const override {
    QSize hint = QTabBar::tabSizeHint(index);
    if (m_size.width() > 0) hint.setWidth(m_size.width());
    if (m_size.height() > 0) hint.setHeight(m_size.height());
    return hint;
  }
  // Returning the full hint as the minimum keeps the bar from squeezing tabs below the set size,
  // or below their text, when space is short.
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

 private:
  QSize m_size;
};

}  // namespace

Notebook::Notebook(QWidget* parent) : QWidget(parent) {
  m_tabs = new MajorTabBar(this);
  m_tabs->setExpanding(false);
  m_tabs->setDrawBase(true);
  m_stack = new QStackedWidget(this);
  m_stack->setFrameShape(QFrame::StyledPanel);
  m_previous = new QToolButton(this);
  m_previous->setArrowType(Qt::LeftArrow);
  m_previous->setAutoRaise(true);
  m_next = new QToolButton(this);
  m_next->setArrowType(Qt::RightArrow);
  m_next->setAutoRaise(true);
  // Maps a tab index to a page by counting major-tab pages. With pages [tab A, plain, tab B], tab
  // 1 reaches page 2. No turn happens when the top page already lies in the chosen section, so a
  // page after the tab keeps its place.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
    // The guard is set while Rebuild or Turn rewrites the tabs; the bar reports -1 when it becomes
    // empty.
    if (m_rebuilding || tab < 0) return;
    // The first page of the tab's section.
    int seen = -1;
    for (size_t i = 0; i < m_pages.size(); ++i) {
      if (m_pages[i].majorTab && ++seen == tab) {
        if (static_cast<int>(i) != m_top && SectionOf(m_top) != tab) Turn(static_cast<int>(i), true);
        return;
      }
    }
  });
  connect(m_previous, &QToolButton::clicked, this, [this] {
    if (m_top > 0) Turn(m_top - 1, true);
  });
  connect(m_next, &QToolButton::clicked, this, [this] {
    if (m_top >= 0 && m_top + 1 < static_cast<int>(m_pages.size())) Turn(m_top + 1, true);
  });
  // With no pages yet, this hides the empty tab bar, disables both arrows and lays out the
  // children.
  Rebuild();
}

Notebook::~Notebook() = default;

// Linear search; an unknown id gives -1, and so does 0, since ids are handed out from m_nextId
// upward.
int Notebook::IndexOf(unsigned long page) const {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i].id == page) return static_cast<int>(i);
  }
  return -1;
}

// Counts the major tabs among pages 0..index. With pages [plain, tab, plain], index 2 gives 0 and
// index 0 gives -1.
int Notebook::SectionOf(int index) const {
  if (index < 0) return -1;
  int tab = -1;
  for (int i = 0; i <= index && i < static_cast<int>(m_pages.size()); ++i) {
    if (m_pages[static_cast<size_t>(i)].majorTab) ++tab;
  }
  return tab;
}

// First and Last ignore `page`; Next and Previous need a known page. With pages [1, 2, 3], Next of
// page 2 gives at = 2, between pages 2 and 3.
unsigned long Notebook::InsertPage(unsigned long page, Order order, bool majorTab) {
  int at = 0;
  switch (order) {
    case Order::First: at = 0; break;
    case Order::Last: at = static_cast<int>(m_pages.size()); break;
    case Order::Next:
    case Order::Previous: {
      const int i = IndexOf(page);
      if (i < 0) return 0;
      at = order == Order::Next ? i + 1 : i;
      break;
    }
  }
  Page p;
  p.id = m_nextId++;
  p.majorTab = majorTab;
  p.area = new QWidget;
  // The filter lets eventFilter refit the page window whenever the stack resizes this area.
  p.area->installEventFilter(this);
  m_stack->addWidget(p.area);
  m_pages.insert(m_pages.begin() + at, p);
  // Keeps m_top on the same page: with top 1 and an insert at 1, the top becomes 2. When m_top is
  // -1, -1 >= at never holds.
  if (m_top >= at) ++m_top;
  // The default raiseFirst brings the first page inserted into an empty notebook to the top
  // without a notification.
  Rebuild();
  return p.id;
}

bool Notebook::DeletePage(unsigned long page) {
  const int i = IndexOf(page);
  if (i < 0) return false;
  // Copied before erasing, since the area and window are still needed after the vector entry is
  // gone.
  Page p = m_pages[static_cast<size_t>(i)];
  m_pages.erase(m_pages.begin() + i);
  const bool wasTop = i == m_top;
  if (m_top > i) --m_top;
  // Setting m_top to -1 stops Rebuild(false) from raising page 0 and makes the notification's
  // previous page 0. With five pages and the last on top deleted, Turn(3) follows.
  if (wasTop) m_top = -1;
  m_stack->removeWidget(p.area);
  // The window is detached first so that deleting the area does not delete it along with its
  // children.
  if (p.window) p.window->setParent(nullptr);  // the page window belongs to its creator
  delete p.area;
  Rebuild(false);
  // The page after the deleted one comes up (the last page when it was the last); the
  // notification names no previous page, as that page is gone.
  if (wasTop && !m_pages.empty()) Turn(std::min(i, static_cast<int>(m_pages.size()) - 1), true);
  return true;
}

bool Notebook::SetPageWindow(unsigned long page, QWidget* window) {
  const int i = IndexOf(page);
  if (i < 0) return false;
  Page& p = m_pages[static_cast<size_t>(i)];
  // A replaced window is hidden but stays a child of its area; passing null just clears the page.
  if (p.window && p.window != window) p.window->hide();
  p.window = window;
  if (window) {
    window->setParent(p.area);
    // Fills the area now; later resizes are handled by eventFilter.
    window->setGeometry(0, 0, p.area->width(), p.area->height());
    if (auto* w = detail::AsWindow(window)) w->SyncAnchor();
    window->show();
  }
  return true;
}

QWidget* Notebook::PageWindow(unsigned long page) const {
  const int i = IndexOf(page);
  // QPointer gives null once the window has been destroyed elsewhere.
  return i < 0 ? nullptr : m_pages[static_cast<size_t>(i)].window.data();
}

bool Notebook::SetTabText(unsigned long page, std::string_view text) {
  const int i = IndexOf(page);
  if (i < 0) return false;
  m_pages[static_cast<size_t>(i)].tabText = std::string(text);
  // The text is stored for every page, but only pages with a major tab show it.
  Rebuild();
  return true;
}

std::string Notebook::TabText(unsigned long page) const {
  const int i = IndexOf(page);
  return i < 0 ? std::string() : m_pages[static_cast<size_t>(i)].tabText;
}

bool Notebook::HasMajorTab(unsigned long page) const {
  const int i = IndexOf(page);
  return i >= 0 && m_pages[static_cast<size_t>(i)].majorTab;
}

bool Notebook::TurnToPage(unsigned long page) {
  const int i = IndexOf(page);
  if (i < 0) return false;
  // Turns and notifies even when the page is already on top.
  Turn(i, true);
  return true;
}

unsigned long Notebook::TopPage() const {
  return m_top >= 0 && m_top < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(m_top)].id : 0;
}

std::vector<unsigned long> Notebook::Pages() const {
  std::vector<unsigned long> ids;
  for (const Page& p : m_pages) ids.push_back(p.id);
  return ids;
}

// Negative sizes are clamped to 0, which means fitting the text.
void Notebook::SetMajorTabSize(int width, int height) {
  m_tabWidth = std::max(0, width);
  m_tabHeight = std::max(0, height);
  static_cast<MajorTabBar*>(m_tabs)->SetTabSize(m_tabWidth, m_tabHeight);
  Rebuild(false);  // the tabs laid out afresh at the new size
}

void Notebook::Turn(int index, bool notify) {
  // Out-of-range indexes are ignored silently. `previous` is read before m_top changes, so the
  // notification carries both the old and the new page.
  if (index < 0 || index >= static_cast<int>(m_pages.size())) return;
  const unsigned long previous = TopPage();
  m_top = index;
  m_stack->setCurrentWidget(m_pages[static_cast<size_t>(index)].area);
  {
    // Prevents setCurrentIndex's currentChanged from running the tab handler again. Pages before
    // the first tab leave the tab selection as it was.
    m_rebuilding = true;
    const int tab = SectionOf(index);
    if (tab >= 0) m_tabs->setCurrentIndex(tab);
    m_rebuilding = false;
  }
  m_previous->setEnabled(m_top > 0);
  m_next->setEnabled(m_top + 1 < static_cast<int>(m_pages.size()));
  if (notify) {
    PageSelectNotify data{this, previous, TopPage()};
    detail::NotifyOwner(this, BKN_PAGESELECTED, MpFromPtr(&data));
  }
}

void Notebook::Rebuild(bool raiseFirst) {
  // The flag stays set across removeTab and addTab, whose currentChanged signals would otherwise
  // turn pages.
  m_rebuilding = true;
  while (m_tabs->count() > 0) m_tabs->removeTab(0);
  for (const Page& p : m_pages) {
    if (p.majorTab) m_tabs->addTab(detail::ToQtMnemonic(p.tabText));
  }
  const int tab = SectionOf(m_top);
  if (tab >= 0) m_tabs->setCurrentIndex(tab);
  m_rebuilding = false;
  if (raiseFirst && m_top < 0 && !m_pages.empty()) {
    // The first page inserted comes to the top without a notification, as no page was turned.
    Turn(0, false);
  }
  m_previous->setEnabled(m_top > 0);
  // The m_top >= 0 test keeps Next disabled while no page is on top; otherwise -1 + 1 < size would
  // enable it.
  m_next->setEnabled(m_top >= 0 && m_top + 1 < static_cast<int>(m_pages.size()));
  Layout();
}

void Notebook::Layout() {
  // The bar takes its hint height only when it has tabs. Zero hides it and gives the stack the
  // full height. For example, a 300-pixel widget with a 24-pixel bar leaves the stack 256 pixels
  // and puts the buttons at y 280.
  const int tabHeight = m_tabs->count() > 0 ? m_tabs->sizeHint().height() : 0;
  m_tabs->setGeometry(0, 0, width(), tabHeight);
  m_tabs->setVisible(tabHeight > 0);
  const int button = 20;
  const int pageHeight = std::max(0, height() - tabHeight - button);
  m_stack->setGeometry(0, tabHeight, width(), pageHeight);
  // Both 20-pixel arrows sit right-aligned under the stack, 2 pixels apart and 2 pixels from the
  // edge.
  m_previous->setGeometry(width() - 2 * button - 4, tabHeight + pageHeight, button, button);
  m_next->setGeometry(width() - button - 2, tabHeight + pageHeight, button, button);
}

void Notebook::resizeEvent(QResizeEvent*) { Layout(); }

// Refits the page window to its area on every area resize. The base call's result is returned, so
// the event still reaches the area.
bool Notebook::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    for (const Page& p : m_pages) {
      if (p.area == watched && p.window) p.window->setGeometry(0, 0, p.area->width(), p.area->height());
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace detail {

// The template is not consulted; every notebook starts empty.
QWidget* CreateNotebookWidget(QWidget* parent, const ControlTemplate&) { return new Notebook(parent); }

}  // namespace detail
}  // namespace gw
