// Bad parameter cubes of LTL properties by incremental SMT SBMC: one
// encoding for all bounds, the constraints of each bound kept for the later
// ones and only the closing constraints of a path of length k, the
// restriction and the blocked cubes above the bound's backtrack point. Each
// counterexample of the bound gives a cube, which is blocked and the bound
// solved again until none is left. The SBMC encoding itself is
// QrxSbmcIncRun (quorix/bmc/sbmc).
#include "caldra/core/psynth/param/ParamEnumInt.h"

#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

node_ptr param_qrx_sbmc_zigzag_incr(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr property,
                                    int monotonicity, int /*start*/, int* bound,
                                    std::vector<node_ptr>& blocked, bool stop_at_first,
                                    bool stop_when_dry, const std::vector<node_ptr>& params,
                                    node_ptr restriction, const ParamCubeCallback& on_cube) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr log = TesselEnv_logger(env);
  node_ptr result = ExprMgr_false(em);
  if (Prop_get_status(property) != Prop_Unchecked) return result;
  QrxSbmcIncRun run(env, enc, property);
  run.set_up(true, false);
  ParamProgress progress{TesselEnv_streams(env), get_verbose_level(opts) == 0};
  int finished = -1; // the last bound without further counterexamples
  int dry = -1;      // bounds since the last one with a cube (-1: none yet)
  bool done = false;
  for (int k = 0, prev = -1000; finished < *bound && !done; prev = k++) {
    ErrorMgr_poll(TesselEnv_errors(env));
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(log, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    run.add_bound(k, prev, false);
    if (opt_verbose_level_gt(opts, 1)) Logger_log(log, "Adding k-dependent stuff\n");
    QrxEnc_push_backtrack_point(enc);
    run.add_k_dependent(k);
    if (restriction != Nil) QrxEnc_assert_expr(enc, ExprMgr_attime(em, restriction, 0, st));
    // Parameters are frozen: a cube blocked at time 0 is blocked on the
    // whole path.
    for (node_ptr b : blocked)
      QrxEnc_assert_expr(enc, ExprMgr_attime(em, b, 0, st));
    param_qrx_prefer_params(env, enc, params, monotonicity, k);
    for (;;) {
      const int r = QrxEnc_solve(enc);
      if (r == 0) {
        progress.exhausted();
        finished = k;
        if (dry >= 0) ++dry;
        break;
      }
      if (r != 1)
        ErrorMgr_internal_error(TesselEnv_errors(env),
                                "Qrx_Sbmc_zigzag_incr: Unexpected value in smtResult");
      progress.found();
      node_ptr cube = param_qrx_model_cube(env, enc, params, monotonicity);
      Prop_set_status(run.work(), Prop_False);
      result = ExprMgr_or(em, result, cube);
      if (on_cube && !on_cube(cube)) {
        done = true;
        break;
      }
      if (stop_at_first) {
        // The search ends with this bound.
        done = true;
        break;
      }
      dry = 0;
      if (cube == ExprMgr_true(em)) {
        done = true;
        break;
      }
      node_ptr block = ExprMgr_not(em, cube);
      blocked.push_back(block);
      QrxEnc_assert_expr(enc, ExprMgr_attime(em, block, 0, st));
    }
    param_qrx_clear_preferred(env, enc, monotonicity, "param_qrx_sbmc_zigzag_incr");
    if (opt_verbose_level_gt(opts, 1))
      StreamMgr_print_error(TesselEnv_streams(env), "Deleting k-dependent stuff\n");
    QrxEnc_pop_backtrack_point(enc);
    if (stop_when_dry && dry == 10) {
      *bound = k;
      done = true;
    }
  }
  return result;
}
