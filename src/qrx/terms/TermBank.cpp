// The term bank: term nodes from per-arity pools (larger terms one by
// one), hash-consing by symbol and child identifiers, the collection of
// unmarked terms youngest first, and the two texts of a term.
#include "qrx/terms/TermBank.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <ostream>

namespace qrx {

// Fixed-size nodes in malloc'd chunks of 1024, reused newest-freed first;
// chunks are released with the pool.
class TermBank::NodePool {
public:
  explicit NodePool(std::size_t node_size) : node_size_(node_size) {}
  ~NodePool() {
    while (chunks_ != nullptr) {
      void* prev = *static_cast<void**>(chunks_);
      std::free(chunks_);
      chunks_ = prev;
    }
  }
  void* take() {
    if (free_ == nullptr) {
      void* chunk = std::malloc(sizeof(void*) + kChunkNodes * node_size_);
      if (chunk == nullptr) throw std::bad_alloc();
      *static_cast<void**>(chunk) = chunks_;
      chunks_ = chunk;
      char* nodes = static_cast<char*>(chunk) + sizeof(void*);
      for (std::size_t i = 0; i < kChunkNodes; ++i)
        *reinterpret_cast<void**>(nodes + i * node_size_) =
            i + 1 < kChunkNodes ? nodes + (i + 1) * node_size_ : nullptr;
      free_ = nodes;
    }
    void* node = free_;
    free_ = *static_cast<void**>(node);
    return node;
  }
  void give_back(void* node) {
    *static_cast<void**>(node) = free_;
    free_ = node;
  }

private:
  static constexpr std::size_t kChunkNodes = 1024;
  std::size_t node_size_;  // bytes per node
  void* chunks_ = nullptr; // chunk list, newest first (first word links)
  void* free_ = nullptr;   // free nodes, through their first word
};

// A polynomial in a large odd multiplier over the symbol's and the
// children's identifiers, its high half folded in: distinct small
// identifier tuples get distinct hashes, so chains stay short even when
// millions of terms share a few symbols and a few thousand children (a
// shift-and-add combination of small identifiers collides massively).
std::uint64_t TermBank::Term_hash::operator()(const Term_* t) const {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = t->symbol_->get_id();
  const std::uint64_t n = t->get_arity();
  for (std::uint64_t i = 0; i < n; ++i)
    h = h * kMultiplier + t->get_child(i)->id_;
  return h ^ (h >> 32);
}

// Children of one bank are equal exactly when they are the same node.
bool TermBank::Term_eq::operator()(const Term_* a, const Term_* b) const {
  if (a->symbol_ != b->symbol_) return false;
  const std::uint64_t n = a->get_arity();
  for (std::uint64_t i = 0; i < n; ++i)
    if (a->get_child(i) != b->get_child(i)) return false;
  return true;
}

TermBank::TermBank() {
  for (std::size_t n = 0; n < 4; ++n)
    pools_[n] = std::make_unique<NodePool>(sizeof(Term_) + n * sizeof(const Term_*));
}

TermBank::~TermBank() {
  std::vector<const Term_*> all(terms_.begin(), terms_.end());
  terms_.clear();
  for (const Term_* t : all)
    release(t);
}

Term_* TermBank::allocate(unsigned long arity) {
  void* memory;
  if (arity < 4) {
    memory = pools_[arity]->take();
  } else {
    memory = std::malloc(sizeof(Term_) + arity * sizeof(const Term_*));
    if (memory == nullptr) throw std::bad_alloc();
  }
  return static_cast<Term_*>(memory);
}

void TermBank::release(const Term_* t) {
  const std::uint64_t arity = t->get_arity();
  void* memory = const_cast<Term_*>(t);
  if (arity < 4)
    pools_[arity]->give_back(memory);
  else
    std::free(memory);
}

Term_* Term_::construct(void* memory, const Symbol* symbol, const Term_* const* children) {
  Term_* node = new (memory) Term_(0, symbol);
  const std::uint64_t arity = symbol->get_arity();
  char* slots = static_cast<char*>(memory) + sizeof(Term_);
  for (std::uint64_t i = 0; i < arity; ++i)
    new (slots + i * sizeof(const Term_*)) const Term_*(children[i]);
  return node;
}

const Term_* TermBank::make_term(const Symbol* symbol, const Term_* const* children) {
  Term_* node = Term_::construct(allocate(symbol->get_arity()), symbol, children);
  std::pair<TermSet::iterator, bool> found;
  try {
    found = terms_.insert(node);
  } catch (...) {
    release(node);
    throw;
  }
  if (!found.second) {
    release(node);
    return *found.first;
  }
  node->id_ = next_id_++;
  return node;
}

std::uint64_t TermBank::remove_unseen(const std::vector<bool>& seen) {
  std::vector<const Term_*> doomed;
  std::uint64_t largest = 0;
  for (const Term_* t : terms_) {
    if (t->id_ < seen.size() && seen[t->id_])
      largest = std::max(largest, t->id_);
    else
      doomed.push_back(t);
  }
  std::sort(doomed.begin(), doomed.end(),
            [](const Term_* a, const Term_* b) { return a->id_ > b->id_; });
  for (const Term_* t : doomed) {
    terms_.erase(t);
    release(t);
  }
  next_id_ = largest + 1;
  return doomed.size();
}

std::string Term_::to_shallow_str() const {
  const std::uint64_t n = get_arity();
  if (n == 0) return symbol_->get_name();
  std::string text = "(";
  text += symbol_->get_name();
  for (std::uint64_t i = 0; i < n; ++i)
    text += " _";
  text += ')';
  return text;
}

std::string Term_::to_str() const {
  // An explicit stack of (term, next child) frames: deep terms need no
  // deep recursion.
  std::string text;
  std::vector<std::pair<const Term_*, std::uint64_t>> stack = {{this, 0}};
  while (!stack.empty()) {
    auto& [t, next] = stack.back();
    const std::uint64_t n = t->get_arity();
    if (n == 0) {
      text += t->symbol_->get_name();
      stack.pop_back();
      continue;
    }
    if (next == 0) {
      text += '(';
      text += t->symbol_->get_name();
    }
    if (next == n) {
      text += ")";
      stack.pop_back();
      continue;
    }
    text += " ";
    const Term_* child = t->get_child(next);
    ++next;
    stack.push_back({child, 0});
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, const Term_* t) {
  return out << t->to_shallow_str();
}

} // namespace qrx
