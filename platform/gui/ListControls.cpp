/*
 * Reads and changes the items of list boxes and combo boxes through one set of functions. Each
 * function tries the window as a QListWidget, then as a QComboBox, and otherwise answers false,
 * LIT_NONE, 0 or empty. Texts cross between std::string and QString on every call. For a combo box
 * the selection is its current index, so at most one item is selected. Each item's handle is an
 * integer kept as a qlonglong in the item's Qt::UserRole data.
 */
#include "platform/gui/ListControls.h"

#include "platform/gui/detail/Window_p.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace gw {

using detail::As;
using detail::ToQt;

// Returns the index the item landed at. Any index below 0 or above the count, other than
// LIT_SORTASCENDING, appends the item.
int ListInsertItem(QWidget* list, int index, std::string_view text) {
  const QString q = ToQt(text);
  if (auto* lb = As<QListWidget>(list)) {
    int at = index;
    // Sorted insertion goes after every item that compares equal or lower, ignoring case; with
    // ["apple", "Cherry"], "banana" passes "apple" and stops before "cherry", landing at 1.
    if (index == LIT_SORTASCENDING) {
      at = 0;
      while (at < lb->count() && QString::compare(lb->item(at)->text(), q, Qt::CaseInsensitive) <= 0) ++at;
    } else if (index < 0 || index > lb->count()) {
      at = lb->count();
    }
    lb->insertItem(at, q);
    return at;
  }
  if (auto* combo = As<QComboBox>(list)) {
    int at = index;
    if (index == LIT_SORTASCENDING) {
      at = 0;
      while (at < combo->count() && QString::compare(combo->itemText(at), q, Qt::CaseInsensitive) <= 0) ++at;
    } else if (index < 0 || index > combo->count()) {
      at = combo->count();
    }
    // Inserting into an empty list selects nothing and leaves the entry text as it stands.
    const QSignalBlocker block(combo);
    const int current = combo->currentIndex();
    const QString text = combo->currentText();
    combo->insertItem(at, q);
    if (current < 0) {
      combo->setCurrentIndex(-1);
      if (combo->isEditable()) combo->setEditText(text);
    }
    return at;
  }
  return LIT_NONE;
}

bool ListDeleteItem(QWidget* list, int index) {
  if (auto* lb = As<QListWidget>(list)) {
    if (index < 0 || index >= lb->count()) return false;
    // takeItem hands the item back to the caller, so it is deleted here.
    delete lb->takeItem(index);
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    if (index < 0 || index >= combo->count()) return false;
    combo->removeItem(index);
    return true;
  }
  return false;
}

bool ListDeleteAll(QWidget* list) {
  if (auto* lb = As<QListWidget>(list)) {
    lb->clear();
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    // clear() also empties an editable combo box's entry field, so its text is saved first and put
    // back.
    const QString text = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    if (combo->isEditable()) combo->setEditText(text);  // emptying the list leaves the entry text
    return true;
  }
  return false;
}

int ListItemCount(const QWidget* list) {
  if (auto* lb = As<QListWidget>(list)) return lb->count();
  if (auto* combo = As<QComboBox>(list)) return combo->count();
  return 0;
}

std::string ListItemText(const QWidget* list, int index) {
  if (auto* lb = As<QListWidget>(list)) {
    return index >= 0 && index < lb->count() ? lb->item(index)->text().toStdString() : std::string();
  }
  if (auto* combo = As<QComboBox>(list)) {
    return index >= 0 && index < combo->count() ? combo->itemText(index).toStdString() : std::string();
  }
  return {};
}

bool ListSetItemText(QWidget* list, int index, std::string_view text) {
  if (auto* lb = As<QListWidget>(list)) {
    if (index < 0 || index >= lb->count()) return false;
    lb->item(index)->setText(ToQt(text));
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    if (index < 0 || index >= combo->count()) return false;
    combo->setItemText(index, ToQt(text));
    return true;
  }
  return false;
}

int ListSelection(const QWidget* list, int after) {
  // The search starts one past `after`, and a negative start is clamped to 0.
  const int from = after == LIT_FIRST ? 0 : after + 1;
  if (auto* lb = As<QListWidget>(list)) {
    for (int i = std::max(0, from); i < lb->count(); ++i) {
      if (lb->item(i)->isSelected()) return i;
    }
    return LIT_NONE;
  }
  if (auto* combo = As<QComboBox>(list)) {
    // A combo box's one selection counts only when it lies at or past the start; with `after` 2
    // and current index 2 the answer is LIT_NONE.
    const int current = combo->currentIndex();
    return current >= std::max(0, from) ? current : LIT_NONE;
  }
  return LIT_NONE;
}

bool ListSelectItem(QWidget* list, int index, bool select) {
  if (auto* lb = As<QListWidget>(list)) {
    if (index == LIT_NONE && !select) {
      lb->clearSelection();
      return true;
    }
    if (index < 0 || index >= lb->count()) return false;
    // A single-selection list moves its current row and drops the old selection; in other modes
    // only this item's state changes, and any other selected items stay.
    if (select && lb->selectionMode() == QAbstractItemView::SingleSelection) {
      lb->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
      lb->item(index)->setSelected(select);
    }
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    if (!select) {
      // Deselecting an item other than the current one changes nothing and still reports success.
      if (index == LIT_NONE || index == combo->currentIndex()) combo->setCurrentIndex(-1);
      return true;
    }
    if (index < 0 || index >= combo->count()) return false;
    combo->setCurrentIndex(index);
    return true;
  }
  return false;
}

// Goes through ListItemCount and ListItemText, so both kinds of list and any other window (count
// 0, LIT_NONE) are handled alike. An empty `text` with `prefix` matches the first item searched.
int ListSearch(const QWidget* list, std::string_view text, bool caseSensitive, bool prefix, int start) {
  const QString q = ToQt(text);
  const int count = ListItemCount(list);
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = start == LIT_FIRST ? 0 : std::max(0, start); i < count; ++i) {
    const QString item = ToQt(ListItemText(list, i));
    if (prefix ? item.startsWith(q, cs) : item.compare(q, cs) == 0) return i;
  }
  return LIT_NONE;
}

bool ListSetItemHandle(QWidget* list, int index, std::intptr_t handle) {
  // Handles are widened to qlonglong for storage in QVariant and narrowed back in ListItemHandle.
  const QVariant v = QVariant::fromValue(static_cast<qlonglong>(handle));
  if (auto* lb = As<QListWidget>(list)) {
    if (index < 0 || index >= lb->count()) return false;
    lb->item(index)->setData(Qt::UserRole, v);
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    if (index < 0 || index >= combo->count()) return false;
    // setItemData without a role writes Qt::UserRole, the same role the list box branch uses.
    combo->setItemData(index, v);
    return true;
  }
  return false;
}

std::intptr_t ListItemHandle(const QWidget* list, int index) {
  if (auto* lb = As<QListWidget>(list)) {
    // An item never given a handle holds an invalid QVariant, which converts to 0, the same answer
    // as for a bad index.
    return index >= 0 && index < lb->count() ? static_cast<std::intptr_t>(lb->item(index)->data(Qt::UserRole).toLongLong())
                                             : 0;
  }
  if (auto* combo = As<QComboBox>(list)) {
    return index >= 0 && index < combo->count() ? static_cast<std::intptr_t>(combo->itemData(index).toLongLong()) : 0;
  }
  return 0;
}

}  // namespace gw
