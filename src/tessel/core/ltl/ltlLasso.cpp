// Fair computations of a BDD machine under justice and compassion: the
// feasible states (a fixpoint over the transition relation restricted step
// by step to the surviving states) and a fair lasso through them, found as
// a strongly connected component that every fairness condition visits,
// reached by a shortest prefix and closed by shortest paths.
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>

namespace {

// A transition relation over the machine's variables, with its images.
class Relation {
public:
  Relation(BddFsm_ptr fsm, BddEnc_ptr enc)
      : enc_(enc), dd_(BddEnc_get_dd_manager(enc)), t_(dd_, BddFsm_get_monolithic_trans_bdd(fsm)),
        sources_(dd_, nullptr), targets_(dd_, nullptr) {
    bdd_ptr invar = BddFsm_get_state_constraints(fsm);
    bdd_ptr input = BddFsm_get_input_constraints(fsm);
    restrict_sources(invar);
    restrict_sources(input);
    restrict_targets(invar);
    bdd_free(dd_, invar);
    bdd_free(dd_, input);
    // Images quantify the inputs with the current (or next) state bits;
    // frozen bits keep their value and are never quantified.
    BddHeld s(dd_, BddEnc_get_state_vars_cube(enc));
    BddHeld n(dd_, BddEnc_get_next_state_vars_cube(enc));
    BddHeld i(dd_, BddEnc_get_input_vars_cube(enc));
    sources_.reset(bdd_and(dd_, s, i));
    targets_.reset(bdd_and(dd_, n, i));
  }
  Relation(const Relation& other)
      : enc_(other.enc_), dd_(other.dd_), t_(dd_, bdd_dup(other.t_)),
        sources_(dd_, bdd_dup(other.sources_)), targets_(dd_, bdd_dup(other.targets_)) {}
  Relation& operator=(const Relation&) = delete;

  DDMgr_ptr dd() const { return dd_; }

  // Keeps the transitions that start in the states.
  void restrict_sources(bdd_ptr states) { t_.reset(bdd_and(dd_, t_, states)); }
  // Keeps the transitions that end in the states.
  void restrict_targets(bdd_ptr states) {
    BddHeld next(dd_, BddEnc_state_var_to_next_state_var(enc_, states));
    t_.reset(bdd_and(dd_, t_, next));
  }

  // The successors of the states.
  bdd_ptr post(bdd_ptr states) const {
    BddHeld img(dd_, bdd_and_abstract(dd_, t_, states, sources_));
    return BddEnc_next_state_var_to_state_var(enc_, img);
  }
  // The predecessors of the states.
  bdd_ptr pre(bdd_ptr states) const {
    BddHeld next(dd_, BddEnc_state_var_to_next_state_var(enc_, states));
    return bdd_and_abstract(dd_, t_, next, targets_);
  }

  // The states reachable from the states in zero steps or more.
  bdd_ptr reach(bdd_ptr from) const { return closure(from, true); }
  // The states that reach the states in zero steps or more.
  bdd_ptr reached_by(bdd_ptr to) const { return closure(to, false); }

  // The shortest path of single states from a state of from to a state of
  // to, oldest first; empty when there is none.
  std::vector<bdd_ptr> shortest_path(bdd_ptr from, bdd_ptr to) const {
    // layers[k]: the states whose shortest path into to has k steps.
    std::vector<std::unique_ptr<BddHeld>> layers;
    std::vector<bdd_ptr> path;
    BddHeld seen(dd_, bdd_dup(to));
    layers.push_back(std::make_unique<BddHeld>(dd_, bdd_dup(to)));
    while (!bdd_intersected(dd_, *layers.back(), from)) {
      ErrorMgr_poll(TesselEnv_errors(dd_->environment));
      BddHeld before(dd_, pre(*layers.back()));
      BddHeld unseen(dd_, bdd_not(dd_, seen));
      layers.push_back(std::make_unique<BddHeld>(dd_, bdd_and(dd_, before, unseen)));
      if (bdd_is_false(dd_, *layers.back())) return path;
      seen.reset(bdd_or(dd_, seen, *layers.back()));
    }
    BddHeld first(dd_, bdd_and(dd_, *layers.back(), from));
    path.push_back(BddEnc_pick_one_state(enc_, first));
    for (int k = static_cast<int>(layers.size()) - 2; k >= 0; --k) {
      BddHeld succ(dd_, post(path.back()));
      BddHeld next(dd_, bdd_and(dd_, succ, *layers[k]));
      path.push_back(BddEnc_pick_one_state(enc_, next));
    }
    return path;
  }

private:
  bdd_ptr closure(bdd_ptr start, bool forward) const {
    BddHeld all(dd_, bdd_dup(start));
    BddHeld frontier(dd_, bdd_dup(start));
    while (!bdd_is_false(dd_, frontier)) {
      ErrorMgr_poll(TesselEnv_errors(dd_->environment));
      BddHeld img(dd_, forward ? post(frontier) : pre(frontier));
      BddHeld unseen(dd_, bdd_not(dd_, all));
      frontier.reset(bdd_and(dd_, img, unseen));
      all.reset(bdd_or(dd_, all, frontier));
    }
    return all.release();
  }

  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  BddHeld t_;
  BddHeld sources_; // current-state and input bits
  BddHeld targets_; // next-state and input bits
};

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
}

// Calls f(p, q) for each justice condition (q null) and then each
// compassion pair of the machine.
template <typename F> void for_each_fairness(BddFsm_ptr fsm, F&& f) {
  DDMgr_ptr dd = fsm->dd;
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  for (FairnessListIterator_ptr it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    BddHeld p(dd, JusticeList_get_p(justice, it));
    f(static_cast<bdd_ptr>(p), static_cast<bdd_ptr>(nullptr));
  }
  CompassionList_ptr compassion = BddFsm_get_compassion(fsm);
  for (FairnessListIterator_ptr it = FairnessList_begin(compassion);
       !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
    BddHeld p(dd, CompassionList_get_p(compassion, it));
    BddHeld q(dd, CompassionList_get_q(compassion, it));
    f(static_cast<bdd_ptr>(p), static_cast<bdd_ptr>(q));
  }
}

// The states of the fair computations from the states given.
bdd_ptr feasible_from(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr from) {
  TesselEnv_ptr env = fsm->dd->environment;
  Logger_ptr logger = TesselEnv_logger(env);
  DDMgr_ptr dd = fsm->dd;
  if (verbose(env)) Logger_log(logger, "checking feasability...\n");
  Relation t(fsm, enc);
  BddHeld invar(dd, BddFsm_get_state_constraints(fsm));
  BddHeld start(dd, bdd_and(dd, from, invar));
  BddHeld s(dd, t.reach(start));
  for (;;) {
    ErrorMgr_poll(TesselEnv_errors(env));
    BddHeld old(dd, bdd_dup(s));
    t.restrict_targets(s);
    for_each_fairness(fsm, [&](bdd_ptr p, bdd_ptr q) {
      if (q == nullptr) {
        if (verbose(env)) Logger_log(logger, "evaluating justice constraint\n");
        BddHeld ps(dd, bdd_and(dd, p, s));
        s.reset(t.reach(ps));
      } else {
        if (verbose(env)) Logger_log(logger, "evaluating compassion constraint\n");
        BddHeld qs(dd, bdd_and(dd, q, s));
        BddHeld from_q(dd, t.reach(qs));
        BddHeld not_p(dd, bdd_not(dd, p));
        BddHeld keep(dd, bdd_and(dd, s, not_p));
        s.reset(bdd_or(dd, keep, from_q));
      }
      t.restrict_targets(s);
    });
    // Drop the states without a predecessor among the survivors.
    for (;;) {
      BddHeld succ(dd, t.post(s));
      BddHeld kept(dd, bdd_and(dd, s, succ));
      if (kept.get() == s.get()) break;
      s.reset(kept.release());
      t.restrict_targets(s);
    }
    if (s.get() == old.get()) break;
  }
  return s.release();
}

} // namespace

bdd_ptr feasible(BddFsm_ptr fsm, BddEnc_ptr enc) {
  BddHeld init(fsm->dd, BddFsm_get_init(fsm));
  return feasible_from(fsm, enc, init);
}

std::vector<bdd_ptr> witness(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr fair, bdd_ptr start,
                             bdd_ptr seed) {
  DDMgr_ptr dd = fsm->dd;
  std::vector<bdd_ptr> states;
  if (bdd_is_false(dd, fair)) return states;
  const Relation t(fsm, enc);
  Relation v(t);
  v.restrict_sources(fair);
  v.restrict_targets(fair);

  // Move backward until the component of s has no predecessor outside it.
  BddHeld s(dd, nullptr);
  if (seed != nullptr && bdd_intersected(dd, seed, fair)) {
    BddHeld both(dd, bdd_and(dd, seed, fair));
    s.reset(BddEnc_pick_one_state(enc, both));
  } else {
    s.reset(BddEnc_pick_one_state(enc, fair));
  }
  BddHeld r(dd, v.reach(s));
  BddHeld b(dd, v.reached_by(s));
  for (;;) {
    BddHeld not_r(dd, bdd_not(dd, r));
    BddHeld earlier(dd, bdd_and(dd, b, not_r));
    if (bdd_is_false(dd, earlier)) break;
    s.reset(BddEnc_pick_one_state(enc, earlier));
    r.reset(v.reach(s));
    b.reset(v.reached_by(s));
  }
  BddHeld c(dd, bdd_and(dd, r, b));
  v.restrict_sources(c);
  v.restrict_targets(c);

  std::vector<bdd_ptr> prefix = t.shortest_path(start, c);
  if (prefix.empty()) return states;
  std::vector<bdd_ptr> cycle{bdd_dup(prefix.back())};
  auto cycle_meets = [&](bdd_ptr set) {
    for (bdd_ptr x : cycle)
      if (bdd_intersected(dd, x, set)) return true;
    return false;
  };
  // Appends the path from the cycle's last state to the set, less its
  // first state (the cycle's last one).
  auto extend_to = [&](bdd_ptr set) {
    BddHeld target(dd, bdd_and(dd, c, set));
    std::vector<bdd_ptr> ext = v.shortest_path(cycle.back(), target);
    for (std::size_t k = 0; k < ext.size(); ++k) {
      if (k == 0)
        bdd_free(dd, ext[k]);
      else
        cycle.push_back(ext[k]);
    }
  };
  for_each_fairness(fsm, [&](bdd_ptr p, bdd_ptr q) {
    if (q == nullptr) {
      if (!cycle_meets(p)) extend_to(p);
    } else if (!cycle_meets(q) && bdd_intersected(dd, c, p)) {
      extend_to(q);
    }
  });
  // Close the loop with at least one transition.
  BddHeld succ(dd, v.post(cycle.back()));
  std::vector<bdd_ptr> closing = v.shortest_path(succ, prefix.back());

  for (bdd_ptr x : prefix)
    states.push_back(x);
  for (std::size_t k = 1; k < cycle.size(); ++k)
    states.push_back(cycle[k]);
  bdd_free(dd, cycle[0]);
  for (bdd_ptr x : closing)
    states.push_back(x);

  // States and the inputs between them.
  std::vector<bdd_ptr> path;
  for (std::size_t k = 0; k < states.size(); ++k) {
    if (k > 0) {
      BddHeld inputs(dd, BddFsm_states_to_states_get_inputs(fsm, states[k - 1], states[k]));
      path.push_back(BddEnc_pick_one_input(enc, inputs));
    }
    path.push_back(states[k]);
  }
  return path;
}
