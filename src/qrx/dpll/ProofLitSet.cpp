// Copy-on-write literal sets of the proof rewriters.
#include "qrx/dpll/ProofLitSet.h"

#include <algorithm>
#include <iterator>

namespace qrx::proof {

using dpll::Lit;

void ProofLitSet::drop() {
  if (repr_ != nullptr && --repr_->shares == 0) delete repr_;
  repr_ = nullptr;
}

ProofLitSet& ProofLitSet::operator=(const ProofLitSet& o) {
  // This test also covers self-assignment, where drop() would free a representation held by this
  // set alone before it could be taken over.
  if (repr_ == o.repr_) return *this;
  drop();
  repr_ = o.repr_;
  if (repr_ != nullptr) ++repr_->shares;
  return *this;
}

bool ProofLitSet::detach_repr() {
  if (repr_ == nullptr) {
    repr_ = new Repr();
    return true;
  }
  if (repr_->shares == 1) return false;
  --repr_->shares;
  Repr* copy = new Repr();
  copy->lits = repr_->lits;
  repr_ = copy;
  return true;
}

// When l is absent, *pos is where it would be inserted; without a representation *pos is left
// unwritten.
bool ProofLitSet::do_find(Lit l, iterator* pos) const {
  if (repr_ == nullptr) return false;
  *pos = std::lower_bound(repr_->lits.begin(), repr_->lits.end(), l);
  return *pos != repr_->lits.end() && **pos == l;
}

bool ProofLitSet::find(Lit l) const {
  iterator pos;
  return do_find(l, &pos);
}

void ProofLitSet::insert(Lit l) {
  // Looking first keeps a no-op from copying shared storage. The position is searched again after
  // detaching, as a copy has its own iterators.
  if (find(l)) return;
  detach_repr();
  repr_->lits.insert(std::lower_bound(repr_->lits.begin(), repr_->lits.end(), l), l);
}

void ProofLitSet::erase(Lit l) {
  if (!find(l)) return;
  detach_repr();
  repr_->lits.erase(std::lower_bound(repr_->lits.begin(), repr_->lits.end(), l));
}

void ProofLitSet::insert(const ProofLitSet& other) {
  if (repr_ == nullptr) {
    *this = other;
    return;
  }
  if (repr_->lits.empty()) {
    if (repr_ != other.repr_) *this = other;
    return;
  }
  if (other.empty()) return;
  detach_repr();
  // The union needs a separate vector because the output of set_union must not overlap its inputs.
  std::vector<Lit> merged;
  merged.reserve(repr_->lits.size() + other.size());
  std::set_union(repr_->lits.begin(), repr_->lits.end(), other.begin(), other.end(),
                 std::back_inserter(merged));
  repr_->lits.swap(merged);
}

void ProofLitSet::intersect(const ProofLitSet& other, Lit pivot) {
  detach_repr();
  std::vector<Lit>& lits = repr_->lits;
  std::size_t j = 0;
  iterator o = other.begin(), oe = other.end();
  // Filters in place, with j never ahead of the read position. The pivot stays only if already
  // present: {2, 5, 8} with other {2, 9} and pivot 8 leaves {2, 8}.
  for (Lit l : lits) {
    while (o != oe && *o < l)
      ++o;
    if ((o != oe && *o == l) || l == pivot) lits[j++] = l;
  }
  lits.resize(j);
}

void ProofLitSet::clear() {
  if (empty()) return;
  detach_repr();
  repr_->lits.clear();
}

} // namespace qrx::proof
