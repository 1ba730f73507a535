// Activating told constraints: bound pushes with their immediate conflicts
// and the constraints on the same variable that a push makes true.
#include "qrx/la/Solver.h"

#include <algorithm>
#include <cstdlib>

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
  const std::size_t at = bisect(r->bound, true);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), Item{r, id, r->is_open()});
  r->rank = static_cast<std::uint32_t>(at);
}

std::size_t BoundIndex::locate(RangeConstraint& r) const {
  std::size_t at = r.rank;
  if (at < items.size() && items[at].r == &r) return at;
  at = bisect(r.bound, false);
  while (items[at].r != &r)
    ++at;
  r.rank = static_cast<std::uint32_t>(at);
  return at;
}

std::size_t BoundIndex::bisect(const DNumber& b, bool strict) const {
  const auto at = std::partition_point(items.begin(), items.end(), [&](const Item& it) {
    const int c = DNumber::compare(it.r->bound, b);
    return strict ? c <= 0 : c < 0;
  });
  return static_cast<std::size_t>(at - items.begin());
}

void BoundIndex::collect_open(std::size_t from, std::size_t to, int skip, std::vector<Item>& out) {
  for (std::size_t i = from; i < to; ++i) {
    Item& it = items[i];
    if (!it.open) continue;
    if (!it.r->is_open())
      it.open = false;
    else if (it.id != skip)
      out.push_back(it);
  }
}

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
void Solver::try_trivial_implications(int id, const RangeConstraint& a, bool upper) {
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
    switch (kind) {
    case RangeConstraint::LOWER: // bounds up to v
      bi.collect_open(0, bi.bisect(v, true), id, found);
      break;
    case RangeConstraint::UPPER: // bounds from v on
      bi.collect_open(bi.bisect(v, false), n, id, found);
      break;
    case RangeConstraint::EQUAL:
      bi.collect_open(bi.bisect(v, false), bi.bisect(v, true), id, found);
      break;
    default: // the disequalities whose value a excludes
      if (a.kind() != RangeConstraint::UPPER) bi.collect_open(0, bi.bisect(v, false), id, found);
      if (a.kind() != RangeConstraint::LOWER) bi.collect_open(bi.bisect(v, true), n, id, found);
      break;
    }
  }
  if (found.size() > 1)
    std::sort(found.begin(), found.end(), [](const BoundIndex::Item& x, const BoundIndex::Item& y) {
      return x.r->told < y.r->told;
    });
  for (const BoundIndex::Item& it : found) {
    new_implication(it.id).reasons.push_back(id);
    it.r->flags |= RangeConstraint::IMPLIED;
    if (proof_logging)
      implication_proofs.emplace_back(it.id,
                                      new LaCombImp(it.id, 0, get_or_create_hyp_proof(id, upper)));
  }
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
