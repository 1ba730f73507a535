// The bounded region search over the SMT encoding, without layers: for each
// bound from 0 to the bound, every counterexample of the LTL tableau (all
// loopbacks) gives a bad cube, the equalities of the parameters with their
// values, which is blocked and the bound solved again; the region is the
// negation of the cubes found. Without completeness checks a region found
// below the model's diameter may hold valuations that are not safe (every
// valuation it excludes has a counterexample); with them, SMT IC3 proves
// the property on the valuations left, else the bound grows by 3 and the
// search goes on.
#include "caldra/core/psynth/param/ParamRegion.h"

#include "caldra/core/ic3/ic3_smt.h"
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
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/wff.h"

#include <cstdio>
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

// The LTL formula of the property: G p for an invariant p.
node_ptr ltl_formula(TesselEnv_ptr env, Prop_ptr property) {
  return Prop_get_type(property) == Prop_Invar
             ? Wff_make_globally(TesselEnv_nodes(env), Prop_get_expr(property))
             : Prop_get_expr(property);
}

// The disjunction of the bad cubes of bounds 0 to bound (TRUE once every
// valuation is bad); *stopped when the region callback asked to stop.
node_ptr bad_cubes(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr property,
                   const std::vector<node_ptr>& params, int bound, const ParamConfig& config,
                   bool* stopped) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const bool marks = get_verbose_level(TesselEnv_options(env)) == 0;
  // An invariant p is searched as G p.
  Prop_ptr ltl = Prop_create_partial(env, ltl_formula(env, property), Prop_Ltl);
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
    for (int k = 0; k <= bound && !*stopped; ++k) {
      QrxEnc_push_backtrack_point(enc);
      QrxEnc_assert_expr(enc, Qrx_Bmc_Gen_LtlProblem(fsm, enc, f, k, Bmc_Utils_GetAllLoopbacks()));
      // Parameters are frozen: a cube blocked at time 0 holds at every time.
      for (node_ptr b : blocked)
        QrxEnc_assert_expr(enc, ExprMgr_attime(em, b, 0, st));
      int found = 0;
      int r = QrxEnc_solve(enc);
      while (r == 1) {
        ++found;
        node_ptr cube = model_cube(env, enc, params);
        bad = ExprMgr_or(em, bad, cube);
        if (config.on_region != nullptr) {
          // The conjuncts from left to right.
          std::vector<node_ptr> lits;
          node_ptr c = cube;
          for (; c != Nil && node_get_type(c) == AND; c = car(c))
            lits.insert(lits.begin(), cdr(c));
          if (c != Nil && c != ExprMgr_true(em)) lits.insert(lits.begin(), c);
          if (!config.on_region(lits, config.user_data)) *stopped = true;
        }
        if (*stopped || cube == ExprMgr_true(em)) break;
        node_ptr block = ExprMgr_not(em, cube);
        blocked.push_back(block);
        QrxEnc_assert_expr(enc, ExprMgr_attime(em, block, 0, st));
        r = QrxEnc_solve(enc);
      }
      QrxEnc_pop_backtrack_point(enc);
      if (r != 0 && r != 1)
        ErrorMgr_internal_error(TesselEnv_errors(env), "Unexpected result from Quorix (%d)", r);
      if (marks) {
        if (found > 0) StreamMgr_print_output(streams, " +%d", found);
        StreamMgr_print_output(streams, ".");
        StreamMgr_flush_streams(streams);
      }
      if (bad == ExprMgr_true(em)) break;
    }
  }
  Prop_destroy(ltl);
  return bad;
}

// The environment's stream manager replaced by one writing to the null
// device while the object lives (below verbose level 1); the previous one
// is put back however the scope is left.
class SilencedStreams {
public:
  explicit SilencedStreams(TesselEnv_ptr env) : env_(env) {
    if (get_verbose_level(TesselEnv_options(env)) >= 1) return;
    FILE* out = open_null();
    FILE* err = open_null();
    if (out == nullptr || err == nullptr) {
      if (out != nullptr) std::fclose(out);
      if (err != nullptr) std::fclose(err);
      return;
    }
    // The manager owns (and closes) both files.
    quiet_ = StreamMgr_create();
    StreamMgr_set_output_stream(quiet_, out);
    StreamMgr_set_error_stream(quiet_, err);
    saved_ = TesselEnv_set_or_replace_value(env, ENV_STREAM_MANAGER, quiet_);
  }
  ~SilencedStreams() {
    if (quiet_ == nullptr) return;
    TesselEnv_set_or_replace_value(env_, ENV_STREAM_MANAGER, saved_);
    StreamMgr_destroy(quiet_);
  }
  SilencedStreams(const SilencedStreams&) = delete;
  SilencedStreams& operator=(const SilencedStreams&) = delete;

private:
  static FILE* open_null() {
    FILE* f = std::fopen("/dev/null", "w");
    return f != nullptr ? f : std::fopen("nul", "w");
  }

  TesselEnv_ptr env_;
  StreamMgr_ptr quiet_ = nullptr;
  void* saved_ = nullptr;
};

// Whether IC3 proves the property on the valuations outside bad: 1 proved,
// 0 not proved, -1 the check failed. The parameters being frozen, the
// model restricted to NOT bad is the LTL property (NOT bad) -> property.
int check_compleness_with_ic3(TesselEnv_ptr env, node_ptr bad, Prop_ptr property) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  Prop_ptr restricted = Prop_create_partial(
      env, Wff_make_implies(TesselEnv_nodes(env), ExprMgr_not(em, bad), ltl_formula(env, property)),
      Prop_Ltl);
  Ic3Qrxic3Opts opts;
  Ic3_qrxic3_opts_init_ltl(&opts, env);
  opts.counter_examples = false;
  int code = 1;
  {
    SilencedStreams quiet(env);
    if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
          code = Ic3_smt_check_ltl_property(env, restricted, &opts, nullptr, nullptr);
        }) != 0)
      code = 1;
  }
  const int r = code != 0 ? -1 : Prop_get_status(restricted) == Prop_True ? 1 : 0;
  Prop_destroy(restricted);
  return r;
}

// The refusals shared by both searches; the encoding, or null after the
// message.
QrxEnc_ptr search_encoding(TesselEnv_ptr env, bool smt, const ParamConfig& config) {
  if (!config.universal || !config.bmc_enabled) {
    print_failure(env, "the bounded region search is defined for universal problems only");
    return nullptr;
  }
  if (!smt || (config.layering && config.monotonicity != 0)) {
    print_failure(env, smt ? "the layered bounded region search is not available"
                           : "the bounded region search over the SAT encoding is not available");
    return nullptr;
  }
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  if (enc == nullptr) print_failure(env, "the SMT model was not built");
  return enc;
}

} // namespace

node_ptr param_compute_region_bmc_ltl(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, int bound, bool smt,
                                      ParamConfig config) {
  QrxEnc_ptr enc = search_encoding(env, smt, config);
  if (enc == nullptr) return Nil;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const bool marks = get_verbose_level(TesselEnv_options(env)) == 0;
  if (marks) StreamMgr_print_output(streams, "[");
  bool stopped = false;
  node_ptr bad = bad_cubes(env, enc, property, params, bound, config, &stopped);
  if (marks) StreamMgr_print_output(streams, "]\n");
  return ExprMgr_not(TesselEnv_exprs(env), bad);
}

node_ptr param_compute_region_bmc_klive_ltl(TesselEnv_ptr env, Prop_ptr property,
                                            const std::vector<node_ptr>& params, int bound,
                                            bool smt, ParamConfig config) {
  QrxEnc_ptr enc = search_encoding(env, smt, config);
  if (enc == nullptr) return Nil;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  const bool marks = get_verbose_level(opts) == 0;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  if (marks) StreamMgr_print_output(streams, "[");
  bool stopped = false;
  node_ptr bad = ExprMgr_false(em);
  for (;;) {
    bad = bad_cubes(env, enc, property, params, bound, config, &stopped);
    if (stopped || bad == ExprMgr_true(em)) break;
    if (marks) StreamMgr_print_output(streams, "(C)");
    const int proved = check_compleness_with_ic3(env, bad, property);
    if (proved < 0) {
      print_failure(env, "the IC3 completeness check failed");
      OptsHandler_set_int_option_value(opts, "bmc_length", bound);
      return Nil;
    }
    if (proved == 1) break;
    bound += 3;
    if (marks) StreamMgr_print_output(streams, "+\n>>[k%d]: ", bound);
  }
  if (marks) StreamMgr_print_output(streams, "]\n");
  OptsHandler_set_int_option_value(opts, "bmc_length", bound);
  return ExprMgr_not(em, bad);
}
