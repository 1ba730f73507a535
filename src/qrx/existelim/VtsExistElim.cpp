// The enumeration of models and the projection of the formula under one
// model, variable by variable.
#include "qrx/existelim/VtsExistElim.h"

#include "qrx/env/Environment.h"
#include "qrx/existelim/ExistElim.h"
#include "qrx/existelim/TermDagWalk.h"
#include "qrx/simplification/NNFGenerator.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <memory>

namespace qrx::existelim {

// Eliminates the variables from a formula by projecting it under models. The call without
// arguments enumerates models in a sub-environment, projects the formula under each, adds the
// projection to a disjunction and asserts its negation before the next check. The call with a
// model makes one projection, through mb_elim_conj when the formula is a plain conjunction of
// literals and through mb_elim otherwise. Both replace one variable after another by the term
// eval_pivots selects, so each step works on the result of the one before.
VtsExistElim::VtsExistElim(Environment& env, Logger& logger, const Term_* formula,
                           const std::vector<const Term_*>& vars, BoolSimplifier* simplifier)
    : VtsExistElim(*env.get_term_manager(), logger, formula, vars, simplifier) {
  env_ = &env;
}

VtsExistElim::VtsExistElim(TermManager& mgr, Logger& logger, const Term_* formula,
                           const std::vector<const Term_*>& vars, BoolSimplifier* simplifier)
    : env_(nullptr), mgr_(mgr), logger_(logger), simplifier_(simplifier), formula_(formula),
      mapper_(new la::LinearTermMapper(&mgr_)), true_(mgr_.get_true_term()) {
  // The set drops duplicates, so a variable listed twice is eliminated once.
  for (const Term_* v : vars)
    vars_.insert(v);
}

VtsExistElim::~VtsExistElim() {
  delete mapper_;
}

const Term_* VtsExistElim::to_nnf(const Term_* t) {
  if (nnf_ != nullptr) return (*nnf_)(t);
  NNFGenerator nnf(mgr_);
  return nnf(t);
}

namespace {

struct DagCounter {
  std::uint64_t n = 0;
  TermDagWalk::Answer visit(const Term_*, bool pre) {
    if (pre) ++n;
    return TermDagWalk::PROCESS;
  }
};

// The walk cannot be stopped from a visitor; after a hit, SKIP at least keeps it from entering
// further arguments.
struct Occurrence {
  const Term_* x;
  bool found = false;
  TermDagWalk::Answer visit(const Term_* t, bool pre) {
    if (pre && t == x) found = true;
    return found ? TermDagWalk::SKIP : TermDagWalk::PROCESS;
  }
};

} // namespace

std::uint64_t VtsExistElim::dag_size(const Term_* t) {
  DagCounter c;
  TermDagWalk(mgr_.get_visit_marks()).run(c, t);
  return c.n;
}

bool VtsExistElim::occurs(const Term_* x, const Term_* f) {
  Occurrence o{x};
  TermDagWalk(mgr_.get_visit_marks()).run(o, f);
  return o.found;
}

const Term_* VtsExistElim::operator()() {
  if (env_ == nullptr)
    throw Exception("existential elimination: no environment to enumerate in", true);
  // Model generation is switched on in a copy, which leaves the caller's configuration as it was.
  // The sub-environment shares the term manager, so terms and model values pass between the two
  // without translation.
  Configuration config;
  env_->get_config().copy_to(&config);
  config.model_generation = true;
  auto sub = std::make_unique<Environment>(&config, &mgr_, true);
  const Term_* result = mgr_.get_false_term();
  const Term_* nnf = to_nnf(formula_);
  std::vector<const Term_*> vars(vars_.begin(), vars_.end());
  sub->assert_formula(formula_);
  for (;;) {
    const int r = sub->check();
    // No model is left. If this is already the first answer, the result is still false.
    if (r == 0) break;
    // Without a decided model the projection could be false in it, so the
    // blocking would not narrow the search: stop instead of guessing.
    if (r != 1)
      throw Exception("existential elimination: the model enumeration check was undecided", true);
    Model model;
    for (auto it = sub->model_begin(), end = sub->model_end(); it != end; ++it) {
      const auto& [t, v] = *it;
      model[t] = v;
    }
    // The model iteration may leave out a variable. Its value is asked for here, because value_of
    // would otherwise hand back the variable itself and no bound could be evaluated to a number.
    for (const Term_* x : vars)
      if (model.count(x) == 0) model[x] = sub->get_model_value(x);
    const Term_* p = integers_over_integer_terms([&] { return mb_elim(vars, nnf, model); });
    result = mgr_.make_or(result, p);
    // This excludes every model of the projection, not just the current one. A projection that
    // comes out true blocks everything, and the next check ends the loop.
    sub->assert_formula(mgr_.make_not(p));
  }
  return result;
}

const Term_* VtsExistElim::operator()(const Model& given) {
  std::vector<const Term_*> vars(vars_.begin(), vars_.end());
  for (const Term_* x : vars)
    if (given.count(x) == 0)
      throw Exception("variable " + x->to_shallow_str() + " not in model", true);
  Model model = given;
  const Term_* nnf = to_nnf(formula_);
  std::vector<const Term_*> conjuncts;
  {
    std::vector<const Term_*> stack{nnf};
    hsh::HashSet<const Term_*> seen;
    while (!stack.empty()) {
      const Term_* t = stack.back();
      stack.pop_back();
      if (!seen.insert(t).second) continue;
      if (mgr_.get_tag(t->get_symbol()) == SymbolTag::AND) {
        for (std::uint64_t i = 0; i < t->get_arity(); ++i)
          stack.push_back(t->get_child(i));
      } else {
        conjuncts.push_back(t);
      }
    }
  }
  std::vector<TheoryLit> lits;
  for (const Term_* c : conjuncts) {
    bool negated = false;
    // Signs are folded into one flag, so that not (not p) is recorded as the positive literal p.
    while (mgr_.get_tag(c->get_symbol()) == SymbolTag::NOT) {
      c = c->get_child(0);
      negated = !negated;
    }
    // A single conjunct with Boolean structure, such as a disjunction, sends the whole formula to
    // mb_elim, since the literal list cannot express it.
    if (TermManager::type_of(c) != mgr_.get_bool_type() || mgr_.is_bool_connective(c->get_symbol()))
      return integers_over_integer_terms([&] { return mb_elim(vars, nnf, model); });
    lits.push_back(TheoryLit(c, negated));
  }
  return integers_over_integer_terms([&] {
    // mb_elim_conj overwrites its literals, and this function may run a second time after a
    // MixedBound, so each run starts from its own copy.
    std::vector<TheoryLit> work = lits;
    return mb_elim_conj(vars, work, model);
  });
}

// Only x is in the substituted model; the other variables stay symbolic.
const Term_* VtsExistElim::eval_bool(const Term_* f, const Term_* x, const Term_* v) {
  Model m;
  m[x] = v;
  return mgr_.substitute(f, m, mgr_.get_visit_marks(), false);
}

namespace {

const Term_* value_of(VtsExistElim::Model& model, const Term_* x) {
  auto it = model.find(x);
  return it == model.end() || it->second == nullptr ? x : it->second;
}

} // namespace

// An integer is eliminated over integer terms only: a real left in one of
// its bounds would make the bound no integer term. In the elimination order
// by identity that aborts the projection, which is made again with the reals
// first; with the reals first, a real in an integer's bound is a kept one
// and the elimination is refused.
void VtsExistElim::check_integer_bounds(const Term_* x, const Bounds& bounds) {
  if (TermManager::type_of(x) != mgr_.get_int_type()) return;
  const int xv = mapper_->variable(x, true);
  for (const auto* side : {&bounds.eqs, &bounds.lower, &bounds.upper})
    for (const la::LinearTerm& lt : *side)
      for (const auto& m : lt.linear_sum.monomials()) {
        if (m.var == xv || m.coeff.is_zero()) continue;
        const Term_* v = mapper_->term(m.var);
        if (TermManager::type_of(v) != mgr_.get_real_type()) continue;
        // Take x >= y with an integer x and a real y, both to be eliminated. If x comes first, its
        // bound contains y and the projection is abandoned; integers_over_integer_terms catches
        // this, sets reals_first_ and starts over, and y is gone by the time x is reached. In that
        // second run the flag is set, so a real found here ends in the exception below instead of
        // another retry.
        if (!reals_first_) throw MixedBound{};
        throw Exception("existential elimination: the integer " + x->to_shallow_str() +
                            " is in a constraint with the real " + v->to_shallow_str() +
                            ", which is not eliminated with it",
                        false);
      }
}

const Term_* VtsExistElim::mb_elim(std::vector<const Term_*>& vars, const Term_* f, Model& model) {
  // Computed once against the initial formula, so the comparator below gives consistent answers
  // without walking the formula for each comparison.
  hsh::HashMap<const Term_*, bool> occ;
  for (const Term_* x : vars)
    occ[x] = occurs(x, f);
  // With reals_first_, the reals before the integers: an integer's bounds
  // then hold no real that is eliminated.
  const Type* real = mgr_.get_real_type();
  std::sort(vars.begin(), vars.end(), [&](const Term_* a, const Term_* b) {
    const bool oa = occ.find(a)->second, ob = occ.find(b)->second;
    if (oa != ob) return oa;
    const bool ra = TermManager::type_of(a) == real, rb = TermManager::type_of(b) == real;
    if (reals_first_ && ra != rb) return ra;
    // The identifier settles the order, which would otherwise depend on the iteration order of the
    // hash set the variables come from.
    return a->get_id() > b->get_id();
  });
  const Term_* result = f;
  for (const Term_* x : vars) {
    const Term_* v = value_of(model, x);
    if (TermManager::type_of(x) == mgr_.get_bool_type()) {
      result = eval_bool(result, x, v);
      continue;
    }
    Bounds bounds;
    if (!collect_bounds(x, result, bounds)) continue;
    check_integer_bounds(x, bounds);
    const Value low = eval_pivots(true, x, v, bounds, model);
    const Term_* r = apply_subst(result, x, low, bounds.coeff_lcm);
    Value chosen = low;
    // An exact term is taken at once. Otherwise the upper side is tried as well, and the smaller
    // formula wins, the lower side on a tie.
    if (low.kind != Value::EXACT) {
      const Value high = eval_pivots(false, x, v, bounds, model);
      const Term_* r_high = apply_subst(result, x, high, bounds.coeff_lcm);
      if (dag_size(r) > dag_size(r_high)) {
        chosen = high;
        r = r_high;
      }
    }
    // The chosen term stands for L·x, so it must be a multiple of L. From 2x = y the pivot is y;
    // without the conjunct 2 | y the projection would also accept y = 3, for which no integer x
    // exists.
    if (TermManager::type_of(x) == mgr_.get_int_type())
      if (const Term_* c = make_congr(bounds.coeff_lcm, chosen)) r = mgr_.make_and(r, c);
    result = r;
  }
  return result;
}

const Term_* VtsExistElim::mb_elim_conj(std::vector<const Term_*>& vars,
                                        std::vector<TheoryLit>& lits, Model& model) {
  const Type* real = mgr_.get_real_type();
  std::sort(vars.begin(), vars.end(), [&](const Term_* a, const Term_* b) {
    const bool ra = TermManager::type_of(a) == real, rb = TermManager::type_of(b) == real;
    if (reals_first_ && ra != rb) return ra;
    return a->get_id() < b->get_id();
  });
  std::vector<const Term_*> stack;
  for (const Term_* x : vars) {
    const Term_* v = value_of(model, x);
    if (TermManager::type_of(x) == mgr_.get_bool_type()) {
      // The literals are expected to hold in the model, so one whose atom is x becomes true under
      // x's value and can be dropped.
      lits.erase(
          std::remove_if(lits.begin(), lits.end(), [&](TheoryLit l) { return l.atom() == x; }),
          lits.end());
      continue;
    }
    Bounds bounds;
    BoundsVisitor bv(mgr_, x, *mapper_, bounds);
    std::vector<std::size_t> with_x;
    for (std::size_t i = 0; i < lits.size(); ++i) {
      const Term_* a = lits[i].atom();
      if (!contains_term(stack, a, x)) continue;
      with_x.push_back(i);
      if (mgr_.is_int_modular_congruence(a->get_symbol()))
        bv.do_map_bounds_mod_congr(a);
      else
        bv.do_map_bounds_linear(a, lits[i].negated());
    }
    check_integer_bounds(x, bounds);
    const Value pivot = eval_pivots(true, x, v, bounds, model);
    // SubstVisitor keeps a reference to the pivot, so the pivot has to be a named object that
    // outlives it.
    SubstVisitor sv(mgr_, *mapper_, x, pivot, bounds.coeff_lcm);
    for (std::size_t i : with_x) {
      const Term_* a = lits[i].atom();
      const Term_* r = mgr_.is_int_modular_congruence(a->get_symbol()) ? sv.apply_subst_mod_congr(a)
                                                                       : sv.apply_subst_linear(a);
      bool neg = lits[i].negated();
      // The sign goes back into the literal, since the next variable reads the atom's symbol to
      // tell a congruence from a linear atom. A negated literal rewritten to not b ends up as the
      // positive literal b.
      while (mgr_.get_tag(r->get_symbol()) == SymbolTag::NOT) {
        r = r->get_child(0);
        neg = !neg;
      }
      lits[i] = TheoryLit(r, neg);
    }
    if (TermManager::type_of(x) == mgr_.get_int_type()) {
      const Term_* c = make_congr(bounds.coeff_lcm, pivot);
      // Added as a literal of its own, the congruence is seen by the variables still to come,
      // which may occur in it.
      if (c != nullptr && c != true_) lits.push_back(TheoryLit(c, false));
    }
  }
  const Term_* r = true_;
  for (TheoryLit l : lits)
    r = mgr_.make_and(r, l.negated() ? mgr_.make_not(l.atom()) : l.atom());
  return r;
}

} // namespace qrx::existelim
