// SMT bounded model checking of LTL, SERE and fair-path properties
// (QrxBmcLtl.h): each bound's problem is the unrolled model conjoined with
// the tableau of the negated property (QrxBmcTableau.h), the SERE match of
// the model's path intersected with the property (QrxBmcSere.h) or the
// loop-closing fairness condition, solved in a backtrack point of the
// check's own encoder.
#include "caldra/core/quorix/bmc/QrxBmcLtl.h"

#include "caldra/core/quorix/bmc/QrxBmcDeadlock.h"
#include "caldra/core/quorix/bmc/QrxBmcInvar.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcSere.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>

namespace {

PropPrintMethod print_method(TesselEnv_ptr env) {
  return static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env)));
}

void print_prop(TesselEnv_ptr env, Prop_ptr prop) {
  print_spec(StreamMgr_get_output_ostream(TesselEnv_streams(env)), prop, print_method(env));
}

// " for " and the property in the log at verbosity above 2.
void log_for(TesselEnv_ptr env, Prop_ptr prop) {
  if (!opt_verbose_level_gt(TesselEnv_options(env), 2)) return;
  Logger_ptr logger = TesselEnv_logger(env);
  Logger_log(logger, " for ");
  print_spec(Logger_get_ostream(logger), prop, print_method(env));
}

// Writes f for one bound to the file that the template names for k, l and index. Without a
// template or a format nothing is written. The extension is smt2 for the SMT-LIB 2 format and smt
// for the others.
void dump(QrxEnc_ptr enc, node_ptr f, const char* file, QrxBmcDumpFormat format, int k, int l,
          int index, const char* suffix) {
  if (file == nullptr || format == QRX_BMC_DUMP_NONE) return;
  char name[4096];
  qrx_bmc_dump_expand_filename(enc->environment, k, l, index, file, suffix,
                               format == QRX_BMC_DUMP_SMTLIB2 ? "smt2" : "smt", name, sizeof name);
  qrx_bmc_dump_to_file(enc, f, name, format);
}

// A max_span of 0 or less turns the printing off, so the solving loops can call this after each
// solver call without a test of their own.
void lemmas(TesselEnv_ptr env, QrxEnc_ptr enc, int max_span) {
  if (max_span > 0) qrx_bmc_print_theory_lemmas(env, QrxEnc_get_theory_lemmas(enc), max_span);
}

// Runs body on a fresh encoder over the BDD encoding under a recovery
// point: the body's result, or 1 when an error unwound to the point.
template <typename Body> int with_encoder(TesselEnv_ptr env, Body&& body) {
  // The encoder belongs to this function. It is made before the protected body and destroyed after
  // it, so it is released both when the body returns and when an error unwinds. The body must not
  // destroy it or keep it.
  QrxEnc_ptr enc = qrx_bmc_new_encoder(TesselEnv_bdd_enc(env));
  int r = 1;
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] { r = body(enc); }) != 0) r = 1;
  QrxEnc_destroy(enc);
  return r;
}

// Shows a registered trace with the default plugin.
void show_trace(TesselEnv_ptr env, int index) {
  StreamMgr_print_output(TesselEnv_streams(env),
                         "-- as demonstrated by the following execution sequence\n");
  TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, index);
}

// Runs check on each property of the list in order: the first non-zero
// result at once, else 0.
template <typename Check> int each_prop(NodeList_ptr props, Check&& check) {
  // Properties after a failing one are not checked: with results 0, 1, 0 the third check never
  // runs and the caller gets 1.
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    const int r = check(reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(props, it)));
    if (r != 0) return r;
  }
  return 0;
}

// The verdict of a check: "-- ", the property and the verdict text, the
// trace (when one was registered) and the status.
void report_verdict(TesselEnv_ptr env, Prop_ptr printed, Prop_ptr work, const char* verdict,
                    int trace, Prop_Status status) {
  // For a rewritten LTL property the two arguments differ: the user reads the original, while
  // status and trace go to the rewritten one, from which RewriterOwner carries them back. The SERE
  // check passes the same property twice.
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_output(streams, "-- ");
  print_prop(env, printed);
  StreamMgr_print_output(streams, "%s\n", verdict);
  if (trace >= 0) {
    show_trace(env, trace);
    // The property stores the trace number one above the manager's index, so the trace registered
    // at index 0 is stored as 1. A negative trace leaves the field untouched.
    Prop_set_trace(work, trace + 1);
  }
  Prop_set_status(work, status);
}

// The rewriter of a check: status and trace go back to the caller's
// property on every way out.
struct RewriterOwner {
  QrxPropRewriter_ptr rw;
  ~RewriterOwner() {
    // The update needs the rewriter, so it has to come before the destruction. The struct owns rw;
    // a copy of it would update and destroy the same rewriter twice.
    Prop_Rewriter_update_original_property(rw);
    QrxPropRewriter_destroy(rw);
  }
};

} // namespace

// ---- LTL -----------------------------------------------------------------------

node_ptr Qrx_Bmc_Gen_LtlProblem(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l,
                                bool lassos_only) {
  // The path first, as the unrolling polls the interrupt flag.
  node_ptr path = QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm, k);
  // A path without a loop is a finite prefix, while LTL speaks of infinite runs. Where the machine
  // may deadlock, such a prefix may have no continuation, so the caller then asks for the lasso
  // tableau.
  node_ptr tableau = lassos_only ? QrxBmc_Tableau_GetLassoTableau(fsm, enc, f, k, l)
                                 : QrxBmc_Tableau_GetLtlTableau(fsm, enc, f, k, l);
  return ExprMgr_and(TesselEnv_exprs(enc->environment), tableau, path);
}

// The result constrains only f's tableau. A caller that solves it has to add the model's path
// itself, for instance with the steps built below.
node_ptr Qrx_Bmc_Gen_LtlProblem_nopath(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l) {
  return QrxBmc_Tableau_GetLtlTableau(fsm, enc, f, k, l);
}

// Conjoining the steps 0 .. k unrolls the machine one state at a time. For k = 2 the steps give
// Init at 0, then the transition 0 to 1 with the invariant at 1, then the transition 1 to 2 with
// the invariant at 2. The node argument is not read.
node_ptr Qrx_Bmc_Gen_LtlProblem_unrolling_step(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr, int t) {
  BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc);
  if (t == 0) return QrxBmc_Model_GetInit0(client, fsm);
  return ExprMgr_and(TesselEnv_exprs(enc->environment),
                     QrxBmc_Model_GetTransAtTime(client, fsm, t - 1),
                     QrxBmc_Model_GetInvarAtTime(client, fsm, t));
}

int QrxBmc_GenSolveLtl(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k, int loopback,
                       bool from_zero, bool solve, int max_span, const char* dump_file,
                       QrxBmcDumpFormat dump_format) {
  // A property that already has a verdict counts as a check that ran. The caller gets 0 and the
  // stored status and trace stay as they are.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  OptsHandler_ptr opts = TesselEnv_options(env);
  // Refused here without a message, for callers that come with their own encoder.
  // Quorix_bmc_check_ltl makes the same test first and prints the reason.
  if (!Qrx_Bmc_Utils_is_pure_future(Prop_get_expr_core(prop)) || opt_bmc_force_pltl_tableau(opts))
    return 1;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Logger_ptr logger = TesselEnv_logger(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  Prop_compute_ground_sexp_fsm(env, prop);
  // The owner lives until the function returns, so a verdict set on work at the very end still
  // reaches prop. It also covers the case where an internal error leaves the loop.
  RewriterOwner owner{QrxPropRewriter_create(env, prop, 1, 0, enc, nullptr)};
  Prop_ptr work = qrx_bmc_rewrite_ltl_prop(env, owner.rw, true);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(work);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  node_ptr p = Prop_get_flattened_expr(work, st);
  // The encoder comes from the caller and may still hold assertions, which would be conjoined with
  // the problems below and could hide a counterexample.
  QrxEnc_reset_assertions(enc);
  // The property is negated, so a model of the problem is a run that violates it. Satisfiable
  // therefore means false, and unsatisfiable means only that this bound has no counterexample.
  node_ptr f = qrx_bmc_make_nnf(st, ExprMgr_not(em, p));
  char text[16];
  Bmc_Utils_ConvertLoopFromInteger(loopback, text, sizeof text);
  // On a machine that may deadlock only lassos are counterexamples.
  const bool lassos_only = qrx_bmc_machine_may_deadlock(env, enc, fsm);
  bool found = false;
  int trace = -1;
  // With from_zero unset the loop runs once, for bound k alone. Otherwise it goes upwards, so the
  // first counterexample found has the smallest bound that admits one among the loopbacks asked
  // for.
  for (int i = from_zero ? 0 : k; i <= k; ++i) {
    // A negative loopback counts back from the bound, so l has to be computed again for each i.
    // With loopback -2, bound 5 loops back to state 3, while bound 1 gives -1, which the range
    // test below rejects.
    const int l = Bmc_Utils_RelLoop2AbsLoop(loopback, i);
    const bool single = !Bmc_Utils_IsNoLoopback(l) && !Bmc_Utils_IsAllLoopbacks(l);
    if (opt_verbose_level_gt(opts, 0)) {
      if (Bmc_Utils_IsNoLoopback(l))
        Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", i);
      else if (Bmc_Utils_IsAllLoopbacks(l))
        Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
      else if (l >= 0 && l < i)
        Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", i, text);
    }
    // One given loopback must lead to a state before the last, 0 .. i - 1. With loopback 3 and k =
    // 5, the bounds 0 to 3 are skipped with a warning and the search starts at bound 4. Bound 0
    // has no such state at all.
    if (single && (l < 0 || l >= i)) {
      StreamMgr_print_error(streams,
                            "\nWarning: problem with bound %d and loopback %s is not allowed: "
                            "skipped\n",
                            i, text);
      continue;
    }
    node_ptr problem = Qrx_Bmc_Gen_LtlProblem(fsm, enc, f, i, l, lassos_only);
    dump(enc, problem, dump_file, dump_format, i, l, Prop_get_index(prop), text);
    // The dump comes before this test, so a run without solving still writes a problem for each
    // admissible bound. The property then stays Unchecked.
    if (!solve) continue;
    // Each problem is built whole, not as an addition to the previous one. The backtrack point
    // lets the pop remove it, so that the next bound starts from an encoder without it.
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, problem);
    const int r = QrxEnc_solve(enc);
    lemmas(env, enc, max_span);
    if (r == 1) {
      // The trace is read from the solver's model, so it has to be extracted before the pop. With
      // counterexamples turned off trace stays -1 and only the verdict is reported.
      if (opt_counter_examples(opts))
        trace = Qrx_Bmc_Utils_extract_register_lasso(fsm, enc, "QRX BMC counterexample", i);
      QrxEnc_pop_backtrack_point(enc);
      found = true;
      break;
    }
    // The solver's answer is 1 for satisfiable and 0 for unsatisfiable. Anything else is no
    // verdict, so it is raised as an error instead of being printed as a bound without
    // counterexample.
    if (r != 0)
      ErrorMgr_internal_error(TesselEnv_errors(env), "Unexpected result from Quorix (%d)", r);
    const std::string suffix = Bmc_Utils_IsAllLoopbacks(l) ? ""
                               : Bmc_Utils_IsNoLoopback(l) ? " and no loop"
                                                           : std::string(" and loop at ") + text;
    StreamMgr_print_output(streams, "-- no counterexample found with bound %d%s", i,
                           suffix.c_str());
    log_for(env, prop);
    StreamMgr_print_output(streams, "\n");
    StreamMgr_flush_streams(streams);
    QrxEnc_pop_backtrack_point(enc);
  }
  // Running out of bounds proves nothing beyond k, so only a counterexample changes the status.
  if (found) report_verdict(env, prop, work, "is false", trace, Prop_False);
  return 0;
}

int Quorix_bmc_check_ltl(TesselEnv_ptr env, Prop_ptr prop, int k, int loopback, int max_span,
                         bool no_solve, bool finite, QrxBmcDumpFormat dump_format,
                         const char* dump_file) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Finite-trace semantics goes to the incremental invariant falsification with step 1. This
  // branch comes before the test for past operators, and it does not use loopback, max_span,
  // no_solve or the dump arguments.
  if (finite) {
    return with_encoder(env, [&](QrxEnc_ptr enc) {
      return QrxBmc_SolveInvar_falsification_incremental(env, enc, prop, k, 1);
    });
  }
  if (!Qrx_Bmc_Utils_is_pure_future(Prop_get_expr_core(prop)) ||
      opt_bmc_force_pltl_tableau(TesselEnv_options(env))) {
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env),
                           "Error: past operators are currently unsupported by quorix LTL BMC.\n"
                           "Skipping property %N.\n",
                           Prop_get_expr(prop));
    return 1;
  }
  return with_encoder(env, [&](QrxEnc_ptr enc) {
    return QrxBmc_GenSolveLtl(env, enc, prop, k, loopback, true, !no_solve, max_span, dump_file,
                              dump_format);
  });
}

int Quorix_bmc_check_ltl_props(TesselEnv_ptr env, NodeList_ptr props, int k, int loopback,
                               int max_span, bool no_solve, bool finite,
                               QrxBmcDumpFormat dump_format, const char* dump_file) {
  return each_prop(props, [&](Prop_ptr prop) {
    return Quorix_bmc_check_ltl(env, prop, k, loopback, max_span, no_solve, finite, dump_format,
                                dump_file);
  });
}

// ---- SERE ----------------------------------------------------------------------

int QrxBmc_GenSolveSere(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k, bool solve,
                        int max_span, const char* dump_file, QrxBmcDumpFormat dump_format) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr s = Prop_get_expr(prop);
  // The property's expression may be wrapped in a CONTEXT node; the encoding takes the SERE below
  // it, which is the node's right child.
  if (s != Nil && node_get_type(s) == CONTEXT) s = cdr(s);
  QrxEnc_reset_assertions(enc);
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  // A negative k leaves no bound to try: the check counts as run and the property stays Unchecked.
  if (k < 0) return 0;
  for (int i = 0; i <= k; ++i) {
    node_ptr problem = Qrx_Bmc_Gen_SereProblem(enc, fsm, s, ExprMgr_true(em), i);
    // Nil marks a SERE with an operator that the encoding does not take. Returning 1 ends the
    // search at this bound, before anything is dumped or asserted for it.
    if (problem == Nil) {
      StreamMgr_print_error(streams, "\nThe encoding of the sere failed,\n");
      StreamMgr_print_error(streams, "the sere contains some not expected operators\n");
      return 1;
    }
    dump(enc, problem, dump_file, dump_format, i, 0, Prop_get_index(prop), "_bmc_sere");
    if (!solve) continue;
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, problem);
    const int r = QrxEnc_solve(enc);
    lemmas(env, enc, max_span);
    if (r == 1) {
      int trace = -1;
      if (opt_counter_examples(opts))
        // The problem of bound i constrains the states 0 .. i - 1 alone.
        trace = Qrx_Bmc_Utils_extract_register_replayed_trace(fsm, enc, TRACE_TYPE_COUNTEREXAMPLE,
                                                              "QRX BMC Counterexample", i - 1, Nil);
      QrxEnc_pop_backtrack_point(enc);
      // The SERE is not negated, so a model is a witness and makes the property true, the reverse
      // of the LTL search. Finding none up to k leaves it Unchecked.
      report_verdict(env, prop, prop, "is true", trace, Prop_True);
      return 0;
    }
    if (r != 0)
      ErrorMgr_internal_error(TesselEnv_errors(env), "Unexpected result from Quorix (%d)", r);
    StreamMgr_print_output(streams, "-- no witness found with bound %d", i);
    log_for(env, prop);
    StreamMgr_print_output(streams, "\n");
    StreamMgr_flush_streams(streams);
    QrxEnc_pop_backtrack_point(enc);
  }
  return 0;
}

int Quorix_bmc_check_sere(TesselEnv_ptr env, Prop_ptr prop, int k, int max_span, bool no_solve,
                          QrxBmcDumpFormat dump_format, const char* dump_file) {
  return with_encoder(env, [&](QrxEnc_ptr enc) {
    return QrxBmc_GenSolveSere(env, enc, prop, k, !no_solve, max_span, dump_file, dump_format);
  });
}

int Quorix_bmc_check_sere_props(TesselEnv_ptr env, NodeList_ptr props, int k, int max_span,
                                bool no_solve, QrxBmcDumpFormat dump_format,
                                const char* dump_file) {
  return each_prop(props, [&](Prop_ptr prop) {
    return Quorix_bmc_check_sere(env, prop, k, max_span, no_solve, dump_format, dump_file) != 0 ? 1
                                                                                                : 0;
  });
}

// ---- fair paths ------------------------------------------------------------------

void QrxBmc_Gen_FP(SexpFsm_ptr fsm, QrxEnc_ptr enc, int k, node_ptr* out) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc);
  NodeList_ptr vars = Qrx_Bmc_Model_GetStateVars(client, fsm);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // The disjunction starts from false, so with k = 0 there is no state to loop back to and the
  // whole problem is false. For k = 2 it says that state 2 equals state 0 with fairness on that
  // loop, or equals state 1 likewise.
  node_ptr loops = ExprMgr_false(em);
  for (int i = 0; i < k; ++i)
    loops = ExprMgr_or(em, loops,
                       ExprMgr_and(em, QrxBmc_Model_GetFairness(client, fsm, k, i),
                                   QrxBmc_GetLoopCondition(st, vars, k, i)));
  NodeList_destroy(vars);
  *out = ExprMgr_and(em, QrxBmc_Model_GetPathWithInit(client, fsm, k), loops);
}

namespace {

// One length of the fair-path search: false to go on with the next length.
bool solve_fair_path(TesselEnv_ptr env, QrxEnc_ptr enc, SexpFsm_ptr fsm, int n, bool solve,
                     const char* dump_file, QrxBmcDumpFormat dump_format, bool trivial_test) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr problem = Nil;
  QrxBmc_Gen_FP(fsm, enc, n, &problem);
  if (dump_file != nullptr && dump_format != QRX_BMC_DUMP_NONE) {
    // Any length is written out in full.
    const std::string name = std::string(dump_file) + "_bmc_" + std::to_string(n);
    qrx_bmc_dump_to_file(enc, problem, name.c_str(), dump_format);
  }
  bool done = false;
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
        // Leaves only the protected body. done stays false, so the caller goes on and the problem
        // of each further length is built and dumped too.
        if (!solve) return;
        StreamMgr_print_output(streams, "Considering path of length = %d\n", n);
        // A problem that simplified to the constant true needs no solver call. There is then no
        // model either, so no trace is shown.
        if (trivial_test && ExprMgr_is_true(TesselEnv_exprs(env), problem)) {
          StreamMgr_print_output(streams, "-- the model has a trivial fair path\n");
          done = true;
          return;
        }
        if (qrx_bmc_solve_and_report(enc, problem, "-- the model ", nullptr, "has a fair path",
                                     "-- the model ", nullptr, "has no fair path")) {
          if (opt_counter_examples(TesselEnv_options(env))) {
            if (Qrx_Bmc_Utils_extract_register_replayed_trace(
                    fsm, enc, TRACE_TYPE_COUNTEREXAMPLE, "QRX BMC counterexample", n, Nil) >= 0)
              TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, -1);
          }
          done = true;
          return;
        }
        // No backtrack point is used here, so an unsatisfiable problem has to be cleared before
        // the next length. After a path is found the assertions stay on the encoder, and
        // QrxBmc_GenSolveFPOnePb resets them itself.
        QrxEnc_reset_assertions(enc);
      }) != 0)
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  return done;
}

} // namespace

int QrxBmc_GenSolveFP(TesselEnv_ptr env, QrxEnc_ptr enc, int k, bool solve, const char* dump_file,
                      QrxBmcDumpFormat dump_format) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env),
               "\nGenerating BMC invariant problems for fair path detection\n");
  if (k < 0) return 0;
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  for (int n = 0; n <= k; ++n)
    if (solve_fair_path(env, enc, fsm, n, solve, dump_file, dump_format, true)) return 0;
  return 0;
}

int QrxBmc_GenSolveFPOnePb(TesselEnv_ptr env, QrxEnc_ptr enc, int k, bool solve,
                           const char* dump_file, QrxBmcDumpFormat dump_format) {
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  // Passing false for the trivial test sends even a constant true problem to the solver, which can
  // then give a trace.
  if (solve_fair_path(env, enc, fsm, k, solve, dump_file, dump_format, false))
    QrxEnc_reset_assertions(enc);
  return 0;
}
