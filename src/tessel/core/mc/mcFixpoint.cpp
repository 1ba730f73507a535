// The CTL fixpoint operators on a BDD machine. Until operators image only
// the frontier; fixpoints end when an iterate is the same BDD handle as the
// one before; every temporary is released in the iteration that made it,
// and a pending user interrupt ends a loop between two iterations.
#include "tessel/core/mc/mc.h"

#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <functional>

namespace {

// What every operator reads from the machine's environment.
class Ctx {
public:
  explicit Ctx(BddFsm_ptr fsm)
      : fsm(fsm), dd(fsm->dd), env(EnvObject_get_environment(ENV_OBJECT(fsm->enc))),
        opts(TesselEnv_options(env)), log(TesselEnv_logger(env)),
        use_reach(opt_use_reachable_states(opts)) {}

  bool verbose(int above) const { return opt_verbose_level_gt(opts, above); }
  void poll() const { ErrorMgr_poll(TesselEnv_errors(env)); }

  // b and the reachable states.
  void and_reach(BddHeld& b) const {
    BddHeld r(dd, BddFsm_get_reachable_states(fsm));
    b.reset(bdd_and(dd, b, r));
  }
  // b and the reachable states while use_reachable_states is on.
  void and_reach_opt(BddHeld& b) const {
    if (use_reach) and_reach(b);
  }
  void and_with(BddHeld& b, bdd_ptr other) const { b.reset(bdd_and(dd, b, other)); }

  // g, the fair states and (optionally) the reachable states.
  bdd_ptr fair_seed(bdd_ptr g) const {
    BddHeld fair(dd, BddFsm_get_fair_states(fsm));
    BddHeld y(dd, bdd_and(dd, g, fair));
    and_reach_opt(y);
    return y.release();
  }

  // The opening line of a fixpoint, naming the formula being evaluated.
  void opening(const char* fmt) const {
    if (!verbose(1)) return;
    Logger_nlog(log, TesselEnv_wff_printer(env), fmt, ErrorMgr_get_the_node(TesselEnv_errors(env)));
  }
  void size_of_states(const char* fmt, int n, bdd_ptr b) const {
    Logger_log(log, fmt, n, BddEnc_count_states_of_bdd(fsm->enc, b), bdd_size(dd, b));
  }
  void size_of_pairs(const char* fmt, int n, bdd_ptr b) const {
    Logger_log(log, fmt, n, BddEnc_count_states_inputs_of_bdd(fsm->enc, b), bdd_size(dd, b));
  }

  BddFsm_ptr fsm;
  DDMgr_ptr dd;
  TesselEnv_ptr env;
  OptsHandler_ptr opts;
  Logger_ptr log;
  bool use_reach;
};

// not ex(not y).
bdd_ptr ax(BddFsm_ptr fsm, bdd_ptr y) {
  DDMgr_ptr dd = fsm->dd;
  BddHeld not_y(dd, bdd_not(dd, y));
  BddHeld e(dd, ex(fsm, not_y));
  return bdd_not(dd, e);
}

// The least fixpoint of Y = seed or (f and next(Y)), imaging only the
// frontier (what the last step added); log(n, Y) before each step, n
// counting from first. Takes over the seed's reference.
bdd_ptr frontier_until(const Ctx& c, bdd_ptr seed, bdd_ptr f, bdd_ptr (*next)(BddFsm_ptr, bdd_ptr),
                       int first, const std::function<void(int, bdd_ptr)>& log) {
  DDMgr_ptr dd = c.dd;
  BddHeld y(dd, seed);
  BddHeld fresh(dd, bdd_dup(y));
  for (int n = first; bdd_isnot_false(dd, fresh); ++n) {
    c.poll();
    log(n, y);
    BddHeld old(dd, bdd_dup(y));
    BddHeld step(dd, next(c.fsm, fresh));
    c.and_with(step, f);
    y.reset(bdd_or(dd, y, step));
    BddHeld not_old(dd, bdd_not(dd, old));
    fresh.reset(bdd_and(dd, y, not_old));
  }
  return y.release();
}

// A step of a bounded operator: the next iterate from the current one.
using BoundedStep = std::function<bdd_ptr(bdd_ptr)>;

// The two phases of the bounded operators from the seed: first at most
// sup - inf steps of the first kind, then at most inf of the second, each
// phase ending early at a fixpoint.
bdd_ptr bounded(const Ctx& c, bdd_ptr seed, int inf, int sup, const char* opening,
                const BoundedStep& first, const BoundedStep& second) {
  BddHeld y(c.dd, seed);
  c.opening(opening);
  int n = 1;
  auto phase = [&](int steps, const BoundedStep& step) {
    for (int i = 0; i < steps; ++i) {
      c.poll();
      if (c.verbose(1)) c.size_of_states("size of Y%d = %g states, %d BDD nodes\n", n++, y);
      bdd_ptr old = y;
      bdd_ptr next = step(y);
      const bool fixpoint = next == old;
      y.reset(next);
      if (fixpoint) return;
    }
  };
  phase(sup - inf, first);
  phase(inf, second);
  return y.release();
}

// The bounded untils, existential or universal by the next-state operator:
// FALSE for a bad range; from g, first Y or (f and next(Y)), then f and
// next(Y).
bdd_ptr bounded_until(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup, const char* opening,
                      bdd_ptr (*next)(BddFsm_ptr, bdd_ptr)) {
  if (sup < inf || inf < 0) return bdd_false(fsm->dd);
  Ctx c(fsm);
  DDMgr_ptr dd = c.dd;
  return bounded(
      c, c.fair_seed(g), inf, sup, opening,
      [&](bdd_ptr y) {
        BddHeld step(dd, next(fsm, y));
        c.and_with(step, f);
        return bdd_or(dd, y, step);
      },
      [&](bdd_ptr y) {
        BddHeld step(dd, next(fsm, y));
        return bdd_and(dd, f, step);
      });
}

} // namespace

bdd_ptr ex(BddFsm_ptr fsm, bdd_ptr g) {
  Ctx c(fsm);
  BddHeld x(c.dd, c.fair_seed(g));
  BddHeld r(c.dd, BddFsm_get_backward_image(fsm, x));
  c.and_reach_opt(r);
  return r.release();
}

bdd_ptr eu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g) {
  Ctx c(fsm);
  bdd_ptr seed = c.fair_seed(g);
  c.opening("eu: computing fixed point approximations for %N ...\n");
  return frontier_until(c, seed, f, ex, 1, [&](int n, bdd_ptr y) {
    if (c.verbose(1)) c.size_of_states("size of Y%d = %g states, %d BDD nodes\n", n, y);
  });
}

bdd_ptr ef(BddFsm_ptr fsm, bdd_ptr g) {
  BddHeld t(fsm->dd, bdd_true(fsm->dd));
  return eu(fsm, t, g);
}

bdd_ptr eg(BddFsm_ptr fsm, bdd_ptr g) {
  DDMgr_ptr dd = fsm->dd;
  if (bdd_is_true(dd, g)) return BddFsm_get_fair_states(fsm);
  BddHeld pairs(dd, BddFsm_get_fair_states_inputs(fsm));
  pairs.reset(bdd_and(dd, pairs, g));
  BddHeld z(dd, eg_si(fsm, pairs));
  return BddFsm_states_inputs_to_states(fsm, z);
}

bdd_ptr au(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g) {
  DDMgr_ptr dd = fsm->dd;
  BddHeld not_g(dd, bdd_not(dd, g));
  BddHeld not_f(dd, bdd_not(dd, f));
  BddHeld neither(dd, bdd_and(dd, not_f, not_g));
  BddHeld until(dd, eu(fsm, not_g, neither));
  BddHeld globally(dd, eg(fsm, not_g));
  BddHeld either(dd, bdd_or(dd, until, globally));
  return bdd_not(dd, either);
}

bdd_ptr ex_si(BddFsm_ptr fsm, bdd_ptr g) {
  Ctx c(fsm);
  BddHeld states(c.dd, BddFsm_states_inputs_to_states(fsm, g));
  BddHeld r(c.dd, BddFsm_get_weak_backward_image(fsm, states));
  c.and_reach_opt(r);
  return r.release();
}

bdd_ptr eu_si(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g) {
  Ctx c(fsm);
  BddHeld seed(c.dd, bdd_dup(g));
  c.and_reach_opt(seed);
  return frontier_until(c, seed.release(), f, ex_si, 0, [&](int n, bdd_ptr y) {
    if (c.verbose(5))
      c.size_of_pairs("    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", n, y);
  });
}

bdd_ptr eg_si(BddFsm_ptr fsm, bdd_ptr g) {
  Ctx c(fsm);
  DDMgr_ptr dd = c.dd;
  BddHeld within(dd, BddFsm_get_states_inputs_constraints(fsm, false));
  c.and_with(within, g);
  c.and_reach_opt(within);
  // Compassion needs the pruning to fair cycles of the machine's fair states.
  if (!FairnessList_is_empty(BddFsm_get_compassion(fsm)))
    return BddFsm_get_fair_states_inputs_in(fsm, within);
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  BddHeld z(dd, bdd_true(dd));
  for (int count = 0;; ++count) {
    c.poll();
    if (c.verbose(1))
      c.size_of_pairs("  size of res%d = %g <states>x<input>, %d BDD nodes\n", count, z);
    BddHeld start(dd, bdd_dup(z));
    BddHeld acc(dd, bdd_dup(z));
    for (FairnessListIterator_ptr it = FairnessList_begin(justice);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      BddHeld p(dd, JusticeList_get_p(justice, it));
      BddHeld target(dd, bdd_and(dd, z, p));
      BddHeld reach_p(dd, eu_si(fsm, within, target));
      c.and_with(acc, reach_p);
    }
    BddHeld step(dd, ex_si(fsm, acc));
    c.and_with(z, step);
    c.and_with(z, within);
    if (z.get() == start.get()) break;
  }
  return z.release();
}

bdd_ptr ebu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup) {
  return bounded_until(fsm, f, g, inf, sup,
                       "ebu: computing fixed point approximations for  %N ...\n", ex);
}

bdd_ptr ebf(BddFsm_ptr fsm, bdd_ptr g, int inf, int sup) {
  BddHeld t(fsm->dd, bdd_true(fsm->dd));
  return ebu(fsm, t, g, inf, sup);
}

bdd_ptr ebg(BddFsm_ptr fsm, bdd_ptr g, int inf, int sup) {
  if (sup < inf || inf < 0) return bdd_true(fsm->dd);
  Ctx c(fsm);
  DDMgr_ptr dd = c.dd;
  return bounded(
      c, c.fair_seed(g), inf, sup, "ebg: computing fixed point approximations for %N ...\n",
      [&](bdd_ptr y) {
        BddHeld step(dd, ex(fsm, y));
        return bdd_and(dd, y, step);
      },
      [&](bdd_ptr y) { return ex(fsm, y); });
}

bdd_ptr abu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup) {
  return bounded_until(fsm, f, g, inf, sup,
                       "abu: computing fixed point approximations for %N ...\n", ax);
}

int minu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g) {
  Ctx c(fsm);
  DDMgr_ptr dd = c.dd;
  BddHeld fair(dd, BddFsm_get_fair_states(fsm));
  BddHeld from(dd, bdd_and(dd, f, fair));
  c.and_reach(from);
  BddHeld to(dd, bdd_and(dd, g, fair));
  c.and_reach(to);
  c.opening("minu: computing fixed point approximations for %N ...\n");
  BddHeld invar(dd, BddFsm_get_state_constraints(fsm));
  BddHeld r(dd, bdd_and(dd, from, invar));
  for (int steps = 0, n = 1;; ++n) {
    c.poll();
    if (c.verbose(1)) c.size_of_states("size of Rp%d = %g states, %d BDD nodes\n", n, r);
    if (bdd_intersected(dd, r, to)) return steps;
    BddHeld post(dd, BddFsm_get_forward_image(fsm, r));
    c.and_with(post, fair);
    bdd_ptr next = bdd_or(dd, r, post);
    ++steps;
    const bool fixpoint = next == r.get();
    r.reset(next);
    if (fixpoint) return -1;
  }
}

int maxu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g) {
  Ctx c(fsm);
  DDMgr_ptr dd = c.dd;
  StreamMgr_ptr streams = TesselEnv_streams(c.env);
  BddHeld fair(dd, BddFsm_get_fair_states(fsm));
  BddHeld invar(dd, BddFsm_get_state_constraints(fsm));
  const bool no_fair = bdd_is_false(dd, fair);
  BddHeld from(dd, bdd_and(dd, f, invar));
  c.and_reach(from);
  if (no_fair) {
    StreamMgr_print_error(streams,
                          "Warning: fair states are empty. Check FSM totality with check_fsm.\n");
  } else {
    c.and_with(from, fair);
  }
  if (bdd_is_false(dd, from)) {
    StreamMgr_print_error(streams, "Warning: in COMPUTE initial state is empty\n");
    return -2;
  }
  BddHeld to(dd, bdd_and(dd, g, invar));
  c.and_reach(to);
  if (!no_fair) c.and_with(to, fair);
  if (bdd_is_false(dd, to)) {
    StreamMgr_print_error(streams, "Warning: in COMPUTE final state is empty\n");
    return -2;
  }
  c.opening("maxu: computing fixed point approximations for %N ...\n");
  BddHeld not_g(dd, bdd_not(dd, g));
  c.and_with(not_g, invar);
  c.and_with(not_g, fair);
  BddHeld s(dd, bdd_dup(not_g));
  c.and_reach(s);
  c.and_with(s, fair);
  for (int steps = 0, n = 1;; ++n) {
    c.poll();
    if (c.verbose(1)) c.size_of_states("size of Rp%d = %g states, %d BDD nodes\n", n, s);
    if (!bdd_intersected(dd, s, f)) return steps;
    BddHeld pre(dd, BddFsm_get_backward_image(fsm, s));
    c.and_reach(pre);
    c.and_with(pre, fair);
    bdd_ptr next = bdd_and(dd, pre, not_g);
    ++steps;
    const bool fixpoint = next == s.get();
    s.reset(next);
    if (fixpoint) return -1;
  }
}
