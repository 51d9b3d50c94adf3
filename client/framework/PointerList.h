// CPointerList: the client's doubly linked list of untyped pointers (scheduled actions, alarm
// records, running log-file transfers). The list owns its nodes and never the data they point
// to: removing a node or destroying the list leaves the data alone.
//
// A Position names one node of one list; the end position (no node) stands for "none".
// Removing a node makes every position of that node stale. Not thread-safe: one thread (the
// client's GUI thread) at a time.
#pragma once

class CPointerList {
  struct Node {
    Node* previous = nullptr;
    Node* next = nullptr;
    void* data = nullptr;
  };

 public:
  class Position {
   public:
    Position() = default;
    bool IsEnd() const { return m_node == nullptr; }
    // The node's data pointer; null at the end position.
    void* Data() const { return m_node ? m_node->data : nullptr; }
    // The next (previous) node's position; the end position after the last (before the first).
    Position Next() const { return Position(m_list, m_node ? m_node->next : nullptr); }
    Position Previous() const { return Position(m_list, m_node ? m_node->previous : nullptr); }
    friend bool operator==(const Position&, const Position&) = default;

   private:
    friend class CPointerList;
    Position(const CPointerList* list, Node* node) : m_list(list), m_node(node) {}
    const CPointerList* m_list = nullptr;
    Node* m_node = nullptr;
  };

  CPointerList() = default;
  ~CPointerList();
  CPointerList(const CPointerList&) = delete;
  CPointerList& operator=(const CPointerList&) = delete;

  int IsEmpty() const { return m_count == 0; }
  int GetCount() const { return m_count; }
  // Where iteration starts: the first node (the end position for an empty list).
  Position GetHeadPosition() const { return Position(this, m_first); }
  Position GetTailPosition() const { return Position(this, m_last); }

  // The node with 0-based index i; the end position when i is negative or not below the count.
  Position FindIndex(int i) const;
  // The new node's position; the end position (list unchanged) when no node can be allocated.
  Position AddTail(void* data);
  Position AddHead(void* data);
  // Unlinks and frees the node (not its data). The end position or a position of another
  // list changes nothing.
  void RemoveAt(Position position);
  // The first node's data, the node freed; null (nothing changed) for an empty list.
  void* RemoveHead();

 private:
  Node* m_first = nullptr;
  Node* m_last = nullptr;
  int m_count = 0;
};
