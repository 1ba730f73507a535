// The region engines of parameter synthesis: the region of a problem is an
// expression over its parameters that holds exactly for the valuations
// under which the property holds. Param_compute_region dispatches by engine
// number:
//
//   0  IC3 over the AIG encoding ("paramic3")
//   1  IC3 over the SMT encoding (the SMT IC3 engine's parameter synthesis)
//   2  bounded search, SAT encoding          3  the same with IC3 completeness
//   4  bounded search, SMT encoding          5  the same with IC3 completeness
//
//   ParamConfig c;
//   Param_init_config(&c);
//   c.engine = 1;
//   node_ptr region = Param_compute_region(env, prop, params, c);   // Nil: failure
//
// The IC3 engines take universal invariants: the resolution turns an
// existential problem into the universal one of its negated formula and
// negates the answer. Engines that cannot run print
// "Parameter synthesis failure: %s\n" with the reason on the error stream
// and answer Nil.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/prob/prop/Prop.h"

#include <functional>
#include <vector>

class Trace;
typedef Trace* Trace_ptr;
class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;

// A region cube (its literals, in order) found during the search; false
// stops the search.
typedef bool (*ParamRegionCallback)(const std::vector<node_ptr>& cube, void* user_data);
// A progress value (the layer in the bounded search); false stops it.
typedef bool (*ParamProgressCallback)(int value, void* user_data);

struct ParamConfig {
  int engine;                        // engine number, table above
  bool universal;                    // VALID problem
  int monotonicity;                  // 0 none, 1 positive, 2 negative
  bool bmc_enabled;                  // required by the bounded search
  int at_most;                       // monotonic at-most bound, -1 for none
  bool complete_each_layer;          // bounded search: check after every layer
  bool layering;                     // bounded search: layer by layer
  ParamRegionCallback on_region;     // or null
  ParamProgressCallback on_progress; // or null
  void* user_data;                   // passed to both callbacks
};

void Param_init_config(ParamConfig* config);
node_ptr Param_compute_region(TesselEnv_ptr env, Prop_ptr property,
                              const std::vector<node_ptr>& params, ParamConfig config);
// With a trace only engine 5 is defined.
node_ptr Param_compute_region_trace(TesselEnv_ptr env, Prop_ptr property, Trace_ptr trace,
                                    const std::vector<node_ptr>& params, ParamConfig config);
node_ptr param_ic3_compute_region(TesselEnv_ptr env, Prop_ptr property,
                                  const std::vector<node_ptr>& params, ParamConfig config);
node_ptr param_bmc_ic3_compute_region(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, ParamConfig config);
node_ptr param_ic3_smt_compute_region(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, ParamConfig config);
// The bounded region search of a universal problem from bound k: bad
// cubes by the SAT or SMT enumerator, layer by layer of the cardinality
// constraints when layering or complete_each_layer is set, and with use_ic3
// completeness checks that raise the bound by 3 until they prove the
// region; the option bmc_length receives the last bound.
node_ptr param_compute_region_bmc_int(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, Trace_ptr trace, int k,
                                      bool use_ic3, ParamConfig config, bool smt);
node_ptr param_compute_region_bmc_ltl(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, int bound, bool smt,
                                      ParamConfig config);
node_ptr param_compute_region_bmc_klive_ltl(TesselEnv_ptr env, Prop_ptr property,
                                            const std::vector<node_ptr>& params, int bound,
                                            bool smt, ParamConfig config);
// The completed search along the trace: its length is the bound.
node_ptr param_compute_region_bmc_ic3_trace_ltl(TesselEnv_ptr env, Prop_ptr property,
                                                const std::vector<node_ptr>& params,
                                                Trace_ptr trace, int bound, bool smt,
                                                ParamConfig config);
// The completed search over the SAT encoding, without a trace.
node_ptr param_compute_region_bmc_ic3_invar(TesselEnv_ptr env, Prop_ptr property,
                                            const std::vector<node_ptr>& params, int bound,
                                            ParamConfig config);
// The AIG parametric IC3 run on the model restricted to the valuations
// outside excluded (Nil on failure): among those valuations the region is
// exact; the excluded ones, which have no run, satisfy it vacuously. The
// property becomes True with a region, False when it is FALSE; below
// verbose level 1 the run prints nothing.
node_ptr get_region_with_ic3(TesselEnv_ptr env, node_ptr excluded, Prop_ptr property,
                             const std::vector<node_ptr>& params, ParamConfig config);
// The cube extended by the parameter's value in a counterexample (Nil: no
// value): without monotonicity the equality; with positive monotonicity
// the parameter when true, with negative its negation when false.
node_ptr param_cube_add_value(TesselEnv_ptr env, node_ptr cube, node_ptr param, node_ptr value,
                              int monotonicity);
// A bad cube as an enumerator finds it; false stops the enumeration.
typedef std::function<bool(node_ptr cube)> ParamCubeCallback;
// The disjunction of the bad cubes of incremental SAT bounded model checking
// from bound start to bound (FALSE when none, Nil when the Boolean-expression
// model is missing), among the valuations of restriction (Nil: all); each
// cube's negation joins blocked, except with stop_at_first, which ends at the
// first cube. A TRUE cube (every valuation bad) ends the search.
node_ptr param_bmc_incr(TesselEnv_ptr env, Prop_ptr property, int monotonicity, int start,
                        int bound, std::vector<node_ptr>& blocked,
                        const std::vector<node_ptr>& params, bool stop_at_first,
                        node_ptr restriction = Nil, const ParamCubeCallback& on_cube = {});
// The disjunction of the bad cubes of an invariant by incremental SMT
// bounded model checking on the encoding, bounds start to end (at the first
// cube with stop_at_first), among the valuations of restriction (Nil: all);
// each cube's negation joins blocked (not with stop_at_first). With a trace
// the path is the trace's, violated at one of its steps (start = end). The
// encoding's assertions are those it had when the search returns.
node_ptr param_qrx_bmc_invar(TesselEnv_ptr env, QrxEnc_ptr enc, std::vector<node_ptr>& blocked,
                             Prop_ptr property, Trace_ptr trace, int monotonicity, int start,
                             int end, const std::vector<node_ptr>& params, bool stop_at_first,
                             node_ptr restriction = Nil, const ParamCubeCallback& on_cube = {});
node_ptr param_qrx_bmc_invar_trace(TesselEnv_ptr env, QrxEnc_ptr enc,
                                   std::vector<node_ptr>& blocked, Prop_ptr property,
                                   Trace_ptr trace, int monotonicity, int start, int end,
                                   const std::vector<node_ptr>& params, bool stop_at_first,
                                   node_ptr restriction = Nil,
                                   const ParamCubeCallback& on_cube = {});
// Init at 0, the transitions of the trace's steps with the values of their
// variables, and a violation of the invariant at one of the steps.
node_ptr qrx_bmc_trace_model_invar_to_expr(TesselEnv_ptr env, QrxEnc_ptr enc, SexpFsm_ptr fsm,
                                           node_ptr invariant, ExprMgr_ptr em, Trace_ptr trace);
// The disjunction of the bad cubes of an LTL property by incremental SMT
// SBMC on the encoding (its assertions are reset), bounds 0 to *bound; the
// start is not used. Each bound's counterexamples are enumerated, blocked
// and the bound solved again; stop_at_first ends after the bound of the
// first cube, which is not blocked; stop_when_dry ends 10 bounds after the
// last one with a cube and sets *bound to the bound reached.
node_ptr param_qrx_sbmc_zigzag_incr(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr property,
                                    int monotonicity, int start, int* bound,
                                    std::vector<node_ptr>& blocked, bool stop_at_first,
                                    bool stop_when_dry, const std::vector<node_ptr>& params,
                                    node_ptr restriction = Nil,
                                    const ParamCubeCallback& on_cube = {});
// The outermost sub-formulas of the node type, left to right, appended to
// the list; leaves and atoms are not entered.
void get_sub_formulas(TesselEnv_ptr env, node_ptr formula, std::vector<node_ptr>& list,
                      int node_type);
