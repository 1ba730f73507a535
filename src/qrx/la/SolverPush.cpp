// Activating told constraints: bound pushes with their immediate conflicts
// and the constraints on the same variable that a push makes true.
#include "qrx/la/Solver.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace qrx::la {

bool Solver::push_constraint(int id) {
  const int kind = constraint(id).kind();
  ++num_pushed;
  switch (kind) {
  case RangeConstraint::LOWER:
    return push_lower_bound(id, nullptr, false);
  case RangeConstraint::EQUAL:
    return push_equal_bound(id);
  case RangeConstraint::UPPER:
    return push_upper_bound(id, nullptr, false);
  case RangeConstraint::DISEQ:
    return push_diseq_bound(id);
  default:
    std::abort();
  }
}

void Solver::set_conflict_proof(LaProof* p) {
  proof::release(conflict_proof);
  conflict_proof = p;
}

bool Solver::push_lower_bound(int id, const DNumber* bound, bool internal) {
  return push_bound(id, bound, internal, false);
}

bool Solver::push_upper_bound(int id, const DNumber* bound, bool internal) {
  return push_bound(id, bound, internal, true);
}

// One side of a push; the upper side is the mirror image of the lower.
// Internal pushes (temporary bounds of the disequality search and the model
// builder) leave the constraint's flags alone and derive no implications:
// their bound is not the constraint's, so nothing they would imply follows
// from the active constraints.
bool Solver::push_bound(int id, const DNumber* given, bool internal, bool upper) {
  if (inconsistent) {
    if (!internal) constraint_stack.emplace_back(id, -1);
    return false;
  }
  if (!initialized) initialize();
  RangeConstraint& r = constraints.find(id)->second;
  const int x = r.var;
  if (!internal) {
    r.flags &= static_cast<std::uint8_t>(~RangeConstraint::INACTIVE);
    if (deduction_level != 0 && r.has(RangeConstraint::IMPLIED)) {
      constraint_stack.emplace_back(id, -1);
      return true;
    }
  }
  // Signs that turn the upper side into the lower one: a bound b tightens
  // when sign·b exceeds sign·(the current bound of its side).
  const int sign = upper ? -1 : 1;
  const DNumber b = given != nullptr ? *given : r.bound;
  VariableBounds& vb = ensure_var_bounds(x);
  const DNumber& same = upper ? vb.top().upper : vb.top().lower;
  const DNumber& other = upper ? vb.top().lower : vb.top().upper;
  if (sign * DNumber::compare(b, same) <= 0) {
    if (!internal) constraint_stack.emplace_back(id, -1);
    return true;
  }
  if (sign * DNumber::compare(b, other) > 0) {
    const int o = upper ? vb.lower_reason() : vb.upper_reason();
    inconsistent = true;
    conflict.assign({o, id});
    if (proof_logging)
      set_conflict_proof(new LaComb(nullptr, get_or_create_hyp_proof(o, upper), nullptr,
                                    get_or_create_hyp_proof(id, !upper), 0, 0, 0));
    if (!internal) {
      r.flags |= RangeConstraint::INACTIVE;
      reopen(r);
      constraint_stack.emplace_back(id, -1);
    }
    return false;
  }
  if (upper)
    vb.entries.push_back(VariableBounds::Entry{id, true, vb.top().lower, b});
  else
    vb.entries.push_back(VariableBounds::Entry{id, false, b, vb.top().upper});
  bool changed = false;
  if (sign * DNumber::compare(values[x], b) < 0) {
    if (tableau.is_basic(x)) {
      mark_violated(x);
    } else {
      update(x, b, values);
      changed = true;
    }
  }
  if (!internal) constraint_stack.emplace_back(id, x);
  if (deduction_level != 0) {
    if (!internal) try_trivial_implications(id, constraints.find(id)->second, upper);
    if (changed && deduction_level >= 2)
      for (int row : tableau.column(x))
        touched_rows.insert(row);
  }
  return true;
}

bool Solver::push_equal_bound(int id) {
  if (push_lower_bound(id, nullptr, false)) return push_upper_bound(id, nullptr, false);
  constraint_stack.emplace_back(id, -1);
  return false;
}

bool Solver::push_diseq_bound(int id) {
  constraint_stack.emplace_back(id, -1);
  disequalities.push_back(id);
  return !inconsistent;
}

Solver::ImplicationRecord& Solver::new_implication(int id) {
  if (num_implications == implications.size()) implications.push_back(ImplicationRecord{});
  ImplicationRecord& rec = implications[num_implications++];
  rec.implied = id;
  rec.reasons.clear();
  rec.stack_height = constraint_stack.size();
  return rec;
}

void BoundIndex::insert(RangeConstraint* r, int id) {
  const std::size_t n = items.size();
  const std::size_t at = search(0, n, r->bound, true);
  const bool open = r->is_open();
  if (at < prefix) prefix = open ? at : prefix + 1;
  if (at > n - suffix) suffix = open ? n - at : suffix + 1;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), Item{r, id, open});
  r->rank = static_cast<std::uint32_t>(at);
}

void BoundIndex::erase(RangeConstraint& r) {
  const std::size_t at = locate(r);
  const std::size_t n = items.size();
  if (at < prefix) --prefix;
  if (at >= n - suffix) --suffix;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
}

std::size_t BoundIndex::relocate(RangeConstraint& r) const {
  std::size_t at = search(0, items.size(), r.bound, false);
  while (items[at].r != &r)
    ++at;
  r.rank = static_cast<std::uint32_t>(at);
  return at;
}

std::size_t BoundIndex::search(std::size_t from, std::size_t to, const DNumber& b,
                               bool strict) const {
  const auto first = items.begin() + static_cast<std::ptrdiff_t>(from);
  const auto at = std::partition_point(first, items.begin() + static_cast<std::ptrdiff_t>(to),
                                       [&](const Item& it) {
                                         const int c = DNumber::compare(it.r->bound, b);
                                         return strict ? c <= 0 : c < 0;
                                       });
  return static_cast<std::size_t>(at - items.begin());
}

std::size_t BoundIndex::bisect(const DNumber& b, bool strict) const {
  const std::size_t end = items.size() - suffix;
  return prefix >= end ? prefix : search(prefix, end, b, strict);
}

std::pair<std::size_t, std::size_t> BoundIndex::equal_range(RangeConstraint& r) const {
  const std::size_t end = std::max(prefix, items.size() - suffix);
  const std::size_t at = locate(r);
  // The run of equal bounds around r, within the window.
  std::size_t lo = std::min(at, end), hi = std::max(at + 1, prefix);
  while (lo > prefix && DNumber::compare(items[lo - 1].r->bound, r.bound) == 0)
    --lo;
  while (hi < end && DNumber::compare(items[hi].r->bound, r.bound) == 0)
    ++hi;
  return {std::max(lo, prefix), std::min(hi, end)};
}

void BoundIndex::collect_open(std::size_t from, std::size_t to, int skip, std::vector<Item>& out) {
  const std::size_t n = items.size();
  const std::size_t lo = std::max(from, prefix);
  const std::size_t hi = std::min(to, n - suffix);
  // The first and last positions of the walk left open (skip).
  std::size_t first_left = hi, last_left = lo;
  for (std::size_t i = lo; i < hi; ++i) {
    Item& it = items[i];
    if (!it.open) continue;
    if (!it.r->is_open()) {
      it.open = false;
    } else if (it.id != skip) {
      out.push_back(it);
    } else {
      if (first_left == hi) first_left = i;
      last_left = i + 1;
    }
  }
  if (lo >= hi) return;
  if (lo == prefix) prefix = first_left;
  if (hi == n - suffix) suffix = n - last_left;
}

namespace {

// The found constraints in telling order. A walk in the order of the
// bounds mostly finds constraints told in that order too: found is then a
// few runs in telling order, merged pairwise in a pass each; many runs take
// a sort. (No two constraints have the same telling order.)
void sort_by_telling(std::vector<BoundIndex::Item>& found, std::vector<BoundIndex::Item>& merged) {
  auto earlier = [](const BoundIndex::Item& x, const BoundIndex::Item& y) {
    return x.r->told < y.r->told;
  };
  const std::size_t n = found.size();
  std::size_t runs = 1;
  for (std::size_t i = 1; i < n; ++i)
    runs += earlier(found[i], found[i - 1]) ? 1 : 0;
  if (runs == 1) return;
  if (runs > 4) {
    std::sort(found.begin(), found.end(), earlier);
    return;
  }
  auto run_end = [&](std::size_t i) {
    while (++i < n && earlier(found[i - 1], found[i])) {
    }
    return i;
  };
  merged.resize(n);
  for (; runs > 1; runs = (runs + 1) / 2) {
    for (std::size_t i = 0; i < n;) {
      const std::size_t mid = run_end(i);
      const std::size_t end = mid < n ? run_end(mid) : n;
      std::merge(found.begin() + static_cast<std::ptrdiff_t>(i),
                 found.begin() + static_cast<std::ptrdiff_t>(mid),
                 found.begin() + static_cast<std::ptrdiff_t>(mid),
                 found.begin() + static_cast<std::ptrdiff_t>(end),
                 merged.begin() + static_cast<std::ptrdiff_t>(i), earlier);
      i = end;
    }
    found.swap(merged);
  }
}

} // namespace

void Solver::build_bound_index() {
  bound_index.resize(std::max<std::size_t>(var_constraints.size(), 1));
  for (std::size_t v = 0; v < var_constraints.size(); ++v)
    for (int id : var_constraints[v]) {
      RangeConstraint& r = constraints.find(id)->second;
      bound_index[v][static_cast<std::size_t>(r.kind() - 1)].insert(&r, id);
    }
}

// The open constraints on a's variable that a implies, found through the
// variable's BoundIndex and recorded in the order they were told.
void Solver::try_trivial_implications(int id, RangeConstraint& a, bool upper) {
  const int restrict = !proof_logging ? 0 : (upper ? 1 : 3);
  // The kinds of constraint that a may imply, as bits 1 << kind: a bound
  // implies the bounds of its own side and disequalities, an equality every
  // kind (with proof logging only the bounds of the half being pushed).
  auto bit = [](int kind) { return 1u << kind; };
  unsigned kinds = 0;
  switch (a.kind()) {
  case RangeConstraint::EQUAL:
    kinds = restrict != 0 ? bit(restrict)
                          : bit(RangeConstraint::LOWER) | bit(RangeConstraint::EQUAL) |
                                bit(RangeConstraint::UPPER) | bit(RangeConstraint::DISEQ);
    break;
  case RangeConstraint::LOWER:
    kinds = bit(RangeConstraint::LOWER) | bit(RangeConstraint::DISEQ);
    break;
  case RangeConstraint::UPPER:
    kinds = bit(RangeConstraint::UPPER) | bit(RangeConstraint::DISEQ);
    break;
  default:
    return;
  }
  // Proof logging records no implication of an equality or a disequality.
  if (proof_logging) kinds &= ~(bit(RangeConstraint::EQUAL) | bit(RangeConstraint::DISEQ));
  if (kinds == 0) return;
  if (bound_index.empty()) build_bound_index();
  std::array<BoundIndex, 4>& index = bound_index[static_cast<std::size_t>(a.var)];
  std::vector<BoundIndex::Item>& found = implied_scratch;
  found.clear();
  const DNumber& v = a.bound;
  for (int kind = RangeConstraint::LOWER; kind <= RangeConstraint::DISEQ; ++kind) {
    if ((kinds & bit(kind)) == 0) continue;
    BoundIndex& bi = index[static_cast<std::size_t>(kind - 1)];
    if (bi.size() == 0) continue;
    const std::size_t n = bi.size();
    // The positions of the first bound at least v and of the first bound
    // beyond it: from a's own position in the index of its kind.
    std::size_t below = 0, above = 0;
    if (kind == a.kind()) {
      std::tie(below, above) = bi.equal_range(a);
    } else {
      if (kind != RangeConstraint::LOWER) below = bi.bisect(v, false);
      if (kind != RangeConstraint::UPPER) above = bi.bisect(v, true);
    }
    switch (kind) {
    case RangeConstraint::LOWER: // bounds up to v
      bi.collect_open(0, above, id, found);
      break;
    case RangeConstraint::UPPER: // bounds from v on
      bi.collect_open(below, n, id, found);
      break;
    case RangeConstraint::EQUAL:
      bi.collect_open(below, above, id, found);
      break;
    default: // the disequalities whose value a excludes
      if (a.kind() != RangeConstraint::UPPER) bi.collect_open(0, below, id, found);
      if (a.kind() != RangeConstraint::LOWER) bi.collect_open(above, n, id, found);
      break;
    }
  }
  if (found.size() > 1) sort_by_telling(found, implied_merge);
  for (const BoundIndex::Item& it : found) {
    new_implication(it.id).reasons.push_back(id);
    it.r->flags |= RangeConstraint::IMPLIED;
    if (proof_logging)
      implication_proofs.emplace_back(it.id,
                                      new LaCombImp(it.id, 0, get_or_create_hyp_proof(id, upper)));
  }
}

// The open constraints on x that bounds lo and up of x (either infinite)
// may imply, found through x's BoundIndex and in the order they were told:
// lower bounds up to lo, upper bounds from up on, the equalities at lo = up
// and the disequalities below lo or above up (with proof logging the bounds
// only). The caller closes or reopens each one.
void Solver::collect_range_candidates(int x, const DNumber& lo, const DNumber& up,
                                      std::vector<BoundIndex::Item>& found) {
  found.clear();
  if (bound_index.empty()) build_bound_index();
  const auto v = static_cast<std::size_t>(x);
  if (v >= bound_index.size()) return;
  std::array<BoundIndex, 4>& index = bound_index[v];
  const bool has_lo = !lo.is_infinite(), has_up = !up.is_infinite();
  auto kind_index = [&](int kind) -> BoundIndex& {
    return index[static_cast<std::size_t>(kind - 1)];
  };
  if (has_lo) {
    BoundIndex& bi = kind_index(RangeConstraint::LOWER);
    bi.collect_open(0, bi.bisect(lo, true), 0, found);
  }
  if (has_up) {
    BoundIndex& bi = kind_index(RangeConstraint::UPPER);
    bi.collect_open(bi.bisect(up, false), bi.size(), 0, found);
  }
  if (!proof_logging) {
    if (has_lo && has_up && DNumber::compare(lo, up) == 0) {
      BoundIndex& bi = kind_index(RangeConstraint::EQUAL);
      bi.collect_open(bi.bisect(lo, false), bi.bisect(lo, true), 0, found);
    }
    BoundIndex& bi = kind_index(RangeConstraint::DISEQ);
    const std::size_t below = has_lo ? bi.bisect(lo, false) : 0;
    const std::size_t above = has_up ? bi.bisect(up, true) : bi.size();
    if (has_lo) bi.collect_open(0, below, 0, found);
    if (has_up) bi.collect_open(std::max(above, below), bi.size(), 0, found);
  }
  if (found.size() > 1) sort_by_telling(found, implied_merge);
}

bool Solver::may_have_range_candidates(int x) const {
  // The index is built by the first walk.
  if (bound_index.empty()) return true;
  const auto v = static_cast<std::size_t>(x);
  if (v >= bound_index.size()) return false;
  const std::array<BoundIndex, 4>& index = bound_index[v];
  auto window = [&](int kind) {
    const BoundIndex& bi = index[static_cast<std::size_t>(kind - 1)];
    return bi.size() > bi.closed_prefix() + bi.closed_suffix();
  };
  if (window(RangeConstraint::LOWER) || window(RangeConstraint::UPPER)) return true;
  // Equalities and disequalities are looked for without proofs only.
  return !proof_logging && (window(RangeConstraint::EQUAL) || window(RangeConstraint::DISEQ));
}

LaHyp* Solver::get_or_create_hyp_proof(int id, bool lower_half) {
  const int kind = constraint(id).kind();
  int key = id, side = 0;
  if (kind == RangeConstraint::EQUAL || kind == RangeConstraint::DISEQ) {
    key = lower_half ? -id : id;
    side = lower_half ? 1 : -1;
  }
  auto it = hyp_proofs.find(key);
  if (it != hyp_proofs.end()) {
    ++it->second->refcount;
    return it->second;
  }
  auto* h = new LaHyp(key < 0 ? -key : key, side);
  h->refcount = 2;
  hyp_proofs[key] = h;
  return h;
}

} // namespace qrx::la
