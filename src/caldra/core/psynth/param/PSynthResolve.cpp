// Resolution and validation of parameter-synthesis problems. An existential
// problem is solved as the universal problem of its negated formula (the
// negation taken before the rewriting, so that the rewriter decides whether
// the negation is an invariant), and its region is the negation of that
// region.
#include "caldra/core/psynth/param/PSynthResolve.h"

#include "caldra/core/aig/Smv2Aig.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/bmc/QrxBmcLtl.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcBmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include "tenic3/api/tenic3.h"

#include <memory>

namespace {

// Computes the region of parameter values that answers a problem, and can check a computed region
// against the property. Resolution screens the parameter types, negates an existential property,
// rewrites it, settles on an engine, runs it, then turns the result back into a formula over the
// original parameters. Work that may raise an error runs under protection, with cleanup placed
// after it so that it happens on each outcome. Validation is a separate later step that
// model-checks "region implies property". The helper below tells true enumerations from Booleans,
// which are handled apart.
bool is_enum(SymbType_ptr t) {
  return SymbType_is_enum(t) && !SymbType_is_boolean(t);
}

// The region through the BDD of the parameters: a canonical formula in
// negation normal form.
node_ptr bdd_simplify(TesselEnv_ptr env, node_ptr region, const std::vector<node_ptr>& params) {
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  // This function owns the BDD and the variable list and frees both once the formula has been
  // built from them.
  bdd_ptr b = BddEnc_expr_to_bdd(enc, region, Nil);
  NodeList_ptr vars = NodeList_create();
  for (node_ptr p : params)
    NodeList_append(vars, p);
  node_ptr f = Wff2Nnf(env, BddEnc_bdd_to_wff(enc, b, vars));
  NodeList_destroy(vars);
  bdd_free(BddEnc_get_dd_manager(enc), b);
  return f;
}

// Each Boolean parameter itself, each other one replaced by its bits in the
// Boolean encoding, in order.
std::vector<node_ptr> boolean_bits(TesselEnv_ptr env, const std::vector<node_ptr>& params) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  BoolEnc_ptr enc = TesselEnv_bool_enc(env);
  // With a Boolean a and an enumeration e of three values, which needs two bits, the result is a
  // followed by the two bits of e: three entries for two parameters.
  std::vector<node_ptr> out;
  for (node_ptr p : params) {
    if (SymbType_is_boolean(SymbTable_get_var_type(st, p))) {
      out.push_back(p);
      continue;
    }
    NodeList_ptr bits = BoolEnc_get_var_bits(enc, p);
    for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      out.push_back(NodeList_get_elem_at(bits, it));
    NodeList_destroy(bits);
  }
  return out;
}

// The bit patterns of the parameters' values (TRUE for Boolean ones).
node_ptr value_patterns(TesselEnv_ptr env, const std::vector<node_ptr>& params) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  // TRUE is neutral for the conjunction, so Boolean parameters add nothing. An enumeration of
  // three values has four patterns on two bits, and its mask leaves out the one that stands for no
  // value.
  node_ptr masks = ExprMgr_true(em);
  for (node_ptr p : params)
    if (!SymbType_is_boolean(SymbTable_get_var_type(st, p)))
      masks = ExprMgr_and(em, masks, BoolEnc_get_var_mask(TesselEnv_bool_enc(env), p));
  return masks;
}

// The rewriter of the resolution and the property it answers.
struct Rewriting {
  Prop_Rewriter_ptr rw = nullptr;
  // Records which kind of rewriter rw is. It must be set together with rw, since release() picks
  // the destroy function from it.
  bool qrx = false;
  Prop_ptr rewritten = nullptr;

  void release() {
    // Does nothing when no rewriter was made, so it can be called whether or not the rewriting
    // took place.
    if (rw == nullptr) return;
    // Passes the outcome back to the original property, so that property must still exist at this
    // point.
    Prop_Rewriter_update_original_property(rw);
    if (qrx)
      QrxPropRewriter_destroy(static_cast<QrxPropRewriter_ptr>(rw));
    else
      Prop_Rewriter_destroy(rw);
    rw = nullptr;
  }
};

void rewrite(TesselEnv_ptr env, Prop_ptr prop, int engine, Rewriting& r) {
  // Engines 1, 4 and 5 work on the SMT encoding and need its rewriter; 0, 2 and 3 use the Boolean
  // one.
  if (engine == 1 || engine == 4 || engine == 5) {
    QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
    if (enc == nullptr)
      ErrorMgr_internal_error(TesselEnv_errors(env), "the SMT model was not built");
    // Stored in r at once, so that if a later step raises an error the caller's release() still
    // finds and frees it.
    r.rw = QrxPropRewriter_create(env, prop, 1, 1, enc, nullptr);
    r.qrx = true;
  } else {
    // The expression machine is always asked for; the others are added when the environment
    // already has them, so rewriting does not require a model that was not built.
    int kinds = FSM_TYPE_SEXP;
    if (TesselEnv_has_value(env, ENV_BOOL_FSM)) kinds |= FSM_TYPE_BOOL_SEXP;
    if (TesselEnv_has_value(env, ENV_BDD_FSM)) kinds |= FSM_TYPE_BDD;
    if (TesselEnv_has_value(env, ENV_BE_FSM)) kinds |= FSM_TYPE_BE;
    r.rw = Prop_Rewriter_create(env, prop, 1, 1, kinds, TesselEnv_bdd_enc(env));
  }
  // Both settings are made before Prop_Rewriter_rewrite, the call that produces the rewritten
  // property.
  Prop_Rewriter_make_monitor_vars_visible(r.rw);
  Prop_Rewriter_initialize_monitor_vars_to_true(r.rw);
  r.rewritten = Prop_Rewriter_rewrite(r.rw);
}

// The LTL property checked over the AIG encoding of the Boolean model: its
// negation becomes a justice property, which the AIG engines' liveness-to-
// safety IC3 proves or refutes; the verdict is the property's status. 0, or
// 1 after a failure message.
int aig_check_ltl(TesselEnv_ptr env, Prop_ptr prop) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  auto* fsm = static_cast<BoolSexpFsm_ptr>(TesselEnv_get_value(env, ENV_BOOL_FSM));
  if (fsm == nullptr) {
    StreamMgr_print_error(streams, "Parameter synthesis failure: %s\n",
                          "the Boolean model was not built");
    return 1;
  }
  std::unique_ptr<Smv2Aig, void (*)(Smv2Aig_ptr)> conv(Smv2Aig_create(TesselEnv_bdd_enc(env), fsm),
                                                       Smv2Aig_destroy);
  Smv2Aig_set_property(conv.get(), prop);
  // Declared after conv, so it is destroyed first, while the AIG manager it was given still
  // exists.
  std::unique_ptr<tenic3_t, void (*)(tenic3_t*)> h(tenic3_new(), tenic3_delete);
  // The order of the tests matters: a null handle stops the chain before init or setopt can use
  // it, and the message below then avoids asking that handle for its last error.
  if (h == nullptr || tenic3_init(h.get(), Smv2Aig_get_aiger_manager(conv.get())) != 0 ||
      tenic3_setopt(h.get(), "-a", "l2s-ic3") != 0) {
    StreamMgr_print_error(streams, "Parameter synthesis failure: %s\n",
                          h == nullptr ? "the AIG engine could not be created"
                                       : tenic3_last_error_message(h.get()));
    return 1;
  }
  const int r = tenic3_prove(h.get(), 0);
  // Negative results are engine failures. A result that is neither holds nor violated is no
  // failure: it leaves the property Prop_Unchecked and the function returns 0.
  if (r < 0) {
    StreamMgr_print_error(streams, "Parameter synthesis failure: %s\n",
                          tenic3_last_error_message(h.get()));
    return 1;
  }
  Prop_set_status(prop, r == TENIC3_HOLDS      ? Prop_True
                        : r == TENIC3_VIOLATED ? Prop_False
                                               : Prop_Unchecked);
  return 0;
}

} // namespace

int PSynth_resolve_problem(PSynthProblem_ptr problem, const PSynthOptions* options) {
  return PSynth_resolve_problem_w_callbacks(problem, options, nullptr);
}

int PSynth_resolve_problem_w_callbacks(PSynthProblem_ptr problem, const PSynthOptions* options,
                                       const PSynthCallbacks* callbacks) {
  TesselEnv_ptr env = problem->env;
  Logger_ptr log = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr name = problem->name;
  // A solved problem is not computed again, even when the options differ from those of the first
  // resolution.
  if (problem->region != Nil) {
    Logger_vnlog(log, wff, opts, 1, "Parameter Synthesis: Problem named %N already solved\n", name);
    return 0;
  }
  // The "some" flags start false and the "all" flags true, so a problem without parameters counts
  // as all Boolean and all finite. A Boolean together with a real gives some_real true and both
  // "all" flags false.
  bool some_enum = false, some_real = false, all_bool = true, all_finite = true;
  for (node_ptr p : problem->params) {
    SymbType_ptr t = SymbTable_get_var_type(st, p);
    some_enum = some_enum || is_enum(t);
    some_real = some_real || SymbType_is_real(t);
    all_bool = all_bool && SymbType_is_boolean(t);
    all_finite = all_finite && (SymbType_is_boolean(t) || is_enum(t));
  }
  if (some_enum && some_real) {
    Logger_vnlog(log, wff, opts, 0,
                 "Parameter Synthesis: Problem %N contains enumerative and real parameters\n",
                 name);
    Logger_vnlog(log, wff, opts, 0,
                 "Parameter Synthesis: Mixed enumerative and real parameters are not supported\n");
    return 1;
  }
  // Refused before any engine work, whatever engine was asked for, rather than returning a region
  // that ignores the optimisation.
  if (problem->opt_kind != PSYNTH_OPT_NONE && problem->opt_function != Nil) {
    Logger_nlog(log, wff, "Parameter Synthesis: Problem named %N contains optimization function ",
                name);
    Logger_nlog(log, wff, "%s(%N)\n", problem->opt_kind == PSYNTH_OPT_MIN ? "MIN" : "MAX",
                problem->opt_function);
    Logger_log(log, "Parameter Synthesis: Feature not yet supported\n");
    return 1;
  }
  // A working copy, because the engine, layering and monotonicity may change below while the
  // caller's options stay as they are.
  ParamConfig config;
  Param_init_config(&config);
  config.engine = options->engine;
  config.bmc_enabled = options->bmc_enabled;
  config.at_most = options->at_most;
  config.complete_each_layer = options->complete_each_layer;
  config.layering = options->layering;
  // The callbacks go straight to the engine, so what they receive comes before the negation and
  // the bit conversion applied to the final region.
  if (callbacks != nullptr) {
    config.on_region = callbacks->on_region;
    config.on_progress = callbacks->on_progress;
    config.user_data = callbacks->user_data;
  }
  const bool existential = PSynthProblem_is_quantifier_existential(problem);
  config.monotonicity = problem->monotonicity;
  // Layering applies to monotonic problems, so it is switched off when no monotonicity was
  // declared.
  if (config.monotonicity == PSYNTH_MONO_NONE) config.layering = false;

  // Assumes failure: the early returns inside the lambda leave it at 1, and it becomes 0 once the
  // region has been stored.
  int result = 1;
  Rewriting r;
  Prop_ptr negated = nullptr;
  const int stopped = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    // The engines answer universal problems; an existential one is the
    // negation of the universal problem of its negated formula.
    Prop_ptr prop = problem->property;
    if (existential) {
      // For "SAT F x" the engine gets G !x. Its region holds the parameter values for which no run
      // reaches x, so the complement holds those for which some run does. The negated property is
      // declared outside the lambda so that it can be freed after an error too.
      negated = Prop_create_partial(
          env, Wff2Nnf(env, Wff_make_not(TesselEnv_nodes(env), Prop_get_expr(prop))),
          Prop_get_type(prop));
      prop = negated;
    }
    if (options->rewrite_property) {
      // The rewriter is chosen from the engine as requested, before any forcing.
      rewrite(env, prop, config.engine, r);
      prop = r.rewritten;
      const bool invariant = Prop_get_type(prop) == Prop_Invar;
      const int before = config.engine;
      // Along a trace only the bounded SMT search is defined: its engine
      // stays.
      const bool force = problem->trace == nullptr;
      if (force && invariant) {
        // Forcing stays within one family, 0, 2 and 3 on the Boolean side and 1, 4 and 5 on the
        // SMT side, so the rewriter already made still fits. An invariant sends 2 or 3 to 0 and 4
        // or 5 to 1; any other property sends 0 to 3 and 1 to 5.
        if (before == 2 || before == 3) config.engine = 0;
        if (before == 4 || before == 5) config.engine = 1;
      } else if (force) {
        if (before == 0) config.engine = 3;
        if (before == 1) config.engine = 5;
      }
      if (config.engine != before) {
        Logger_vnlog(log, wff, opts, 1, "Parameter Synthesis: Problem named %N\n", name);
        Logger_vlog(log, opts, 1,
                    invariant ? "Parameter Synthesis: Property can be converted into a pure "
                                "invariant property\n"
                              : "Parameter Synthesis: Property cannot be converted into a pure "
                                "invariant property\n");
        Logger_vlog(log, opts, 1,
                    invariant ? "Parameter Synthesis: Forced engine to be IC3\n"
                              : "Parameter Synthesis: Forced engine to be BMC with IC3 and "
                                "k-liveness\n");
      }
    } else if (existential) {
      // Without rewriting nothing forces an IC3 engine: the bounded
      // search is defined for universal problems only.
      prop = nullptr;
    }
    // Tested after the forcing, because that can bring in a bounded engine: a request for engine 0
    // on a property that is not an invariant becomes 3 and is refused here if bounded search is
    // disabled.
    if (prop == nullptr || (config.engine >= 2 && config.engine <= 5 && !config.bmc_enabled)) {
      Logger_vnlog(log, wff, opts, 0, "Parameter Synthesis: Problem named %N\n", name);
      Logger_vlog(log, opts, 0, "Parameter Synthesis: Feature not yet supported\n");
      return;
    }
    // One parameter that is not Boolean is enough to drop the declared monotonicity, and layering
    // goes with it. The problem is still solved, as an ordinary one.
    if (!all_bool && config.monotonicity != PSYNTH_MONO_NONE) {
      config.monotonicity = PSYNTH_MONO_NONE;
      config.layering = false;
      Logger_vlog(log, opts, 0,
                  "Switching to a not monotonic problem since the parameters are NOT pure "
                  "boolean\n");
    }
    // Parameters that are neither Boolean nor enumerative need both an invariant and an IC3
    // engine. With rewriting off, a compiled problem's property is still LTL, so a real parameter
    // stops here even with engine 1.
    if (!all_finite &&
        !(Prop_get_type(prop) == Prop_Invar && (config.engine == 0 || config.engine == 1))) {
      Logger_vnlog(log, wff, opts, 1, "Parameter Synthesis: Problem named %N\n", name);
      Logger_vlog(log, opts, 1,
                  "Parameter Synthesis: The property cannot be converted into a pure\n"
                  "Parameter Synthesis: invariant property, and some of the parameter\n"
                  "Parameter Synthesis: variables are not pure boolean variables\n"
                  "Parameter Synthesis: Feature not yet supported\n");
      return;
    }
    // The IC3 engines take the Boolean bits of enumerative parameters; the
    // region over the bits is brought back to the parameters by the BDD.
    const bool bits = !all_bool && all_finite && (config.engine == 0 || config.engine == 1);
    // For engines 0 and 1, one enumeration among Booleans is enough to switch to bits. The bounded
    // engines receive the parameters unchanged.
    const std::vector<node_ptr> engine_params =
        bits ? boolean_bits(env, problem->params) : problem->params;
    node_ptr region = Param_compute_region_trace(env, prop, problem->trace, engine_params, config);
    // Nil means the engine gave no region; the problem stays unsolved and the call returns 1.
    if (region == Nil) return;
    // The negation has to come before the value patterns are added: negating the conjunction would
    // let back in the patterns that encode no value.
    if (existential) region = ExprMgr_not(TesselEnv_exprs(env), region);
    // Bit patterns that encode no value have no run and satisfy any region
    // vacuously: only the encodings of values count.
    if (bits)
      region = ExprMgr_and(TesselEnv_exprs(env), region, value_patterns(env, problem->params));
    // With bits this step is required whatever the options say, since the region would otherwise
    // mention encoding bits instead of the parameters. Without bits it is an optional clean-up for
    // finite parameters.
    if (bits || (options->simplify_region && all_finite))
      region = bdd_simplify(env, region, problem->params);
    // Stored last, so an error in an earlier step leaves the region Nil and the problem can be
    // tried again.
    PSynthProblem_set_region(problem, region);
    result = 0;
  });
  // The rewriter goes first because releasing it updates its original property, which for an
  // existential problem is the negated one destroyed on the next line.
  r.release();
  if (negated != nullptr) Prop_destroy(negated);
  return stopped != 0 ? 1 : result;
}

int PSynth_validate_result(PSynthProblem_ptr problem, const PSynthOptions* options) {
  TesselEnv_ptr env = problem->env;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  node_ptr region = problem->region;
  // Returns -1 when there is no region to check, 1 when the check itself failed, and 0 otherwise.
  // A result of 0 does not mean the region is right, as the WRONG verdict also returns it.
  if (region == Nil) return -1;
  // FALSE implies anything, so the check would succeed without saying anything about the region.
  // The pointer comparison relies on FALSE being a shared node.
  if (region == ExprMgr_false(TesselEnv_exprs(env))) {
    StreamMgr_nprint_output(
        streams, wff, "The region for \"%N\" is FALSE, I cannot prove if it is CORRECT or WRONG\n",
        problem->name);
    return 0;
  }
  // The implication below is checked on all runs, which cannot confirm a claim that some run
  // satisfies the property.
  if (PSynthProblem_is_quantifier_existential(problem)) {
    StreamMgr_nprint_output(
        streams, wff, "The quantifier for \"%N\" is existential, skipping check\n", problem->name);
    return 0;
  }
  // The parameters are frozen, so a run that starts inside the region stays inside it. A proof
  // shows that the values in the region satisfy the property, not that the region is the largest
  // such set.
  node_ptr implication =
      Wff_make_implies(TesselEnv_nodes(env), region, Prop_get_expr(problem->property));
  StreamMgr_nprint_output(streams, wff, "Validating region with property: %N\n", implication);
  Prop_ptr prop = Prop_create_partial(env, implication, Prop_Ltl);
  int code = 1;
  const int k = get_bmc_pb_length(opts);
  int outcome = 0;
  const int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), &outcome);
  const int stopped = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    // Uses the engine from the options, not one that the resolution may have forced. A request for
    // 0 that was moved to 3 still lands in the default AIG check, and 1 and 5 share the SMT one.
    switch (options->engine) {
    case 1:
    case 5: {
      Ic3Qrxic3Opts o;
      Ic3_qrxic3_opts_init_ltl(&o, env);
      code = Ic3_smt_check_ltl_property(env, prop, &o, nullptr, nullptr);
      break;
    }
    case 2:
      // The property was built from a bare expression, so it is given the environment's machines
      // before the bounded search uses it.
      Prop_set_environment_fsms(env, prop);
      code = Bmc_GenSolveLtl(env, prop, k, loop, true, true, BMC_DUMP_NONE, nullptr);
      break;
    case 4:
      code = Quorix_bmc_check_ltl(env, prop, k, loop, 0, false, false, QRX_BMC_DUMP_NONE, nullptr);
      break;
    default:
      code = aig_check_ltl(env, prop);
    }
  });
  if (stopped != 0 || code != 0) {
    Prop_destroy(prop);
    return 1;
  }
  // Read before the property is destroyed. True and False give a verdict; any other status, such
  // as Prop_Unchecked after an undecided run, is reported as no proof.
  const Prop_Status status = Prop_get_status(prop);
  const char* fmt = status == Prop_True    ? "The region for \"%N\" is CORRECT\n"
                    : status == Prop_False ? "The region for \"%N\" is WRONG\n"
                                           : "There is NO proof that the region for \"%N\" is "
                                             "CORRECT\n";
  StreamMgr_nprint_output(streams, wff, fmt, problem->name);
  Prop_destroy(prop);
  return 0;
}
