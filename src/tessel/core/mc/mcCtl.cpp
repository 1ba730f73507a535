// The CTL checker: the bad initial states are the fair initial states
// where the formula fails; a false property is explained from one of them
// by a witness of the existential structure of its failure, turned into a
// counterexample trace.
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/mc/mcPath.h"
#include "tessel/core/mc/mcEval.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>

void print_spec(OStream_ptr out, Prop_ptr prop, PropPrintMethod method) {
  OStream_printf(out, "specification ");
  Prop_print(prop, out, method);
  OStream_printf(out, " ");
}

void Mc_CheckCTLSpec(TesselEnv_ptr env, Prop_ptr prop) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  const PropPrintMethod method = mc_log_evaluating(env, prop);
  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  node_ptr formula = Prop_get_expr_core(prop);

  // An initial state counts against the property only if it meets the state constraints, fails the
  // formula and is fair. With initial states a and b, the formula true in a alone and only a fair,
  // bad_init is empty and the verdict is true although b fails.
  BddHeld holds(dd, eval_ctl_spec(fsm, enc, formula, Nil));
  BddHeld bad(dd, BddFsm_get_state_constraints(fsm));
  BddHeld fails(dd, bdd_not(dd, holds));
  bad.reset(bdd_and(dd, bad, fails));
  BddHeld fair(dd, BddFsm_get_fair_states(fsm));
  // With no fair state the next intersection empties bad, so every formula is reported true; the
  // warning is the only sign of it.
  if (bdd_is_false(dd, fair)) ErrorMgr_warning_fsm_fairness_empty(TesselEnv_errors(env));
  bad.reset(bdd_and(dd, bad, fair));
  BddHeld init(dd, BddFsm_get_init(fsm));
  BddHeld bad_init(dd, bdd_and(dd, init, bad));

  OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
  OStream_printf(out, "-- ");
  print_spec(out, prop, method);
  if (bdd_is_false(dd, bad_init)) {
    OStream_printf(out, "is true\n");
    Prop_set_status(prop, Prop_True);
    return;
  }
  OStream_printf(out, "is false\n");
  // The status is set before the option is looked at, so a false property is recorded as such even
  // when no trace is wanted.
  Prop_set_status(prop, Prop_False);
  if (!opt_counter_examples(opts)) return;

  McPath path(enc);
  // The failing initial state has to be in the path before explain runs, because explain is given
  // the path's cells and its result extends them.
  path.start(BddEnc_pick_one_state(enc, bad_init));
  path.extend(explain(fsm, enc, path.cells(), formula, Nil));
  Mc_print_counterexample(env, prop, enc, path,
                          (std::string(Prop_get_type_as_string(prop)) + " Counterexample").c_str());
}
