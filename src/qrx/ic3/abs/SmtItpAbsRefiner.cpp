// The interpolation refiner of the implicit abstraction: the concrete system
// unrolled along an abstract counterexample in an interpolating solver
// (whole, forward or backward), a real counterexample read back with the
// model's values, or the atoms of the sequence interpolants minimised into
// new predicates; its installation as the factory's refiner maker, and the
// debugging checks and dumps.
#include "qrx/ic3/abs/SmtItpAbsRefiner.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/qrxsolver/IC3QrxSolverFactory.h"
#include "qrx/ic3/smt/SmtCube.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/itp/IeLocalProofBuilder.h"
#include "qrx/laz/Solver.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/terms/TermWalk.h"

#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace qrx::ic3 {

namespace {

SmtAbsRefiner* make_itp_refiner(SmtAbstractor* abstractor, OptionsManager* options) {
  return new SmtItpAbsRefiner(abstractor, options);
}

// The minimiser's check of a single candidate keeps or drops nothing: it only
// confirms that the candidate blocks the trace, which the atoms of the
// sequence interpolants always do. That self-check runs in debug builds.
#ifdef NDEBUG
constexpr bool kCheckSingleCandidate = false;
#else
constexpr bool kCheckSingleCandidate = true;
#endif

// The configuration of a use, with model generation.
void load_model_config(OptionsManager* opts, OptionsManager::QuorixMode mode, Configuration* c) {
  opts->quorixopts(mode)->config.copy_to(c);
  c->model_generation = true;
}

// The positions of the first suffix the refinement checks alone, and the
// shortest trace whose suffixes it checks: a shorter one is refuted whole
// at little cost, and its interpolants then keep what the initial states
// imply (such as a sum two counters keep).
constexpr int kFirstSuffix = 4;
constexpr int kSuffixTraces = 16;
// One past the longest trace whose refinement tries the candidates that
// relate two or more state variables before the others: a relation such as
// t1 - nt <= -1 in place of a bound that would climb one value per
// refinement.
constexpr int kRelationTraces = 16;
// The most steps of a path past the kept unrolling (the steps asserted
// outside every backtrack point) that the kept solver takes in backtrack
// points of their own; a longer lag checks the path in a fresh solver that
// keeps all of its steps. The steps in backtrack points are popped and
// asserted again at each refinement whose cube there differs, and the
// traces the suffixes refute leave the kept unrolling behind: a long path
// checked that way took several times a fresh solver's time (a real
// counterexample of 70 steps 0.5-2.0 s against 0.15 s).
constexpr int kStaleSteps = 4;

} // namespace

SmtItpAbsRefiner::SmtItpAbsRefiner(SmtAbstractor* abstractor, OptionsManager* opts)
    : SmtAbsRefiner(abstractor, opts),
      minimizer(abstractor->get_model(), opts, abstractor, unroller) {
  load_model_config(opts, OptionsManager::ITP, &itp_config);
}

SmtItpAbsRefiner::~SmtItpAbsRefiner() {
  delete itp_env;
}

void SmtItpAbsRefiner::install() {
  auto* f = dynamic_cast<IC3QrxSolverFactory*>(IC3SolverFactory::get("quorix"));
  if (f != nullptr) f->set_absrefiner_maker(&make_itp_refiner);
}

bool SmtItpAbsRefiner::consider_trace() const {
  return opts->ic3ipa.refiner.refine_consider_trace;
}

bool SmtItpAbsRefiner::refine(const Trace& trace) {
  try {
    return do_refine(trace);
  } catch (const Prover::error&) {
    throw;
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const laz::Solver::limit_reached& e) {
    // A query left undecided at the solver's limit is no failure of the
    // refinement: the proof has no answer.
    throw undecided_query(e.what());
  } catch (const NaSolverInterface::undecided& e) {
    throw undecided_query(e.what());
  } catch (const NaSolverInterface::error& e) {
    throw Prover::error("refinement failure: " + e.get_message(), QRX_IC3_REFINEMENT_FAILURE);
  } catch (const Exception& e) {
    throw Prover::error("refinement failure: " + e.get_message(), QRX_IC3_REFINEMENT_FAILURE);
  }
}

const Term_* SmtItpAbsRefiner::cube2term(const Cube& c, int time) {
  TermManager* tm = model()->get_term_manager();
  const Term_* f = tm->get_true_term();
  const std::vector<bool> implied = implied_bounds(*tm, c, &bound_atoms);
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (implied[i]) continue;
    const TheoryLit l = c[i];
    const Term_* a = time < 0 ? l.atom() : unroller->at_time(l.atom(), time);
    f = tm->make_and(f, l.negated() ? tm->make_not(a) : a);
  }
  return f;
}

void SmtItpAbsRefiner::assert_in(int g, const Term_* f) {
  itp_env->set_interpolation_group(g);
  itp_env->assert_formula(f);
}

void SmtItpAbsRefiner::add_trace_elem(const Trace& trace, int i, int bad_group) {
  if (const Term_* cube = kept_cube(trace, i))
    assert_in(i == static_cast<int>(trace.size()) - 1 ? bad_group : groups[i], cube);
}

void SmtItpAbsRefiner::create_concrete_bmc_path(int m) {
  for (int i = 0; i < m; ++i) {
    if (i == 0) assert_in(groups[0], unroller->at_time(init, 0));
    assert_in(groups[i], unroller->at_time(trans, i));
  }
}

void SmtItpAbsRefiner::add_concrete_step(int i) {
  drop_kept_path();
  if (itp_env == nullptr) {
    itp_env = new Environment(&itp_config, model()->get_term_manager(), true);
    opts->watch(itp_env);
  }
  while (static_cast<int>(groups.size()) <= i)
    groups.push_back(itp_env->new_interpolation_group());
  itp_env->set_interpolation_group(groups[i]);
  if (i == 0) itp_env->assert_formula(unroller->at_time(init, 0));
  itp_env->assert_formula(unroller->at_time(trans, i));
}

void SmtItpAbsRefiner::new_env() {
  new_env(&itp_config);
}

void SmtItpAbsRefiner::new_env(const Configuration* config) {
  delete itp_env;
  itp_env = nullptr;
  drop_kept_path();
  // The environment keeps its own copy of the configuration.
  itp_env = new Environment(config, model()->get_term_manager(), true);
  opts->watch(itp_env);
  groups.clear();
}

const Term_* SmtItpAbsRefiner::kept_cube(const Trace& trace, int i) {
  const int n = static_cast<int>(trace.size());
  if (i == n - 1 || consider_trace()) return cube_term_at(trace[i], i);
  return nullptr;
}

const Term_* SmtItpAbsRefiner::cube_term_at(const Cube& c, int time) {
  TermManager* tm = model()->get_term_manager();
  bound_atoms.follow(*tm);
  const std::uint64_t collections = tm->get_maker_state().collections;
  const auto at = static_cast<std::size_t>(time);
  if (cube_memo.size() <= at) cube_memo.resize(at + 1);
  CubeMemo& m = cube_memo[at];
  if (m.term != nullptr && m.collections == collections && c.size() >= m.cube.size() &&
      std::equal(m.cube.begin(), m.cube.end(), c.begin())) {
    if (c.size() == m.cube.size()) return m.term;
    // The scan goes on in place: when a literal changes the bounds, the
    // term and the scan are made anew below.
    const std::size_t old = m.cube.size();
    bool same = true;
    for (std::size_t j = old; j < c.size() && same; ++j)
      same = !m.scan.add(*tm, c[j], bound_atoms);
    if (same) {
      m.cube.insert(m.cube.end(), c.begin() + static_cast<std::ptrdiff_t>(old), c.end());
      return m.term;
    }
  }
  BoundScan scan;
  for (TheoryLit l : c)
    scan.add(*tm, l, bound_atoms);
  const Term_* f = tm->get_true_term();
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (scan.implied[i]) continue;
    const TheoryLit l = c[i];
    const Term_* a = unroller->at_time(l.atom(), time);
    f = tm->make_and(f, l.negated() ? tm->make_not(a) : a);
  }
  m.cube = c;
  m.scan = std::move(scan);
  m.term = f;
  m.collections = collections;
  return f;
}

void SmtItpAbsRefiner::drop_kept_path() {
  kept_steps = -1;
  kept_levels.clear();
}

bool SmtItpAbsRefiner::refine_on_kept_path(const Trace& trace) {
  const int n = static_cast<int>(trace.size());
  const int steps = n - 1;
  const bool reuse = itp_env != nullptr && kept_steps >= 0 && kept_steps <= steps &&
                     steps - kept_steps <= kStaleSteps && kept_init == init && kept_trans == trans;
  if (!reuse) {
    new_env();
    kept_steps = 0;
    kept_init = init;
    kept_trans = trans;
    bad_group = itp_env->new_interpolation_group();
  }
  while (static_cast<int>(groups.size()) < steps)
    groups.push_back(itp_env->new_interpolation_group());
  // What each position asserts: its cube (the last one in the bad group),
  // an equal term where the last refinement's trace had one.
  std::vector<KeptLevel> wanted(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    wanted[i] = {kept_cube(trace, i), i == steps ? bad_group : groups[i]};
  std::size_t same = 0;
  while (same < kept_levels.size() && same < wanted.size() &&
         kept_levels[same].cube == wanted[same].cube &&
         kept_levels[same].group == wanted[same].group)
    ++same;
  // Nothing is kept when the steps below fail half-way.
  std::vector<KeptLevel> levels = std::move(kept_levels);
  const int base = kept_steps;
  drop_kept_path();
  const std::size_t popped = levels.size() - same;
  for (std::size_t k = 0; k < popped; ++k)
    itp_env->pop_backtrack_point();
  levels.resize(same);
  int kept = base;
  if (same == 0) {
    // No position in common: the steps of the whole path join the kept
    // unrolling outside every backtrack point.
    for (int i = base; i < steps; ++i) {
      if (i == 0) assert_in(groups[0], unroller->at_time(init, 0));
      assert_in(groups[static_cast<std::size_t>(i)], unroller->at_time(trans, i));
    }
    kept = steps;
  }
  // The refutation of each check stays its own: a clause learnt in an
  // earlier one would bring the whole proof of it along.
  if (reuse) itp_env->get_dpll_solver()->remove_learnt_clauses();
  // Position i in its own backtrack point: its cube and, past the steps
  // kept outside, the step into it.
  for (std::size_t i = same; i < wanted.size(); ++i) {
    itp_env->push_backtrack_point();
    if (i >= 1 && static_cast<int>(i) - 1 >= kept)
      assert_in(groups[i - 1], unroller->at_time(trans, static_cast<int>(i) - 1));
    if (wanted[i].cube != nullptr) assert_in(wanted[i].group, wanted[i].cube);
    levels.push_back(wanted[i]);
  }
  try {
    const bool sat = decided_sat(itp_env->check(), "the query of the abstraction refinement");
    kept_steps = kept;
    kept_levels = std::move(levels);
    if (sat) {
      build_cex_trace(n);
      return false;
    }
    extract_new_predicates(steps, bad_group);
  } catch (const Prover::error&) {
    throw;
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const Exception&) {
    // The solver could not interpolate the refutation over what it keeps
    // (or failed on the check): the path once more in a fresh solver, as
    // without the kept unrolling.
    drop_kept_path();
    return refine_afresh(trace);
  }
  minimize_new_predicates(trace);
  add_new_predicates();
  return true;
}

bool SmtItpAbsRefiner::refine_on_suffix(const Trace& trace) {
  const int n = static_cast<int>(trace.size());
  if (!consider_trace() || n < kSuffixTraces) return false;
  // One solver for the growing suffixes: each adds the positions before the
  // last one's, so what it learnt of the shorter suffix holds for the longer.
  Environment env(&itp_config, model()->get_term_manager(), true);
  opts->watch(&env);
  std::vector<int> g(static_cast<std::size_t>(n), -1);
  int s = n;
  for (int len = kFirstSuffix; len < n; len *= 2) {
    const int from = n - len;
    // Position i's cube and the step out of it in its group, as on the
    // whole path, in the order of the path.
    for (int i = from; i < s; ++i) {
      const auto at = static_cast<std::size_t>(i);
      g[at] = env.new_interpolation_group();
      env.set_interpolation_group(g[at]);
      env.assert_formula(cube_term_at(trace[at], i));
      if (i + 1 < n) env.assert_formula(unroller->at_time(trans, i));
    }
    s = from;
    if (decided_sat(env.check(), "the query of the abstraction refinement")) continue;
    atoms.clear();
    new_preds.clear();
    try {
      // The cuts before the suffix have the interpolant true.
      std::vector<int> a_groups;
      for (int j = s; j + 1 < n; ++j) {
        a_groups.push_back(g[static_cast<std::size_t>(j)]);
        collect_atoms(unroller->untime(env.get_interpolant(a_groups)));
      }
    } catch (const Prover::error&) {
      throw;
    } catch (const TerminationTest::terminated&) {
      throw;
    } catch (const Exception&) {
      // A refutation the solver cannot interpolate: the whole path decides.
      return false;
    }
    take_new_atoms();
    // Nothing new, or (against the interpolants' guarantee) predicates that
    // do not block the trace: the whole path decides.
    if (minimize_failure(trace) != nullptr) return false;
    add_new_predicates();
    return true;
  }
  return false;
}

bool SmtItpAbsRefiner::do_refine(const Trace& trace) {
  const int n = static_cast<int>(trace.size());
  if (n > 1 && keep_path && opts->ic3ipa.refiner.refinement_mode == 0 &&
      opts->ic3ipa.refiner.keep_unrolling) {
    if (refine_on_suffix(trace)) return true;
    return refine_on_kept_path(trace);
  }
  return refine_afresh(trace);
}

bool SmtItpAbsRefiner::refine_afresh(const Trace& trace) {
  const int n = static_cast<int>(trace.size());
  new_env();
  for (int i = 0; i + 1 < n; ++i)
    groups.push_back(itp_env->new_interpolation_group());
  const int b = itp_env->new_interpolation_group();

  // The incremental modes stop at the first infeasible prefix or suffix.
  bool unsat = false;
  auto check = [&] {
    return (unsat = !decided_sat(itp_env->check(), "the query of the abstraction refinement"));
  };
  const Term_* init0 = unroller->at_time(init, 0);
  if (n == 1) {
    add_trace_elem(trace, 0, b);
    assert_in(b, init0);
  } else if (opts->ic3ipa.refiner.refinement_mode == 1) {
    assert_in(groups[0], init0);
    assert_in(groups[0], unroller->at_time(trans, 0));
    add_trace_elem(trace, 0, b);
    for (int i = 1; i <= n - 2 && !unsat; ++i) {
      add_trace_elem(trace, i, b);
      if (!check()) assert_in(groups[i], unroller->at_time(trans, i));
    }
    if (!unsat) add_trace_elem(trace, n - 1, b);
  } else if (opts->ic3ipa.refiner.refinement_mode == 2) {
    add_trace_elem(trace, n - 1, b);
    if (n == 2) assert_in(groups[0], init0);
    assert_in(groups[n - 2], unroller->at_time(trans, n - 2));
    if (n == 2) {
      add_trace_elem(trace, 0, b);
    } else {
      add_trace_elem(trace, n - 2, b);
      check();
      for (int i = n - 3; i >= 1 && !unsat; --i) {
        assert_in(groups[i], unroller->at_time(trans, i));
        add_trace_elem(trace, i, b);
        check();
      }
      if (!unsat) {
        assert_in(groups[0], init0);
        assert_in(groups[0], unroller->at_time(trans, 0));
        add_trace_elem(trace, 0, b);
      }
    }
  } else {
    for (int i = 0; i < n; ++i)
      add_trace_elem(trace, i, b);
    create_concrete_bmc_path(n - 1);
  }
  if (!unsat && !check()) {
    build_cex_trace(n);
    return false;
  }
  try {
    extract_new_predicates(n - 1, b);
  } catch (const Prover::error&) {
    throw;
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const laz::Solver::limit_reached&) {
    throw;
  } catch (const itp::IeLocalProofBuilder::error&) {
    // The rewriting of the refutation stopped at its bound: a refutation
    // that large is no case for the fallback either.
    throw;
  } catch (const Exception& e) {
    return refine_without_interpolants(trace, e.get_message());
  }
  minimize_new_predicates(trace);
  add_new_predicates();
  return true;
}

void SmtItpAbsRefiner::use_plain_env() {
  Configuration plain;
  load_model_config(opts, OptionsManager::SOLVER, &plain);
  new_env(&plain);
}

void SmtItpAbsRefiner::initialize(const Term_* p) {
  SmtAbsRefiner::initialize(p);
  unrolled_without_cex = -1;
  fallbacks = 0;
  cube_memo.clear();
}

bool SmtItpAbsRefiner::refine_without_interpolants(const Trace& trace, const std::string& why) {
  // A few steps past the trace: a system whose property fails has a real
  // counterexample somewhere beyond the spurious ones.
  constexpr int kExtraSteps = 4;
  const int bound = static_cast<int>(trace.size()) - 1 + kExtraSteps;
  // Each fallback adds predicates or deepens the unrolling; past a few the
  // refinement gives up instead of growing without end.
  constexpr int kFallbacks = 16;
  if (++fallbacks > kFallbacks)
    throw Prover::error("refinement failure: the refutation of a spurious counterexample could "
                        "not be interpolated (" +
                            why + "), " + std::to_string(kFallbacks) +
                            " refinements without interpolants did not settle it",
                        QRX_IC3_REFINEMENT_FAILURE);
  if (unrolled_without_cex < bound) {
    use_plain_env();
    TermManager* tm = model()->get_term_manager();
    // The model's formulas as they are now: constraints added since
    // initialize (the linearisation's lemmas, say) only strengthen them.
    const Term_* now_init = model()->get_init();
    const Term_* now_trans = model()->get_trans();
    itp_env->assert_formula(unroller->at_time(now_init, 0));
    for (int k = 0; k <= bound; ++k) {
      if (k > unrolled_without_cex) {
        itp_env->push_backtrack_point();
        itp_env->assert_formula(tm->make_not(unroller->at_time(prop, k)));
        if (decided_sat(itp_env->check(), "the unrolling of the abstraction refinement")) {
          build_cex_trace(k + 1);
          return false;
        }
        itp_env->pop_backtrack_point();
        unrolled_without_cex = k;
      }
      itp_env->assert_formula(unroller->at_time(now_trans, k));
    }
  }
  // Every atom of the system over state variables as a predicate.
  atoms.clear();
  new_preds.clear();
  collect_atoms(trans);
  collect_atoms(init);
  collect_atoms(prop);
  take_new_atoms();
  if (new_preds.empty())
    throw Prover::error("refinement failure: the refutation of a spurious counterexample could "
                        "not be interpolated (" +
                            why + "), and the system has no counterexample within " +
                            std::to_string(bound) + " steps",
                        QRX_IC3_REFINEMENT_FAILURE);
  add_new_predicates();
  return true;
}

void SmtItpAbsRefiner::extract_new_predicates(int m, int) {
  atoms.clear();
  new_preds.clear();
  std::vector<int> a_groups;
  for (int j = 0; j < m; ++j) {
    a_groups.push_back(groups[j]);
    collect_atoms(unroller->untime(itp_env->get_interpolant(a_groups)));
  }
  take_new_atoms();
}

const char* SmtItpAbsRefiner::minimize_failure(const Trace& trace) {
  // Nothing to minimise in an empty list: no interpolant gave a new atom.
  if (new_preds.empty()) return "refinement failure (no new predicate found)";
  if (relations_first && opts->ic3ipa.refiner.refine_minimize_preds && new_preds.size() > 1 &&
      static_cast<int>(trace.size()) < kRelationTraces && keep_relations(trace))
    return nullptr;
  if (opts->ic3ipa.refiner.refine_minimize_preds &&
      (new_preds.size() > 1 || kCheckSingleCandidate) &&
      !minimizer(trace, trans, all_preds, new_preds))
    return "refinement failure (predicates do not block the cex)";
  if (new_preds.empty()) return "refinement failure (no new predicate found)";
  if (!relations_first && !set_aside.empty()) {
    // The first refinement of the usual choice also takes what the
    // relation-first ones left out.
    for (const Term_* p : set_aside)
      if (known_preds.count(p) == 0 &&
          std::find(new_preds.begin(), new_preds.end(), p) == new_preds.end())
        new_preds.push_back(p);
    set_aside.clear();
  }
  return nullptr;
}

bool SmtItpAbsRefiner::keep_relations(const Trace& trace) {
  TermManager* tm = model()->get_term_manager();
  std::vector<const Term_*> relations;
  std::vector<const Term_*> others;
  std::vector<const Term_*> vars;
  for (const Term_* p : new_preds) {
    vars.clear();
    collect_vars(*tm, p, vars, tm->get_visit_marks(), true);
    const auto states = std::count_if(vars.begin(), vars.end(),
                                      [&](const Term_* v) { return model()->is_statevar(v); });
    (states >= 2 ? relations : others).push_back(p);
  }
  if (relations.empty() || others.empty() || !minimizer(trace, trans, all_preds, relations) ||
      relations.empty())
    return false;
  new_preds = relations;
  set_aside.insert(set_aside.end(), others.begin(), others.end());
  return true;
}

void SmtItpAbsRefiner::minimize_new_predicates(const Trace& trace) {
  if (const char* why = minimize_failure(trace))
    throw Prover::error(why, QRX_IC3_REFINEMENT_FAILURE);
}

void SmtItpAbsRefiner::build_cex_trace(int n) {
  cex_trace.clear();
  const unsigned f = model()->get_features();
  const bool resolve = f == 0 || ((f & FEATURE_INT) && (f & FEATURE_UF)) ||
                       (f & (FEATURE_BV | FEATURE_ARR | FEATURE_FP)) != 0;
  if (resolve) {
    std::vector<const Term_*> asserted;
    itp_env->get_asserted_formulas(&asserted);
    use_plain_env();
    for (const Term_* a : asserted)
      itp_env->assert_formula(a);
    if (!decided_sat(itp_env->check(), "the query of the abstraction refinement"))
      throw Prover::error("refinement failure", QRX_IC3_REFINEMENT_FAILURE);
  }
  std::vector<const Term_*> init_ufs, trans_ufs;
  model()->get_init_uninterpreted_functions(init_ufs);
  model()->get_trans_uninterpreted_functions(trans_ufs, true);
  hsh::HashSet<const Term_*> in_trans(trans_ufs.begin(), trans_ufs.end());
  init_ufs.erase(std::remove_if(init_ufs.begin(), init_ufs.end(),
                                [&](const Term_* t) { return in_trans.count(t) != 0; }),
                 init_ufs.end());
  for (int i = 0; i < n; ++i) {
    cex_trace.emplace_back();
    Cube& c = cex_trace.back();
    add_to_cex(model()->statevars(), c, i);
    add_to_cex(model()->inputs(), c, i);
    if (i == 0) add_to_cex(init_ufs, c, i);
    add_to_cex(trans_ufs, c, i);
  }
}

const Term_* SmtItpAbsRefiner::eval_in_model(const Term_* t, int time) {
  TermManager* tm = model()->get_term_manager();
  hsh::HashMap<const Term_*, const Term_*> value;
  std::vector<bool> marks;
  std::vector<const Term_*> args;
  TermWalk walk(marks);
  walk.run(
      t, [&](const Term_* s) { return tm->is_uninterpreted_function(s->get_symbol()); },
      [&](const Term_* s) {
        if (!tm->is_uninterpreted_function(s->get_symbol())) {
          value[s] = itp_env->get_model_value(unroller->at_time(s, time));
          return;
        }
        args.clear();
        for (std::uint64_t k = 0; k < s->get_arity(); ++k)
          args.push_back(value[s->get_child(k)]);
        value[s] = tm->make_term(s->get_symbol(), args);
      });
  return value[t];
}

void SmtItpAbsRefiner::add_to_cex(const std::vector<const Term_*>& vars, Cube& out, int time) {
  TermManager* tm = model()->get_term_manager();
  for (const Term_* v : vars) {
    const Term_* val = itp_env->get_model_value(unroller->at_time(v, time));
    const Term_* l = tm->is_uninterpreted_function(v->get_symbol()) ? eval_in_model(v, time) : v;
    const Term_* e = TermManager::type_of(l) == tm->get_bool_type() ? tm->make_iff(l, val)
                                                                    : tm->make_equal(l, val);
    out.push_back(literal_of(*tm, e));
  }
}

void SmtItpAbsRefiner::dump_config(const char* filename, bool interpolation, Configuration* c) {
  c->api_call_trace = 1;
  c->api_call_trace_filename = filename;
  c->api_call_trace_dump_config = false;
  if (interpolation) {
    c->interpolation = true;
    c->proof_generation = true;
    c->preprocessor.toplevel_propagation = false;
  }
}

bool SmtItpAbsRefiner::debug_check_abstraction(const Trace& trace) {
  if (trace.empty()) return true;
  TermManager* tm = model()->get_term_manager();
  Configuration c;
  opts->quorixopts(OptionsManager::SOLVER)->config.copy_to(&c);
  Environment env(&c, false);
  opts->watch(&env);
  TermManager* own = env.get_term_manager();
  const auto put = [&](const Term_* f) { env.assert_formula(own->copy_term(tm, f)); };
  const int n = static_cast<int>(trace.size());
  env.push_backtrack_point();
  put(cube2term(trace[0], 0));
  put(tm->make_not(unroller->at_time(init, 0)));
  // The first cube leaves the initial states.
  if (decided_sat(env.check(), "the query of the abstraction check")) return false;
  env.pop_backtrack_point();
  put(cube2term(trace[n - 1], n - 1));
  const bool last = decided_sat(env.check(), "the query of the abstraction check");
  if (n == 1 || !last) return last;
  std::vector<TheoryLit> assumptions;
  for (int t = n - 2; t >= 0; --t) {
    put(unroller->at_time(abs_trans, t));
    put(cube2term(trace[t], t));
    env.check();
    for (std::size_t j = 0; j < all_preds.size(); ++j) {
      const std::string name = ".pred." + std::to_string(j) + "." + std::to_string(t);
      const Term_* l = own->make_constant(env.declare_function(name, own->get_bool_type()));
      const Term_* link =
          own->copy_term(tm, unroller->at_time(abstractor->next_state_link(all_preds[j]), t));
      env.assert_formula(own->make_or(own->make_not(l), link));
      assumptions.emplace_back(l, false);
    }
    if (!decided_sat(env.check_with_assumptions(assumptions),
                     "the query of the abstraction check")) {
      for (auto it = env.unsat_assumptions_begin(); it != env.unsat_assumptions_end(); ++it) {
        const TheoryLit a = *it;
        if (a.negated())
          std::cout << "(not " << outterm(*own, a.atom()) << ")\n";
        else
          std::cout << outterm(*own, a.atom()) << "\n";
      }
      return false;
    }
  }
  return true;
}

std::vector<const Term_*> SmtItpAbsRefiner::dump_parts(const Trace& trace, int steps) {
  TermManager* tm = model()->get_term_manager();
  const int n = static_cast<int>(trace.size());
  std::vector<const Term_*> parts;
  for (int i = 0; i < steps && i + 1 < n; ++i) {
    const Term_* p = tm->make_and(cube2term(trace[i], i), unroller->at_time(trans, i));
    parts.push_back(i == 0 ? tm->make_and(p, unroller->at_time(init, 0)) : p);
  }
  parts.push_back(cube2term(trace[n - 1], n - 1));
  return parts;
}

void SmtItpAbsRefiner::debug_dump_interpolation(const Trace& trace, const char* filename) {
  if (filename == nullptr || *filename == '\0' || trace.empty()) return;
  Configuration c;
  dump_config(filename, true, &c);
  Environment env(&c, model()->get_term_manager(), true);
  for (const Term_* p : dump_parts(trace, static_cast<int>(trace.size()) - 1)) {
    env.set_interpolation_group(env.new_interpolation_group());
    env.assert_formula(p);
  }
  env.check();
}

void SmtItpAbsRefiner::debug_dump_interpolants(const Trace& trace,
                                               const std::vector<const Term_*>& interpolants,
                                               const char* filename) {
  if (filename == nullptr || *filename == '\0' || trace.empty()) return;
  TermManager* tm = model()->get_term_manager();
  Configuration c;
  dump_config(filename, false, &c);
  Environment env(&c, tm, true);
  const std::vector<const Term_*> parts = dump_parts(trace, static_cast<int>(interpolants.size()));
  // I_k is an interpolant of P_0..P_k against the rest exactly when this is
  // unsatisfiable.
  for (std::size_t k = 0; k < interpolants.size() && k + 1 < parts.size(); ++k) {
    const Term_* a = tm->get_true_term();
    const Term_* b = tm->get_true_term();
    for (std::size_t i = 0; i < parts.size(); ++i)
      (i <= k ? a : b) = tm->make_and(i <= k ? a : b, parts[i]);
    const Term_* itp = interpolants[k];
    env.push_backtrack_point();
    env.assert_formula(tm->make_or(tm->make_and(a, tm->make_not(itp)), tm->make_and(itp, b)));
    env.check();
    env.pop_backtrack_point();
  }
}

} // namespace qrx::ic3
