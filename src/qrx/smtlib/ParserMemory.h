// Memory of the generated SMT-LIB grammars that must not outlive a parse
// ended by an exception: the blocks of the parser stack, and recycled
// slots for the semantic values a grammar builds.
//
//   qrx::ParserStacks stacks;          // YYMALLOC / YYFREE of a grammar
//   void* block = stacks.alloc(4096);  // freed by release() or the destructor
//
//   qrx::ValueSlots<std::string> texts;
//   std::string* t = texts.take();     // an empty string
//   texts.give(t);                     // back for reuse
//   texts.clear();                     // every slot, given back or not
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <vector>

namespace qrx {

class ParserStacks {
public:
  ParserStacks() = default;
  ~ParserStacks() { release(); }
  ParserStacks(const ParserStacks&) = delete;
  ParserStacks& operator=(const ParserStacks&) = delete;

  // A block of bytes, or null when there is no memory.
  void* alloc(std::size_t bytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) return nullptr;
    try {
      blocks_.push_back(block);
    } catch (...) {
      std::free(block);
      return nullptr;
    }
    return block;
  }
  void free(void* block) {
    auto it = std::find(blocks_.begin(), blocks_.end(), block);
    if (it != blocks_.end()) blocks_.erase(it);
    std::free(block);
  }
  // Frees every block still held.
  void release() {
    for (void* block : blocks_)
      std::free(block);
    blocks_.clear();
  }

private:
  std::vector<void*> blocks_;
};

// Slots of values of type T (a string or a vector): a slot given back is
// emptied and handed out again, so a long input keeps only the values
// still on the parser stack.
template <class T> class ValueSlots {
public:
  T* take() {
    if (free_.empty()) return &slots_.emplace_back();
    T* slot = free_.back();
    free_.pop_back();
    return slot;
  }
  void give(T* slot) {
    // A large slot gives its memory back instead of keeping it for reuse.
    if (slot->capacity() > kKeptCapacity)
      T().swap(*slot);
    else
      slot->clear();
    free_.push_back(slot);
  }
  void clear() {
    free_.clear();
    slots_.clear();
  }

private:
  static constexpr std::size_t kKeptCapacity = 256;
  std::deque<T> slots_;
  std::vector<T*> free_;
};

} // namespace qrx
