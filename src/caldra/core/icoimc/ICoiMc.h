// Incremental cone-of-influence checking: an invariant or LTL property is
// verified on the model restricted to the variables within k steps of the
// property's own (its cone of depth k), with k growing from 0. A proof on
// the reduced machine is the property's proof; a counterexample found there
// is replayed on the full model (method 0) or on growing cones (method 1)
// by a partial-trace executor: when it completes the property is false,
// otherwise it is spurious and the cone grows by one step.
//
//   ICoiMc_CheckInvarIncCoiBmc(env, prop, 10, 0);   // SAT BMC, SAT replay
//   // "-- Using COI(0) variables", ..., "-- Property ... is true"
//
// The verification and execution engines are BDD model checking, SAT BMC
// and SMT BMC, each with the executor of the same technology. With the SMT
// engine only invariants are checked: LTL properties are refused.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

// The engines of verification and of execution.
enum { ICOI_ENGINE_BDD = 1, ICOI_ENGINE_SAT = 2, ICOI_ENGINE_SMT = 4 };
// How a counterexample is replayed: on the full model, on growing cones;
// the unsat-core and interpolant methods are disabled.
enum {
  ICOI_METHOD_PLAIN = 0,
  ICOI_METHOD_INCREMENTAL = 1,
  ICOI_METHOD_UNSAT_CORE = 2,
  ICOI_METHOD_INTERPOLANT = 3
};

// The record of one check.
struct ICoiMcRecord {
  TesselEnv_ptr env;
  Prop_ptr prop;
  SexpFsm_ptr model_fsm; // the model's scalar machine
  SymbTable_ptr symb_table;
  FsmBuilder_ptr fsm_builder;
  TraceMgr_ptr trace_mgr;
  BddEnc_ptr bdd_enc; // null when the environment has none
  BeEnc_ptr be_enc;   // null when the environment has none
  int k;              // the COI step
  int bound;          // of the bounded engines
  int verification_engine;
  int execution_engine;
  int method;
  void* held_machine; // the current executor's machine, or null
};

// 0 after a run (the verdict is in the property; also at once when the
// status is not Unchecked); 1 when method 3 is asked and the model fails
// the theory check, or the engine refuses the property.
int ICoiMc_CheckPropertyIncCoi(TesselEnv_ptr env, Prop_ptr prop, int bound, int verification_engine,
                               int execution_engine, int method);
int ICoiMc_CheckInvarIncCoi(TesselEnv_ptr env, Prop_ptr prop, int method);
int ICoiMc_CheckLtlIncCoi(TesselEnv_ptr env, Prop_ptr prop, int method);
int ICoiMc_CheckInvarIncCoiBmc(TesselEnv_ptr env, Prop_ptr prop, int bound, int method);
int ICoiMc_CheckLtlIncCoiBmc(TesselEnv_ptr env, Prop_ptr prop, int bound, int method);
int ICoiMc_CheckInvarIncCoiQrx(TesselEnv_ptr env, Prop_ptr prop, int bound, int method);
int ICoiMc_CheckLtlIncCoiQrx(TesselEnv_ptr env, Prop_ptr prop, int bound, int method);
// Whether the SAT-based check at bound 3 proves the expression invariant;
// the property made for the check is destroyed.
bool ICoiMc_CheckCounterInvariants(TesselEnv_ptr env, node_ptr expression);

// The package has nothing to set up or release.
void ICoiMc_init(TesselEnv_ptr env);
void ICoiMc_quit(TesselEnv_ptr env);

// The partial-trace executor of the record's execution engine over the
// machine (its own machine held in the record; with SMT, the encoder it
// made in *encoder), and its release.
PartialTraceExecutor_ptr inc_coi_executor_factory(ICoiMcRecord* record, SexpFsm_ptr fsm,
                                                  QrxEnc_ptr* encoder);
void inc_coi_executor_cleanup(ICoiMcRecord* record, PartialTraceExecutor_ptr executor,
                              QrxEnc_ptr encoder);
