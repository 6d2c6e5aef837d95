// ThreadFreeLists: per-thread lists of free memory blocks by size class, for allocators that hand
// the same blocks out again instead of going to the heap every time.
//
// Contract:
// - Pop(c) takes a block of class c from this thread's list, or nullptr when it is empty; Push(c, b)
//   puts one back and returns false (keeping nothing) once this thread's lists are gone, so the
//   caller frees the block itself. Classes are 0 .. Classes - 1; what a class means (its size) is
//   the caller's.
// - A block on a list is linked through its first bytes, so blocks must hold a pointer.
// - When a thread ends its lists are emptied through Release(block) and stay gone for that thread.
// - Each instantiation (Classes, Release) has lists of its own.
#pragma once

#include <cstddef>

namespace fl {

template <std::size_t Classes, void (*Release)(void*)>
class ThreadFreeLists {
 public:
  static void* Pop(std::size_t c) {
    if (gone_) return nullptr;
    Node*& head = lists_.heads[c];
    Node* b = head;
    if (b) head = b->next;
    return b;
  }
  static bool Push(std::size_t c, void* block) {
    if (gone_) return false;
    auto* b = static_cast<Node*>(block);
    b->next = lists_.heads[c];
    lists_.heads[c] = b;
    return true;
  }

 private:
  struct Node {
    Node* next;
  };
  struct Lists {
    Node* heads[Classes] = {};
    ~Lists() {
      gone_ = true;
      for (Node*& head : heads)
        while (Node* b = head) {
          head = b->next;
          Release(b);
        }
    }
  };
  static thread_local inline Lists lists_;
  static thread_local inline bool gone_ = false;
};

}  // namespace fl
