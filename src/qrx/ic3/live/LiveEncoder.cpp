// Liveness to safety: the fairness and saved-state variables with the
// frozen copies of the tracked atoms, the l2s encoding of seen, triggered
// and bad, the ranking relations and k-liveness counter that a saved state
// must be left by, and the loop index of a counterexample of the encoding.
#include "qrx/ic3/live/LiveEncoder.h"

#include "qrx/ic3/prover/Prover.h"
#include "qrx/infrastructure/Exception.h"

#include <algorithm>

namespace qrx::ic3 {

// statevars is copied here, before encode adds variables of its own, so the initial and saved
// copies cover just the variables the model had at construction.
LiveEncoder::LiveEncoder(Logger* logger, ModelManager* model, OptionsManager* options,
                         const Term_* live_prop, bool abstract_bool_vars)
    : logger(logger), model(model), options(options), live_prop(live_prop),
      abstract_bool_vars(abstract_bool_vars), statevars(model->statevars()),
      use_ranking(options->live.l2s_use_ranking), use_klive(options->live.l2s_use_klive) {
  TermManager* tm = model->get_term_manager();
  try {
    // delta starts at 1 and passes through update_delta for the property, init and trans in turn.
    // A throw part-way would leave it half updated, so the handler resets it to null and clears
    // use_ranking with it; encode reads delta only under use_ranking.
    delta = tm->make_number(1);
    delta = RankRel::update_delta(tm, delta, live_prop);
    delta = RankRel::update_delta(tm, delta, model->get_init());
    delta = RankRel::update_delta(tm, delta, model->get_trans());
  } catch (const Exception& e) {
    QRX_LOG(*logger, "IC3", 2) << "[" << __func__ << ":" << __LINE__ << "] "
                               << "ranking function synthesis disabled (error: " << e.what() << ")"
                               << endlog;
    delta = nullptr;
    use_ranking = false;
  }
}

const Term_* LiveEncoder::equiv(const Term_* a, const Term_* b) {
  TermManager* tm = model->get_term_manager();
  return TermManager::type_of(a) == tm->get_bool_type() ? tm->make_iff(a, b) : tm->make_equal(a, b);
}

// A Boolean state variable that is also in the given set occurs twice in the result. encode_l2s
// then finds its copy on the second visit, and get_loop_index removes duplicates.
std::vector<const Term_*> LiveEncoder::tracked(const TermSet& given) const {
  std::vector<const Term_*> out(given.begin(), given.end());
  if (!abstract_bool_vars) {
    const Type* boolean = model->get_term_manager()->get_bool_type();
    for (const Term_* v : statevars)
      if (TermManager::type_of(v) == boolean) out.push_back(v);
  }
  return out;
}

void LiveEncoder::encode(const TermSet& atom_set, const std::vector<RankRel>& rankrels) {
  TermManager* tm = model->get_term_manager();
  // These variables are made once and shared by later calls. fairness has to exist before
  // encode_l2s runs, because the trigger condition there reads it.
  if (first_encode) {
    fairness = model->new_state_var("fairness");
    for (const Term_* v : statevars) {
      initial_copy[v] = model->new_state_var(".l2s{0}.", v);
      saved_copy[v] = model->new_state_var(".l2s{hat}.", v);
    }
  }
  encode_l2s(atom_set);
  if (use_ranking) {
    ranked = model->new_state_var("ranked");
    saved = model->new_state_var("saved");
    const Term_* s = model->new_state_var("s");
    const Term_* s_next = model->next(s);
    const Term_* ri = tm->make_and(ranked, tm->make_not(s));
    for (const Term_* v : statevars)
      ri = tm->make_and(ri, equiv(v, initial_copy[v]));
    if (first_encode && use_klive) encode_kliveness();
    const Term_* frozen = tm->get_true_term();
    // A step that saves nothing leaves s and the saved copies as they are.
    const Term_* keep = equiv(s, s_next);
    // A step that saves needs s false and makes it true. As keep preserves s, a path can save at
    // most one state for this s, and it must be a fairness state at or after the guessed one.
    const Term_* save =
        tm->make_and(seen, tm->make_and(tm->make_and(tm->make_not(s), s_next), fairness));
    // Substituting these turns a rank over the current variables into its value in the saved
    // state. The next-state copies are used because on the saving step itself they already equal
    // the current variables, while the current copies are still arbitrary.
    std::vector<const Term_*> from, to;
    for (const Term_* v : statevars) {
      const Term_* v0 = initial_copy[v];
      const Term_* vh = saved_copy[v];
      if (first_encode) frozen = tm->make_and(frozen, equiv(v0, model->next(v0)));
      keep = tm->make_and(keep, equiv(vh, model->next(vh)));
      save = tm->make_and(save, equiv(model->next(vh), v));
      from.push_back(v);
      to.push_back(model->next(vh));
    }
    const Term_* save_step =
        tm->make_or(tm->make_and(keep, tm->make_not(saved)), tm->make_and(save, saved));
    // d collects the reasons for which ranked may survive a fairness state. Without k-liveness it
    // starts as false, so with no ranking relations either, the first fairness state after the
    // save clears ranked.
    const Term_* d = use_klive ? tm->make_leq(klive_counter, klive_bound) : tm->get_false_term();
    // delta takes in every bound and rank before the next loop uses it, so all real-valued
    // relations of this call share one decrease.
    for (const RankRel& r : rankrels) {
      delta = RankRel::update_delta(tm, delta, r.bound);
      delta = RankRel::update_delta(tm, delta, r.rank);
    }
    for (const RankRel& r : rankrels) {
      const Term_* dec =
          TermManager::type_of(r.rank) == tm->get_real_type() ? delta : tm->make_number(1);
      const Term_* at_saved = tm->substitute(r.rank, from, to);
      // The new state must respect the bound and lie at least dec below the saved state. For an
      // integer rank x with bound 0 and saved value 5, x = 4 passes since 0 <= 4 and 4 + 1 <= 5,
      // while x = 5 fails since 5 + 1 > 5.
      d = tm->make_or(
          d, tm->make_and(model->next(tm->make_leq(r.bound, r.rank)),
                          tm->make_leq(tm->make_plus(model->next(r.rank), dec), at_saved)));
    }
    const Term_* fair_after_save = tm->make_and(s_next, model->next(fairness));
    // ranked is carried over unless the step enters a fairness state with s set and d fails. Once
    // false it stays false, so a later decrease cannot repair an earlier violation.
    const Term_* ranked_step = equiv(
        model->next(ranked), tm->make_and(ranked, tm->make_or(tm->make_not(fair_after_save), d)));
    init_formula = tm->make_and(ri, l2s_init);
    trans_formula =
        tm->make_and(frozen, tm->make_and(save_step, tm->make_and(ranked_step, l2s_trans)));
    invar_prop = tm->make_or(tm->make_not(bad), tm->make_or(tm->make_not(fairness), ranked));
  } else {
    init_formula = l2s_init;
    trans_formula = l2s_trans;
    invar_prop = tm->make_not(bad);
  }
  if (first_encode) {
    // The definition is asserted on both ends of a step. With the current state alone, fairness
    // would be unconstrained in the last state of a path, which invar_prop reads.
    const Term_* fair = equiv(fairness, tm->make_not(live_prop));
    init_formula = tm->make_and(init_formula, fair);
    trans_formula = tm->make_and(trans_formula, tm->make_and(fair, model->next(fair)));
    if (use_ranking && use_klive) {
      init_formula = tm->make_and(init_formula, klive_init);
      trans_formula = tm->make_and(trans_formula, klive_trans);
    }
  }
  pred_set.clear();
  gather_atoms(tm, init_formula, pred_set, abstract_bool_vars);
  // The counter's bound occurs in the transition formula but not in the initial one, so gathering
  // atoms from init_formula misses it.
  if (use_ranking && use_klive) pred_set.insert(tm->make_leq(klive_counter, klive_bound));
  if (abstract_bool_vars) {
    if (use_ranking) {
      pred_set.insert(ranked);
      pred_set.insert(saved);
    }
    pred_set.insert(triggered);
    pred_set.insert(seen);
    pred_set.insert(bad);
  }
  preds.assign(pred_set.begin(), pred_set.end());
  // Later calls yield only their own constraints, so the running product is extended rather than
  // replaced.
  product_init = first_encode ? init_formula : tm->make_and(product_init, init_formula);
  product_trans = first_encode ? trans_formula : tm->make_and(product_trans, trans_formula);
  first_encode = false;
}

// Builds the flags from the members of the previous encoding, which are overwritten at the very
// end. fairness must already be set.
void LiveEncoder::encode_l2s(const TermSet& atom_set) {
  TermManager* tm = model->get_term_manager();
  const Term_* new_seen = model->new_state_var("l2s.seen");
  const Term_* new_triggered = model->new_state_var("l2s.triggered");
  const Term_* new_bad = model->new_state_var("l2s.bad");
  atoms = tracked(atom_set);
  const Term_* eq = tm->get_true_term();
  const Term_* frozen = tm->get_true_term();
  for (const Term_* a : atoms) {
    // An atom known from an earlier call keeps its guessed copy, whose freezing constraint was
    // made then. Only new atoms get a copy and a constraint here.
    auto it = pred_copy.find(a);
    const Term_* p = nullptr;
    if (it == pred_copy.end()) {
      p = model->new_state_var("l2s.pred");
      pred_copy[a] = p;
      frozen = tm->make_and(frozen, equiv(p, model->next(p)));
    } else {
      p = it->second;
    }
    eq = tm->make_and(eq, equiv(a, p));
  }
  const Term_* init = tm->make_and(
      tm->make_not(new_seen), tm->make_and(tm->make_not(new_triggered), tm->make_not(new_bad)));
  // been counts the current state, so a loop whose start is itself a fairness state triggers at
  // once.
  const Term_* been = tm->make_or(eq, new_seen);
  const Term_* fired = tm->make_or(new_triggered, tm->make_and(fairness, been));
  // If state 1 matches the guess, state 2 is a fairness state and state 4 matches again, seen
  // holds from state 2, triggered from state 3 and bad in state 4. A loop of one state works too:
  // state 0 matching and fair, and state 1 matching, gives bad in state 1.
  const Term_* trans =
      tm->make_and(frozen, tm->make_and(equiv(model->next(new_seen), been),
                                        tm->make_and(equiv(model->next(new_triggered), fired),
                                                     equiv(model->next(new_bad),
                                                           tm->make_and(model->next(eq), fired)))));
  if (first_encode) {
    l2s_init = init;
    l2s_trans = trans;
  } else {
    // Each new flag may hold only where its predecessor does, so a bad state of this encoding is
    // also one of the earlier encoding. The members still name the old flags here.
    const Term_* implied =
        tm->make_and(tm->make_or(tm->make_not(new_seen), seen),
                     tm->make_and(tm->make_or(tm->make_not(new_triggered), triggered),
                                  tm->make_or(tm->make_not(new_bad), bad)));
    l2s_init = tm->make_and(init, implied);
    l2s_trans = tm->make_and(trans, tm->make_and(implied, model->next(implied)));
  }
  bad = new_bad;
  triggered = new_triggered;
  seen = new_seen;
}

const Term_* LiveEncoder::encode_kliveness() {
  TermManager* tm = model->get_term_manager();
  klive_counter = model->new_state_var(tm->get_int_type(), ".klive.counter");
  klive_bound = tm->make_number(1);
  klive_init = tm->make_equal(klive_counter, tm->make_number(0));
  const Term_* next = model->next(klive_counter);
  // The counter grows on the step that leaves a fairness state. With fairness in states 0 and 2 it
  // reads 0, 1, 1, 2, so the initial bound of 1 is exceeded from state 3 on.
  klive_trans = tm->make_and(
      tm->make_or(tm->make_not(fairness),
                  tm->make_equal(next, tm->make_plus(klive_counter, tm->make_number(1)))),
      tm->make_or(fairness, tm->make_equal(next, klive_counter)));
  return klive_trans;
}

// Formulas built already keep the old numeral; the new bound takes effect at the next encode.
const Term_* LiveEncoder::set_klive_counter(std::size_t k) {
  klive_bound = model->get_term_manager()->make_number(static_cast<int>(k));
  return klive_bound;
}

int LiveEncoder::get_loop_index(const std::vector<std::vector<TheoryLit>>& trace,
                                const TermSet& atom_set) {
  if (trace.size() < 2) return -2;
  TermManager* tm = model->get_term_manager();
  const std::vector<const Term_*> u = tracked(atom_set);
  TermSet tracked_set;
  for (const Term_* a : u)
    tracked_set.insert(a);
  // Both sides of the inclusion test below must be sorted by term_lt, hence the sort here and
  // again after last is extended.
  const auto project = [&](const std::vector<TheoryLit>& step) {
    std::vector<const Term_*> out;
    for (TheoryLit l : step)
      if (tracked_set.count(l.atom()) != 0)
        out.push_back(l.negated() ? tm->make_not(l.atom()) : l.atom());
    std::sort(out.begin(), out.end(), term_lt());
    return out;
  };
  // The abstract state the lasso closes at: the last step's literals, and
  // the values of the frozen guessed copies, which every state of the trace
  // shares and which the last state (where bad holds) equals.
  std::vector<const Term_*> last = project(trace.back());
  for (const Term_* a : u) {
    auto it = pred_copy.find(a);
    if (it == pred_copy.end()) continue;
    // The copies are frozen, so the first step with a literal on the copy gives its value for the
    // whole trace.
    for (const std::vector<TheoryLit>& step : trace) {
      auto l = std::find_if(step.begin(), step.end(),
                            [&](TheoryLit x) { return x.atom() == it->second; });
      if (l != step.end()) {
        last.push_back(l->negated() ? tm->make_not(a) : a);
        break;
      }
    }
  }
  std::sort(last.begin(), last.end(), term_lt());
  last.erase(std::unique(last.begin(), last.end()), last.end());
  // The loop start is the latest earlier state with those values from which
  // a fairness state is met before the last state.
  const TheoryLit fair(fairness, false);
  // active becomes true at the first fairness state met going backwards and stays so; the
  // candidate itself counts. A step may carry more literals than last, but one that lacks any of
  // them is passed over.
  bool active = false;
  for (std::size_t f = trace.size() - 1; f-- > 0;) {
    const std::vector<TheoryLit>& step = trace[f];
    if (!active) active = std::find(step.begin(), step.end(), fair) != step.end();
    if (!active) continue;
    const std::vector<const Term_*> here = project(step);
    if (std::includes(here.begin(), here.end(), last.begin(), last.end(), term_lt()))
      return static_cast<int>(f);
  }
  return -2;
}

} // namespace qrx::ic3
