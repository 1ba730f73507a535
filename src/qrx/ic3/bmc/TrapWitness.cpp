// Liveness counterexamples that end in a trap: the search (an unrolling to
// a state that leaves the property, then a candidate region weakened
// Houdini-style until the chosen successor keeps it) and the independent
// check of what it found, each query in a fresh solver. find_trap and
// judge_trap are the entries; the successor choice reads the transition
// relation's equations for the next-state variables (linear ones solved
// for a coefficient of one).
#include "qrx/ic3/bmc/TrapWitness.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/laz/Solver.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/simplification/LinearForms.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qrx::ic3 {

namespace {

// The most candidate literals of a region, and the most rounds of
// weakening: the search is a fallback and stays cheap.
constexpr std::size_t kMaxLiterals = 96;
constexpr int kMaxRounds = 24;
// The most path ends a search weakens a region from: the search ends
// after the last of them.
constexpr int kMaxAttempts = 8;

bool names_next_vars(ModelManager* model, const Term_* t) {
  std::vector<const Term_*> vars;
  collect_vars(*model->get_term_manager(), {t}, vars);
  return std::any_of(vars.begin(), vars.end(),
                     [model](const Term_* v) { return model->is_nextstatevar(v); });
}

bool names_only_state_vars(ModelManager* model, const Term_* t) {
  std::vector<const Term_*> vars;
  collect_vars(*model->get_term_manager(), {t}, vars);
  return std::all_of(vars.begin(), vars.end(), [model](const Term_* v) {
    return !model->is_nextstatevar(v) && !model->is_inputvar(v);
  });
}

// e with next = e read off the equation a = b, when next occurs only as a
// whole side or, in a linear equation, with coefficient 1 or -1; null
// otherwise (or when the other side names a next-state variable).
const Term_* solve_for(ModelManager* model, const Term_* next, const Term_* a, const Term_* b) {
  TermManager* tm = model->get_term_manager();
  if (a == next && !names_next_vars(model, b)) return b;
  if (b == next && !names_next_vars(model, a)) return a;
  if (TermManager::type_of(next) != tm->get_int_type() &&
      TermManager::type_of(next) != tm->get_real_type())
    return nullptr;
  termsimpl::LinearForm lf;
  termsimpl::linearize(*tm, a, b, false, lf);
  auto it = lf.coeffs.find(next);
  if (it == lf.coeffs.end()) return nullptr;
  const QNumber c = it->second;
  if (c != QNumber(1) && c != QNumber(-1)) return nullptr;
  // next = -(rest + constant) / c, c being 1 or -1.
  const Term_* sum = tm->make_number(-lf.constant / c);
  for (const Term_* atom : lf.atoms) {
    if (atom == next) continue;
    if (names_next_vars(model, atom)) return nullptr;
    const QNumber k = -lf.coeffs.find(atom)->second / c;
    if (k == QNumber(0)) continue;
    sum = tm->make_plus(sum, tm->make_times(tm->make_number(k), atom));
  }
  return sum;
}

// The disjuncts of t, nested disjunctions flattened.
std::vector<const Term_*> disjuncts(const TermManager& tm, const Term_* t) {
  std::vector<const Term_*> out;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (tm.get_tag(u->get_symbol()) == SymbolTag::OR) {
      for (std::size_t i = u->get_arity(); i-- > 0;)
        stack.push_back(u->get_child(i));
    } else {
      out.push_back(u);
    }
  }
  return out;
}

// next = e read off an equality or equivalence term, or null.
const Term_* equation_for(ModelManager* model, const Term_* next, const Term_* eq) {
  const SymbolTag::tag tag = model->get_term_manager()->get_tag(eq->get_symbol());
  if ((tag != SymbolTag::EQ && tag != SymbolTag::IFF) || eq->get_arity() != 2) return nullptr;
  return solve_for(model, next, eq->get_child(0), eq->get_child(1));
}

// The choice of each next-state variable from the transition relation's
// conjuncts: its equation when one conjunct is one, else an if-then-else
// over its guarded equations (a conjunct "g1 or ... or next = e" whose
// other disjuncts name no next-state variable gives e where they are all
// false), else null.
std::vector<const Term_*> next_equations(ModelManager* model,
                                         const std::vector<const Term_*>& rest) {
  TermManager* tm = model->get_term_manager();
  std::vector<const Term_*> conjuncts;
  split_conjuncts(*tm, model->get_trans(), conjuncts);
  const std::vector<const Term_*>& nexts = model->nextstatevars();
  std::vector<const Term_*> plain(nexts.size(), nullptr);
  std::vector<std::vector<std::pair<const Term_*, const Term_*>>> guarded(nexts.size());
  for (const Term_* c : conjuncts) {
    const std::vector<const Term_*> ds = disjuncts(*tm, c);
    for (std::size_t i = 0; i < nexts.size(); ++i) {
      if (plain[i] != nullptr) continue;
      if (ds.size() == 1) {
        plain[i] = equation_for(model, nexts[i], c);
        continue;
      }
      for (std::size_t j = 0; j < ds.size(); ++j) {
        const Term_* e = equation_for(model, nexts[i], ds[j]);
        if (e == nullptr) continue;
        const Term_* guard = tm->get_true_term();
        bool ok = true;
        for (std::size_t o = 0; o < ds.size() && ok; ++o) {
          if (o == j) continue;
          ok = !names_next_vars(model, ds[o]);
          guard = tm->make_and(guard, tm->make_not(ds[o]));
        }
        if (ok) guarded[i].emplace_back(guard, e);
        break;
      }
    }
  }
  std::vector<const Term_*> out(nexts.size(), nullptr);
  for (std::size_t i = 0; i < nexts.size(); ++i) {
    if (plain[i] != nullptr) {
      out[i] = plain[i];
      continue;
    }
    if (guarded[i].empty()) continue;
    const Term_* acc = rest[i];
    for (std::size_t j = guarded[i].size(); j-- > 0;) {
      const auto& [g, e] = guarded[i][j];
      acc = TermManager::type_of(e) == tm->get_bool_type()
                ? tm->make_or(tm->make_and(g, e), tm->make_and(tm->make_not(g), acc))
                : tm->make_term_ite(g, e, acc);
    }
    out[i] = acc;
  }
  return out;
}

const Term_* conjunction(TermManager* tm, const std::vector<const Term_*>& terms) {
  const Term_* f = tm->get_true_term();
  for (const Term_* t : terms)
    f = tm->make_and(f, t);
  return f;
}

// The state atoms of the model, Boolean state variables included.
std::vector<const Term_*> state_atoms(ModelManager* model, const Term_* prop) {
  TermManager* tm = model->get_term_manager();
  hsh::HashSet<const Term_*> atoms;
  for (const Term_* t : {prop, model->get_init(), model->get_trans()})
    collect_atoms(*tm, atoms, true, t);
  std::vector<const Term_*> out;
  for (const Term_* a : atoms)
    if (model->is_state_predicate(a, false)) out.push_back(a);
  std::sort(out.begin(), out.end(), term_lt());
  return out;
}

class TrapSearch {
public:
  TrapSearch(ModelManager* model, const Term_* prop, OptionsManager* opts)
      : model_(model), tm_(model->get_term_manager()), prop_(prop), opts_(opts), un_(model) {
    config_.model_generation = true;
  }

  bool run(int max_k, TrapWitness* out);

private:
  // The value of t at step k in the unrolling's model, or null.
  const Term_* value_at(Environment& env, const Term_* t, int k);
  // A trap from the state at step k of the model of env (the path 0..k+1).
  bool trap_at(Environment& env, int k, TrapWitness* out);
  // R weakened from the literals until the choice keeps it; false when
  // the property's failure or the transition under the choice is lost.
  bool weaken(std::vector<const Term_*>& lits, const std::vector<const Term_*>& from,
              const std::vector<const Term_*>& to);
  bool valid(const Term_* f);

  ModelManager* model_;
  TermManager* tm_;
  const Term_* prop_;
  OptionsManager* opts_;
  Unroller un_;
  Configuration config_;
  bool undecided_ = false; // a query of the weakening was left undecided
  int attempts_ = 0;       // path ends weakened from so far
};

const Term_* TrapSearch::value_at(Environment& env, const Term_* t, int k) {
  const Term_* timed = un_.at_time(t, k);
  return timed != nullptr ? env.get_model_value(timed) : nullptr;
}

bool TrapSearch::valid(const Term_* f) {
  const CheckOutcome r = refutes(config_, tm_, tm_->make_not(f), opts_);
  if (r == CheckOutcome::UNDECIDED) undecided_ = true;
  return r == CheckOutcome::PASSED;
}

bool TrapSearch::run(int max_k, TrapWitness* out) {
  Environment env(&config_, tm_, false);
  opts_->watch(&env);
  const Term_* bad = tm_->make_not(prop_);
  env.assert_formula(un_.at_time(model_->get_init(), 0));
  // The path runs one transition past the state that leaves the property,
  // so that the state has a successor and its variables whose next values
  // are free are set as a continuation needs them.
  for (int k = 0; k < max_k && !undecided_; ++k) {
    opts_->poll();
    env.assert_formula(un_.at_time(model_->get_trans(), k));
    env.push_backtrack_point();
    env.assert_formula(un_.at_time(bad, k));
    const int answer = env.check();
    if (answer == 1 && attempts_++ < kMaxAttempts && trap_at(env, k, out)) return true;
    if (attempts_ >= kMaxAttempts) return false;
    env.pop_backtrack_point();
    if (answer != 1 && answer != 0) return false;
  }
  return false;
}

bool TrapSearch::trap_at(Environment& env, int k, TrapWitness* out) {
  const std::vector<const Term_*>& states = model_->statevars();
  const std::vector<const Term_*>& nexts = model_->nextstatevars();
  // Everything the model gives is read before the weakening's solvers run.
  Witness steps;
  for (int i = 0; i <= k; ++i) {
    steps.emplace_back();
    for (const Term_* v : states)
      if (const Term_* value = value_at(env, v, i))
        steps.back().push_back(literal_of(*tm_, TermManager::type_of(v) == tm_->get_bool_type()
                                                    ? tm_->make_iff(v, value)
                                                    : tm_->make_equal(v, value)));
  }
  std::vector<const Term_*> lits{tm_->make_not(prop_)};
  for (const Term_* a : state_atoms(model_, prop_)) {
    if (lits.size() >= kMaxLiterals) break;
    const Term_* value = value_at(env, a, k);
    if (a == lits.front() || tm_->make_not(a) == lits.front()) continue;
    if (value == tm_->get_true_term())
      lits.push_back(a);
    else if (value == tm_->get_false_term())
      lits.push_back(tm_->make_not(a));
  }
  std::vector<const Term_*> kept; // v = its value, for the variables that keep theirs
  std::vector<const Term_*> next_values;
  for (const Term_* v : states) {
    const Term_* now = value_at(env, v, k);
    next_values.push_back(value_at(env, v, k + 1));
    if (now != nullptr && TermManager::type_of(v) != tm_->get_bool_type())
      kept.push_back(tm_->make_equal(v, now));
  }
  std::vector<const Term_*> from(nexts.begin(), nexts.end());
  std::vector<const Term_*> inputs;
  for (const Term_* i : model_->inputs()) {
    const Term_* value = value_at(env, i, k);
    if (value == nullptr) continue;
    from.push_back(i);
    inputs.push_back(value);
  }
  // Two choices for a next-state variable where no equation gives it: it
  // keeps its value, or takes the one it has after the path's last
  // transition.
  for (int variant = 0; variant < 2; ++variant) {
    std::vector<const Term_*> rest;
    for (std::size_t i = 0; i < nexts.size(); ++i)
      rest.push_back(variant == 0 || next_values[i] == nullptr ? states[i] : next_values[i]);
    const std::vector<const Term_*> equations = next_equations(model_, rest);
    std::vector<const Term_*> to;
    for (std::size_t i = 0; i < nexts.size(); ++i)
      to.push_back(equations[i] != nullptr ? equations[i] : rest[i]);
    to.insert(to.end(), inputs.begin(), inputs.end());
    // The equations read inputs: their values go in too.
    std::vector<const Term_*> input_vars(from.begin() + static_cast<std::ptrdiff_t>(nexts.size()),
                                         from.end());
    for (std::size_t i = 0; i < nexts.size(); ++i)
      to[i] = tm_->substitute(to[i], input_vars, inputs);
    std::vector<const Term_*> region = lits;
    region.insert(region.end(), kept.begin(), kept.end());
    if (!weaken(region, from, to)) {
      if (undecided_) return false;
      continue;
    }
    out->steps = steps;
    out->region = conjunction(tm_, region);
    out->from = from;
    out->to = to;
    return true;
  }
  return false;
}

bool TrapSearch::weaken(std::vector<const Term_*>& lits, const std::vector<const Term_*>& from,
                        const std::vector<const Term_*>& to) {
  const std::vector<const Term_*>& states = model_->statevars();
  const std::vector<const Term_*> succ(to.begin(),
                                       to.begin() + static_cast<std::ptrdiff_t>(states.size()));
  const Term_* failure = lits.front();
  for (int round = 0; round < kMaxRounds; ++round) {
    const Term_* r = conjunction(tm_, lits);
    std::vector<const Term_*> next;
    for (const Term_* l : lits)
      if (valid(tm_->make_or(tm_->make_not(r), tm_->substitute(l, states, succ))))
        next.push_back(l);
    if (undecided_) return false;
    if (next.empty() || next.front() != failure) return false;
    if (next.size() == lits.size()) {
      const Term_* step = tm_->substitute(model_->get_trans(), from, to);
      return valid(tm_->make_or(tm_->make_not(r), step));
    }
    lits = std::move(next);
  }
  return false;
}

} // namespace

bool find_trap(ModelManager* model, const Term_* prop, int max_k, OptionsManager* opts,
               TrapWitness* out) {
  if (model->get_kzeno_time_var() != nullptr || !model->get_diverging_var_predicates().empty() ||
      !model->get_step_constraints().empty())
    return false;
  try {
    TrapSearch search(model, prop, opts);
    return search.run(max_k, out);
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const Exception&) {
    // An undecided query or an operation a solver does not take: no trap.
  }
  return false;
}

CheckOutcome judge_trap(ModelManager* model, const Term_* prop, const TrapWitness& trap,
                        std::string* why) {
  TermManager* tm = model->get_term_manager();
  if (trap.steps.empty() || trap.region == nullptr || trap.from.size() != trap.to.size())
    return CheckOutcome::FAILED;
  if (!names_only_state_vars(model, trap.region)) return CheckOutcome::FAILED;
  // Constraints of single steps are not part of the relation checked here.
  if (!model->get_step_constraints().empty()) return CheckOutcome::FAILED;
  for (const Term_* t : trap.to)
    if (names_next_vars(model, t)) return CheckOutcome::FAILED;
  // The chosen successor of each state variable: its next-state copy's
  // choice, which must be given.
  const std::vector<const Term_*>& states = model->statevars();
  std::vector<const Term_*> succ;
  for (const Term_* v : states) {
    auto it = std::find(trap.from.begin(), trap.from.end(), model->next_var(v));
    if (it == trap.from.end()) return CheckOutcome::FAILED;
    succ.push_back(trap.to[static_cast<std::size_t>(it - trap.from.begin())]);
  }
  const Configuration config;
  const Term_* r = trap.region;
  const Term_* step = tm->substitute(model->get_trans(), trap.from, trap.to);
  const Term_* stays = tm->substitute(r, states, succ);
  const Term_* queries[] = {tm->make_and(r, prop),
                            tm->make_and(r, tm->make_not(tm->make_and(step, stays)))};
  CheckOutcome result = CheckOutcome::PASSED;
  for (const Term_* q : queries) {
    std::string reason;
    const CheckOutcome o = refutes(config, tm, q, nullptr, &reason);
    if (o == CheckOutcome::FAILED) return o;
    if (o == CheckOutcome::UNDECIDED && result == CheckOutcome::PASSED && why != nullptr)
      *why = reason;
    result = both(result, o);
  }
  // The path: from an initial state, through transitions, into R.
  Unroller un(model);
  Environment env(&config, tm, true);
  const int n = static_cast<int>(trap.steps.size());
  env.assert_formula(un.at_time(model->get_init(), 0));
  for (int i = 0; i < n; ++i) {
    if (i > 0) env.assert_formula(un.at_time(model->get_trans(), i - 1));
    const Term_* s = tm->get_true_term();
    for (TheoryLit l : trap.steps[static_cast<std::size_t>(i)])
      s = tm->make_and(s, l.negated() ? tm->make_not(l.atom()) : l.atom());
    env.assert_formula(un.at_time(s, i));
  }
  env.assert_formula(un.at_time(r, n - 1));
  try {
    const int answer = env.check();
    if (answer == 0) return CheckOutcome::FAILED;
    if (answer == 1) return result;
  } catch (const NaSolverInterface::undecided& e) {
    if (why != nullptr) *why = e.what();
  } catch (const laz::Solver::limit_reached& e) {
    if (why != nullptr) *why = e.what();
  }
  return CheckOutcome::UNDECIDED;
}

} // namespace qrx::ic3
