// The solver environment's models: the model store of a check, the
// confirmation of a non-linear model against the input, all-SAT enumeration
// and diversification.
#include "qrx/env/Environment.h"

#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/env/ApiTracer.h"
#include "qrx/env/CNFGenerator.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/simplification/PolarityChecker.h"

namespace qrx {

// ---------------------------------------------------------------------------
// Confirming a model

void Environment::confirm_nonlinear_model(const std::vector<TheoryLit>& assumptions,
                                          bool model_built) {
  NaSolverInterface* na = theory_manager_->na_solver();
  // Transcendental values are approximations that no exact evaluation
  // confirms.
  if (na == nullptr || na->nta_solver().needed()) return;
  // A model of the non-linear solver's own check stands for the search's
  // answer; the linear model the solver confirmed is rebuilt for the
  // caller, and the rebuilding may move the values of its products' factors.
  const bool own = na->sat_check_model_taken();
  // A linear problem, or one whose model nobody wants built, stops here: the rebuilt model is
  // evaluated only when the solver's own check supplied the answer, or when a model is built and
  // there are products or divisions whose factors may have moved.
  if (!own && !(model_built && (!na->products().empty() || !na->divisions().empty()))) return;
  // Passing model_built as keep leaves the confirmed store in model_store_, where
  // solve_under_assumptions finds it and builds no second one. On failure the check ends in an
  // exception instead of a sat answer.
  if (!whole_model_holds(assumptions, model_built))
    throw NaSolverInterface::undecided(
        "the model of the non-linear check does not satisfy the assertions", false);
}

// Evaluates the assertions and assumptions in a fresh model store. The store outlives the call
// only if keep is set and the evaluation succeeded; holds starts out false, so an exception of any
// other kind drops it too.
bool Environment::whole_model_holds(const std::vector<TheoryLit>& assumptions, bool keep) {
  new_model_store(true);
  bool holds = false;
  ScopeExit drop([&] {
    if (!(keep && holds)) reset_model();
  });
  // Null entries of the stack stand for backtrack points and carry no formula.
  for (const Term_* f : assertion_stack_)
    if (f != nullptr) model_store_->add_formula(f);
  for (const TheoryLit& a : assumptions)
    model_store_->add_formula(a.negated() ? tm_->make_not(a.atom()) : a.atom());
  // Each formula is evaluated from the values of its leaves: an atom's
  // truth value in the model could contradict its arguments' values. A
  // contradiction the model meets while it is built is a failure too.
  try {
    model_store_->compute();
    holds = model_store_->debug_check();
  } catch (const ModelStore::error&) {
    holds = false;
  }
  return holds;
}

// ---------------------------------------------------------------------------
// All-SAT and diversification

int Environment::allsat(const AllSatModelFoundHook& hook,
                        const std::vector<const Term_*>& important, lbool phase) {
  const bool typecheck = tm_->get_typecheck();
  tm_->set_typecheck(false);
  ScopeExit restore([&] { tm_->set_typecheck(typecheck); });
  if (api_tracer_ != nullptr) api_tracer_->trace_check_allsat(important);
  if (!config_.solver_enabled) return -1;
  if (config_.proof_generation) throw error("allsat is not compatible with proof generation");
  if (interrupted_) reset_after_interrupted();
  do_assert_stack();
  reset_model();
  std::vector<int> vars;
  std::vector<const Term_*> side;
  for (const Term_* t : important) {
    // Atoms are enumerated, not literals: not (not p) is reduced to p, and both polarities share
    // one variable.
    while (tm_->get_tag(t->get_symbol()) == SymbolTag::NOT)
      t = t->get_child(0);
    if (toplevel_propagator_ != nullptr &&
        !(tm_->is_constant(t->get_symbol()) && TermManager::type_of(t) == tm_->get_bool_type()))
      throw error("allsat important symbols might only be Boolean constants when using "
                  "preprocessor.toplevel_propagation");
    int v = dpll_->term_var(t);
    // An atom whose definition a pop removed is defined again.
    if (v >= 0 && undefined_atoms_.erase(t) > 0) v = -1;
    // Taken before v is filled in below, so it still tells at the end of the round whether this
    // call introduced the atom.
    const bool defining = v < 0;
    const Term_* s = v < 0 && toplevel_propagator_ != nullptr
                         ? toplevel_propagator_->get_substitution(t)
                         : nullptr;
    // Propagation may have replaced t everywhere, leaving the engine no variable for it. If p was
    // replaced by q, converting p <-> q gives p a variable tied to q; without the link p would be
    // enumerated freely.
    if (v < 0 && s != nullptr && tm_->make_iff(t, s) != tm_->get_true_term()) {
      cnf_generator_->convert(constraint_encoder_->encode(tm_->make_iff(t, s), &side));
      v = dpll_->term_var(t);
    } else if (v < 0) {
      const Term_* e = constraint_encoder_->encode(t, &side);
      const Term_* link = tm_->make_iff(t, e);
      // An atom that encodes to itself yields the trivial link true: there is nothing to convert,
      // and the proxy below gives it a variable.
      if (link != tm_->get_true_term()) {
        cnf_generator_->convert(link);
        v = dpll_->term_var(t);
      }
    }
    if (v < 0) {
      QRX_LOG(logger_, "ENV", 1) << "WARNING: unknown allsat important symbol: "
                                 << t->to_shallow_str() << ", assuming it is unconstrained"
                                 << endlog;
      dpll_->make_proxy(t, &v);
    }
    // A definition made above depth 0 can go away with a pop, so it is recorded with its depth.
    // One made at depth 0 has no backtrack point below it to be popped.
    if (defining && current_depth() > 0) defined_atoms_.emplace_back(t, current_depth());
    vars.push_back(v);
  }
  const Term_* sides = tm_->get_true_term();
  for (const Term_* c : side)
    sides = tm_->make_and(sides, c);
  // The side constraints of all the atoms go in as one conjunction; true means that no encoding
  // needed any.
  if (sides != tm_->get_true_term()) cnf_generator_->convert(sides);
  if (important.empty()) {
    // With no important terms given, every Boolean atom the engine knows is enumerated. Variables
    // naming connectives are left out, as their arguments determine their values.
    for (int v = 0; v < dpll_->next_var(); ++v) {
      const Term_* t = dpll_->var_term(v);
      if (t != nullptr && TermManager::type_of(t) == tm_->get_bool_type() &&
          !tm_->is_bool_connective(t->get_symbol()))
        vars.push_back(v);
    }
  }
  forget_last_check();
  if (unsat_depth_ != -1) {
    last_result_ = 0;
    return 0;
  }
  // Each model reports the important atoms with the values it gives them:
  // the filters that leave out of the theories a value the formula never
  // needs (an equality it has only positively, made false) count both.
  PolarityChecker::Assumed reported(polarity_checker_);
  for (int v : vars)
    if (const Term_* t = dpll_->var_term(v); t != nullptr && t->get_arity() > 0) {
      reported.add(t, false);
      reported.add(t, true);
    }
  // A return of -2 leaves the status at sat. After any other result the current depth is marked
  // unsatisfiable, and later checks answer 0 without searching while that mark stands.
  const int r = dpll_->allsat(&hook, vars, phase);
  if (r == -2) {
    last_result_ = 1;
    return -2;
  }
  unsat_depth_ = current_depth();
  last_result_ = 0;
  return r;
}

// Finds models one at a time, asserting after each a formula that excludes its diversifier values.
// These formulas join the ordinary assertions and are not retracted on return. The count includes
// the model at which the hook asked to stop.
int Environment::diversify(const ModelFoundHook& hook,
                           const std::vector<const Term_*>& diversifiers) {
  const bool typecheck = tm_->get_typecheck();
  tm_->set_typecheck(false);
  ScopeExit restore([&] { tm_->set_typecheck(typecheck); });
  if (config_.proof_generation)
    throw error("diversification is not compatible with proof generation");
  if (!config_.model_generation)
    throw error("model generation must be enabled for diversification");
  if (interrupted_) reset_after_interrupted();
  if (unsat_core_store_ != nullptr) unsat_core_store_->begin_check();
  int count = 0;
  while (true) {
    // Brings in the blocking formula asserted at the end of the previous round. The previous store
    // is released right after, so iterators given to the hook are good only during its call.
    do_assert_stack();
    reset_model();
    if (unsat_depth_ != -1) break;
    if (!dpll_->solve()) {
      unsat_depth_ = current_depth();
      break;
    }
    new_model_store(true);
    for (const Term_* f : assertion_stack_)
      if (f != nullptr) model_store_->add_formula(f);
    compute_model();
    ++count;
    if (!hook(model_store_->begin(), model_store_->end())) return count;
    // False is the neutral start of the disjunction. With b true and x = 3 the block becomes (not
    // b) or not (3 = x), so the next model must change at least one of them. With no diversifiers
    // it stays false, and the loop ends after one model.
    const Term_* block = tm_->get_false_term();
    for (const Term_* d : diversifiers) {
      const Term_* v = model_store_->get_value(d);
      if (TermManager::type_of(d) == tm_->get_bool_type()) {
        block = tm_->make_or(block, v == tm_->get_true_term() ? tm_->make_not(d) : d);
      } else {
        if (!tm_->is_number(v->get_symbol()))
          throw Exception("bad model value for diversifier: ") << v->to_shallow_str();
        block = tm_->make_or(block, tm_->make_not(tm_->make_equal(v, d)));
      }
    }
    assert_formula(block);
    last_result_ = 1;
  }
  last_result_ = 0;
  return count;
}

// ---------------------------------------------------------------------------
// Models

void Environment::new_model_store(bool with_theories) {
  ModelTheory* theory = with_theories ? theory_values_.get() : nullptr;
  // The old pointer is overwritten without a release, so model_store_ must be null on entry.
  model_store_ = new ModelStore(*tm_, rewrite_stack_, free_coder_, dpll_, theory, polarity_checker_,
                                normalizer_);
  model_store_->set_termination_test(termination_test_);
  model_store_->set_logger(&logger_);
  if (external_engine_ == nullptr) model_store_->set_atom_index(&atom_index_);
}

void Environment::set_model_store(ModelStore* m) {
  // The reference is taken before the release, since m may be the store already held and the
  // release could otherwise destroy it.
  if (m != nullptr) m->add_ref();
  ModelStore::release(model_store_);
  model_store_ = m;
}

void Environment::reset_model() {
  ModelStore::release(model_store_);
  model_store_ = nullptr;
}

// Computes the model at the first query rather than at the check. The state test keeps later
// queries from adding the assertions again. It needs a non-null store, which require_model ensures
// for the query methods.
void Environment::lazy_model() {
  if (model_store_->state() != 0) return;
  if (config_.model_generation)
    for (const Term_* f : assertion_stack_)
      if (f != nullptr) model_store_->add_formula(f);
  model_store_->compute();
}

void Environment::compute_model() {
  lazy_model();
}

void Environment::require_model() {
  if (model_store_ == nullptr)
    throw error(config_.model_generation || config_.bool_model_generation
                    ? "no model: the last check did not answer sat"
                    : "model generation not enabled");
  lazy_model();
}

const Term_* Environment::get_model_value(const Term_* t) {
  if (api_tracer_ != nullptr) api_tracer_->trace_get_model_value(t);
  require_model();
  return model_store_->get_value(t);
}

ModelStore::ModelIterator Environment::model_begin() {
  if (api_tracer_ != nullptr) api_tracer_->trace_get_model();
  require_model();
  return model_store_->begin();
}

// Not traced, so a begin and end pair shows up once in the trace.
ModelStore::ModelIterator Environment::model_end() {
  require_model();
  return model_store_->end();
}

void Environment::get_asserted_formulas(std::vector<const Term_*>* out) const {
  out->clear();
  // Each backtrack point takes one null entry: a stack of f, null, g with one point reserves two
  // places and yields f, g.
  out->reserve(assertion_stack_.size() - num_backtrack_points());
  for (const Term_* f : assertion_stack_)
    if (f != nullptr) out->push_back(f);
}

} // namespace qrx
