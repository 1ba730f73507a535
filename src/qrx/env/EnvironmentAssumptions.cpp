// The solver environment's checks under assumptions: the assumptions
// encoded as literals of the search, their definitions, the check itself.
#include "qrx/env/Environment.h"

#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/env/ApiTracer.h"
#include "qrx/env/CNFGenerator.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/preprocessing/FreeCoder.h"
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/simplification/PolarityChecker.h"

namespace qrx {

// ---------------------------------------------------------------------------
// Checks under assumptions

int Environment::check_with_assumptions(const std::vector<TheoryLit>& assumptions) {
  return check_with_assumptions(assumptions, {});
}

int Environment::check_with_assumptions(const std::vector<TheoryLit>& assumptions,
                                        const std::vector<dpll::Lit>& known) {
  const bool typecheck = tm_->get_typecheck();
  tm_->set_typecheck(false);
  ScopeExit restore([&] { tm_->set_typecheck(typecheck); });
  if (api_tracer_ != nullptr) api_tracer_->trace_check_with_assumptions(assumptions);
  if (!config_.solver_enabled) return -1;
  note_constant_assumptions(assumptions, known);
  search_started_ = false;
  try {
    if (interrupted_) reset_after_interrupted();
    PolarityChecker::Assumed assumed(polarity_checker_);
    if (NaSolverInterface* na = theory_manager_->na_solver()) na->begin_query();
    begin_la_search();
    do_assert_stack();
    query_lits_.clear();
    given_lits_.clear();
    std::vector<const Term_*> side;
    for (std::size_t i = 0; i < assumptions.size(); ++i) {
      const TheoryLit& a = assumptions[i];
      // An assumption occurs in the query like a unit clause: the filters
      // that leave a literal the formula never needs out of the theories
      // (an equality seen only positively, assumed false) count it for
      // this check.
      if (a.atom()->get_arity() > 0) assumed.add(a.atom(), a.negated());
      if (i < known.size() && known[i] != dpll::lit_Undef) {
        take_assumption_literal(known[i], a);
        continue;
      }
      const Term_* t = a.atom();
      if (t == tm_->get_true_term() || t == tm_->get_false_term()) continue;
      take_assumption_literal(encode_assumption(a, side), a);
    }
    reset_model();
    add_assumption_definitions(side);
    forget_last_check();
    return solve_under_assumptions(assumptions);
  } catch (...) {
    end_failed_check();
    last_result_ = -1;
    throw;
  }
}

void Environment::note_constant_assumptions(const std::vector<TheoryLit>& assumptions,
                                            const std::vector<dpll::Lit>& known) {
  // A constant assumption (an atom the makers folded) is trivially true, or
  // false and then the core on its own; the other ones must be literals.
  // All are checked before anything changes.
  constant_core_ = TheoryLit();
  for (std::size_t i = 0; i < assumptions.size(); ++i) {
    if (i < known.size() && known[i] != dpll::lit_Undef) continue;
    const Term_* t = assumptions[i].atom();
    if (t == tm_->get_true_term() || t == tm_->get_false_term()) {
      if ((t == tm_->get_true_term()) == assumptions[i].negated() && constant_core_.is_null())
        constant_core_ = assumptions[i];
    } else if (TermManager::type_of(t) != tm_->get_bool_type()) {
      throw error("assumptions can only be Boolean terms");
    }
  }
}

void Environment::take_assumption_literal(dpll::Lit l, const TheoryLit& a) {
  query_lits_.push_back(l);
  given_lits_.emplace_back(l, a);
  dpll_->set_frozen(dpll::var(l), true);
  dpll_->set_problem_var(dpll::var(l), true);
  dpll_->input_proxy(dpll::var(l));
}

dpll::Lit Environment::encode_assumption(const TheoryLit& a, std::vector<const Term_*>& side) {
  const Term_* t = a.atom();
  // The assumption constrains its constants: the definitions that
  // free-input propagation took away from them come back, and later
  // assertions never replace them as free inputs.
  if (free_coder_ != nullptr)
    if (const Term_* back = free_coder_->restore_for(t); back != tm_->get_true_term())
      side.push_back(constraint_encoder_->encode(back, &side));
  const Term_* atom = tm_->is_bool_connective(t->get_symbol()) ? assumed_formula_literal(t) : t;
  int v = toplevel_propagator_ != nullptr ? assumption_restore_substituted(t) : dpll_->term_var(t);
  if (atom != t) v = dpll_->term_var(atom);
  if (claim_atom_definition(atom, &v)) {
    const Term_* e = constraint_encoder_->encode(t, &side);
    if (e != atom) {
      side.push_back(tm_->make_iff(atom, e));
      // The assumed atom keeps the applications its encoding replaced
      // by abstraction constants: each equals its constant, or the
      // theories value it apart from its side constraints.
      for (const auto& [u, k] : constraint_encoder_->last_abstractions())
        side.push_back(tm_->make_equal(u, k));
    }
  }
  // An atom of the search that no group holds takes the groups whose
  // symbols cover it, as the atoms the theories create do: the clauses
  // learnt under the assumption outlive the check, and their resolutions
  // must colour it as the theory interpolants do.
  if (config_.interpolation && !atom_classifier_->has_atom(v))
    for (int g : atom_classifier_->get_compatible_groups(atom, false))
      atom_classifier_->add_atom(v, g);
  return dpll::mk_lit(v, a.negated());
}

void Environment::add_assumption_definitions(const std::vector<const Term_*>& side) {
  if (side.empty()) return;
  // The definitions go in the current interpolation group, as the
  // formulas asserted there do.
  if (config_.interpolation && itp_group_ < 0)
    throw error("Interpolation enabled, but no interpolation group set: the definitions "
                "that these assumptions need go in the current group");
  const Term_* all = side[0];
  for (std::size_t i = 1; i < side.size(); ++i)
    all = tm_->make_and(all, side[i]);
  // The definitions go to the engine as they are: a rewriting pass
  // would rewrite the defined atoms and terms inside them and leave
  // the variables of the assumed atoms unconstrained. Propagation turns
  // the definition of x3 = t into one of x2 = t after x3 := x2 (the
  // substituted subterms are linked to their values above); the normal
  // form gives an if-then-else term of an assumed atom a definition of
  // its rewritten twin only. They hold in every context, as the side
  // constraints of an assertion do, and stay unguarded by the label of
  // a shallow backtrack point: its pop would leave the assumed atoms'
  // variables and the encoded terms under them (an if-then-else, a
  // division) to the search and the theories, and the model would
  // read their values as those of the terms.
  polarity_checker_->add_formula(all);
  cnf_generator_->convert(all);
}

int Environment::solve_under_assumptions(const std::vector<TheoryLit>& assumptions) {
  std::vector<dpll::Lit>& lits = query_lits_;
  const bool theory_model = config_.model_generation && theory_model_wanted_;
  dpll_->set_theory_model_wanted(theory_model);
  ScopeExit model_wanted([&] { dpll_->set_theory_model_wanted(true); });
  // The labels of the open backtrack points (shallow backtracking) too,
  // else what was asserted inside them is off for this check.
  const std::size_t given = lits.size();
  search_assumptions(lits);
  if (unsat_depth_ != -1 || !constant_core_.is_null()) {
    // Unsatisfiable assertions keep the final conflict of the search that
    // refuted them: the unsat core is read from it again after a pop that
    // leaves them unsatisfiable (any part of the assumptions is then a
    // core of its own).
    if (unsat_depth_ == -1) dpll_->clear_final_conflict();
    last_result_ = 0;
    return 0;
  }
  search_started_ = true;
  if (!dpll_->solve(lits)) {
    // The unsat assumptions are the caller's: the labels stay out.
    if (config_.shallow_incrementality && !label_list_.empty())
      dpll_->drop_from_final_conflict(std::vector<dpll::Lit>(
          lits.begin() + static_cast<std::ptrdiff_t>(given),
          lits.begin() + static_cast<std::ptrdiff_t>(given + label_list_.size())));
    last_result_ = 0;
    return 0;
  }
  confirm_nonlinear_model(assumptions, theory_model);
#ifndef NDEBUG
  // Debug builds check every model before they answer sat with it.
  if (theory_model && model_store_ == nullptr && !whole_model_holds(assumptions))
    throw error("the model found does not satisfy the assertions and assumptions");
#endif
  last_result_ = 1;
  // A model store the confirmation kept holds the assumptions already.
  if (model_store_ == nullptr &&
      (theory_model || (config_.bool_model_generation && !config_.model_generation))) {
    new_model_store(theory_model);
    for (const TheoryLit& a : assumptions)
      model_store_->add_formula(a.negated() ? tm_->make_not(a.atom()) : a.atom());
  }
  return last_result_;
}

const Term_* Environment::assumed_formula_literal(const Term_* f) {
  const Term_*& lit = assumed_formulas_[f];
  if (lit == nullptr)
    lit = tm_->make_constant(tm_->make_symbol(
        ".assumed_formula_" + std::to_string(next_assumed_formula_++), tm_->get_bool_type()));
  return lit;
}

int Environment::assumption_restore_substituted(const Term_* t) {
  // Gives the engine the link between u and what propagation replaced it by.
  // The link names the constants of the replacement as they were before
  // free-input propagation: those that propagation took for free inputs
  // get back the definitions of their proxies, as an assumption's own do,
  // or the model would have to give a constant the link values a second,
  // free value.
  auto restore = [&](const Term_* u, const Term_* s) {
    const Term_* link = TermManager::type_of(s) == tm_->get_bool_type() ? tm_->make_iff(u, s)
                                                                        : tm_->make_equal(u, s);
    if (link == tm_->get_true_term()) return;
    cnf_generator_->convert((*constraint_encoder_)(link));
    if (free_coder_ != nullptr)
      if (const Term_* back = free_coder_->restore_for(link); back != tm_->get_true_term())
        cnf_generator_->convert((*constraint_encoder_)(back));
  };
  // The engine keeps a variable of each constant of an assumption from now
  // on: a later assertion must constrain it there, not be propagated away
  // (the next model would read the variable's stale value).
  auto keep = [&](const Term_* u) {
    if (u->get_arity() == 0 && tm_->is_constant(u->get_symbol()))
      toplevel_propagator_->set_protected(u);
  };
  if (tm_->is_constant(t->get_symbol()) && TermManager::type_of(t) == tm_->get_bool_type()) {
    if (const Term_* s = toplevel_propagator_->get_substitution(t)) restore(t, s);
    keep(t);
    return dpll_->term_var(t);
  }
  // Every subterm once, depth first, on private marks.
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    if (const Term_* s = toplevel_propagator_->get_substitution(u)) restore(u, s);
    keep(u);
    for (std::uint64_t i = u->get_arity(); i-- > 0;)
      stack.push_back(u->get_child(i));
  }
  // A new atom gets its variable from the caller, which encodes it first.
  return dpll_->term_var(t);
}

} // namespace qrx
