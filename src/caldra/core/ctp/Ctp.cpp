// The trace property set's record, the check of one invariant on one trace
// (the negated invariant asserted once, each step's values in a backtrack
// point or a clause group of their own), and the three reports. Properties
// are listed in database-index order and traces in number order; a pair is
// kept once however often it is found again.
#include "caldra/core/ctp/Ctp.h"

#include "caldra/core/invmc/Invmc.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/sat/SatIncSolver.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// The record lives in the environment under CTP_DATA_KEY from the first ctp_worker call until
// ctp_destroy, so results add up over several runs. The reports read the stored properties and
// traces again on later runs, so both must outlive the record.
struct CtpData {
  std::vector<Prop_ptr> properties;                   // seen so far, not owned
  std::vector<Trace_ptr> traces;                      // seen so far, not owned
  // This map and falsifies hold the same pairs from both sides and are filled together; being
  // ordered maps, they give the reports their ascending order.
  std::map<int, std::vector<Trace_ptr>> falsified_by; // property index -> traces
  std::map<int, Prop_ptr> props_by_index;             // property index -> property
  std::map<int, std::vector<Prop_ptr>> falsifies;     // trace number -> properties
  StreamMgr_ptr streams;                              // of the first run
  QrxEnc_ptr enc = nullptr;                           // SMT mode, owned
  std::unique_ptr<InvmcBoolEncodings> bool_encs;      // SAT mode
  SymbTable_ptr st;
  // Set by the first run and read by later checks: it tells which of enc and bool_encs was built.
  bool use_smt;

  // Only the encoder needs a call here; it stays null in SAT mode, where the unique_ptr frees the
  // encodings.
  ~CtpData() {
    if (enc != nullptr) QrxEnc_destroy(enc);
  }
};

// Null means that no run has stored a record yet or that ctp_destroy has removed it.
CtpData* data_of(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, CTP_DATA_KEY)) return nullptr;
  return static_cast<CtpData*>(TesselEnv_get_value(env, CTP_DATA_KEY));
}

// The values of the step's variables of the mask that the table declares
// (next values when next is set); every such variable must have one.
node_ptr step_values(TesselEnv_ptr env, CtpData* d, Trace_ptr trace, TraceIter step, unsigned mask,
                     bool next) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr tst = Trace_get_symb_table(trace);
  // Starting from true makes an empty selection of variables a formula that constrains nothing.
  node_ptr f = ExprMgr_true(em);
  TraceSymbolsIter it;
  node_ptr var = nullptr;
  TRACE_SYMBOLS_FOREACH(trace, mask, it, var) {
    node_ptr value = Trace_step_get_value(trace, step, var);
    // This test comes before the declaration test below, so a variable unknown to d->st needs a
    // value too.
    if (value == nullptr)
      ErrorMgr_rpterr_node(TesselEnv_errors(env), var, "%s",
                           "A complete trace is required; no value found for the following "
                           "variable: ");
    if (!SymbTable_is_symbol_declared(d->st, var)) continue;
    node_ptr eq = Invmc_value_equality(em, d->st, var, value);
    // Input variables have no next value: the inputs stored with a step belong to the transition
    // leading into it, so they stay unprimed beside the primed state values.
    if (next && !SymbTable_is_symbol_input_var(tst, var)) eq = ExprMgr_next(em, eq, d->st);
    f = ExprMgr_and(em, f, eq);
  }
  return f;
}

// Whether the invariant holds at every step of the trace.
bool check_invar_on_trace(TesselEnv_ptr env, CtpData* d, Prop_ptr prop, Trace_ptr trace) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // Each call in SAT mode gets a solver of its own, freed on every return, including the early one
  // at the first violation.
  struct SolverOwner {
    SatIncSolver_ptr solver = nullptr;
    ~SolverOwner() {
      if (solver != nullptr) SatSolver_destroy(SAT_SOLVER(solver));
    }
  } owner;
  if (!d->use_smt) {
    const char* name = get_sat_solver(TesselEnv_options(env));
    owner.solver = Sat_CreateIncSolver(env, name);
    if (owner.solver == nullptr)
      ErrorMgr_internal_error(errors, "Incremental sat solver '%s' is not available.\n", name);
  }
  // With rewriting the check looks at a pair of neighbouring steps instead of a single one, which
  // changes both the loop bound and the formula.
  const bool rewriting = Prop_needs_rewriting(d->st, prop);
  const int n = Trace_get_length(trace);
  // A trace of length n has n transitions and n + 1 steps, numbered from 1. For n = 3 the
  // single-step check runs up to step 4, while the pair check stops at i = 3, whose partner is
  // step 4; going further would ask for a step past the end.
  const int last = rewriting ? n : n + 1;
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  node_ptr bad = qrx_bmc_make_nnf(d->st, ExprMgr_not(em, Prop_get_flattened_expr(prop, d->st)));
  // The transition relation links the current and next values, so a pair of steps counts as a
  // violation only if it is also a legal transition.
  if (rewriting) bad = ExprMgr_and(em, bad, qrx_bmc_make_nnf(d->st, SexpFsm_get_trans(fsm)));

  // The SMT encoder is shared by all checks of the record. Without this reset the negated
  // invariant asserted below would stay and be conjoined with that of the next property, which
  // could hide its violations.
  struct Reset {
    QrxEnc_ptr enc;
    ~Reset() {
      if (enc != nullptr) QrxEnc_reset_assertions(enc);
    }
  } reset{d->use_smt ? d->enc : nullptr};
  if (d->use_smt)
    QrxEnc_assert_expr(d->enc, bad);
  else
    Invmc_add_to_sat_group(env, d->bool_encs->be_enc(), SAT_SOLVER(owner.solver),
                           SatSolver_get_permanent_group(SAT_SOLVER(owner.solver)), bad);

  for (int i = 0; i <= last; ++i) {
    TraceIter step = i == 0 ? Trace_first_iter(trace) : Trace_ith_iter(trace, i);
    node_ptr values =
        step_values(env, d, trace, step, TRACE_ITER_F_VARS | TRACE_ITER_S_VARS, false);
    // Adds the values of step i + 1 as next values, together with the inputs of the transition
    // into it.
    if (rewriting && i != 0)
      values =
          ExprMgr_and(em, values,
                      step_values(env, d, trace, Trace_ith_iter(trace, i + 1),
                                  TRACE_ITER_F_VARS | TRACE_ITER_S_VARS | TRACE_ITER_I_VARS, true));
    bool violated;
    if (d->use_smt) {
      // The step's values must be gone before the next step is tried: if x = 1 and x = 2 from two
      // steps were asserted together, the solver would find no model and miss a violation. The pop
      // comes before the result is examined, so the error path leaves no open point either.
      QrxEnc_push_backtrack_point(d->enc);
      QrxEnc_assert_expr(d->enc, values);
      const int r = QrxEnc_solve(d->enc);
      QrxEnc_pop_backtrack_point(d->enc);
      if (r != 0 && r != 1)
        ErrorMgr_internal_error(errors, "Unexpected result from Quorix (%d)", r);
      // A model of the negated invariant under the step's values means that the step violates the
      // invariant.
      violated = r == 1;
    } else {
      // The group plays the part of the backtrack point: destroying it drops this step's values,
      // while the negated invariant stays in the permanent group.
      const SatSolverGroup group = SatIncSolver_create_group(owner.solver);
      Invmc_add_to_sat_group(env, d->bool_encs->be_enc(), SAT_SOLVER(owner.solver), group, values);
      const SatSolverResult r = SatSolver_solve_all_groups(SAT_SOLVER(owner.solver));
      SatIncSolver_destroy_group(owner.solver, group);
      if (r != SAT_RESULT_SAT && r != SAT_RESULT_UNSAT)
        ErrorMgr_internal_error(errors, "Unexpected result from SAT_SOLVER (%d)", r);
      violated = r == SAT_RESULT_SAT;
    }
    if (violated) return false;
  }
  return true;
}

// The linear search keeps the order in which items were first found.
template <typename T> void add_once(std::vector<T>& list, T item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

void print_results(CtpData* d, int kind) {
  StreamMgr_ptr out = d->streams;
  if (kind == CTP_OUTPUT_PER_PROPERTY) {
    for (const auto& [index, traces] : d->falsified_by)
      for (Trace_ptr t : traces)
        StreamMgr_print_output(out, "Property %d is falsified by Trace %d\n", index,
                               Trace_get_id(t));
  } else if (kind == CTP_OUTPUT_PER_TRACE) {
    for (const auto& [number, props] : d->falsifies)
      for (Prop_ptr p : props)
        StreamMgr_print_output(out, "Trace %d falsifies Property %d\n", number, Prop_get_index(p));
  } else {
    // Any kind other than the two text reports ends up here as XML.
    StreamMgr_print_output(out, "%s\n", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    StreamMgr_print_output(out, "<trace-property-set>\n");
    for (const auto& [index, traces] : d->falsified_by) {
      // props_by_index is filled along with falsified_by, so the lookup finds every index of this
      // loop.
      Prop_ptr p = d->props_by_index.at(index);
      char* name = Prop_get_name_as_string(p);
      for (Trace_ptr t : traces) {
        StreamMgr_print_output(out, "\t<node result=\"TRUE\">\n");
        StreamMgr_print_output(out, "\t\t<propertyid>%d</propertyid>\n", index);
        // A property without a name gets no propertyname element.
        if (name != nullptr && name[0] != '\0') {
          StreamMgr_print_output(out, "\t\t<propertyname>");
          // The escaping function writes straight to the FILE, past the stream manager, so pending
          // output is flushed first to keep the opening tag ahead of the name.
          StreamMgr_flush_streams(out);
          Utils_str_escape_xml_file(name, StreamMgr_get_output_stream(out));
          StreamMgr_print_output(out, "</propertyname>\n");
        }
        StreamMgr_print_output(out, "\t\t<traceid>%d</traceid>\n", Trace_get_id(t));
        StreamMgr_print_output(out, "\t</node>\n");
      }
      // The name string belongs to the caller; free accepts null.
      std::free(name);
    }
    StreamMgr_print_output(out, "</trace-property-set>");
  }
  StreamMgr_flush_streams(out);
}

} // namespace

void Ctp_init(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Initializing Trace Property Set (CTP) package... \n");
}

void Ctp_quit(TesselEnv_ptr env) {
  ctp_destroy(env);
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Quitting Trace Property Set (CTP) package... \n");
}

// Does nothing without a record, so a repeated call is harmless. The key is removed before the
// delete, so the environment does not keep a dangling pointer, and a later run starts afresh.
void ctp_destroy(TesselEnv_ptr env) {
  CtpData* d = data_of(env);
  if (d == nullptr) return;
  TesselEnv_remove_value(env, CTP_DATA_KEY);
  delete d;
}

void Ctp_run(TesselEnv_ptr env, StreamMgr_ptr streams, const std::vector<Prop_ptr>& props,
             const std::vector<Trace_ptr>& traces, bool use_smt, int output_kind) {
  // The note goes to the error stream, which keeps it out of an XML report.
  StreamMgr_print_error(TesselEnv_streams(env),
                        "-- Note that Trace Property Set considers only INVARSPEC properties\n");
  ctp_worker(env, streams, props, traces, use_smt, output_kind);
}

void ctp_worker(TesselEnv_ptr env, StreamMgr_ptr streams, const std::vector<Prop_ptr>& props,
                const std::vector<Trace_ptr>& traces, bool use_smt, int output_kind) {
  CtpData* d = data_of(env);
  if (d == nullptr) {
    d = new CtpData;
    d->properties = props;
    d->traces = traces;
    d->streams = streams;
    d->use_smt = use_smt;
    BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
    d->st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
    if (use_smt)
      d->enc = qrx_bmc_new_encoder(bdd_enc);
    else
      d->bool_encs = std::make_unique<InvmcBoolEncodings>(d->st);
    TesselEnv_set_value(env, CTP_DATA_KEY, d);
  } else {
    // Becomes true when at least one property or trace has not been seen before; otherwise the
    // stored results are printed again without any solving.
    bool fresh = false;
    for (Prop_ptr p : props)
      if (std::find(d->properties.begin(), d->properties.end(), p) == d->properties.end()) {
        d->properties.push_back(p);
        fresh = true;
      }
    for (Trace_ptr t : traces)
      if (std::find(d->traces.begin(), d->traces.end(), t) == d->traces.end()) {
        d->traces.push_back(t);
        fresh = true;
      }
    if (!fresh) {
      // In XML the notice would break the document: it goes to the error
      // stream there.
      const char* notice = "No new Properties or Traces, so skipping computation\n";
      if (output_kind == CTP_OUTPUT_XML)
        StreamMgr_print_error(d->streams, "%s", notice);
      else
        StreamMgr_print_output(d->streams, "%s", notice);
      print_results(d, output_kind);
      return;
    }
  }
  // The loops cover the pairs of this call's arguments, not everything recorded. Pairs checked in
  // an earlier run may come up again, and add_once absorbs them.
  for (Trace_ptr t : traces) {
    const int number = Trace_get_id(t);
    for (Prop_ptr p : props) {
      const Prop_Status status = Prop_get_status(p);
      // A property proved true holds on every trace of the model.
      if (status == Prop_True) continue;
      // If this trace is already the property's recorded counterexample, the solver is not called.
      const bool falsified = (status == Prop_False && Prop_get_trace(p) == number) ||
                             !check_invar_on_trace(env, d, p, t);
      if (!falsified) continue;
      const int index = Prop_get_index(p);
      d->props_by_index[index] = p;
      add_once(d->falsified_by[index], t);
      add_once(d->falsifies[number], p);
      // Only the first falsifying trace becomes the property's counterexample. If an unchecked
      // property fails on traces 1 and 3, in that order, it is set to false with trace 1; on trace
      // 3 it is checked again and the pair is listed, but its trace stays 1.
      if (Prop_get_status(p) == Prop_Unchecked) {
        Prop_set_status(p, Prop_False);
        Prop_set_trace(p, number);
      }
    }
  }
  print_results(d, output_kind);
}
