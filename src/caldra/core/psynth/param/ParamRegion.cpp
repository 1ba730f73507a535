// The engine dispatch of parameter synthesis and the parametric IC3 run of
// the SMT IC3 engine: the parameters become engine parameters, the engine
// proves the invariant for the region it synthesises, and its witness (the
// region term) comes back through the result callback as an expression.
// The bounded region search and the AIG parametric engine are not part of
// this build; those engine numbers fail with their reason.
#include "caldra/core/psynth/param/ParamRegion.h"

#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include "qrx/api/quorix.h"

#include <string>

namespace {

// What one IC3 run shares with its callbacks.
struct ParamRun {
  TesselEnv_ptr env;
  const std::vector<node_ptr>* params;
  ParamConfig config;
  node_ptr region = Nil; // Nil until a result arrives
  bool failed = false;   // the engine answered neither holds nor violated
  QrxEnc_ptr enc = nullptr;
};

void print_failure(TesselEnv_ptr env, const char* reason) {
  StreamMgr_print_error(TesselEnv_streams(env), "Parameter synthesis failure: %s\n", reason);
}

// The conjuncts of a conjunction, left to right.
void split_conjuncts(node_ptr e, std::vector<node_ptr>& out) {
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n != Nil && node_get_type(n) == AND) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
}

int smt_region_adapter(qrx_term region, void* data) {
  auto* run = static_cast<ParamRun*>(data);
  if (run->config.on_region == nullptr) return 1;
  node_ptr e = Wff2Nnf(run->env, QrxEnc_term_to_untimed_expr(run->enc, region));
  std::vector<node_ptr> cube;
  split_conjuncts(e, cube);
  return run->config.on_region(cube, run->config.user_data) ? 1 : 0;
}

int smt_progress_adapter(int value, void* data) {
  auto* run = static_cast<ParamRun*>(data);
  if (run->config.on_progress == nullptr) return 1;
  return run->config.on_progress(value, run->config.user_data) ? 1 : 0;
}

int smt_setup(qrx_ic3* engine, QrxEnc_ptr enc, int /*prop_index*/, void* data) {
  auto* run = static_cast<ParamRun*>(data);
  run->enc = enc;
  SymbTable_ptr st = TesselEnv_symb_table(run->env);
  bool all_bool = true;
  for (node_ptr p : *run->params) {
    if (qrx_ic3_add_param(*engine, QrxEnc_term_from_timed_var(enc, p, 0)) != 0) return -1;
    if (!SymbType_is_boolean(SymbTable_get_var_type(st, p))) all_bool = false;
  }
  const ParamConfig& c = run->config;
  const bool ok = qrx_ic3_setopt(*engine, "ic3param.param_blk_ptrace", "false") == 0 &&
                  qrx_ic3_setopt(*engine, "ic3param.param_minreg", "false") == 0 &&
                  qrx_ic3_setopt(*engine, "ic3param.param_monotonic",
                                 c.monotonicity == 2 ? "true" : "false") == 0 &&
                  (c.at_most < 0 || qrx_ic3_setopt(*engine, "ic3param.param_monotonic_atmost",
                                                   std::to_string(c.at_most).c_str()) == 0) &&
                  qrx_ic3_setopt(*engine, "ic3param.param_monotonic_layering",
                                 c.monotonicity != 0 && c.layering ? "true" : "false") == 0;
  if (!ok) return -1;
  if (get_verbose_level(TesselEnv_options(run->env)) > 1) qrx_ic3_set_verbosity(*engine, 1);
  if ((c.on_region != nullptr || c.on_progress != nullptr) &&
      qrx_ic3_set_param_region_callbacks(*engine, smt_region_adapter, smt_progress_adapter, run) !=
          0)
    return -1;
  if (qrx_ic3_init(*engine, all_bool ? 3 : 2) != 0) return -1;
  return 255;
}

int smt_result(qrx_ic3* engine, QrxEnc_ptr enc, int result, void* data) {
  auto* run = static_cast<ParamRun*>(data);
  ExprMgr_ptr em = TesselEnv_exprs(run->env);
  if (result == 0) {
    qrx_term* w = qrx_ic3_witness(*engine);
    if (w == nullptr || w[0] == nullptr) {
      qrx_free(w);
      run->failed = true;
      print_failure(run->env, qrx_ic3_last_error_message(*engine));
      return 1;
    }
    run->region = QrxEnc_term_to_untimed_expr(enc, w[0]);
    qrx_free(w);
    return 0;
  }
  if (result == 1) {
    run->region = ExprMgr_false(em);
    return 0;
  }
  run->failed = true;
  print_failure(run->env, qrx_ic3_last_error_message(*engine));
  return result;
}

} // namespace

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

node_ptr Param_compute_region_trace(TesselEnv_ptr env, Prop_ptr property, Trace_ptr trace,
                                    const std::vector<node_ptr>& params, ParamConfig config) {
  if (trace == nullptr) return Param_compute_region(env, property, params, config);
  print_failure(env, "regions along a trace need the bounded SMT search, which is not available");
  return Nil;
}

node_ptr param_ic3_compute_region(TesselEnv_ptr env, Prop_ptr, const std::vector<node_ptr>&,
                                  ParamConfig) {
  print_failure(env, "the AIG parametric IC3 engine is not available (use -i)");
  return Nil;
}

node_ptr param_bmc_ic3_compute_region(TesselEnv_ptr env, Prop_ptr, const std::vector<node_ptr>&,
                                      ParamConfig) {
  print_failure(env, "the AIG parametric IC3 engine is not available (use -i)");
  return Nil;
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
  opts.counter_examples = false;
  ParamRun run{env, &params, config};
  const int code = Ic3_smt_check_invar_property_extended(env, property, &opts, smt_setup, &run,
                                                         smt_result, &run);
  if (code != 0 || run.failed) return Nil;
  return run.region;
}

node_ptr param_compute_region_bmc_ltl(TesselEnv_ptr env, Prop_ptr, const std::vector<node_ptr>&,
                                      int, bool, ParamConfig) {
  print_failure(env, "the bounded region search is not available");
  return Nil;
}

node_ptr param_compute_region_bmc_klive_ltl(TesselEnv_ptr env, Prop_ptr,
                                            const std::vector<node_ptr>&, int, bool, ParamConfig) {
  print_failure(env, "the bounded region search is not available");
  return Nil;
}

void get_sub_formulas(TesselEnv_ptr env, node_ptr formula, std::vector<node_ptr>& list,
                      int node_type) {
  (void)env;
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    const int t = node_get_type(n);
    if (t == node_type) {
      list.push_back(n);
      continue;
    }
    if (t == ATOM || t == DOT || t == ARRAY || t == NUMBER || t == TRUEEXP || t == FALSEEXP ||
        t == BIT)
      continue;
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
}
