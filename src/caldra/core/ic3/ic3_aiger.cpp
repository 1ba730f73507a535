// IC3 checks of finite-state models by the AIG engine library: the runner
// (converter, handle, option words, proof, verdict and trace), the list
// functions, and the LTL properties checked as invariants.
#include "caldra/core/ic3/ic3_aiger.h"

#include "caldra/core/aig/Smv2Aig.h"
#include "caldra/core/ic3/ic3_trace.h"
#include "caldra/core/ltl2invar/Ltl2Invar.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"

#include <algorithm>
#include <memory>

namespace {

struct ConverterRelease {
  void operator()(Smv2Aig_ptr c) const { Smv2Aig_destroy(c); }
};
using ConverterOwner = std::unique_ptr<Smv2Aig, ConverterRelease>;

struct Ltl2InvarRelease {
  void operator()(Ltl2Invar_ptr c) const { Ltl2Invar_destroy(c); }
};
using Ltl2InvarOwner = std::unique_ptr<Ltl2Invar, Ltl2InvarRelease>;

// Copies status and trace back, then destroys the rewriter.
struct RewriterRelease {
  // Runs whenever the owner goes out of scope, so a property that is skipped after rewriting
  // passes through it too. The copy comes first because it still needs the rewriter that the next
  // line destroys.
  void operator()(Prop_Rewriter_ptr rw) const {
    Prop_Rewriter_update_original_property(rw);
    Prop_Rewriter_destroy(rw);
  }
};
using RewriterOwner = std::unique_ptr<Prop_Rewriter, RewriterRelease>;

// Owns a handle; `handle` may be replaced by the pre-initialisation callback.
struct HandleOwner {
  // The destructor deletes whatever handle is stored here at the end. A callback that puts another
  // handle in its place therefore takes over the one it removed. Copying is disabled because two
  // owners would delete the same handle twice.
  tenic3_t* handle = tenic3_new();
  HandleOwner() = default;
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  ~HandleOwner() { tenic3_delete(handle); }
};

// Walks a null-terminated array in which names and values alternate: "a", "1", "b", "2", null
// prints two lines. The strings and the array itself are handed over by the library, so each is
// given back with tenic3_free.
void print_stats(StreamMgr_ptr streams, tenic3_t* h) {
  char** stats = tenic3_stats(h);
  if (stats == nullptr) return;
  StreamMgr_print_output(streams, "IC3 statistics:\n");
  for (int i = 0; stats[i] != nullptr; i += 2) {
    // A name without a value means that stats[i + 1] is the terminator. The name is freed and the
    // loop must stop here, since stepping on by two would read past the end of the array.
    if (stats[i + 1] == nullptr) {
      tenic3_free(stats[i]);
      break;
    }
    StreamMgr_print_output(streams, "%s = %s\n", stats[i], stats[i + 1]);
    tenic3_free(stats[i]);
    tenic3_free(stats[i + 1]);
  }
  tenic3_free(stats);
  StreamMgr_flush_streams(streams);
}

// Builds one message from three pieces, as Prop_print writes straight to the error stream in the
// print method chosen by the options. `tail` has to start with the closing quote.
void print_prop_error(TesselEnv_ptr env, Prop_ptr prop, const char* tail) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_error(streams, "The property \"");
  Prop_print(prop, StreamMgr_get_error_ostream(streams),
             static_cast<PropPrintMethod>(get_prop_print_method(OptsHandler_get_instance(env))));
  StreamMgr_print_error(streams, "%s", tail);
}

// Tests the status when the property's turn comes, so a verdict that is already there is kept. A
// property left undecided stays Prop_Unchecked, and a later call takes it up again.
void each_unchecked(TesselEnv_ptr env, const std::vector<Prop_ptr>& props, Ic3Tenic3Opts* opts,
                    BddEnc_ptr enc, Ic3AigerChecker checker) {
  for (Prop_ptr p : props)
    if (Prop_get_status(p) == Prop_Unchecked) checker(env, p, opts, enc);
}

Trace_ptr runner(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts, BddEnc_ptr enc) {
  return ic3_aiger_check_property_lib(env, prop, opts, enc, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

// With unroll 4, preprocessing 2, max_solvers 1, verbosity 0, bound 20 and the other fields zero,
// false or null, the list is -u 4, -p 1, -d 2, -a ic3, -m 1, -v 0, -k 20.
std::vector<std::pair<std::string, std::string>> ic3_aiger_option_words(const Ic3Tenic3Opts* opts) {
  std::vector<std::pair<std::string, std::string>> w;
  auto add = [&w](const char* name, const std::string& value) { w.emplace_back(name, value); };
  add("-u", std::to_string(opts->unroll));
  if (opts->preprocessing > 0) add("-p", "1");
  if (opts->preprocessing == 2) add("-d", "2");
  // An explicit algorithm wins over ltl, live_algorithm and abstraction, and the extra words tied
  // to those choices (-z and the -rlive group) are then left out as well.
  if (opts->algorithm != nullptr) {
    add("-a", opts->algorithm);
  } else if (opts->ltl) {
    if (opts->live_algorithm == 2) {
      add("-a", "rlive");
      add("-rlive-prove-bounded", "3");
      add("-rlive-reset", "5000");
      add("-rlive-bdd-simplify", "1");
      add("-rlive-prune-dead", "2");
    } else if (opts->live_algorithm == 0) {
      add("-a", opts->abstraction ? "l2s-aic3" : "l2s-ic3");
    } else {
      // Reached for k-liveness and for any live_algorithm other than 0 and 2. `abstraction` has no
      // effect here; among the liveness choices it matters for 0 alone.
      add("-a", "ic3");
    }
  } else if (opts->abstraction) {
    add("-a", "aic3");
    add("-z", "1");
  } else {
    add("-a", "ic3");
  }
  if (opts->generalization) {
    add("-g", "1");
    add("-D", "0");
    add("-I", "1");
    add("-X", "0");
  }
  // Words for liveness runs. -E goes along even when live_constraints is false, while -e and -L
  // depend on their own switches.
  if (opts->ltl) {
    if (opts->live_constraints) add("-e", "3");
    if (opts->klive_use_bmc) add("-L", "1");
    add("-E", std::to_string(opts->live_candidates));
  }
  add("-m", std::to_string(opts->max_solvers));
  add("-v", std::to_string(std::max(opts->verbosity, 1) - 1));
  // Zero or a negative value means that no word is sent, so the library's own setting stays in
  // force. The k-liveness bound below follows the same rule and does not look at `ltl`.
  if (opts->bound > 0) add("-k", std::to_string(opts->bound));
  if (opts->klive_max_k > 0) add("-ic3-klive-max", std::to_string(opts->klive_max_k));
  return w;
}

// `data` must be the environment given when the callback was registered, since it is cast back to
// that type. The flush shows progress while a long proof is still running.
void ic3_aiger_print_bound(unsigned bound, void* data) {
  StreamMgr_ptr streams = TesselEnv_streams(static_cast<TesselEnv_ptr>(data));
  StreamMgr_print_output(streams, "-- no proof or counterexample found with bound %d\n",
                         static_cast<int>(bound));
  StreamMgr_flush_streams(streams);
}

Trace_ptr ic3_aiger_check_property_lib(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                       BddEnc_ptr enc, Ic3AigerPreInitCallback pre_init,
                                       void* pre_data, Ic3AigerResultCallback result_cb,
                                       void* result_data) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Builds the machine on first need; the second look tells whether that worked.
  if (Prop_get_bool_sexp_fsm(prop) == nullptr) Prop_compute_ground_sexp_fsm(env, prop);
  BoolSexpFsm_ptr fsm = Prop_get_bool_sexp_fsm(prop);
  if (fsm == nullptr) {
    StreamMgr_print_error(streams, "The Boolean model of the property has not been built\n");
    return nullptr;
  }
  BeFsm_ptr be_fsm = Prop_get_be_fsm(prop);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));

  ConverterOwner conv(Smv2Aig_create(enc, fsm));
  Smv2Aig_set_property(conv.get(), prop);
  aiger* aig = Smv2Aig_get_aiger_manager(conv.get());

  // Declared after the converter, so the handle is deleted first: the AIGER record it is loaded
  // from comes from the converter and has to outlive it.
  HandleOwner h;
  if (pre_init != nullptr) pre_init(conv.get(), &h.handle, 0, pre_data);
  if (tenic3_init(h.handle, aig) != 0) {
    StreamMgr_print_output(streams, "The algorithm terminated with an error\n");
    StreamMgr_flush_streams(streams);
    return nullptr;
  }
  // A non-zero answer means that the back end was refused; minisat is then the fallback.
  if (tenic3_setopt(h.handle, "-s", "cadical") != 0) tenic3_setopt(h.handle, "-s", "minisat");
  for (const auto& [name, value] : ic3_aiger_option_words(opts))
    tenic3_setopt(h.handle, name.c_str(), value.c_str());
  tenic3_set_search_bound_callback(h.handle, ic3_aiger_print_bound, env);
  const int result = tenic3_prove(h.handle, 0);
  // Comes before the verdict is handled, so statistics also appear for undecided runs and for runs
  // with a result callback.
  if (opts->verbosity > 0) print_stats(streams, h.handle);

  // The callback sees the converter and the handle while both are still alive; they are released
  // when this function returns.
  if (result_cb != nullptr) {
    result_cb(conv.get(), &h.handle, result, result_data);
    return nullptr;
  }
  switch (result) {
  case TENIC3_HOLDS:
    Prop_set_status(prop, Prop_True);
    return nullptr;
  case TENIC3_UNDECIDED:
    StreamMgr_print_output(streams, "Maximum bound reached\n");
    StreamMgr_flush_streams(streams);
    Prop_set_status(prop, Prop_Unchecked);
    return nullptr;
  case TENIC3_VIOLATED: {
    Prop_set_status(prop, Prop_False);
    // The status is already Prop_False at this point, so a run without a trace, by option or for
    // lack of a witness, still reports the violation.
    if (!opts->counter_examples) return nullptr;
    int* witness = tenic3_witness(h.handle);
    if (witness == nullptr) return nullptr;
    Trace_ptr trace =
        ic3_aiger_create_trace(env, witness, opts, aiger_is_reencoded(aig) != 0, bool_enc,
                               conv.get(), be_fsm, TesselEnv_exprs(env), TesselEnv_traces(env));
    tenic3_free(witness);
    // The property stores the manager's index plus one: index 0 is kept as 1.
    Prop_set_trace(prop, TraceMgr_register_trace(TesselEnv_traces(env), trace) + 1);
    return trace;
  }
  default:
    StreamMgr_print_output(streams, "The algorithm terminated with an error\n");
    StreamMgr_flush_streams(streams);
    return nullptr;
  }
}

Trace_ptr Ic3_aiger_check_invar_property_lib_extended(TesselEnv_ptr env, Prop_ptr prop,
                                                      Ic3Tenic3Opts* opts, BddEnc_ptr enc,
                                                      Ic3AigerPreInitCallback pre_init,
                                                      void* pre_data, Ic3AigerResultCallback result,
                                                      void* result_data) {
  return ic3_aiger_check_property_lib(env, prop, opts, enc, pre_init, pre_data, result,
                                      result_data);
}

Trace_ptr Ic3_aiger_check_invar_property_lib(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                             BddEnc_ptr enc) {
  return runner(env, prop, opts, enc);
}

Trace_ptr Ic3_aiger_check_ltl_property_lib(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                           BddEnc_ptr enc) {
  return runner(env, prop, opts, enc);
}

int Ic3_aiger_check_invar_properties_lib(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                         Ic3Tenic3Opts* opts, BddEnc_ptr enc) {
  each_unchecked(env, props, opts, enc, runner);
  return 0;
}

int Ic3_aiger_check_invar_properties_portfolio(TesselEnv_ptr env,
                                               const std::vector<Prop_ptr>& props,
                                               Ic3Tenic3Opts* opts, BddEnc_ptr enc) {
  each_unchecked(env, props, opts, enc, Ic3_aiger_check_property_portfolio);
  return 0;
}

int Ic3_aiger_check_ltl_properties_lib(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                       Ic3Tenic3Opts* opts, BddEnc_ptr enc) {
  if (opts->ltl) {
    each_unchecked(env, props, opts, enc, runner);
  } else {
    ic3_check_properties_as_invar(env, props, opts, runner, enc, false, true);
  }
  return 0;
}

int Ic3_aiger_check_ltl_properties_portfolio(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                             Ic3Tenic3Opts* opts, BddEnc_ptr enc) {
  if (opts->ltl) {
    each_unchecked(env, props, opts, enc, Ic3_aiger_check_property_portfolio);
  } else {
    ic3_check_properties_as_invar(env, props, opts, Ic3_aiger_check_property_portfolio, enc, false,
                                  true);
  }
  return 0;
}

int Ic3_check_properties_as_invar_lib(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                      Ic3Tenic3Opts* opts, BddEnc_ptr enc, bool pattern) {
  ic3_check_properties_as_invar(env, props, opts, runner, enc, pattern, false);
  return 0;
}

int Ic3_check_properties_as_invar_portfolio(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                            Ic3Tenic3Opts* opts, BddEnc_ptr enc, bool pattern) {
  ic3_check_properties_as_invar(env, props, opts, Ic3_aiger_check_property_portfolio, enc, pattern,
                                false);
  return 0;
}

void ic3_check_properties_as_invar(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                   Ic3Tenic3Opts* opts, Ic3AigerChecker checker, BddEnc_ptr enc,
                                   bool pattern, bool finite) {
  for (Prop_ptr prop : props) {
    if (Prop_get_status(prop) != Prop_Unchecked) continue;
    const Prop_Type type = Prop_get_type(prop);
    if (type == Prop_Invar) {
      checker(env, prop, opts, enc);
      continue;
    }
    if (type != Prop_Ltl) {
      print_prop_error(env, prop, "\" is neither LTL nor INVARSPEC. Skipping it.\n");
      continue;
    }
    Prop_compute_ground_sexp_fsm(env, prop);
    // Declared so that the converter goes before the rewriter.
    RewriterOwner rw(
        Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                             pattern ? WFF_REWRITER_LTL_2_INVAR : WFF_REWRITER_REWRITE_INPUT_NEXT,
                             FSM_TYPE_BOOL_SEXP, enc));
    Prop_ptr rewritten = Prop_Rewriter_rewrite(rw.get());
    Ltl2InvarOwner conv;
    Prop_ptr invar = rewritten;
    if (pattern) {
      Prop_compute_ground_sexp_fsm(env, rewritten);
    } else {
      conv.reset(Ltl2Invar_create(env, nullptr, rewritten, finite ? 0 : 1, 1));
      Ltl2Invar_generate_inner_menc(conv.get(), enc);
      invar = Ltl2Invar_ltl2invar(conv.get());
    }
    // Whether the conversion worked is read off the type of its result. On the way out through
    // `continue` the owners still release the converter and then the rewriter.
    if (Prop_get_type(invar) != Prop_Invar) {
      print_prop_error(env, prop,
                       pattern ? "\" cannot be converted into INVARSPEC. Skipping it.\n"
                               : "\" is not a safetyLTL property. Skipping it.\n");
      continue;
    }
    checker(env, invar, opts, enc);
    // The verdict travels back in two hops: here from the invariant to the rewritten property,
    // then from there to `prop` when `rw` is released. With `pattern` the rewritten property was
    // checked itself, so the second hop is enough.
    if (conv != nullptr) Ltl2Invar_update_original_property(conv.get());
  }
}
