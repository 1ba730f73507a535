// K-induction over SMT terms: one incremental solver for the base and the
// step case (the initial formula under a label), simple-path constraints
// added for the state pairs a step model makes equal, and, over the implicit
// abstraction, spurious base-case counterexamples refined with new
// predicates; the counterexample trace and the statistics.
#include "qrx/ic3/kind/KInductionProver.h"

#include "qrx/ic3/abs/SmtItpAbsRefiner.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/prover/AnswerCheck.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace qrx::ic3 {

// Unrolls the transition relation one step at a time in a single solver and asks at each depth
// whether a bad state can be reached. prove calls initialize once and then step until it settles
// the property or the bound is passed; reached_k is the depth they share. Formulas are not taken
// out of the solver during a run: what must be switchable stands under a label, and assumptions
// selects the labels for each check. A counterexample is read from what the last base check left
// behind, so it must be fetched before another run or clear.
KInductionProver::KInductionProver(Logger* logger, ModelManager* model, OptionsManager* options)
    : logger(logger), model(model), options(options), clock_start(get_cpu_time_sec()) {}

KInductionProver::~KInductionProver() {
  clear();
}

bool KInductionProver::use_abstraction() const {
  return options->kind.use_abstraction && !model->is_boolean_only();
}

const Term_* KInductionProver::make_equal(const Term_* a, const Term_* b) {
  TermManager* tm = model->get_term_manager();
  if (TermManager::type_of(a) == tm->get_bool_type()) return tm->make_iff(a, b);
  return tm->make_equal(a, b);
}

void KInductionProver::clear() {
  // The refiner was created with a raw pointer to the abstractor, so it goes first.
  refiner.reset();
  abstractor.reset();
  unroller.reset();
  solver.reset();
  prop = nullptr;
  trans = nullptr;
  prop_index = -1;
  assumptions.clear();
  predicates.clear();
  constrained_pairs.clear();
  num_simple_path_constraints = 0;
  num_refinements = 0;
  solve_init_time = solve_step_time = refinement_time = prove_time = 0;
  clock_start = get_cpu_time_sec();
}

void KInductionProver::initialize(int index) {
  clear();
  if (index < 0 || static_cast<std::size_t>(index) >= model->properties().size())
    throw Prover::error("invalid property index " + std::to_string(index), -1);
  prop_index = index;
  const Property& p = model->properties()[static_cast<std::size_t>(index)];
  prop = p.term;
  if (p.prop_kind == Property::LIVENESS)
    throw Exception("K-induction engine supports only INVAR properties", true);
  // Must be set before the initial predicates are added below, since add_new_predicates
  // instantiates them for times 0 to reached_k.
  reached_k = 0;
  const bool abs = use_abstraction();
  solver.reset(IC3SolverFactory::get(options)->new_satsolver(model, options, abs, !abs));
  unroller = std::make_unique<Unroller>(model);
  trans = model->get_trans();
  init_label = solver->new_var();
  solver->add_formula(unroller->at_time(model->get_init(), 0), init_label);
  if (abs) {
    abstractor = std::make_unique<SmtAbstractor>(model, true);
    SmtItpAbsRefiner::install();
    refiner.reset(IC3SolverFactory::get(options)->new_absrefiner(abstractor.get(), options));
    refiner->abstract_bool_vars = true;
    refiner->initialize(prop);
    // step unrolls whatever trans holds, so the abstraction must replace it before the first depth
    // is extended.
    trans = abstractor->abstract(trans);
    add_new_predicates(refiner->get_initial_predicates());
  }
  path_labels.assign(1, solver->new_var());
}

// Ties a fresh literal to p at time t, so that the predicate's truth can be read from the solver's
// Boolean model. states_are_equal and refine_abstraction look it up in pred_lits and rely on an
// entry for each predicate at each time from 0 to reached_k.
void KInductionProver::add_predicate_step(const Term_* p, int t) {
  TermManager* tm = model->get_term_manager();
  const TheoryLit u = solver->new_var();
  const Term_* pt = unroller->at_time(p, t);
  pred_lits[pt] = u;
  solver->add_formula(tm->make_iff(pt, u.atom()), TheoryLit());
  solver->add_formula(unroller->at_time(abstractor->next_state_link(p), t), TheoryLit());
}

void KInductionProver::add_new_predicates(const std::vector<const Term_*>& preds) {
  TermManager* tm = model->get_term_manager();
  for (const Term_* p : preds) {
    predicates.push_back(p);
    QRX_LOG(*logger, "IC3", 5) << "new predicate: " << outterm(*tm, p) << endlog;
    // Catches up on the times already unrolled: with reached_k = 2 the predicate is added at 0, 1
    // and 2, and step adds time 3 when the depth grows.
    for (int t = 0; t <= reached_k; ++t)
      add_predicate_step(p, t);
  }
  // Every simple-path constraint so far is switched off for good.
  for (TheoryLit l : path_labels)
    solver->add_clause(~l);
  path_labels.assign(1, solver->new_var());
  // Must go together with the old label: a pair left here would be skipped by step although its
  // constraint hangs on a label that is now false.
  constrained_pairs.clear();
}

bool KInductionProver::solve_timed(double& account) {
  const double t0 = get_cpu_time_sec();
  // Runs on every exit, so a check that throws is charged too, and so is the model building below.
  ScopeExit add([&] { account += get_cpu_time_sec() - t0; });
  const bool sat = solver->solve(assumptions);
  // The state comparison of the step case reads SMT values.
  if (sat && !use_abstraction()) solver->build_smt_model();
  return sat;
}

// The base case runs first and must be refuted before the step case is tried. On results 0 and 1
// reached_k stays at k, which the certificate and the counterexample trace read as their depth.
int KInductionProver::step() {
  TermManager* tm = model->get_term_manager();
  const int k = reached_k;
  const TheoryLit bad = solver->new_var();
  solver->add_formula(tm->make_iff(bad.atom(), tm->make_not(unroller->at_time(prop, k))),
                      TheoryLit());
  // Rebuilt for each base check because a refinement replaces the path label. init_label has to
  // come last: the step case turns the base assumptions into its own by negating the last entry.
  const auto base_assumptions = [&] {
    assumptions = path_labels;
    assumptions.push_back(bad);
    assumptions.push_back(init_label);
  };
  base_assumptions();
  while (solve_timed(solve_init_time)) {
    // Without abstraction this is false at once, so the first satisfiable base check is a real
    // counterexample.
    if (!refine_abstraction()) return 1;
    base_assumptions();
  }
  assumptions.back() = ~init_label;
  bool sat;
  // Each round must constrain at least one new pair or the loop ends, so it runs at most k(k+1)/2
  // + 1 times; for k = 2 the pairs are (0,1), (0,2) and (1,2). At k = 0 there are none, and a
  // satisfiable check moves straight on to the next depth.
  while ((sat = solve_timed(solve_step_time))) {
    bool added = false;
    for (int i = 0; i < k; ++i)
      for (int j = i + 1; j <= k; ++j)
        if (constrained_pairs.count({i, j}) == 0 && states_are_equal(i, j)) {
          add_simple_path_constraint(i, j);
          added = true;
        }
    if (!added) break;
  }
  if (!sat) return 0;

  std::ostringstream secs;
  secs << std::fixed << std::setprecision(3) << get_cpu_time_sec() - clock_start;
  (*logger)("IC3") << loglevel(3) << k << ": " << secs.str() << endlog;
  reached_k = k + 1;
  // Fixes the property at time k for all later checks: the step case needs it as its hypothesis,
  // and the base case has just shown that no initial path violates it there. It must wait until
  // both checks at k are done, as they assume bad.
  solver->add_clause(~bad);
  solver->add_formula(unroller->at_time(trans, k), TheoryLit());
  if (abstractor != nullptr)
    for (const Term_* p : predicates)
      add_predicate_step(p, k + 1);
  return 2;
}

// Tells states apart only on a visible difference: a predicate or variable without a value in the
// model counts as agreeing. With abstraction the predicates are compared, so with no predicates
// every pair is equal.
bool KInductionProver::states_are_equal(int i, int j) {
  if (use_abstraction()) {
    for (const Term_* p : predicates) {
      const lbool a = solver->get_model_value(pred_lits[unroller->at_time(p, i)]);
      const lbool b = solver->get_model_value(pred_lits[unroller->at_time(p, j)]);
      if (a != b && is_defined(a) && is_defined(b)) return false;
    }
    return true;
  }
  for (const Term_* s : model->statevars()) {
    const Term_* si = unroller->at_time(s, i);
    const Term_* sj = unroller->at_time(s, j);
    const Term_* a = si != nullptr ? solver->get_smt_model_value(si) : nullptr;
    const Term_* b = sj != nullptr ? solver->get_smt_model_value(sj) : nullptr;
    // Values are compared as term pointers, which relies on equal values being the same term.
    if (a != nullptr && b != nullptr && a != b) return false;
  }
  return true;
}

// Demands that some state variable differs: for x and y it adds not (x[i] = x[j]) or not (y[i] =
// y[j]). The state variables are used even with abstraction, where the pair was found through the
// predicates. Standing under the current label, the constraint ends when add_new_predicates
// retires that label.
void KInductionProver::add_simple_path_constraint(int i, int j) {
  TermManager* tm = model->get_term_manager();
  const Term_* differ = tm->get_false_term();
  for (const Term_* s : model->statevars())
    differ = tm->make_or(
        differ, tm->make_not(make_equal(unroller->at_time(s, i), unroller->at_time(s, j))));
  solver->add_formula(differ, path_labels.back());
  constrained_pairs.insert({i, j});
  ++num_simple_path_constraints;
}

// Reads the model of the base check just made, so no other solver call may come between. False
// means that no refinement took place, which step reports as a violation.
bool KInductionProver::refine_abstraction() {
  if (!use_abstraction()) return false;
  ++num_refinements;
  const double t0 = get_cpu_time_sec();
  ScopeExit account([&] { refinement_time += get_cpu_time_sec() - t0; });
  SmtAbsRefiner::Trace trace;
  for (int t = 0; t <= reached_k; ++t) {
    trace.emplace_back();
    for (const Term_* p : predicates) {
      const lbool v = solver->get_model_value(pred_lits[unroller->at_time(p, t)]);
      if (undefined(v)) continue;
      // The flag is true for a negated predicate: p false at time t is stored as (p, true).
      // Undefined predicates are left out, so a step may hold fewer entries than there are
      // predicates.
      trace.back().emplace_back(p, v == l_False);
    }
  }
  const bool r = refiner->refine(trace);
  if (r) add_new_predicates(refiner->get_new_predicates());
  return r;
}

Verdict KInductionProver::prove(int index) {
  const double t0 = get_cpu_time_sec();
  initialize(index);
  // Set up after initialize, whose clear zeroes prove_time; t0 is taken earlier, so the setup
  // still counts.
  ScopeExit account([&] { prove_time += get_cpu_time_sec() - t0; });
  const int bound = options->kind.max_k;
  // Depths start at 0, so a bound of 3 allows four rounds, for k = 0 to 3. A bound of zero or less
  // means no limit.
  for (int n = 1; bound <= 0 || n <= bound + 1; ++n) {
    const int r = step();
    if (r == 1) return Verdict::VIOLATED;
    if (r == 0) {
      require_check(certificate_passes(certificate()), "the k-induction certificate fails",
                    "the check of the k-induction certificate", undecided_reason);
      return Verdict::HOLDS;
    }
    // step has already raised reached_k, so n - 1 is the depth just finished: 0 after the first
    // round.
    if (search_bound_callback != nullptr) search_bound_callback->notify(n - 1);
  }
  return Verdict::UNKNOWN;
}

KInductionProver::Certificate KInductionProver::certificate() const {
  Certificate c;
  c.k = reached_k;
  c.distinct.assign(constrained_pairs.begin(), constrained_pairs.end());
  return c;
}

// Builds both queries from the model with its own unroller, so nothing in the search solver enters
// the check. For k = 2 the base is init[0], trans[0], trans[1] and not (p[0] and p[1] and p[2]),
// which covers a violation at any of the three times; the step is trans[0], trans[1], p[0], p[1]
// and not p[2]. For k = 0 the step is just not p[0].
CheckOutcome KInductionProver::certificate_passes(const Certificate& c) {
  if (c.k < 0 || prop == nullptr) return CheckOutcome::FAILED;
  TermManager* tm = model->get_term_manager();
  Unroller un(model);
  const Term_* path = tm->get_true_term();
  const Term_* good = tm->get_true_term();
  for (int t = 0; t < c.k; ++t) {
    path = tm->make_and(path, un.at_time(model->get_trans(), t));
    good = tm->make_and(good, un.at_time(prop, t));
  }
  const Term_* last = un.at_time(prop, c.k);
  const Term_* base = tm->make_and(tm->make_and(un.at_time(model->get_init(), 0), path),
                                   tm->make_not(tm->make_and(good, last)));
  const Term_* step = tm->make_and(tm->make_and(path, good), tm->make_not(last));
  for (const auto& [i, j] : c.distinct) {
    // A pair must satisfy 0 <= i < j <= k; any other names a state outside the path or compares
    // one with itself.
    if (i < 0 || j > c.k || i >= j) return CheckOutcome::FAILED;
    const Term_* differ = tm->get_false_term();
    for (const Term_* v : model->statevars())
      differ = tm->make_or(differ, tm->make_not(make_equal(un.at_time(v, i), un.at_time(v, j))));
    // Only the step is strengthened; the base query is already built and stays free of the
    // distinctness constraints.
    step = tm->make_and(step, differ);
  }
  const Term_* queries[] = {base, step};
  undecided_reason.clear();
  return all_refuted(options, logger, tm, queries, "k-induction certificate check", 2,
                     &undecided_reason);
}

// The value is read at time t but the literal is written over the untimed variable v, so each step
// reads as a plain state. Variables without a timed copy or a value are omitted.
void KInductionProver::add_to_cex(const std::vector<const Term_*>& vars,
                                  std::vector<TheoryLit>& step_lits, int t) {
  TermManager* tm = model->get_term_manager();
  for (const Term_* v : vars) {
    const Term_* vt = unroller->at_time(v, t);
    const Term_* x = vt != nullptr ? solver->get_smt_model_value(vt) : nullptr;
    if (x != nullptr) step_lits.push_back(literal_of(*tm, make_equal(v, x)));
  }
}

int KInductionProver::get_counterexample_trace(Cubes* out) {
  if (refiner != nullptr) return refiner->get_counterexample_trace(out);
  if (solver == nullptr || !solver->build_smt_model()) return -2;
  std::vector<const Term_*> init_ufs, trans_ufs;
  model->get_init_uninterpreted_functions(init_ufs);
  model->get_trans_uninterpreted_functions(trans_ufs, false);
  // Functions found in both lists are reported with the transition ones, so without this they
  // would appear twice in step 0. The binary search needs trans_ufs ordered by term_lt.
  std::erase_if(init_ufs, [&](const Term_* t) {
    return std::binary_search(trans_ufs.begin(), trans_ufs.end(), t, term_lt());
  });
  for (int i = 0; i <= reached_k; ++i) {
    out->emplace_back();
    std::vector<TheoryLit>& step = out->back();
    add_to_cex(model->statevars(), step, i);
    // Inputs belong to a transition, and the last state has none leaving it: with reached_k = 2,
    // states are listed for 0, 1 and 2 but inputs for 0 and 1.
    if (i < reached_k) add_to_cex(model->inputs(), step, i);
    if (i == 0) add_to_cex(init_ufs, step, 0);
    add_to_cex(trans_ufs, step, i);
  }
  return -1;
}

bool KInductionProver::get_final_invariant(Cubes* out) {
  (void)out;
  return false;
}

Prover::Stats KInductionProver::get_stats() {
  Stats stats;
  // Follows the option alone, so a purely Boolean model run with it still lists the refinement
  // entries, as zeros.
  const bool abs = options->kind.use_abstraction;
  add_stat(stats, "reached_k", reached_k);
  add_stat(stats, "num_simple_path_constraints", num_simple_path_constraints);
  if (abs) {
    add_stat(stats, "num_refinements", num_refinements);
    add_stat(stats, "num_predicates", static_cast<unsigned long>(predicates.size()));
  }
  add_stat(stats, "solve_init_time", solve_init_time);
  add_stat(stats, "solve_step_time", solve_step_time);
  if (abs) add_stat(stats, "refinement_time", refinement_time);
  add_stat(stats, "prove_time", prove_time);
  return stats;
}

} // namespace qrx::ic3
