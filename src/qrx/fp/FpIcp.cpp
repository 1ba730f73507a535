/*
 * Narrows the intervals of floating-point terms under one constraint until a term has no value
 * left, a leaf is deduced, or nothing more follows. check_sat handles a disjunction of bounds
 * directly; for a theory literal, init_propagation queues projections, which each narrow one term
 * from the others, and propagate runs them. Projections read through get_interval and write
 * through get_writable_interval, so new bounds gather in changed while existing bounds in the
 * caller's assignment stay as they were. Bounds use a packed order with NaN below -inf and -0
 * below +0; an interval is empty when its upper bound lies below its lower.
 */
#include "qrx/fp/FpIcp.h"

#include "qrx/fp/FpTerms.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>

namespace qrx::fp {

namespace {

using F = IEEEFloat;

// A copy of the current bounds of a term.
struct Iv {
  // Being a copy, it keeps the bounds a projection started from even after that projection has
  // written new ones. Code that needs the updated bounds must call get_interval again.
  explicit Iv(const FpValueInterval& i) : levels(i.has_levels()) {
    if (levels) {
      lo = i.lo();
      hi = i.hi();
    }
  }
  bool empty() const { return levels && packed_lt(hi, lo); }
  bool nan_only() const { return levels && !empty() && hi.is_nan(); }
  // True when NaN is possible next to other values; the interval [NaN, NaN] is the separate case
  // nan_only. An interval without levels counts as unrestricted. An empty one is neither, and
  // counts as free of NaN.
  bool may_be_nan() const { return !levels || (!empty() && lo.is_nan() && !hi.is_nan()); }
  bool nan_free() const { return levels && (empty() || !lo.is_nan()); }
  bool singleton() const { return levels && identical(lo, hi); }

  bool levels;
  F lo, hi;
};

bool is_zero(const F& v) {
  return !v.is_nan() && v.is_zero();
}
bool is_finite(const F& v) {
  return !v.is_nan() && !v.is_inf();
}
// Judges from the bounds alone: differing signs mean that the interval crosses zero. [-1, 2] and
// [+0, 3] touch it, [1, 3] does not.
bool touches_zero(const F& lo, const F& hi) {
  return lo.get_sign() != hi.get_sign() || is_zero(lo) || is_zero(hi);
}
F with_sign(F v, bool neg) {
  v.set_sign(neg);
  return v;
}
F neg_of(F v) {
  v.self_neg();
  return v;
}
// Codes: 0 NaN, 1 +inf, 2 -inf, 4 -0. Code 3 has no case of its own and keeps the freshly built
// value, which the callers use as +0.
F special(F::format f, int code) {
  F v(f, F::ROUND_NEAREST_EVEN);
  switch (code) {
  case 0:
    v.self_nan();
    break;
  case 1:
    v.self_inf(false);
    break;
  case 2:
    v.self_inf(true);
    break;
  case 4:
    v.self_zero(true);
    break;
  default:
    break;
  }
  return v;
}
// With split_zeros, -0 steps to +0 as a value of its own, to match the packed order of the bounds;
// otherwise the step goes to the next representable number. step_down mirrors this.
F step_up(F v, bool split_zeros) {
  if (split_zeros && is_zero(v) && v.get_sign()) return with_sign(v, false);
  v.next_representable(true);
  return v;
}
F step_down(F v, bool split_zeros) {
  if (split_zeros && is_zero(v) && !v.get_sign()) return with_sign(v, true);
  v.next_representable(false);
  return v;
}
F min_value(const F& a, const F& b) {
  return packed_lt(a, b) ? a : b;
}
F max_value(const F& a, const F& b) {
  return packed_lt(b, a) ? a : b;
}

enum InfClass { INF_SINGLE, FINITE, UNBOUNDED };
enum SignClass { POS, NEG, MIXED };

// Decides which IEEE special cases are possible. UNBOUNDED is the rest: an interval with an
// infinite or NaN end that is not one single infinity.
InfClass inf_class(const Iv& x) {
  if (x.singleton() && x.lo.is_inf()) return INF_SINGLE;
  if ((x.singleton() && is_finite(x.lo)) || (is_finite(x.lo) && is_finite(x.hi))) return FINITE;
  return UNBOUNDED;
}
// Goes by the sign bits of the bounds, so zeros carry a sign: [+0, 5] is POS but [-0, 5] is MIXED.
SignClass sign_class(const Iv& x) {
  if (!x.levels || x.lo.get_sign() != x.hi.get_sign()) return MIXED;
  return x.lo.get_sign() ? NEG : POS;
}
// The code of the infinity of a sign class (1 +inf, 2 -inf).
int inf_code(SignClass s) {
  return s == POS ? 1 : 2;
}

// Lets a projection written for the first operand serve the second. For an operation this is valid
// only if it is commutative, since the exact checks evaluate lhs and rhs in the order given.
FpIcp::ProjData swap_args(const FpIcp::ProjData& d) {
  FpIcp::ProjData s = d;
  std::swap(s.lhs, s.rhs);
  return s;
}

} // namespace

// ---- frame ----------------------------------------------------------------------------------

FpIcp::FpIcp(Logger* l, FpIntervalDomain& d, bool inv, int unused)
    : logger(l), domain(d), mgr(d.mgr), with_inverse(inv), unused_arg(unused), stats(&own_stats) {
  const std::pair<Proj, const char*> names[] = {
      {&FpIcp::proj_add_direct, "proj_add_direct"},
      {&FpIcp::proj_add_inv1, "proj_add_inv1"},
      {&FpIcp::proj_add_inv2, "proj_add_inv2"},
      {&FpIcp::proj_sub_direct, "proj_sub_direct"},
      {&FpIcp::proj_sub_inv1, "proj_sub_inv1"},
      {&FpIcp::proj_sub_inv2, "proj_sub_inv2"},
      {&FpIcp::proj_mul_direct, "proj_mul_direct"},
      {&FpIcp::proj_mul_inv1, "proj_mul_inv1"},
      {&FpIcp::proj_mul_inv2, "proj_mul_inv2"},
      {&FpIcp::proj_div_direct, "proj_div_direct"},
      {&FpIcp::proj_div_inv1, "proj_div_inv1"},
      {&FpIcp::proj_div_inv2, "proj_div_inv2"},
      {&FpIcp::proj_cast_direct, "proj_cast_direct"},
      {&FpIcp::proj_cast_inv, "proj_cast_inv"},
      {&FpIcp::proj_neg_direct, "proj_neg_direct"},
      {&FpIcp::proj_neg_inv, "proj_neg_inv"},
      {&FpIcp::proj_eq_arg1, "proj_eq_arg1"},
      {&FpIcp::proj_eq_arg2, "proj_eq_arg2"},
      {&FpIcp::proj_eq_neg_arg1, "proj_eq_neg_arg1"},
      {&FpIcp::proj_eq_neg_arg2, "proj_eq_neg_arg2"},
      {&FpIcp::proj_fpeq_arg1, "proj_fpeq_arg1"},
      {&FpIcp::proj_fpeq_arg2, "proj_fpeq_arg2"},
      {&FpIcp::proj_fpeq_neg_arg1, "proj_fpeq_neg_arg1"},
      {&FpIcp::proj_fpeq_neg_arg2, "proj_fpeq_neg_arg2"},
      {&FpIcp::proj_lt_arg1, "proj_lt_arg1"},
      {&FpIcp::proj_lt_arg2, "proj_lt_arg2"},
      {&FpIcp::proj_lt_neg_arg1, "proj_lt_neg_arg1"},
      {&FpIcp::proj_lt_neg_arg2, "proj_lt_neg_arg2"},
      {&FpIcp::proj_le_arg1, "proj_le_arg1"},
      {&FpIcp::proj_le_arg2, "proj_le_arg2"},
      {&FpIcp::proj_le_neg_arg1, "proj_le_neg_arg1"},
      {&FpIcp::proj_le_neg_arg2, "proj_le_neg_arg2"},
  };
  for (const auto& [p, n] : names)
    proj_names.insert({p, n});
}

// A limit below 1 means no limit. The chain restarts so that earlier deductions do not count
// against the new limit.
void FpIcp::set_single_propoagation_limit(int limit) {
  single_propagation_limit = limit;
  chain_length = 0;
  chain_term = nullptr;
}

// Fixes the mode of a rounding term that is not itself a constant; known_rounding looks here only
// after the four constant modes.
void FpIcp::set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode) {
  rounding_values[rm] = mode;
}

// Hands out constraints from fixed-size blocks. Growing the pool moves only the owning pointers,
// not the blocks, so the raw pointers kept in lit_constraints and queue stay valid.
FpIcp::ProjConstr* FpIcp::new_constr() {
  if (used_in_last_ == BLOCK) {
    constr_pool_.push_back(std::make_unique<ProjConstr[]>(BLOCK));
    used_in_last_ = 0;
  }
  return &constr_pool_.back()[used_in_last_++];
}

// Bounds narrowed during the current check take precedence over the assignment. A term without
// bounds gets the full range of its type, and this entry is written into the caller's assignment
// even though the call only reads.
const FpValueInterval& FpIcp::get_interval(const Term_* t) {
  auto c = changed.find(t);
  if (c != changed.end()) return c->second;
  FpValueInterval& i = (*values)[t];
  if (!i.has_levels()) i.init_from_type(mgr, t);
  return i;
}

// Copy on write: the first write to a term copies its current bounds into changed, and later reads
// and writes go to that copy. The bounds in the assignment are thus still there if a deduction is
// dropped.
FpValueInterval& FpIcp::get_writable_interval(const Term_* t) {
  auto c = changed.find(t);
  if (c != changed.end()) return c->second;
  FpValueInterval& cur = (*values)[t];
  if (!cur.has_levels()) cur.init_from_type(mgr, t);
  FpValueInterval& w = changed[t];
  w.init_from_type(mgr, t);
  w.lo() = cur.lo();
  w.hi() = cur.hi();
  return w;
}

// Only these terms end a deducing run in propagate; results of the arithmetic operations inside an
// atom are intermediate and merely feed further projections.
bool FpIcp::is_deduction_leaf(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  if (s->get_arity() == 0) return !mgr->is_interpreted(s);
  return is_terminal(*mgr, t);
}

namespace {

// How a bound element of a disjunction stands under an assignment.
enum ElemState { FALSIFIED, OPEN, SATISFIED };

// For the bound x >= 3, the interval [1, 2] gives FALSIFIED, [1, 5] OPEN and [4, 5] SATISFIED. A
// term without bounds counts as satisfied, so nothing is deduced from it; OPEN therefore implies
// that the term has an entry in the assignment.
ElemState evaluate(const FpValueElement& a, const FpBoundElement& e) {
  auto it = a.find(e.term());
  if (it == a.end() || !it->second.has_levels()) return SATISFIED;
  const FpValueInterval& i = it->second;
  if (e.is_lower()) {
    if (packed_lt(i.hi(), e.value)) return FALSIFIED;
    return packed_lt(i.lo(), e.value) ? OPEN : SATISFIED;
  }
  if (packed_lt(e.value, i.lo())) return FALSIFIED;
  return packed_lt(e.value, i.hi()) ? OPEN : SATISFIED;
}

} // namespace

// A disjunction is unit when one bound is open and the others are falsified; an empty one is not.
// A constraint of another kind can always be tried for propagation.
bool FpIcp::is_unit(const FpValueElement& assignment, const FpConstraint& c) const {
  const auto* b = dynamic_cast<const FpBoundsConstraint*>(&c);
  if (b == nullptr) return true;
  if (b->empty()) return false;
  bool open = false;
  for (const FpBoundElement& e : *b) {
    const ElemState s = evaluate(assignment, e);
    if (s == SATISFIED) return false;
    if (s == OPEN) {
      if (open) return false;
      open = true;
    }
  }
  return open;
}

// Answers false only on a conflict. True means that no conflict was found, with any narrowed
// bounds left in changed until the next call clears it. The assignment is kept by pointer, so it
// must outlive later calls that read intervals.
bool FpIcp::check_sat(FpValueElement& assignment, const FpConstraint& c, int pass_limit,
                      bool deduce) {
  values = &assignment;
  changed.clear();
  if (const auto* b = dynamic_cast<const FpBoundsConstraint*>(&c)) {
    if (b->empty()) return false;
    const FpBoundElement* open = nullptr;
    for (const FpBoundElement& e : *b) {
      const ElemState s = evaluate(assignment, e);
      if (s == SATISFIED) return true;
      if (s == OPEN) {
        // With two open bounds either one could still hold, so neither may be enforced.
        if (open != nullptr) return true;
        open = &e;
      }
    }
    if (open == nullptr) return false;
    const Term_* t = open->term();
    // The lookup cannot fail, because evaluate reports OPEN only for a term that has an entry with
    // levels.
    const FpValueInterval& cur = assignment.find(t)->second;
    // Enforces the one bound left. For x >= 3 and x in [1, 5] the interval becomes [3, 5].
    if (open->is_lower()) {
      if (packed_lt(cur.lo(), open->value)) get_writable_interval(t).lo() = open->value;
    } else if (packed_lt(open->value, cur.hi())) {
      get_writable_interval(t).hi() = open->value;
    }
    return !get_interval(t).is_empty();
  }
  const auto& l = dynamic_cast<const FpTLitConstraint&>(c);
  init_propagation(l.lit);
  return propagate(pass_limit, deduce);
}

// The answer 1 keeps the walk from entering the children, 2 lets it go on. The constraints are
// created on the way down, so the second visit of a term does nothing.
int FpIcp::ProjVisitor::visit(const Term_* t, bool before) {
  TermManager* mgr = icp->mgr;
  const Symbol* s = t->get_symbol();
  if (s->get_arity() == 0) return 1;
  const SymbolTag::tag tag = mgr->get_tag(s);
  // These terms are opaque here: no projection looks through them, so they behave like variables
  // with an interval of their own.
  if (tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ || tag == SymbolTag::FP_FROM_SBV ||
      tag == SymbolTag::FP_FROM_UBV)
    return 1;
  if (mgr->is_uninterpreted_function(s)) return 1;
  if (!before) return 2;
  Proj direct = nullptr, inv1 = nullptr, inv2 = nullptr;
  switch (tag) {
  case SymbolTag::FP_ADD:
    direct = &FpIcp::proj_add_direct, inv1 = &FpIcp::proj_add_inv1, inv2 = &FpIcp::proj_add_inv2;
    break;
  case SymbolTag::FP_SUB:
    direct = &FpIcp::proj_sub_direct, inv1 = &FpIcp::proj_sub_inv1, inv2 = &FpIcp::proj_sub_inv2;
    break;
  case SymbolTag::FP_MUL:
    direct = &FpIcp::proj_mul_direct, inv1 = &FpIcp::proj_mul_inv1, inv2 = &FpIcp::proj_mul_inv2;
    break;
  case SymbolTag::FP_DIV:
    direct = &FpIcp::proj_div_direct, inv1 = &FpIcp::proj_div_inv1, inv2 = &FpIcp::proj_div_inv2;
    break;
  case SymbolTag::FP_CAST:
    direct = &FpIcp::proj_cast_direct, inv1 = &FpIcp::proj_cast_inv;
    break;
  case SymbolTag::FP_NEG:
    direct = &FpIcp::proj_neg_direct, inv1 = &FpIcp::proj_neg_inv;
    break;
  default:
    // A floating-point operation without projections would leave its
    // result unconstrained: refused rather than answered unsoundly.
    if (mgr->is_fp_type(TermManager::type_of(t)))
      throw error("unsupported operation: " + std::to_string(static_cast<int>(tag)));
    return 2;
  }
  ProjData d;
  d.term = t;
  d.lit = lit;
  // Negation is the one operation here without a rounding mode as its first child. Its rm stays
  // unset, which known_rounding reports as unknown.
  if (tag == SymbolTag::FP_NEG) {
    d.lhs = t->get_child(0);
  } else {
    d.rm = t->get_child(0);
    d.lhs = t->get_child(1);
    if (tag != SymbolTag::FP_CAST) d.rhs = t->get_child(2);
  }
  std::vector<ProjConstr*>& list = icp->lit_constraints[lit];
  // The direct projection narrows the result from the operands, the inverse ones an operand from
  // the result. Operations with one operand have no second inverse, hence the null test.
  for (Proj p : {direct, with_inverse ? inv1 : nullptr, with_inverse ? inv2 : nullptr}) {
    if (p == nullptr) continue;
    ProjConstr* c = icp->new_constr();
    c->proj = p;
    c->data = d;
    c->inverse = p != direct;
    list.push_back(c);
  }
  // Asking for the intervals creates the missing entries, so the projections find bounds for the
  // result and the operands.
  icp->get_interval(t);
  icp->get_interval(d.lhs);
  if (d.rhs) icp->get_interval(d.rhs);
  return 2;
}

// Builds the constraints of a literal on its first use and refills the queue on each call.
// Constraints of operations are filed under the positive literal whatever the sign, since they
// hold regardless of the atom's truth; those of the predicate itself are filed under the literal
// given.
void FpIcp::init_propagation(TheoryLit lit) {
  const Term_* a = lit.atom();
  const TheoryLit pos(a, false);
  if (built_.count(lit) == 0) {
    const SymbolTag::tag tag = mgr->get_tag(a->get_symbol());
    const bool neg = lit.negated();
    Proj p1 = nullptr, p2 = nullptr;
    switch (tag) {
    case SymbolTag::EQ:
      p1 = neg ? &FpIcp::proj_eq_neg_arg1 : &FpIcp::proj_eq_arg1;
      p2 = neg ? &FpIcp::proj_eq_neg_arg2 : &FpIcp::proj_eq_arg2;
      break;
    case SymbolTag::FP_EQ:
      p1 = neg ? &FpIcp::proj_fpeq_neg_arg1 : &FpIcp::proj_fpeq_arg1;
      p2 = neg ? &FpIcp::proj_fpeq_neg_arg2 : &FpIcp::proj_fpeq_arg2;
      break;
    case SymbolTag::FP_LT:
      p1 = neg ? &FpIcp::proj_lt_neg_arg1 : &FpIcp::proj_lt_arg1;
      p2 = neg ? &FpIcp::proj_lt_neg_arg2 : &FpIcp::proj_lt_arg2;
      break;
    case SymbolTag::FP_LE:
      p1 = neg ? &FpIcp::proj_le_neg_arg1 : &FpIcp::proj_le_arg1;
      p2 = neg ? &FpIcp::proj_le_neg_arg2 : &FpIcp::proj_le_arg2;
      break;
    case SymbolTag::FP_ISNAN:
      p1 = neg ? &FpIcp::proj_isnan_neg : &FpIcp::proj_isnan;
      break;
    case SymbolTag::FP_ISINF:
      p1 = neg ? &FpIcp::proj_isinf_neg : &FpIcp::proj_isinf;
      break;
    case SymbolTag::FP_ISZERO:
      p1 = neg ? &FpIcp::proj_iszero_neg : &FpIcp::proj_iszero;
      break;
    case SymbolTag::FP_ISSUBNORMAL:
      p1 = neg ? &FpIcp::proj_issubnormal_neg : &FpIcp::proj_issubnormal;
      break;
    case SymbolTag::FP_ISNORMAL:
      p1 = neg ? &FpIcp::proj_isnormal_neg : &FpIcp::proj_isnormal;
      break;
    default:
      throw error("unsupported operation: " + std::to_string(static_cast<int>(tag)));
    }
    built_.insert(lit);
    std::vector<ProjConstr*>& preds = lit_constraints[lit];
    for (Proj p : {p1, p2}) {
      if (p == nullptr) continue;
      ProjConstr* c = new_constr();
      c->proj = p;
      c->data.lhs = a->get_child(0);
      // The classification predicates have one argument and so no second projection; a null p2
      // marks them.
      c->data.rhs = p2 ? a->get_child(1) : nullptr;
      c->data.lit = lit;
      c->inverse = false;
      preds.push_back(c);
    }
    for (unsigned long i = 0; i < a->get_arity(); ++i)
      get_interval(a->get_child(i));
    ProjVisitor v(this, pos, with_inverse);
    {
      TermWalk walk(walk_marks_);
      walk.run(
          a, [&](const Term_* t) { return v.visit(t, true) == 2; },
          [&](const Term_* t) { v.visit(t, false); });
    }
    // Puts direct projections first, then the predicates (which have no term), then the inverse
    // projections, with operations ordered by term id. The queue filling below relies on the
    // predicates standing behind the direct operations.
    std::stable_sort(lit_constraints[pos].begin(), lit_constraints[pos].end(),
                     [](const ProjConstr* x, const ProjConstr* y) {
                       if (x->inverse != y->inverse) return !x->inverse;
                       const bool xt = x->data.term != nullptr, yt = y->data.term != nullptr;
                       if (xt != yt) return xt;
                       if (xt) return x->data.term->get_id() < y->data.term->get_id();
                       return x->data.lhs->get_id() < y->data.lhs->get_id();
                     });
  }
  queue.clear();
  const std::vector<ProjConstr*>& ops = lit_constraints[pos];
  for (ProjConstr* c : ops) {
    if (c->data.term == nullptr) break;
    queue.push_back(c);
  }
  // The predicates run after the direct projections, so they see the operands already narrowed.
  // The inverse projections queued after them carry what the predicates learned back toward the
  // leaves in the same pass.
  for (ProjConstr* c : lit_constraints[lit])
    if (c->data.term == nullptr) queue.push_back(c);
  for (ProjConstr* c : lit_constraints[pos])
    if (c->inverse) queue.push_back(c);
}

// False means that some term has run out of values. Otherwise passes over the queue repeat until
// one changes nothing or pass_limit is reached, where 0 stands for no limit. With deduce, the run
// stops at the first leaf that was narrowed.
bool FpIcp::propagate(int pass_limit, bool deduce) {
  if (logger)
    (*logger)("FPACDCL") << loglevel(3) << "------------------ BEGIN PROPAGATION -------------"
                         << endlog;
  for (int pass = 0;; ++pass) {
    if ((pass_limit != 0 && pass >= pass_limit) || queue.empty()) return true;
    bool any = false;
    for (std::size_t i = 0; i < queue.size(); ++i) {
      ProjConstr* c = queue[i];
      ++stats->attempts;
      const Term_* r = (this->*(c->proj))(c->data);
      // A projection answers the term it narrowed, or null if it changed nothing. Returning a term
      // whose bounds did not move would keep the passes from reaching their end.
      if (r == nullptr) continue;
      ++stats->propagations;
      const FpValueInterval& ri = get_interval(r);
      if (ri.has_levels() && ri.is_empty()) {
        queue.clear();
        chain_term = nullptr;
        chain_length = 0;
        return false;
      }
      any = true;
      if (deduce && is_deduction_leaf(r)) {
        // Counts deductions in a row on the same leaf, also across calls. With a limit of 2 the
        // first gets length 0 and the next two 1 and 2, all of which are returned; a fourth
        // reaches 3 and is dropped. Deducing another leaf starts again at 0.
        chain_length = r == chain_term ? chain_length + 1 : 0;
        chain_term = r;
        if (single_propagation_limit < 1 || chain_length <= single_propagation_limit) {
          queue.clear();
          return true;
        }
        if (logger != nullptr)
          QRX_LOG(*logger, "FPACDCL", 3)
              << "Not deducing " << r->to_str() << " because detected chain of size "
              << chain_length << " (limit is " << single_propagation_limit << ")" << endlog;
        // Removing the entry makes readers fall back to the bounds in the assignment, so the
        // dropped deduction has no effect on the projections that follow.
        changed.erase(r);
      }
    }
    if (!any) return true;
  }
}

// ---- helpers --------------------------------------------------------------------------------

void FpIcp::set_empty(const Term_* u) {
  unsigned long e = 0, s = 0;
  mgr->is_fp_type(TermManager::type_of(u), &e, &s);
  FpValueInterval& w = get_writable_interval(u);
  w.hi() = F(F::format(e, s), F::ROUND_NEAREST_EVEN);
  w.lo() = w.hi();
  w.lo().packed_next(true);
}

void FpIcp::set_nan(const Term_* u) {
  FpValueInterval& w = get_writable_interval(u);
  w.lo() = special(w.lo().get_format(), 0);
  w.hi() = w.lo();
}

// NaN is the lowest value of the order, so moving the lower bound to -inf removes it and nothing
// else. For [NaN, NaN] this gives [-inf, NaN], which is empty and so a conflict.
void FpIcp::exclude_nan(const Term_* u) {
  FpValueInterval& w = get_writable_interval(u);
  if (w.lo().is_nan()) w.lo() = special(w.lo().get_format(), 2);
}

void FpIcp::set_lo(const Term_* u, const IEEEFloat& v) {
  get_writable_interval(u).lo() = v;
}

void FpIcp::set_hi(const Term_* u, const IEEEFloat& v) {
  get_writable_interval(u).hi() = v;
}

// For results known to be one special value. A value outside the current interval empties it; an
// interval that is already a single value must then be that value, so nothing changes.
const Term_* FpIcp::set_special_value(const Term_* u, int code) {
  const Iv r(get_interval(u));
  const F v = special(r.lo.get_format(), code);
  if (packed_lt(v, r.lo) || packed_lt(r.hi, v)) {
    set_empty(u);
    return u;
  }
  if (r.singleton()) return nullptr;
  set_lo(u, v);
  set_hi(u, v);
  return u;
}

// Tries the constant modes first and then the values given to set_rounding_value. On false the
// mode is left unset and must not be used.
bool FpIcp::known_rounding(const Term_* rm, IEEEFloat::rounding_mode* mode) const {
  if (rm == nullptr) return false;
  const Symbol* s = rm->get_symbol();
  if (mgr->is_fprounding_even(s)) {
    *mode = F::ROUND_NEAREST_EVEN;
  } else if (mgr->is_fprounding_zero(s)) {
    *mode = F::ROUND_ZERO;
  } else if (mgr->is_fprounding_plus_inf(s)) {
    *mode = F::ROUND_PLUS_INF;
  } else if (mgr->is_fprounding_minus_inf(s)) {
    *mode = F::ROUND_MINUS_INF;
  } else {
    auto it = rounding_values.find(rm);
    if (it == rounding_values.end()) return false;
    *mode = it->second;
  }
  return true;
}

// With an unknown mode the bounds are rounded outward, the lower one down and the upper one up.
// Whatever the mode turns out to be, the rounded result lies between them.
IEEEFloat::rounding_mode FpIcp::get_rounding_mode(const Term_* rm, Side side) const {
  F::rounding_mode m;
  if (known_rounding(rm, &m)) return m;
  return side == LOWER ? F::ROUND_MINUS_INF : F::ROUND_PLUS_INF;
}

namespace {

// The mode is set on the left operand before the operation, which works on a copy and leaves the
// caller's bound alone.
F apply(int op, F a, const F& b, F::rounding_mode mode) {
  a.set_rounding_mode(mode);
  switch (op) {
  case 0:
    a += b;
    break;
  case 1:
    a -= b;
    break;
  case 2:
    a *= b;
    break;
  default:
    a /= b;
    break;
  }
  return a;
}

} // namespace

// The exact result r of fixed operands: empties u when r lies outside the
// operation's interval, else narrows u to r when asked.
const Term_* FpIcp::exact_result(const Term_* u, const ProjData& d, const IEEEFloat& r,
                                 bool narrow) {
  const Iv res(get_interval(d.term));
  if (packed_lt(r, res.lo) || packed_lt(res.hi, r)) {
    set_empty(u);
    return u;
  }
  // Narrowing makes sense only when u is the result term. The inverse projections pass false,
  // because r is a value of the result and not of the operand u; for them only the conflict test
  // above applies.
  if (!narrow || res.singleton()) return nullptr;
  set_lo(u, r);
  set_hi(u, r);
  return u;
}

// Acts only when both operands are single values and the mode is known. The operands come from d
// in their original order even if u is one of them.
const Term_* FpIcp::eval_exact(Op op, const Term_* u, const ProjData& d, bool narrow) {
  const Iv x(get_interval(d.lhs)), y(get_interval(d.rhs));
  if (!x.singleton() || !y.singleton()) return nullptr;
  F::rounding_mode mode;
  if (!known_rounding(d.rm, &mode)) return nullptr;
  const F r = apply(op, x.lo, y.lo, mode);
  return exact_result(u, d, r, narrow);
}

const Term_* FpIcp::exact_cast(const Term_* u, const ProjData& d, bool narrow) {
  const Iv x(get_interval(d.lhs));
  if (!x.singleton()) return nullptr;
  F::rounding_mode mode;
  if (!known_rounding(d.rm, &mode)) return nullptr;
  // The mode has to be set before the format changes, because the change of format is what rounds.
  F r = x.lo;
  r.set_rounding_mode(mode);
  r.set_format(get_interval(d.term).lo().get_format());
  return exact_result(u, d, r, narrow);
}

const Term_* FpIcp::exact_neg(const Term_* u, const ProjData& d, bool narrow) {
  const Iv x(get_interval(d.lhs));
  if (!x.singleton()) return nullptr;
  const F r = neg_of(x.lo);
  return exact_result(u, d, r, narrow);
}

// ---- direct projections ---------------------------------------------------------------------

const Term_* FpIcp::proj_add_direct(const ProjData& d) {
  return direct_arith(ADD, d);
}
const Term_* FpIcp::proj_sub_direct(const ProjData& d) {
  return direct_arith(SUB, d);
}
const Term_* FpIcp::proj_mul_direct(const ProjData& d) {
  return direct_arith(MUL, d);
}
const Term_* FpIcp::proj_div_direct(const ProjData& d) {
  return direct_arith(DIV, d);
}

namespace {

// The special case of a direct projection: a value code (0 NaN, 1 +inf,
// 2 -inf, 3 +0, 4 -0), EXACT (only the exact evaluation), or GENERAL.
constexpr int GENERAL = -1;
constexpr int EXACT = 5;

// Sorts out operands for which evaluating the bounds would mislead. An answer from 0 to 4 fixes
// the whole result, so it may be given only if every pair of operand values yields it.
int special_case(int op, const Iv& x, const Iv& y) {
  const InfClass xi = inf_class(x), yi = inf_class(y);
  SignClass xs = sign_class(x), ys = sign_class(y);
  // Subtraction is treated as adding the negated second operand, so its sign class is flipped and
  // the rows for addition serve both.
  if (op == 1) ys = ys == POS ? NEG : ys == NEG ? POS : MIXED;
  const bool agree = xs == ys;
  const bool x_zeros = is_zero(x.lo) && is_zero(x.hi), y_zeros = is_zero(y.lo) && is_zero(y.hi);
  if (op <= 1) {
    if (xi == INF_SINGLE && yi == FINITE) return inf_code(xs);
    // Infinities of the same sign keep that sign when added, opposite ones give NaN. With an
    // unbounded partner of the other sign both a NaN and an infinity are possible, so that case
    // stays general.
    if (xi == INF_SINGLE && yi == INF_SINGLE) return agree ? inf_code(xs) : 0;
    if (xi == INF_SINGLE && yi == UNBOUNDED) return agree ? inf_code(xs) : GENERAL;
    if (xi == FINITE && yi == INF_SINGLE) return inf_code(ys);
    if (xi == UNBOUNDED && yi == INF_SINGLE) return agree ? inf_code(ys) : GENERAL;
    return GENERAL;
  }
  if (op == 2) {
    if (xi == INF_SINGLE && yi == INF_SINGLE) return agree ? 1 : 2;
    if (xi == INF_SINGLE) {
      // Infinity times an operand away from zero is an infinity with the product's sign, and times
      // a zero it is NaN. An operand that merely crosses zero allows both and falls through.
      if (!touches_zero(y.lo, y.hi)) return agree ? 1 : 2;
      if (y_zeros) return 0;
    } else if (yi == INF_SINGLE) {
      if (!touches_zero(x.lo, x.hi)) return agree ? 1 : 2;
      if (x_zeros) return 0;
    }
    if (xs != MIXED && ys != MIXED) {
      if (xi == FINITE && y_zeros) return agree ? 3 : 4;
      if (yi == FINITE && x_zeros) return agree ? 3 : 4;
    }
    return GENERAL;
  }
  if (xi == INF_SINGLE && yi == INF_SINGLE) return 0;
  if (xi == INF_SINGLE) {
    if (yi == FINITE && ys != MIXED) return agree ? 1 : 2;
  } else if (yi == INF_SINGLE) {
    if (xi == FINITE && xs != MIXED) return agree ? 3 : 4;
  }
  // A divisor range around or next to zero gives quotients that the quotients of its bounds need
  // not enclose, so only single values are evaluated. A divisor that is one zero gives NaN for a
  // zero dividend and a signed infinity for one away from zero.
  if (touches_zero(y.lo, y.hi)) {
    if (!y.singleton()) return EXACT;
    if (x_zeros) return 0;
    if (!touches_zero(x.lo, x.hi)) return agree ? 1 : 2;
    return EXACT;
  }
  if (x.singleton() && is_zero(x.lo) && xs != MIXED && ys != MIXED) return agree ? 3 : 4;
  return GENERAL;
}

} // namespace

const Term_* FpIcp::direct_arith(Op op, const ProjData& d) {
  const Term_* t = d.term;
  const Iv r(get_interval(t)), x(get_interval(d.lhs)), y(get_interval(d.rhs));
  // A result already limited to NaN cannot be narrowed further; the exact evaluation can still
  // show a conflict with it.
  if (r.nan_only()) return eval_exact(op, t, d, true);
  if (x.nan_only() || y.nan_only()) {
    set_nan(t);
    return t;
  }
  // A possible NaN operand makes a NaN result possible, so this projection deduces nothing until
  // NaN has been excluded.
  if (x.may_be_nan() || y.may_be_nan()) return nullptr;
  const int sc = special_case(op, x, y);
  if (sc == EXACT) return eval_exact(op, t, d, true);
  if (sc != GENERAL) return set_special_value(t, sc);

  const F::rounding_mode ml = get_rounding_mode(d.rm, LOWER), mh = get_rounding_mode(d.rm, UPPER);
  F lo, hi;
  bool nan_excluded = true;
  const InfClass xi = inf_class(x), yi = inf_class(y);
  const SignClass xs = sign_class(x);
  SignClass ys = sign_class(y);
  switch (op) {
  case ADD:
  case SUB:
    if (op == SUB) ys = ys == POS ? NEG : ys == NEG ? POS : MIXED;
    // Addition is monotone in both operands; subtraction falls as y grows and so pairs opposite
    // bounds. For x in [1, 2] and y in [3, 5], x - y lies in [1 - 5, 2 - 3] = [-4, -1].
    lo = apply(op, x.lo, op == ADD ? y.lo : y.hi, ml);
    hi = apply(op, x.hi, op == ADD ? y.hi : y.lo, mh);
    // NaN can arise only from infinities of opposite sign. One finite operand rules that out, and
    // so do equal sign classes, where ys is already flipped for a subtraction.
    nan_excluded =
        xi == FINITE || yi == FINITE || (xs == POS && ys == POS) || (xs == NEG && ys == NEG);
    break;
  default:
    // The sign decides which corner is extreme, so all four are tried. For x in [-2, 3] and y in
    // [-4, 5] the products are 8, -10, -12 and 15, giving [-12, 15]. A NaN corner, being lowest,
    // makes lo NaN.
    lo = min_value(min_value(min_value(apply(op, x.lo, y.lo, ml), apply(op, x.lo, y.hi, ml)),
                             apply(op, x.hi, y.lo, ml)),
                   apply(op, x.hi, y.hi, ml));
    hi = max_value(max_value(max_value(apply(op, x.hi, y.hi, mh), apply(op, x.hi, y.lo, mh)),
                             apply(op, x.lo, y.hi, mh)),
                   apply(op, x.lo, y.lo, mh));
    // A NaN corner (0 * inf, inf / inf) hides the zeros that the
    // neighbouring operands give (0 * y, x / inf): keep +0 below the upper
    // bound then. The lower bound is NaN already.
    if (lo.is_nan()) hi = max_value(hi, special(hi.get_format(), 3));
    // A NaN can hide between the corners: with x in [-1, 1] and y in [2, +inf] no corner is NaN,
    // yet 0 * inf is. Division needs no such test, as its divisor does not touch zero here and inf
    // / inf appears as a corner, which leaves lo unused.
    if (op == MUL)
      nan_excluded = !(touches_zero(x.lo, x.hi) && yi != FINITE) &&
                     !(xi != FINITE && touches_zero(y.lo, y.hi));
    break;
  }
  bool changed = false;
  // Raising a NaN lower bound also removes NaN from the result, which is allowed only if the
  // operation cannot produce it.
  if (!lo.is_nan() && packed_lt(r.lo, lo) && (!r.lo.is_nan() || nan_excluded)) {
    set_lo(t, lo);
    changed = true;
  }
  if (!hi.is_nan() && packed_lt(hi, r.hi)) {
    set_hi(t, hi);
    return t;
  }
  // If the bounds gave nothing new, single operands under a known mode may still pin the result or
  // contradict it.
  if (!changed) return eval_exact(op, t, d, true);
  return t;
}

const Term_* FpIcp::proj_cast_direct(const ProjData& d) {
  const Term_* t = d.term;
  const Iv r(get_interval(t)), x(get_interval(d.lhs));
  if (r.nan_only()) return exact_cast(t, d, true);
  if (x.nan_only()) {
    set_nan(t);
    return t;
  }
  const F::format f = r.lo.get_format();
  // Conversion is monotone, so converting each bound with its own rounding side encloses the
  // result. A NaN bound stays without effect, as narrow_to skips it.
  F lo = x.lo, hi = x.hi;
  lo.set_rounding_mode(get_rounding_mode(d.rm, LOWER));
  lo.set_format(f);
  hi.set_rounding_mode(get_rounding_mode(d.rm, UPPER));
  hi.set_format(f);
  bool changed = false;
  // A conversion gives NaN only for a NaN argument, so the result loses NaN once the argument has
  // none.
  if ((!r.levels || r.may_be_nan()) && x.levels && x.nan_free()) {
    exclude_nan(t);
    changed = true;
  }
  if (narrow_to(t, lo, hi, &changed)) return t;
  if (!changed) return exact_cast(t, d, true);
  return t;
}

// Raises u's lower bound to lo and lowers its upper bound to hi where they
// are not NaN and tighten; answers u when the upper bound moved.
const Term_* FpIcp::narrow_to(const Term_* u, const IEEEFloat& lo, const IEEEFloat& hi,
                              bool* changed) {
  if (!lo.is_nan() && packed_lt(get_interval(u).lo(), lo)) {
    set_lo(u, lo);
    *changed = true;
  }
  // The interval is read again because the write above may have moved it to changed. A null answer
  // does not mean that nothing happened: callers must still look at changed for the lower bound.
  if (!hi.is_nan() && packed_lt(hi, get_interval(u).hi())) {
    set_hi(u, hi);
    return u;
  }
  return nullptr;
}

const Term_* FpIcp::proj_neg_direct(const ProjData& d) {
  const Term_* t = d.term;
  const Iv r(get_interval(t)), x(get_interval(d.lhs));
  if (r.nan_only()) return exact_neg(t, d, true);
  if (x.nan_only()) {
    set_nan(t);
    return t;
  }
  if (x.may_be_nan()) return nullptr;
  bool changed = false;
  // Negation reverses the order, so the bounds trade places: x in [1, 3] gives [-3, -1]. It is
  // exact and needs no rounding side.
  if (narrow_to(t, neg_of(x.hi), neg_of(x.lo), &changed)) return t;
  if (!changed) return exact_neg(t, d, true);
  return t;
}

// ---- inverse projections --------------------------------------------------------------------

IEEEFloat FpIcp::strict_bound(Op op, Side mode, const IEEEFloat& a, const IEEEFloat& b,
                              bool step_first) const {
  // Only sums and differences come here with a zero, since inverse_arith sends products and
  // quotients that touch zero elsewhere. Adding or subtracting a zero is exact, so no neighbour
  // has to be taken.
  if (is_zero(a) || is_zero(b))
    return apply(op, a, b, mode == LOWER ? F::ROUND_PLUS_INF : F::ROUND_MINUS_INF);
  // If x + y rounds to r, the exact sum lies strictly between r's neighbours, so the result
  // operand is moved one step outward first; step_first tells which of the two it is. In Float32
  // with r = 1 and y = 0.5, the lower neighbour 1 - 2^-24 gives the strict limit 0.5 - 2^-24.
  F l = a, r = b;
  F& s = step_first ? l : r;
  s.next_representable(mode == UPPER);
  const F up = apply(op, l, r, F::ROUND_PLUS_INF);
  const F down = apply(op, l, r, F::ROUND_MINUS_INF);
  // Different roundings mean that the limit falls between two numbers, and the rounded one is
  // already past it. Equal ones mean that it was hit exactly and is itself excluded, so one more
  // step is due: 0.5 - 2^-24 becomes 0.5 - 2^-25, whose sum with 0.5 is a tie that rounds to 1.
  if (!identical(up, down)) return mode == LOWER ? up : down;
  if (up.is_inf() || up.is_nan()) return up;
  return mode == LOWER ? step_up(up, true) : step_down(up, true);
}

// Rows: 0 x of x + y, 1 x of x - y, 2 y of x - y, 3 x of x * y, 4 x of x / y,
// 5 y of x / y.
const Term_* FpIcp::inverse_arith(Op op, const Term_* u, const Term_* other, const ProjData& d,
                                  int row) {
  const Iv uv(get_interval(u)), v(get_interval(other)), r(get_interval(d.term));
  // No bounds are computed when a NaN fixes one of the terms; only a check of single operands
  // against the result remains. It does not narrow u.
  if (uv.nan_only()) return eval_exact(op, u, d, false);
  if (r.nan_only() || v.nan_only()) return eval_exact(op, u, d, false);
  if (r.may_be_nan() || v.may_be_nan()) return nullptr;
  // A zero result with a zero partner leaves u as a zero of either sign, so the lower bound
  // becomes -0 and the upper +0.
  auto zero_or = [](const F& p, const F& q, bool neg, auto&& bound) {
    return is_zero(p) && is_zero(q) ? with_sign(p, neg) : bound();
  };
  F lo, hi;
  switch (row) {
  case 0:
    // Solves x + y = r for x: the smallest x goes with the smallest r and the largest y, the
    // largest x with the opposite bounds.
    lo = zero_or(r.lo, v.hi, true, [&] { return strict_bound(SUB, LOWER, r.lo, v.hi, true); });
    hi = zero_or(r.hi, v.lo, false, [&] { return strict_bound(SUB, UPPER, r.hi, v.lo, true); });
    break;
  case 1:
    lo = zero_or(r.lo, v.lo, true, [&] { return strict_bound(ADD, LOWER, r.lo, v.lo, true); });
    hi = zero_or(r.hi, v.hi, false, [&] { return strict_bound(ADD, UPPER, r.hi, v.hi, true); });
    break;
  case 2:
    // Solves x - y = r as y = x - r, which falls as r grows. The lower end therefore uses r's
    // upper bound stepped up, which is why the sides look exchanged; the limit is then rounded
    // outward.
    lo = zero_or(r.hi, v.lo, true, [&] { return strict_bound(SUB, UPPER, v.lo, r.hi, false); });
    hi = zero_or(r.lo, v.hi, false, [&] { return strict_bound(SUB, LOWER, v.hi, r.lo, false); });
    break;
  default: {
    // A zero or infinite operand or result arises from a whole range of the
    // target (x * inf, underflow to a zero, overflow of a quotient...),
    // which the quotients of the bounds do not enclose: only the exact
    // check is sound there.
    auto infinite = [](const Iv& i) { return i.lo.is_inf() || i.hi.is_inf(); };
    if (touches_zero(r.lo, r.hi) || touches_zero(v.lo, v.hi) || infinite(v) || infinite(r))
      return eval_exact(op, u, d, false);
    F c[4];
    if (row == 5) {
      c[0] = strict_bound(DIV, LOWER, v.lo, r.lo, false);
      c[1] = strict_bound(DIV, LOWER, v.hi, r.lo, false);
      c[2] = strict_bound(DIV, UPPER, v.lo, r.hi, false);
      c[3] = strict_bound(DIV, UPPER, v.hi, r.hi, false);
    } else {
      // x * y = r is solved as r / y, and x / y = r as r * y. All combinations of bounds are taken
      // because their order depends on the signs.
      const Op inv = row == 3 ? DIV : MUL;
      c[0] = strict_bound(inv, LOWER, r.lo, v.lo, true);
      c[1] = strict_bound(inv, LOWER, r.lo, v.hi, true);
      c[2] = strict_bound(inv, UPPER, r.hi, v.lo, true);
      c[3] = strict_bound(inv, UPPER, r.hi, v.hi, true);
    }
    lo = min_value(min_value(min_value(c[0], c[1]), c[2]), c[3]);
    hi = max_value(max_value(max_value(c[0], c[1]), c[2]), c[3]);
    break;
  }
  }
  bool changed = false;
  if (narrow_to(u, lo, hi, &changed)) return u;
  // The exact check runs without narrowing: it can empty u when the single operands do not give a
  // result inside r, but learns no value for u.
  if (!changed) return eval_exact(op, u, d, false);
  return u;
}

const Term_* FpIcp::proj_add_inv1(const ProjData& d) {
  return inverse_arith(ADD, d.lhs, d.rhs, d, 0);
}
const Term_* FpIcp::proj_add_inv2(const ProjData& d) {
  // Swapping is valid because addition commutes. Subtraction and division have rows of their own
  // for the second operand and keep d as it is.
  return proj_add_inv1(swap_args(d));
}
const Term_* FpIcp::proj_sub_inv1(const ProjData& d) {
  return inverse_arith(SUB, d.lhs, d.rhs, d, 1);
}
const Term_* FpIcp::proj_sub_inv2(const ProjData& d) {
  return inverse_arith(SUB, d.rhs, d.lhs, d, 2);
}
const Term_* FpIcp::proj_mul_inv1(const ProjData& d) {
  return inverse_arith(MUL, d.lhs, d.rhs, d, 3);
}
const Term_* FpIcp::proj_mul_inv2(const ProjData& d) {
  return proj_mul_inv1(swap_args(d));
}
const Term_* FpIcp::proj_div_inv1(const ProjData& d) {
  return inverse_arith(DIV, d.lhs, d.rhs, d, 4);
}
const Term_* FpIcp::proj_div_inv2(const ProjData& d) {
  return inverse_arith(DIV, d.rhs, d.lhs, d, 5);
}

const Term_* FpIcp::proj_cast_inv(const ProjData& d) {
  const Term_* x = d.lhs;
  const Iv r(get_interval(d.term)), xv(get_interval(x));
  if (xv.nan_only()) return exact_cast(x, d, false);
  if (r.nan_only()) {
    set_nan(x);
    return x;
  }
  const F::format f = xv.lo.get_format();
  F lo = r.lo, hi = r.hi;
  // An argument that rounds to the result's lower bound lies above that bound's predecessor, so
  // going one packed step outward on each side encloses the arguments whatever the mode. Rounding
  // outward again covers a target format that cannot hold the stepped value.
  lo.packed_next(false);
  lo.set_rounding_mode(F::ROUND_MINUS_INF);
  lo.set_format(f);
  hi.packed_next(true);
  hi.set_rounding_mode(F::ROUND_PLUS_INF);
  hi.set_format(f);
  bool changed = false;
  if ((!xv.levels || xv.may_be_nan()) && r.levels && r.nan_free()) {
    exclude_nan(x);
    changed = true;
  }
  if (narrow_to(x, lo, hi, &changed)) return x;
  if (!changed) return exact_cast(x, d, false);
  return x;
}

const Term_* FpIcp::proj_neg_inv(const ProjData& d) {
  ProjData s = d;
  // Negation undoes itself, so the operand is the negation of the result and the direct projection
  // serves with the two exchanged.
  std::swap(s.term, s.lhs);
  return proj_neg_direct(s);
}

// ---- comparisons ----------------------------------------------------------------------------

const Term_* FpIcp::proj_eq_arg1(const ProjData& d) {
  const Term_* x = d.lhs;
  const Iv xv(get_interval(x)), y(get_interval(d.rhs));
  if (xv.nan_only()) {
    // x can only be NaN. That contradicts the equality only if y cannot be NaN at all.
    if (!y.levels || y.nan_only() || y.may_be_nan()) return nullptr;
    set_empty(x);
    return x;
  }
  if (y.nan_only()) {
    set_nan(x);
    return x;
  }
  bool changed = false;
  if ((!xv.levels || xv.may_be_nan()) && y.levels && y.nan_free()) {
    exclude_nan(x);
    changed = true;
  }
  if (narrow_to(x, y.lo, y.hi, &changed)) return x;
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_eq_arg2(const ProjData& d) {
  return proj_eq_arg1(swap_args(d));
}

const Term_* FpIcp::proj_fpeq_arg1(const ProjData& d) {
  const Term_* x = d.lhs;
  const Iv xv(get_interval(x)), y(get_interval(d.rhs));
  if (y.nan_only()) {
    set_empty(x);
    return x;
  }
  // The case is left to the projection for the other argument, which sees this NaN as its y and
  // empties the other term.
  if (xv.nan_only()) return nullptr;
  bool changed = false;
  if (!xv.levels || xv.may_be_nan()) {
    exclude_nan(x);
    changed = true;
  }
  // IEEE equality does not tell the zeros apart, so a zero bound is widened to take in both: y in
  // [+0, 5] still allows x = -0.
  const F lb = is_zero(y.lo) ? with_sign(y.lo, true) : y.lo;
  const F ub = is_zero(y.hi) ? with_sign(y.hi, false) : y.hi;
  // A NaN lower bound of y never raises x's (narrow_to skips NaN bounds).
  if (narrow_to(x, lb, ub, &changed)) return x;
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_fpeq_arg2(const ProjData& d) {
  return proj_fpeq_arg1(swap_args(d));
}

// A disequality can only cut off an end of x, and only once y is a single value; a value removed
// from the middle would need two intervals. With ieee the zeros count as one value, and the
// callers have then ruled out NaN on both sides.
const Term_* FpIcp::do_proj_eq_neg_arg1(const ProjData& d, bool ieee) {
  const Term_* x = d.lhs;
  const Iv xv(get_interval(x)), y(get_interval(d.rhs));
  if (y.nan_only()) {
    if (xv.levels && (xv.empty() || xv.nan_free())) return nullptr;
    exclude_nan(x);
    return x;
  }
  if (!y.levels || y.may_be_nan() || !y.singleton()) return nullptr;
  const F v = y.lo;
  bool changed = false;
  if (ieee && is_zero(v)) {
    // Both zeros have to go at once. For x in [-0, +0] the lower bound moves to the smallest
    // positive number and the upper to the smallest negative one in magnitude, so the interval
    // becomes empty.
    if (is_zero(xv.lo)) {
      set_lo(x, step_up(with_sign(v, false), true));
      changed = true;
    }
    if (is_zero(get_interval(x).hi())) {
      set_hi(x, step_down(with_sign(v, true), true));
      return x;
    }
    return changed ? x : nullptr;
  }
  if (v.is_nan()) return nullptr;
  if (identical(xv.lo, v)) {
    set_lo(x, step_up(v, true));
    changed = true;
  }
  // The upper bound is tested even after the lower has moved. For x = [1, 1] and v = 1 the lower
  // bound goes above 1 and the upper below it, which leaves x empty and reports the conflict.
  if (identical(get_interval(x).hi(), v)) {
    set_hi(x, step_down(v, true));
    return x;
  }
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_eq_neg_arg1(const ProjData& d) {
  return do_proj_eq_neg_arg1(d, false);
}
const Term_* FpIcp::proj_eq_neg_arg2(const ProjData& d) {
  return do_proj_eq_neg_arg1(swap_args(d), false);
}

namespace {

bool both_nan_free(const Iv& x, const Iv& y) {
  return x.levels && y.levels && x.nan_free() && y.nan_free();
}

} // namespace

const Term_* FpIcp::proj_fpeq_neg_arg1(const ProjData& d) {
  // fp.eq is also false when an argument is NaN, so its negation says something about the values
  // only when neither can be NaN.
  if (!both_nan_free(Iv(get_interval(d.lhs)), Iv(get_interval(d.rhs)))) return nullptr;
  return do_proj_eq_neg_arg1(d, true);
}
const Term_* FpIcp::proj_fpeq_neg_arg2(const ProjData& d) {
  return proj_fpeq_neg_arg1(swap_args(d));
}

// Narrows one side of lhs < rhs or lhs <= rhs from the bound of the other: lhs from above by rhs's
// upper bound, rhs from below by lhs's lower bound. may_remove_nan states that the comparison
// itself holds and thereby excludes NaN.
const Term_* FpIcp::order_worker(const ProjData& d, bool target_lhs, bool strict,
                                 bool may_remove_nan) {
  const Term_* u = target_lhs ? d.lhs : d.rhs;
  const Term_* o = target_lhs ? d.rhs : d.lhs;
  const Iv uv(get_interval(u)), ov(get_interval(o));
  // A comparison with NaN is false, so no value of u can satisfy it.
  if (ov.nan_only()) {
    set_empty(u);
    return u;
  }
  if (uv.nan_only()) return nullptr;
  bool unchanged = true;
  if (!uv.levels || uv.may_be_nan()) {
    if (!may_remove_nan) return nullptr;
    exclude_nan(u);
    unchanged = false;
  }
  const FpValueInterval& cur = get_interval(u);
  if (target_lhs) {
    F b = ov.hi;
    // A strict comparison moves to the next number and does not stop at the other zero, since -0 <
    // +0 is false. A non-strict one widens a zero bound instead, because +0 <= -0 holds.
    if (strict)
      b.next_representable(false);
    else if (is_zero(b))
      b = with_sign(b, false);
    if (packed_lt(b, cur.hi())) {
      set_hi(u, b);
      return u;
    }
  } else {
    F b = ov.lo;
    if (strict)
      b.next_representable(true);
    else if (is_zero(b))
      b = with_sign(b, true);
    if (packed_lt(cur.lo(), b)) {
      set_lo(u, b);
      return u;
    }
  }
  return unchanged ? nullptr : u;
}

const Term_* FpIcp::do_proj_lt_arg1(const ProjData& d, bool may_remove_nan) {
  return order_worker(d, true, true, may_remove_nan);
}
const Term_* FpIcp::do_proj_le_arg1(const ProjData& d, bool may_remove_nan) {
  return order_worker(d, true, false, may_remove_nan);
}
const Term_* FpIcp::do_proj_lt_arg2(const ProjData& d, bool may_remove_nan) {
  return order_worker(d, false, true, may_remove_nan);
}
const Term_* FpIcp::do_proj_le_arg2(const ProjData& d, bool may_remove_nan) {
  return order_worker(d, false, false, may_remove_nan);
}

const Term_* FpIcp::proj_lt_arg1(const ProjData& d) {
  return do_proj_lt_arg1(d, true);
}
const Term_* FpIcp::proj_lt_arg2(const ProjData& d) {
  return do_proj_lt_arg2(d, true);
}
const Term_* FpIcp::proj_le_arg1(const ProjData& d) {
  return do_proj_le_arg1(d, true);
}
const Term_* FpIcp::proj_le_arg2(const ProjData& d) {
  return do_proj_le_arg2(d, true);
}
const Term_* FpIcp::proj_lt_neg_arg1(const ProjData& d) {
  // Not x < y means y <= x only when neither side is NaN, as a NaN also makes the comparison
  // false. After the swap x is the right side of y <= x and is raised to y's lower bound.
  if (!both_nan_free(Iv(get_interval(d.lhs)), Iv(get_interval(d.rhs)))) return nullptr;
  return do_proj_le_arg2(swap_args(d), false);
}
const Term_* FpIcp::proj_lt_neg_arg2(const ProjData& d) {
  if (!both_nan_free(Iv(get_interval(d.lhs)), Iv(get_interval(d.rhs)))) return nullptr;
  return do_proj_le_arg1(swap_args(d), false);
}
const Term_* FpIcp::proj_le_neg_arg1(const ProjData& d) {
  // Likewise, not x <= y becomes y < x once NaN is ruled out, so x is narrowed from below by a
  // strict comparison.
  if (!both_nan_free(Iv(get_interval(d.lhs)), Iv(get_interval(d.rhs)))) return nullptr;
  return do_proj_lt_arg2(swap_args(d), false);
}
const Term_* FpIcp::proj_le_neg_arg2(const ProjData& d) {
  if (!both_nan_free(Iv(get_interval(d.lhs)), Iv(get_interval(d.rhs)))) return nullptr;
  return do_proj_lt_arg1(swap_args(d), false);
}

// ---- classification -------------------------------------------------------------------------

const Term_* FpIcp::proj_isnan(const ProjData& d) {
  const Term_* x = d.lhs;
  const Iv i(get_interval(x));
  if (!i.levels) {
    set_nan(x);
    return x;
  }
  // An upper bound of NaN means that nothing else is left, as NaN is the lowest value. If only the
  // lower bound is NaN the interval shrinks to it, and without NaN the literal is contradicted.
  if (!i.empty() && i.hi.is_nan()) return nullptr;
  if (!i.empty() && i.lo.is_nan()) {
    set_nan(x);
    return x;
  }
  set_empty(x);
  return x;
}

const Term_* FpIcp::proj_isnan_neg(const ProjData& d) {
  const Term_* x = d.lhs;
  const Iv i(get_interval(x));
  if (!i.levels) {
    exclude_nan(x);
    return x;
  }
  // x can only be NaN here, so denying it leaves no value. When NaN is merely possible, it is
  // enough to cut off the lower end.
  if (!i.empty() && i.hi.is_nan()) {
    set_empty(x);
    return x;
  }
  if (!i.empty() && i.lo.is_nan()) {
    exclude_nan(x);
    return x;
  }
  return nullptr;
}

// The first step of the classification projections other than fp.isNaN's:
// 1 when the projection is over (x was emptied or is left alone), with
// *done_result the answer; 0 to go on.
int FpIcp::classify_first_step(const Term_* x, bool positive, bool* written) {
  const Iv i(get_interval(x));
  *written = false;
  if (positive) {
    // A positive classification excludes NaN, so it is removed and the range tests go on with a
    // NaN-free interval. If NaN was the only value, the literal fails at once.
    if (!i.levels || (!i.empty() && !i.hi.is_nan() && i.lo.is_nan())) {
      exclude_nan(x);
      *written = true;
      return 0;
    }
    if (!i.empty() && i.hi.is_nan()) {
      set_empty(x);
      *written = true;
      return 1;
    }
    return 0;
  }
  // NaN satisfies each of the negated classifications handled here. While it is possible they say
  // nothing about the other values, so x is left alone.
  if (!i.levels || (!i.empty() && i.lo.is_nan())) return 1;
  return 0;
}

namespace {

// The boundary values of a format.
struct Marks {
  // With signs the values stand in the order -inf, -M, -N, -S, -m, -0, +0, m, S, N, M, inf, where
  // S directly precedes N and m may equal S. The projections below compare against these marks to
  // tell the classes apart.
  explicit Marks(F::format f)
      : m(F::from_bits(QNumber(1), f)), S(F::largest_subnormal(f.exponent_width, f.mantissa_width)),
        N(F::smallest_normal(f.exponent_width, f.mantissa_width)),
        M(F::largest_finite(f.exponent_width, f.mantissa_width)), inf(special(f, 1)),
        pz(special(f, 3)), nz(special(f, 4)) {}
  F m, S, N, M, inf, pz, nz;
};

} // namespace

// Expands to the locals the projections share, and may return from the enclosing function after
// the first step. lo() and hi() read the interval anew on each call, so a test sees what the
// put_lo or put_hi before it wrote; the order of the lines in the projections matters for that
// reason.
#define QRX_CLASSIFY_PRELUDE(positive)                                                             \
  const Term_* x = d.lhs;                                                                          \
  bool written = false;                                                                            \
  if (classify_first_step(x, positive, &written)) return written ? x : nullptr;                    \
  const Marks k(get_interval(x).lo().get_format());                                                \
  auto lo = [&]() -> const F& { return get_interval(x).lo(); };                                    \
  auto hi = [&]() -> const F& { return get_interval(x).hi(); };                                    \
  auto put_lo = [&](const F& v) {                                                                  \
    set_lo(x, v);                                                                                  \
    written = true;                                                                                \
  };                                                                                               \
  auto put_hi = [&](const F& v) {                                                                  \
    set_hi(x, v);                                                                                  \
    written = true;                                                                                \
  };                                                                                               \
  (void)put_lo;                                                                                    \
  (void)put_hi

const Term_* FpIcp::proj_isinf(const ProjData& d) {
  QRX_CLASSIFY_PRELUDE(true);
  const F ninf = neg_of(k.inf);
  if (packed_lt(lo(), ninf)) put_lo(ninf);
  if (packed_lt(k.inf, hi())) put_hi(k.inf);
  // After the clamping, an end that is not an infinity moves to the infinity beyond the other end.
  // [1, 5] becomes lower +inf and upper -inf and so is empty, while [1, +inf] becomes [+inf,
  // +inf].
  if (packed_lt(hi(), k.inf) && !identical(hi(), ninf)) put_hi(ninf);
  if (packed_lt(ninf, lo()) && !identical(lo(), k.inf)) put_lo(k.inf);
  return written ? x : nullptr;
}

const Term_* FpIcp::proj_iszero(const ProjData& d) {
  QRX_CLASSIFY_PRELUDE(true);
  // Clamps to [-0, +0]. For [1, 5] only the upper bound moves, to +0, which is below 1 and thus a
  // conflict.
  if (packed_lt(lo(), k.nz)) put_lo(k.nz);
  if (packed_lt(k.pz, hi())) put_hi(k.pz);
  return written ? x : nullptr;
}

const Term_* FpIcp::proj_issubnormal(const ProjData& d) {
  QRX_CLASSIFY_PRELUDE(true);
  if (packed_lt(lo(), neg_of(k.S))) put_lo(neg_of(k.S));
  if (packed_lt(k.S, hi())) put_hi(k.S);
  // The clamped range still contains the zeros, which are not subnormal. A zero lower bound moves
  // up past both of them, a zero upper bound down; an interval of zeros only ends up empty.
  if (is_zero(lo())) put_lo(k.m);
  if (is_zero(hi())) put_hi(neg_of(k.m));
  return written ? x : nullptr;
}

const Term_* FpIcp::proj_isnormal(const ProjData& d) {
  QRX_CLASSIFY_PRELUDE(true);
  const F nM = neg_of(k.M), nN = neg_of(k.N);
  // The normal numbers form two ranges, [-M, -N] and [N, M]. A lower bound in the gap between them
  // rises to N, and an upper bound in the gap falls to -N. [+0, 1] thus becomes [N, 1], and [+0,
  // +0] becomes empty.
  if (lo().get_sign()) {
    if (packed_lt(lo(), nM))
      put_lo(nM);
    else if (packed_lt(nN, lo()))
      put_lo(k.N);
  } else if (packed_lt(lo(), k.N)) {
    put_lo(k.N);
  }
  if (hi().get_sign()) {
    if (packed_lt(nN, hi())) put_hi(nN);
  } else if (packed_lt(k.M, hi())) {
    put_hi(k.M);
  } else if (packed_lt(hi(), k.N)) {
    put_hi(nN);
  }
  return written ? x : nullptr;
}

const Term_* FpIcp::proj_isinf_neg(const ProjData& d) {
  QRX_CLASSIFY_PRELUDE(false);
  // Clamps to the finite numbers. For [+inf, +inf] the upper bound drops to M while the lower
  // stays, so the interval is empty.
  if (packed_lt(lo(), neg_of(k.M))) put_lo(neg_of(k.M));
  if (packed_lt(k.M, hi())) put_hi(k.M);
  return written ? x : nullptr;
}

const Term_* FpIcp::proj_iszero_neg(const ProjData& d) {
  QRX_CLASSIFY_PRELUDE(false);
  // Only zeros at an end can be cut off; an interval that crosses zero keeps them inside.
  if (is_zero(lo())) put_lo(k.m);
  if (is_zero(hi())) put_hi(neg_of(k.m));
  return written ? x : nullptr;
}

const Term_* FpIcp::proj_issubnormal_neg(const ProjData& d) {
  QRX_CLASSIFY_PRELUDE(false);
  const F nS = neg_of(k.S);
  // Tests for the two subnormal ranges, [-S, -m] and [m, S]. A bound inside one moves to the
  // nearest value beyond it, inward: -0 or N for the lower, +0 or -N for the upper. [m, S] gives
  // lower N and upper +0, which is empty.
  auto neg_sub = [&](const F& v) { return !packed_lt(v, nS) && packed_lt(v, k.nz); };
  auto pos_sub = [&](const F& v) { return packed_lt(k.pz, v) && !packed_lt(k.S, v); };
  if (neg_sub(lo())) put_lo(k.nz);
  if (pos_sub(lo())) put_lo(k.N);
  if (pos_sub(hi())) put_hi(k.pz);
  if (neg_sub(hi())) put_hi(neg_of(k.N));
  return written ? x : nullptr;
}

const Term_* FpIcp::proj_isnormal_neg(const ProjData& d) {
  QRX_CLASSIFY_PRELUDE(false);
  const F ninf = neg_of(k.inf), nS = neg_of(k.S);
  // Cuts normal numbers off the ends. A negative normal lower bound rises to -S and an upper one
  // falls to -inf; on the positive side the upper bound falls to S and the lower rises to +inf.
  // For [1, 2] this leaves lower +inf and upper S, a conflict.
  if (packed_lt(ninf, lo()) && packed_lt(lo(), nS)) put_lo(nS);
  if (packed_lt(ninf, hi()) && packed_lt(hi(), nS)) put_hi(ninf);
  if (packed_lt(k.S, hi()) && packed_lt(hi(), k.inf)) put_hi(k.S);
  if (packed_lt(k.S, lo()) && packed_lt(lo(), k.inf)) put_lo(k.inf);
  return written ? x : nullptr;
}

#undef QRX_CLASSIFY_PRELUDE

} // namespace qrx::fp
