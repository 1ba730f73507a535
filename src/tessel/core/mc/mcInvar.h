// Invariant checking with BDDs: every reachable state of the property's BDD
// machine must satisfy the invariant. The search runs forward from the
// initial states, backward from the bad states, or both in turns under a
// heuristic; the "bdd-bmc" strategy hands the rest of the search to bounded
// model checking when a stopping heuristic says so. A violation gives a
// shortest counterexample assembled from the layers of both searches. The
// forward layers are kept in the machine's cache, so that a later check
// starts where this one stopped. Fairness constraints play no part.
//
//   Mc_CheckInvar(env, prop);                 // option check_invar_strategy
//   McCheckInvarOpts o;
//   McCheckInvarOpts_init(&o, env);
//   o.strategy = MC_INVAR_FORWARD_BACKWARD;
//   int failed = Mc_check_invar(env, prop, &o); // null prop: every invariant
//
// The verdict lands in the property (status, trace number) and, unless
// silent, on the output stream as "-- invariant ... is true/false".
#pragma once

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"

class BeFsm;
typedef BeFsm* BeFsm_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;

// The strategies, numbered as the option check_invar_strategy stores them.
enum McInvarCheckStrategy {
  MC_INVAR_FORWARD = 0,
  MC_INVAR_BACKWARD = 1,
  MC_INVAR_FORWARD_BACKWARD = 2,
  MC_INVAR_BDD_BMC = 3,
};
// Which direction the mixed strategies take at each turn.
enum McFwdBwdAnalysisHeuristic {
  MC_INVAR_ZIGZAG = 0,
  MC_INVAR_SMALLEST = 1,
};
// When the "bdd-bmc" strategy leaves BDDs for bounded model checking.
enum McBddBmcHeuristic {
  MC_INVAR_STEPS = 0,
  MC_INVAR_SIZE = 1,
};

// The settings of one check_invar run; -1 in every field: invalid.
struct McCheckInvarOpts {
  int strategy;
  int fb_heuristic;
  int bddbmc_heuristic;
  int threshold;
  int bmc_k;
};

// The five settings from the options.
void McCheckInvarOpts_init(McCheckInvarOpts* opts, TesselEnv_ptr env);
void McCheckInvarOpts_init_invalid(McCheckInvarOpts* opts);
bool McCheckInvarOpts_is_valid(const McCheckInvarOpts* opts);

// Checks with the configured strategy and prints the verdict.
void Mc_CheckInvar(TesselEnv_ptr env, Prop_ptr prop);
// With a trace pointer, the counterexample (unregistered) goes there.
void Mc_CheckInvar_With_Strategy(TesselEnv_ptr env, Prop_ptr prop, McInvarCheckStrategy strategy,
                                 Trace_ptr* trace, bool silent);
// Without a trace pointer, no counterexample is made (counter_examples is
// switched off for the check and back as it was).
void Mc_CheckInvarSilently(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr* trace);
void Mc_CheckInvar_With_Strategy_And_Symbols(TesselEnv_ptr env, Prop_ptr prop,
                                             McInvarCheckStrategy strategy, Trace_ptr* trace,
                                             bool silent, NodeList_ptr symbols);

// Sets the five options from the settings and verifies the property (null:
// every invariant of the database), then puts the options back. 0, or 1
// when an error unwound the verification.
int Mc_check_invar(TesselEnv_ptr env, Prop_ptr prop, const McCheckInvarOpts* opts);

// "invariant " and the property.
void print_invar(OStream_ptr out, Prop_ptr prop, PropPrintMethod method);
// The verdict of a checked invariant as Mc_CheckInvar prints it ("-- invariant
// ...  is true", or is false with its registered counterexample when
// counter_examples is set).
void Mc_print_invariant_result(TesselEnv_ptr env, Prop_ptr prop);

// ---- Hand-over to bounded model checking -----------------------------------

// The two invariant algorithms of bounded model checking that the "bdd-bmc"
// strategy runs, given by the package that has them (0 proved, 1 violated,
// 2 undecided; other values are errors).
typedef int (*Mc_bmc_induction_fn)(TesselEnv_ptr env, BeFsm_ptr fsm, node_ptr nnf_prop,
                                   Trace_ptr* trace, NodeList_ptr symbols);
typedef int (*Mc_bmc_een_sorensson_fn)(TesselEnv_ptr env, BeFsm_ptr fsm, BoolSexpFsm_ptr bool_fsm,
                                       node_ptr nnf_prop, int k, bool extra_step, Trace_ptr* trace);
struct McInvarBmcHooks {
  Mc_bmc_induction_fn induction = nullptr;
  Mc_bmc_een_sorensson_fn een_sorensson = nullptr;
};
// Fills (or with null, empties) the hand-over slot of the environment.
void Mc_set_invar_bmc_hooks(TesselEnv_ptr env, const McInvarBmcHooks* hooks);

// Registers the invariant checker of properties; the start of the checker.
void Mc_invar_init(TesselEnv_ptr env);
// Empties the hand-over slot.
void Mc_invar_quit(TesselEnv_ptr env);
