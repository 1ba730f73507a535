// The K-zeno LTL checks and the Zeno-state check (vidoriCheckZeno.h). A
// K-zeno check makes its factor variable in a temporary layer, builds the
// bound constraint "factor is the largest of 1 and the model's constants",
// and runs the SMT IC3 LTL front end with a set-up hook that tells the
// engine the time variable and the factor, adds the constraint to the
// engine's initial and transition formulas, sets the k-liveness options and
// initialises the engine.
#include "caldra/core/vidori/vidoriCheckZeno.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/vidori/vidoriLayer.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include "qrx/api/quorix.h"
#include "qrx/ic3/api/qrxic3.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace {

constexpr char KZENO_LAYER[] = "_kzeno_layer_";

// What the set-up hook hands to the engine, copied from the options except
// the factor and the constraint, which the check builds.
struct KzenoSetup {
  TesselEnv_ptr env;
  node_ptr time_var;
  node_ptr factor;
  node_ptr constraint;
  bool bmc_lockstep;
  int k_zeno_max_k;
  bool use_bmc;
  int bmc_max_k;
  const VidoriDivergingVars* diverging; // null in the plain check
  bool refused = false;                 // the engine refused the K-zeno constraint
};

bool verbose_above(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

bool is_numeric_constant(int type) {
  return type == NUMBER || type == NUMBER_FRAC || type == NUMBER_REAL || type == NUMBER_EXP;
}

// Nodes whose children hold no expression to look into.
bool is_opaque(int type) {
  switch (type) {
  case FAILURE:
  case TRUEEXP:
  case FALSEEXP:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case UWCONST:
  case SWCONST:
    return true;
  default:
    return type != TWODOTS && NodeType_operand_shape(type) == NodeShape::Leaf;
  }
}

// The numeric constants of the expressions in the order met, each once;
// with frozen_too, the frozen variables (the parameters) as well. The walk
// keeps its own stack: constraints may nest deeply.
class ConstantCollector {
public:
  ConstantCollector(SymbTable_ptr st, bool frozen_too) : st(st), frozen_too(frozen_too) {}
  void walk(node_ptr e) {
    std::vector<node_ptr> stack{e};
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == Nil) continue;
      const int type = node_get_type(n);
      if (is_numeric_constant(type)) {
        add(n);
        continue;
      }
      if (NodeType_operand_shape(type) == NodeShape::Name) {
        if (frozen_too && SymbTable_is_symbol_frozen_var(st, n)) add(n);
        continue;
      }
      if (is_opaque(type)) continue;
      // Right first, so that the left operand is met first.
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    }
  }
  std::vector<node_ptr> values;

private:
  void add(node_ptr n) {
    if (seen.insert(n).second) values.push_back(n);
  }
  SymbTable_ptr st;
  bool frozen_too;
  std::unordered_set<node_ptr> seen; // membership only; `values` keeps the order
};

// "factor is the largest of the values": 1 = factor for the 1 alone,
// otherwise the conjunction over i of ((AND over j != i of ei >= ej) -> ei =
// factor), passed through the solver so that its simplifications apply.
node_ptr bound_constraint(TesselEnv_ptr env, QrxEnc_ptr enc, SymbTable_ptr st,
                          const std::vector<node_ptr>& values, node_ptr factor) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  if (values.size() == 1) return ExprMgr_equal(em, values[0], factor, st);
  node_ptr all = ExprMgr_true(em);
  for (std::size_t i = 0; i < values.size(); ++i) {
    node_ptr largest = ExprMgr_true(em);
    for (std::size_t j = 0; j < values.size(); ++j)
      if (j != i) largest = ExprMgr_and(em, largest, ExprMgr_ge(em, values[i], values[j], st));
    all = ExprMgr_and(em, all,
                      ExprMgr_implies(em, largest, ExprMgr_equal(em, values[i], factor, st)));
  }
  return QrxEnc_term_to_untimed_expr(enc, QrxEnc_expr_to_term(enc, all));
}

// The operand of the constraint's top node that is not the factor.
node_ptr bound_value(node_ptr constraint, node_ptr factor) {
  return car(constraint) == factor ? cdr(constraint) : car(constraint);
}

// The engine is left uninitialised (and IC3_SMT_SETUP_INITIALISED keeps
// the front end from initialising it), so the proof stops at once instead
// of running without the constraint.
int refuse(KzenoSetup* s, qrx_ic3 engine) {
  s->refused = true;
  const char* message = qrx_ic3_last_error_message(engine);
  StreamMgr_print_error(TesselEnv_streams(s->env), "%s\n",
                        message != nullptr ? message : "the K-zeno constraint was refused");
  return IC3_SMT_SETUP_INITIALISED;
}

// The front end's set-up hook: diverging variables, K-zeno time variable,
// factor and constraint, k-liveness options, then the engine's start.
int kzeno_setup(qrx_ic3* engine_io, QrxEnc_ptr enc, int prop_index, void* data) {
  KzenoSetup* s = static_cast<KzenoSetup*>(data);
  qrx_ic3 engine = *engine_io;
  qrx_env qenv = QrxEnc_get_environment(enc);
  if (s->diverging != nullptr) {
    for (const auto& [var, preds] : *s->diverging) {
      std::vector<qrx_term> terms;
      for (ListIter_ptr it = NodeList_get_first_iter(preds); !ListIter_is_end(it);
           it = ListIter_get_next(it))
        terms.push_back(QrxEnc_expr_to_term(enc, NodeList_get_elem_at(preds, it)));
      qrx_ic3_add_diverging_var(engine, QrxEnc_expr_to_term(enc, var),
                                static_cast<unsigned>(terms.size()), terms.data());
    }
  }
  // A K-zeno constraint the engine does not take would leave the check to
  // count Zeno paths as counterexamples: the check fails instead.
  qrx_term time = s->time_var != Nil ? QrxEnc_term_from_timed_var(enc, s->time_var, 0) : nullptr;
  if (time == nullptr || qrx_ic3_set_kzeno_time_var(engine, time) != 0) return refuse(s, engine);
  if (qrx_ic3_set_kzeno_bound(engine, prop_index, QrxEnc_term_from_timed_var(enc, s->factor, 0)) !=
      0)
    return refuse(s, engine);
  qrx_term c = QrxEnc_expr_to_term(enc, s->constraint);
  qrx_term c_next = QrxEnc_expr_to_term(enc, ExprMgr_next(TesselEnv_exprs(s->env), s->constraint,
                                                          BaseEnc_get_symb_table(BASE_ENC(enc))));
  if (qrx_ic3_set_init(engine, qrx_make_and(qenv, qrx_ic3_get_init(engine), c)) != 0)
    return refuse(s, engine);
  if (qrx_ic3_set_trans(engine, qrx_make_and(qenv, qrx_ic3_get_trans(engine),
                                             qrx_make_and(qenv, c, c_next))) != 0)
    return refuse(s, engine);
  qrx_ic3_setopt(engine, "live.klive_use_bmc", s->bmc_lockstep ? "true" : "false");
  const int max_k = s->k_zeno_max_k >= 0 ? s->k_zeno_max_k : VIDORI_DEFAULT_KLIVE_MAX_K;
  qrx_ic3_setopt(engine, "live.klive_max_k", std::to_string(max_k).c_str());
  if (s->bmc_max_k > 0) qrx_ic3_setopt(engine, "bmc.max_k", std::to_string(s->bmc_max_k).c_str());
  const int code = qrx_ic3_init(engine, s->use_bmc ? QRX_IC3_MODE_BMC : QRX_IC3_MODE_IC3_IA);
  return code != 0 ? code : IC3_SMT_SETUP_INITIALISED;
}

int check_kzeno(TesselEnv_ptr env, Prop_ptr prop, node_ptr* bound_out,
                const VidoriDivergingVars* diverging, NodeList_ptr trace_vars,
                const VidoriZenoOpts& opts) {
  Ic3Qrxic3Opts ic3;
  Ic3_qrxic3_opts_init_ltl(&ic3, env);
  ic3.counter_examples = opts.compute_cex;
  ic3.verbosity = opts.verbosity;
  ic3.max_frames = 0;
  ic3.ltl_infinite_traces = true;

  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  VidoriTempLayer layer(enc, KZENO_LAYER, "factor");

  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  ConstantCollector constants(layer.st, diverging != nullptr);
  constants.walk(SexpFsm_get_init(fsm));
  constants.walk(SexpFsm_get_invar(fsm));
  constants.walk(SexpFsm_get_trans(fsm));
  constants.walk(Prop_get_expr_core(prop));
  std::vector<node_ptr> values = constants.values;
  node_ptr one = ExprMgr_number(TesselEnv_exprs(env), 1);
  if (std::find(values.begin(), values.end(), one) == values.end()) values.push_back(one);
  node_ptr constraint = bound_constraint(env, enc, layer.st, values, layer.var);
  if (bound_out != nullptr) *bound_out = bound_value(constraint, layer.var);

  KzenoSetup setup{env,          opts.time_var,     layer.var,
                   constraint,   opts.bmc_lockstep, opts.k_zeno_max_k,
                   opts.use_bmc, opts.bmc_max_k,    diverging};
  const int r = diverging != nullptr
                    ? Ic3_smt_check_ltl_property_diverging_vars(env, prop, &ic3, kzeno_setup,
                                                                &setup, trace_vars)
                    : Ic3_smt_check_ltl_property(env, prop, &ic3, kzeno_setup, &setup);
  if (setup.refused) {
    Prop_set_status(prop, Prop_Unchecked);
    Prop_set_trace(prop, 0);
    return r != 0 ? r : 1;
  }
  return r;
}

} // namespace

int vidori_check_ltl_property_kzeno(TesselEnv_ptr env, Prop_ptr prop, node_ptr* bound_out,
                                    VidoriZenoOpts opts) {
  return check_kzeno(env, prop, bound_out, nullptr, nullptr, opts);
}

int vidori_check_ltl_property_kzeno_diverging_vars(TesselEnv_ptr env, Prop_ptr prop,
                                                   node_ptr* bound_out,
                                                   const VidoriDivergingVars* diverging_vars,
                                                   NodeList_ptr trace_vars_out,
                                                   VidoriZenoOpts opts) {
  static const VidoriDivergingVars none;
  return check_kzeno(env, prop, bound_out, diverging_vars != nullptr ? diverging_vars : &none,
                     trace_vars_out, opts);
}

std::unique_ptr<VidoriZenoResult> vidori_check_zeno_state(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                          node_ptr state, VidoriZenoOpts opts) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  const bool talk = verbose_above(env, 1);

  bool wellformed = false;
  ErrorMgr_protect(TesselEnv_errors(env), [&] {
    wellformed = TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), state, Nil);
  });
  if (!wellformed) {
    if (talk) StreamMgr_nprint_error(streams, wff, "The state %N is not well formed.\n", state);
    return nullptr;
  }
  if (opts.time_var == Nil || !SymbTable_is_symbol_state_var(st, opts.time_var)) {
    if (talk)
      StreamMgr_nprint_error(streams, wff, "The symbol %N is not a state variable.\n",
                             opts.time_var);
    return nullptr;
  }
  auto failure = [&] {
    if (talk) StreamMgr_print_error(streams, "Failure calling IC3.\n");
    return nullptr;
  };
  struct PropRelease {
    void operator()(Prop_ptr p) const { Prop_destroy(p); }
  };
  using PropOwner = std::unique_ptr<Prop, PropRelease>;

  auto result = std::make_unique<VidoriZenoResult>();
  node_ptr not_state = ExprMgr_not(em, state);

  // Reachability: the invariant NOT state fails exactly when the state is
  // reachable.
  PropOwner reach(Prop_create_partial(env, not_state, Prop_Invar));
  Prop_set_scalar_sexp_fsm(reach.get(), fsm);
  Ic3Qrxic3Opts invar;
  Ic3_qrxic3_opts_init_invar(&invar, env);
  invar.counter_examples = true;
  invar.verbosity = opts.verbosity;
  invar.max_frames = std::max(opts.bmc_max_k, 0);
  if (Ic3_smt_check_invar_property(env, reach.get(), &invar, nullptr, nullptr) != 0)
    return failure();
  switch (Prop_get_status(reach.get())) {
  case Prop_Unchecked:
    result->verdict = VIDORI_ZENO_REACH_UNKNOWN;
    return result;
  case Prop_True:
    result->verdict = VIDORI_ZENO_UNREACHABLE;
    return result;
  case Prop_False:
    result->trace = Prop_get_trace(reach.get()) - 1;
    break;
  default:
    error_unreachable_code_at("core/vidori/vidoriCheckZeno", 502, "vidori_check_zeno_state");
  }

  // Zeno-ness: G NOT state holds on the non-Zeno paths exactly when no such
  // path visits the state.
  VidoriZenoOpts kz = opts;
  kz.compute_cex = true;
  kz.bmc_lockstep = true;
  if (kz.k_zeno_max_k < 0) kz.k_zeno_max_k = VIDORI_DEFAULT_KLIVE_MAX_K;
  kz.bmc_max_k = std::max(kz.bmc_max_k, 0);
  PropOwner never(
      Prop_create_partial(env, NodeMgr_find_node(nm, OP_GLOBAL, not_state, Nil), Prop_Ltl));
  Prop_set_scalar_sexp_fsm(never.get(), fsm);
  node_ptr bound = Nil;
  if (vidori_check_ltl_property_kzeno(env, never.get(), &bound, kz) != 0) return failure();
  switch (Prop_get_status(never.get())) {
  case Prop_True:
    result->verdict = VIDORI_ZENO_ZENO;
    break;
  case Prop_False:
    result->verdict = VIDORI_ZENO_NON_ZENO;
    result->trace = Prop_get_trace(never.get()) - 1;
    break;
  case Prop_Unchecked:
    result->verdict = VIDORI_ZENO_UNKNOWN;
    result->trace = -1;
    result->bound = ExprMgr_times(em, ExprMgr_number(em, kz.k_zeno_max_k), bound);
    break;
  default:
    result->trace = -1;
    break;
  }
  return result;
}
