/*
 * Links and unlinks the nodes of the untyped pointer list. An add allocates a node without
 * throwing and sets the far end pointer too when the list was empty. A removal relinks the
 * neighbours, or moves the head or tail, before freeing the node. The data pointers are never
 * freed.
 */
#include "client/framework/PointerList.h"

#include <new>

CPointerList::~CPointerList() {
  Node* node = m_first;
  while (node) {
    Node* next = node->next;
    delete node;
    node = next;
  }
}

CPointerList::Position CPointerList::FindIndex(int i) const {
  // FindIndex walks from the head, so it takes i steps.
  if (i < 0 || i >= m_count) return Position(this, nullptr);
  Node* node = m_first;
  while (i-- > 0) node = node->next;
  return Position(this, node);
}

CPointerList::Position CPointerList::AddTail(void* data) {
  // On allocation failure nothing is linked and the count stays as it was.
  Node* node = new (std::nothrow) Node{m_last, nullptr, data};
  if (!node) return Position(this, nullptr);
  if (m_last) m_last->next = node;
  else m_first = node;
  m_last = node;
  ++m_count;
  return Position(this, node);
}

CPointerList::Position CPointerList::AddHead(void* data) {
  Node* node = new (std::nothrow) Node{nullptr, m_first, data};
  if (!node) return Position(this, nullptr);
  if (m_first) m_first->previous = node;
  else m_last = node;
  m_first = node;
  ++m_count;
  return Position(this, node);
}

void CPointerList::RemoveAt(Position position) {
  Node* node = position.m_node;
  // A position from another list is ignored, so this list's head, tail and count stay consistent.
  if (!node || position.m_list != this) return;
  if (node->previous) node->previous->next = node->next;
  else m_first = node->next;
  if (node->next) node->next->previous = node->previous;
  else m_last = node->previous;
  --m_count;
  delete node;
}

void* CPointerList::RemoveHead() {
  Node* node = m_first;
  if (!node) return nullptr;
  m_first = node->next;
  if (m_first) m_first->previous = nullptr;
  else m_last = nullptr;
  --m_count;
  // The data pointer is read before the node is freed.
  void* data = node->data;
  delete node;
  return data;
}
