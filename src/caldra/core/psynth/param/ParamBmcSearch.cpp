// The bounded region search over the SMT encoding without completeness
// checks and without layers: for each bound from 0 to the bound, every
// counterexample of the LTL tableau (all loopbacks) gives a bad cube, the
// equalities of the parameters with their values, which is blocked and the
// bound solved again; the region is the negation of the cubes found. A
// region found below the model's diameter may hold valuations that are not
// safe; every valuation it excludes has a counterexample.
#include "caldra/core/psynth/param/ParamRegion.h"

#include "caldra/core/quorix/bmc/QrxBmcLtl.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/wff.h"

#include <memory>

namespace {

void print_failure(TesselEnv_ptr env, const char* reason) {
  StreamMgr_print_error(TesselEnv_streams(env), "Parameter synthesis failure: %s\n", reason);
}

// The rewriter of the search, released however the search ends.
struct RewriterRelease {
  void operator()(QrxPropRewriter_ptr rw) const {
    Prop_Rewriter_update_original_property(rw);
    QrxPropRewriter_destroy(rw);
  }
};

// The bad cube of the solver's model: each parameter equal to its value.
node_ptr model_cube(TesselEnv_ptr env, QrxEnc_ptr enc, const std::vector<node_ptr>& params) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr cube = ExprMgr_true(em);
  for (node_ptr p : params) {
    qrx_term value = QrxEnc_expr_get_value_at_time(enc, p, 0);
    node_ptr v = value != nullptr ? QrxEnc_term_to_untimed_expr(enc, value) : Nil;
    if (v == Nil) continue;
    cube = ExprMgr_and(em, cube, ExprMgr_equal(em, p, v, st));
  }
  return cube;
}

} // namespace

node_ptr param_compute_region_bmc_ltl(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, int bound, bool smt,
                                      ParamConfig config) {
  if (!config.universal || !config.bmc_enabled) {
    print_failure(env, "the bounded region search is defined for universal problems only");
    return Nil;
  }
  if (!smt || (config.layering && config.monotonicity != 0)) {
    print_failure(env, smt ? "the layered bounded region search is not available"
                           : "the bounded region search over the SAT encoding is not available");
    return Nil;
  }
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  if (enc == nullptr) {
    print_failure(env, "the SMT model was not built");
    return Nil;
  }
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // An invariant p is searched as G p.
  Prop_ptr ltl =
      Prop_create_partial(env,
                          Prop_get_type(property) == Prop_Invar
                              ? Wff_make_globally(TesselEnv_nodes(env), Prop_get_expr(property))
                              : Prop_get_expr(property),
                          Prop_Ltl);
  Prop_compute_ground_sexp_fsm(env, ltl);
  node_ptr bad = ExprMgr_false(em);
  {
    std::unique_ptr<QrxPropRewriter, RewriterRelease> rw(
        QrxPropRewriter_create(env, ltl, 1, 0, enc, nullptr));
    Prop_ptr work = qrx_bmc_rewrite_ltl_prop(env, rw.get(), true);
    SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(work);
    QrxEnc_reset_assertions(enc);
    node_ptr f = qrx_bmc_make_nnf(st, ExprMgr_not(em, Prop_get_flattened_expr(work, st)));
    std::vector<node_ptr> blocked;
    bool stop = false;
    for (int k = 0; k <= bound && !stop; ++k) {
      QrxEnc_push_backtrack_point(enc);
      QrxEnc_assert_expr(enc, Qrx_Bmc_Gen_LtlProblem(fsm, enc, f, k, Bmc_Utils_GetAllLoopbacks()));
      // Parameters are frozen: a cube blocked at time 0 holds at every time.
      for (node_ptr b : blocked)
        QrxEnc_assert_expr(enc, ExprMgr_attime(em, b, 0, st));
      int r = QrxEnc_solve(enc);
      while (r == 1) {
        node_ptr cube = model_cube(env, enc, params);
        bad = ExprMgr_or(em, bad, cube);
        if (config.on_region != nullptr) {
          std::vector<node_ptr> lits;
          for (node_ptr c = cube; c != Nil && node_get_type(c) == AND; c = car(c))
            lits.insert(lits.begin(), cdr(c));
          if (!config.on_region(lits, config.user_data)) stop = true;
        }
        if (stop || cube == ExprMgr_true(em)) break;
        node_ptr block = ExprMgr_not(em, cube);
        blocked.push_back(block);
        QrxEnc_assert_expr(enc, ExprMgr_attime(em, block, 0, st));
        r = QrxEnc_solve(enc);
      }
      QrxEnc_pop_backtrack_point(enc);
      if (r != 0 && r != 1)
        ErrorMgr_internal_error(TesselEnv_errors(env), "Unexpected result from Quorix (%d)", r);
      if (bad == ExprMgr_true(em)) break;
    }
  }
  Prop_destroy(ltl);
  return ExprMgr_not(em, bad);
}
