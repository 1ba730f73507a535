// BmcProver: the depth loop, the step constraints of incremental use, the
// k-liveness bound, counterexample traces and statistics. The lasso
// encoding of liveness properties is in BmcLasso.cpp.
//
// One solver holds the whole unrolling: init at 0, trans[k] after each
// depth without a counterexample, and each depth's ending formula
// (not e) or (not P[k]) under its own fresh literal e, which the check of
// depth k assumes and which is retired afterwards by the unit (not e).
#include "qrx/ic3/bmc/BmcProver.h"

#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>

namespace qrx::ic3 {

// The count of state variables is fixed at construction, so loops bounded by num_statevars stop
// before variables appended to the model later, such as loop_time_start. max_k starts at the
// option's value and grows with each search in prove.
BmcProver::BmcProver(Logger* logger, ModelManager* model, OptionsManager* options)
    : logger(logger), model(model), options(options), num_statevars(model->statevars().size()),
      clock_start(get_cpu_time_sec()), max_k(options->bmc.max_k) {}

// The prover owns the unroller and the solver through raw pointers, while the logger, the model
// and the options belong to the caller and must outlive it.
BmcProver::~BmcProver() {
  delete unroller;
  delete solver;
}

// The answer must stay the same from initialize to the last step: init_liveness sets
// kz_flag_in_loop and kz_time_advanced only when this is true, and step and step_liveness then use
// them under the same test.
bool BmcProver::use_kzeno() const {
  return model->get_kzeno_time_var() != nullptr && options->live.kzeno_bmc_loop_time;
}

const Term_* BmcProver::make_equal(const Term_* a, const Term_* b) {
  TermManager* tm = model->get_term_manager();
  // Booleans are compared with an equivalence, other types with an equality term. Only the type of
  // a is looked at, so both sides must have the same type.
  if (TermManager::type_of(a) == tm->get_bool_type()) return tm->make_iff(a, b);
  return tm->make_equal(a, b);
}

// Weakens the k-liveness property by one and gives its new form: the first call after
// initialisation takes live_k from 0 to 1 and returns counter <= 1.
const Term_* BmcProver::extend_k_liveness() {
  TermManager* tm = model->get_term_manager();
  ++live_k;
  return tm->make_leq(klive_data.counter, tm->make_number(live_k));
}

// Returns to the state before any proof. A null prop tells prove to initialise, a last_k of -1
// tells get_counterexample_trace that there is nothing to read, and a live_k of -1 keeps the
// k-liveness bound out of the statistics.
void BmcProver::clear() {
  delete unroller;
  unroller = nullptr;
  delete solver;
  solver = nullptr;
  prop = nullptr;
  trans = nullptr;
  live_mode = LIVE_OFF;
  reached_k = -1;
  last_k = -1;
  prop_idx = -1;
  retired = TheoryLit();
  assumptions.clear();
  solve_time = 0;
  prove_time = 0;
  live_k = -1;
  clock_start = get_cpu_time_sec();
  excluded_vars.clear();
}

void BmcProver::initialize(int index) {
  // Clearing comes before the index check, so a refused index leaves no half-valid unrolling
  // behind and the next prove initialises again.
  clear();
  if (index < 0 || static_cast<std::size_t>(index) >= model->properties().size())
    throw Prover::error("invalid property index " + std::to_string(index), -1);
  const Property& p = model->properties().at(static_cast<std::size_t>(index));
  ModelManager::KLiveData data;
  LiveMode mode = LIVE_OFF;
  if (p.prop_kind == Property::LIVENESS) {
    data = model->get_klive_data(static_cast<std::size_t>(index));
    const bool kzeno_time = model->get_kzeno_time_var() != nullptr;
    if (options->bmc.use_kliveness) {
      mode = LIVE_KLIVE;
      // A model keeps its k-liveness data: a later prover of the same
      // model reads what an earlier one set up.
      if (!data.initialized) {
        model->setup_klive(static_cast<std::size_t>(index),
                           kzeno_time && options->live.kzeno_bmc_loop_time, true);
        data = model->get_klive_data(static_cast<std::size_t>(index));
      }
    } else {
      mode = LIVE_LASSO;
      // A lasso needs the k-liveness data only with k-zeno, where step_liveness reads
      // klive_data.step_var.
      if (use_kzeno() && !data.initialized) {
        model->setup_klive(static_cast<std::size_t>(index), true, true);
        data = model->get_klive_data(static_cast<std::size_t>(index));
      }
    }
  }
  // The property is looked up again instead of through p, so nothing depends on that reference
  // surviving setup_klive. The model's init and trans are likewise read only in the call below,
  // after the setup.
  initialize(model->properties()[static_cast<std::size_t>(index)].term, mode, data);
  // Set last, because the call above clears it to -1.
  prop_idx = index;
}

void BmcProver::initialize(const Term_* p, LiveMode mode, const ModelManager::KLiveData& data) {
  clear();
  TermManager* tm = model->get_term_manager();
  prop = p;
  live_mode = mode;
  klive_data = data;
  reached_k = 0;
  live_k = mode == LIVE_KLIVE ? 0 : -1;
  solver = IC3SolverFactory::get(options)->new_satsolver(model, options, false, true);
  unroller = new Unroller(model);
  const Term_* init = model->get_init();
  trans = model->get_trans();
  if (use_kzeno()) {
    // The variable is made once and survives clear, so proving again with the same prover does not
    // add another one to the model.
    if (loop_time_start == nullptr)
      loop_time_start = model->new_state_var(
          tm->get_real_type(), ".{kz-bmc-loop-time-start}" + std::to_string(prop->get_id()));
    init = tm->make_and(init, tm->make_equal(loop_time_start, tm->make_number(0)));
  }
  solver->add_formula(unroller->at_time(init, 0), TheoryLit());
  reached_k = -1;
  if (live_mode == LIVE_LASSO) init_liveness();
}

// Whether depth k has a counterexample. A depth below min_k is answered false without a solver
// call and is then unrolled like a refuted one: with min_k = 5, depths 0 to 4 are passed over and
// 5 is the first one solved.
bool BmcProver::check_depth(int k) {
  if (options->bmc.incremental && k < min_k) {
    QRX_LOG(*logger, "IC3", 5) << "[BmcProver::step] skipped the SMT solving "
                               << "because reached_k (" << k << ") is smaller than min_k (" << min_k
                               << ")." << endlog;
    return false;
  }
  return solver->solve(assumptions);
}

// Handles one depth, reached_k + 1. Gives 0 when the step constraints leave no path at all, 1 when
// a counterexample ends at this depth, and 2 when the unrolling was extended and the search goes
// on.
int BmcProver::step() {
  TermManager* tm = model->get_term_manager();
  const int k = reached_k + 1;
  reached_k = k;
  last_k = k;
  Logger& log = *logger;
  log("IC3") << loglevel(5) << "[BmcProver::step] begining at reached_k = " << k << endlog;
  assumptions.clear();
  // Set only by a satisfiable depth in incremental use. If depth 4 was satisfiable, reached_k went
  // back to 3 and this call checks 4 again with a fresh literal; the unit switches the old ending
  // formula off.
  if (!retired.is_null()) {
    solver->add_formula(tm->make_not(retired.atom()), TheoryLit());
    retired = TheoryLit();
  }

  if (options->bmc.incremental) {
    const auto& constraints = model->get_step_constraints();
    auto it = constraints.find(k);
    if (it == constraints.end()) {
      log("IC3") << loglevel(5) << "[BmcProver::step] no new step_constraint injected" << endlog;
    } else if (it->second != nullptr) {
      const Term_* c = unroller->at_time(it->second, k);
      solver->add_formula(c, TheoryLit());
      log("IC3") << loglevel(5) << "[BmcProver::step] adding new step_constraint "
                 << "(at time " << k << "): " << outterm(*tm, c) << endlog;
      model->consume_step_constraint(k);
      // Nothing is assumed here and the ending formula is not yet added, so an unsatisfiable
      // answer means that no path reaches state k under the constraints. Longer paths contain such
      // a prefix, so no deeper counterexample exists either.
      if (!solver->solve(assumptions)) {
        log("IC3") << loglevel(5) << "[BmcProver::step] early termination: "
                   << "init + step_constraints is already UNSAT" << endlog;
        return 0;
      }
    }
  }

  // Stays null in lasso mode, which has no ending formula to retire.
  TheoryLit e;
  if (live_mode == LIVE_LASSO) {
    // The newest selector is L_k. Depths 0 and 1 cannot succeed: init_liveness asserts D_0 and E_0
    // false, which also makes E_1 false, so the earliest lasso is found at depth 2.
    assumptions.push_back(loop_selectors.back());
    assumptions.push_back(bad_in_loop);
    if (use_kzeno()) {
      assumptions.push_back(kz_flag_in_loop);
      assumptions.push_back(kz_time_advanced);
    }
  } else {
    e = solver->new_var();
    const Term_* ending =
        tm->make_or(tm->make_not(e.atom()), tm->make_not(unroller->at_time(prop, k)));
    solver->add_formula(ending, TheoryLit());
    log("IC3") << loglevel(5) << "[BmcProver::step] push ending formula: " << outterm(*tm, ending)
               << endlog;
    assumptions.push_back(e);
  }

  const double t0 = get_cpu_time_sec();
  // Runs on every way out from here, exceptions included. The time therefore covers extending the
  // unrolling after the check too, but not the earlier check of the step constraints.
  ScopeExit account([&] { solve_time += get_cpu_time_sec() - t0; });
  const bool sat = check_depth(k);
  std::ostringstream secs;
  secs << std::fixed << std::setprecision(3) << get_cpu_time_sec() - clock_start;
  log("IC3") << loglevel(3) << k << ": " << secs.str() << endlog;

  if (sat) {
    if (live_mode == LIVE_KLIVE) {
      // A satisfiable answer is no counterexample in this mode. The bound is raised for later
      // depths, and control falls through to retire this ending formula and unroll, so the result
      // is 2.
      prop = extend_k_liveness();
    } else {
      if (!options->bmc.incremental) return 1;
      // The ending formula is retired before the next check: asserted now,
      // it would contradict the model the trace is read from.
      if (live_mode == LIVE_OFF) retired = e;
      log("IC3") << loglevel(5) << "[BmcProver::step] on SAT, backing off "
                 << "reached_k from " << k << endlog;
      // The next call then repeats depth k, possibly under new constraints, while last_k keeps k
      // for the trace.
      reached_k = k - 1;
      return 1;
    }
  }

  // This depth's ending formula is retired for good.
  if (!e.is_null()) solver->add_formula(tm->make_not(e.atom()), TheoryLit());
  // Links state k to state k + 1. It is added only once depth k is settled, so after a
  // counterexample the solver holds no transition out of the last state.
  solver->add_formula(unroller->at_time(trans, k), TheoryLit());
  log("IC3") << loglevel(5) << "[BmcProver::step] on UNSAT, unrolling transition relation"
             << " at " << k << endlog;
  // Must run before the next step, which takes the selector of state k + 1 from the back of
  // loop_selectors.
  if (live_mode == LIVE_LASSO) step_liveness();
  return 2;
}

// Adds the constraints on states already unrolled, which step would not visit again; later ones
// wait for step. With reached_k = 3, a constraint at 2 is added here and one at 4 by step. False
// means that no path satisfies them.
bool BmcProver::inject_observations() {
  TermManager* tm = model->get_term_manager();
  // The steps are gathered first, because consuming a constraint changes the model's collection,
  // which must not happen while it is being walked. Sorting makes the order of assertion
  // independent of that collection's order.
  std::vector<int> due;
  for (const auto& [b, c] : model->get_step_constraints())
    if (b <= reached_k && c != nullptr) due.push_back(b);
  std::sort(due.begin(), due.end());
  for (int b : due) {
    const Term_* c = unroller->at_time(model->get_step_constraint(b), b);
    solver->add_formula(c, TheoryLit());
    QRX_LOG(*logger, "IC3", 5) << "[prove_incremental] add new obsevation "
                               << "(at time " << b << "): " << outterm(*tm, c) << endlog;
    model->consume_step_constraint(b);
  }
  min_k = model->get_largest_step();
  // Constraints on steps already unrolled can rule out every path at once;
  // the search past them would then never end.
  return due.empty() || solver->solve({});
}

Verdict BmcProver::prove(int index) {
  const double t0 = get_cpu_time_sec();
  ScopeExit account([&] { prove_time += get_cpu_time_sec() - t0; });
  Logger& log = *logger;
  const bool incremental = options->bmc.incremental;
  // A non-null prop marks a prover that is already initialised; its solver and unrolling are then
  // continued, not rebuilt.
  if (incremental && prop != nullptr) {
    // The unrolling and the step constraints consumed so far belong to the
    // property of the first call.
    if (index != prop_idx)
      throw Prover::error("BMC prover kept for property " + std::to_string(prop_idx) +
                              " cannot prove property " + std::to_string(index),
                          -1);
    log("IC3") << loglevel(5) << "[BmcProver::prove] skip an initialize()" << endlog;
    if (!inject_observations()) return Verdict::HOLDS;
  } else {
    initialize(index);
    if (incremental && !inject_observations()) return Verdict::HOLDS;
  }
  static const char* const mode_names[] = {"LIVE_OFF", "LIVE_LASSO", "LIVE_KLIVE"};
  log("IC3") << loglevel(5) << "[BmcProver::prove] live mode = " << mode_names[live_mode] << endlog;
  log("IC3") << loglevel(5)
             << "[BmcProver::prove] use_kzeno() = " << (use_kzeno() ? "true" : "false") << endlog;

  Verdict result = Verdict::UNKNOWN;
  // The index trails the depth by one, since step works on reached_k + 1. A fresh search with
  // max_k = 3 runs i = -1 to 2, checks depths 0 to 3 and stops at i = 3 with UNKNOWN. An option of
  // 0 or less sets no limit.
  for (int i = reached_k;; ++i) {
    options->poll();
    if (options->bmc.max_k > 0 && i >= max_k) break;
    const int r = step();
    if (r == 0 || r == 1) {
      result = r == 0 ? Verdict::HOLDS : Verdict::VIOLATED;
      break;
    }
    if (search_bound_cb != nullptr) search_bound_cb->notify(reached_k);
  }
  // Lets the next call go one depth further: an incremental search that stopped after depth 3 with
  // limit 3 resumes at depth 4 with limit 4.
  ++max_k;
  return result;
}

// Bounded search builds no inductive invariant, so the answer is false even after HOLDS, and out
// is left untouched.
bool BmcProver::get_final_invariant(Cubes* out) {
  (void)out;
  return false;
}

Prover::Stats BmcProver::get_stats() {
  Stats stats;
  // After an incremental counterexample this is one less than the depth at which it was found,
  // because step backed off.
  add_stat(stats, "reached_k", reached_k);
  add_stat(stats, "solve_time", solve_time);
  add_stat(stats, "prove_time", prove_time);
  if (live_k >= 0) add_stat(stats, "live_reached_k", live_k);
  return stats;
}

// ---- counterexample traces -----------------------------------------------------------

void BmcProver::append_value(std::vector<TheoryLit>& step, const Term_* v, int c) {
  const Term_* timed = unroller->at_time(v, c);
  // A variable without a timed form or a model value is left out, so a step may hold fewer
  // literals than there are variables.
  if (timed == nullptr) return;
  const Term_* value = solver->get_smt_model_value(timed);
  if (value == nullptr) return;
  step.push_back(literal_of(*model->get_term_manager(), make_equal(v, value)));
}

// Rebuilds f with its plain arguments replaced by their values at step c, keeping nested
// applications as applications: f(g(x), y) with x = 1 and y = 2 becomes f(g(1), 2). Gives null
// when an argument has no value.
const Term_* BmcProver::evaluated_application(const Term_* f, int c) {
  TermManager* tm = model->get_term_manager();
  // Post-order over the nested applications, each rebuilt once.
  hsh::HashMap<const Term_*, const Term_*> rebuilt;
  std::vector<std::pair<const Term_*, bool>> stack{{f, false}};
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    // A copy, not a reference, because pushing arguments below can move the stack's storage.
    auto [t, expanded] = stack.back();
    // An argument that occurs twice, as in f(g(x), g(x)), is pushed twice before it is first
    // rebuilt; the second entry is dropped here.
    if (rebuilt.count(t) != 0) {
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      stack.back().second = true;
      for (std::size_t i = 0; i < t->get_arity(); ++i) {
        const Term_* a = t->get_child(i);
        if (tm->is_uninterpreted_function(a->get_symbol()) && rebuilt.count(a) == 0)
          stack.emplace_back(a, false);
      }
      continue;
    }
    stack.pop_back();
    args.clear();
    for (std::size_t i = 0; i < t->get_arity(); ++i) {
      const Term_* a = t->get_child(i);
      if (tm->is_uninterpreted_function(a->get_symbol())) {
        args.push_back(rebuilt[a]);
        continue;
      }
      const Term_* timed = unroller->at_time(a, c);
      const Term_* value = timed != nullptr ? solver->get_smt_model_value(timed) : nullptr;
      if (value == nullptr) return nullptr;
      args.push_back(value);
    }
    rebuilt[t] = tm->make_term(t->get_symbol(), args);
  }
  return rebuilt[f];
}

// Appends one cube per state 0 to last_k, with literals over untimed variables. Gives the
// loop-back step of a lasso, -1 when there is none or no depth was checked, and -2 when no model
// can be built or the lasso does not close. The solver must be unchanged since the satisfiable
// check.
int BmcProver::get_counterexample_trace(Cubes* out) {
  if (last_k < 0) return -1;
  if (solver == nullptr || !solver->build_smt_model()) return -2;
  TermManager* tm = model->get_term_manager();
  std::vector<const Term_*> init_ufs, trans_ufs;
  model->get_init_uninterpreted_functions(init_ufs);
  model->get_trans_uninterpreted_functions(trans_ufs, true);
  // Applications found in both init and trans would otherwise be listed twice at step 0. The
  // binary search needs trans_ufs sorted by term_lt.
  std::erase_if(init_ufs, [&](const Term_* t) {
    return std::binary_search(trans_ufs.begin(), trans_ufs.end(), t, term_lt());
  });
  const auto add_applications = [&](std::vector<TheoryLit>& step,
                                    const std::vector<const Term_*>& ufs, int c) {
    for (const Term_* f : ufs) {
      const Term_* timed = unroller->at_time(f, c);
      const Term_* value = timed != nullptr ? solver->get_smt_model_value(timed) : nullptr;
      const Term_* g = value != nullptr ? evaluated_application(f, c) : nullptr;
      if (g != nullptr) step.push_back(literal_of(*tm, make_equal(g, value)));
    }
  };

  const int k = last_k;
  const std::vector<const Term_*>& statevars = model->statevars();
  int result = -1;
  for (int c = 0; c <= k; ++c) {
    out->emplace_back();
    std::vector<TheoryLit>& step = out->back();
    // The first true selector is the loop start: with k = 5 and both L_2 and L_5 true, the result
    // is 2.
    if (live_mode == LIVE_LASSO && result < 0 &&
        static_cast<std::size_t>(c) < loop_selectors.size() &&
        solver->get_model_value(loop_selectors[static_cast<std::size_t>(c)]) == l_True)
      result = c;
    for (std::size_t i = 0; i < num_statevars; ++i)
      append_value(step, statevars[i], c);
    // Compares the model values of the loop start and the last state once more. On a mismatch the
    // steps already appended stay in out, so a caller must check for -2 before using them.
    if (live_mode == LIVE_LASSO && c == k && result >= 0 && !lasso_closes(result, k)) return -2;
    // Inputs are given only for states that have a transition leaving them, which the last one has
    // not.
    if (c < k)
      for (const Term_* x : model->inputs())
        append_value(step, x, c);
    if (c == 0) add_applications(step, init_ufs, 0);
    add_applications(step, trans_ufs, c);
  }
  return result;
}

} // namespace qrx::ic3
