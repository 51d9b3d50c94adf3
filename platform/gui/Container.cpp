/*
 * Implements a list or tree control on top of QTreeWidget. Every row or tree node is a Record that
 * holds its own cells by 1-based column and registers itself in the container's m_records, so each
 * public call first checks Contains and refuses records that are not, or no longer, live. The
 * Delegate opens, commits and closes in-place editors through BeginEdit, CommitEdit and
 * EditorClosed, which send the owner the begin, change and end notices. It also paints separators
 * and source emphasis and sizes wrapping rows. HoldRedraw groups cell changes into one dataChanged
 * notice when the hold is released.
 */
#include "platform/gui/Container.h"

#include "platform/gui/Message.h"
#include "platform/gui/detail/Window_p.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace gw {

using detail::ToQt;

namespace {

// Kept in the item's own data for column 0, so Record::data answers it through its default branch.
constexpr int kSourceRole = Qt::UserRole + 3;  // source emphasis

// Horizontal centre wins over right. Vertical centre is the default when neither flag is set, and
// CFA_BOTTOM overrides both: CFA_VCENTER | CFA_BOTTOM gives AlignBottom.
Qt::Alignment AlignmentOf(unsigned attributes) {
  Qt::Alignment a = (attributes & CFA_CENTER) ? Qt::AlignHCenter : (attributes & CFA_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  a |= (attributes & CFA_VCENTER) ? Qt::AlignVCenter : (attributes & CFA_TOP) ? Qt::AlignTop : Qt::AlignVCenter;
  if (attributes & CFA_BOTTOM) a = (a & ~Qt::AlignVertical_Mask) | Qt::AlignBottom;
  return a;
}

}  // namespace

// A record that leaves its container's list of live records when it is deleted, however that
// happens (a removed row, a parent removed with its children, the container cleared). It keeps
// its cells itself and answers the view's questions from them: setting a cell stores one value
// and tells the view once, and the alignment always follows the column's attributes.
class Container::Record : public QTreeWidgetItem {
 public:
  // Registered before the view sees the record, so Contains holds for it from the first call.
  explicit Record(Container* container) : m_container(container) {
    setFlags(flags() | Qt::ItemIsEditable);
    m_container->m_records.insert(this);
  }
  ~Record() override { m_container->m_records.erase(this); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  // Column is 1-based and must be at least 1, which SetCell checks. Setting column 4 of a record
  // with one cell grows m_cells to four, and the new middle ones are empty.
  void SetValue(int column, const CellValue& value) {
    const size_t c = static_cast<size_t>(column - 1);
    if (m_cells.size() <= c) m_cells.resize(c + 1);
    m_cells[c] = value;
  }
  // Checked together with the column's attributes by IsEditable, so a read-only record blocks
  // editing in every column.
  bool readOnly = false;

  const CellValue* Value(int column) const {
    const size_t c = static_cast<size_t>(column - 1);
    return column >= 1 && c < m_cells.size() ? &m_cells[c] : nullptr;
  }

  // Qt passes 0-based columns and the cells are 1-based, hence column + 1. Only text and long
  // values are displayed; a bitmap value shows only as the decoration.
  QVariant data(int column, int role) const override {
    if (column < 0) return QTreeWidgetItem::data(column, role);
    const CellValue* value = Value(column + 1);
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        if (!value) return {};
        if (const auto* text = std::get_if<std::string>(value)) return ToQt(*text);
        if (const auto* number = std::get_if<long>(value)) return QString::number(*number);
        return {};
      case Qt::DecorationRole:
        if (const auto* bitmap = value ? std::get_if<QPixmap>(value) : nullptr) return *bitmap;
        return {};
      case Qt::TextAlignmentRole:
        // Computed on each request, so new column attributes take effect at the next repaint
        // without touching any record.
        return static_cast<int>(AlignmentOf(m_container->ColumnDataAttributes(column + 1)));
      default:
        return QTreeWidgetItem::data(column, role);
    }
  }

 private:
  Container* m_container;
  std::vector<CellValue> m_cells;  // by column - 1; missing ones are empty
};

class Container::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(Container* container) : QStyledItemDelegate(container), m_container(container) {}

  // Returning null keeps the view from opening an editor, and OpenEdit then reports false.
  // m_editor is set before BeginEdit so IsEditing is already true while the owner handles the
  // begin notice.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!m_container->IsEditable(m_container->itemFromIndex(index), index.column() + 1)) return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    m_container->m_editor = editor;
    m_container->BeginEdit(m_container->itemFromIndex(index), index.column() + 1);
    return editor;
  }

  // The model is bypassed: the text goes through CommitEdit, where the owner may still refuse it.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    m_container->CommitEdit(m_container->itemFromIndex(index), index.column() + 1, line->text().toStdString());
  }

  // m_editor is cleared before Qt destroys the widget, so IsEditing turns false with the editor.
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    m_container->EditorClosed();
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  // A bitmap cell shows its bitmap as it is, also in a selected row (the style would tint it
  // with the highlight colour, as if the bitmap itself had changed).
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_container->IsColumnWrapping(index.column() + 1)) option->features |= QStyleOptionViewItem::WrapText;
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.userType() != QMetaType::QPixmap) return;
    const QPixmap pixmap = decoration.value<QPixmap>();
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    option->icon = icon;
  }

  // A wrapping column's cell is as high as its text's lines at the column's width.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only wrapping columns change the default; their width is fixed to the column's current
    // width.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!m_container->IsColumnWrapping(index.column() + 1)) return size;
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle* style = m_container->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, m_container) + 1;
    const int width = m_container->columnWidth(index.column());
    // The height 1 << 20 only gives word wrap room for any number of lines. For example, with a
    // font height of 15 and three wrapped lines the rectangle is 45 high, and the cell grows by
    // 30.
    const QRect lines = cell.fontMetrics.boundingRect(QRect(0, 0, std::max(1, width - 2 * margin), 1 << 20),
                                                      static_cast<int>(Qt::TextWordWrap | cell.displayAlignment),
                                                      cell.text);
    // The lines beyond the first, on the height the style gives a cell of one.
    size.setHeight(size.height() + std::max(0, lines.height() - cell.fontMetrics.height()));
    size.setWidth(width);
    return size;
  }

  // The lines are drawn after the base paint so they lie on top of the selection background. The
  // save/restore keeps the pen change out of later cells.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const unsigned attributes = m_container->ColumnDataAttributes(index.column() + 1);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    if (attributes & CFA_SEPARATOR) painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    if (attributes & CFA_HORZSEPARATOR) painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // The dotted rectangle spans the whole viewport width but is drawn only from column 0, so each
    // emphasised row gets one frame.
    if (index.column() == 0 && index.data(kSourceRole).toBool()) {
      QPen pen(option.palette.color(QPalette::Text));
      pen.setStyle(Qt::DotLine);
      painter->setPen(pen);
      const QRect row(0, option.rect.top(), m_container->viewport()->width() - 1, option.rect.height() - 1);
      painter->drawRect(row);
    }
    painter->restore();
  }

 private:
  Container* m_container;
};

// Uniform row heights stay on until a column wraps, and SetColumnWrapping switches them back when
// none does.
Container::Container(QWidget* parent, bool readOnly) : QTreeWidget(parent), m_readOnly(readOnly) {
  m_delegate = new Delegate(this);
  setItemDelegate(m_delegate);
  setIconSize(QSize(11, 11));
  setColumnCount(0);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                           : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setUniformRowHeights(true);
  SetView(View::Details);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &Container::OnSelectionChanged);
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { NotifyEnter(item); });
}

MResult Container::NotifyEnter(ContainerRecord* record) {
  NotifyRecordEnter notify{this, record};
  return detail::NotifyOwner(this, CN_ENTER, MpFromPtr(&notify));
}

Container::~Container() {
  // clear() deletes every record, and each destructor erases itself from m_records.
  clear();  // the records leave m_records while it still exists
}

// A tree needs at least one column to show its records. The header is hidden in tree view and
// shown otherwise.
void Container::SetView(View view) {
  m_view = view;
  if (view == View::Tree) {
    if (columnCount() < 1) SetColumnCount(1);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setHeaderHidden(true);
  } else {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setHeaderHidden(false);
  }
}

void Container::SetBitmapSize(int width, int height) { setIconSize(QSize(std::max(1, width), std::max(1, height))); }

// Columns can only be added: a smaller count, or more than 1000, gives false. The same count
// succeeds and changes nothing. Only the new columns get the default attributes and an empty
// title; existing columns keep theirs.
bool Container::SetColumnCount(int count) {
  if (count < columnCount() || count > 1000) return false;
  const int old = columnCount();
  setColumnCount(count);
  m_dataAttributes.resize(static_cast<size_t>(count), CFA_STRING | CFA_LEFT);
  m_titleAttributes.resize(static_cast<size_t>(count), CFA_LEFT | CFA_FITITLEREADONLY);
  for (int c = old; c < count; ++c) {
    headerItem()->setText(c, QString());
    header()->setSectionResizeMode(c, QHeaderView::Interactive);
    resizeColumnToContents(c);
  }
  return true;
}

bool Container::SetColumnTitle(int column, std::string_view text) {
  if (column < 1 || column > columnCount()) return false;
  headerItem()->setText(column - 1, ToQt(text));
  return true;
}

std::string Container::ColumnTitle(int column) const {
  if (column < 1 || column > columnCount()) return {};
  return headerItem()->text(column - 1).toStdString();
}

bool Container::SetColumnTitleBitmap(int column, const QPixmap& bitmap) {
  if (column < 1 || column > columnCount()) return false;
  headerItem()->setIcon(column - 1, QIcon(bitmap));
  return true;
}

bool Container::SetColumnWidth(int column, int pixels) {
  if (column < 1 || column > columnCount() || pixels < 0) return false;
  // A width of 0 means fit to contents.
  if (pixels == 0) resizeColumnToContents(column - 1);
  else setColumnWidth(column - 1, pixels);
  if (!m_wrapping.empty()) scheduleDelayedItemsLayout();  // the rows' heights follow the widths
  return true;
}

bool Container::SetColumnWrapping(int column, bool wrap) {
  if (column < 1 || column > columnCount()) return false;
  if (wrap) m_wrapping.insert(column);
  else m_wrapping.erase(column);
  // Rows may differ in height as soon as any column wraps.
  setUniformRowHeights(m_wrapping.empty());
  scheduleDelayedItemsLayout();
  return true;
}

bool Container::IsColumnWrapping(int column) const { return m_wrapping.count(column) != 0; }

int Container::ColumnWidth(int column) const {
  return column >= 1 && column <= columnCount() ? columnWidth(column - 1) : 0;
}

// The width a cell showing `text` would take with this view's style and font, without any column
// limit.
int Container::TextCellWidth(std::string_view text) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.text = detail::ToQt(text);
  option.rect = QRect();
  return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
}

bool Container::SetColumnAttributes(int column, unsigned data, unsigned title) {
  if (column < 1 || column > columnCount()) return false;
  const size_t i = static_cast<size_t>(column - 1);
  m_dataAttributes[i] = data;
  m_titleAttributes[i] = title;
  // Hiding follows CFA_INVISIBLE. The title alignment is set here once, while data cells read
  // their alignment from m_dataAttributes whenever they are painted.
  setColumnHidden(column - 1, data & CFA_INVISIBLE);
  headerItem()->setTextAlignment(column - 1, AlignmentOf(title));
  viewport()->update();  // the cells take the new alignment from the attributes
  return true;
}

unsigned Container::ColumnDataAttributes(int column) const {
  return column >= 1 && column <= columnCount() ? m_dataAttributes[static_cast<size_t>(column - 1)] : 0;
}

unsigned Container::ColumnTitleAttributes(int column) const {
  return column >= 1 && column <= columnCount() ? m_titleAttributes[static_cast<size_t>(column - 1)] : 0;
}

// `position` is 1-based, and anything outside 1..count appends. With 5 rows, position 0 or 7
// inserts at the end, and position 2 inserts before the current row 2. Returns the first new
// record, or null when count is not positive.
ContainerRecord* Container::InsertRows(int count, int position) {
  if (count <= 0) return nullptr;
  int at = position < 1 || position > topLevelItemCount() ? topLevelItemCount() : position - 1;
  ContainerRecord* first = nullptr;
  QList<QTreeWidgetItem*> rows;
  for (int i = 0; i < count; ++i) {
    auto* record = new Record(this);
    rows.push_back(record);
    if (!first) first = record;
  }
  insertTopLevelItems(at, rows);  // the model learns of them all at once
  return first;
}

ContainerRecord* Container::RowRecord(int row) const {
  return row >= 1 && row <= topLevelItemCount() ? topLevelItem(row - 1) : nullptr;
}

// Only top-level records have a row number; a child record or an unknown record gives 0.
int Container::RowOf(const ContainerRecord* record) const {
  if (!Contains(record) || record->parent()) return 0;
  return indexOfTopLevelItem(const_cast<ContainerRecord*>(record)) + 1;
}

bool Container::RemoveRows(int first, int last) {
  // `last` may run past the end and is cut to the row count: with 5 rows, RemoveRows(3, 99)
  // removes rows 3 to 5.
  if (first < 1 || last < first || first > topLevelItemCount()) return false;
  last = std::min(last, topLevelItemCount());
  const bool wasHeld = m_held;
  // A hold the caller already set is left in place, since HoldRedraw(false) would end it.
  if (!wasHeld) HoldRedraw(true);
  // The model removes the whole range in one step; one row at a time is the fallback.
  if (!model()->removeRows(first - 1, last - first + 1)) {
    // Removal goes from the end so the rows still to remove keep their index.
    for (int row = last; row >= first; --row) delete takeTopLevelItem(row - 1);
  }
  if (!wasHeld) HoldRedraw(false);
  return true;
}

bool Container::RemoveRecord(ContainerRecord* record) {
  if (!Contains(record)) return false;
  delete record;
  return true;
}

void Container::RemoveAll() { clear(); }

// With no `after`, the record goes first under its parent. `after` must be a live record with the
// same parent.
ContainerRecord* Container::InsertRecord(ContainerRecord* parent, ContainerRecord* after, std::string_view text) {
  if (parent && !Contains(parent)) return nullptr;
  if (after && (!Contains(after) || after->parent() != parent)) return nullptr;
  auto* record = new Record(this);
  if (parent) {
    parent->insertChild(after ? parent->indexOfChild(after) + 1 : 0, record);
  } else {
    insertTopLevelItem(after ? indexOfTopLevelItem(after) + 1 : 0, record);
  }
  SetCell(record, 1, std::string(text));
  return record;
}

ContainerRecord* Container::AppendRecord(ContainerRecord* parent, std::string_view text) {
  if (parent && !Contains(parent)) return nullptr;
  const int count = parent ? parent->childCount() : topLevelItemCount();
  // The current last child (or last top-level record) becomes `after`, so the new record is placed
  // at the end.
  ContainerRecord* last = count == 0 ? nullptr : (parent ? parent->child(count - 1) : topLevelItem(count - 1));
  return InsertRecord(parent, last, text);
}

bool Container::SetRecordText(ContainerRecord* record, std::string_view text) {
  if (!Contains(record)) return false;
  return SetCell(record, 1, std::string(text));
}

std::string Container::RecordText(const ContainerRecord* record) const { return CellText(record, 1); }

bool Container::Expand(ContainerRecord* record, bool expanded) {
  if (!Contains(record)) return false;
  record->setExpanded(expanded);
  return true;
}

bool Container::Contains(const ContainerRecord* record) const { return record && m_records.count(record) != 0; }

bool Container::SetCell(ContainerRecord* record, int column, const CellValue& value) {
  // Column 1 is accepted even when there are no columns yet; the next line then creates that
  // column.
  if (!Contains(record) || column < 1 || column > std::max(1, columnCount())) return false;
  if (columnCount() < 1) SetColumnCount(1);
  static_cast<Record*>(record)->SetValue(column, value);
  CellChanged(record, column);
  return true;
}

CellValue Container::Cell(const ContainerRecord* record, int column) const {
  if (!Contains(record) || column < 1 || column > columnCount()) return {};
  const CellValue* value = static_cast<const Record*>(record)->Value(column);
  return value ? *value : CellValue();
}

std::string Container::CellText(const ContainerRecord* record, int column) const {
  if (!Contains(record) || column < 1 || column > columnCount()) return {};
  const CellValue* value = static_cast<const Record*>(record)->Value(column);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string();
}

void Container::CellChanged(ContainerRecord* record, int column) {
  // Redraws are off while held, so one notice at release replaces all of them.
  if (m_held) {
    m_changedWhileHeld = true;  // told once, when the redraw is released
    return;
  }
  const QModelIndex index = indexFromItem(record, column - 1);
  if (index.isValid()) emit model()->dataChanged(index, index);
}

ContainerRecord* Container::SelectedRecord() const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  return items.isEmpty() ? nullptr : items.front();
}

bool Container::SelectRecord(ContainerRecord* record, bool select) {
  if (!Contains(record)) return false;
  if (select) {
    // Rows selects the whole row, and ClearAndSelect keeps the single-record selection.
    setCurrentItem(record, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToItem(record);
  } else {
    record->setSelected(false);
  }
  return true;
}

bool Container::SelectRecordLater(ContainerRecord* record) {
  if (!Contains(record)) return false;
  // Runs once this call's event handling has finished. The record pointer is checked again because
  // it may have been deleted by then.
  QTimer::singleShot(0, this, [this, record] {
    if (Contains(record)) SelectRecord(record, true);  // unless it was removed meanwhile
  });
  return true;
}

bool Container::SetSourceEmphasis(ContainerRecord* record, bool on) {
  if (!Contains(record)) return false;
  record->setData(0, kSourceRole, on);
  viewport()->update();
  return true;
}

bool Container::HasSourceEmphasis(const ContainerRecord* record) const {
  return Contains(record) && record->data(0, kSourceRole).toBool();
}

// Every level is sorted separately by taking its items out, sorting them stably (ties keep their
// order) with compare(a, b) < 0, and putting them back. Selection signals are blocked, so the
// owner gets no emphasis notices for this, and the earlier selection is restored afterwards.
void Container::Sort(const std::function<int(const ContainerRecord*, const ContainerRecord*)>& compare) {
  if (!compare) return;
  ContainerRecord* selected = SelectedRecord();
  const QSignalBlocker block(selectionModel());
  std::function<void(QTreeWidgetItem*)> sortChildren = [&](QTreeWidgetItem* parent) {
    QList<QTreeWidgetItem*> items = parent->takeChildren();
    std::stable_sort(items.begin(), items.end(),
                     [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return compare(a, b) < 0; });
    parent->addChildren(items);
    for (QTreeWidgetItem* item : items) sortChildren(item);
  };
  QList<QTreeWidgetItem*> top;
  while (topLevelItemCount() > 0) top.push_back(takeTopLevelItem(0));
  std::stable_sort(top.begin(), top.end(),
                   [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return compare(a, b) < 0; });
  addTopLevelItems(top);
  for (QTreeWidgetItem* item : top) sortChildren(item);
  if (selected) setCurrentItem(selected, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Holds are not counted: one HoldRedraw(false) ends any number of HoldRedraw(true) calls.
void Container::HoldRedraw(bool hold) {
  m_held = hold;
  setUpdatesEnabled(!hold);
  if (hold) return;
  // The notice covers the top-level rows and every column.
  if (m_changedWhileHeld && topLevelItemCount() > 0 && columnCount() > 0) {
    // One notice for every cell set while held (the view sizes its rows from the first one).
    emit model()->dataChanged(model()->index(0, 0), model()->index(topLevelItemCount() - 1, columnCount() - 1));
  }
  m_changedWhileHeld = false;
  viewport()->update();
}

// The y values are measured from the widget's bottom edge, and right and top are exclusive. For
// example, in a 200-high widget whose viewport covers y 20..199 and x 0..299, the result is {0, 0,
// 300, 180}.
Rect Container::QueryViewportRect() const {
  const QRect v = viewport()->geometry();
  return {v.left(), height() - 1 - v.bottom(), v.right() + 1, height() - v.top()};
}

// A column can never be edited in a read-only container, or when it is read-only, holds bitmaps or
// icons, or is invisible.
bool Container::IsEditable(int column) const {
  return !m_readOnly && column >= 1 && column <= columnCount() && !(ColumnDataAttributes(column) & CFA_FIREADONLY) &&
         !(ColumnDataAttributes(column) & (CFA_BITMAPORICON | CFA_INVISIBLE));
}

bool Container::IsEditable(const ContainerRecord* record, int column) const {
  return IsEditable(column) && !IsRecordReadOnly(record);
}

bool Container::SetRecordReadOnly(ContainerRecord* record, bool readOnly) {
  if (!Contains(record)) return false;
  static_cast<Record*>(record)->readOnly = readOnly;
  return true;
}

bool Container::IsRecordReadOnly(const ContainerRecord* record) const {
  return Contains(record) && static_cast<const Record*>(record)->readOnly;
}

// Returns whether an editor is really open, since the delegate may still refuse to create one.
bool Container::OpenEdit(ContainerRecord* record, int column) {
  if (!Contains(record) || !IsEditable(record, column)) return false;
  setCurrentItem(record, column - 1);
  editItem(record, column - 1);
  return IsEditing();
}

// Commit comes before close, so setModelData and CommitEdit see the editor's text before it is
// destroyed.
bool Container::CloseEdit() {
  if (!m_editor) return false;
  QWidget* editor = m_editor;
  emit m_delegate->commitData(editor);
  emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

bool Container::IsEditing() const { return !m_editor.isNull(); }

// The text at the start of the edit is kept for CommitEdit's notice; at the start, old and new are
// the same.
void Container::BeginEdit(ContainerRecord* record, int column) {
  m_editOldText = CellText(record, column);
  NotifyEdit notify{this, record, column, m_editOldText, m_editOldText};
  detail::NotifyOwner(this, CN_BEGINEDIT, MpFromPtr(&notify));
}

void Container::CommitEdit(ContainerRecord* record, int column, const std::string& text) {
  if (!Contains(record)) return;
  NotifyEdit notify{this, record, column, m_editOldText, text};
  // A return value of 0 from the owner means the change is refused and the cell keeps its text.
  if (detail::NotifyOwner(this, CN_REALLOCPSZ, MpFromPtr(&notify)) == 0) return;  // the owner kept the old text
  SetCell(record, column, text);
  detail::NotifyOwner(this, CN_ENDEDIT, MpFromPtr(&notify));
}

void Container::EditorClosed() { m_editor = nullptr; }

void Container::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  auto report = [this](const QItemSelection& selection, bool on) {
    QList<QTreeWidgetItem*> done;
    // A selection lists one index for each cell, so `done` keeps it to one notice per record.
    // Deselections are reported before selections.
    for (const QModelIndex& index : selection.indexes()) {
      QTreeWidgetItem* record = itemFromIndex(index);
      if (!record || done.contains(record)) continue;
      done.push_back(record);
      NotifyRecordEmphasis notify{this, record, CRA_SELECTED, on};
      detail::NotifyOwner(this, CN_EMPHASIS, MpFromPtr(&notify));
    }
  };
  report(deselected, false);
  report(selected, true);
}

void Container::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The record under the pointer, or null over empty space, is sent before the base class moves
    // the selection.
    QTreeWidgetItem* record = itemAt(event->position().toPoint());
    detail::NotifyOwner(this, CN_CONTEXTMENU, MpFromPtr(record));
  }
  QTreeWidget::mousePressEvent(event);
}

void Container::keyPressEvent(QKeyEvent* event) {
  // The keypad modifier is ignored, so the keypad's Enter counts as plain Enter.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // An open editor's Enter reaches here after the editor took it to end the edit; left to the
    // view, it would go on to the dialog and press its default button.
    const bool kept = IsEditing() || (currentItem() && NotifyEnter(currentItem()) != 0);
    if (kept) {
      event->accept();
    } else {
      event->ignore();
    }
    return;
  }
  if (plain && event->key() == Qt::Key_F2 && !IsEditing() && EditCurrentRecord()) {
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

bool Container::EditCurrentRecord() {
  ContainerRecord* record = currentItem();
  if (!Contains(record)) return false;
  // The current column is tried first, then the first editable column from the left.
  if (const int current = currentColumn() + 1; IsEditable(record, current)) return OpenEdit(record, current);
  for (int column = 1; column <= columnCount(); ++column) {
    if (IsEditable(record, column)) return OpenEdit(record, column);
  }
  return false;
}

void Container::focusInEvent(QFocusEvent* event) {
  // The owner is told of the focus change before the view handles it.
  detail::NotifyOwner(this, CN_SETFOCUS, MpFromPtr(static_cast<QWidget*>(this)));
  QTreeWidget::focusInEvent(event);
}

void Container::focusOutEvent(QFocusEvent* event) {
  detail::NotifyOwner(this, CN_KILLFOCUS, MpFromPtr(static_cast<QWidget*>(this)));
  QTreeWidget::focusOutEvent(event);
}

namespace detail {

QWidget* CreateContainerWidget(QWidget* parent, const ControlTemplate& spec) {
  auto* container = new Container(parent, spec.style.Has("readonly"));
  container->SetView(spec.style.Has("tree") ? Container::View::Tree : Container::View::Details);
  if (spec.style.Has("multiplesel")) container->setSelectionMode(QAbstractItemView::MultiSelection);
  // Checked after multiplesel, so extendedsel wins when a template gives both.
  if (spec.style.Has("extendedsel")) container->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return container;
}

}  // namespace detail
}  // namespace gw
