// The container of every variable collection: a singly linked list of value
// copies with a built-in cursor and 1-based positions. Nodes are pooled per
// element type, so inserting and removing on the hot path allocates nothing
// once the pool is warm.
#pragma once

#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "core/check.h"

namespace morvex {

// Ends the run with "# Error: List::<op>, Allocate error" and status 302.
[[noreturn]] void ListAllocateError(const char* operation);

template <class T>
class List {
 public:
  struct Node {
    Node* next;
    T value;
  };

  List() = default;
  List(const List& other) { CopyFrom(other); }
  List& operator=(const List& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  List(List&& other) noexcept { Swap(other); }
  List& operator=(List&& other) noexcept {
    if (this != &other) { Clear(); Swap(other); }
    return *this;
  }
  ~List() {
    Clear();
    std::memset(static_cast<void*>(this), 0xCC, sizeof(*this));
  }

  int NumberOfElements() const { return count_; }

  // First element; the cursor moves to the second node.
  T& Begin() {
    MORVEX_CHECK_NAMED(head_ != nullptr, "Begin!=0L", "list.h");
    cursor_ = head_->next;
    return head_->value;
  }

  // Element at the cursor, then one node on; null once past the end.
  T* Next() {
    if (cursor_ == nullptr) return nullptr;
    T* v = &cursor_->value;
    cursor_ = cursor_->next;
    return v;
  }

  // The n-th element (1..count, not checked); the cursor is left on it.
  T& Goto(int n) {
    Node* p = head_;
    for (int i = 1; i < n; ++i) p = p->next;
    cursor_ = p;
    return p->value;
  }
  // The n-th element (1..count, not checked); the cursor stays where it is.
  const T& Goto(int n) const {
    const Node* p = head_;
    for (int i = 1; i < n; ++i) p = p->next;
    return p->value;
  }

  // Inserts a copy at position n (1..count+1); -1 for a bad position.
  int InsertAt(int n, const T& value) {
    if (n < 1 || n > count_ + 1) return -1;
    Node* node = NewNode("InsertAt", value);
    if (n == 1) {
      node->next = head_;
      head_ = node;
      if (tail_ == nullptr) tail_ = node;
    } else if (n == count_ + 1) {
      node->next = nullptr;
      tail_->next = node;
      tail_ = node;
    } else {
      Node* prev = NodeAt(n - 1);
      node->next = prev->next;
      prev->next = node;
    }
    return ++count_;
  }

  // Appends a copy after the tail.
  int Add(const T& value) {
    Node* node = NewNode("Add", value);
    node->next = nullptr;
    // The link to set is chosen as an address (a conditional move), not by a
    // branch on whether the list is empty, which is hard to predict.
    Node** link = tail_ != nullptr ? &tail_->next : &head_;
    *link = node;
    tail_ = node;
    return ++count_;
  }

  // Unlinks and frees the node that holds `element` (a reference obtained from this list).
  int Remove(T* element) {
    MORVEX_CHECK_NAMED(element != nullptr, "Temp != 0L", "list.cpp");
    Node* prev = nullptr;
    Node* p = head_;
    while (p != nullptr && &p->value != element) { prev = p; p = p->next; }
    MORVEX_CHECK_NAMED(p != nullptr, "Temp != 0L", "list.cpp");
    Unlink(prev, p);
    return count_;
  }

  int RemoveAt(int n) {
    if (n < 1 || n > count_) return -1;
    Node* prev = n == 1 ? nullptr : NodeAt(n - 1);
    Unlink(prev, prev == nullptr ? head_ : prev->next);
    return count_;
  }

  int RemoveLast() {
    if (count_ == 0) return -1;
    return RemoveAt(count_);
  }

  void Clear() {
    Node* p = head_;
    while (p != nullptr) {
      Node* next = p->next;
      FreeNode(p);
      p = next;
    }
    head_ = tail_ = cursor_ = nullptr;
    count_ = 0;
  }

  int CopyFrom(const List& other) {
    Clear();
    for (Node* p = other.head_; p != nullptr; p = p->next) Add(p->value);
    return count_;
  }

  // Copy of the first element whose key value is strictly the smallest below 1e10;
  // the first element when none is below.
  template <class K>
  T FindMin(double (*fMatch)(const T&, const K&), const K& key) {
    MORVEX_CHECK_NAMED(head_ != nullptr, "Begin!=0L", "list.h");
    double best = 1e10;
    Node* found = head_;
    for (Node* p = head_; p != nullptr; p = p->next) {
      const double v = fMatch(p->value, key);
      if (v < best) { best = v; found = p; }
    }
    return found->value;
  }

  // Selection sort: ascending for Order +1 (stable), descending for -1 (ties reversed).
  template <class K>
  int Sort(double (*fMatch)(const T&, const K&), const K& key, int Order) {
    MORVEX_CHECK_NAMED(Order == 1 || Order == -1, "Order==1 || Order ==-1", "list.cpp");
    MORVEX_CHECK_NAMED(fMatch != nullptr, "fMatch != 0L", "list.cpp");
    if (count_ == 0) return 0;
    Node* newHead = nullptr;
    Node* newTail = nullptr;
    int n = 0;
    while (head_ != nullptr) {
      double best = 1e30;
      Node* bestPrev = nullptr;
      Node* bestNode = nullptr;
      Node* prev = nullptr;
      for (Node* p = head_; p != nullptr; prev = p, p = p->next) {
        const double v = fMatch(p->value, key);
        if (v < best) { best = v; bestNode = p; bestPrev = prev; }
      }
      // No value below the bound: keep the rest in list order.
      if (bestNode == nullptr) { bestNode = head_; bestPrev = nullptr; }
      if (bestPrev == nullptr) head_ = bestNode->next; else bestPrev->next = bestNode->next;
      if (tail_ == bestNode) tail_ = bestPrev;
      if (Order == 1) {
        bestNode->next = nullptr;
        if (newTail == nullptr) newHead = bestNode; else newTail->next = bestNode;
        newTail = bestNode;
      } else {
        bestNode->next = newHead;
        newHead = bestNode;
        if (newTail == nullptr) newTail = bestNode;
      }
      ++n;
    }
    head_ = newHead;
    tail_ = newTail;
    cursor_ = nullptr;
    count_ = n;
    return count_;
  }

  // Range-for over the elements in list order.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;
    explicit iterator(Node* p) : p_(p) {}
    T& operator*() const { return p_->value; }
    T* operator->() const { return &p_->value; }
    iterator& operator++() { p_ = p_->next; return *this; }
    bool operator!=(const iterator& o) const { return p_ != o.p_; }
    bool operator==(const iterator& o) const { return p_ == o.p_; }
   private:
    Node* p_;
  };
  iterator begin() const { return iterator(head_); }
  iterator end() const { return iterator(nullptr); }

  T& First() { return head_->value; }
  T& Last() { return tail_->value; }
  bool Empty() const { return count_ == 0; }

 private:
  Node* NodeAt(int n) const {
    Node* p = head_;
    for (int i = 1; i < n; ++i) p = p->next;
    return p;
  }

  void Unlink(Node* prev, Node* p) {
    if (prev == nullptr) head_ = p->next; else prev->next = p->next;
    if (tail_ == p) tail_ = prev;
    if (cursor_ == p) cursor_ = p->next;
    FreeNode(p);
    --count_;
  }

  void Swap(List& o) {
    std::swap(count_, o.count_);
    std::swap(head_, o.head_);
    std::swap(tail_, o.tail_);
    std::swap(cursor_, o.cursor_);
  }

  // Free nodes of this element type, reused before new memory is asked for.
  static Node*& Pool() {
    static Node* pool = nullptr;
    return pool;
  }

  static Node* NewNode(const char* operation, const T& value) {
    Node*& pool = Pool();
    void* raw;
    if (pool != nullptr) {
      raw = pool;
      pool = pool->next;
    } else {
      raw = ::operator new(sizeof(Node), std::nothrow);
      if (raw == nullptr) ListAllocateError(operation);
    }
    Node* node = static_cast<Node*>(raw);
    node->next = nullptr;
    ::new (static_cast<void*>(&node->value)) T(value);
    return node;
  }

  static void FreeNode(Node* node) {
    node->value.~T();
    // A freed record is filled with 0xCC so any use after removal shows.
    std::memset(static_cast<void*>(&node->value), 0xCC, sizeof(T));
    node->next = Pool();
    Pool() = node;
  }

  int count_ = 0;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  Node* cursor_ = nullptr;
};

}  // namespace morvex
