// What the refiners of abstract lassos share: the bounded model checker
// beside them, the prefix refinement (the lasso unrolled through its loop
// until refuted, predicates taken from the interpolants and minimised), the
// ranking refinement (templates from monotone subterms of the transition
// relation, then the LassoRankFinder on simple lassos), the minimiser maker's
// slot, and numeric equalities split into two inequalities.
#include "qrx/ic3/live/LiveRefinerImpl.h"

#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/env/Environment.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>

namespace qrx::ic3 {

// The function name is passed in because the macro is also used inside lambdas, where __func__
// would name the call operator.
#define LIVE_LOG5(fn) QRX_LOG(*logger, "IC3", 5) << "[" << fn << ":" << __LINE__ << "] "

namespace {

// Compares term pointers, so an equivalent relation written differently counts as new.
bool same_rel(const RankRel& a, const RankRel& b) {
  return a.rank == b.rank && a.bound == b.bound;
}

bool known_rel(const std::vector<RankRel>& rels, const RankRel& r) {
  return std::any_of(rels.begin(), rels.end(), [&](const RankRel& k) { return same_rel(k, r); });
}

const Term_* lit_term(TermManager* tm, TheoryLit l) {
  return l.negated() ? tm->make_not(l.atom()) : l.atom();
}

bool is_numeric(TermManager* tm, const Term_* t) {
  const Type* ty = TermManager::type_of(t);
  return ty == tm->get_real_type() || ty == tm->get_int_type();
}

// One slot serves all refiners. It must be filled before a LiveRefiner with an abstractor is
// constructed, since that constructor asks for a minimiser at once.
LivePredMinimizerMaker minimizer_maker = nullptr;

} // namespace

void set_live_pred_minimizer_maker(LivePredMinimizerMaker maker) {
  minimizer_maker = maker;
}

LivePredMinimizer* new_live_pred_minimizer(ModelManager* model, OptionsManager* opts,
                                           SmtAbstractor* abstractor, Unroller* unroller) {
  if (minimizer_maker == nullptr)
    throw Prover::error("no predicate minimizer registered for liveness refinement", -1);
  return minimizer_maker(model, opts, abstractor, unroller);
}

// The transition relation, the state variables and the bounded checker are set up by initialize,
// which has to run before any refinement.
LiveRefinerImpl::LiveRefinerImpl(Logger* logger, ModelManager* model, OptionsManager* opts,
                                 bool abstract_bool_vars, bool use_bmc)
    : logger(logger), model(model), opts(opts), max_unroll(opts->live.l2s_max_unroll),
      eager_refine(opts->live.l2s_eager_refine),
      refine_ranktemplates(opts->live.l2s_refine_ranktemplates), unroller(model),
      rankfinder(logger, model, opts), use_bmc(use_bmc), abstract_bool_vars(abstract_bool_vars) {}

// The bounded checker is the one object owned through a raw pointer here.
LiveRefinerImpl::~LiveRefinerImpl() {
  delete bmc;
}

void LiveRefinerImpl::initialize(const Term_* prop) {
  TermManager* tm = model->get_term_manager();
  trans = model->get_trans();
  statevars = model->statevars();
  bool_statevars.clear();
  for (const Term_* v : statevars)
    if (TermManager::type_of(v) == tm->get_bool_type()) bool_statevars.insert(v);
  if (use_bmc) {
    // The pointer is cleared between delete and new, so a throwing constructor does not leave a
    // dangling pointer for the destructor to delete again.
    delete bmc;
    bmc = nullptr;
    bmc = new BmcProver(logger, model, opts);
    bmc->initialize(prop, BmcProver::LIVE_LASSO, ModelManager::KLiveData());
  }
}

// Returns false only when the checker finds a counterexample. Running out of paths ends the loop
// early and still returns true, as does having no checker.
bool LiveRefinerImpl::bmc_check_until(int k) {
  if (!use_bmc) return true;
  while (bmc->reached_k < k) {
    const int r = bmc_step();
    if (r == 1) return false;
    if (r == 0) break;
  }
  return true;
}

// The callers read 1 as a counterexample found, 0 as no path of the new length, and 2 as undecided
// so far.
int LiveRefinerImpl::bmc_step() {
  // Once no path exists, longer ones do not either.
  if (bmc_no_path) return 0;
  const int r = bmc->step();
  bmc_no_path = r == 0;
  return r;
}

// Returns 0 or 1, and throws if the bound is reached undecided. The checker must exist, so callers
// test use_bmc first. A positive bmc.max_k takes precedence over live.refine_bmc_max_k, and if
// neither is positive the search has no bound.
int LiveRefinerImpl::bmc_search() {
  const int max_k = opts->bmc.max_k > 0 ? opts->bmc.max_k : opts->live.refine_bmc_max_k;
  int last = 2;
  while (last == 2 && (max_k <= 0 || bmc->reached_k < max_k)) {
    opts->poll();
    last = bmc_step();
  }
  if (last == 2)
    throw Prover::error("the lasso search of the liveness refinement reached its bound " +
                            std::to_string(max_k) + " (live.refine_bmc_max_k)",
                        -4);
  return last;
}

// An empty cube gives true, leaving that time unconstrained.
const Term_* LiveRefinerImpl::state_at(const Cube& c, int time) {
  TermManager* tm = model->get_term_manager();
  const Term_* f = tm->get_true_term();
  for (TheoryLit l : c)
    f = tm->make_and(f, unroller.at_time(lit_term(tm, l), time));
  return f;
}

// Returns 0 when pred_set holds new predicates and 2 when nothing was learnt; LiveRefiner::refine
// chooses between ranking and k-liveness by this. The trace comes without its closing state, so
// its last state steps back to loop_index. pred_set is expected to be empty on entry.
std::uint8_t LiveRefinerImpl::refine_prefix(const Trace& trace, const TermSet& atoms,
                                            std::size_t loop_index) {
  const std::size_t n = trace.size();
  // Without a loop start inside the trace there is no lasso to unroll.
  if (max_unroll == 0 || loop_index >= n) return 2;
  TermManager* tm = model->get_term_manager();
  Configuration config;
  opts->quorixopts(OptionsManager::ITP)->config.copy_to(&config);
  Environment env(&config, tm, false);
  opts->watch(&env);
  // Each time step gets its own group, holding the state and the transition leaving it, so that
  // the path can be cut between any two steps.
  std::vector<int> groups;
  const auto open_group = [&] {
    groups.push_back(env.new_interpolation_group());
    env.set_interpolation_group(groups.back());
  };
  int t = 0;
  for (; t < int(loop_index); ++t) {
    open_group();
    env.assert_formula(state_at(trace[std::size_t(t)], t));
    env.assert_formula(unroller.at_time(trans, t));
  }
  bool refuted = false;
  // The solver is asked once per pass, on reaching the loop start, and once more after the last
  // pass. With 4 states, loop_index 1 and max_unroll 2, the stem takes time 0 and the passes times
  // 1 to 3 and 4 to 6, with checks at times 1, 4 and 7.
  for (int pass = 0; pass < max_unroll && !refuted; ++pass)
    for (std::size_t j = loop_index; j < n; ++j) {
      open_group();
      env.assert_formula(state_at(trace[j], t));
      if (j == loop_index &&
          !decided_sat(env.check(), "the lasso query of the liveness refinement")) {
        refuted = true;
        break;
      }
      env.assert_formula(unroller.at_time(trans, t));
      ++t;
    }
  if (!refuted) {
    env.assert_formula(state_at(trace[loop_index], t));
    if (decided_sat(env.check(), "the lasso query of the liveness refinement")) return 2;
  }
  // Cutting after the first i groups leaves the variables of time i shared by both sides, so the
  // interpolant can be untimed into a predicate on one state. A refutation within the first group
  // offers no cut and teaches nothing.
  for (std::size_t i = 1; i < groups.size(); ++i) {
    const std::vector<int> a(groups.begin(), groups.begin() + std::ptrdiff_t(i));
    gather_atoms(tm, unroller.untime(env.get_interpolant(a)), pred_set, abstract_bool_vars);
  }
  // Atoms the encoding already tracks cannot exclude the lasso, so they do not count as learnt.
  for (const Term_* a : atoms)
    pred_set.erase(a);
  if (!pred_set.empty()) minimize_prefix_predicates(trace, loop_index, std::size_t(t), atoms);
  return pred_set.empty() ? 2 : 0;
}

void LiveRefinerImpl::minimize_prefix_predicates(const Trace& trace, std::size_t loop_index,
                                                 std::size_t last_time, const TermSet& atoms) {
  LivePredMinimizer* minimizer = get_pred_minimizer();
  // Without an abstraction the predicates are kept as learnt.
  if (minimizer == nullptr) return;
  Trace path;
  // Lists the state at each time of the unrolling, wrapping from the end of the trace to the loop
  // start. For 4 states, loop_index 1 and last_time 7 the order is 0, 1, 2, 3, 1, 2, 3, 1.
  for (std::size_t k = 0, j = 0; k <= last_time; ++k) {
    path.push_back(trace[j]);
    j = j + 1 < trace.size() ? j + 1 : loop_index;
  }
  // new_preds serves as the minimiser's working list. The result goes back to pred_set, because
  // refine may still add the atoms of a ranking relation before it fills new_preds.
  new_preds.assign(pred_set.begin(), pred_set.end());
  if (!(*minimizer)(path, trans, atoms, new_preds))
    throw Prover::error("refinement failure (predicates do not block the cex)",
                        QRX_IC3_REFINEMENT_FAILURE);
  pred_set.clear();
  for (const Term_* p : new_preds)
    pred_set.insert(p);
  new_preds.clear();
}

int LiveRefinerImpl::counterexample(Trace* out) {
  if (!use_bmc) return -2;
  return bmc->get_counterexample_trace(out);
}

// ---- ranking relations --------------------------------------------------------------

void LiveRefinerImpl::init_ranking_templates() {
  // Collects numeric terms of the transition relation built from current-state symbols and
  // constant coefficients. From x' = x + 2*y + z it can take x and 2*y, but x', inputs, plain
  // numbers and sums containing one, such as x + 1, are ruled out.
  if (!refine_ranktemplates) return;
  TermManager* tm = model->get_term_manager();
  hsh::HashMap<const Term_*, bool> candidate;
  std::vector<const Term_*> found;
  TermWalk walk(tm->get_visit_marks());
  walk.run(
      trans, [](const Term_*) { return true; },
      [&](const Term_* t) {
        // Children are visited before their parents, so their entries in candidate are settled by
        // now.
        bool c;
        const SymbolTag::tag tag = tm->get_tag(t->get_symbol());
        if (model->is_nextstatevar(t) || model->is_inputvar(t) || tm->is_number(t->get_symbol())) {
          c = false;
        } else if (tag == SymbolTag::TIMES) {
          c = tm->is_number(t->get_child(0)->get_symbol()) && candidate[t->get_child(1)];
        } else {
          c = true;
          for (std::uint64_t i = 0; i < t->get_arity() && c; ++i)
            c = candidate[t->get_child(i)];
        }
        candidate[t] = c;
        if (c && is_numeric(tm, t)) found.push_back(t);
      });
  std::sort(found.begin(), found.end(), term_lt());
  templates = found;
  if (logger->enabled(5, "IC3"))
    LIVE_LOG5("init_ranking_templates")
        << "added " << templates.size() << " ranking relation templates" << endlog;
  if (logger->enabled(5, "IC3"))
    QRX_LOG(*logger, "IC3", 5) << outtermlist(*tm, templates) << endlog;
}

// Expects env to hold the satisfiable path formula and leaves it with the same assertions. Times
// live_loop to trace.size() span the loop, the latter being the state after its last step.
RankRel LiveRefinerImpl::refine_ranking_templates(Environment& env, const Trace& trace,
                                                  std::size_t live_loop, const TermSet& atoms,
                                                  const std::vector<RankRel>& rankrels) {
  (void)atoms;
  if (!refine_ranktemplates) return {};
  TermManager* tm = model->get_term_manager();
  const Term_* minus_one = tm->make_number(-1);
  const int w = int(live_loop);
  const int n = int(trace.size());
  RankRel found;
  // A relation when tau moves one way at every step of the loop and
  // strictly overall, with its value at the loop's end as the bound.
  const auto monotone = [&](const Term_* tau, bool decreasing) -> RankRel {
    const auto at = [&](int k) { return unroller.at_time(tau, k); };
    env.push_backtrack_point();
    for (int t = w; t < n; ++t)
      env.assert_formula(decreasing ? tm->make_leq(at(t + 1), at(t))
                                    : tm->make_leq(at(t), at(t + 1)));
    // Non-increase at every step would also accept a constant term, so the end must differ
    // strictly from the start.
    env.assert_formula(
        tm->make_not(decreasing ? tm->make_leq(at(w), at(n)) : tm->make_leq(at(n), at(w))));
    RankRel r;
    // One run of the path that behaves this way is enough, so the result is a candidate and not a
    // proof for all runs. A rising term is negated: for values 3, 4, 4, 6 the rank falls from -3
    // to -6, and the bound is -6.
    if (decided_sat(env.check(), "the ranking template query of the liveness refinement")) {
      const Term_* v = env.get_model_value(at(n));
      if (v != nullptr)
        r = decreasing ? RankRel{tau, v}
                       : RankRel{tm->make_times(minus_one, tau), tm->make_times(minus_one, v)};
    }
    // The model value has to be read before this pop, which withdraws the query's assertions.
    env.pop_backtrack_point();
    return r;
  };
  for (auto it = templates.begin(); it != templates.end();) {
    RankRel cand = monotone(*it, true);
    if (cand.rank == nullptr) cand = monotone(*it, false);
    if (cand.rank == nullptr) {
      ++it;
      continue;
    }
    // A template that fits is used up even if its relation is already known, so later calls do not
    // try it again. Those that fit in neither direction stay for other lassos.
    it = templates.erase(it);
    if (known_rel(rankrels, cand)) continue;
    QRX_LOG(*logger, "IC3", 4) << "found good ranking relation template: <"
                               << outterm(*tm, cand.rank) << ", " << outterm(*tm, cand.bound) << ">"
                               << endlog;
    found = cand;
    break;
  }
  // The path's own model again, which the caller reads.
  decided_sat(env.check(), "the path query of the liveness refinement");
  return found;
}

// Splits the path formula into simple lassos, conjunctions of literals for stem and loop, and asks
// the rank finder about each until it gives a relation not yet in rankrels. An empty result means
// no loop start, no such path, or nothing found.
RankRel LiveRefinerImpl::refine_ranking(const Trace& trace, const TermSet& atoms,
                                        const std::vector<RankRel>& rankrels,
                                        std::size_t live_loop) {
  const std::size_t n = trace.size();
  if (live_loop >= n) return {};
  TermManager* tm = model->get_term_manager();
  Configuration config;
  opts->quorixopts(OptionsManager::SOLVER)->config.copy_to(&config);
  // The literals of each simple lasso are read from this environment's model.
  config.model_generation = true;
  Environment path(&config, tm, false);
  opts->watch(&path);
  const auto part = [&](std::size_t from, std::size_t to) {
    const Term_* f = tm->get_true_term();
    for (std::size_t t = from; t < to; ++t)
      f = tm->make_and(f,
                       tm->make_and(state_at(trace[t], int(t)), unroller.at_time(trans, int(t))));
    // A false equality is a disequality, which is no single inequality. After the split, x = 3 and
    // y = 5 give x <= y true and y <= x false, so conjunctions of inequalities remain.
    return split_equalities(tm, f);
  };
  const Term_* stem = part(0, live_loop);
  const Term_* loop = part(live_loop, n);
  TermSet stem_atoms, loop_atoms;
  gather_atoms(tm, stem, stem_atoms, true);
  gather_atoms(tm, loop, loop_atoms, true);
  std::vector<const Term_*> stem_from, stem_to, loop_from, loop_to;
  for (const Term_* x : statevars) {
    // With no stem, times 0 and live_loop coincide and one variable would be mapped to both its
    // current and next form, so the stem lists stay empty.
    if (live_loop > 0) {
      stem_from.push_back(unroller.at_time(x, 0));
      stem_to.push_back(x);
      stem_from.push_back(unroller.at_time(x, int(live_loop)));
      stem_to.push_back(model->next(x));
    }
    loop_from.push_back(unroller.at_time(x, int(live_loop)));
    loop_to.push_back(x);
    loop_from.push_back(unroller.at_time(x, int(n)));
    loop_to.push_back(model->next(x));
  }
  path.assert_formula(stem);
  path.assert_formula(loop);
  if (!decided_sat(path.check(), "the path query of the liveness refinement")) return {};
  // The templates are tried before any simple lasso is blocked in path, while it still admits
  // every run. Their relation is a fallback, returned when the enumeration below finds nothing
  // new.
  const RankRel from_templates = refine_ranking_templates(path, trace, live_loop, atoms, rankrels);
  Configuration core_config;
  config.copy_to(&core_config);
  core_config.model_generation = false;
  Environment core_env(&core_config, tm, false);
  opts->watch(&core_env);
  // Literals that imply the path formula are inconsistent with its negation, so the unsatisfiable
  // core picks out a smaller set that still implies it. For (a or b) and c with all three true, a
  // and c can suffice.
  core_env.assert_formula(tm->make_not(tm->make_and(stem, loop)));
  if (logger->enabled(5, "IC3")) {
    LIVE_LOG5("refine_ranking") << "STEM: " << outterm(*tm, stem) << endlog;
    LIVE_LOG5("refine_ranking") << "LOOP: " << outterm(*tm, loop) << endlog;
  }
  const int max_lassos = opts->live.l2s_max_lassos;
  for (int k = 0;; ++k) {
    LIVE_LOG5("refine_ranking") << "iteration: #" << k << endlog;
    std::vector<TheoryLit> stem_lits, loop_lits;
    const auto literals = [&](const TermSet& as, std::vector<TheoryLit>& out, const char* tag) {
      for (const Term_* a : as) {
        const Term_* v = path.get_model_value(a);
        // An atom without a definite truth value in the model is left out.
        if (v != tm->get_true_term() && v != tm->get_false_term()) continue;
        out.emplace_back(a, v == tm->get_false_term());
        if (logger->enabled(5, "IC3"))
          LIVE_LOG5("refine_ranking")
              << tag << outterm(*tm, a) << " -> " << outterm(*tm, v) << endlog;
      }
    };
    literals(stem_atoms, stem_lits, "stem_atom: ");
    literals(loop_atoms, loop_lits, "loop_atom: ");
    std::vector<TheoryLit> assumptions = stem_lits;
    assumptions.insert(assumptions.end(), loop_lits.begin(), loop_lits.end());
    // Satisfiable means the literals read do not determine the path formula, so there is no core
    // to work with and the enumeration stops.
    if (decided_sat(core_env.check_with_assumptions(assumptions),
                    "the core query of the liveness refinement"))
      break;
    hsh::HashSet<TheoryLit> in_core;
    for (auto it = core_env.unsat_assumptions_begin(); it != core_env.unsat_assumptions_end(); ++it)
      in_core.insert(*it);
    const Term_* c = tm->get_true_term();
    for (TheoryLit l : in_core)
      c = tm->make_and(c, lit_term(tm, l));
    const auto relation = [&](const std::vector<TheoryLit>& lits,
                              const std::vector<const Term_*>& from,
                              const std::vector<const Term_*>& to) {
      const Term_* r = tm->get_true_term();
      // Literals on plain symbols are dropped from the relations given to the rank finder, though
      // c keeps them for blocking.
      for (TheoryLit l : lits)
        if (in_core.count(l) != 0 && l.atom()->get_arity() > 0)
          r = tm->make_and(r, lit_term(tm, l));
      // Time live_loop or 0 becomes the current state and the closing time the next state;
      // variables of times in between keep their timed form.
      return tm->substitute(r, from, to);
    };
    const Term_* stem_rel = relation(stem_lits, stem_from, stem_to);
    const Term_* loop_rel = relation(loop_lits, loop_from, loop_to);
    if (logger->enabled(5, "IC3"))
      LIVE_LOG5("refine_ranking") << "curstem: " << outterm(*tm, stem_rel)
                                  << "\ncurloop: " << outterm(*tm, loop_rel) << endlog;
    const RankRel rel = rankfinder(stem_rel, loop_rel);
    if (rel.rank != nullptr && rel.bound != nullptr) {
      if (!known_rel(rankrels, rel)) {
        QRX_LOG(*logger, "IC3", 4)
            << "found new ranking relation for path #" << k << ": <" << outterm(*tm, rel.rank)
            << ", " << outterm(*tm, rel.bound) << ">" << endlog;
        return rel;
      }
      QRX_LOG(*logger, "IC3", 4) << "found old ranking relation for path #" << k << ": <"
                                 << outterm(*tm, rel.rank) << ", " << outterm(*tm, rel.bound) << ">"
                                 << endlog;
    }
    // Excludes every run that satisfies this core, so the next model shows a different simple
    // lasso. The atom sets are fixed, hence the enumeration ends even when l2s_max_lassos sets no
    // limit; a limit of 3 stops it after iterations 0, 1 and 2.
    path.assert_formula(tm->make_not(c));
    if (!decided_sat(path.check(), "the path query of the liveness refinement") ||
        (max_lassos > 0 && k + 1 >= max_lassos))
      break;
  }
  return from_templates;
}

// Rebuilds the formula bottom-up, with done holding the new form of each visited subterm, so
// shared subterms are rewritten once. Equalities between Booleans and other non-numeric terms keep
// their symbol.
const Term_* split_equalities(TermManager* tm, const Term_* f) {
  hsh::HashMap<const Term_*, const Term_*> done;
  TermWalk walk(tm->get_visit_marks());
  std::vector<const Term_*> args;
  walk.run(
      f, [](const Term_*) { return true; },
      [&](const Term_* t) {
        args.clear();
        for (std::uint64_t i = 0; i < t->get_arity(); ++i)
          args.push_back(done[t->get_child(i)]);
        const Term_* r;
        if (tm->is_equality(t->get_symbol()) && is_numeric(tm, t->get_child(0)))
          r = tm->make_and(tm->make_leq(args[0], args[1]), tm->make_leq(args[1], args[0]));
        else
          r = t->get_arity() == 0 ? t : tm->make_term(t->get_symbol(), args);
        done[t] = r;
      });
  RewriteStack stack;
  ConstraintEncoder enc(*tm, ConstraintEncoder::config{}, &stack);
  return enc(done[f]);
}

} // namespace qrx::ic3
