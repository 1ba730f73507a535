// K-zeno LTL checks and the Zeno-state check on the SMT model built by
// go_qrx. A K-zeno check proves an LTL property on the paths along which the
// time variable keeps growing (the non-Zeno paths): the SMT IC3 engine runs
// k-liveness and counts a step only when time has advanced by more than a
// factor since the last counted one, the factor being the largest numeric
// constant of the model and property (at least 1).
//
//   VidoriZenoOpts opts;
//   VidoriZenoOpts_init(&opts, env);
//   opts.time_var = tv;                     // a flattened state variable
//   node_ptr bound = Nil;
//   if (vidori_check_ltl_property_kzeno(env, prop, &bound, opts) != 0) ...;  // failed
//   Prop_get_status(prop);                  // True, False (with a trace) or Unchecked
//
//   std::unique_ptr<VidoriZenoResult> r =
//       vidori_check_zeno_state(env, TesselEnv_sexp_fsm(env), state, opts);
//
// Each check declares its factor variable in the layer "_kzeno_layer_" of
// the SMT encoding's symbol table (class "Artifacts Class", so it never
// shows in traces), commits it to the Boolean, BDD and SMT encodings and
// removes it again on every way out, an error unwinding through the check
// included; checks can therefore run one after the other.
#pragma once

#include "caldra/core/vidori/vidori.h"

#include <memory>
#include <utility>
#include <vector>

class Prop;
typedef Prop* Prop_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

// Each diverging variable with the list of its threshold predicates, in
// order (the untiming translator's diverging-variables map).
typedef std::vector<std::pair<node_ptr, NodeList_ptr>> VidoriDivergingVars;

// Checks the LTL property on the non-Zeno paths of its model with
// opts.time_var as time. The status (True proved, False with a registered
// counterexample trace when opts.compute_cex, Unchecked undecided) and trace
// are set as the SMT IC3 front end sets them. 0 on success; the front end's
// non-zero code on failure, and 1 when the engine refused the K-zeno
// constraint (its reason on the error stream, the status left Unchecked).
// With bound_out, it receives the factor's value: the largest constant, or
// the symbolic value the bound constraint gives it.
int vidori_check_ltl_property_kzeno(TesselEnv_ptr env, Prop_ptr prop, node_ptr* bound_out,
                                    VidoriZenoOpts opts);
// The same with the engine's diverging-variables support: each variable of
// the table is declared with its predicates, frozen variables count among
// the constants of the bound, and the variables the engine reports diverging
// in the counterexample go to trace_vars_out (when given).
int vidori_check_ltl_property_kzeno_diverging_vars(TesselEnv_ptr env, Prop_ptr prop,
                                                   node_ptr* bound_out,
                                                   const VidoriDivergingVars* diverging_vars,
                                                   NodeList_ptr trace_vars_out,
                                                   VidoriZenoOpts opts);

// The answer of the Zeno-state check.
enum VidoriZenoVerdict {
  VIDORI_ZENO_UNREACHABLE = 1,
  VIDORI_ZENO_ZENO = 2,
  VIDORI_ZENO_NON_ZENO = 3,
  VIDORI_ZENO_REACH_UNKNOWN = 4, // reachability undecided
  VIDORI_ZENO_UNKNOWN = 5,       // Zeno-ness undecided up to `bound`
};
struct VidoriZenoResult {
  int verdict = VIDORI_ZENO_REACH_UNKNOWN;
  node_ptr bound = Nil; // verdict 5: k times the factor's value
  int trace = -1;       // verdicts 2 and 3: index in the trace manager of the trace to show
};

// Whether the state (a flattened state formula over fsm) is Zeno: reached
// (checked as the invariant NOT state), then whether a non-Zeno path visits
// it (the K-zeno check of G NOT state). Null when the state is not well
// formed, opts.time_var is not a state variable or an engine failed (at
// verbose level above 1 with the reason on the error stream).
std::unique_ptr<VidoriZenoResult> vidori_check_zeno_state(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                          node_ptr state, VidoriZenoOpts opts);
