// SMT IC3 checks of invariants: the run encoding, the model formulas and
// the engine built from them through the engine's C API, the options, the
// proof under a recovery point and the report of the engine's answer, with
// the list functions and the LTL-to-invariant path on top. Witnesses become
// traces in ic3_trace.
#include "caldra/core/ic3/ic3_smt_int.h"

#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/ic3/ic3_trace.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstring>
#include <string>

namespace {

StreamMgr_ptr streams_of(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

void set_option(qrx_ic3 engine, const char* name, const std::string& value) {
  qrx_ic3_setopt(engine, name, value.c_str());
}

const char* bool_text(bool b) {
  return b ? "true" : "false";
}

// A refusal of the engine while it is loaded is our own fault.
void check_loaded(TesselEnv_ptr env, qrx_ic3 engine, int result, const char* what) {
  // Zero and above passes, so a property index, which is itself zero or more, goes through the
  // same test as a plain status. The engine's own message is added to the report.
  if (result >= 0) return;
  ErrorMgr_internal_error(TesselEnv_errors(env), "ic3_smt: the engine refused the %s: %s", what,
                          qrx_ic3_last_error_message(engine));
}

// The frozen variables kept from one state to the next: v = next(v) for
// each, less the bits of words when the encoding has native words.
node_ptr frozen_formula(QrxEnc_ptr enc, ExprMgr_ptr em, SymbTable_ptr st) {
  // The result is a conjunction that starts at true, so a model without frozen variables adds
  // nothing. With a and b frozen it becomes (true & a = next(a)) & b = next(b), still untimed; the
  // caller puts it at time 0.
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  const bool words = QrxEnc_get_native_word_support(enc);
  node_ptr res = ExprMgr_true(em);
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_FROZEN_VAR) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    // Only bits that belong to a word variable are left out, and only with native words. The bits
    // of any other scalar variable keep their equality.
    if (words && BoolEnc_is_var_bit(bool_enc, v) &&
        SymbType_is_word(SymbTable_get_var_type(st, BoolEnc_get_scalar_var_from_bit(bool_enc, v))))
      continue;
    res = ExprMgr_and(em, res, ExprMgr_equal(em, v, ExprMgr_next(em, v, st), st));
  }
  return res;
}

// Prints to the error stream because it fills in the middle of messages whose beginning and end
// the callers write there.
void print_prop(TesselEnv_ptr env, Prop_ptr prop) {
  Prop_print(prop, StreamMgr_get_error_ostream(streams_of(env)),
             static_cast<PropPrintMethod>(get_prop_print_method(OptsHandler_get_instance(env))));
}

// The invariant itself: by the portfolio or the extended check.
int check_invariant(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts) {
  if (opts->portfolio) {
    Ic3_smt_check_property_portfolio(env, prop, opts);
    return 0;
  }
  return Ic3_smt_check_invar_property_extended(env, prop, opts, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

// ---- owners ------------------------------------------------------------------

void Ic3SmtHierarchyRelease::operator()(FlatHierarchy_ptr fh) const {
  FlatHierarchy_destroy(fh);
}

void Ic3SmtPropRelease::operator()(Prop_ptr p) const {
  Prop_destroy(p);
}

// The checks set status and trace on the rewritten property, so this release is what carries the
// verdict back to the original one. It has to run before the caller reads the original's status,
// and while the rewritten property still exists.
void Ic3SmtRewriterRelease::operator()(QrxPropRewriter_ptr rw) const {
  if (rw->rewritten != nullptr) {
    Prop_Rewriter_update_original_property(rw);
  } else {
    // There is no rewritten property when an error left between creating the rewriter and
    // finishing the rewrite. Nothing can be copied back then, so the rewriter is only marked as
    // updated before it is destroyed.
    rw->updated = true;
  }
  QrxPropRewriter_destroy(rw);
}

// ---- encodings and formulas --------------------------------------------------------

QrxEnc_ptr Ic3_smt_create_mencoder_extended(TesselEnv_ptr env, BddEnc_ptr base) {
  // The global encoding is needed even when a base is given, because its committed layers are
  // always copied into the new one.
  QrxEnc_ptr global = Qrx_get_qrx_encoding(env);
  if (global == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(env), "ic3_smt: the SMT model was not built");
  // Frozen variables get a copy per time, like state variables: the engine
  // refuses an initial formula or property over a variable that is its own
  // next copy, and the transition formula keeps them constant.
  QrxEnc_ptr enc = QrxEnc_create(base != nullptr ? base : QrxEnc_get_bdd_enc(global), false);
  // Skips layers the new encoding already has, so a layer found in both sources is committed once.
  // If the global encoding has layers A and B and the base has A and C, the result gets A, B and
  // C.
  auto commit_all = [enc](BaseEnc_ptr from) {
    const std::vector<const char*> names = BaseEnc_get_committed_layer_names(from);
    for (const char* name : names)
      if (!BaseEnc_layer_occurs(BASE_ENC(enc), name)) BaseEnc_commit_layer(BASE_ENC(enc), name);
  };
  commit_all(BASE_ENC(global));
  if (base != nullptr) commit_all(BASE_ENC(base));
  return enc;
}

// Produces formulas over two times: the initial formula and the property speak of time 0, the
// transition formula of times 0 and 1. The engine is later given the same two times as each
// variable's current and next copy, so the two places must agree.
void ic3_smt_get_model_formulas(QrxEnc_ptr enc, Prop_ptr prop, ExprMgr_ptr em, node_ptr* init,
                                node_ptr* trans, node_ptr* property) {
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc);
  *init = QrxBmc_Model_GetInit0(client, fsm);
  // The invariants are required at both ends of the step, so neither the state that is left nor
  // the one that is entered can break them.
  node_ptr step = ExprMgr_and(em, QrxBmc_Model_GetInvarAtTime(client, fsm, 0),
                              QrxBmc_Model_GetInvarAtTime(client, fsm, 1));
  node_ptr masks = QrxBmc_untimed_expr_to_time(em, qrx_bmc_model_get_all_var_masks(client, fsm), 0);
  // Moving an untimed formula to time 0 puts next(v) at time 1, so v = next(v) becomes an equality
  // between the two copies of v.
  node_ptr frozen = QrxBmc_untimed_expr_to_time(em, frozen_formula(enc, em, st), 0);
  *trans = ExprMgr_and(em, ExprMgr_and(em, ExprMgr_and(em, step, masks), frozen),
                       QrxBmc_Model_GetTransAtTime(client, fsm, 0));
  *property = QrxBmc_untimed_expr_to_time(em, Prop_get_flattened_expr(prop, st), 0);
}

qrx_ic3 ic3_smt_build_engine(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                             qrx_ic3_prop_kind kind, ExprMgr_ptr em, int* prop_index) {
  // The owner holds the engine until the end, so an error raised by a conversion or a refused
  // formula releases it on the way out.
  Ic3SmtEngineOwner engine(qrx_create_ic3(QrxEnc_get_environment(enc)));
  if (engine.get() == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(env), "ic3_smt: the engine could not be created");
  node_ptr init = Nil, trans = Nil, property = Nil;
  ic3_smt_get_model_formulas(enc, prop, em, &init, &trans, &property);
  // All three formulas become terms of the run encoding's environment, the same one the engine was
  // created with.
  qrx_term init_t = QrxEnc_expr_to_term(enc, init);
  qrx_term trans_t = QrxEnc_expr_to_term(enc, trans);
  qrx_term prop_t = QrxEnc_expr_to_term(enc, property);

  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  SymbTableIter iter;
  // Takes state and frozen variables only. Inputs are not declared to the engine, as they have no
  // next copy to pair with.
  SymbTable_gen_iter(st, &iter, STT_STATE_FROZEN_VAR);
  NodeList_ptr vars = QrxEnc_get_encodable_vars_st_iter(enc, &iter);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    qrx_term now = QrxEnc_term_from_timed_var(enc, v, 0);
    qrx_term next = QrxEnc_term_from_timed_var(enc, v, 1);
    // The determinisation variables of another encoding (the global one,
    // after an earlier check or counterexample) are in the symbol table but
    // not in the model of this run.
    if ((now == nullptr || next == nullptr) &&
        !BaseEnc_layer_occurs(BASE_ENC(enc),
                              SymbLayer_get_name(SymbTable_variable_get_layer(st, v))))
      continue;
    // A variable that lacks a term although its layer is committed is not skipped above; it
    // reaches this call, so that a refusal is reported instead of the variable silently going
    // missing from the model.
    check_loaded(env, engine.get(), qrx_ic3_add_state_var(engine.get(), now, next),
                 "state variable");
  }
  NodeList_destroy(vars);
  check_loaded(env, engine.get(), qrx_ic3_set_init(engine.get(), init_t), "initial formula");
  check_loaded(env, engine.get(), qrx_ic3_set_trans(engine.get(), trans_t), "transition formula");
  *prop_index = qrx_ic3_add_property(engine.get(), prop_t, kind);
  // The value is index and status in one: 0 or more names the property for the later proof, a
  // negative value is a refusal.
  check_loaded(env, engine.get(), *prop_index, "property");
  // The environment is passed as the callback's data, and ic3_smt_print_bound casts it back to
  // that type; change both together.
  qrx_ic3_set_search_bound_callback(engine.get(), ic3_smt_print_bound, env);
  // From here the caller owns the engine.
  return engine.release();
}

void ic3_smt_set_invar_options(QrxEnc_ptr enc, qrx_ic3* engine, int prop_index,
                               const Ic3Qrxic3Opts* opts, Ic3SmtSetupCallback setup,
                               void* setup_data) {
  // The engine runs one level quieter than the front end: at verbosity 1 it gets 0, while the
  // statistics are already printed. At 0 its own default is left alone.
  if (opts->verbosity > 0) qrx_ic3_set_verbosity(*engine, opts->verbosity - 1);
  set_option(*engine, "ic3core.max_frames", std::to_string(opts->max_frames));
  set_option(*engine, "ic3ipa.abstract_bool_vars", bool_text(opts->abstract_bool_vars));
  set_option(*engine, "ic3ipa.add_initial_reset", bool_text(opts->add_initial_reset));
  set_option(*engine, "ic3ipa.make_simple_property", bool_text(opts->make_simple_property));
  // The callback runs after the options above, so it can override them, and before the
  // initialisation, which it can take over by its return value.
  if (setup != nullptr && setup(engine, enc, prop_index, setup_data) == IC3_SMT_SETUP_INITIALISED)
    return;
  qrx_ic3_init(*engine, opts->abstraction ? QRX_IC3_MODE_IC3_IA : QRX_IC3_MODE_IC3);
}

// ---- results -------------------------------------------------------------------------

void ic3_smt_print_stats(TesselEnv_ptr env, qrx_ic3 engine, int verbosity) {
  if (verbosity <= 0) return;
  // The array holds names and values in turn and ends with a null. The strings and the array are
  // all freed here.
  char** stats = qrx_ic3_stats(engine);
  if (stats == nullptr) return;
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_output(streams, "IC3 statistics:\n");
  for (int i = 0; stats[i] != nullptr; i += 2) {
    // A name without a value ends the loop here, since a step of two would jump over the closing
    // null. For {"a", "1", "b", null} this prints "a = 1", frees "b" and stops.
    if (stats[i + 1] == nullptr) {
      qrx_free(stats[i]);
      break;
    }
    StreamMgr_print_output(streams, "%s = %s\n", stats[i], stats[i + 1]);
    qrx_free(stats[i]);
    qrx_free(stats[i + 1]);
  }
  qrx_free(stats);
  StreamMgr_flush_streams(streams);
}

void ic3_smt_print_bound(int bound, void* data) {
  StreamMgr_ptr streams = streams_of(static_cast<TesselEnv_ptr>(data));
  StreamMgr_print_output(streams, "-- no proof or counterexample found with bound %d\n", bound);
  // Flushed at each bound so that progress shows while the proof is still running.
  StreamMgr_flush_streams(streams);
}

// Returns 1 when an error left the engine through the recovery point; *code is then not set and
// must not be read. On 0, *code is the engine's answer, which may itself be an error code.
int ic3_smt_prove(TesselEnv_ptr env, qrx_ic3 engine, int index, int* code) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  if (ErrorMgr_protect(errors, [&] { *code = qrx_ic3_prove(engine, index); }) != 0) return 1;
  // The poll stands outside the protected call, so a pending interrupt is not caught by the
  // recovery point above and is not mistaken for an ordinary engine error.
  if (*code < 0 && ErrorMgr_interrupt_pending()) ErrorMgr_poll(errors);
  return 0;
}

int ic3_smt_report_invar_result(TesselEnv_ptr env, QrxEnc_ptr enc, qrx_ic3 engine, Prop_ptr prop,
                                int result, const Ic3Qrxic3Opts* opts,
                                Ic3SmtResultCallback result_cb, void* result_data) {
  ic3_smt_print_stats(env, engine, opts->verbosity);
  // The statistics come before this return, so they are printed with a callback too.
  if (result_cb != nullptr) return result_cb(&engine, enc, result, result_data);
  StreamMgr_ptr streams = streams_of(env);
  switch (result) {
  case QRX_IC3_HOLDS:
    Prop_set_status(prop, Prop_True);
    return 0;
  case QRX_IC3_VIOLATED: {
    // Set before the witness is asked for: the property stays false when no trace is wanted, none
    // is available or building one fails.
    Prop_set_status(prop, Prop_False);
    if (!opts->counter_examples) return 0;
    qrx_term* witness = qrx_ic3_witness(engine);
    if (witness == nullptr) {
      // A trace the engine declares unavailable still counts as a completed check and returns 0;
      // any other missing witness is an error and returns 1.
      if (qrx_ic3_witness_failure(engine) == QRX_IC3_NO_TRACE) {
        StreamMgr_print_output(streams, "-- counterexample trace not available\n");
        return 0;
      }
      StreamMgr_print_error(streams, "ic3_smt: Property is unsafe.\n"
                                     "ic3_smt: There was a failure in computing counterexample\n");
      return 1;
    }
    Trace_ptr trace = nullptr;
    const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
      trace = ic3_smt_create_trace(witness, enc, -1, TesselEnv_exprs(env));
    });
    // The witness is freed here whether or not the trace was built, which is why the failure is
    // tested only afterwards.
    qrx_free(witness);
    if (failed != 0) return 1;
    TraceMgr_register_trace(TesselEnv_traces(env), trace);
    // The property keeps the trace's number, not the trace, so the trace is registered with the
    // manager first.
    Prop_set_trace(prop, Trace_get_id(trace));
    return 0;
  }
  case QRX_IC3_REFINEMENT_FAILURE:
    StreamMgr_print_output(streams, "Failure in abstraction refinement\n");
    Prop_set_status(prop, Prop_Unchecked);
    return 0;
  case QRX_IC3_NO_ANSWER: {
    StreamMgr_print_output(streams, "Maximum bound reached\n");
    // A bound of the engine's own (refinement rounds, sizes) names itself;
    // the plain frame bound leaves nothing to add.
    const char* why = qrx_ic3_last_error_message(engine);
    if (qrx_ic3_no_answer_reason(engine) == QRX_IC3_PROVER_REASON && why != nullptr && *why != '\0')
      StreamMgr_print_output(streams, "The algorithm message is: \"%s\"\n", why);
    Prop_set_status(prop, Prop_Unchecked);
    return 0;
  }
  case QRX_IC3_NOT_INITIALIZED:
    StreamMgr_print_output(streams, "Invalid ic3 state (solver not initialized)\n");
    return 1;
  case QRX_IC3_INVALID_INDEX:
    StreamMgr_print_output(streams, "Invalid property index\n");
    return 1;
  case QRX_IC3_ERROR:
    StreamMgr_print_output(streams, "The algorithm replied issuing a generic error\n");
    StreamMgr_print_output(streams, "The algorithm message is: \"%s\"\n",
                           qrx_ic3_last_error_message(engine));
    return 1;
  default:
    return 0;
  }
}

// ---- theory checks -------------------------------------------------------------------

bool Ic3_smt_check_theory_fsm_constraints(TesselEnv_ptr env, SexpFsm_ptr fsm, Ic3Qrxic3Opts* opts,
                                          bool report) {
  if (opts->abstraction) return true;
  const int code =
      report ? Caldra_compile_check_theory_fsm_constraints_report(env, fsm, CALDRA_THEORY_IC3)
             : Caldra_compile_check_theory_fsm_constraints(env, fsm, CALDRA_THEORY_IC3);
  return code == 0;
}

bool Ic3_smt_check_theory_language(void*, SymbTable_ptr st, bool waive) {
  if (waive) return true;
  if (SymbTable_get_functions_num(st) > 0) return false;
  SymbTableIter iter;
  // Looks at declared types only, so a variable of real type passes.
  SYMB_TABLE_FOREACH(st, iter, STT_VAR) {
    SymbType_ptr type = SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &iter));
    if (SymbType_is_intarray(type) || SymbType_is_wordarray(type) || SymbType_is_integer(type))
      return false;
  }
  return true;
}

// ---- checks ------------------------------------------------------------------------

int Ic3_smt_check_invar_property(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                 Ic3SmtSetupCallback setup, void* setup_data) {
  return Ic3_smt_check_invar_property_extended(env, prop, opts, setup, setup_data, nullptr,
                                               nullptr);
}

int Ic3_smt_check_invar_property_extended(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                          Ic3SmtSetupCallback setup, void* setup_data,
                                          Ic3SmtResultCallback result, void* result_data) {
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  // Runs before anything is built, so a machine outside the theory returns 1 with nothing to
  // release and no status set.
  if (!opts->abstraction && !Ic3_smt_check_theory_fsm_constraints(env, fsm, opts, true)) return 1;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  int code = 0;
  // Declared in this order, the owners release engine, rewriter and
  // encoding, also when an error unwinds through the check.
  Ic3SmtEncodingOwner enc;
  Ic3SmtRewriterOwner rw;
  Ic3SmtEngineOwner engine;
  int index = -1;
  // Belongs to the rewriter and is valid only while rw lives.
  Prop_ptr checked = nullptr;
  if (ErrorMgr_protect(errors, [&] {
        enc.reset(Ic3_smt_create_mencoder_extended(env, nullptr));
        rw.reset(QrxPropRewriter_create(env, prop, 1, 0, enc.get(), nullptr));
        checked = Prop_Rewriter_rewrite(rw.get());
        engine.reset(ic3_smt_build_engine(env, enc.get(), checked, QRX_IC3_INVARIANT, em, &index));
        ic3_smt_set_invar_options(enc.get(), &engine.handle, index, opts, setup, setup_data);
      }) != 0)
    return 1;
  if (ic3_smt_prove(env, engine.get(), index, &code) != 0) return 1;
  // The verdict goes to the rewritten property; it reaches prop when rw is released on return,
  // after this call has finished.
  return ic3_smt_report_invar_result(env, enc.get(), engine.get(), checked, code, opts, result,
                                     result_data);
}

int Ic3_smt_check_invar_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                   Ic3Qrxic3Opts* opts) {
  for (Prop_ptr prop : props) {
    // Properties that already have a verdict are passed over, so one listed twice is not checked
    // again once it was decided.
    if (Prop_get_status(prop) != Prop_Unchecked) continue;
    const int r = check_invariant(env, prop, opts);
    if (r != 0) return r;
  }
  return 0;
}

int Ic3_smt_check_properties_as_invar(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                      Ic3Qrxic3Opts* opts) {
  StreamMgr_ptr streams = streams_of(env);
  for (Prop_ptr prop : props) {
    if (Prop_get_status(prop) != Prop_Unchecked) continue;
    const Prop_Type type = Prop_get_type(prop);
    if (type == Prop_Invar) {
      const int r = check_invariant(env, prop, opts);
      if (r != 0) return r;
      continue;
    }
    if (type != Prop_Ltl) {
      StreamMgr_print_error(streams, "The property \"");
      print_prop(env, prop);
      StreamMgr_print_error(streams, "\" is neither LTL nor INVARSPEC. Skipping it.\n");
      continue;
    }
    Prop_compute_ground_sexp_fsm(env, prop);
    // Lives until the end of this round of the loop. The invariant check may rewrite once more
    // with a rewriter of its own, so a verdict travels from there to the rewritten property and
    // then, on this release, to the LTL one, also on the early return.
    Ic3SmtRewriterOwner rw(
        QrxPropRewriter_create(env, prop, 1, 1, Qrx_get_qrx_encoding(env), nullptr));
    Prop_ptr rewritten = Prop_Rewriter_rewrite(rw.get());
    // The type after rewriting tells whether the conversion worked; a property that is still not
    // an invariant is reported and skipped without stopping the list.
    if (Prop_get_type(rewritten) == Prop_Invar) {
      const int r = check_invariant(env, rewritten, opts);
      if (r != 0) return r;
    } else {
      StreamMgr_print_error(streams, "The property \"");
      print_prop(env, prop);
      StreamMgr_print_error(streams, "\" cannot be converted into INVARSPEC. Skipping it.\n");
    }
  }
  return 0;
}
