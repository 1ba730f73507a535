// The engine dispatch of parameter synthesis and the parametric IC3 run of
// the SMT IC3 engine: the parameters become engine parameters, the engine
// proves the invariant for the region it synthesises, and its witness (the
// region term) comes back through the result callback as an expression.
// The AIG engine proves the invariant of the property's Boolean machine,
// converted to AIGER, with the parameters given as latch numbers; its
// witness is the safe region as clauses over the parameter latches. The
// bounded searches live in ParamBmcSearch.cpp.
#include "caldra/core/psynth/param/ParamEnumInt.h"

#include "caldra/core/aig/Smv2Aig.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include "qrx/api/quorix.h"
#include "tenic3/api/tenic3.h"

#include <memory>
#include <string>

namespace {

// What one IC3 run shares with its callbacks.
struct ParamRun {
  TesselEnv_ptr env;
  const std::vector<node_ptr>* params;
  ParamConfig config;
  // Nil and FALSE differ: Nil means no answer, FALSE means that the engine answered and no
  // valuation is good.
  node_ptr region = Nil; // Nil until a result arrives
  bool failed = false;   // the engine answered neither holds nor violated
  // Filled in by smt_setup, since the region adapter receives bare solver terms and needs the
  // encoding to translate them.
  QrxEnc_ptr enc = nullptr;
};

void print_failure(TesselEnv_ptr env, const char* reason) {
  StreamMgr_print_error(TesselEnv_streams(env), "Parameter synthesis failure: %s\n", reason);
}

// Hands a region to the user's callback as a list of conjuncts. The callbacks are registered
// together if either is set, so each adapter has to cope with its own being null; 1, the same
// answer as a callback that returns true, is given then.
int smt_region_adapter(qrx_term region, void* data) {
  auto* run = static_cast<ParamRun*>(data);
  if (run->config.on_region == nullptr) return 1;
  // Negation normal form brings out conjunctions hidden under a negation: !(a | b) becomes !a & !b
  // and is passed on as the two entries !a and !b instead of one.
  node_ptr e = Wff2Nnf(run->env, QrxEnc_term_to_untimed_expr(run->enc, region));
  std::vector<node_ptr> cube;
  split_operands(e, AND, cube);
  return run->config.on_region(cube, run->config.user_data) ? 1 : 0;
}

int smt_progress_adapter(int value, void* data) {
  auto* run = static_cast<ParamRun*>(data);
  if (run->config.on_progress == nullptr) return 1;
  return run->config.on_progress(value, run->config.user_data) ? 1 : 0;
}

// Configures the engine before it runs: parameters first, then options and callbacks, and the
// initialisation last. Each refused step marks the run as failed and returns -1, which smt_result
// and the caller rely on to discard whatever follows.
int smt_setup(qrx_ic3* engine, QrxEnc_ptr enc, int /*prop_index*/, void* data) {
  auto* run = static_cast<ParamRun*>(data);
  run->enc = enc;
  SymbTable_ptr st = TesselEnv_symb_table(run->env);
  // A refusal fails the run: the engine the front end would set up instead
  // proves without parameters, and its witness is no region.
  auto refuse = [&] {
    run->failed = true;
    print_failure(run->env, qrx_ic3_last_error_message(*engine));
    return -1;
  };
  bool all_bool = true;
  for (node_ptr p : *run->params) {
    // Parameters keep their value along a path, so the term at time 0 stands for the parameter at
    // all times.
    if (qrx_ic3_add_param(*engine, QrxEnc_term_from_timed_var(enc, p, 0)) != 0) return refuse();
    if (!SymbType_is_boolean(SymbTable_get_var_type(st, p))) all_bool = false;
  }
  const ParamConfig& c = run->config;
  // The chain stops at the first refused option, so the message printed by refuse belongs to that
  // option. A negative at_most means no limit, and the option is then not set at all.
  const bool ok = qrx_ic3_setopt(*engine, "ic3param.param_blk_ptrace", "false") == 0 &&
                  qrx_ic3_setopt(*engine, "ic3param.param_minreg", "false") == 0 &&
                  qrx_ic3_setopt(*engine, "ic3param.param_monotonic",
                                 c.monotonicity == 2 ? "true" : "false") == 0 &&
                  (c.at_most < 0 || qrx_ic3_setopt(*engine, "ic3param.param_monotonic_atmost",
                                                   std::to_string(c.at_most).c_str()) == 0) &&
                  qrx_ic3_setopt(*engine, "ic3param.param_monotonic_layering",
                                 c.monotonicity != 0 && c.layering ? "true" : "false") == 0;
  if (!ok) return refuse();
  if (get_verbose_level(TesselEnv_options(run->env)) > 1) qrx_ic3_set_verbosity(*engine, 1);
  if ((c.on_region != nullptr || c.on_progress != nullptr) &&
      qrx_ic3_set_param_region_callbacks(*engine, smt_region_adapter, smt_progress_adapter, run) !=
          0)
    return refuse();
  // A single parameter that is not Boolean moves the whole run from the PARAM_IA mode to the PARAM
  // mode.
  if (qrx_ic3_init(*engine, all_bool ? QRX_IC3_MODE_PARAM_IA : QRX_IC3_MODE_PARAM) != 0)
    return refuse();
  return IC3_SMT_SETUP_INITIALISED;
}

// Turns the engine's verdict into run->region: the witness when the property holds, FALSE when it
// is violated, and Nil with failed set otherwise.
int smt_result(qrx_ic3* engine, QrxEnc_ptr enc, int result, void* data) {
  auto* run = static_cast<ParamRun*>(data);
  ExprMgr_ptr em = TesselEnv_exprs(run->env);
  // Returns 0 although there is no region; the refusal has been printed already, and
  // param_ic3_smt_compute_region sees it in failed.
  if (run->failed) return 0; // the set-up was refused: no region
  if (result == QRX_IC3_HOLDS) {
    qrx_term* w = qrx_ic3_witness(*engine);
    // A missing array and an empty one are both failures: the region is the first term.
    if (w == nullptr || w[0] == nullptr) {
      qrx_free(w);
      run->failed = true;
      print_failure(run->env, qrx_ic3_last_error_message(*engine));
      return 1;
    }
    // Translated before the array that holds the term is released.
    run->region = QrxEnc_term_to_untimed_expr(enc, w[0]);
    qrx_free(w);
    return 0;
  }
  if (result == QRX_IC3_VIOLATED) {
    run->region = ExprMgr_false(em);
    return 0;
  }
  run->failed = true;
  print_failure(run->env, qrx_ic3_last_error_message(*engine));
  return result;
}

// What an AIG run shares with its callbacks.
struct AigRun {
  TesselEnv_ptr env;
  const ParamConfig* config;
  // Borrowed from aig_compute_region, which owns the converter for the whole run.
  Smv2Aig_ptr conv;
  bool reencoded;
};

// The model literal of an AIGER literal: its variable, negated when odd.
node_ptr aig_literal(const AigRun& run, int lit) {
  // AIGER keeps the sign in the lowest bit: for literal 7 the variable is looked up under 6 and
  // then negated, while 6 gives the variable itself.
  node_ptr v = Smv2Aig_lit_to_var(run.conv, static_cast<unsigned>(lit) & ~1u, run.reencoded);
  if (v == Nil) return Nil;
  return (lit & 1) != 0 ? ExprMgr_not(TesselEnv_exprs(run.env), v) : v;
}

// The literals end with a 0, and each becomes one entry of the cube. As with the SMT adapters, a
// null callback answers 1.
int aig_region_adapter(int* lits, void* data) {
  auto* run = static_cast<AigRun*>(data);
  if (run->config->on_region == nullptr) return 1;
  std::vector<node_ptr> cube;
  for (int i = 0; lits[i] != 0; ++i)
    cube.push_back(aig_literal(*run, lits[i]));
  return run->config->on_region(cube, run->config->user_data) ? 1 : 0;
}

int aig_progress_adapter(unsigned layer, void* data) {
  auto* run = static_cast<AigRun*>(data);
  if (run->config->on_progress == nullptr) return 1;
  return run->config->on_progress(static_cast<int>(layer), run->config->user_data) ? 1 : 0;
}

// The region of a witness: the conjunction of its clauses (0-ended runs,
// the list ended by an empty run; a run of the single literal 1 is TRUE).
node_ptr aig_region(const AigRun& run, const int* w) {
  ExprMgr_ptr em = TesselEnv_exprs(run.env);
  node_ptr region = ExprMgr_true(em);
  for (std::size_t i = 0; w[i] != 0;) {
    node_ptr clause = ExprMgr_false(em);
    for (; w[i] != 0; ++i) {
      if (w[i] == 1) {
        // The loop still runs on to the 0 that ends the clause; further literals cannot change a
        // clause that is TRUE already.
        clause = ExprMgr_true(em);
        continue;
      }
      node_ptr l = aig_literal(run, w[i]);
      // One literal without a variable voids the whole region: leaving it out would silently give
      // a different one.
      if (l == Nil) return Nil;
      clause = ExprMgr_or(em, clause, l);
    }
    // Steps over the 0 that ends the clause, so that the outer test looks at the first literal of
    // the next clause or at the closing 0.
    ++i;
    region = ExprMgr_and(em, region, clause);
  }
  return region;
}

struct Tenic3Release {
  void operator()(tenic3_t* h) const { tenic3_delete(h); }
};

// Converts the property's Boolean machine to AIGER, runs the named engine on it and translates the
// witness back. Returns Nil when there is no answer, FALSE when the property is violated whatever
// the parameters are, and the region otherwise.
node_ptr aig_compute_region(TesselEnv_ptr env, Prop_ptr property,
                            const std::vector<node_ptr>& params, const ParamConfig& config,
                            const char* engine_name) {
  if (Prop_get_type(property) != Prop_Invar || !config.universal) {
    print_failure(env, "the AIG parametric IC3 engine needs a universal invariant property");
    return Nil;
  }
  BoolSexpFsm_ptr fsm = Prop_get_bool_sexp_fsm(property);
  // A property without a machine of its own, as opposed to the one get_region_with_ic3 builds,
  // uses the environment's Boolean machine.
  if (fsm == nullptr) fsm = static_cast<BoolSexpFsm_ptr>(TesselEnv_get_value(env, ENV_BOOL_FSM));
  if (fsm == nullptr) {
    print_failure(env, "the Boolean model was not built");
    return Nil;
  }
  std::unique_ptr<Smv2Aig, void (*)(Smv2Aig_ptr)> conv(Smv2Aig_create(TesselEnv_bdd_enc(env), fsm),
                                                       Smv2Aig_destroy);
  Smv2Aig_set_property(conv.get(), property);
  aiger* aig = Smv2Aig_get_aiger_manager(conv.get());
  std::string list;
  for (node_ptr p : params) {
    const unsigned lit = Smv2Aig_var_to_lit(conv.get(), p);
    // Literal 0 is the constant false in AIGER, so it cannot stand for a latch.
    if (lit == 0) {
      print_failure(env, "a parameter has no latch in the AIG model");
      return Nil;
    }
    // The engine expects variable numbers, not literals: literals 14 and 18 give the list "7 9 ".
    list += std::to_string(lit / 2) + " ";
  }
  // Declared after the converter and so destroyed before it: the engine was initialised from the
  // converter's AIGER manager.
  std::unique_ptr<tenic3_t, Tenic3Release> h(tenic3_new());
  if (h == nullptr || tenic3_init(h.get(), aig) != 0) {
    // Without a handle there is no engine to ask for a message.
    print_failure(env, h == nullptr ? "the AIG engine could not be created"
                                    : tenic3_last_error_message(h.get()));
    return Nil;
  }
  // The callbacks get the address of this object, so it has to live until the proof has ended.
  AigRun run{env, &config, conv.get(), aiger_is_reencoded(aig) != 0};
  const int bound = OptsHandler_get_int_option_value(TesselEnv_options(env), "bmc_length");
  auto set = [&](const char* name, const std::string& value) {
    return tenic3_setopt(h.get(), name, value.c_str()) == 0;
  };
  // Once an option is refused the remaining ones are skipped, which keeps the engine's last error
  // message that of the refused option.
  bool ok = set("-a", engine_name) && set("-paramic3-params-list", list);
  if (config.monotonicity == 2)
    // -1 is "no bound" to the engine too: the value is passed signed.
    ok = ok && set("-paramic3-monotonic", "1") && set("-paramic3-monotonic-layering", "1") &&
         set("-paramic3-monotonic-atmost", std::to_string(config.at_most));
  ok = ok && set("-parambmc-maxdepth", std::to_string(bound)) && set("-bmc-incr-unroll", "0") &&
       set("-u", "1");
  if (ok && get_verbose_level(TesselEnv_options(env)) > 1) ok = set("-v", "1");
  if (ok && (config.on_region != nullptr || config.on_progress != nullptr))
    ok = tenic3_set_param_region_callbacks(h.get(), aig_region_adapter, aig_progress_adapter,
                                           &run) == 0;
  if (!ok) {
    print_failure(env, tenic3_last_error_message(h.get()));
    return Nil;
  }
  // The region and progress callbacks are called from inside this call, before the final witness
  // is available.
  const int status = tenic3_prove(h.get(), 0);
  // A violation is an answer and not a failure: the region is empty, and no message is printed.
  if (status == TENIC3_VIOLATED) return ExprMgr_false(TesselEnv_exprs(env));
  if (status != TENIC3_HOLDS) {
    print_failure(env, tenic3_last_error_message(h.get()));
    return Nil;
  }
  int* w = tenic3_witness(h.get());
  if (w == nullptr) {
    print_failure(env, tenic3_last_error_message(h.get()));
    return Nil;
  }
  // The witness array belongs to this function, so it is translated first and then given back with
  // the engine's own release function.
  node_ptr region = aig_region(run, w);
  tenic3_free(w);
  return region;
}

} // namespace

// Works with an explicit stack, so long chains do not deepen the call stack. Operands are appended
// to out, which is not cleared. (a & b) & c and a & (b & c) both give a, b, c, and an expression
// of another type is its own single operand.
void split_operands(node_ptr e, int node_type, std::vector<node_ptr>& out) {
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n != Nil && node_get_type(n) == node_type) {
      // The right side is pushed first so that the left one is popped first, which keeps the order
      // from left to right.
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
}

// The defaults select the AIG IC3 engine for a universal region, with no monotonicity, no limit
// (-1) and no callbacks.
void Param_init_config(ParamConfig* config) {
  config->engine = 0;
  config->universal = true;
  config->monotonicity = 0;
  config->bmc_enabled = false;
  config->at_most = -1;
  config->complete_each_layer = false;
  config->layering = false;
  config->on_region = nullptr;
  config->on_progress = nullptr;
  config->user_data = nullptr;
}

// Engines 2 and 4 share one bounded search and engines 3 and 5 another, told apart by the flag
// before the configuration. The bound is read from the bmc_length option for all engines but
// handed on only to these searches.
node_ptr Param_compute_region(TesselEnv_ptr env, Prop_ptr property,
                              const std::vector<node_ptr>& params, ParamConfig config) {
  const int bound = OptsHandler_get_int_option_value(TesselEnv_options(env), "bmc_length");
  switch (config.engine) {
  case 0:
    return param_ic3_compute_region(env, property, params, config);
  case 1:
    return param_ic3_smt_compute_region(env, property, params, config);
  case 2:
    return param_compute_region_bmc_ltl(env, property, params, bound, false, config);
  case 3:
    // Engine 3 takes the AIG engine for invariants, unless each layer has to be completed; then,
    // and for other property types, it falls back to the bounded search.
    if (Prop_get_type(property) == Prop_Invar && !config.complete_each_layer)
      return param_bmc_ic3_compute_region(env, property, params, config);
    return param_compute_region_bmc_klive_ltl(env, property, params, bound, false, config);
  case 4:
    return param_compute_region_bmc_ltl(env, property, params, bound, true, config);
  case 5:
    return param_compute_region_bmc_klive_ltl(env, property, params, bound, true, config);
  default:
    print_failure(env, "unknown engine");
    return Nil;
  }
}

// Without a trace this is the plain computation with any engine. With one, only engine 5 is
// accepted, and the length of the trace takes the place of the bmc_length option as the bound.
node_ptr Param_compute_region_trace(TesselEnv_ptr env, Prop_ptr property, Trace_ptr trace,
                                    const std::vector<node_ptr>& params, ParamConfig config) {
  if (trace == nullptr) return Param_compute_region(env, property, params, config);
  if (config.engine != 5) {
    print_failure(env, "regions along a trace are searched by the bounded SMT engine only");
    return Nil;
  }
  return param_compute_region_bmc_ic3_trace_ltl(env, property, params, trace,
                                                Trace_get_length(trace), true, config);
}

// Differs from param_bmc_ic3_compute_region only in the engine name; the checks on property type
// and universality are made in aig_compute_region.
node_ptr param_ic3_compute_region(TesselEnv_ptr env, Prop_ptr property,
                                  const std::vector<node_ptr>& params, ParamConfig config) {
  return aig_compute_region(env, property, params, config, "paramic3");
}

node_ptr param_bmc_ic3_compute_region(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, ParamConfig config) {
  return aig_compute_region(env, property, params, config, "parambmcic3");
}

node_ptr param_ic3_smt_compute_region(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, ParamConfig config) {
  // The negation of an invariant is no invariant: the resolution negates an
  // existential problem's LTL formula before rewriting it and asks for a
  // universal region.
  if (Prop_get_type(property) != Prop_Invar || !config.universal) {
    print_failure(env, "the SMT parametric IC3 engine needs a universal invariant property");
    return Nil;
  }
  Ic3Qrxic3Opts opts;
  Ic3_qrxic3_opts_init_invar(&opts, env);
  // Only the region is wanted from this run, so no counterexample is asked for.
  opts.counter_examples = false;
  // Passed by address to both callbacks: smt_setup stores the encoding and any refusal in it, and
  // smt_result the region.
  ParamRun run{env, &params, config};
  const int code = Ic3_smt_check_invar_property_extended(env, property, &opts, smt_setup, &run,
                                                         smt_result, &run);
  // Both tests are needed: after a refused set-up smt_result returns 0, so the code alone does not
  // tell that the run failed.
  if (code != 0 || run.failed) return Nil;
  return run.region;
}

// Computes a region among the valuations that are not excluded yet and records the verdict on the
// property itself. The IC3 run works on a separate property with a restricted machine, so the
// given one keeps its machines.
node_ptr get_region_with_ic3(TesselEnv_ptr env, node_ptr excluded, Prop_ptr property,
                             const std::vector<node_ptr>& params, ParamConfig config) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  SexpFsm_ptr model = Prop_get_scalar_sexp_fsm(property);
  if (model == nullptr) model = TesselEnv_sexp_fsm(env);
  if (model == nullptr) {
    print_failure(env, "the model was not built");
    return Nil;
  }
  // The valuations outside excluded: a machine that starts and stays there,
  // in product with the property's.
  node_ptr allowed = ExprMgr_not(em, excluded);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  FlatHierarchy_set_init(fh, allowed);
  // The constraint is repeated as a state invariant, so it holds in every state and not just in
  // the initial ones; the transition relation can then be left at TRUE.
  FlatHierarchy_set_invar(fh, allowed);
  FlatHierarchy_set_trans(fh, ExprMgr_true(em));
  SexpFsm_ptr restricted = SexpFsm_create(fh, Set_MakeEmpty());
  FlatHierarchy_destroy(fh);
  // The product is stored in restricted; model is only the second operand and may be the
  // environment's shared machine.
  SexpFsm_apply_synchronous_product(restricted, model);
  // aig_compute_region works on a Boolean machine and would otherwise take the unrestricted one of
  // the environment.
  BoolSexpFsm_ptr boolean = BoolSexpFsm_create_from_scalar_fsm(restricted, TesselEnv_bdd_enc(env),
                                                               SymbTable_get_layer(st, "determ"));
  Prop_ptr run = Prop_create_partial(env, Prop_get_expr(property), Prop_get_type(property));
  Prop_set_scalar_sexp_fsm(run, restricted);
  Prop_set_bool_sexp_fsm(run, boolean);
  BoolSexpFsm_destroy(boolean);
  SexpFsm_destroy(restricted);
  node_ptr region = Nil;
  {
    // The inner scope bounds the silence: messages of the engine run, failures included, are
    // hidden below verbose level 1, and the streams are back before the function goes on.
    SilencedStreams quiet(env);
    region = aig_compute_region(env, run, params, config, "paramic3");
  }
  Prop_destroy(run);
  // Proved on a region, refuted everywhere, or no verdict.
  Prop_set_status(property, region == Nil                 ? Prop_Unchecked
                            : region == ExprMgr_false(em) ? Prop_False
                                                          : Prop_True);
  return region;
}

// Collects the outermost subformulas of the given type from left to right and appends them to
// list. A match is not searched further: for type AND, (a & (b & c)) | d yields the single entry a
// & (b & c).
void get_sub_formulas(TesselEnv_ptr env, node_ptr formula, std::vector<node_ptr>& list,
                      int node_type) {
  (void)env;
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    // Operators with one operand have Nil on the other side, which is dropped here.
    if (n == Nil) continue;
    const int t = node_get_type(n);
    // Tested before the leaf types, so a search for a leaf type such as NUMBER finds its nodes
    // too.
    if (t == node_type) {
      list.push_back(n);
      continue;
    }
    // Constants and identifiers end the descent: what lies below them is no formula, and for atoms
    // and numbers it is not even a node.
    if (t == ATOM || t == DOT || t == ARRAY || t == NUMBER || t == TRUEEXP || t == FALSEEXP ||
        t == BIT)
      continue;
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
}
