// The incremental cone-of-influence check: the loop over growing cones,
// the verification of the property on a reduced machine with the BDD, SAT
// or SMT engine, the replay of a counterexample on the full model or on
// growing cones, and the executors of the three technologies with the
// machines they need (a BE machine over a determinisation layer of its own
// for SAT).
#include "caldra/core/icoimc/ICoiMc.h"

#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"

#include "tessel/core/bmc/bmcInvar.h"
#include "tessel/core/bmc/bmcTraceExec.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trace/exec/BDDPartialTraceExecutor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Name of the one determinisation layer this code uses, both for SAT verification and for SAT
// replay. Because the name is fixed, a BE machine must be released before the next one is created
// in the same symbol table.
const char kDetLayer[] = "inc_coi_det_layer";

// Decides what the main loop does next. Proved ends it with a true verdict, and FalseWithTrace is
// the only value that leads to a replay. The other three end the check with the property set back
// to Unchecked, Refused also making the return value 1.
enum class Outcome { Proved, FalseWithTrace, FalseWithoutTrace, Undecided, Refused };

StreamMgr_ptr streams_of(const ICoiMcRecord* r) {
  return TesselEnv_streams(r->env);
}

// When this option is off, a false property yields no trace, so nothing can be replayed and the
// check cannot tell a real failure from a spurious one.
bool counter_examples(TesselEnv_ptr env) {
  return opt_counter_examples(TesselEnv_options(env));
}

// The scalar machine of the cone of step k; *fixpoint tells whether the
// cone is complete.
SexpFsm_ptr cone_machine(ICoiMcRecord* r, int k, bool* fixpoint) {
  *fixpoint = false;
  // The hierarchy comes from the model's own machine, not from an earlier reduced one, so each
  // call computes its cone afresh for depth k and any depth may be asked for in any order.
  Set_t vars = ComputeCOIFixpoint(r->symb_table, SexpFsm_get_hierarchy(r->model_fsm),
                                  Prop_get_expr_core_for_coi(r->prop), k, fixpoint);
  // The caller owns the returned machine and must destroy it; both the main loop and the replay
  // build one for each depth they try.
  SexpFsm_ptr fsm =
      FsmBuilder_create_scalar_sexp_fsm(r->fsm_builder, SexpFsm_get_hierarchy(r->model_fsm), vars);
  Set_ReleaseSet(vars);
  return fsm;
}

// ---- the BE machine of a scalar machine -------------------------------------------

struct BeMachine {
  // Built from the boolean machine below and encoded with the record's BE encoder.
  BeFsm_ptr be = nullptr;
  // Null once the machine has been destroyed separately, as the SAT executor does; the release
  // then skips it.
  BoolSexpFsm_ptr boolean = nullptr;
};

// Builds the boolean machine first, since that conversion fills the new layer with the
// determinisation variables, then commits the layer to the encoders, and only then encodes the BE
// machine, which refers to those variables. Each call needs a matching be_machine_release.
BeMachine be_machine_create(ICoiMcRecord* r, SexpFsm_ptr fsm) {
  SymbTable_ptr st = r->symb_table;
  SymbLayer_ptr layer = SymbTable_create_layer(st, kDetLayer, SYMB_LAYER_POS_DEFAULT);
  // The class is created on first use and stays for later calls, so a second BE machine in the
  // same environment finds it already there.
  if (!SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
    SymbTable_create_layer_class(st, ARTIFACTS_LAYERS_CLASS);
  SymbTable_layer_add_to_class(st, kDetLayer, ARTIFACTS_LAYERS_CLASS);
  BeMachine m;
  m.boolean = FsmBuilder_create_boolean_sexp_fsm(r->fsm_builder, SexpFsm_get_hierarchy(fsm),
                                                 SexpFsm_get_vars(fsm), r->bdd_enc, layer);
  // The boolean encoder gets the layer before the BE and BDD encoders, and be_machine_release
  // takes it away from the boolean encoder last. Keep the two orders mirrored when adding an
  // encoder.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(r->bdd_enc))),
                       kDetLayer);
  BaseEnc_commit_layer(BASE_ENC(r->be_enc), kDetLayer);
  BaseEnc_commit_layer(BASE_ENC(r->bdd_enc), kDetLayer);
  m.be = BeFsm_create_from_sexp_fsm(r->be_enc, m.boolean);
  return m;
}

// Releases the layer from the encoders and the symbol table, then the
// machines.
void be_machine_release(ICoiMcRecord* r, BeMachine& m) {
  // The layer must leave all three encoders and its class before the symbol table drops it, so
  // that none of them still refers to a layer that is gone.
  SymbTable_ptr st = r->symb_table;
  BaseEnc_remove_layer(BASE_ENC(r->be_enc), kDetLayer);
  BaseEnc_remove_layer(BASE_ENC(r->bdd_enc), kDetLayer);
  BaseEnc_remove_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(r->bdd_enc))),
                       kDetLayer);
  if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(st, kDetLayer, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, kDetLayer, ARTIFACTS_LAYERS_CLASS);
  SymbTable_remove_layer(st, SymbTable_get_layer(st, kDetLayer));
  if (m.be != nullptr) BeFsm_destroy(m.be);
  if (m.boolean != nullptr) BoolSexpFsm_destroy(m.boolean);
  // Clears both pointers, so the caller's record does not keep the addresses of destroyed
  // machines.
  m = BeMachine{};
}

// ---- verification on the reduced machine -----------------------------------------------

// The registered trace of the property, when it has one.
Trace_ptr registered_trace(ICoiMcRecord* r) {
  // The property stores trace numbers from 1 while the manager indexes from 0: number 3 is read at
  // index 2, and a number of 0 or less means the property has no trace.
  const int id = Prop_get_trace(r->prop);
  return id > 0 ? TraceMgr_get_trace_at_index(r->trace_mgr, id - 1) : nullptr;
}

// Used after the BDD engine, where any status other than Prop_True counts as false. The bounded
// engines go through bounded_outcome instead, because they may also end without an answer.
Outcome verdict_of(ICoiMcRecord* r, Trace_ptr trace) {
  if (Prop_get_status(r->prop) == Prop_True) return Outcome::Proved;
  return trace != nullptr ? Outcome::FalseWithTrace : Outcome::FalseWithoutTrace;
}

// Verifies by BDD model checking, without reading the record's bound. The trace is handed back
// through cex rather than looked up in the property, and it stays null when counterexamples are
// switched off.
Outcome verify_bdd(ICoiMcRecord* r, SexpFsm_ptr reduced, Trace_ptr* cex) {
  TesselEnv_ptr env = r->env;
  OptsHandler_ptr opts = TesselEnv_options(env);
  BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(r->fsm_builder, r->bdd_enc, reduced,
                                             static_cast<TransType>(get_partition_method(opts)));
  Prop_set_bdd_fsm(r->prop, bdd);
  BddFsm_destroy(bdd);
  const bool want_trace = counter_examples(env);
  Trace_ptr trace = nullptr;
  switch (Prop_get_type(r->prop)) {
  case Prop_Ltl: {
    BddELFwdSavedOptions* saved = nullptr;
    // The options are changed only for a machine without compassion constraints and under this
    // emptiness algorithm. A null saved pointer records that nothing was changed, so the restore
    // after the check is skipped.
    if (FlatHierarchy_get_compassion(SexpFsm_get_hierarchy(reduced)) == Nil &&
        get_oreg_justice_emptiness_bdd_algorithm(opts) == 1)
      saved = Bdd_elfwd_check_set_and_save_options(env, 15);
    Ltl_StructCheckLtlSpec_ptr check = Ltl_StructCheckLtlSpec_create(env, r->prop);
    Ltl_StructCheckLtlSpec_build(check);
    Ltl_StructCheckLtlSpec_check(check);
    // The counterexample has to be built before the check object is destroyed, and over the
    // symbols of the reduced machine only; replay later fills in the variables that the cone
    // leaves out.
    if (Prop_get_status(r->prop) != Prop_True && want_trace)
      trace =
          Ltl_StructCheckLtlSpec_build_counter_example(check, SexpFsm_get_symbols_list(reduced));
    Ltl_StructCheckLtlSpec_destroy(check);
    if (saved != nullptr) Bdd_elfwd_restore_options(env, 15, saved);
    break;
  }
  case Prop_Invar:
    // Passing null instead of the trace's address asks for the verdict alone.
    Mc_CheckInvarSilently(env, r->prop, want_trace ? &trace : nullptr);
    break;
  default:
    StreamMgr_print_error(streams_of(r), "Only INVAR & LTL BDD based check is supported yet\n");
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: unsupported property type", __FILE__,
                            __LINE__, __func__);
  }
  *cex = trace;
  return verdict_of(r, trace);
}

// Turns the status left by a bounded engine into an outcome. A status that is neither true nor
// false means the search reached the bound without an answer: with bound 10, the message names 10
// and the result is Undecided.
Outcome bounded_outcome(ICoiMcRecord* r, const char* engine, Trace_ptr* cex) {
  const Prop_Status status = Prop_get_status(r->prop);
  if (status == Prop_True) return Outcome::Proved;
  if (status == Prop_False) {
    *cex = counter_examples(r->env) ? registered_trace(r) : nullptr;
    return *cex != nullptr ? Outcome::FalseWithTrace : Outcome::FalseWithoutTrace;
  }
  StreamMgr_print_output(streams_of(r),
                         "%s based model-checking could not determine if the"
                         " property is either true or false up to bound %d\n",
                         engine, r->bound);
  return Outcome::Undecided;
}

// Runs SAT bounded checking on a BE machine made just for this call. The type is tested before the
// machine is created, so an unsupported property leaves no layer behind.
Outcome verify_sat(ICoiMcRecord* r, SexpFsm_ptr reduced, Trace_ptr* cex) {
  const Prop_Type type = Prop_get_type(r->prop);
  if (type != Prop_Ltl && type != Prop_Invar) {
    StreamMgr_print_error(streams_of(r), "Only INVAR and LTL SAT based check is supported yet\n");
    ErrorMgr_internal_error(TesselEnv_errors(r->env), "%s:%d:%s: unsupported property type",
                            __FILE__, __LINE__, __func__);
  }
  BeMachine m = be_machine_create(r, reduced);
  Prop_set_be_fsm(r->prop, m.be);
  Prop_set_bool_sexp_fsm(r->prop, m.boolean);
  if (type == Prop_Ltl)
    Sbmc_zigzag_incr(r->env, r->prop, r->bound, true, true);
  else
    Bmc_GenSolveInvarDual(r->env, r->prop, r->bound, 1);
  // The outcome is read before the machines are taken down, as it needs the status and trace left
  // in the property.
  const Outcome out = bounded_outcome(r, "SAT", cex);
  // The property's copies of the machines would outlive their layer.
  Prop_set_be_fsm(r->prop, nullptr);
  Prop_set_bool_sexp_fsm(r->prop, nullptr);
  // Released before returning because a SAT replay of the counterexample creates the same layer
  // again for its own machine.
  be_machine_release(r, m);
  return out;
}

// Takes no machine of its own: the engine works from the scalar machine that
// inc_coi_verify_property has just put in the property. For that reason this function must not be
// called directly.
Outcome verify_smt(ICoiMcRecord* r, Trace_ptr* cex) {
  switch (Prop_get_type(r->prop)) {
  case Prop_Ltl: {
    QrxEnc_ptr enc = qrx_bmc_new_encoder(r->bdd_enc);
    // A non-zero result means the engine did not take the property, so its status says nothing.
    // The encoder belongs to this call and is destroyed on both paths before the result is
    // examined.
    const int refused = Qrx_Sbmc_zigzag_incr(r->env, enc, r->prop, r->bound, false, true);
    QrxEnc_destroy(enc);
    if (refused != 0) return Outcome::Refused;
    return bounded_outcome(r, "SMT", cex);
  }
  case Prop_Invar: {
    Trace_ptr trace = nullptr;
    QrxBmc_SolveInvar(r->env, r->prop, r->bdd_enc, r->bound, &trace);
    // The verdict and the trace are taken from the property, as for the SAT engine.
    return bounded_outcome(r, "SMT", cex);
  }
  default:
    ErrorMgr_internal_error(TesselEnv_errors(r->env), "%s:%d:%s: unsupported property type",
                            __FILE__, __LINE__, __func__);
  }
}

// inc_coi_verify_property.
Outcome inc_coi_verify_property(ICoiMcRecord* r, SexpFsm_ptr reduced, Trace_ptr* cex) {
  // Set before any engine runs, so that they see the reduced machine rather than the whole model.
  // The BDD and SAT paths then add the encoded machines derived from the same reduced one.
  Prop_set_scalar_sexp_fsm(r->prop, reduced);
  *cex = nullptr;
  switch (r->verification_engine) {
  case ICOI_ENGINE_BDD:
    return verify_bdd(r, reduced, cex);
  case ICOI_ENGINE_SAT:
    return verify_sat(r, reduced, cex);
  case ICOI_ENGINE_SMT:
    return verify_smt(r, cex);
  default:
    StreamMgr_print_error(streams_of(r), "Verification engine not supported\n");
    ErrorMgr_internal_error(TesselEnv_errors(r->env), "%s:%d:%s: engine %d", __FILE__, __LINE__,
                            __func__, r->verification_engine);
  }
}

// ---- replaying a counterexample ------------------------------------------------------

void drop_trace(Trace_ptr t) {
  // A registered trace belongs to the trace manager and must not be destroyed here. Null is
  // accepted, so callers need not test for it.
  if (t != nullptr && !Trace_is_registered(t)) Trace_destroy(t);
}

// The counterexample executed on the machine over its symbols: the
// completed trace, or null.
Trace_ptr execute_on(ICoiMcRecord* r, SexpFsm_ptr fsm, Trace_ptr cex) {
  // Stays null unless the execution engine is SMT, the one case where the factory makes an
  // encoder; the cleanup accepts either.
  QrxEnc_ptr enc = nullptr;
  PartialTraceExecutor_ptr exec = inc_coi_executor_factory(r, fsm, &enc);
  // The trace is completed over the symbols of the machine it runs on, so a larger cone gives a
  // trace naming more variables. Null means that no run of this machine matches the
  // counterexample.
  Trace_ptr done = PartialTraceExecutor_execute(exec, cex, SexpFsm_get_symbols_list(fsm), nullptr);
  inc_coi_executor_cleanup(r, exec, enc);
  return done;
}

// Whether the counterexample is real; *cex may be replaced by its
// completion.
bool replay(ICoiMcRecord* r, Trace_ptr* cex) {
  StreamMgr_ptr streams = streams_of(r);
  switch (r->method) {
  case ICOI_METHOD_PLAIN: {
    // A lasso over the cone rarely closes on the whole model: variables
    // outside the cone need not repeat where the cone's do (the loopback
    // is then inconsistent although the run exists). On a machine where
    // every state has a successor, the cone at its fixpoint has the runs
    // of the whole model over its variables, so an LTL counterexample is
    // replayed there; with constraints that may deadlock, on the whole
    // model.
    SexpFsm_ptr cone = nullptr;
    if (Prop_get_type(r->prop) == Prop_Ltl && !Bmc_Utils_machine_may_deadlock(r->env)) {
      bool fixpoint = false;
      // Starts at the current depth and keeps only the last cone. With k at 1 and the fixpoint at
      // 3, the cones 1 and 2 are destroyed on the way and cone 3 is replayed on. If the current
      // cone is already complete, the loop runs once.
      for (int e = r->k; !fixpoint; ++e) {
        if (cone != nullptr) SexpFsm_destroy(cone);
        cone = cone_machine(r, e, &fixpoint);
      }
    }
    // With no cone built, the replay uses the environment's own model machine, which is borrowed
    // and must not be destroyed; hence the test before the destroy that follows.
    Trace_ptr done = execute_on(r, cone != nullptr ? cone : r->model_fsm, *cex);
    if (cone != nullptr) SexpFsm_destroy(cone);
    if (done == nullptr) return false;
    // The reduced trace is dropped only after the replay succeeded. On failure the caller still
    // holds it and drops it itself.
    drop_trace(*cex);
    *cex = done;
    return true;
  }
  case ICOI_METHOD_INCREMENTAL:
    // Begins one step beyond the cone that produced the trace. With k at 0 and the fixpoint at 2,
    // the trace must run at depths 1 and 2 to count as real; a failure at 1 returns at once, and
    // the main loop goes on to verify at depth 1.
    for (int e = r->k + 1;; ++e) {
      bool fixpoint = false;
      SexpFsm_ptr cone = cone_machine(r, e, &fixpoint);
      Trace_ptr done = execute_on(r, cone, *cex);
      SexpFsm_destroy(cone);
      if (done == nullptr) {
        if (fixpoint) StreamMgr_print_output(streams, "-- Reached fixpoint %d\n", e);
        return false;
      }
      // Completions serve here only as evidence that the trace runs. Each new depth replays the
      // original counterexample, which is also the one finally reported, so it covers just the
      // variables of the cone where it was found.
      drop_trace(done);
      // The number printed is the depth of the cone, not the bound of the bounded engines.
      StreamMgr_print_output(streams, "-- Trace executes @ bound %d\n", e);
      if (fixpoint) {
        StreamMgr_print_output(streams, "-- Reached fixpoint %d\n", e);
        return true;
      }
    }
  // The disabled methods are noticed only when there is a counterexample to replay. A property
  // proved on some cone never gets here, so it still ends with a true verdict under methods 2 and
  // 3.
  case ICOI_METHOD_UNSAT_CORE:
    ErrorMgr_internal_error(TesselEnv_errors(r->env), "%s:%d:%s: currently disabled", __FILE__,
                            __LINE__, "inc_coi_unsat_core_execution");
  default:
    ErrorMgr_internal_error(TesselEnv_errors(r->env), "%s:%d:%s: Currently disabled", __FILE__,
                            __LINE__, "inc_coi_interpolant_execution");
  }
}

// Reports the final verdict and stores it in the property. When the property does not hold, cex
// must be a trace, since it is registered, described and shown; the caller ensures this by coming
// here only after a proof or a successful replay.
void print_verdict(ICoiMcRecord* r, bool holds, Trace_ptr cex) {
  StreamMgr_ptr streams = streams_of(r);
  StreamMgr_print_output(streams, "-- Property ");
  Prop_print(r->prop, StreamMgr_get_output_ostream(streams),
             static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(r->env))));
  if (holds) {
    Prop_set_status(r->prop, Prop_True);
    StreamMgr_print_output(streams, " is true\n");
    return;
  }
  // The trace may already be registered, as when it was fetched from the property by number, and
  // must not be registered twice. Registration comes before its number is stored in the property.
  if (!Trace_is_registered(cex)) TraceMgr_register_trace(r->trace_mgr, cex);
  Prop_set_status(r->prop, Prop_False);
  StreamMgr_print_output(streams, " is false\n");
  StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
  Prop_set_trace(r->prop, Trace_get_id(cex));
  Trace_set_desc(cex, "Incremental COI counter-example");
  Trace_set_type(cex, TRACE_TYPE_COUNTEREXAMPLE);
  TraceMgr_execute_plugin(r->trace_mgr, nullptr, -1, -1);
}

} // namespace

// ---- executors ------------------------------------------------------------------------------

PartialTraceExecutor_ptr inc_coi_executor_factory(ICoiMcRecord* r, SexpFsm_ptr fsm,
                                                  QrxEnc_ptr* encoder) {
  *encoder = nullptr;
  // Each case puts the machine it makes in the record's single held_machine slot. A second
  // executor made before the cleanup of the first would overwrite that slot, so the two calls must
  // come in strict pairs.
  switch (r->execution_engine) {
  case ICOI_ENGINE_BDD: {
    BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(
        r->fsm_builder, r->bdd_enc, fsm,
        static_cast<TransType>(get_partition_method(TesselEnv_options(r->env))));
    r->held_machine = bdd;
    return PARTIAL_TRACE_EXECUTOR(BDDPartialTraceExecutor_create(bdd, r->bdd_enc));
  }
  case ICOI_ENGINE_SAT: {
    BeMachine m = be_machine_create(r, fsm);
    // The boolean machine was needed only to build the BE one. It is destroyed here because the
    // record has room for a single machine, and the cleanup passes null in its place.
    BoolSexpFsm_destroy(m.boolean);
    r->held_machine = m.be;
    return PARTIAL_TRACE_EXECUTOR(
        SATPartialTraceExecutor_create(m.be, r->be_enc, r->bdd_enc, false));
  }
  case ICOI_ENGINE_SMT: {
    // A copy is held, so the cleanup can destroy it freely: the machine passed in may be the
    // environment's own model.
    SexpFsm_ptr copy = SexpFsm_copy(fsm);
    r->held_machine = copy;
    *encoder = qrx_bmc_new_encoder(r->bdd_enc);
    return PARTIAL_TRACE_EXECUTOR(SMTPartialTraceExecutor_create(copy, *encoder, false));
  }
  default:
    ErrorMgr_internal_error(TesselEnv_errors(r->env), "%s:%d:%s: Unknown execution engine",
                            __FILE__, __LINE__, __func__);
  }
}

void inc_coi_executor_cleanup(ICoiMcRecord* r, PartialTraceExecutor_ptr executor,
                              QrxEnc_ptr encoder) {
  // The slot is an untyped pointer, and the execution engine alone tells its real type. That field
  // must therefore not change between the factory and this call.
  switch (r->execution_engine) {
  case ICOI_ENGINE_SMT:
    SexpFsm_destroy(static_cast<SexpFsm_ptr>(r->held_machine));
    if (encoder != nullptr) QrxEnc_destroy(encoder);
    break;
  case ICOI_ENGINE_SAT: {
    // Rebuilds the pair around the BE machine so that be_machine_release also removes the
    // determinisation layer, which destroying the machine alone would leave in the encoders and
    // symbol table.
    BeMachine m{static_cast<BeFsm_ptr>(r->held_machine), nullptr};
    be_machine_release(r, m);
    break;
  }
  default:
    BddFsm_destroy(static_cast<BddFsm_ptr>(r->held_machine));
  }
  BaseTraceExecutor_destroy(BASE_TRACE_EXECUTOR(executor));
  r->held_machine = nullptr;
}

// ---- the check -------------------------------------------------------------------------------

int ICoiMc_CheckPropertyIncCoi(TesselEnv_ptr env, Prop_ptr prop, int bound, int verification_engine,
                               int execution_engine, int method) {
  // A property that already has a verdict is left untouched and no cone is built.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  // The values are given by position, so they must stay in the order of the fields of
  // ICoiMcRecord. The step starts at 0 and no executor machine is held.
  ICoiMcRecord r{env,
                 prop,
                 TesselEnv_sexp_fsm(env),
                 TesselEnv_symb_table(env),
                 TesselEnv_fsm_builder(env),
                 TesselEnv_traces(env),
                 TesselEnv_bdd_enc(env),
                 TesselEnv_be_enc(env),
                 0,
                 bound,
                 verification_engine,
                 execution_engine,
                 method,
                 nullptr};
  if (method == ICOI_METHOD_INTERPOLANT &&
      Caldra_compile_check_theory_fsm_constraints_report(env, r.model_fsm, CALDRA_THEORY_BMC) != 0)
    return 1;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Trace_ptr cex = nullptr;
  bool holds = false;
  // Each round owns one reduced machine, destroyed on every way out of the round. The loop ends
  // with a proof, a counterexample that replays, an outcome that cannot be used, or a spurious
  // counterexample at the fixpoint.
  for (r.k = 0;; ++r.k) {
    StreamMgr_print_output(streams, "-- Using COI(%d) variables\n", r.k);
    bool fixpoint = false;
    SexpFsm_ptr reduced = cone_machine(&r, r.k, &fixpoint);
    // The bounded engines' result is read from the status, so the false left by a spurious
    // counterexample in the previous round has to be cleared. Otherwise an undecided round at
    // depth 1 would look like a failure carried over from depth 0.
    Prop_set_status(prop, Prop_Unchecked);
    const Outcome out = inc_coi_verify_property(&r, reduced, &cex);
    // A proof needs no replay: the reduced machine leaves out constraints of the model, so a
    // property that holds there holds on the whole model too.
    if (out == Outcome::Proved) {
      SexpFsm_destroy(reduced);
      holds = true;
      break;
    }
    if (out == Outcome::FalseWithoutTrace)
      StreamMgr_print_output(streams,
                             "WARNING: Property has been found false at COI(%d), "
                             "but counter-example generation is disabled.\n",
                             r.k);
    // Without a trace, a failure on the reduced machine proves nothing about the model, and an
    // undecided result does not make the cone grow either. The check gives up and returns 0 with
    // the property Unchecked, so callers must read the status and not just the return value.
    if (out != Outcome::FalseWithTrace) {
      SexpFsm_destroy(reduced);
      Prop_set_status(prop, Prop_Unchecked);
      if (out == Outcome::Refused) return 1;
      StreamMgr_print_output(streams, "-- Cannot verify the property at COI(%d)\n", r.k);
      return 0;
    }
    if (replay(&r, &cex)) {
      SexpFsm_destroy(reduced);
      break;
    }
    drop_trace(cex);
    cex = nullptr;
    StreamMgr_print_output(streams, "-- Counterexample is SPURIOUS at bound %d\n", r.k);
    SexpFsm_destroy(reduced);
    // At the fixpoint a further step would add no variables and yield the same machine, so growing
    // on would never end.
    if (fixpoint) {
      StreamMgr_print_output(streams, "-- Cannot verify property \n");
      Prop_set_status(prop, Prop_Unchecked);
      return 0;
    }
  }
  print_verdict(&r, holds, cex);
  return 0;
}

int ICoiMc_CheckInvarIncCoi(TesselEnv_ptr env, Prop_ptr prop, int method) {
  // The bound of 0 is a filler, as the BDD engine does not read it.
  return ICoiMc_CheckPropertyIncCoi(env, prop, 0, ICOI_ENGINE_BDD, ICOI_ENGINE_BDD, method);
}

int ICoiMc_CheckLtlIncCoi(TesselEnv_ptr env, Prop_ptr prop, int method) {
  return ICoiMc_CheckPropertyIncCoi(env, prop, 0, ICOI_ENGINE_BDD, ICOI_ENGINE_BDD, method);
}

int ICoiMc_CheckInvarIncCoiBmc(TesselEnv_ptr env, Prop_ptr prop, int bound, int method) {
  // The same engine verifies and replays; the general function lets callers mix the two.
  return ICoiMc_CheckPropertyIncCoi(env, prop, bound, ICOI_ENGINE_SAT, ICOI_ENGINE_SAT, method);
}

int ICoiMc_CheckLtlIncCoiBmc(TesselEnv_ptr env, Prop_ptr prop, int bound, int method) {
  return ICoiMc_CheckPropertyIncCoi(env, prop, bound, ICOI_ENGINE_SAT, ICOI_ENGINE_SAT, method);
}

int ICoiMc_CheckInvarIncCoiQrx(TesselEnv_ptr env, Prop_ptr prop, int bound, int method) {
  // Both engines are SMT, so each replay gets a fresh encoder of its own.
  return ICoiMc_CheckPropertyIncCoi(env, prop, bound, ICOI_ENGINE_SMT, ICOI_ENGINE_SMT, method);
}

int ICoiMc_CheckLtlIncCoiQrx(TesselEnv_ptr env, Prop_ptr prop, int bound, int method) {
  return ICoiMc_CheckPropertyIncCoi(env, prop, bound, ICOI_ENGINE_SMT, ICOI_ENGINE_SMT, method);
}

bool ICoiMc_CheckCounterInvariants(TesselEnv_ptr env, node_ptr expression) {
  Prop_ptr prop = Prop_create_partial(env, expression, Prop_Invar);
  const int r =
      ICoiMc_CheckPropertyIncCoi(env, prop, 3, ICOI_ENGINE_SAT, ICOI_ENGINE_SAT, ICOI_METHOD_PLAIN);
  // A false, an undecided and a refused check all give false here, so false does not mean that the
  // expression can be violated. For example, an invariant that the engine cannot settle within
  // bound 3 is reported as not proved.
  const bool proved = r == 0 && Prop_get_status(prop) == Prop_True;
  Prop_destroy(prop);
  return proved;
}

void ICoiMc_init(TesselEnv_ptr) {}

void ICoiMc_quit(TesselEnv_ptr) {}
