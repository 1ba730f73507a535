// The bounded region search over the SMT encoding (or, through
// param_bmc_incr, the SAT encoding of the Boolean expressions): for each
// bound from 0 to the bound, every counterexample of the LTL tableau (all
// loopbacks) gives a bad cube, the equalities of the parameters with their
// values, which is blocked and the bound solved again; the region is the
// negation of the cubes found. Without completeness checks a region found
// below the model's diameter may hold valuations that are not safe (every
// valuation it excludes has a counterexample); with them, SMT IC3 proves
// the property on the valuations left, else the bound grows by 3 and the
// search goes on. Monotonic problems may be searched layer by layer of
// the number of true (false) parameters, through the sorting network.
#include "caldra/core/psynth/param/ParamEnumInt.h"

#include "caldra/core/psynth/param/ParamSortingNetwork.h"

#include "caldra/core/ic3/ic3_aiger.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include <cstdio>
#include <memory>

namespace {

void print_failure(TesselEnv_ptr env, const char* reason) {
  StreamMgr_print_error(TesselEnv_streams(env), "Parameter synthesis failure: %s\n", reason);
}

// The LTL formula of the property: G p for an invariant p.
node_ptr ltl_formula(TesselEnv_ptr env, Prop_ptr property) {
  return Prop_get_type(property) == Prop_Invar
             ? Wff_make_globally(TesselEnv_nodes(env), Prop_get_expr(property))
             : Prop_get_expr(property);
}

// The cubes of one enumeration given to on_region: the disjuncts of their
// negation normal form from left to right, each as its conjuncts from left
// to right (a TRUE disjunct, every valuation, as no literal). False when the
// callback asked to stop.
bool report_cubes(TesselEnv_ptr env, const ParamConfig& config, node_ptr cubes) {
  if (config.on_region == nullptr) return true;
  node_ptr t = ExprMgr_true(TesselEnv_exprs(env));
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const bool marks = get_verbose_level(TesselEnv_options(env)) == 0;
  if (marks) StreamMgr_print_output(streams, "\n");
  std::vector<node_ptr> disjuncts;
  split_operands(Wff2Nnf(env, cubes), OR, disjuncts);
  bool go_on = true;
  for (node_ptr d : disjuncts) {
    std::vector<node_ptr> lits;
    split_operands(d, AND, lits);
    if (lits.size() == 1 && lits[0] == t) lits.clear();
    if (!config.on_region(lits, config.user_data)) {
      go_on = false;
      break;
    }
  }
  if (marks) StreamMgr_print_output(streams, "\n");
  return go_on;
}

// The disjunction of the bad cubes of one pass (FALSE when none, Nil after
// a failure message) among the valuations of the restriction (Nil: all),
// by the enumerator of the encoding and the property's kind; the cubes'
// negations join blocked. With stop_at_first the first cube ends the
// enumeration unblocked. The SBMC enumerator may lower *bound; along a
// trace *start becomes *bound.
node_ptr bad_cubes(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr property,
                   const std::vector<node_ptr>& params, Trace_ptr trace, int* start, int* bound,
                   bool stop_at_first, const ParamConfig& config, node_ptr restriction,
                   std::vector<node_ptr>& blocked) {
  const int mono = config.monotonicity;
  // Without the SMT encoding: incremental SAT over the Boolean expressions.
  if (enc == nullptr)
    return param_bmc_incr(env, property, mono, *start, *bound, blocked, params, stop_at_first,
                          restriction);
  QrxEnc_reset_assertions(enc);
  if (Prop_get_type(property) != Prop_Invar)
    return param_qrx_sbmc_zigzag_incr(env, enc, property, mono, *start, bound, blocked,
                                      stop_at_first, !stop_at_first, params, restriction);
  if (trace == nullptr)
    return param_qrx_bmc_invar(env, enc, blocked, property, nullptr, mono, *start, *bound, params,
                               stop_at_first, restriction);
  *start = *bound;
  return param_qrx_bmc_invar_trace(env, enc, blocked, property, trace, mono, *start, *bound, params,
                                   stop_at_first, restriction);
}

// Whether IC3 proves the property on the valuations outside bad (and in the
// restriction, when there is one): 1 proved,
// 0 not proved, -1 the check failed. The parameters being frozen, the
// model restricted to NOT bad is the LTL property (NOT bad) -> property.
int check_compleness_with_ic3(TesselEnv_ptr env, node_ptr bad, Prop_ptr property, bool smt,
                              node_ptr restriction) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr f = ltl_formula(env, property);
  node_ptr good = ExprMgr_not(em, bad);
  // Within a layer only the layer's valuations are checked.
  if (restriction != Nil) good = ExprMgr_and(em, good, restriction);
  // G p restricted to the frozen NOT bad is G (NOT bad -> p), which the
  // invariant check takes when p is a state formula; other formulas go
  // through the LTL check.
  const bool globally = node_get_type(f) == OP_GLOBAL;
  Prop_ptr restricted =
      Prop_create_partial(env,
                          globally ? Wff_make_globally(nm, Wff_make_implies(nm, good, car(f)))
                                   : Wff_make_implies(nm, good, f),
                          Prop_Ltl);
  int code = 1;
  {
    SilencedStreams quiet(env);
    if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
          if (!smt) {
            // The AIG engine over the Boolean model.
            Prop_set_environment_fsms(env, restricted);
            Ic3Tenic3Opts aig;
            if (globally) {
              Ic3_tenic3_opts_init_invar(&aig, env);
              aig.counter_examples = false;
              code = Ic3_check_properties_as_invar_lib(env, {restricted}, &aig,
                                                       TesselEnv_bdd_enc(env), false);
            }
            if (Prop_get_status(restricted) == Prop_Unchecked) {
              Ic3_tenic3_opts_init_ltl(&aig, env);
              aig.counter_examples = false;
              Ic3_aiger_check_ltl_property_lib(env, restricted, &aig, TesselEnv_bdd_enc(env));
              code = 0;
            }
            return;
          }
          if (globally) {
            Ic3Qrxic3Opts invar;
            Ic3_qrxic3_opts_init_invar(&invar, env);
            invar.counter_examples = false;
            code = Ic3_smt_check_properties_as_invar(env, {restricted}, &invar);
          }
          if (Prop_get_status(restricted) == Prop_Unchecked) {
            Ic3Qrxic3Opts ltl;
            Ic3_qrxic3_opts_init_ltl(&ltl, env);
            ltl.counter_examples = false;
            code = Ic3_smt_check_ltl_property(env, restricted, &ltl, nullptr, nullptr);
          }
        }) != 0)
      code = 1;
  }
  const int r = code != 0 ? -1 : Prop_get_status(restricted) == Prop_True ? 1 : 0;
  Prop_destroy(restricted);
  return r;
}

// The refusals shared by both searches: false after the message; else
// *enc is the SMT encoding (null for the SAT encoding).
bool search_encoding(TesselEnv_ptr env, Prop_ptr property, bool smt, const ParamConfig& config,
                     QrxEnc_ptr* enc) {
  if (!config.universal || !config.bmc_enabled) {
    print_failure(env, "the bounded region search is defined for universal problems only");
    return false;
  }
  if (!smt) {
    if (!TesselEnv_has_value(env, ENV_BE_FSM) && Prop_get_be_fsm(property) == nullptr) {
      print_failure(env, "the Boolean-expression model was not built");
      return false;
    }
    *enc = nullptr;
    return true;
  }
  *enc = Qrx_get_qrx_encoding(env);
  if (*enc == nullptr) print_failure(env, "the SMT model was not built");
  return *enc != nullptr;
}

} // namespace

SilencedStreams::SilencedStreams(TesselEnv_ptr env) : env_(env) {
  if (get_verbose_level(TesselEnv_options(env)) >= 1) return;
  auto open_null = [] {
    FILE* f = std::fopen("/dev/null", "w");
    return f != nullptr ? f : std::fopen("nul", "w");
  };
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

SilencedStreams::~SilencedStreams() {
  if (quiet_ == nullptr) return;
  TesselEnv_set_or_replace_value(env_, ENV_STREAM_MANAGER, saved_);
  StreamMgr_destroy(quiet_);
}

node_ptr param_compute_region_bmc_int(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, Trace_ptr trace, int k,
                                      bool use_ic3, ParamConfig config, bool smt) {
  if (trace != nullptr && (!smt || Prop_get_type(property) != Prop_Invar)) {
    print_failure(env, "regions along a trace are searched for invariants over the SMT encoding");
    return Nil;
  }
  // Along a trace every bad valuation of the trace is enumerated: the
  // search is complete there, and a check of the whole model would only
  // raise a bound the trace does not have.
  if (trace != nullptr) use_ic3 = false;
  QrxEnc_ptr enc = nullptr;
  if (!search_encoding(env, property, smt, config, &enc)) return Nil;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  const bool marks = get_verbose_level(opts) == 0;
  const bool verbose = get_verbose_level(opts) > 0;
  auto mark = [&](const char* fmt, int value) {
    if (!marks) return;
    StreamMgr_print_output(streams, fmt, value);
    StreamMgr_flush_streams(streams);
  };
  enum class Step { AtMost, AtLeast, Any };
  const int n = static_cast<int>(params.size());
  node_ptr bad = ExprMgr_false(em);
  std::vector<node_ptr> blocked;
  int layer = 0;
  const int top = config.at_most > 0 ? config.at_most - 1 : n;
  int widest = 0, found_passes = 0, previous_found = -1, stalls = 0;
  Step step = Step::AtMost;
  bool enumerate_all = true, solve = true, check = use_ic3;
  bool layer_check = config.complete_each_layer, raise_bound = true;
  int start = 0, bound = k, low_bound = k;
  const bool layered = config.complete_each_layer || config.layering;
  SexpFsm_ptr model = Prop_get_scalar_sexp_fsm(property);
  if (model == nullptr) model = static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
  node_ptr trans = model != nullptr ? SexpFsm_get_trans(model) : Nil;
  const bool simple_invariant = Prop_get_type(property) == Prop_Invar && model != nullptr &&
                                (trans == Nil || trans == ExprMgr_true(em));
  const bool jump_to_top = smt && simple_invariant && top < n;
  Olist_ptr list = Olist_create();
  for (node_ptr p : params)
    Olist_append(list, p);
  Olist_ptr network = sorting_network(env, list);
  mark("[", 0);
  bool failed = false;
  for (;;) {
    const int starting = found_passes;
    if (jump_to_top) layer = top;
    node_ptr restriction = Nil;
    if (layered) {
      stalls = starting != previous_found ? 0 : stalls + 1;
      if (stalls > 2 || bad == ExprMgr_true(em) || (stalls == 2 && layer_check)) break;
      if (stalls == 0) {
        if (step == Step::Any) layer = 0;
        widest = std::max(widest, layer + 1);
        const bool last = top < n && layer >= top;
        check = last ? use_ic3 : layer_check;
        raise_bound = layer_check;
        if (last) layer_check = true;
        enumerate_all = solve = true;
        ++layer;
        step = Step::AtMost;
      } else if (stalls == 1) {
        stalls = 0;
        if (layer >= widest) {
          stalls = 1;
          raise_bound = solve = true;
          enumerate_all = check = false;
          step = Step::AtLeast;
        } else {
          ++layer;
        }
      } else {
        if (!use_ic3) break;
        if (layer >= widest) {
          raise_bound = check = true;
          enumerate_all = solve = false;
          step = Step::Any;
        } else {
          ++layer;
          stalls = 1;
        }
      }
      if (step == Step::AtMost) {
        restriction =
            param_cardinality_constraint(env, layer, true, config.monotonicity, list, network);
        mark("(%d)", layer);
      } else if (step == Step::AtLeast) {
        restriction =
            param_cardinality_constraint(env, layer, false, config.monotonicity, list, network);
        mark("(>%d)", layer);
      } else if (marks) {
        StreamMgr_print_output(streams, "(any)");
      }
    }
    if (solve) {
      Prop_set_status(property, Prop_Unchecked);
      node_ptr cubes = bad_cubes(env, enc, property, params, trace, &start, &bound, !enumerate_all,
                                 config, restriction, blocked);
      if (cubes == Nil) {
        failed = true;
        break;
      }
      low_bound = std::min(low_bound, bound);
      if (verbose)
        StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env), "Current region: %N\n", bad);
      if (cubes != ExprMgr_false(em)) {
        found_passes = starting + 1;
        if (enumerate_all) {
          bad = ExprMgr_or(em, bad, cubes);
          if (!report_cubes(env, config, cubes)) break;
        }
      }
    }
    // A layered pass without progress checks only at each layer's end; the
    // pass of no layer, which searches nothing, exists to check.
    if (config.layering && solve && found_passes == starting) check = layer_check;
    bool proved = false;
    if (check) {
      if (verbose) StreamMgr_print_output(streams, "\nPARAM-LTL: IC3 check started.\n");
      const bool show = marks && (!layered || layer_check);
      // With no transition constraint every state the model admits is
      // reached at bound 1, so the bounded search of an invariant is
      // complete there.
      if (simple_invariant && bound >= 1) {
        if (show) StreamMgr_print_output(streams, "(SC!)");
        proved = true;
      } else {
        if (show) StreamMgr_print_output(streams, "(C)");
        const int r = check_compleness_with_ic3(env, bad, property, smt, restriction);
        if (r < 0) {
          print_failure(env, "the IC3 completeness check failed");
          failed = true;
          break;
        }
        proved = r == 1;
      }
      if (proved) {
        if (verbose) StreamMgr_print_output(streams, "\nPARAM-LTL: No more solutions.\n");
      } else {
        const int next = bound + 3;
        if (marks) StreamMgr_print_output(streams, "+\n>>[k%d]: ", next);
        if (verbose)
          StreamMgr_print_output(streams, "\nPARAM-LTL: Uncomplete results, increasing K to %d.\n",
                                 next);
        ++found_passes;
        if (step == Step::AtMost && layer_check) --layer;
        if (raise_bound) {
          start = layered && layer_check ? 0 : low_bound;
          bound = next;
        }
      }
    }
    if (!layered) {
      if (!check || proved) break;
    } else {
      if (step == Step::AtMost && config.on_progress != nullptr &&
          !config.on_progress(layer, config.user_data))
        break;
      previous_found = starting;
      if (layer > top) break;
    }
  }
  Olist_destroy(network);
  Olist_destroy(list);
  mark("]\n", 0);
  OptsHandler_set_int_option_value(opts, "bmc_length", bound);
  if (failed) return Nil;
  node_ptr region = ExprMgr_not(em, bad);
  if (verbose)
    StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env), "REGION FOUND = %N\n", region);
  return region;
}

node_ptr param_compute_region_bmc_ltl(TesselEnv_ptr env, Prop_ptr property,
                                      const std::vector<node_ptr>& params, int bound, bool smt,
                                      ParamConfig config) {
  return param_compute_region_bmc_int(env, property, params, nullptr, bound, false, config, smt);
}

node_ptr param_compute_region_bmc_klive_ltl(TesselEnv_ptr env, Prop_ptr property,
                                            const std::vector<node_ptr>& params, int bound,
                                            bool smt, ParamConfig config) {
  return param_compute_region_bmc_int(env, property, params, nullptr, bound, true, config, smt);
}

node_ptr param_compute_region_bmc_ic3_trace_ltl(TesselEnv_ptr env, Prop_ptr property,
                                                const std::vector<node_ptr>& params,
                                                Trace_ptr trace, int bound, bool smt,
                                                ParamConfig config) {
  return param_compute_region_bmc_int(env, property, params, trace, bound, true, config, smt);
}

node_ptr param_compute_region_bmc_ic3_invar(TesselEnv_ptr env, Prop_ptr property,
                                            const std::vector<node_ptr>& params, int bound,
                                            ParamConfig config) {
  return param_compute_region_bmc_int(env, property, params, nullptr, bound, true, config, false);
}
