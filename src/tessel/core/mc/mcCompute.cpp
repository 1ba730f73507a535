// COMPUTE properties: the shortest (MIN) and longest (MAX) path lengths
// between two sets of states, on the reachable states of the property's
// machine.
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/mc/mc.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/mc/mcEval.h"
#include "tessel/core/mc/mcPath.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

// Strips the contexts, evaluates both operands to state sets and hands them to minu or maxu, whose
// result comes back unchanged, -1 and -2 included.
int eval_compute(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  ErrorMgr_ptr errors = TesselEnv_errors(EnvObject_get_environment(ENV_OBJECT(enc)));
  if (n == Nil) ErrorMgr_internal_error(errors, "eval_compute: n = NIL\n");
  ParserLineScope line(node_get_lineno(n));
  // The innermost context wins: a MINU under context a and then context b is evaluated in b, and
  // the context passed in counts only when the expression has none of its own.
  while (node_get_type(n) == CONTEXT) {
    context = car(n);
    n = cdr(n);
    if (n == Nil) ErrorMgr_internal_error(errors, "eval_compute_recur: n = NIL\n");
  }
  const int type = node_get_type(n);
  if (type != MINU && type != MAXU)
    ErrorMgr_internal_error(errors, "eval_compute: type = %d\n", type);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHeld f(dd, eval_ctl_spec(fsm, enc, car(n), context));
  BddHeld g(dd, eval_ctl_spec(fsm, enc, cdr(n), context));
  // This must follow the two evaluations, since eval_ctl_spec records the operators it applies in
  // the same place; set earlier, the logs of minu and maxu could name a subformula.
  ErrorMgr_set_the_node(errors, n);
  return type == MINU ? minu(fsm, f, g) : maxu(fsm, f, g);
}

void print_compute(OStream_ptr out, Prop_ptr prop, PropPrintMethod method) {
  OStream_printf(out, "the result of ");
  Prop_print(prop, out, method);
}

void Mc_CheckCompute(TesselEnv_ptr env, Prop_ptr prop) {
  const PropPrintMethod method = mc_log_evaluating(env, prop);
  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  // The reachable states are asked for ahead of the evaluation and the returned reference is given
  // back at once, as the set itself is not used here.
  bdd_free(BddEnc_get_dd_manager(enc), BddFsm_get_reachable_states(fsm));
  const int n = eval_compute(fsm, enc, Prop_get_expr_core(prop), Nil);

  StreamMgr_ptr streams = TesselEnv_streams(env);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  print_compute(out, prop, method);
  // The negative codes must be sorted out before the number is stored: -2 comes from maxu alone,
  // and -1 means no path for MIN but no bound for MAX. From 0 upwards the value is a length, so 3
  // prints "is 3".
  if (n == -2) {
    OStream_printf(out, "is undefined\n");
    Prop_set_number_undefined(prop);
  } else if (n == -1) {
    OStream_printf(out, "is infinity\n");
    Prop_set_number_infinite(prop);
  } else {
    OStream_printf(out, "is %d\n", n);
    Prop_set_number(prop, n);
  }
  Prop_set_status(prop, Prop_Number);
  StreamMgr_flush_streams(streams);
}
