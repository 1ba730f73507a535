// The timed checks: each property is untimed into a layer of its own,
// checked on the untimed model by the SMT IC3 engine, SMT BMC or the K-zeno
// check, and a false verdict's counterexample is carried back as a timed
// trace registered in the main trace manager. Properties whose machines
// belong to other hierarchies are checked with translators of their own.
#include "caldra/core/time/TimePkg.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/enc/QrxEncTempLayer.h"
#include "caldra/core/time/TimedTraceExecutors.h"
#include "caldra/core/time/untime/TranslateUntime.h"
#include "caldra/core/time/untime/DivergingVars.h"
#include "caldra/core/time/untime/UntimeTraces.h"
#include "caldra/core/vidori/vidori.h"
#include "caldra/core/vidori/vidoriCheckZeno.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

enum class CheckKind { Invar, Ltl };

struct CheckRequest {
  CheckKind kind;
  int k;
  bool abstraction;
  bool use_bmc;
};

// The layer of one translated property and the translated property: made
// for the check and given back on every way out, errors and interrupts
// included.
struct PropertyLayer {
  explicit PropertyLayer(TranslateUntime_ptr t)
      : denv(translate_untime_get_disc_env(t)),
        tmp(FlatHierarchy_get_symb_table(TranslateBase_get_dst_model(TRANSLATE_BASE(t))),
            Qrx_get_qrx_encoding(denv), UNTIME_MONITORS_LAYER),
        st(tmp.st), layer(tmp.layer) {}
  ~PropertyLayer() {
    if (translated != nullptr) Prop_destroy(translated);
  }
  PropertyLayer(const PropertyLayer&) = delete;
  PropertyLayer& operator=(const PropertyLayer&) = delete;

  void commit() { tmp.commit(); }

  TesselEnv_ptr denv;
  QrxEncTempLayer tmp;
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  Prop_ptr translated = nullptr; // owned
};

// The option that keeps SMT BMC from printing verdicts and traces, set for
// the duration of one check.
class QuietBmc {
public:
  explicit QuietBmc(TesselEnv_ptr denv) : opts(TesselEnv_options(denv)) {
    registered = OptsHandler_register_bool_option(opts, QRX_BMC_SHOW_TRACE_OPTION, false, false);
  }
  ~QuietBmc() {
    if (registered) OptsHandler_unregister_option(opts, QRX_BMC_SHOW_TRACE_OPTION);
  }
  QuietBmc(const QuietBmc&) = delete;
  QuietBmc& operator=(const QuietBmc&) = delete;

private:
  OptsHandler_ptr opts;
  bool registered;
};

// Runs the engine on the translated property: 0 when it ran.
int run_invar_engine(TesselEnv_ptr denv, Prop_ptr translated, const CheckRequest& req,
                     Ic3Qrxic3Opts* opts) {
  if (req.use_bmc) {
    QuietBmc quiet(denv);
    return Quorix_bmc_check_invar(denv, translated, req.k, 1, QRX_BMC_INVAR_FALSIFICATION, true,
                                  false, false, QRX_BMC_DUMP_NONE, nullptr);
  }
  return Ic3_smt_check_invar_property(denv, translated, opts, nullptr, nullptr);
}

// The diverging-symbols map of one LTL check, its lists given back on every
// way out.
struct OwnedDivergingMap : DivergingVarsMap {
  OwnedDivergingMap() = default;
  ~OwnedDivergingMap() { clear(); }
  OwnedDivergingMap(const OwnedDivergingMap&) = delete;
  OwnedDivergingMap& operator=(const OwnedDivergingMap&) = delete;
};

// The K-zeno check of the translated property over the translator's
// diverging symbols, those of the property's layer and the thresholds the
// property compares them with; the symbols found diverging in the
// counterexample go to trace_diverging.
int run_ltl_engine(TesselEnv_ptr env, TranslateUntime_ptr t, const PropertyLayer& pl,
                   const CheckRequest& req, DivergingVarsWalker* walker,
                   NodeList_ptr trace_diverging) {
  TesselEnv_ptr denv = pl.denv;
  OwnedDivergingMap map;
  for (const auto& [symbol, conditions] : t->diverging_vars.entries)
    map.entries.emplace_back(symbol, NodeList_copy(conditions));
  SymbLayerIter it;
  SYMB_LAYER_FOREACH(pl.layer, it, STT_VAR) {
    node_ptr v = SymbLayer_iter_get_symbol(pl.layer, &it);
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(pl.st, v))) (void)map.list_of(v);
  }
  collect_diverging_vars(walker, &map, Prop_get_expr(pl.translated));
  node_ptr truth = ExprMgr_true(TesselEnv_exprs(denv));
  for (const auto& [symbol, conditions] : map.entries)
    if (NodeList_get_length(conditions) == 0) NodeList_append(conditions, truth);
  const bool chatty = opt_verbose_level_gt(TesselEnv_options(env), 4);
  if (chatty) log_diverging_vars_map(denv, &map, 0);

  VidoriZenoOpts opts;
  VidoriZenoOpts_init(&opts, denv);
  opts.compute_cex = true;
  opts.bmc_max_k = req.k;
  opts.use_bmc = req.use_bmc;
  opts.time_var = caldra_translate_untime_get_time_var(t);
  opts.bmc_lockstep = true;
  opts.k_zeno_max_k = req.k;
  const int r = vidori_check_ltl_property_kzeno_diverging_vars(denv, pl.translated, nullptr,
                                                               &map.entries, trace_diverging, opts);
  if (chatty) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, "trace diverging variables:\n");
    for (ListIter_ptr l = NodeList_get_first_iter(trace_diverging); !ListIter_is_end(l);
         l = ListIter_get_next(l))
      Logger_nlog(logger, TesselEnv_wff_printer(denv), "\t%N\n",
                  NodeList_get_elem_at(trace_diverging, l));
  }
  return r;
}

// Brings the verdict of the translated property back to the property: the
// status, the number and, for a false one, the counterexample as a timed
// trace registered in the main trace manager.
void copy_verdict(TesselEnv_ptr env, TranslateUntime_ptr t, Prop_ptr translated, Prop_ptr prop,
                  NodeList_ptr diverging) {
  Prop_set_status(prop, Prop_get_status(translated));
  Prop_set_number(prop, Prop_get_number(translated));
  Prop_set_trace(prop, 0); // a trace of an earlier check no longer applies
  if (Prop_get_status(translated) != Prop_False || Prop_get_trace(translated) <= 0) return;
  TesselEnv_ptr denv = translate_untime_get_disc_env(t);
  Trace_ptr cex =
      TraceMgr_get_trace_at_index(TesselEnv_traces(denv), Prop_get_trace(translated) - 1);
  InfiniteTrace_ptr lasso = caldra_translate_untime_build_infinite_trace(t, cex, diverging);
  Trace_ptr back = TranslateBase_trans_trace(TRANSLATE_BASE(t), TRACE(lasso));
  Trace_destroy(TRACE(lasso));
  TraceMgr_register_trace(TesselEnv_traces(env), back);
  Prop_set_trace(prop, Trace_get_id(back));
}

// Checks the properties in order with one translator: 0 when the engine ran
// for each, else the engine's result at the first that failed.
int check_group(TesselEnv_ptr env, TranslateUntime_ptr t, const std::vector<Prop_ptr>& props,
                const CheckRequest& req) {
  TesselEnv_ptr denv = translate_untime_get_disc_env(t);
  Ic3Qrxic3Opts opts;
  Ic3_qrxic3_opts_init_invar(&opts, denv);
  opts.max_frames = req.k;
  opts.abstraction = req.abstraction;
  DivergingVarsWalker walker(denv);
  for (Prop_ptr prop : props) {
    PropertyLayer pl(t);
    pl.translated = TranslateBase_trans_property(TRANSLATE_BASE(t), prop, pl.layer);
    pl.commit();
    std::unique_ptr<NodeList, void (*)(NodeList_ptr)> diverging(NodeList_create(),
                                                                NodeList_destroy);
    const int r = req.kind == CheckKind::Invar
                      ? run_invar_engine(denv, pl.translated, req, &opts)
                      : run_ltl_engine(env, t, pl, req, &walker, diverging.get());
    if (r != 0) {
      if (req.kind == CheckKind::Invar && !req.abstraction) {
        SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(denv, pl.translated);
        if (!Ic3_smt_check_theory_fsm_constraints(denv, fsm, &opts, false))
          StreamMgr_print_error(TesselEnv_streams(env), "Try with abstraction enabled `-a 1`\n");
      }
      return r;
    }
    copy_verdict(env, t, pl.translated, prop, diverging.get());
  }
  return 0;
}

// The translator of another hierarchy, destroyed with its executors.
struct GroupTranslator {
  TesselEnv_ptr env;
  TranslateUntime_ptr t;
  ~GroupTranslator() {
    time_pkg_unregister_executors(env);
    TranslateUntime_destroy(t);
  }
};

int check_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                     const CheckRequest& req) {
  // The groups, in the order their hierarchies first occur.
  std::vector<Prop_ptr> main_group;
  std::vector<std::pair<FlatHierarchy_ptr, std::vector<Prop_ptr>>> groups;
  SexpFsm_ptr main_fsm = TesselEnv_has_value(env, ENV_SEXP_FSM) ? TesselEnv_sexp_fsm(env) : nullptr;
  for (Prop_ptr p : props) {
    SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(p);
    if (fsm == nullptr || fsm == main_fsm) {
      main_group.push_back(p);
      continue;
    }
    FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
    auto g = groups.begin();
    while (g != groups.end() && g->first != fh)
      ++g;
    if (g == groups.end()) g = groups.insert(groups.end(), {fh, {}});
    g->second.push_back(p);
  }
  int r = 0;
  if (!main_group.empty()) {
    TranslateUntime_ptr t = TimePkg_get_translator(env);
    r = t != nullptr ? check_group(env, t, main_group, req) : 1;
  }
  for (auto g = groups.begin(); r == 0 && g != groups.end(); ++g) {
    GroupTranslator gt{env, TranslateUntime_create(env, g->first)};
    FlatHierarchy_ptr dst = nullptr;
    if (ErrorMgr_protect(TesselEnv_errors(env),
                         [&] { dst = TranslateBase_get_dst_model(TRANSLATE_BASE(gt.t)); }) != 0 ||
        dst == nullptr) {
      r = 1;
      break;
    }
    time_pkg_register_executors(env, gt.t);
    r = check_group(env, gt.t, g->second, req);
  }
  // The executors of the main translator are current again.
  if (!groups.empty() && TimePkg_get_translator(env) != nullptr)
    time_pkg_register_executors(env, TimePkg_get_translator(env));
  return r;
}

} // namespace

int TimePkg_check_invar_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props, int k,
                                   bool abstraction, bool use_bmc) {
  return check_properties(env, props, {CheckKind::Invar, k, abstraction, use_bmc});
}

int TimePkg_check_ltl_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props, int k,
                                 bool use_bmc) {
  return check_properties(env, props, {CheckKind::Ltl, k, true, use_bmc});
}

void time_pkg_register_executors(TesselEnv_ptr env, TranslateUntime_ptr translator) {
  TraceMgr_ptr tm = TesselEnv_traces(env);
  TraceMgr_register_complete_trace_executor(tm, "timed", "Timed SMT complete trace execution",
                                            TimedCompleteTraceExecutor_create(translator));
  TraceMgr_register_partial_trace_executor(tm, "timed",
                                           "Timed SMT partial trace execution (no restart)",
                                           TimedPartialTraceExecutor_create(translator, 0));
  TraceMgr_register_partial_trace_executor(tm, "timed_r",
                                           "Timed SMT partial trace execution (restart)",
                                           TimedPartialTraceExecutor_create(translator, 1));
}

void time_pkg_unregister_executors(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, ENV_TRACE_MGR)) return;
  TraceMgr_ptr tm = TesselEnv_traces(env);
  TraceMgr_unregister_complete_trace_executor(tm, "timed");
  TraceMgr_unregister_partial_trace_executor(tm, "timed");
  TraceMgr_unregister_partial_trace_executor(tm, "timed_r");
}
