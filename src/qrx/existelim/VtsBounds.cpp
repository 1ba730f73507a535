// The bounds of a variable for virtual term substitution, and the pivot
// that a model chooses among them.
#include "qrx/existelim/TermDagWalk.h"
#include "qrx/existelim/VtsExistElim.h"
#include "qrx/terms/TermManager.h"

namespace qrx::existelim {

using la::LinearTerm;

// Turns the atoms on a variable x into bounds and picks, with a model's help, the virtual term
// that replaces x. collect_bounds walks a formula with BoundsVisitor, which files the constraints
// on x in a Bounds record and gathers the lcm of x's coefficients and of the moduli. eval_pivots
// then evaluates those rows in the model and returns an equality's term, the tightest holding
// bound on the requested side, or an infinity. Both steps need the same mapper, since the rows
// name x by its variable number there.
bool VtsExistElim::contains_term(std::vector<const Term_*>& stack, const Term_* t, const Term_* x) {
  stack.clear();
  stack.push_back(t);
  // The search keeps no marks because BoundsVisitor runs it from inside a TermDagWalk that is
  // already using the shared ones. The price is that a subterm with several parents is searched
  // once per path.
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (u == x) return true;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      stack.push_back(u->get_child(i));
  }
  return false;
}

// Only the two lcms are reset, to the neutral value 1; the rows are appended to whatever the
// vectors hold, so each variable needs a fresh Bounds.
VtsExistElim::BoundsVisitor::BoundsVisitor(TermManager& mgr, const Term_* x,
                                           la::LinearTermMapper& mapper, Bounds& bounds)
    : mgr_(mgr), x_(x), is_int_(TermManager::type_of(x) == mgr.get_int_type()), mapper_(mapper),
      bounds_(bounds) {
  bounds_.coeff_lcm = QNumber(1);
  bounds_.mod_lcm = QNumber(1);
}

int VtsExistElim::BoundsVisitor::visit(const Term_* t, bool pre) {
  if (!pre) return TermDagWalk::PROCESS;
  bool negated = false;
  // The negation is taken together with its atom, and SKIP keeps the walk from entering the atom
  // again without the sign. A NOT over anything else is simply walked through and its sign
  // forgotten, so the formula has to be in negation normal form.
  if (mgr_.get_tag(t->get_symbol()) == SymbolTag::NOT) {
    t = t->get_child(0);
    negated = true;
  }
  switch (mgr_.get_tag(t->get_symbol())) {
  case SymbolTag::LEQ:
  case SymbolTag::EQ:
    do_map_bounds_linear(t, negated);
    return TermDagWalk::SKIP;
  case SymbolTag::INT_MOD_CONGR:
    do_map_bounds_mod_congr(t);
    return TermDagWalk::SKIP;
  default:
    return TermDagWalk::PROCESS;
  }
}

void VtsExistElim::BoundsVisitor::do_map_bounds(const Term_* atom, bool negated) {
  if (mgr_.is_int_modular_congruence(atom->get_symbol()))
    do_map_bounds_mod_congr(atom);
  else
    do_map_bounds_linear(atom, negated);
}

namespace {

// The coefficient of x's variable in a linear form (0 when absent).
QNumber coeff_of(la::LinearTermMapper& mapper, const LinearTerm& lt, const Term_* x) {
  for (const auto& m : lt.linear_sum.monomials())
    if (mapper.term(m.var) == x) return m.coeff;
  return QNumber(0);
}

void scale(LinearTerm& lt, const QNumber& f) {
  lt.linear_sum.mult(f);
  lt.rhs_value *= f;
  if (f.sign() < 0) lt.relation = LinearTerm::flip_op(lt.relation);
}

LinearTerm with(const LinearTerm& lt, int rel, const QNumber& shift) {
  LinearTerm r = lt;
  r.relation = rel;
  r.rhs_value += shift;
  return r;
}

} // namespace

void VtsExistElim::BoundsVisitor::do_map_bounds_linear(const Term_* atom, bool negated) {
  if (!contains_term(stack_, atom, x_)) return;
  // Set before the coefficient is looked at: an atom in which x cancels out gives no bound but
  // still has to be rewritten by the substitution.
  found_ = true;
  const LinearTerm lt = mapper_.make_linear(atom, negated);
  const QNumber c = coeff_of(mapper_, lt, x_);
  if (c.is_zero()) return;
  LinearTerm n = lt;
  // An integer row is only multiplied by 1 or -1, which keeps its coefficients integral and leaves
  // x the weight w = |c|. A real row is divided through to weight 1: 2x <= y becomes -x + y/2 >=
  // 0, that is x <= y/2.
  if (is_int_) {
    bounds_.coeff_lcm = QNumber::lcm(bounds_.coeff_lcm, c);
    scale(n, QNumber(-c.sign()));
  } else {
    scale(n, QNumber(-1) / c);
  }
  switch (n.relation) {
  case LinearTerm::LT:
    bounds_.lower.push_back(n);
    break;
  case LinearTerm::LE:
    // Over the integers a weak bound becomes a strict one by moving the constant: x >= 3 is stored
    // as -x <= -3, then as -x < -2, which reads x > 2. Over the reals it is split into the
    // equality and the strict bound, so that a model sitting exactly on the bound selects an exact
    // term.
    if (is_int_) {
      bounds_.lower.push_back(with(n, LinearTerm::LT, QNumber(1)));
    } else {
      bounds_.eqs.push_back(with(n, LinearTerm::EQ, QNumber(0)));
      bounds_.lower.push_back(with(n, LinearTerm::LT, QNumber(0)));
    }
    break;
  case LinearTerm::EQ:
    bounds_.eqs.push_back(n);
    break;
  case LinearTerm::NE:
    bounds_.upper.push_back(with(n, LinearTerm::GT, QNumber(0)));
    bounds_.lower.push_back(with(n, LinearTerm::LT, QNumber(0)));
    break;
  case LinearTerm::GE:
    if (is_int_) {
      bounds_.upper.push_back(with(n, LinearTerm::GT, QNumber(-1)));
    } else {
      bounds_.eqs.push_back(with(n, LinearTerm::EQ, QNumber(0)));
      bounds_.upper.push_back(with(n, LinearTerm::GT, QNumber(0)));
    }
    break;
  case LinearTerm::GT:
    bounds_.upper.push_back(n);
    break;
  default:
    break;
  }
}

// The polarity does not matter here, since a congruence and its negation contribute the same
// coefficient and modulus. With moduli 4 and 6, mod_lcm becomes 12, and shifting x by 12 changes
// neither of them.
void VtsExistElim::BoundsVisitor::do_map_bounds_mod_congr(const Term_* atom) {
  if (!contains_term(stack_, atom, x_)) return;
  found_ = true;
  QNumber m;
  mgr_.is_int_modular_congruence(atom->get_symbol(), &m);
  const QNumber d = coeff_of(mapper_, mapper_.make_linear(atom->get_child(0), false), x_) -
                    coeff_of(mapper_, mapper_.make_linear(atom->get_child(1), false), x_);
  if (!d.is_zero()) bounds_.coeff_lcm = QNumber::lcm(bounds_.coeff_lcm, d);
  bounds_.mod_lcm = QNumber::lcm(bounds_.mod_lcm, m);
}

bool VtsExistElim::collect_bounds(const Term_* x, const Term_* f, Bounds& bounds) {
  BoundsVisitor v(mgr_, x, *mapper_, bounds);
  TermDagWalk(mgr_.get_visit_marks()).run(v, f);
  return v.found();
}

const Term_* VtsExistElim::make_term(const LinearTerm& lt, int v) {
  const Term_* r = mgr_.make_number(-lt.rhs_value);
  for (const auto& m : lt.linear_sum.monomials())
    if (m.var != v)
      r = mgr_.make_plus(r, mgr_.make_times(mgr_.make_number(m.coeff), mapper_->term(m.var)));
  return r;
}

const Term_* VtsExistElim::eval(const Term_* t, Model& model) {
  return mgr_.substitute(t, model, mgr_.get_visit_marks(), false);
}

namespace {

QNumber floor_rem(const QNumber& a, const QNumber& m) {
  QNumber q, r;
  QNumber::floor_divmod(a, m, q, r);
  return r;
}

} // namespace

VtsExistElim::Value VtsExistElim::eval_pivots(bool lower, const Term_* x, const Term_* x_value,
                                              const Bounds& bounds, Model& model) {
  const int v = mapper_->variable(x, true);
  const QNumber& L = bounds.coeff_lcm;
  const QNumber& M = bounds.mod_lcm;
  const bool is_int = TermManager::type_of(x) == mgr_.get_int_type();
  auto number_of = [&](const Term_* t) {
    QNumber q;
    if (!mgr_.is_number(t->get_symbol(), &q)) return QNumber(0);
    return q;
  };
  struct Cand {
    const Term_* t;  // the bound term
    QNumber w;       // x's weight
    const Term_* xw; // the model value of w·x
  };
  auto cand = [&](const LinearTerm& e) {
    Cand c{make_term(e, v), -e.linear_sum.get_coeff(v), nullptr};
    c.xw = mgr_.make_times(x_value, mgr_.make_number(c.w));
    return c;
  };
  auto scaled = [&](const QNumber& f, const Term_* t) {
    return mgr_.make_times(mgr_.make_number(f), t);
  };
  for (const LinearTerm& e : bounds.eqs) {
    const Cand c = cand(e);
    // Terms are compared by identity, which relies on equal numbers being one shared term. The
    // result stands for L·x: from 2x = y with L = 6 comes 3y.
    if (eval(c.t, model) == c.xw) return {Value::EXACT, scaled(QNumber::abs(L / c.w), c.t)};
  }
  const std::vector<LinearTerm>& side = lower ? bounds.lower : bounds.upper;
  std::vector<Cand> cands;
  std::vector<bool> holding;
  for (const LinearTerm& e : side) {
    cands.push_back(cand(e));
    const Cand& c = cands.back();
    // Bounds of a formula may come from disjuncts that are false in the model; those are left out
    // of the comparison.
    holding.push_back(holds(lower ? mgr_.make_not(mgr_.make_leq(c.xw, c.t))
                                  : mgr_.make_not(mgr_.make_leq(c.t, c.xw)),
                            model));
  }
  for (std::size_t i = 0; i < cands.size(); ++i) {
    if (!holding[i]) continue;
    const Cand& ci = cands[i];
    // The scaled bound of i, |L / w_i|·t_i, is compared with every other
    // holding one: it must be the greatest (lower side) or least (upper).
    const Term_* bi = scaled(QNumber::abs(L / ci.w), ci.t);
    bool best = true;
    for (std::size_t j = 0; j < cands.size() && best; ++j) {
      if (j == i || !holding[j]) continue;
      const Term_* bj = scaled(QNumber::abs(L / cands[j].w), cands[j].t);
      // The comparison is weak so that equal bounds do not rule each other out; the first of them
      // wins. Hence some candidate is returned whenever one holds, and leaving the loop means that
      // none does.
      best = holds(lower ? mgr_.make_leq(bj, bi) : mgr_.make_leq(bi, bj), model);
    }
    if (!best) continue;
    if (!is_int) return {lower ? Value::PLUS_EPS : Value::MINUS_EPS, ci.t};
    // The term stands for L·x: the value closest to L·x's model value on
    // the bound's side of it, in the same class modulo L·M, so that it is
    // a multiple of L and keeps every scaled congruence as the model has it.
    const Term_* u = bi;
    const Term_* one = mgr_.make_number(1);
    const Term_* minus_one = mgr_.make_number(-1);
    const Term_* lx = mgr_.make_times(x_value, mgr_.make_number(L));
    if (lower) {
      // For 2x > y with x = 5, y = 4, L = 2 and M = 1, d is 10 - 5 = 5 and r is 1, so the pivot is
      // y + 2. Its value 6 lies above the bound and not above L·x = 10, so the upper bounds that
      // hold in the model still hold.
      const Term_* d = mgr_.make_plus(lx, mgr_.make_times(minus_one, mgr_.make_plus(u, one)));
      const QNumber r = floor_rem(number_of(eval(d, model)), L * M);
      return {Value::EXACT, mgr_.make_plus(u, mgr_.make_plus(one, mgr_.make_number(r)))};
    }
    const Term_* d = mgr_.make_plus(mgr_.make_plus(u, minus_one), mgr_.make_times(minus_one, lx));
    const QNumber r = floor_rem(number_of(eval(d, model)), L * M);
    return {Value::EXACT, mgr_.make_plus(mgr_.make_plus(u, minus_one), mgr_.make_number(-r))};
  }
  if (!is_int) return {lower ? Value::MINUS_INF : Value::PLUS_INF, nullptr};
  // The residue of L·x modulo L·M.
  const QNumber r = L * floor_rem(number_of(x_value), M);
  return {lower ? Value::MINUS_INF_MOD : Value::PLUS_INF_MOD, mgr_.make_number(r)};
}

} // namespace qrx::existelim
