// Timed simulation: the starting state, step-by-step and look-ahead
// extension, the interactive choice of states and transition kinds, and
// the timed traces built from the solver's models of the untimed machine.
// Models are read through a scratch trace of the discrete environment (the
// SMT simulation's reading of values, bits and rigid functions, and its
// trace evaluator for the defines) and ported into the main environment.
#include "caldra/core/time/simulate/TimedTraceSimulate.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/exec/QrxMachine.h"
#include "caldra/core/quorix/models/QrxModels.h"
#include "caldra/core/quorix/simulate/QrxSimulate.h"
#include "caldra/core/time/trace/TimedTrace.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/simulate/SimulateDialogue.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// The discrete environment is not stored in the simulator; it is reached through the machine's
// symbol table, so the machine must outlive each operation that uses this helper.
TesselEnv_ptr disc_env_of(TimedTraceSimulate_ptr self) {
  return SymbTable_get_environment(SexpFsm_get_symb_table(self->machine));
}

QrxEnc_ptr encoding_of(TimedTraceSimulate_ptr self) {
  return Qrx_get_qrx_encoding(disc_env_of(self));
}

// Carries a node of the main environment into the discrete one. Symbols and values read from a
// timed trace pass through here before they are compared or asserted beside the machine's own
// nodes, while time_var, iota_var and delta_var are discrete nodes already and are used as they
// are.
node_ptr to_disc(TimedTraceSimulate_ptr self, node_ptr n) {
  return E2E_port_node(self->environment, disc_env_of(self), n);
}

// The opposite way to to_disc: what is read from a scratch trace must pass through here before it
// is stored in a timed trace.
node_ptr to_main(TimedTraceSimulate_ptr self, node_ptr n) {
  return E2E_port_node(disc_env_of(self), self->environment, n);
}

StreamMgr_ptr streams_of(TimedTraceSimulate_ptr self) {
  return TesselEnv_streams(self->environment);
}

// The symbols of a starting trace: the variables, then the defines, of the
// main table's layer "model", in declaration order.
NodeList_ptr starting_symbols(TimedTraceSimulate_ptr self) {
  // The caller owns the list and destroys it. A missing layer gives an empty list, not an error.
  NodeList_ptr symbols = NodeList_create();
  SymbLayer_ptr layer = SymbTable_get_layer(TesselEnv_symb_table(self->environment), "model");
  if (layer == nullptr) return symbols;
  for (SymbTableType kind : {STT_VAR, STT_DEFINE}) {
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, kind) {
      NodeList_append(symbols, SymbLayer_iter_get_symbol(layer, &it));
    }
  }
  return symbols;
}

// Writes "   SYMBOL = VALUE\n" for each assignment of the kinds; unless
// show_all, one whose value is the one last written for the symbol is left
// out.
void print_assignments(TimedTraceSimulate_ptr self, TimedTrace_ptr trace, TraceIter step,
                       unsigned kinds, bool show_all, hash_ptr last_written) {
  StreamMgr_ptr streams = streams_of(self);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(self->environment);
  TraceStepIter it;
  node_ptr symbol, value;
  TRACE_STEP_FOREACH(TRACE(trace), step, kinds, it, symbol, value) {
    // Values are compared as nodes, not as numbers, so two spellings of one value count as a
    // change and are printed.
    if (!show_all && find_assoc(last_written, symbol) == value) continue;
    // The table is updated under show_all too, so a later call that shares it still compares with
    // what was last on the screen.
    insert_assoc(last_written, symbol, value);
    StreamMgr_nprint_output(streams, printer, "   %N = %N\n", symbol, value);
  }
}

// ---- the dialogue --------------------------------------------------------------

// Runs one read of a dialogue with SIGINT caught; an interrupt (-1) is
// consumed once the previous handler is back, and what follows starts on
// a line of its own.
template <typename Read> int dialogue(TimedTraceSimulate_ptr self, Read read) {
  int answer;
  {
    // Both objects live just for this inner block. They are destroyed in reverse order, the reader
    // before the interrupt guard, and both are gone when the answer is tested below.
    DialogueInterrupts interrupts;
    DialogueInput reader(self->environment);
    answer = read(reader);
  }
  if (answer < 0) {
    ErrorMgr_clear_interrupt();
    StreamMgr_print_output(streams_of(self), "\n");
  }
  return answer;
}

// The first number 0..last read from pieces of at most 7 characters, each
// piece judged on its own, `again` written after each other piece; 0 at
// the end of the input, -1 on an interrupt.
template <typename Again> int read_number(DialogueInput& reader, int last, Again again) {
  char buf[8];
  while (true) {
    // A failed read has two causes, told apart by the pending interrupt: -1 lets dialogue()
    // consume it, while the end of the input falls back on choice 0, so that a script that runs
    // out of answers cannot loop here.
    if (!reader.piece(buf, sizeof buf)) return ErrorMgr_interrupt_pending() ? -1 : 0;
    // Set anew for each piece, so text without a number leaves -1 and fails the range test.
    int n = -1;
    // sscanf stops at the first character that is not part of the number, so with last = 3 the
    // piece "2x" gives 2, while "4", "-1" and "x" each lead to another prompt.
    if (std::sscanf(buf, "%d", &n) == 1 && n >= 0 && n <= last) return n;
    again();
  }
}

// The chosen state among last + 1, as read_number.
int read_state_choice(TimedTraceSimulate_ptr self, int last) {
  StreamMgr_ptr streams = streams_of(self);
  return dialogue(self, [&](DialogueInput& reader) {
    // With a single state there is nothing to choose, so just a line end is awaited. A failed read
    // still answers 0 unless an interrupt is pending, which gives -1 as in read_number.
    if (last < 1) {
      StreamMgr_print_output(streams,
                             "\nThere's only one available state. Press Return to Proceed.");
      return reader.newline() || !ErrorMgr_interrupt_pending() ? 0 : -1;
    }
    StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", last);
    return read_number(reader, last, [&] {
      StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", last);
    });
  });
}

// The values are the digits the user types at the transition prompt, so they must agree with its
// text and with the upper bound 1 given to read_number.
enum { KIND_DISCRETE = 0, KIND_TIME_ELAPSE = 1 };

// The kind of the next transition, as read_number.
int read_transition_kind(TimedTraceSimulate_ptr self) {
  StreamMgr_ptr streams = streams_of(self);
  const int kind = dialogue(self, [&](DialogueInput& reader) {
    StreamMgr_print_output(streams, "\nChoose the kind of transition to perform: (0-1)\n\t0: "
                                    "discrete\n\t1: time elapse\n\t");
    return read_number(reader, 1, [&] {
      StreamMgr_print_output(streams, "Choose either 0 (discrete) or 1 (time elapse): ");
    });
  });
  // After an interrupt there is no kind to report, and the negative value goes back to the caller
  // as it is.
  if (kind >= 0)
    StreamMgr_print_output(streams, "\nChosen transition type is: %s\n",
                           kind == KIND_TIME_ELAPSE ? "time elapse" : "discrete");
  return kind;
}

// ---- extending the working trace ---------------------------------------------

// Appends a piece (consumed) whose first state is the working trace's last
// one. The last step takes the piece's delta and iota; the junction keeps
// the working trace's time, which the asserted state made equal to the
// piece's even where the two are written differently (1.5 and 3/2).
void append_piece(TimedTraceSimulate_ptr self, TimedTrace_ptr piece) {
  TimedTrace_ptr working = self->working_trace;
  TraceIter last = Trace_last_iter(TRACE(working));
  TraceIter first = Trace_first_iter(TRACE(piece));
  // The last step of a trace built from a model has no delta, because no transition leaves it yet.
  // The piece's first step holds the delay of the transition now being added, so it has to be
  // copied before the two are joined.
  TimedTrace_set_delta(working, last, TimedTrace_get_delta(piece, first));
  TimedTrace_set_iota(working, last, TimedTrace_get_iota(piece, first));
  // Must come before the concatenation, which is handed two descriptions of the same state.
  TimedTrace_set_time(piece, first, TimedTrace_get_time(working, last));
  TimedTrace_concat(working, &piece);
}

// The state of the working trace's last step, in the discrete environment.
node_ptr last_state(TimedTraceSimulate_ptr self) {
  TimedTrace_ptr w = self->working_trace;
  // The mask leaves out the inputs, and with them delta: they belong to the transition that led
  // into this state and must not restrict the one that leaves it.
  return timed_trace_simulate_fetch_as_sexp(self, w, Trace_last_iter(TRACE(w)), TRACE_ITER_SF_VARS);
}

// c' and ((iota and INVAR) and TRANS and next(iota and INVAR)), c' the
// constraint moved to the next state when it is a simple one.
node_ptr step_formula(TimedTraceSimulate_ptr self, QrxEnc_ptr enc, node_ptr constraint,
                      bool simple) {
  ExprMgr_ptr em = TesselEnv_exprs(disc_env_of(self));
  SymbTable_ptr st = enc->symb_table;
  // Defines are expanded here, so the formula speaks of variables alone before it is shifted or
  // asserted.
  node_ptr c =
      constraint == Nil ? ExprMgr_true(em) : Compile_FlattenSexpExpandDefine(st, constraint, Nil);
  // A simple constraint p describes the state to be reached, so it becomes next(p). Left unshifted
  // it would restrict the state the step starts from, which is already fixed. A constraint that is
  // not simple relates both states itself and stays as written.
  if (simple) c = qrx_simulate_shift_state_to_next(enc, c);
  const QrxMachine m = QrxMachine_of(self->machine, em);
  // iota is demanded at both ends of the step, so each state that is reached can in turn be the
  // start of the next step.
  node_ptr iota = ExprMgr_and(em, self->iota_var, ExprMgr_next(em, self->iota_var, st));
  return ExprMgr_and(em, c, ExprMgr_and(em, iota, QrxMachine_transition(m, em, st)));
}

// At most one of the two flags is set by the extension loops. With both false every requested step
// was done, which includes a request for zero steps.
struct Extension {
  int done = 0;             // steps appended
  bool failed = false;      // a step found no successor
  bool interrupted = false; // the dialogue ended without a choice
};

NodeList_ptr working_symbols(TimedTraceSimulate_ptr self) {
  return Trace_get_symbols(TRACE(self->working_trace));
}

NodeList_ptr working_diverging(TimedTraceSimulate_ptr self) {
  return InfiniteTrace_get_diverging_symbs(self->working_trace);
}

// Each round solves one transition from the current last state, appends it, and starts again from
// the new last state. The choice made in a round is final: a deadlock met later does not undo
// earlier steps.
Extension extend_step_by_step(TimedTraceSimulate_ptr self, node_ptr constraint, bool simple,
                              int steps, int mode, bool show_all) {
  QrxEnc_ptr enc = encoding_of(self);
  ExprMgr_ptr em = TesselEnv_exprs(disc_env_of(self));
  SymbTable_ptr st = enc->symb_table;
  Extension r;
  node_ptr formula = step_formula(self, enc, constraint, simple);
  QrxEnc_reset_assertions(enc);
  // Asserted below the backtrack point because it is the same for every step. What lies above the
  // point, the current state and the chosen kind, is replaced in each round.
  QrxEnc_assert_expr(enc, formula);
  QrxEnc_push_backtrack_point(enc);
  QrxEnc_assert_expr(enc, last_state(self));
  for (int i = 0; i < steps; ++i) {
    TimedTrace_ptr piece = nullptr;
    if (mode == TIMED_SIMULATE_MODE_INTERACTIVE) {
      const int kind = read_transition_kind(self);
      if (kind < 0) {
        r.interrupted = true;
        break;
      }
      node_ptr next_time = ExprMgr_next(em, self->time_var, st);
      // The kind is turned into a condition on time alone: a time elapse must change it and a
      // discrete transition must keep it. If time is 3, the first asks for a next time other than
      // 3 and the second for exactly 3.
      QrxEnc_assert_expr(enc, kind == KIND_TIME_ELAPSE
                                  ? ExprMgr_notequal(em, next_time, self->time_var, st)
                                  : ExprMgr_equal(em, next_time, self->time_var, st));
      // The test covers the chosen kind only, so this counts as a deadlock even where a transition
      // of the other kind would have been possible.
      if (QrxEnc_solve(enc) == 0) {
        r.failed = true;
        break;
      }
      // The solve just above supplies the first alternative; the call pushes and pops its own
      // backtrack point, so the one opened here is still in place afterwards.
      piece = timed_trace_simulate_interactive_step(self, enc, working_symbols(self),
                                                    working_diverging(self), 1, show_all);
      if (piece == nullptr) {
        r.interrupted = true;
        break;
      }
    } else {
      if (QrxEnc_solve(enc) == 0) {
        r.failed = true;
        break;
      }
      // n = 1 makes a piece of two steps, the current state and its successor; append_piece merges
      // the first with the end of the working trace, so the trace grows by one.
      piece = timed_trace_simulate_timed_trace_from_disc_qrx_model(
          self, enc, working_symbols(self), working_diverging(self), TRACE_TYPE_UNSPECIFIED,
          nullptr, 1);
      // A satisfiable answer without a readable model cannot be appended and is counted as a
      // failed step.
      if (piece == nullptr) {
        r.failed = true;
        break;
      }
    }
    append_piece(self, piece);
    ++r.done;
    // Removes the old state and, in interactive mode, the kind condition. If they stayed, the next
    // solve would have to satisfy two different current states at once. The last state is read
    // again only after append_piece, so it is the new one.
    QrxEnc_pop_backtrack_point(enc);
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, last_state(self));
  }
  // Every way out of the loop, each break included, leaves exactly one point open, so this single
  // pop balances them all.
  QrxEnc_pop_backtrack_point(enc);
  return r;
}

// All steps are solved together, so an early step can be picked to suit the later ones, where the
// step-by-step form may run into a dead end after its first choice.
Extension extend_looking_ahead(TimedTraceSimulate_ptr self, node_ptr constraint, bool simple,
                               int steps) {
  QrxEnc_ptr enc = encoding_of(self);
  ExprMgr_ptr em = TesselEnv_exprs(disc_env_of(self));
  Extension r;
  node_ptr formula = step_formula(self, enc, constraint, simple);
  QrxEnc_reset_assertions(enc);
  // The start is pinned to time 0 explicitly, because the unrolling places copies of the formula
  // along several times.
  QrxEnc_assert_expr(enc, ExprMgr_attime(em, last_state(self), 0, enc->symb_table));
  const int done = qrx_simulate_unroll(
      enc, formula, steps, opt_verbose_level_gt(TesselEnv_options(self->environment), 0));
  if (done > 0) {
    QrxEnc_pop_backtrack_point(enc);
    // The model has to belong to the assertions that remain after the pop, so the solver is asked
    // again before the model is read.
    QrxEnc_solve(enc);
    TimedTrace_ptr piece = timed_trace_simulate_timed_trace_from_disc_qrx_model(
        self, enc, working_symbols(self), working_diverging(self), TRACE_TYPE_UNSPECIFIED, nullptr,
        done);
    // The reset waits until the piece is built, since the piece is read from the model of these
    // assertions.
    QrxEnc_reset_assertions(enc);
    if (piece != nullptr) {
      append_piece(self, piece);
      r.done = done;
    }
  }
  // Falling short is the failure. With steps = 5 and done = 3, three steps are kept and the caller
  // reports a deadlock at step 4. A missing piece leaves r.done at 0 and so also counts as failed
  // when steps were asked for.
  r.failed = r.done < steps;
  return r;
}

// A located error unless the working trace can be extended: it must be a
// timed trace without loopbacks whose last step has its time and iota.
void check_extensible(TimedTraceSimulate_ptr self) {
  ErrorMgr_ptr errors = TesselEnv_errors(self->environment);
  TimedTrace_ptr w = self->working_trace;
  // This test comes first because the ones below read the trace.
  if (w == nullptr)
    ErrorMgr_internal_error(errors, "%s:%d:%s: no simulation trace to extend", __FILE__, __LINE__,
                            __func__);
  // Timing is required because timed_trace_simulate_fetch_as_sexp silently skips absent values:
  // without them the solver could continue from a time or an iota of its own choosing.
  if (trace_get_kind(TRACE(w)) != TRACE_KIND_TIMED ||
      TimedTrace_get_time(w, Trace_last_iter(TRACE(w))) == nullptr ||
      TimedTrace_get_iota(w, Trace_last_iter(TRACE(w))) == nullptr)
    ErrorMgr_rpterr(errors, "A trace without the timing of its last state cannot be extended");
  if (Trace_has_loopback(TRACE(w)))
    ErrorMgr_rpterr(errors, "A trace with a loopback cannot be extended");
}

} // namespace

void TimedTraceSimulate::finalize(void*) {
  // The object must have been created with new, as TimedTraceSimulate_create does, and must not be
  // touched after this call. The machine and the working trace are left to their owners.
  delete this;
}

TimedTraceSimulate_ptr TimedTraceSimulate_create(TesselEnv_ptr env, SexpFsm_ptr machine,
                                                 node_ptr time_var, node_ptr iota_var,
                                                 node_ptr delta_var) {
  return new TimedTraceSimulate(env, machine, time_var, iota_var, delta_var);
}

void TimedTraceSimulate_destroy(TimedTraceSimulate_ptr self) {
  self->finalize(nullptr);
}

void TimedTraceSimulate_set_working_trace(TimedTraceSimulate_ptr self, TimedTrace_ptr trace) {
  // The trace is neither checked nor copied, and the previous one is not freed. Whether the new
  // one can be extended is tested when a simulation starts.
  self->working_trace = trace;
}

TimedTrace_ptr TimedTraceSimulate_get_timed_trace(TimedTraceSimulate_ptr self) {
  return self->working_trace;
}

void TimedTraceSimulate_init_trace_from_constr(TimedTraceSimulate_ptr self, node_ptr constraint,
                                               int mode, bool show_all) {
  // Cleared first, so an inconsistent constraint leaves no trace from an earlier run. The old
  // trace is not destroyed here, so its owner must still hold it.
  self->working_trace = nullptr;
  QrxEnc_ptr enc = encoding_of(self);
  ExprMgr_ptr em = TesselEnv_exprs(disc_env_of(self));
  SymbTable_ptr st = enc->symb_table;
  // This constraint comes from the main environment and is ported before flattening, unlike the
  // one given to TimedTraceSimulate_simulate, which is discrete already.
  node_ptr c = constraint == Nil
                   ? ExprMgr_true(em)
                   : Compile_FlattenSexpExpandDefine(st, to_disc(self, constraint), Nil);
  const QrxMachine m = QrxMachine_of(self->machine, em);
  QrxEnc_reset_assertions(enc);
  // TRANS is left out, because a starting state need not have a successor. A deadlock there shows
  // up only at the first extension.
  QrxEnc_assert_expr(
      enc,
      ExprMgr_attime(
          em, ExprMgr_and(em, m.init, ExprMgr_and(em, ExprMgr_and(em, m.invar, self->iota_var), c)),
          0, st));
  if (QrxEnc_solve(enc) == 0) return;
  NodeList_ptr symbols = starting_symbols(self);
  NodeList_ptr diverging = NodeList_create();
  // n = 0 asks for a single state at time 0, the same time the formula above was asserted at. The
  // empty diverging list is passed on to the new trace.
  self->working_trace =
      mode == TIMED_SIMULATE_MODE_INTERACTIVE
          ? timed_trace_simulate_interactive_step(self, enc, symbols, diverging, 0, show_all)
          : timed_trace_simulate_timed_trace_from_disc_qrx_model(
                self, enc, symbols, diverging, TRACE_TYPE_SIMULATION, "Timed Simulation", 0);
  NodeList_destroy(diverging);
  NodeList_destroy(symbols);
}

int TimedTraceSimulate_simulate(TimedTraceSimulate_ptr self, node_ptr constraint, bool simple,
                                int steps, bool look_ahead, int mode, bool show_all) {
  check_extensible(self);
  const Extension r = look_ahead
                          ? extend_looking_ahead(self, constraint, simple, steps)
                          : extend_step_by_step(self, constraint, simple, steps, mode, show_all);
  // Steps finished before the interrupt stay in the working trace and are counted, but nothing is
  // known about the next one, so no verdict is printed.
  if (r.interrupted) return r.done;
  if (r.failed)
    StreamMgr_print_error(streams_of(self), "Simulation is UNSAT (deadlock found at step %d)\n",
                          r.done + 1);
  else
    StreamMgr_print_error(streams_of(self), "Simulation is SAT (can be extended)\n");
  return r.done;
}

// ---- the parts ----------------------------------------------------------------

node_ptr timed_trace_simulate_fetch_as_sexp(TimedTraceSimulate_ptr self, TimedTrace_ptr trace,
                                            TraceIter step, unsigned kinds) {
  TesselEnv_ptr denv = disc_env_of(self);
  ExprMgr_ptr em = TesselEnv_exprs(denv);
  SymbTable_ptr st = TesselEnv_symb_table(denv);
  // TRUE is the neutral start of the conjunction and is also the result when the step has no
  // assigned value at all.
  node_ptr f = ExprMgr_true(em);
  // The symbol must already be a discrete node, while the value is ported here. That is why the
  // loop below ports its symbols and the timing variables are passed directly.
  auto conjoin = [&](node_ptr symbol, node_ptr value) {
    // An unassigned value adds no condition, so the symbol stays free. With x = 1, y unassigned,
    // time 2 and iota TRUE, the result says x = 1, time = 2 and iota = TRUE, and nothing of y.
    if (value != nullptr && value != Nil)
      f = ExprMgr_and(em, f, ExprMgr_equal(em, symbol, to_disc(self, value), st));
  };
  TraceStepIter it;
  node_ptr symbol, value;
  TRACE_STEP_FOREACH(TRACE(trace), step, kinds, it, symbol, value) {
    conjoin(to_disc(self, symbol), value);
  }
  conjoin(self->time_var, TimedTrace_get_time(trace, step));
  conjoin(self->iota_var, TimedTrace_get_iota(trace, step));
  // delta is an input, so it is added only when inputs are asked for; time and iota are part of
  // the state and are added under every mask.
  if ((kinds & TRACE_ITER_I_VARS) != 0) conjoin(self->delta_var, TimedTrace_get_delta(trace, step));
  return f;
}

TimedTrace_ptr
timed_trace_simulate_timed_trace_from_disc_qrx_model(TimedTraceSimulate_ptr self, QrxEnc_ptr enc,
                                                     NodeList_ptr symbols, NodeList_ptr diverging,
                                                     TraceType type, const char* desc, int n) {
  SymbTable_ptr dst = enc->symb_table;
  // The scratch trace of the untimed model: the copies of the symbols that
  // its table declares, and the timing variables.
  std::vector<std::pair<node_ptr, node_ptr>> pairs; // (main symbol, its copy)
  NodeList_ptr language = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    node_ptr d = to_disc(self, s);
    // A symbol the untimed table does not know gets no pair and so no value in the result, though
    // it stays in the result's symbol list. The second test keeps a repeated symbol from entering
    // the scratch language twice.
    if (!SymbTable_is_symbol_declared(dst, d) || NodeList_belongs_to(language, d)) continue;
    NodeList_append(language, d);
    pairs.emplace_back(s, d);
  }
  for (node_ptr v : {self->time_var, self->iota_var, self->delta_var})
    if (!NodeList_belongs_to(language, v)) NodeList_append(language, v);
  Trace_ptr scratch = Trace_create(dst, nullptr, TRACE_TYPE_UNSPECIFIED, language, true);
  NodeList_destroy(language);
  scratch = Qrx_fill_trace_from_qrx_model(enc, n, scratch);
  if (scratch == nullptr) return nullptr;
  // Done before any value is copied, so defines are carried over by the same loop as the
  // variables.
  Trace_Eval_evaluate_defines(scratch);

  TimedTrace_ptr result = TimedTrace_create(TesselEnv_symb_table(self->environment), desc, type,
                                            symbols, diverging, n > 0, false);
  Trace_ptr t = TRACE(result);
  // Rigid functions do not vary from step to step, so their values are copied once for the whole
  // trace. Each element pairs a function term (car) with its value (cdr).
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(scratch);
  for (ListIter_ptr it = NodeList_get_first_iter(rigid); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr eq = NodeList_get_elem_at(rigid, it);
    Trace_rigidfunctions_put_value(t, to_main(self, car(eq)), to_main(self, cdr(eq)));
  }
  NodeList_destroy(rigid);
  TraceIter from = Trace_first_iter(scratch);
  TraceIter to = Trace_first_iter(t);
  // The two iterators advance together, one step per model time. For n = 2 the result has three
  // steps: step 0 takes its delta from scratch step 1, step 1 from scratch step 2, and step 2 gets
  // none.
  for (int i = 0; i <= n; ++i) {
    if (i > 0) {
      from = TraceIter_get_next(from);
      to = Trace_append_step(t);
    }
    for (const auto& [s, d] : pairs)
      if (Trace_symbol_is_assigned(scratch, from, d))
        Trace_step_put_value(t, to, s, to_main(self, Trace_step_get_value(scratch, from, d)));
    TimedTrace_set_time(result, to,
                        to_main(self, Trace_step_get_value(scratch, from, self->time_var)));
    TimedTrace_set_iota(result, to,
                        to_main(self, Trace_step_get_value(scratch, from, self->iota_var)));
    // The delay of the transition leaving the step is the input of the next.
    if (i < n)
      TimedTrace_set_delta(
          result, to,
          to_main(self, Trace_step_get_value(scratch, TraceIter_get_next(from), self->delta_var)));
  }
  Trace_destroy(scratch);
  return result;
}

TimedTrace_ptr timed_trace_simulate_interactive_step(TimedTraceSimulate_ptr self, QrxEnc_ptr enc,
                                                     NodeList_ptr symbols, NodeList_ptr diverging,
                                                     int n, bool show_all) {
  ExprMgr_ptr em = TesselEnv_exprs(disc_env_of(self));
  StreamMgr_ptr streams = streams_of(self);
  // An option of zero or less still yields one alternative, the model the caller has already
  // solved for.
  const std::size_t most = static_cast<std::size_t>(
      std::max(1, opt_shown_states_level(TesselEnv_options(self->environment))));
  auto alternative = [&] {
    return timed_trace_simulate_timed_trace_from_disc_qrx_model(
        self, enc, symbols, diverging, TRACE_TYPE_SIMULATION, "Timed Simulation", n);
  };
  // The state to offer is the one reached: for a successor the last of two steps, for a starting
  // state the only one. The test fits n = 0 and n = 1 alone.
  auto state_of = [&](TimedTrace_ptr t) {
    return n == 1 ? Trace_last_iter(TRACE(t)) : Trace_first_iter(TRACE(t));
  };
  std::vector<TimedTrace_ptr> alternatives;
  if (TimedTrace_ptr first = alternative(); first != nullptr) alternatives.push_back(first);
  if (alternatives.empty()) return nullptr;
  // The exclusions below are valid for this choice only, and the point lets them be removed at the
  // end.
  QrxEnc_push_backtrack_point(enc);
  while (alternatives.size() < most) {
    TimedTrace_ptr last = alternatives.back();
    node_ptr seen =
        timed_trace_simulate_fetch_as_sexp(self, last, state_of(last), TRACE_ITER_SF_VARS);
    // Excludes the state just found. Earlier exclusions remain asserted, so the alternatives all
    // differ. Time and iota are part of the excluded state, so states that differ in time alone
    // are offered separately, while different inputs into one state are not.
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, ExprMgr_not(em, seen), n, enc->symb_table));
    // No further state exists, so the list may be shorter than the limit. With a limit of 3 and
    // two possible states, the second solve made here fails and two states are shown.
    if (QrxEnc_solve(enc) == 0) break;
    TimedTrace_ptr next = alternative();
    if (next == nullptr) break;
    alternatives.push_back(next);
  }
  StreamMgr_print_output(streams, "\n***************  AVAILABLE STATES  *************\n");
  // One table serves the whole list, so without show_all a state shows just the values that differ
  // from those last printed for the same symbols in the states above it.
  hash_ptr last_written = new_assoc();
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    TimedTrace_ptr a = alternatives[i];
    StreamMgr_print_output(streams, "\n================= State =================\n");
    StreamMgr_print_output(streams, "%d) -------------------------\n", static_cast<int>(i));
    timed_trace_simulate_print_state(self, a, state_of(a), TRACE_ITER_SF_VARS, show_all,
                                     last_written);
    // Inputs are shown for successors alone, since no transition leads into a starting state; the
    // first alternative gets no such section.
    if (i > 0 && n == 1 && NodeList_get_length(Trace_get_i_vars(TRACE(a))) > 0) {
      StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
      print_assignments(self, a, state_of(a), TRACE_ITER_I_VARS, show_all, last_written);
    }
    StreamMgr_print_output(streams, "\n");
  }
  free_assoc(last_written);
  const int choice = read_state_choice(self, static_cast<int>(alternatives.size()) - 1);
  if (choice >= 0) StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  // Frees each trace that was not picked. After an interrupt choice is -1, which matches no index,
  // so all of them are freed and null is returned. Otherwise the chosen trace passes to the
  // caller.
  for (std::size_t i = 0; i < alternatives.size(); ++i)
    if (static_cast<int>(i) != choice) TimedTrace_destroy(alternatives[i]);
  QrxEnc_pop_backtrack_point(enc);
  return choice < 0 ? nullptr : alternatives[static_cast<std::size_t>(choice)];
}

void timed_trace_simulate_print_state(TimedTraceSimulate_ptr self, TimedTrace_ptr trace,
                                      TraceIter step, unsigned kinds, bool show_all,
                                      hash_ptr last_written) {
  StreamMgr_ptr streams = streams_of(self);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(self->environment);
  // The time is written on every call: it does not go through last_written, so it appears even
  // when nothing else has changed.
  StreamMgr_nprint_output(streams, printer, "   time = %N\n", TimedTrace_get_time(trace, step));
  print_assignments(self, trace, step, kinds, show_all, last_written);
}
