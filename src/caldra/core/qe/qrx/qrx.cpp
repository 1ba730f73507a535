// Solver-based quantifier elimination: the entry points on EXIST formulas
// and kept-variable sets, the all-SMT projection (one cube per model of the
// kept variables, each timed by the cube timer), the options of the engine
// and its benchmark timer. The existential elimination itself is in
// qrxExistElim.cpp.
#include "caldra/core/qe/qrx/qrx.h"

#include "caldra/core/qe/utils/QeLanguage.h"
#include "caldra/core/qe/utils/QeUtils.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

namespace {

struct CubeCollector {
  TesselEnv_ptr env;
  node_ptr result; // the disjunction of the cubes so far
};

int add_cube(NodeList_ptr literals, void* user_data) {
  CubeCollector* c = static_cast<CubeCollector*>(user_data);
  ExprMgr_ptr em = TesselEnv_exprs(c->env);
  Qe_utils_lap_mtimer(c->env, QE_QRX_MTIMER_CUBES);
  node_ptr cube = ExprMgr_true(em);
  for (ListIter_ptr it = NodeList_get_first_iter(literals); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    cube = ExprMgr_and(em, cube, NodeList_get_elem_at(literals, it));
  c->result = ExprMgr_or(em, c->result, cube);
  return 1;
}

// The Boolean parts of the kept variables that the enumeration assigns: a
// range or an enumeration variable is the bits of its encoding (the
// solver enumerates Boolean terms only), each in the form of its variable
// (current, next or at a time).
Set_t kept_parts(QrxEnc_ptr enc, Set_t keep) {
  NodeMgr_ptr nm = TesselEnv_nodes(enc->environment);
  Set_t parts = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(keep); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr k = Set_GetMember(keep, it);
    const int t = node_get_type(k);
    const bool wrapped = t == NEXT || t == ATTIME;
    NodeList_ptr one = NodeList_create();
    NodeList_append(one, wrapped ? car(k) : k);
    NodeList_ptr vars = QrxEnc_get_encodable_vars(enc, one);
    NodeList_destroy(one);
    for (ListIter_ptr p = NodeList_get_first_iter(vars); !ListIter_is_end(p);
         p = ListIter_get_next(p)) {
      node_ptr v = NodeList_get_elem_at(vars, p);
      parts = Set_AddMember(parts, wrapped ? NodeMgr_find_node(nm, t, v, cdr(k)) : v);
    }
    NodeList_destroy(vars);
  }
  return parts;
}

node_ptr allsmt(QrxEnc_ptr enc, Set_t keep, bool timed) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  if (Set_IsEmpty(keep)) return QrxEnc_solve(enc) == 1 ? ExprMgr_true(em) : ExprMgr_false(em);
  // The enumeration assigns values to the kept variables: an infinite one is
  // a user error rather than the solver's refusal in the middle of it.
  qe_require_finite_keep(env, keep, "All-SMT");

  CubeCollector c{env, ExprMgr_false(em)};
  Set_t parts = kept_parts(enc, keep);
  QrxEnc_push_backtrack_point(enc);
  Qe_utils_start_mtimer(env, QE_QRX_MTIMER_CUBES);
  const int r = timed ? Qrx_timed_all_sat(enc, parts, add_cube, &c)
                      : Qrx_untimed_all_sat(enc, parts, add_cube, &c);
  Qe_utils_stop_mtimer(env, QE_QRX_MTIMER_CUBES);
  QrxEnc_pop_backtrack_point(enc);
  Set_ReleaseSet(parts);
  if (r == -2) return ExprMgr_true(em);
  if (r == -1) {
    // A failed enumeration has no projection: reporting the cubes found so
    // far would be a wrong answer.
    const char* msg = qrx_last_error_message(QrxEnc_get_environment(enc));
    ErrorMgr_rpterr(TesselEnv_errors(env), "Quantifier elimination failed: %s",
                    msg != nullptr ? msg : "");
  }
  // The cubes assign bits; the answer names the kept variables again
  // (unless some kept variable is itself a bit).
  return Qe_Qrx_scalar_form(enc, set2node(TesselEnv_nodes(env), keep), c.result);
}

bool is_timed(TesselEnv_ptr env, node_ptr formula) {
  return ExprMgr_is_timed(TesselEnv_exprs(env), formula, nullptr);
}

// Over the layers the Boolean encoding holds (a model's variables, when the
// formula names them) and the problem layers of qe_go.
QrxEnc_ptr fresh_encoding(TesselEnv_ptr env) {
  QrxEnc_ptr enc = QrxEnc_create_over_model_layers(TesselEnv_bdd_enc(env), false, true, nullptr);
  qe_commit_language(env, BASE_ENC(enc));
  return enc;
}

// Runs body with the encoding, destroying it also when an error unwinds.
template <typename Body> auto with_fresh_encoding(TesselEnv_ptr env, Body&& body) {
  QrxEnc_ptr enc = fresh_encoding(env);
  node_ptr result = Nil;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] { result = body(enc); });
  QrxEnc_destroy(enc);
  if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  return result;
}

node_ptr eliminate(QeQrxOpts opts, QrxEnc_ptr enc, node_ptr body, Set_t keep, Set_t elim,
                   bool timed) {
  switch (opts.engine) {
  case QE_QRX_ALLSMT:
    QrxEnc_assert_expr(enc, body);
    return timed ? Qe_Qrx_timed_allsmt(enc, keep) : Qe_Qrx_untimed_allsmt(enc, keep);
  case QE_QRX_FM:
  case QE_QRX_LW:
    return timed ? Qe_Qrx_timed_exist_elim(enc, body, elim, opts)
                 : Qe_Qrx_untimed_exist_elim(enc, body, elim, opts);
  default:
    error_unreachable_code();
  }
}

} // namespace

// ---- entry points ------------------------------------------------------------

node_ptr Qe_Qrx_quantifier_elimination(QeQrxOpts opts, TesselEnv_ptr env, node_ptr formula) {
  return Qe_Qrx_quantifier_elimination_extended(opts, env, nullptr, formula);
}

node_ptr Qe_Qrx_quantifier_elimination_extended(QeQrxOpts opts, TesselEnv_ptr env, QrxEnc_ptr enc,
                                                node_ptr formula) {
  const bool timed = is_timed(env, formula);
  const auto run = [&](QrxEnc_ptr e) {
    Set_t keep = Set_MakeEmpty();
    Set_t elim = Set_MakeEmpty();
    if (opts.engine == QE_QRX_ALLSMT) keep = qe_get_free_variables(env, formula);
    for (node_ptr l = car(formula); l != Nil; l = cdr(l))
      elim = Set_AddMember(elim, car(l));
    node_ptr r = Nil;
    const int failed = ErrorMgr_protect(
        TesselEnv_errors(env), [&] { r = eliminate(opts, e, cdr(formula), keep, elim, timed); });
    Set_ReleaseSet(keep);
    Set_ReleaseSet(elim);
    if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    return r;
  };
  if (enc != nullptr) {
    qe_commit_language(env, BASE_ENC(enc));
    return run(enc);
  }
  return with_fresh_encoding(env, run);
}

bdd_ptr Qe_Qrx_allsmt(QeQrxOpts opts, TesselEnv_ptr env, Set_t keep, node_ptr formula) {
  const bool timed = is_timed(env, formula);
  node_ptr r = with_fresh_encoding(env, [&](QrxEnc_ptr enc) {
    Set_t elim = Set_Difference(qe_get_variables(env, formula), keep);
    node_ptr res = Nil;
    const int failed = ErrorMgr_protect(
        TesselEnv_errors(env), [&] { res = eliminate(opts, enc, formula, keep, elim, timed); });
    Set_ReleaseSet(elim);
    if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    return res;
  });
  return BddEnc_expr_to_bdd(TesselEnv_bdd_enc(env), r, Nil);
}

node_ptr Qe_Qrx_timed_allsmt(QrxEnc_ptr enc, Set_t keep) {
  return allsmt(enc, keep, true);
}

node_ptr Qe_Qrx_untimed_allsmt(QrxEnc_ptr enc, Set_t keep) {
  if (get_verbose_level(TesselEnv_options(enc->environment)) > 1)
    StreamMgr_print_output(TesselEnv_streams(enc->environment),
                           "-- calling Qe_Qrx_untimed_allsmt()");
  return allsmt(enc, keep, false);
}

// ---- options -------------------------------------------------------------------

QeQrxOpts Qe_Qrx_get_opts(OptsHandler_ptr opts) {
  QeQrxOpts o;
  o.engine = static_cast<QeQrxEngine>(OptsHandler_get_enum_option_value(opts, OPT_QE_QRX_ENGINE));
  o.toplevel_propagation = OptsHandler_get_bool_option_value(opts, OPT_QE_QRX_TOPLEVEL_PROPAGATION);
  o.boolean_simplifications =
      OptsHandler_get_bool_option_value(opts, OPT_QE_QRX_BOOLEAN_SIMPLIFICATIONS);
  o.remove_redundant_constraints =
      OptsHandler_get_bool_option_value(opts, OPT_QE_QRX_REMOVE_REDUNDANT);
  return o;
}

QeQrxOpts Qe_Qrx_get_default(OptsHandler_ptr) {
  return QeQrxOpts{QE_QRX_ALLSMT, false, false, false};
}

void qe_qrx_init_opts(OptsHandler_ptr opts) {
  static const Opts_EnumRec engines[] = {
      {"fm", QE_QRX_FM}, {"lw", QE_QRX_LW}, {"allsmt", QE_QRX_ALLSMT}};
  OptsHandler_register_enum_option(opts, OPT_QE_QRX_ENGINE, "allsmt", engines, 3, true);
  OptsHandler_register_bool_option(opts, OPT_QE_QRX_TOPLEVEL_PROPAGATION, false, true);
  OptsHandler_register_bool_option(opts, OPT_QE_QRX_BOOLEAN_SIMPLIFICATIONS, false, true);
  OptsHandler_register_bool_option(opts, OPT_QE_QRX_REMOVE_REDUNDANT, false, true);
}

void qe_qrx_quit_opts(OptsHandler_ptr opts) {
  OptsHandler_unregister_option(opts, OPT_QE_QRX_ENGINE);
  OptsHandler_unregister_option(opts, OPT_QE_QRX_TOPLEVEL_PROPAGATION);
  OptsHandler_unregister_option(opts, OPT_QE_QRX_BOOLEAN_SIMPLIFICATIONS);
  OptsHandler_unregister_option(opts, OPT_QE_QRX_REMOVE_REDUNDANT);
}

// ---- benchmark -------------------------------------------------------------------

void qe_qrx_init_benchmark(TesselEnv_ptr env) {
  Qe_utils_init_mtimer(env, QE_QRX_MTIMER_CUBES);
}

void qe_qrx_quit_benchmark(TesselEnv_ptr env) {
  Qe_utils_quit_mtimer(env, QE_QRX_MTIMER_CUBES);
}

void Qe_Qrx_print_benchmark(TesselEnv_ptr env, FILE* file) {
  Qe_utils_print_mtimer(env, QE_QRX_MTIMER_CUBES, file);
}
