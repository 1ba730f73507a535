// Language emptiness of the fair machine: whether a fair path starts in an
// initial state, by the justice-emptiness algorithm the option names.
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cmath>

namespace {

// The base-2 logarithm as the statistics line prints it.
double log2_of(double x) {
  // Dividing by ln 2 turns the natural logarithm into base 2: for 8 states, 2.079 / 0.693 gives 3.
  // A count of 0 gives minus infinity, which the statistics line prints as the exponent.
  return std::log(x) / 0.6931471805599453;
}

} // namespace

// The verdict goes only to the output stream, nothing is returned to the caller. One case computes
// the fair states and compares them with the initial ones; the other asks the machine for its
// revfair states and tests whether there are any.
void Mc_CheckLanguageEmptiness(TesselEnv_ptr env, BddFsm_ptr fsm, bool all_init, bool verbose) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bool empty = true;
  switch (get_oreg_justice_emptiness_bdd_algorithm(opts)) {
  case 0: { // EL_bwd
    BddHeld invar(dd, BddFsm_get_state_constraints(fsm));
    BddHeld fair(dd, BddFsm_get_fair_states(fsm));
    // Fair and initial states are both cut down to the state constraints before they are compared,
    // so an initial state outside the constraints cannot sway the verdict.
    fair.reset(bdd_and(dd, fair, invar));
    BddHeld init(dd, BddFsm_get_init(fsm));
    init.reset(bdd_and(dd, init, invar));
    if (all_init) {
      // With all_init the language counts as non-empty only if every initial state is fair. With
      // two initial states of which one is fair, this branch reports empty, while the code below
      // it finds one state in the intersection and reports not empty.
      empty = !bdd_entailed(dd, init, fair);
      StreamMgr_print_output(streams,
                             empty ? "The language is empty\n" : "The language is not empty\n");
      break;
    }
    BddHeld x(dd, bdd_and(dd, init, fair));
    empty = bdd_is_false(dd, x);
    StreamMgr_print_output(streams,
                           empty ? "The language is empty\n" : "The language is not empty\n");
    // The mask limits the count to state and frozen variables, and counted by itself it gives the
    // total after "out of". As x was built from init, the first number counts the fair initial
    // states.
    BddHeld mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
    x.reset(bdd_and(dd, x, mask));
    const double fair_count = BddEnc_count_states_of_bdd(enc, x);
    const double all_count = BddEnc_count_states_of_bdd(enc, mask);
    StreamMgr_print_output(streams, "fair states: %g (2^%g) out of %g (2^%g)\n", fair_count,
                           log2_of(fair_count), all_count, log2_of(all_count));
    break;
  }
  case 1: { // EL_fwd
    // These two options must be in force before the revfair states are requested below. The guard
    // is declared ahead of revfair, so on leaving the case that BDD is released first and the
    // options are restored last, also when an error unwinds by exception.
    static constexpr int bits = BDD_ELFWD_OPT_FORWARD_SEARCH | BDD_ELFWD_OPT_USE_REACHABLE_STATES;
    // The two options come back on every way out.
    struct Saved {
      TesselEnv_ptr env;
      BddELFwdSavedOptions* options;
      ~Saved() { Bdd_elfwd_restore_options(env, bits, options); }
    } saved{env, Bdd_elfwd_check_set_and_save_options(env, bits)};
    Bdd_elfwd_check_options(env, bits, false);
    BddHeld revfair(dd, BddFsm_get_revfair_states(fsm));
    empty = bdd_is_false(dd, revfair);
    StreamMgr_print_output(streams,
                           empty ? "The language is empty\n" : "The language is not empty\n");
    break;
  }
  default:
    error_unreachable_code();
  }
  if (!empty && verbose)
    Logger_log(TesselEnv_logger(env), "Mc_CheckLanguageEmptiness: verbose not yet implemented\n");
}
