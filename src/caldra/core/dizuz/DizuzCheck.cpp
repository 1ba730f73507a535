// Requirements analysis, the engines' side: each check builds its property
// (Dizuz.cpp), gives it the machines of the language alone when the model is
// to be ignored, and runs one engine on it: BDD model checking, SAT bounded
// model checking (zig-zag induction for invariants, SBMC for LTL), SMT
// bounded model checking (zig-zag induction, incremental SBMC) or SMT IC3.
#include "caldra/core/dizuz/Dizuz.h"

#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"

#include "tessel/core/bmc/bmcInvar.h"
#include "tessel/core/bmc/sbmc/sbmcBmc.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// The property under check: destroyed when an error unwinds through the
// check, handed to the caller otherwise.
struct Checked {
  Prop_ptr prop;
  // Runs on every exit; after release() the pointer is null and nothing is destroyed.
  ~Checked() {
    if (prop != nullptr) Prop_destroy(prop);
  }
  // Gives up ownership. Each run calls it last, so any error before that point still destroys the
  // property.
  Prop_ptr release() {
    Prop_ptr p = prop;
    prop = nullptr;
    return p;
  }
};

// The flat hierarchy without constraints over the variables of the model's
// flat hierarchy, for the machines of the language alone.
struct EmptyHierarchy {
  // Owned by this object and destroyed with it, while the variable set below is only borrowed from
  // the model's hierarchy.
  FlatHierarchy_ptr fh;
  Set_t vars;
  explicit EmptyHierarchy(TesselEnv_ptr env) {
    // The model's flat hierarchy must already be stored in the environment, as its variable set is
    // read straight away.
    auto* model = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    fh = FlatHierarchy_create(TesselEnv_symb_table(env));
    vars = FlatHierarchy_get_vars(model);
    // Only the variables are carried over. No initial, invariant or transition constraint is
    // added, so machines built from this hierarchy leave the variables unconstrained.
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      FlatHierarchy_add_var(fh, Set_GetMember(vars, it));
  }
  ~EmptyHierarchy() { FlatHierarchy_destroy(fh); }
  // A copy would destroy the same hierarchy twice.
  EmptyHierarchy(const EmptyHierarchy&) = delete;
  EmptyHierarchy& operator=(const EmptyHierarchy&) = delete;
};

void set_empty_scalar_fsm(Prop_ptr prop, TesselEnv_ptr env) {
  EmptyHierarchy empty(env);
  SexpFsm_ptr scalar =
      FsmBuilder_create_scalar_sexp_fsm(TesselEnv_fsm_builder(env), empty.fh, empty.vars);
  // The property is given the machine and the local one is then destroyed, so callers have nothing
  // to free. The empty hierarchy goes last, at the end of the scope.
  Prop_set_scalar_sexp_fsm(prop, scalar);
  SexpFsm_destroy(scalar);
}

// Being noreturn, it can end a switch's default case without a break.
[[noreturn]] void invalid_type(TesselEnv_ptr env) {
  ErrorMgr_internal_error(TesselEnv_errors(env), "Invalid property type");
}

// An engine that failed has said why: the analysis ends through the error
// manager, without a verdict.
void engine_failed_if(TesselEnv_ptr env, int code) {
  // Leaving through the error manager skips release(), so the property under check is destroyed by
  // its holder.
  if (code != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// ---- Engine runs --------------------------------------------------------------

Prop_ptr run_bdd(TesselEnv_ptr env, Prop_ptr built, bool ignore) {
  // Ownership is taken before anything can fail, attaching the machines included.
  Checked p{built};
  // The machines have to be in place before verification starts. There is no switch on the type as
  // in the other runs: CTL, LTL and invariant properties all go to Prop_verify, and this is the
  // only run that accepts CTL.
  if (ignore) dizuz_prop_set_empty_fsm_bdd(p.prop, env);
  Prop_verify(p.prop);
  return p.release();
}

Prop_ptr run_sbmc(TesselEnv_ptr env, Prop_ptr built, int k, int loopback, bool ignore) {
  Checked p{built};
  if (ignore) dizuz_prop_set_empty_fsm_sbmc(p.prop, env);
  // The type chosen when the property was built selects the algorithm. Anything but an invariant
  // or LTL ends in an internal error, including the Prop_NoType of a conjunction over an empty
  // set.
  switch (Prop_get_type(p.prop)) {
  case Prop_Invar:
    // k bounds both algorithms, but the loopback matters only to the LTL one.
    engine_failed_if(env, Bmc_GenSolveInvarZigzag(env, p.prop, k));
    break;
  case Prop_Ltl:
    engine_failed_if(
        env, Bmc_SBMCGenSolveLtl(env, p.prop, k, loopback, true, true, BMC_DUMP_NONE, nullptr));
    break;
  default:
    invalid_type(env);
  }
  return p.release();
}

Prop_ptr run_qrx(TesselEnv_ptr env, QrxEnc_ptr encoder, Prop_ptr built, DizuzOptQrx_ptr opts,
                 bool ignore) {
  Checked p{built};
  // Holds an encoder only when this run made one. The caller's encoder never enters it, so it
  // survives the call, while a temporary one is destroyed even when an error unwinds.
  struct OwnEncoder {
    QrxEnc_ptr enc = nullptr;
    ~OwnEncoder() {
      if (enc != nullptr) QrxEnc_destroy(enc);
    }
  } own;
  // Sets both names: encoder is what the engines use, own.enc is what gets destroyed.
  if (encoder == nullptr) encoder = own.enc = qrx_bmc_new_encoder(TesselEnv_bdd_enc(env));
  if (ignore) dizuz_prop_set_empty_fsm_qrx(p.prop, env);
  switch (Prop_get_type(p.prop)) {
  case Prop_Invar:
    // An invariant uses only the length from the options; the past depth and the completeness
    // check go to the LTL algorithm.
    QrxBmc_SolveInvar_ZigZag(env, p.prop, encoder, opts->length);
    break;
  case Prop_Ltl:
    Qrx_Sbmc_zigzag_incr(env, encoder, p.prop, opts->length, opts->past_depth,
                         opts->completeness_check);
    break;
  default:
    invalid_type(env);
  }
  return p.release();
}

Prop_ptr run_ic3(TesselEnv_ptr env, Prop_ptr built, bool ignore, Ic3Qrxic3Opts* ic3_opts) {
  Checked p{built};
  if (ignore) dizuz_prop_set_empty_fsm_ic3_smt(p.prop, env);
  switch (Prop_get_type(p.prop)) {
  case Prop_Invar:
    // Writes into the caller's options: the flag follows the property's type on every run,
    // whatever the caller had set, and keeps that value afterwards.
    ic3_opts->ltl_infinite_traces = false;
    engine_failed_if(env, Ic3_smt_check_invar_property(env, p.prop, ic3_opts, nullptr, nullptr));
    break;
  case Prop_Ltl:
    ic3_opts->ltl_infinite_traces = true;
    engine_failed_if(env, Ic3_smt_check_ltl_property(env, p.prop, ic3_opts, nullptr, nullptr));
    break;
  default:
    invalid_type(env);
  }
  // Reached only when the engine returned 0, so a failed run prints no verdict here.
  Ic3_print_verification_result(env, p.prop);
  return p.release();
}

} // namespace

// ---- Machines of the language alone -----------------------------------------

void dizuz_prop_set_empty_fsm_bdd(Prop_ptr prop, TesselEnv_ptr env) {
  // Builds in dependency order, hierarchy, scalar machine, then BDD machine from the scalar one,
  // and attaches both before destroying the local ones in reverse order. The environment's BDD
  // encoding must exist already.
  EmptyHierarchy empty(env);
  FsmBuilder_ptr builder = TesselEnv_fsm_builder(env);
  SexpFsm_ptr scalar = FsmBuilder_create_scalar_sexp_fsm(builder, empty.fh, empty.vars);
  // The transition relation is partitioned by the method set in the options, even though the
  // machine has no constraints.
  BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(
      builder, TesselEnv_bdd_enc(env), scalar,
      static_cast<TransType>(get_partition_method(TesselEnv_options(env))));
  Prop_set_scalar_sexp_fsm(prop, scalar);
  Prop_set_bdd_fsm(prop, bdd);
  BddFsm_destroy(bdd);
  SexpFsm_destroy(scalar);
}

// The Boolean machine comes first because the Boolean-expression one is created from it. Both the
// BDD and the Boolean-expression encodings must already be in the environment.
void dizuz_prop_set_empty_fsm_sbmc(Prop_ptr prop, TesselEnv_ptr env) {
  EmptyHierarchy empty(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  BoolSexpFsm_ptr boolean =
      FsmBuilder_create_boolean_sexp_fsm(TesselEnv_fsm_builder(env), empty.fh, empty.vars,
                                         TesselEnv_bdd_enc(env), SymbTable_get_layer(st, "determ"));
  BeFsm_ptr be = BeFsm_create_from_sexp_fsm(TesselEnv_be_enc(env), boolean);
  Prop_set_bool_sexp_fsm(prop, boolean);
  Prop_set_be_fsm(prop, be);
  BeFsm_destroy(be);
  BoolSexpFsm_destroy(boolean);
}

// The three SMT variants share one helper, so a change to it reaches the qrx, ic3 and kzeno
// machines alike.
void dizuz_prop_set_empty_fsm_qrx(Prop_ptr prop, TesselEnv_ptr env) {
  set_empty_scalar_fsm(prop, env);
}

void dizuz_prop_set_empty_fsm_ic3_smt(Prop_ptr prop, TesselEnv_ptr env) {
  set_empty_scalar_fsm(prop, env);
}

void dizuz_prop_set_empty_fsm_kzeno(Prop_ptr prop, TesselEnv_ptr env) {
  set_empty_scalar_fsm(prop, env);
}

// ---- Checks -------------------------------------------------------------------

Prop_ptr Dizuz_check_consistency_bdd(TesselEnv_ptr env, Set_t reqs, bool ignore) {
  // The property is complete before the run starts, so an invalid mix of types is reported before
  // any engine work. The run takes the new property over and hands it back with its status set;
  // the nine checks for bounded and SMT engines below follow the same pattern.
  return run_bdd(env, Dizuz_get_conjunction(env, reqs), ignore);
}

Prop_ptr Dizuz_check_possibility_bdd(TesselEnv_ptr env, Set_t reqs, Prop_ptr poss, bool ignore) {
  return run_bdd(env, Dizuz_get_possibility(env, reqs, poss), ignore);
}

Prop_ptr Dizuz_check_assertion_bdd(TesselEnv_ptr env, Set_t reqs, Prop_ptr assertion, bool ignore) {
  return run_bdd(env, Dizuz_get_assertion(env, reqs, assertion), ignore);
}

Prop_ptr Dizuz_check_consistency_sbmc(TesselEnv_ptr env, Set_t reqs, int k, int loopback,
                                      bool ignore) {
  return run_sbmc(env, Dizuz_get_conjunction(env, reqs), k, loopback, ignore);
}

Prop_ptr Dizuz_check_possibility_sbmc(TesselEnv_ptr env, Set_t reqs, Prop_ptr poss, int k,
                                      int loopback, bool ignore) {
  return run_sbmc(env, Dizuz_get_possibility(env, reqs, poss), k, loopback, ignore);
}

Prop_ptr Dizuz_check_assertion_sbmc(TesselEnv_ptr env, Set_t reqs, Prop_ptr assertion, int k,
                                    int loopback, bool ignore) {
  return run_sbmc(env, Dizuz_get_assertion(env, reqs, assertion), k, loopback, ignore);
}

Prop_ptr Dizuz_check_consistency_qrx(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                     DizuzOptQrx_ptr opts, bool ignore) {
  // A null encoder is allowed here and in the two checks below; run_qrx then makes one for the
  // call.
  return run_qrx(env, encoder, Dizuz_get_conjunction(env, reqs), opts, ignore);
}

Prop_ptr Dizuz_check_possibility_qrx(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                     Prop_ptr poss, DizuzOptQrx_ptr opts, bool ignore) {
  return run_qrx(env, encoder, Dizuz_get_possibility(env, reqs, poss), opts, ignore);
}

Prop_ptr Dizuz_check_assertion_qrx(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                   Prop_ptr assertion, DizuzOptQrx_ptr opts, bool ignore) {
  return run_qrx(env, encoder, Dizuz_get_assertion(env, reqs, assertion), opts, ignore);
}

Prop_ptr Dizuz_check_consistency_ic3_smt(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                         bool ignore, Ic3Qrxic3Opts* ic3_opts) {
  (void)encoder;
  // ic3_opts must not be null, since run_ic3 writes to it. The same holds for the two checks
  // below.
  return run_ic3(env, Dizuz_get_conjunction(env, reqs), ignore, ic3_opts);
}

Prop_ptr Dizuz_check_possibility_ic3_smt(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                         Prop_ptr poss, bool ignore, Ic3Qrxic3Opts* ic3_opts) {
  (void)encoder;
  return run_ic3(env, Dizuz_get_possibility(env, reqs, poss), ignore, ic3_opts);
}

Prop_ptr Dizuz_check_assertion_ic3_smt(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                       Prop_ptr assertion, bool ignore, Ic3Qrxic3Opts* ic3_opts) {
  (void)encoder;
  return run_ic3(env, Dizuz_get_assertion(env, reqs, assertion), ignore, ic3_opts);
}
