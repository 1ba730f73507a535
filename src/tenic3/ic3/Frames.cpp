/*
 * Decides whether one cube's literals all occur in another, and keeps proof obligations in a
 * binary heap. Frame cubes go through cheap rejections before the merge walk, which relies on both
 * literal lists being sorted. The heap stores plain pointers and frees none of them.
 */
#include "tenic3/ic3/Frames.h"

#include "tenic3/aig/AigManager.h"

#include <utility>

namespace tenic3 {

namespace {

// The merge walk over two cubes sorted by aig_lt: true when every literal of
// a occurs in b. A literal of a whose node is smaller than b's current one
// cannot occur further on.
bool sorted_subsumes(const Cube& a, const Cube& b) {
  if (a.empty() || b.empty()) return a.empty();
  std::size_t i = 0;
  for (std::size_t j = 0; i < a.size() && j < b.size(); ++j) {
    // Opposite literals of one node match neither branch, so only b advances; a's literal then
    // stays unmatched and the result is false.
    if (a[i] == b[j])
      ++i;
    else if (AigManager::aig_id(a[i]) < AigManager::aig_id(b[j]))
      return false;
  }
  return i == a.size();
}

} // namespace

bool subsumes(const Cube& a, const Cube& b, bool sorted) {
  if (b.size() < a.size()) return false;
  if (sorted) return sorted_subsumes(a, b);
  if (a.empty()) return true;
  if (b.empty()) return false;
  for (unsigned long x : a) {
    bool found = false;
    for (unsigned long y : b)
      if (x == y) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

// Node ids fold modulo 64, so ids 3 and 67 share bit 3 and signs are ignored.
std::uint64_t cube_signature(const Cube& cube) {
  std::uint64_t s = 0;
  for (unsigned long l : cube)
    s |= std::uint64_t{1} << (AigManager::aig_id(l) & 63U);
  return s;
}

bool FrameCube::subsumes(const FrameCube& other) const {
  if (lits.size() > other.lits.size() || abstraction != other.abstraction) return false;
  // A bit missing from the other signature proves a node is missing there; passing proves nothing,
  // so the walk still decides.
  if ((signature & ~other.signature) != 0) return false;
  return sorted_subsumes(lits, other.lits);
}

// Counts this obligation as well, so one without a successor has length 1.
unsigned ProofObligation::length() const {
  unsigned n = 0;
  for (const ProofObligation* p = this; p; p = p->next)
    ++n;
  return n;
}

void ProofObligationQueue::push(ProofObligation* po) {
  heap_.push_back(po);
  std::size_t i = heap_.size() - 1;
  while (i > 0) {
    std::size_t parent = (i - 1) / 2;
    if (!before(heap_[i], heap_[parent])) break;
    std::swap(heap_[i], heap_[parent]);
    i = parent;
  }
}

ProofObligation* ProofObligationQueue::pop() {
  // The queue must not be empty here, as front() would be undefined.
  ProofObligation* result = heap_.front();
  heap_.front() = heap_.back();
  heap_.pop_back();
  std::size_t i = 0, n = heap_.size();
  for (;;) {
    // Picks whichever of the node and its children comes first, so a swap leaves the new parent
    // correctly placed above both.
    std::size_t best = i, l = 2 * i + 1, r = l + 1;
    if (l < n && before(heap_[l], heap_[best])) best = l;
    if (r < n && before(heap_[r], heap_[best])) best = r;
    if (best == i) break;
    std::swap(heap_[i], heap_[best]);
    i = best;
  }
  return result;
}

} // namespace tenic3
