// The witness builders of the facade: a counterexample re-expressed through
// the declared abstraction predicates, or cut down to the literals over
// visible variables and functions, completed with the values of the visible
// state variables a step leaves open, and replayed step by step in a private
// solver (an invalid one is an error).
#include "qrx/ic3/facade/WitnessBuilders.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/simplification/BoolArithSimplifications.h"

#include <algorithm>
#include <memory>

namespace qrx::ic3 {

namespace {

bool is_equality(const TermManager& tm, const Term_* t) {
  return tm.is_equality(t->get_symbol());
}

const Term_* lit_term(TermManager& tm, TheoryLit l) {
  return l.negated() ? tm.make_not(l.atom()) : l.atom();
}

} // namespace

bool AbstractWitnessBuilder::build(ModelManager* model, Property* prop, Witness& witness,
                                   int& loop) {
  (void)loop;
  if (prop->prop_status != Verdict::VIOLATED) return false;
  TermManager& tm = *model->get_term_manager();
  std::sort(predicates_.begin(), predicates_.end(), term_lt());
  for (std::vector<TheoryLit>& step : witness) {
    TermManager::TermMap map;
    for (TheoryLit l : step) {
      const Term_* a = l.atom();
      if (is_equality(tm, a) && !l.negated()) {
        const Term_* lhs = a->get_child(0);
        const Term_* rhs = a->get_child(1);
        const bool left = model->is_statevar(lhs);
        const Term_* s = left ? lhs : rhs;
        if (model->is_statevar(s)) map[s] = left ? rhs : lhs;
      } else if (model->is_statevar(a)) {
        map[a] = l.negated() ? tm.get_false_term() : tm.get_true_term();
      }
    }
    step.clear();
    for (const Term_* p : predicates_) {
      TermManager::TermMap subst = map;
      const Term_* v = tm.substitute(p, subst, tm.get_visit_marks(), false);
      if (v == tm.get_true_term())
        step.emplace_back(p, false);
      else if (v == tm.get_false_term())
        step.emplace_back(p, true);
    }
  }
  return true;
}

namespace {

// One replay of a counterexample by the visible-variables builder.
class Replay {
public:
  Replay(ModelManager* model, const TransitionSystem::TermSet& visible_vars,
         const TransitionSystem::SymbolSet& visible_symbols,
         const VisibleVarsWitnessBuilder::StateVars& state_vars, qrx::Environment* env)
      : model_(model), tm_(*model->get_term_manager()), visible_vars_(visible_vars),
        visible_symbols_(visible_symbols), state_vars_(state_vars), env_(env) {}

  // A term standing at the top of a literal.
  bool visible(const Term_* t) const {
    if (visible_vars_.count(t) != 0) return true;
    if (!tm_.is_uninterpreted_function(t->get_symbol())) return false;
    return visible_application(t);
  }

  // Whether the literal is left out; when kept, its subject counts as
  // assigned in the current step.
  bool dropped(TheoryLit l) {
    const Term_* a = l.atom();
    const Term_* subject = a;
    if (!l.negated() && is_equality(tm_, a)) {
      if (visible(a->get_child(0)))
        subject = a->get_child(0);
      else if (visible(a->get_child(1)))
        subject = a->get_child(1);
      else
        return true;
    } else if (!visible(a)) {
      return true;
    }
    assigned_.insert(subject);
    return false;
  }

  bool concerns_input(TheoryLit l) const {
    const Term_* a = l.atom();
    if (!l.negated() && is_equality(tm_, a))
      return model_->is_inputvar(a->get_child(0)) || model_->is_inputvar(a->get_child(1));
    return model_->is_inputvar(a);
  }

  // Appends v = value (v <-> value) for every visible state variable the
  // step leaves open, the value read at the current or the next state;
  // returns the literals appended as one conjunction.
  const Term_* complete(std::vector<TheoryLit>& step, bool at_next) {
    const Term_* all = tm_.get_true_term();
    for (const auto& [v, vn] : state_vars_) {
      (void)vn;
      if (visible_vars_.count(v) == 0 || assigned_.count(v) != 0) continue;
      const Term_* value = env_->get_model_value(at_next ? model_->next(v) : v);
      const Term_* f = TermManager::type_of(v) == tm_.get_bool_type() ? tm_.make_iff(v, value)
                                                                      : tm_.make_equal(v, value);
      step.push_back(literal_of(tm_, f));
      all = tm_.make_and(all, f);
    }
    return all;
  }

  // Keeps the literals of the step that pass (and are not about inputs,
  // unless inputs are kept).
  void filter(std::vector<TheoryLit>& step, bool keep_inputs) {
    std::vector<TheoryLit> kept;
    for (TheoryLit l : step)
      if ((keep_inputs || !concerns_input(l)) && !dropped(l)) kept.push_back(l);
    step.swap(kept);
  }

  void clear_assigned() { assigned_.clear(); }

private:
  // An application of an uninterpreted function (a constant included) is
  // visible when its symbol is and so is every argument, where arguments
  // are values or visible applications themselves; walked with a stack.
  bool visible_application(const Term_* t) const {
    std::vector<const Term_*> stack{t};
    while (!stack.empty()) {
      const Term_* u = stack.back();
      stack.pop_back();
      if (u != t && !tm_.is_uninterpreted_function(u->get_symbol())) {
        if (!termsimpl::is_value(tm_, u, true)) return false;
        continue;
      }
      if (visible_symbols_.count(u->get_symbol()) == 0) return false;
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        stack.push_back(u->get_child(i));
    }
    return true;
  }

  ModelManager* model_;
  TermManager& tm_;
  const TransitionSystem::TermSet& visible_vars_;
  const TransitionSystem::SymbolSet& visible_symbols_;
  const VisibleVarsWitnessBuilder::StateVars& state_vars_;
  qrx::Environment* env_;
  TransitionSystem::TermSet assigned_; // subjects of the kept literals of the step
};

} // namespace

bool VisibleVarsWitnessBuilder::build(ModelManager* model, Property* prop, Witness& witness,
                                      int& loop) {
  (void)loop;
  if (*mode_ == -1 || prop->prop_status != Verdict::VIOLATED) return false;
  TermManager& tm = *model->get_term_manager();
  Configuration config;
  options_->quorixopts(OptionsManager::SOLVER)->config.copy_to(&config);
  config.model_generation = true;
  std::unique_ptr<qrx::Environment> env(new qrx::Environment(&config, &tm, true));
  env->check();
  Replay replay(model, *visible_vars_, *visible_symbols_, *state_vars_, env.get());
  const bool bmc = *mode_ == 4;
  const auto satisfiable = [&] {
    if (env->check() != 1) throw Prover::error("invalid counterexample");
  };

  if (!witness.empty()) replay.filter(witness[0], true);
  const Term_* f = model->get_init();
  if (!bmc && !witness.empty())
    for (TheoryLit l : witness[0])
      f = tm.make_and(f, lit_term(tm, l));

  if (witness.size() == 1) {
    env->assert_formula(f);
    satisfiable();
    replay.filter(witness[0], false);
    replay.complete(witness[0], false);
    return true;
  }
  for (std::size_t e = 1; e < witness.size(); ++e) {
    replay.clear_assigned();
    if (!bmc) {
      env->push_backtrack_point();
      env->assert_formula(f);
      env->assert_formula(model->get_trans());
      f = tm.get_true_term();
    }
    const bool last = e + 1 == witness.size();
    std::vector<TheoryLit> kept;
    for (TheoryLit l : witness[e]) {
      const bool input = replay.concerns_input(l);
      bool drop = false;
      if (!bmc) {
        drop = replay.dropped(l);
        if (!drop) {
          if (!input) env->assert_formula(model->next(lit_term(tm, l)));
          f = tm.make_and(f, lit_term(tm, l));
        }
      }
      if (last && input) continue;
      if (bmc) drop = replay.dropped(l);
      if (!drop) kept.push_back(l);
    }
    witness[e].swap(kept);
    if (!bmc) satisfiable();
    const Term_* values = replay.complete(witness[e], true);
    if (!bmc) f = tm.make_and(f, values);
    if (e == 1) {
      replay.clear_assigned();
      replay.filter(witness[0], true);
      replay.complete(witness[0], false);
    }
    if (!bmc) env->pop_backtrack_point();
  }
  return true;
}

} // namespace qrx::ic3
