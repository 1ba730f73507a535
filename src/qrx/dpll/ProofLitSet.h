// A sorted, duplicate-free set of CDCL literals whose storage is shared
// between copies until one of them changes (copy on write). The proof
// rewriters give every proof node such a set; most start as a copy or a
// union of a premise's set, which costs nothing until it is written.
//
//   qrx::proof::ProofLitSet a;
//   a.insert(lit);
//   qrx::proof::ProofLitSet b = a;   // shares a's literals
//   b.erase(lit);                    // b gets its own copy; a keeps lit
#pragma once

#include "qrx/dpll/Clause.h"

#include <cstdint>
#include <vector>

namespace qrx::proof {

class ProofLitSet {
public:
  using iterator = std::vector<dpll::Lit>::const_iterator;

  ProofLitSet() = default;
  ProofLitSet(const ProofLitSet& o) : repr_(o.repr_) {
    if (repr_ != nullptr) ++repr_->shares;
  }
  ProofLitSet& operator=(const ProofLitSet& o);
  ~ProofLitSet() { drop(); }

  // Makes the representation private; true when a new one was made.
  bool detach_repr();
  bool find(dpll::Lit l) const;
  bool do_find(dpll::Lit l, iterator* pos) const;
  void insert(dpll::Lit l);
  void insert(const ProofLitSet& other);
  void erase(dpll::Lit l);
  // own ∩ (other ∪ {pivot}).
  void intersect(const ProofLitSet& other, dpll::Lit pivot);
  void swap(ProofLitSet& o) { std::swap(repr_, o.repr_); }
  bool empty() const { return repr_ == nullptr || repr_->lits.empty(); }
  void clear();

  std::size_t size() const { return repr_ == nullptr ? 0 : repr_->lits.size(); }
  iterator begin() const { return repr_ == nullptr ? iterator() : repr_->lits.begin(); }
  iterator end() const { return repr_ == nullptr ? iterator() : repr_->lits.end(); }
  // Whether two sets share one representation (for tests of sharing).
  bool shares_with(const ProofLitSet& o) const { return repr_ != nullptr && repr_ == o.repr_; }

private:
  struct Repr {
    std::vector<dpll::Lit> lits;
    std::uint64_t shares = 1;
  };
  void drop();

  Repr* repr_ = nullptr;
};

} // namespace qrx::proof
