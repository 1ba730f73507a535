// SMT IC3 checks of LTL properties: the three phases of the infinite-trace
// check (set-up, proof, release) with their one-call forms and the list
// function, and the finite-trace check through the LTL-to-invariant
// converter. Model building, options and the invariant report are the
// invariant front end's (ic3_smt_int.h); the tableau is in ic3_smt_ltl.cpp.
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/ic3/ic3_smt_int.h"
#include "caldra/core/ic3/ic3_trace.h"
#include "caldra/core/ltl2invar/Ltl2Invar.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include "qrx/api/quorix.h"

#include <memory>
#include <string>

namespace {

// Decides LTL properties with the SMT IC3 engine along two routes. On infinite traces, set-up
// gathers live signal, engine, encoding and layer in one run record, the proof step reads that
// record and writes status and trace to the property, and the release step empties it. A caller
// may lend its own encoding and tableau, which the release then leaves alone. On finite traces the
// property is rewritten, converted to an invariant and proved as one, and the verdict travels back
// through converter and rewriter.
struct ConverterRelease {
  void operator()(Ltl2Invar_ptr c) const { Ltl2Invar_destroy(c); }
};
using ConverterOwner = std::unique_ptr<Ltl2Invar, ConverterRelease>;

const char* flag(bool on) {
  return on ? "true" : "false";
}

// The options of a liveness run, in the engine's order of reading them.
void set_live_options(TesselEnv_ptr env, qrx_ic3 engine, const Ic3Qrxic3Opts* opts) {
  // The engine gets one level less than the caller asked for: 1 becomes 0 and 3 becomes 2, while 0
  // leaves the engine's own setting untouched.
  if (opts->verbosity > 0) qrx_ic3_set_verbosity(engine, opts->verbosity - 1);
  qrx_ic3_setopt(engine, "ic3core.max_frames", std::to_string(opts->max_frames).c_str());
  qrx_ic3_setopt(engine, "live.klive_max_k", std::to_string(opts->klive_max_k).c_str());
  // A refusal of this bound is printed and the run continues.
  if (qrx_ic3_setopt(engine, "bmc.max_k", std::to_string(opts->bmc_max_k).c_str()) != 0)
    StreamMgr_print_error(TesselEnv_streams(env), "%s\n", qrx_ic3_last_error_message(engine));
  qrx_ic3_setopt(engine, "live.mode", opts->l2s ? "1" : "2");
  qrx_ic3_setopt(engine, "live.klive_use_bmc", flag(opts->klive_use_bmc));
  qrx_ic3_setopt(engine, "ic3ipa.abstract_bool_vars", flag(opts->abstract_bool_vars));
  qrx_ic3_setopt(engine, "ic3ipa.add_initial_reset", flag(opts->add_initial_reset));
  qrx_ic3_setopt(engine, "ic3ipa.make_simple_property", flag(opts->make_simple_property));
  qrx_ic3_setopt(engine, "ic3smt.preimage_use_vts", "false");
}

// Appends to the list each variable the engine reports as diverging, once.
void collect_diverging(QrxEnc_ptr enc, qrx_ic3 engine, NodeList_ptr diverging) {
  qrx_term* terms = qrx_ic3_witness_diverging_vars(engine);
  if (terms == nullptr) return;
  for (qrx_term* t = terms; *t != nullptr; ++t) {
    // Reset for each term, so that one which maps to no variable leaves Nil and is skipped. The
    // time is ignored: the same variable reported at steps 0 and 3 enters the list once.
    node_ptr var = Nil;
    int time = -1;
    QrxEnc_timed_var_from_term(enc, *t, &var, &time);
    if (var != Nil && !NodeList_belongs_to(diverging, var)) NodeList_append(diverging, var);
  }
  qrx_free(terms);
}

} // namespace

// Stops at the first nonzero result and returns it, leaving the properties after it unchecked. A
// portfolio run yields no result here, so the loop goes on after it.
int Ic3_smt_check_ltl_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                 Ic3Qrxic3Opts* opts) {
  for (Prop_ptr p : props) {
    if (Prop_get_status(p) != Prop_Unchecked) continue;
    if (opts->portfolio) {
      Ic3_smt_check_property_portfolio(env, p, opts);
      continue;
    }
    const int r =
        opts->ltl_infinite_traces
            ? Ic3_smt_check_ltl_property_diverging_vars(env, p, opts, nullptr, nullptr, nullptr)
            : Ic3_smt_check_finite_ltl_property(env, p, opts, nullptr, nullptr, nullptr, nullptr);
    if (r != 0) return r;
  }
  return 0;
}

int Ic3_smt_check_ltl_property(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                               Ic3SmtSetupCallback setup, void* setup_data) {
  if (opts->ltl_infinite_traces)
    return Ic3_smt_check_ltl_property_diverging_vars(env, prop, opts, setup, setup_data, nullptr);
  return Ic3_smt_check_finite_ltl_property(env, prop, opts, setup, setup_data, nullptr, nullptr);
}

int Ic3_smt_check_ltl_property_diverging_vars(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                              Ic3SmtSetupCallback setup, void* setup_data,
                                              NodeList_ptr diverging) {
  Ic3SmtLtlSetupArgs args;
  args.setup = setup;
  args.setup_data = setup_data;
  Ic3SmtLtlEngine run;
  // A failed set-up has already released what it made and leaves the record empty, so the early
  // return below needs no release.
  const int r = Ic3_smt_check_ltl_property_setup(env, prop, opts, args, &run);
  if (r != 0) return r;
  // Released however the proof ends, an error unwinding through it too.
  struct Release {
    TesselEnv_ptr env;
    Prop_ptr prop;
    Ic3SmtLtlEngine* run;
    ~Release() { Ic3_smt_check_ltl_property_done(env, prop, run); }
  } release{env, prop, &run};
  return Ic3_smt_check_ltl_property_do(env, prop, opts, diverging, run);
}

// Returns 0 with the run in *out, 1 when the theory check refuses the machine, and 2 when an error
// stops the building of tableau, live signal or engine. With reuse, the encoding and hierarchy
// come from args and stay the caller's.
int Ic3_smt_check_ltl_property_setup(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                     const Ic3SmtLtlSetupArgs& args, Ic3SmtLtlEngine* out) {
  // Nothing is handed out until the set-up succeeds.
  *out = Ic3SmtLtlEngine{};
  const bool reuse = args.reuse;
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  if (!Ic3_smt_check_theory_fsm_constraints(env, fsm, opts, true)) return 1;

  Ic3SmtEncodingOwner own_enc;
  QrxEnc_ptr enc = nullptr;
  if (reuse) {
    enc = args.enc;
    // A lent encoding may still hold assertions from an earlier run, which would otherwise
    // constrain this one.
    QrxEnc_reset_assertions(enc);
  } else {
    own_enc.reset(Ic3_smt_create_mencoder_extended(env, args.base));
    enc = own_enc.get();
  }

  // Declared after own_enc, so on an early return the engine and the live property go before the
  // encoding they were built over.
  PropOwner live;
  Ic3SmtEngineOwner engine;
  // Kept outside the protected block because a tableau error must still leave the layer visible
  // for removal.
  SymbLayer_ptr layer = nullptr;
  int index = -1;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (reuse) {
      live.reset(ic3_smt_make_live_property(enc, fsm, args.fh));
    } else {
      FlatHierarchy_ptr fh = nullptr;
      Ic3_smt_ltl2livesignal(enc, prop, &fh, &layer);
      HierarchyOwner tableau(fh);
      live.reset(ic3_smt_make_live_property(enc, fsm, fh));
    }
    engine.reset(ic3_smt_build_engine(env, enc, live.get(), QRX_IC3_LIVENESS, exprs, &index));
  });
  if (failed != 0) {
    // The owners release live signal, engine and run encoding; the layer
    // leaves the encodings and the symbol table before the encoding goes.
    if (!reuse && layer != nullptr) ic3_smt_remove_ltl_layer(enc, prop, layer);
    return 2;
  }

  set_live_options(env, engine.get(), opts);
  // The callback may replace the handle; the owner keeps whichever it left.
  const int answer =
      args.setup != nullptr ? args.setup(&engine.handle, enc, index, args.setup_data) : 0;
  // An engine the callback has initialised is not initialised again. When both options are set,
  // use_bmc wins over abstraction.
  if (answer != IC3_SMT_SETUP_INITIALISED)
    qrx_ic3_init(engine.get(), opts->use_bmc       ? QRX_IC3_MODE_BMC
                               : opts->abstraction ? QRX_IC3_MODE_IC3_IA
                                                   : QRX_IC3_MODE_IC3);

  // Ownership moves to *out here, with no failing step in between. The layer is recorded as null
  // on reuse, so the release step has none to remove.
  out->live = live.release();
  out->engine = engine.release();
  out->prop_index = index;
  out->reuse = reuse;
  out->enc = reuse ? enc : own_enc.release();
  out->layer = reuse ? nullptr : layer;
  return 0;
}

// Returns 0 when a verdict was reached, with or without a trace, and 1 when the proof was unwound
// by an error or the witness could not be computed. Releases nothing of the run.
int Ic3_smt_check_ltl_property_do(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                  NodeList_ptr diverging, const Ic3SmtLtlEngine& run) {
  QrxEnc_ptr enc = run.enc;
  qrx_ic3 engine = run.engine;
  const int prop_index = run.prop_index;
  int code = 0;
  if (ic3_smt_prove(env, engine, prop_index, &code) != 0) return 1;
  // Failures are reported as for invariants, statistics first.
  if (code != QRX_IC3_HOLDS && code != QRX_IC3_VIOLATED)
    return ic3_smt_report_invar_result(env, enc, engine, prop, code, opts, nullptr, nullptr);
  ic3_smt_print_stats(env, engine, opts->verbosity);
  if (code == QRX_IC3_HOLDS) {
    Prop_set_status(prop, Prop_True);
    return 0;
  }
  // Set before the witness is requested, so the verdict survives every exit below.
  Prop_set_status(prop, Prop_False);
  if (!opts->counter_examples) return 0;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  qrx_term* witness = qrx_ic3_witness(engine);
  if (witness == nullptr) {
    if (qrx_ic3_witness_failure(engine) == QRX_IC3_NO_TRACE) {
      StreamMgr_print_output(streams, "-- counterexample trace not available\n");
      return 0;
    }
    // The verdict stands without a trace; the caller releases everything.
    StreamMgr_print_error(streams, "ic3_smt: Property is unsafe.\nic3_smt: There was a failure "
                                   "in computing counterexample\n");
    return 1;
  }
  const int loopback = qrx_ic3_witness_loopback(engine);
  Trace_ptr trace = ic3_smt_create_trace(witness, enc, loopback, TesselEnv_exprs(env));
  if (diverging != nullptr) collect_diverging(enc, engine, diverging);
  qrx_free(witness);
  // The property stores the registered index plus one: index 0 is recorded as trace 1.
  Prop_set_trace(prop, TraceMgr_register_trace(TesselEnv_traces(env), trace) + 1);
  return 0;
}

// Layer removal needs both the encoding and the property's machine, so it precedes the encoding's
// destruction; the engine also goes before the encoding whose solver environment it uses. The null
// tests and the final reset make a second call on the same record do nothing.
void Ic3_smt_check_ltl_property_done(TesselEnv_ptr, Prop_ptr prop, Ic3SmtLtlEngine* run) {
  if (run->live != nullptr) Prop_destroy(run->live);
  if (!run->reuse && run->layer != nullptr && run->enc != nullptr)
    ic3_smt_remove_ltl_layer(run->enc, prop, run->layer);
  if (run->engine != nullptr) qrx_destroy_ic3(run->engine);
  if (!run->reuse && run->enc != nullptr) QrxEnc_destroy(run->enc);
  *run = Ic3SmtLtlEngine{};
}

int Ic3_smt_check_finite_ltl_property(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                      Ic3SmtSetupCallback setup, void* setup_data,
                                      Ic3SmtResultCallback result_cb, void* result_data) {
  // Declared so that converter, rewriter, engine and encoding go in that order.
  Ic3SmtEncodingOwner enc(Ic3_smt_create_mencoder_extended(env, nullptr));
  Prop_compute_ground_sexp_fsm(env, prop);
  Ic3SmtEngineOwner engine;
  Ic3SmtRewriterOwner rw(QrxPropRewriter_create(env, prop, 1, 0, enc.get(), nullptr));
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rw.get());
  ConverterOwner conv(
      Ltl2Invar_create(env, enc.get(), rewritten, opts->ltl_infinite_traces ? 1 : 0, 1));
  Prop_ptr invar = Ltl2Invar_ltl2invar(conv.get());
  // A result that is still LTL means the conversion gave no invariant, so there is nothing for the
  // engine to prove.
  if (Prop_get_type(invar) == Prop_Ltl) return 1;
  // The portfolio's verdict is left on the invariant and copied back from there; 0 is returned
  // whatever it was.
  if (opts->portfolio) {
    Ic3_smt_check_property_portfolio(env, invar, opts);
    Ltl2Invar_update_original_property(conv.get());
    return 0;
  }
  int index = -1;
  engine.reset(
      ic3_smt_build_engine(env, enc.get(), invar, QRX_IC3_INVARIANT, TesselEnv_exprs(env), &index));
  // The callback may swap the handle, hence the fresh engine.get() in the calls below.
  ic3_smt_set_invar_options(enc.get(), &engine.handle, index, opts, setup, setup_data);
  int code = 0;
  if (ic3_smt_prove(env, engine.get(), index, &code) != 0) return 1;
  const int r = ic3_smt_report_invar_result(env, enc.get(), engine.get(), invar, code, opts,
                                            result_cb, result_data);
  // First of two hops: this carries the invariant's outcome to the rewritten property, and the
  // rewriter's release at scope end carries it on to prop. It must therefore run before the owners
  // are destroyed.
  Ltl2Invar_update_original_property(conv.get());
  return r;
}
