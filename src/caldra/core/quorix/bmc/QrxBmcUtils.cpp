// The package's environment values, per-check encoders, formula
// preparation, problem dumps, counterexample traces, solving with a report
// and the theory-lemma report of SMT BMC.
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "caldra/core/quorix/models/QrxModels.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/bmc/bmcDump.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/Vector.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/wff/w2w.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// qrx_bmc_init creates a table for each key in this list and qrx_bmc_quit frees it, so a memo
// table added here gets both without further code.
const char* const HASH_KEYS[] = {ENV_QRX_BMC_TABLEAU_MEMOIZATION,
                                 ENV_QRX_BMC_PLTL_TABLEAU_MEMOIZATION,
                                 ENV_QRX_BMC_SERESAT_RANGE_MEMOIZATION};

// Appends text to the NUL-terminated buffer of `size` bytes, cutting what
// does not fit.
void append_cut(char* dst, std::size_t size, const char* text) {
  // The buffer must already hold a terminated string. strncat writes its own NUL after the copied
  // characters, hence the extra 1: with size 8 and 5 characters in use, at most 2 more are copied,
  // and the NUL takes the last byte.
  const std::size_t used = std::strlen(dst);
  if (used + 1 >= size) return;
  std::strncat(dst, text, size - used - 1);
}

// How the pure-future test treats a node kind.
enum class FutureRule { Atom, Right, Left, Both, Past, Unknown };

// The rule tells Qrx_Bmc_Utils_is_pure_future which children to visit. Atom ends the walk at that
// node, so nothing below it is examined, and Past settles the answer at once.
FutureRule future_rule(int kind) {
  switch (kind) {
  case FAILURE:
  case ARRAY:
  case TWODOTS:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case NEXT:
  case DOT:
  case NFUNCTION:
  case COUNT:
  case FLOOR:
  case CONST_ARRAY:
  case TYPEOF:
  case CAST_TO_UNSIGNED_WORD:
    return FutureRule::Atom;
  // Only the right child is walked; the left one, which names the context, holds no formula to
  // test.
  case CONTEXT:
    return FutureRule::Right;
  case CASE:
  case COLON:
  case IFTHENELSE:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case UNTIL:
  case RELEASES:
    return FutureRule::Both;
  case NOT:
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case UMINUS:
    return FutureRule::Left;
  case SINCE:
  case TRIGGERED:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
    return FutureRule::Past;
  default:
    break;
  }
  // These ranges rely on the numeric order of the node kinds, so a kind inserted between two
  // bounds silently becomes an atom. Kinds named in the switch have already returned and are not
  // affected by the ranges.
  if ((kind >= EQUAL && kind <= DIVIDE) || (kind >= NUMBER_UNSIGNED_WORD && kind <= EXTEND) ||
      (kind >= WAREAD && kind <= CAST_TOINT))
    return FutureRule::Atom;
  return FutureRule::Unknown;
}

// One lemma of the report: its place in the list, its span and first time.
struct LemmaRecord {
  // Indices are distinct, which lets the comparison use them as the last tie-breaker.
  int index;
  node_ptr lemma;
  int span;
  int first;
};

// Lemmas sort by span, then by first time, then by list position. std::sort is not stable, so
// without the index two lemmas with equal span and first time could come out in either order.
bool qrx_bmc_lemma_compare(const LemmaRecord& a, const LemmaRecord& b) {
  if (a.span != b.span) return a.span < b.span;
  if (a.first != b.first) return a.first < b.first;
  return a.index < b.index;
}

// The span is the distance between the earliest and the latest time among the lemma's timed
// variables. A lemma over x at time 2 and y at time 5 gets first 2 and span 3.
LemmaRecord lemma_record(SymbTable_ptr st, ExprMgr_ptr em, int index, node_ptr lemma) {
  Set_t deps = Formula_GetDependenciesByType(st, lemma, Nil,
                                             VFT_CURRENT | VFT_NEXT | VFT_INPUT | VFT_FROZEN, true);
  int first = INT_MAX;
  int last = INT_MIN;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr var = static_cast<node_ptr>(Set_GetMember(deps, it));
    // A dependency without a time says nothing about the span and is passed over.
    if (node_get_type(var) != ATTIME) continue;
    const int t = ExprMgr_attime_get_time(em, var);
    first = std::min(first, t);
    last = std::max(last, t);
  }
  Set_ReleaseSet(deps);
  // Without a timed variable both bounds still hold their starting values, INT_MAX and INT_MIN,
  // and subtracting them would overflow. Such a lemma gets span 0 and first time 0, and so is
  // reported along with the lemmas that stay within one time.
  if (first > last) return {index, lemma, 0, 0};
  return {index, lemma, last - first, first};
}

} // namespace

// ---- environment values -------------------------------------------------------

void qrx_bmc_init(TesselEnv_ptr env) {
  // A repeated call returns here and leaves the existing tables and their contents alone; creating
  // them again would lose the pointers to the old ones.
  if (TesselEnv_get_flag(env, ENV_QRX_BMC_INIT)) return;
  TesselEnv_set_flag(env, ENV_QRX_BMC_INIT, true);
  TesselEnv_set_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS, Vector_create());
  for (const char* key : HASH_KEYS)
    TesselEnv_set_value(env, key, new_assoc());
}

void qrx_bmc_quit(TesselEnv_ptr env) {
  // Without a preceding qrx_bmc_init there are no values to remove. The flag is cleared below, so
  // a second call also stops here, and a later qrx_bmc_init builds fresh tables.
  if (!TesselEnv_get_flag(env, ENV_QRX_BMC_INIT)) return;
  // The values leave the environment with their storage, so nothing reads
  // them after the package has stopped.
  for (const char* key : HASH_KEYS)
    free_assoc(static_cast<hash_ptr>(TesselEnv_remove_value(env, key)));
  TesselEnv_remove_flag(env, ENV_QRX_BMC_INIT);
  Vector_destroy(
      static_cast<Vector_ptr>(TesselEnv_remove_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS)));
}

// ---- encoders ---------------------------------------------------------------------

QrxEnc_ptr qrx_bmc_new_encoder(BddEnc_ptr bdd_enc) {
  // The list holds nothing but its null terminator, which stands for no extra solver options.
  static const char* const none[] = {nullptr};
  return qrx_bmc_new_encoder_ext(bdd_enc, false, none);
}

QrxEnc_ptr qrx_bmc_new_encoder_ext(BddEnc_ptr bdd_enc, bool interpolation,
                                   const char* const* options) {
  return QrxEnc_create_over_model_layers(bdd_enc, interpolation, true, options);
}

// ---- formulas ---------------------------------------------------------------------

node_ptr qrx_bmc_make_nnf(SymbTable_ptr symb_table, node_ptr e) {
  // The normaliser is destroyed before its result is passed on, so the normalised node must not
  // belong to it. LTL formulas need this preparation before they reach a tableau, where a
  // remaining IMPLIES is an internal error.
  MasterCompilePredicateNormaliser_ptr normaliser =
      MasterCompilePredicateNormaliser_create(symb_table);
  node_ptr normalised = MasterCompilePredicateNormaliser_normalise_expr(normaliser, e, true);
  MasterCompilePredicateNormaliser_destroy(normaliser);
  return Wff2Nnf(SymbTable_get_environment(symb_table), normalised);
}

bool Qrx_Bmc_Utils_is_pure_future(node_ptr f) {
  // A walk over the nodes the test descends into: the formula is pure
  // future unless a past operator is reached.
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{f};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    // Nil turns up as the absent right child of a node whose two children are both pushed. The
    // seen set keeps the walk linear in the number of distinct nodes even when subformulas are
    // shared.
    if (n == Nil || !seen.insert(n).second) continue;
    const int kind = node_get_type(n);
    switch (future_rule(kind)) {
    case FutureRule::Atom:
      break;
    case FutureRule::Right:
      todo.push_back(cdr(n));
      break;
    case FutureRule::Left:
      todo.push_back(car(n));
      break;
    case FutureRule::Past:
      return false;
    case FutureRule::Unknown:
      // An unfamiliar kind does not decide the answer: after the warning both children are walked,
      // so a past operator beneath it is still found.
      std::fprintf(stderr, "Warning: unknown node %d in qrx_bmc_isPureFuture_aux\n", kind);
      [[fallthrough]];
    case FutureRule::Both:
      // The stack is last in, first out, so the left child is examined first. For the conjunction
      // of p and O q, p ends as an atom and then O q makes the result false.
      todo.push_back(cdr(n));
      todo.push_back(car(n));
      break;
    }
  }
  return true;
}

Prop_ptr qrx_bmc_rewrite_ltl_prop(TesselEnv_ptr, Prop_Rewriter_ptr rewriter, bool) {
  return Prop_Rewriter_rewrite(rewriter);
}

// ---- problem dumps --------------------------------------------------------------

QrxBmcDumpFormat qrx_bmc_string_to_dump_format(TesselEnv_ptr env, const char* name) {
  // A missing name is a valid request for no dump, unlike an unknown name, which takes the error
  // path with status 1.
  if (name == nullptr) return QRX_BMC_DUMP_NONE;
  if (Utils_strcasecmp(name, "smtlib1") == 0) return QRX_BMC_DUMP_SMTLIB1;
  if (Utils_strcasecmp(name, "smtlib2") == 0) return QRX_BMC_DUMP_SMTLIB2;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  ErrorMgr_error_msg(errors, "Wrong dump format specified.\n");
  ErrorMgr_tessel_exit(errors, 1);
}

// Only the two smtlib names can be read back by qrx_bmc_string_to_dump_format; the text for no
// format is meant for display and would be refused there as a wrong format.
const char* qrx_bmc_dump_format_to_string(TesselEnv_ptr env, QrxBmcDumpFormat format) {
  switch (format) {
  case QRX_BMC_DUMP_NONE:
    return "(no format)";
  case QRX_BMC_DUMP_SMTLIB1:
    return "smtlib1";
  case QRX_BMC_DUMP_SMTLIB2:
    return "smtlib2";
  default:
    ErrorMgr_internal_error(TesselEnv_errors(env), "Wrong dump format specified.");
  }
}

void qrx_bmc_dump_expand_filename(TesselEnv_ptr env, int k, int loop, int prop_index,
                                  const char* filename_template, const char* suffix,
                                  const char* extension, char* dst, std::size_t dst_len) {
  // With no room even for the terminator, the write to dst[0] would already be out of bounds.
  if (dst_len == 0) return;
  dst[0] = '\0';
  append_cut(dst, dst_len, filename_template);
  // The macros are expanded in place once the template is in the buffer and before the suffix and
  // extension are appended, so macro text in either of those two stays as it is. The buffer size
  // bounds every append, so a name that is too long is cut.
  const BmcDumpMacros macros(env, k, loop, prop_index);
  for (std::size_t i = 0; i < macros.size(); ++i)
    apply_string_macro_expansion(&macros.table()[i], dst, dst_len);
  if (suffix != nullptr) append_cut(dst, dst_len, suffix);
  if (extension != nullptr) {
    append_cut(dst, dst_len, ".");
    append_cut(dst, dst_len, extension);
  }
}

int qrx_bmc_dump_to_file(QrxEnc_ptr enc, node_ptr expr, const char* path, QrxBmcDumpFormat format) {
  TesselEnv_ptr env = enc->environment;
  qrx_env qenv = QrxEnc_get_environment(enc);
  if (format == QRX_BMC_DUMP_NONE)
    ErrorMgr_internal_error(TesselEnv_errors(env), "No dump format specified");
  if (format != QRX_BMC_DUMP_SMTLIB1 && format != QRX_BMC_DUMP_SMTLIB2)
    ErrorMgr_internal_error(TesselEnv_errors(env), "Wrong dump format specified");
  // The whole problem is turned into text in memory before the file is opened, so an existing file
  // at the path is not truncated until there is something to write.
  qrx_term term = QrxEnc_expr_to_term(enc, expr);
  char* text =
      format == QRX_BMC_DUMP_SMTLIB1 ? qrx_to_smtlib1(qenv, term) : qrx_to_smtlib2(qenv, term);
  if (text == nullptr) return 0;
  const std::size_t length = std::strlen(text);
  int error = 0;
  // Clearing errno keeps a value left by some earlier call from being reported as the cause of a
  // failure here.
  errno = 0;
  FILE* file = std::fopen(path, "wt");
  if (file == nullptr) {
    error = errno;
  } else {
    if (std::fwrite(text, 1, length, file) < length) error = errno;
    // Buffered output may reach the disk only on closing, so a full disk can show up here first.
    // An error already recorded by the write is kept, as it is the earlier cause.
    if (std::fclose(file) != 0 && error == 0) error = errno;
  }
  qrx_free(text);
  if (file == nullptr || error != 0) {
    // At this point a zero error means that fopen failed without setting errno. EIO stands in for
    // it, so that the caller still gets a nonzero result.
    if (error == 0) error = EIO;
    // A failed dump is a warning and not a fatal error: the error number goes back to the caller,
    // who decides whether to continue.
    StreamMgr_print_output(TesselEnv_streams(env),
                           "\n*************    WARNING    *************\n"
                           "An error has occurred when writing the file \"%s\".\n"
                           "(error was '%s')\n"
                           "%s dumping aborted.\n"
                           "*************  END WARNING  *************\n\n",
                           path, std::strerror(error),
                           format == QRX_BMC_DUMP_SMTLIB2 ? "smtlib2" : "smtlib1");
    return error;
  }
  return 0;
}

// ---- traces and reports --------------------------------------------------------

bool Qrx_Bmc_Utils_trace_replays(SexpFsm_ptr fsm, QrxEnc_ptr enc, Trace_ptr trace, node_ptr P) {
  // The trace replays if the machine's path from an initial state, fixed to the trace's values, is
  // satisfiable. A three-step trace puts its states at times 0, 1 and 2, and the inputs of its
  // second and third steps at times 0 and 1.
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  const int k = static_cast<int>(Trace_get_length(trace));
  node_ptr f = QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm, k);
  int t = 0;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step);
       step = TraceIter_get_next(step), ++t) {
    f = ExprMgr_and(em, f,
                    QrxBmc_untimed_expr_to_time(
                        em, TraceUtils_fetch_as_sexp(trace, step, TRACE_ITER_SF_SYMBOLS), t));
    // The inputs of a step label the transition into it, from time t - 1.
    if (t > 0)
      f = ExprMgr_and(em, f,
                      QrxBmc_untimed_expr_to_time(
                          em, TraceUtils_fetch_as_sexp(trace, step, TRACE_ITER_I_SYMBOLS), t - 1));
  }
  // When P is given, the path must also violate it at its last time k; with Nil only the path
  // itself is checked.
  if (P != Nil) f = ExprMgr_and(em, f, ExprMgr_not(em, QrxBmc_untimed_expr_to_time(em, P, k)));
  // The backtrack point confines the replay formula to this check. Without the matching pop, the
  // trace's values would stay asserted and constrain later queries on the same encoder.
  QrxEnc_push_backtrack_point(enc);
  QrxEnc_assert_expr(enc, f);
  // Any result other than 1 counts as a failed replay, so a trace is kept only on a definite
  // answer.
  const bool sat = QrxEnc_solve(enc) == 1;
  QrxEnc_pop_backtrack_point(enc);
  return sat;
}

Trace_ptr Qrx_Bmc_Utils_replayed_trace(SexpFsm_ptr fsm, QrxEnc_ptr enc, Trace_ptr trace,
                                       node_ptr P) {
  // Ownership passes through this function: the caller gets the same trace back, or null once it
  // has been destroyed, and must continue with the returned pointer alone. A null trace passes
  // straight through without a message.
  if (trace == nullptr || Qrx_Bmc_Utils_trace_replays(fsm, enc, trace, P)) return trace;
  StreamMgr_print_output(TesselEnv_streams(enc->environment),
                         "-- the counterexample does not replay on the model: it is not shown\n");
  Trace_destroy(trace);
  return nullptr;
}

int Qrx_Bmc_Utils_extract_register_trace(SexpFsm_ptr fsm, QrxEnc_ptr enc, TraceType trace_type,
                                         const char* name, int k) {
  TesselEnv_ptr env = enc->environment;
  Trace_ptr trace =
      Qrx_create_trace_from_qrx_model(enc, SexpFsm_get_symbols_list(fsm), trace_type, name, k);
  // -1 tells the caller that no trace was built, so nothing was registered. The trace is
  // registered without being replayed.
  if (trace == nullptr) return -1;
  return TraceMgr_register_trace(TesselEnv_traces(env), trace);
}

int Qrx_Bmc_Utils_extract_register_replayed_trace(SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                                  TraceType trace_type, const char* name, int k,
                                                  node_ptr P) {
  Trace_ptr trace = Qrx_Bmc_Utils_replayed_trace(
      fsm, enc,
      Qrx_create_trace_from_qrx_model(enc, SexpFsm_get_symbols_list(fsm), trace_type, name, k), P);
  // Null means either that no trace could be built or that the replay rejected it; in the second
  // case it has already been destroyed, so there is nothing to release here.
  if (trace == nullptr) return -1;
  return TraceMgr_register_trace(TesselEnv_traces(enc->environment), trace);
}

int Qrx_Bmc_Utils_extract_register_lasso(SexpFsm_ptr fsm, QrxEnc_ptr enc, const char* name, int k) {
  TesselEnv_ptr env = enc->environment;
  Trace_ptr trace = Qrx_create_trace_from_qrx_model(enc, SexpFsm_get_symbols_list(fsm),
                                                    TRACE_TYPE_COUNTEREXAMPLE, name, k);
  if (trace == nullptr) return -1;
  // The vector describes the most recent tableau request, so this function has to run before
  // another tableau is built in the same environment.
  Vector_ptr loops =
      static_cast<Vector_ptr>(TesselEnv_get_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS));
  // After a tableau without a loop the vector is empty, and the trace is kept as a plain path. The
  // loop formulas must be evaluated before the replay below, because the replay solves again on
  // the same encoder and the model found for the property would no longer be at hand.
  if (k > 0 && loops != nullptr && loops->count >= static_cast<std::uint64_t>(k)) {
    qrx_env qenv = QrxEnc_get_environment(enc);
    for (int i = 0; i < k; ++i) {
      node_ptr loop = static_cast<node_ptr>(loops->data[i]);
      // Nil marks a loopback that took no part in the tableau, so there is no formula to evaluate.
      if (loop == Nil) continue;
      qrx_term value = qrx_get_model_value(qenv, QrxEnc_expr_to_term(enc, loop));
      // Several loop formulas can hold in one model, and the search stops at the smallest time.
      // With k = 4 and entries 1 and 3 both true, the loop goes back to time 1, which is step 2 of
      // the trace.
      if (value != QRX_ERROR_TERM && qrx_term_is_true(qenv, value)) {
        Trace_freeze(trace);
        // Step i + 1 (counted from 1) holds the state of time i.
        Trace_step_force_loopback(trace, Trace_ith_iter(trace, static_cast<unsigned>(i + 1)));
        break;
      }
    }
  }
  // A lasso is shown only once its path replays on the machine.
  trace = Qrx_Bmc_Utils_replayed_trace(fsm, enc, trace, Nil);
  if (trace == nullptr) return -1;
  return TraceMgr_register_trace(TesselEnv_traces(env), trace);
}

bool qrx_bmc_solve_and_report(QrxEnc_ptr enc, node_ptr f, const char* sat_prefix, Prop_ptr sat_prop,
                              const char* sat_suffix, const char* unsat_prefix, Prop_ptr unsat_prop,
                              const char* unsat_suffix) {
  TesselEnv_ptr env = enc->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The formula is asserted without a backtrack point and remains in the encoder after the return.
  // A caller that wants to reuse the encoder for another problem has to set and remove such a
  // point itself.
  QrxEnc_assert_expr(enc, f);
  const bool sat = QrxEnc_solve(enc) != 0;
  const char* prefix = sat ? sat_prefix : unsat_prefix;
  Prop_ptr prop = sat ? sat_prop : unsat_prop;
  const char* suffix = sat ? sat_suffix : unsat_suffix;
  if (prefix != nullptr) StreamMgr_print_output(streams, "%s", prefix);
  if (prop != nullptr)
    print_invar(StreamMgr_get_output_ostream(streams), prop,
                static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
  // The line is ended once if a part was printed: by the suffix when there is one, otherwise by a
  // bare newline after a prefix or property. If all three parts are null, nothing is written.
  if (suffix != nullptr)
    StreamMgr_print_output(streams, "%s\n", suffix);
  else if (prefix != nullptr || prop != nullptr)
    StreamMgr_print_output(streams, "\n");
  StreamMgr_flush_streams(streams);
  return sat;
}

// Lemmas are reported in groups of equal span, shortest first. For spans 0, 2 and 0 with max_span
// 1, the two lemmas of span 0 are printed in full and the one of span 2 is merely counted as
// skipped.
void qrx_bmc_print_theory_lemmas(TesselEnv_ptr env, node_ptr lemmas, int max_span) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (lemmas == Nil) {
    StreamMgr_print_output(streams, "(no theory lemma available)\n");
    return;
  }
  SymbTable_ptr st = TesselEnv_symb_table(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  std::vector<LemmaRecord> records;
  int index = 0;
  for (node_ptr l = lemmas; l != Nil; l = cdr(l))
    records.push_back(lemma_record(st, em, index++, car(l)));
  // The grouping below compares neighbours, so it depends on this sort to bring equal spans
  // together.
  std::sort(records.begin(), records.end(), qrx_bmc_lemma_compare);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  for (std::size_t start = 0; start < records.size();) {
    const int span = records[start].span;
    std::size_t end = start;
    // The record at start matches its own span, so end moves at least one place and the outer loop
    // makes progress.
    while (end < records.size() && records[end].span == span)
      ++end;
    const int count = static_cast<int>(end - start);
    // The limit is inclusive: a group whose span equals max_span is still printed. Spans are never
    // negative, so a negative limit skips every group.
    if (span > max_span) {
      StreamMgr_print_output(streams, "-- skipping %d lemmas with timespan = %d\n", count, span);
    } else {
      StreamMgr_print_output(streams, "-- dumping %d lemmas with timespan = %d\n", count, span);
      // Numbering restarts at 1 in each group and follows the sorted order, so it does not give a
      // lemma's place in the original list.
      for (std::size_t i = start; i < end; ++i)
        StreamMgr_nprint_output(streams, printer, "%d: %N\n", static_cast<int>(i - start + 1),
                                records[i].lemma);
    }
    start = end;
  }
}
