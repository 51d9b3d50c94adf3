// The items of list boxes and combo boxes, through one set of functions for both. Indexes count
// from 0. GUI thread only. Every function answers false, LIT_NONE, 0 or an empty text for a
// window that is not a list box or combo box.
#pragma once

#include "platform/gui/Message.h"

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace gw {

int ListInsertItem(QWidget* list, int index, std::string_view text);  // LIT_END, LIT_SORTASCENDING
bool ListDeleteItem(QWidget* list, int index);
bool ListDeleteAll(QWidget* list);
int ListItemCount(const QWidget* list);
std::string ListItemText(const QWidget* list, int index);
bool ListSetItemText(QWidget* list, int index, std::string_view text);
// The first selected item after `after` (LIT_FIRST: from the start), or LIT_NONE.
int ListSelection(const QWidget* list, int after = LIT_FIRST);
// Selects or deselects an item; LIT_NONE with `select` false clears the selection.
bool ListSelectItem(QWidget* list, int index, bool select = true);
// The first item from `start` on (LIT_FIRST: from the start) whose text equals `text` (or,
// with `prefix`, begins with it); LIT_NONE when there is none.
int ListSearch(const QWidget* list, std::string_view text, bool caseSensitive, bool prefix = false,
               int start = LIT_FIRST);
bool ListSetItemHandle(QWidget* list, int index, std::intptr_t handle);
std::intptr_t ListItemHandle(const QWidget* list, int index);

}  // namespace gw
