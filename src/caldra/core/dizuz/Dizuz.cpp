// Requirements analysis, the questions' side: the common type of a set of
// properties and the conversion of each formula to it, the three property
// constructions, the checks made before an analysis runs, the engine names
// and the verdict messages, and the parameter regions, which hand the
// requirements' conjunction to parameter synthesis. The engine runs and the machines of the
// language alone are in DizuzCheck.cpp.
#include "caldra/core/dizuz/Dizuz.h"

#include "caldra/core/psynth/PSynthProblem.h"
#include "caldra/core/psynth/param/PSynthResolve.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/wff.h"

#include <cstring>

namespace {

// The members of a requirement set, in set order.
std::vector<Prop_ptr> members(Set_t set) {
  // The result borrows the property pointers from the set, so it owns nothing and stays valid only
  // while the set's owner keeps the properties.
  std::vector<Prop_ptr> out;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    out.push_back(reinterpret_cast<Prop_ptr>(Set_GetMember(set, it)));
  return out;
}

// Folds the members into one type, from left to right. An invariant sets the type only while none
// is known, so {INVAR, LTL, INVAR} goes NoType, Invar, Ltl and stays Ltl. An empty list answers
// Prop_NoType, which callers have to expect. Every mix is caught whichever member comes first,
// since the CTL branch and the LTL branch each test for the other.
Prop_Type common_type(TesselEnv_ptr env, const std::vector<Prop_ptr>& props) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  Prop_Type result = Prop_NoType;
  for (Prop_ptr p : props) {
    switch (Prop_get_type(p)) {
    case Prop_Ctl:
      if (result == Prop_Ltl)
        ErrorMgr_rpterr(errors, "CTL can occur only with other CTL or INVAR properties");
      result = Prop_Ctl;
      break;
    case Prop_Psl:
      // A PSL property counts as LTL from here on, so convertibility is tested before falling into
      // the LTL case, which then also rejects a mix with CTL.
      if (!Prop_is_psl_ltl(p)) ErrorMgr_rpterr(errors, "Only PSL convertible to LTL are supported");
      [[fallthrough]];
    case Prop_Ltl:
      if (result == Prop_Ctl)
        ErrorMgr_rpterr(errors, "LTL/PSL can occur only with other LTL/PSL/INVAR properties");
      result = Prop_Ltl;
      break;
    case Prop_Invar:
      // An invariant never lowers a type already found: it can be lifted to CTL or LTL, but not
      // the other way round.
      if (result == Prop_NoType) result = Prop_Invar;
      break;
    default:
      ErrorMgr_internal_error(errors, "Invalid property type");
    }
  }
  return result;
}

// A new partial property of the formula, at the top level (the members'
// formulas inside keep their own contexts).
Prop_ptr partial(TesselEnv_ptr env, node_ptr f, Prop_Type type) {
  // The Nil context wraps the formula as a whole. The result belongs to the caller, who destroys
  // it.
  return Prop_create_partial(env, NodeMgr_find_node(TesselEnv_nodes(env), CONTEXT, Nil, f), type);
}

// TRUE AND f1 AND ... AND fn over the members converted to their common
// type (the formula built so far on the left), negated when asked, as a
// new partial property of that type.
Prop_ptr conjunction(TesselEnv_ptr env, const std::vector<Prop_ptr>& props, bool negate) {
  // An empty list leaves just TRUE with type Prop_NoType, or NOT TRUE when negated. The
  // possibility and assertion builders therefore treat an empty requirement set separately.
  ExprMgr_ptr em = TesselEnv_exprs(env);
  const Prop_Type type = common_type(env, props);
  // Starting from TRUE spares a special case for the first member. For the members INVAR a and
  // LTSPEC F b the common type is LTL, and the loop builds (TRUE AND G a) AND F b.
  node_ptr f = ExprMgr_true(em);
  for (Prop_ptr p : props)
    f = ExprMgr_and(em, f, dizuz_get_converted_prop_expr(p, type));
  if (negate) f = ExprMgr_not(em, f);
  return partial(env, f, type);
}

// Destroys the temporary conjunction on every way out.
struct PropHold {
  Prop_ptr prop;
  ~PropHold() {
    if (prop != nullptr) Prop_destroy(prop);
  }
};

} // namespace

void DizuzOptQrx_init(DizuzOptQrx_ptr opts, TesselEnv_ptr env) {
  OptsHandler_ptr options = TesselEnv_options(env);
  opts->loopback = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(options), nullptr);
  opts->length = get_bmc_pb_length(options);
  opts->past_depth = true;
  opts->completeness_check = false;
}

void Dizuz_init(TesselEnv_ptr env) {
  (void)env;
}

void Dizuz_quit(TesselEnv_ptr env) {
  (void)env;
}

// ---- Common type and conversions --------------------------------------------

Prop_Type dizuz_get_min_common_prop_type(Set_t set) {
  const std::vector<Prop_ptr> props = members(set);
  // The environment is taken from the first member, so an empty set has to answer before that.
  if (props.empty()) return Prop_NoType;
  return common_type(Prop_get_env(props.front()), props);
}

// Own type and wanted type together decide the conversion. The wanted type normally comes from
// common_type over a list holding this property, which rules out the impossible pairs beforehand.
node_ptr dizuz_get_converted_prop_expr(Prop_ptr prop, Prop_Type type) {
  TesselEnv_ptr env = Prop_get_env(prop);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  const bool verbose = opt_verbose_level_ge(TesselEnv_options(env), 3);
  const char* name = "dizuz_get_converted_prop_expr";
  // Prop_NoType and Prop_Psl are no result types: a PSL property is asked for as Prop_Ltl.
  if (type != Prop_Ctl && type != Prop_Ltl && type != Prop_Invar)
    ErrorMgr_internal_error(errors, "Invalid result property type");
  const Prop_Type own = Prop_get_type(prop);
  if (verbose) {
    Logger_log(logger, "%s: Prop Res type: %d\n", name, static_cast<int>(type));
    Logger_log(logger, "%s: Prop type %d\n", name, static_cast<int>(own));
    Logger_nlog(logger, wff, "%s: Input:\n%N\n", name, Prop_get_expr(prop));
  }
  node_ptr out = Nil;
  switch (own) {
  case Prop_Ctl:
    out = Prop_get_expr(prop);
    break;
  case Prop_Ltl:
    if (type != Prop_Ltl) ErrorMgr_internal_error(errors, "Invalid property type");
    out = Prop_get_expr(prop);
    break;
  case Prop_Psl:
    out = Prop_get_expr_core(prop);
    break;
  case Prop_Invar:
    // An invariant carries its implicit "always" only in its type, so the operator has to be
    // written out when the type changes: INVAR x gives AG x for CTL, G x for LTL and plain x for
    // INVAR.
    out = type == Prop_Ctl   ? NodeMgr_find_node(nodes, AG, Prop_get_expr(prop), Nil)
          : type == Prop_Ltl ? Wff_make_globally(nodes, Prop_get_expr(prop))
                             : Prop_get_expr(prop);
    break;
  default:
    ErrorMgr_internal_error(errors, "Invalid property type");
  }
  if (verbose) Logger_nlog(logger, wff, "%s: Output:\n%N\n", name, out);
  return out;
}

// ---- Property construction --------------------------------------------------

Prop_ptr Dizuz_get_conjunction(TesselEnv_ptr env, Set_t reqs) {
  return conjunction(env, members(reqs), true);
}

// Works in two stages: the requirements are joined into one temporary property C, then poss and C
// are joined and negated. Types are settled at each stage, so with invariant requirements r1 and
// r2 and an LTL poss, C is the invariant (TRUE AND r1) AND r2 and enters the second conjunction as
// G of that whole formula.
Prop_ptr Dizuz_get_possibility(TesselEnv_ptr env, Set_t reqs, Prop_ptr poss) {
  const std::vector<Prop_ptr> props = members(reqs);
  if (props.empty()) return conjunction(env, {poss}, true);
  // C is only a carrier for its formula and type; the holder destroys it on return and also when
  // the second conjunction ends in an error.
  PropHold c{conjunction(env, props, false)};
  return conjunction(env, {poss, c.prop}, true);
}

Prop_ptr Dizuz_get_assertion(TesselEnv_ptr env, Set_t reqs, Prop_ptr assertion) {
  const std::vector<Prop_ptr> props = members(reqs);
  if (props.empty()) {
    // common_type over the assertion alone maps PSL to LTL, so a PSL assertion comes back as its
    // LTL core in an LTL property, while an invariant stays a bare invariant.
    const Prop_Type own = common_type(env, {assertion});
    return partial(env, dizuz_get_converted_prop_expr(assertion, own), own);
  }
  PropHold c{conjunction(env, props, false)};
  // Both sides of the implication need the same type. With invariant requirements r and the
  // assertion F a this gives G (TRUE AND r) IMPLIES F a as LTL; with an invariant assertion
  // neither side gets an operator and the result is an invariant too.
  const Prop_Type type = common_type(env, {assertion, c.prop});
  node_ptr f = ExprMgr_implies(TesselEnv_exprs(env), dizuz_get_converted_prop_expr(c.prop, type),
                               dizuz_get_converted_prop_expr(assertion, type));
  return partial(env, f, type);
}

// ---- Preliminaries ------------------------------------------------------------

int Dizuz_common_checks(TesselEnv_ptr env, int engine, Set_t reqs) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  const std::vector<Prop_ptr> props = members(reqs);
  // Computed first, so a set mixing CTL with LTL or PSL ends in the error manager before any
  // engine test.
  const Prop_Type type = common_type(env, props);

  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_VAR) {
    SymbType_ptr t = SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &iter));
    // Only variables with an infinite-precision type or an integer-array type matter here; the
    // others suit every engine.
    if (!SymbType_is_infinite_precision(t) && !SymbType_is_intarray(t)) continue;
    if (engine == DIZUZ_ENGINE_BDD || engine == DIZUZ_ENGINE_SAT) {
      StreamMgr_print_error(streams, "Infinite domain cannot be dealt by sat or bdd engine.\n");
      return 1;
    }
    // One such variable settles the question: the engine is neither BDD nor SAT, so further
    // variables could not change the answer.
    break;
  }

  // Each engine family needs its own form of the model to be built already; IC3, qrx and kzeno
  // share the Quorix one. Any nonzero answer stops the analysis.
  int built = 0;
  switch (engine) {
  case DIZUZ_ENGINE_BDD:
    built = Compile_check_if_model_was_built(env, err, false);
    break;
  case DIZUZ_ENGINE_SAT:
    built = Bmc_check_if_model_was_built(env, err, false);
    break;
  case DIZUZ_ENGINE_IC3:
  case DIZUZ_ENGINE_QRX:
  case DIZUZ_ENGINE_KZENO:
    built = Quorix_check_if_model_was_built(env, err);
    break;
  default:
    ErrorMgr_internal_error(TesselEnv_errors(env), "Invalid engine");
  }
  if (built != 0) return 1;

  if (engine != DIZUZ_ENGINE_BDD) {
    for (Prop_ptr p : props)
      if (Prop_get_type(p) == Prop_Ctl) {
        StreamMgr_print_error(streams, "CTL properties can be checked only with BDD engine\n");
        return 1;
      }
  }
  if (engine == DIZUZ_ENGINE_IC3 && !props.empty() && type != Prop_Invar && type != Prop_Ltl) {
    StreamMgr_print_error(streams, "ic3 engine only support invar and ltl properties\n");
    return 1;
  }
  // The test is on the common type: a set of invariants alone is refused, but one LTL or PSL
  // member beside them makes the type LTL and the set passes. An empty set has no type and is let
  // through.
  if (engine == DIZUZ_ENGINE_KZENO && !props.empty() && type != Prop_Ltl) {
    StreamMgr_print_error(streams, "kzeno engine only support ltl properties\n");
    return 1;
  }
  return 0;
}

int Dizuz_engine_from_string(const char* text) {
  static const struct {
    const char* name;
    int engine;
  } engines[] = {{"bdd", DIZUZ_ENGINE_BDD},
                 {"sat", DIZUZ_ENGINE_SAT},
                 {"ic3", DIZUZ_ENGINE_IC3},
                 {"qrx", DIZUZ_ENGINE_QRX},
                 {"kzeno", DIZUZ_ENGINE_KZENO}};
  // A missing name counts as invalid, and has to be caught before strcmp. The comparison is
  // case-sensitive, so "bdd" gives 1 while "BDD" gives DIZUZ_ENGINE_INVALID.
  if (text == nullptr) return DIZUZ_ENGINE_INVALID;
  for (const auto& e : engines)
    if (std::strcmp(text, e.name) == 0) return e.engine;
  return DIZUZ_ENGINE_INVALID;
}

// ---- Results ------------------------------------------------------------------

int Dizuz_show_consistency_result(TesselEnv_ptr env, Prop_ptr prop) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  int result = 0;
  // The checked property is the negated conjunction, so the verdict reads backwards: False is the
  // good answer. The status is taken as an int so that DIZUZ_STATUS_ERROR can stand among the
  // labels. A status outside these cases prints nothing and answers 0.
  switch (static_cast<int>(Prop_get_status(prop))) {
  case Prop_False:
    StreamMgr_print_output(streams, "DizUz: given requisites are consistent\n");
    break;
  case Prop_True:
    StreamMgr_print_output(streams, "DizUz: given requisites are NOT consistent\n");
    break;
  case Prop_Unchecked:
    StreamMgr_print_output(streams, "DizUz: could not find if requisites are consistent or not\n");
    break;
  case DIZUZ_STATUS_ERROR:
    StreamMgr_print_output(streams, "DizUz: an error occurred\n");
    result = 1;
    break;
  default:
    break;
  }
  StreamMgr_flush_streams(streams);
  return result;
}

// Reads backwards like the consistency message, because the property is NOT(poss AND C): its
// counterexample, named by trace number, is the witness. The status must have been set by one of
// the possibility checks.
int Dizuz_show_possibility_result(TesselEnv_ptr env, Prop_ptr prop) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  switch (Prop_get_status(prop)) {
  case Prop_Unchecked:
    StreamMgr_print_output(streams, "DizUz: cannot say if possibility exists\n");
    break;
  case Prop_True:
    StreamMgr_print_output(streams, "DizUz: possibility does not exist\n");
    break;
  case Prop_False:
    StreamMgr_print_output(streams, "DizUz: possibility exists, and trace %d is a witness\n",
                           Prop_get_trace(prop));
    break;
  default:
    break;
  }
  StreamMgr_flush_streams(streams);
  return 0;
}

// The assertion property is not negated, so True and False keep their plain meaning here, and the
// trace of a False verdict is a counterexample.
int Dizuz_show_assertion_result(TesselEnv_ptr env, Prop_ptr prop) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  switch (Prop_get_status(prop)) {
  case Prop_Unchecked:
    StreamMgr_print_output(streams, "DizUz: cannot say if assertion holds\n");
    break;
  case Prop_True:
    StreamMgr_print_output(streams, "DizUz: assertion holds\n");
    break;
  case Prop_False:
    StreamMgr_print_output(streams, "DizUz: assertion does not hold, and trace %d is a ctx\n",
                           Prop_get_trace(prop));
    break;
  default:
    break;
  }
  StreamMgr_flush_streams(streams);
  return 0;
}

// ---- Parameter regions ------------------------------------------------------

namespace {

node_ptr param_region(TesselEnv_ptr env, Set_t reqs, const std::vector<node_ptr>& params,
                      bool ignore, bool smt, int engine) {
  // The conjunction is not negated here, unlike in the consistency check: the synthesis looks for
  // parameter values under which the requirements themselves hold.
  PropHold c{conjunction(env, members(reqs), false)};
  // The replacement machines have to be attached before the problem is created from the property.
  // The SAT side needs two calls, since one attaches the Boolean machines and the other the scalar
  // and BDD ones.
  if (ignore) {
    if (smt) {
      dizuz_prop_set_empty_fsm_qrx(c.prop, env);
    } else {
      dizuz_prop_set_empty_fsm_sbmc(c.prop, env);
      dizuz_prop_set_empty_fsm_bdd(c.prop, env);
    }
  }
  // Declared after the property's holder and so destroyed before it: the problem was created over
  // that property and must not outlive it.
  struct ProblemHold {
    PSynthProblem_ptr problem;
    ~ProblemHold() { PSynthProblem_destroy(problem); }
  } hold{PSynthProblem_create(env, Nil, Nil, params, 0, PSYNTH_MONO_NEG, c.prop, PSYNTH_OPT_NONE,
                              Nil)};
  PSynthOptions options;
  // The defaults come first; the assignments below override them and would be lost if the order
  // were swapped.
  PSynth_init_options(&options);
  options.engine = engine;
  options.bmc_enabled = true;
  options.at_most = -1;
  options.layering = true;
  options.rewrite_property = false;
  PSynth_resolve_problem(hold.problem, &options);
  // The region is read out before the holders destroy the problem and the property.
  return PSynthProblem_get_region(hold.problem);
}

} // namespace

// The engine numbers passed on are those of parameter synthesis, not the DIZUZ_ENGINE_ constants:
// 5 and 3 select the klive runs over SMT and SAT.
node_ptr Dizuz_get_param_region_klive(TesselEnv_ptr env, Set_t reqs,
                                      const std::vector<node_ptr>& params, bool ignore, bool smt) {
  return param_region(env, reqs, params, ignore, smt, smt ? 5 : 3);
}

// Differs from the klive variant only in the engine number: 4 over SMT, 2 over SAT.
node_ptr Dizuz_get_param_region_bmc(TesselEnv_ptr env, Set_t reqs,
                                    const std::vector<node_ptr>& params, bool ignore, bool smt) {
  return param_region(env, reqs, params, ignore, smt, smt ? 4 : 2);
}
