/*
 * Turns told atoms into a decision order over leaves, picks the next bound from that order, and
 * rebuilds bound histories from the trail for relaxation. Atoms are told first, the active
 * literals set next, and compute_order run last, because decide reads the order and split that
 * compute_order leaves behind. The decision and frame code share the domain order in which NaN
 * lies just below -inf, so a lower bound of NaN and an upper bound of +inf exclude nothing.
 */
#include "qrx/fp/FpIntervalDecision.h"

#include "qrx/fp/FpTerms.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>

namespace qrx::fp {

bool is_interval_leaf(const TermManager& tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (s->get_arity() == 0) return !tm.is_interpreted(s);
  return is_terminal(tm, t);
}

namespace {

bool is_interpreted_constant(const TermManager& tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return s->get_arity() == 0 && tm.is_interpreted(s);
}

} // namespace

IEEEFloat weakest_value(bool lower, IEEEFloat::format f) {
  IEEEFloat v(f, IEEEFloat::ROUND_NEAREST_EVEN);
  if (lower)
    v.self_nan();
  else
    v.self_inf(false);
  return v;
}

// Stepping down from -inf gives NaN and stepping up from NaN gives -inf; stepping down from NaN
// stays there, since nothing lies lower. These cases come before packed_next, which is left with
// the steps between other values.
IEEEFloat domain_next(IEEEFloat v, bool up) {
  if (v.is_nan()) {
    if (!up) return v;
    v.self_inf(true);
    return v;
  }
  if (!up && v.is_inf() && v.get_sign()) {
    v.self_nan();
    return v;
  }
  v.packed_next(up);
  return v;
}

// ---- decision dependencies ------------------------------------------------------------------

void FpDecDepManager::collect_leaves(const Term_* t, TermSet& out) {
  TermWalk walk(marks_);
  walk.run(
      t,
      [&](const Term_* u) {
        // A floating-point leaf ends the descent, so what lies inside an if-then-else or an array
        // read is not counted as a dependency. A leaf of another type is not recorded and the walk
        // goes on below it.
        if (is_interval_leaf(*mgr, u) && mgr->is_fp_type(TermManager::type_of(u))) {
          out.insert(u);
          return false;
        }
        return true;
      },
      [](const Term_*) {});
}

// Records x = t as a definition of the leaf x when exactly one side is a leaf. For x = y + z, x is
// defined with leaves y and z; for x = 5 it is defined with no leaves. With x = y neither side is
// preferred, and both merely become decision variables.
void FpDecDepManager::tell_atom(const Term_* a) {
  const SymbolTag::tag tag = mgr->get_tag(a->get_symbol());
  const bool candidate =
      a->get_arity() == 2 &&
      (tag == SymbolTag::FP_EQ || (tag == SymbolTag::EQ && TermManager::type_of(a->get_child(0)) !=
                                                               mgr->get_fprounding_type()));
  if (candidate) {
    const Term_* c0 = a->get_child(0);
    const Term_* c1 = a->get_child(1);
    const bool leaf0 = is_interval_leaf(*mgr, c0);
    const Term_* x = nullptr;
    const Term_* t = nullptr;
    if (is_interpreted_constant(*mgr, c1) || !is_interval_leaf(*mgr, c1)) {
      if (leaf0) x = c0, t = c1;
    } else if (!leaf0) {
      x = c1, t = c0;
    }
    if (x != nullptr) {
      TermSet& leaves = definitions[x][TheoryLit(a, false)];
      collect_leaves(t, leaves);
      vars.insert(x);
      for (const Term_* u : leaves)
        vars.insert(u);
      // A leaf cannot define itself: for x = x + 1 the entry is dropped again. This must come
      // after the loop above, because leaves refers into the erased entry.
      if (leaves.count(x) != 0) definitions[x].erase(TheoryLit(a, false));
      return;
    }
  }
  TermSet leaves;
  collect_leaves(a, leaves);
  for (const Term_* u : leaves)
    vars.insert(u);
}

bool FpDecDepManager::depends_on(const Term_* x, const Term_* y) const {
  auto it = definitions.find(x);
  if (it == definitions.end()) return false;
  for (const auto& [lit, leaves] : it->second)
    if (active.count(lit) != 0 && leaves.count(y) != 0) return true;
  return false;
}

void FpDecDepManager::get_dependencies(const Term_* x, TermSet& out) const {
  out.clear();
  auto it = definitions.find(x);
  if (it == definitions.end()) return;
  for (const auto& [lit, leaves] : it->second)
    if (active.count(lit) != 0)
      for (const Term_* u : leaves)
        out.insert(u);
}

// Swaps from both ends until undefined leaves fill the front, then sorts the two parts separately.
// With d defined and u undefined, d1 u1 d2 u2 becomes u2 u1 d2 d1 and split is 2. It must run
// again after vars, definitions or active change.
void FpDecDepManager::compute_order() {
  order.assign(vars.begin(), vars.end());
  auto defined = [&](const Term_* t) { return definitions.count(t) != 0; };
  std::size_t lo = 0, hi = order.size();
  while (true) {
    while (lo < hi && !defined(order[lo]))
      ++lo;
    while (lo < hi && defined(order[hi - 1]))
      --hi;
    if (lo >= hi) break;
    std::swap(order[lo], order[hi - 1]);
  }
  split = lo;
  // The relation need not be a strict weak order: a merge sort stays
  // within bounds whatever the comparison answers.
  auto before = [&](const Term_* p, const Term_* q) {
    // If a depends on b but not the reverse, b goes first even when its id is larger. Mutual
    // dependence and no dependence both fall back to the id, which keeps the order independent of
    // hash iteration.
    const bool pq = depends_on(p, q), qp = depends_on(q, p);
    if (pq == qp) return p->get_id() < q->get_id();
    return qp;
  };
  std::stable_sort(order.begin(), order.begin() + std::ptrdiff_t(split), before);
  std::stable_sort(order.begin() + std::ptrdiff_t(split), order.end(), before);
}

// ---- decisions ------------------------------------------------------------------------------

std::uint32_t FpIntervalDecisionHeuristic::draw() {
  constexpr std::uint64_t mask = (std::uint64_t(1) << 48) - 1;
  // Unsigned overflow is harmless here: the product wraps modulo 2^64 and the mask keeps just the
  // low 48 bits.
  seed = (25214903917ull * seed + 11) & mask;
  return static_cast<std::uint32_t>(seed >> 16);
}

bool FpIntervalDecisionHeuristic::singleton(const Term_* x) {
  const FpValueInterval& i = trail->interval(x);
  return identical(i.lo(), i.hi());
}

IEEEFloat FpIntervalDecisionHeuristic::pick_mid_point(const Term_* x) {
  const FpValueInterval& i = trail->interval(x);
  return utils::pick_mid_avg(i.lo(), i.hi());
}

// Defined leaves become candidates only once every undefined leaf is a single value. The passes
// below run over all candidates in turn, so a NaN in the last candidate is removed before an
// infinity in the first.
const FpBoundElement* FpIntervalDecisionHeuristic::decide() {
  candidates.clear();
  const std::vector<const Term_*>& order = deps->order;
  for (std::size_t k = 0; k < deps->split && k < order.size(); ++k)
    if (!singleton(order[k])) candidates.push_back(order[k]);
  if (candidates.empty())
    for (std::size_t k = deps->split; k < order.size(); ++k)
      if (!singleton(order[k])) candidates.push_back(order[k]);
  if (candidates.empty()) return domain->get_top();

  // LOWER serves the NaN, -inf and sign cases; the +inf and midpoint cases set the kind
  // themselves.
  FpBoundElement::Kind kind = FpBoundElement::LOWER;
  const Term_* x = nullptr;
  IEEEFloat v;
  // NaN first, then the infinities, then the signs.
  for (const Term_* c : candidates) {
    const FpValueInterval& i = trail->interval(c);
    if (i.is_empty()) continue;
    if (i.lo().is_nan() || i.hi().is_nan()) {
      x = c;
      // A lower bound of -inf removes exactly NaN, its neighbour below, and keeps both infinities
      // for the next pass.
      v = IEEEFloat(i.lo().get_format(), IEEEFloat::ROUND_NEAREST_EVEN);
      v.self_inf(true);
      break;
    }
  }
  if (x == nullptr)
    for (const Term_* c : candidates) {
      const FpValueInterval& i = trail->interval(c);
      if (i.is_empty()) continue;
      if (i.lo().is_inf()) {
        x = c;
        v = i.lo();
        v.packed_next(true);
        break;
      }
      if (i.hi().is_inf()) {
        x = c, kind = FpBoundElement::UPPER;
        v = i.hi();
        v.packed_next(false);
        break;
      }
    }
  if (x == nullptr)
    for (const Term_* c : candidates) {
      const FpValueInterval& i = trail->interval(c);
      if (i.is_empty()) continue;
      // An interval such as [-5, 3] gets the lower bound +0 and becomes [+0, 3], so the positive
      // side is tried first.
      if (i.lo().get_sign() != i.hi().get_sign()) {
        x = c;
        v = IEEEFloat(i.lo().get_format(), IEEEFloat::ROUND_NEAREST_EVEN);
        v.self_zero(false);
        break;
      }
    }
  if (x == nullptr) {
    const std::size_t n = candidates.size();
    std::size_t pos = n;
    // Goes round the candidates, starting after the leaf decided last: with three candidates and
    // the last at index 2, (2 + 1) % 3 gives index 0. If that leaf is no longer a candidate, a
    // pseudo-random one is taken. The low bit of last_var holds the side and is masked off before
    // comparing.
    if (last_var != 0) {
      const Term_* last = reinterpret_cast<const Term_*>(last_var & ~std::uintptr_t(1));
      for (std::size_t k = 0; k < n; ++k)
        if (candidates[k] == last) {
          pos = k;
          break;
        }
    }
    x = pos < n ? candidates[(pos + 1) % n] : candidates[draw() % n];
    v = pick_mid_point(x);
    kind = (draw() & 1u) != 0 ? FpBoundElement::LOWER : FpBoundElement::UPPER;
  }
  FpBoundElement* e = domain->new_element(kind, x, v);
  last_var = e->var;
  last_value = e->value;
  return e;
}

// ---- search frames --------------------------------------------------------------------------

FpIntervalSearchFrame::FpIntervalSearchFrame(bool lower, const Term_* t, const IEEEFloat& v)
    : var(reinterpret_cast<std::uintptr_t>(t) | (lower ? 1u : 0u)), value(v),
      max_limit(weakest_value(lower, v.get_format())) {}

// Called from the newest bound to the oldest, so the front of limits is the oldest value and
// max_limit ends up as the weakest one pushed.
void FpIntervalSearchFrame::push_limit(int trail_number, const IEEEFloat& v) {
  limits.push_front(Limit{trail_number, v});
  max_limit = v;
}

void FpIntervalSearchFrame::set_max_limit_inf() {
  max_limit = weakest_value(is_lower(), value.get_format());
}

bool FpIntervalSearchFrame::max_limit_inf() const {
  if (limits.empty()) return false;
  const IEEEFloat& v = limits.front().value;
  return is_lower() ? v.is_nan() : (v.is_inf() && !v.get_sign());
}

// Shifts the values by one place, so that each trail position is paired with the value that held
// before that bound was pushed. Lower bounds 1 at position 5 and 3 at position 9, with max_limit
// NaN, become (-1, NaN), (5, NaN), (9, 1): giving up the bound at 9 relaxes 3 to 1.
void FpIntervalSearchFrame::fix_limits() {
  limits.push_front(Limit{-1, weakest_value(is_lower(), value.get_format())});
  limits.front().value = max_limit;
  // Runs from the back so that a value is copied before it is overwritten.
  for (std::size_t j = limits.size() - 1; j-- > 0;)
    limits[j + 1].value = limits[j].value;
}

std::string FpIntervalSearchFrame::to_str() const {
  FpBoundElement b;
  b.var = var;
  b.value = value;
  std::string out = "S[" + b.to_str();
  if (!limits.empty())
    out += ", " + limits.back().value.to_str() + ", " + std::to_string(limits.back().trail_number);
  return out + ", " + std::to_string(limits.size()) + ", " + std::to_string(budget) + "]";
}

std::vector<FpIntervalSearchFrame>&
FpIntervalChoiceHeuristic::get_search_candidates(const FpValueElement& e) {
  root_vars.clear();
  frames.clear();
  const std::vector<const FpBoundElement*>& bounds = trail->bounds;
  // Walks from the newest bound, so a frame starts with the current value of its side. Positions
  // are counted from 1, which makes those up to root_size the root bounds.
  for (std::size_t i = bounds.size(); i >= 1; --i) {
    const FpBoundElement* b = bounds[i - 1];
    if (b->term() == nullptr || e.count(b->term()) == 0) continue;
    auto it = frames.find(b->var);
    if (it == frames.end())
      it = frames.insert({b->var, FpIntervalSearchFrame(b->is_lower(), b->term(), b->value)}).first;
    // Root bounds are not pushed as limits. The newest one for a side, met first in this walk,
    // becomes max_limit, so relaxation stops at what the root already gives.
    if (i > root_size)
      it->second.push_limit(int(i), b->value);
    else if (root_vars.insert(b->var).second)
      it->second.max_limit = b->value;
  }
  result.clear();
  for (const auto& [var, frame] : frames) {
    result.push_back(frame);
    // Without a root bound the side may be relaxed to its weakest value. This has to precede
    // fix_limits, which copies max_limit into the front entry.
    if (root_vars.count(var) == 0) result.back().set_max_limit_inf();
    result.back().fix_limits();
  }
  return result;
}

} // namespace qrx::fp
