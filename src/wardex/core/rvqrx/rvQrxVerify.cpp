// Verification of stored traces with SMT monitors: the three engines of
// verify_property -x (rvQrxVerify.h). The optimized engine advances the
// sides' beliefs with qrx_rv_forward_image (rvQrxFold.cpp) and decides each
// side by a bounded SMT IC3 run of the property FALSE from the image of its
// belief (the states after the observed step, its inputs taken); the
// simple engine model checks the property and its negation, at each state,
// over a machine that a counter drives through the trace up to it; the
// incremental engine is the heartbeat.
#include "wardex/core/rvqrx/rvQrxVerify.h"

#include "caldra/core/ic3/ic3_smt.h"
#include "qrx/api/quorix.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <chrono>

namespace {

constexpr int O1 = 1;
constexpr int O2 = 2;
constexpr int O4 = 8;
constexpr const char* COUNTER_LAYER = "__RV_COUNTER_LAYER__";
constexpr const char* COUNTER_VAR = "__rv_counter_"; // the prefix of a fresh name

using Clock = std::chrono::steady_clock;
using Deadline = QrxRV_deadline;

bool verbose_gt(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

void print_out(TesselEnv_ptr env, const char* fmt, node_ptr n) {
  StreamMgr_nprint_output(TesselEnv_streams(env), TesselEnv_wff_printer(env), fmt, n);
}

node_ptr or_true(ExprMgr_ptr em, node_ptr n) {
  return n == Nil ? ExprMgr_true(em) : n;
}

// The states of a slice of a stored trace, each read as an observation (its
// state and the inputs of the transition that leaves it), flattened in the
// monitor's symbol table.
class Slice {
public:
  // False after a message when there is no SMT monitor or the first state
  // lies past the trace.
  bool open(Prop_ptr property, TraceMgr_ptr traces, int trace_number, int from, int to) {
    env_ = property->env;
    StreamMgr_ptr streams = TesselEnv_streams(env_);
    RV_monitor_ptr m = RV_find_monitor(env_, property);
    if (m == nullptr) {
      StreamMgr_print_error(streams, "A monitor must be built first.\n");
      return false;
    }
    if (m->refuse_kind(true)) return false;
    monitor_ = static_cast<QrxRV_monitor_ptr>(m);
    trace_ = TraceMgr_get_trace_at_index(traces, trace_number - 1);
    if (Trace_get_length(trace_) + 1 < from) {
      StreamMgr_print_error(streams, "Error: invalid initial state of trace!\n");
      return false;
    }
    // Every slice is replayed from the trace's first state, so that the
    // verdict of a state is the one the whole run gives it; the states
    // before the slice print no line.
    from_ = from == 0 ? 1 : from;
    to_ = to;
    index_ = 1;
    step_ = Trace_first_iter(trace_);
    if (verbose_gt(env_, 0)) {
      StreamMgr_print_output(streams, "-- verifying from %d to %d\n", from, to);
      announce();
    }
    return true;
  }
  QrxRV_monitor_ptr monitor() const { return monitor_; }
  int index() const { return index_; }
  // Whether the current state is in the slice (its verdict is printed).
  bool shown() const { return index_ >= from_; }
  // The current state (state, frozen variables and state defines), the
  // inputs of the transition that leaves it (TRUE at the trace's last
  // state), and both: the state read as an observation. Flattened, defines
  // expanded.
  node_ptr state() const { return flat(RV_trace_state_expr(env_, trace_, step_)); }
  node_ptr inputs() const { return flat(RV_trace_inputs_expr(env_, trace_, step_)); }
  node_ptr observation() const { return flat(RV_trace_observation_expr(env_, trace_, step_)); }
  Trace_ptr trace() const { return trace_; }
  TraceIter step() const { return step_; }
  // Moves to the next state of the slice; false at its end.
  bool next() {
    if (to_ > 0 && index_ >= to_) return false;
    TraceIter n = TraceIter_get_next(step_);
    if (TraceIter_is_end(n)) return false;
    step_ = n;
    ++index_;
    if (verbose_gt(env_, 0)) announce();
    return true;
  }
  // The conjunction of the trace's rigid-function values (TRUE for none).
  node_ptr rigid() const {
    return or_true(exprs(), Trace_get_initial_functions_formula(env_, trace_));
  }
  ExprMgr_ptr exprs() const { return TesselEnv_exprs(env_); }

private:
  node_ptr flat(node_ptr e) const {
    return Compile_FlattenSexpExpandDefine(monitor_->symb_table, e, Nil);
  }
  void announce() const {
    StreamMgr_nprint_output(TesselEnv_streams(env_), TesselEnv_wff_printer(env_),
                            "-- verifying state %d (%N)\n", index_, observation());
  }
  TesselEnv_ptr env_ = nullptr;
  QrxRV_monitor_ptr monitor_ = nullptr;
  Trace_ptr trace_ = nullptr;
  TraceIter step_{};
  int index_ = 1;
  int from_ = 1;
  int to_ = 0;
};

// The time budget of one verdict line: the positive side's checks may use
// the first half, the negative side's what is left. A check it stops proves
// nothing: the line's verdict is what the other checks proved, and a line
// left unknown so says why.
class Budget {
public:
  explicit Budget(QrxRV_monitor_ptr self)
      : self_(self), ms_(QrxRV_effective_budget(self)), start_(Clock::now()) {}
  // A new line starts now.
  void restart() {
    start_ = Clock::now();
    stopped_ = false;
  }
  Deadline deadline(bool positive) const {
    const std::chrono::milliseconds all(ms_);
    return positive ? start_ + all / 2 : start_ + all;
  }
  // Whether the side may still have a fair run: only a proof that none
  // exists empties it.
  bool alive(QrxRV_answer a) {
    note(a);
    return a != QrxRV_answer::no;
  }
  void note(QrxRV_answer a) {
    if (a == QrxRV_answer::undecided) stopped_ = true;
  }
  // The verdict of the line, with the reason of an unknown one that a
  // check ran out of time for.
  RV_Verdict verdict(RV_Verdict decided, int step) const {
    if (!stopped_ || decided != RV_Verdict::Unknown) return decided;
    StreamMgr_print_error(TesselEnv_streams(self_->environment),
                          "The model checks of step %d did not end within the monitor's time "
                          "budget (%d ms): its verdict is unknown.\n",
                          step, ms_);
    return RV_Verdict::Unknown;
  }

private:
  QrxRV_monitor_ptr self_;
  int ms_;
  Clock::time_point start_;
  bool stopped_ = false;
};

// The engine's bound reports appear from verbose level 2 on, so that the
// verdict lines stand alone.
void bound_report(int bound, void* data) {
  auto env = static_cast<TesselEnv_ptr>(data);
  if (!verbose_gt(env, 1)) return;
  StreamMgr_print_output(TesselEnv_streams(env),
                         "-- no proof or counterexample found with bound %d\n", bound);
  StreamMgr_flush_streams(TesselEnv_streams(env));
}

int quiet_bounds(qrx_ic3* engine, QrxEnc_ptr, int, void* data) {
  qrx_ic3_set_search_bound_callback(*engine, bound_report, data);
  return 0;
}

// One full run of the SMT IC3 front end on a fresh encoding whose solver
// stops at the deadline. True when the run ended without an answer because
// the deadline passed. What the set-up built is released however the run
// ends: an interrupt (or an error) that unwound out of it goes on to the
// caller's recovery point after the release.
bool ic3_check_ltl(TesselEnv_ptr env, BddEnc_ptr bdd_enc, Prop_ptr property, Ic3Qrxic3Opts* opts,
                   Deadline deadline) {
  Ic3SmtLtlSetupArgs args;
  args.base = bdd_enc;
  args.setup = quiet_bounds;
  args.setup_data = env;
  Ic3SmtLtlEngine run;
  bool out_of_time = false;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const int unwound = ErrorMgr_protect(errors, [&] {
    if (Ic3_smt_check_ltl_property_setup(env, property, opts, args, &run) != 0) return;
    QrxEnc_set_deadline(run.enc, deadline);
    QrxRV_quiet_engine_output quiet(env);
    Ic3_smt_check_ltl_property_do(env, property, opts, nullptr, run);
    out_of_time = Prop_get_status(property) == Prop_Unchecked && QrxEnc_deadline_passed(run.enc);
  });
  Ic3_smt_check_ltl_property_done(env, property, &run);
  if (unwound != 0) ErrorMgr_long_jmp(errors);
  return out_of_time;
}

// A machine over the machine's variables whose hierarchy has the given
// initial formula and the machine's invariant, transitions and justice.
SexpFsm_ptr machine_from(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, node_ptr init) {
  FlatHierarchy_ptr src = SexpFsm_get_hierarchy(fsm);
  FlatHierarchy_ptr fh = FlatHierarchy_create(self->symb_table);
  FlatHierarchy_set_init(fh, init);
  FlatHierarchy_set_invar(fh, FlatHierarchy_get_invar(src));
  FlatHierarchy_set_trans(fh, FlatHierarchy_get_trans(src));
  FlatHierarchy_set_justice(fh, FlatHierarchy_get_justice(src));
  SexpFsm_ptr machine = SexpFsm_create(fh, SexpFsm_get_vars(fsm));
  FlatHierarchy_destroy(fh);
  return machine;
}

// Owns a machine for the length of a scope.
struct MachineHolder {
  SexpFsm_ptr fsm;
  ~MachineHolder() {
    if (fsm != nullptr) SexpFsm_destroy(fsm);
  }
};
struct PropHolder {
  Prop_ptr prop;
  ~PropHolder() {
    if (prop != nullptr) Prop_destroy(prop);
  }
};

// The frames of one IC3 run of the engines: its effort is bounded by the
// search itself, as the heartbeat's proofs are, so that a run that cannot
// answer (a fair run whose states never repeat) ends undecided long before
// the budget, and whether it answers does not depend on the machine's speed.
constexpr int kCheckFrames = 16;

Ic3Qrxic3Opts side_options(TesselEnv_ptr env) {
  Ic3Qrxic3Opts opts;
  Ic3_qrxic3_opts_init_ltl(&opts, env);
  opts.counter_examples = false;
  opts.max_frames = kCheckFrames;
  return opts;
}

// The machine's initial formula with its invariant, defines expanded, past
// variables false, and the first state.
node_ptr initial_belief(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, const char* label,
                        node_ptr state) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
  node_ptr init = ExprMgr_and(em, or_true(em, FlatHierarchy_get_init(fh)),
                              or_true(em, FlatHierarchy_get_invar(fh)));
  if (verbose_gt(env, 2)) print_out(env, label, init);
  node_ptr expanded = Compile_FlattenSexpExpandDefine(self->symb_table, init, Nil);
  if (verbose_gt(env, 2)) print_out(env, "-- init (expanded): %N\n", expanded);
  return qrx_rv_negate_past_vars(self, ExprMgr_and(em, expanded, state));
}

// Removes the counter layer from the encoders and the symbol table where it
// is, on every way out of the simple engine.
struct CounterLayer {
  QrxRV_monitor_ptr self;
  SymbLayer_ptr layer = nullptr;
  ~CounterLayer() {
    if (layer == nullptr) return;
    BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc)));
    for (BaseEnc_ptr enc : {BASE_ENC(self->enc), BASE_ENC(self->bdd_enc), bool_enc})
      if (enc != nullptr && BaseEnc_layer_occurs(enc, COUNTER_LAYER))
        BaseEnc_remove_layer(enc, COUNTER_LAYER);
    SymbTable_remove_layer(self->symb_table, layer);
  }
};

} // namespace

QrxRV_answer qrx_rv_model_check(QrxRV_monitor_ptr self, Ic3Qrxic3Opts* opts, SexpFsm_ptr fsm,
                                BddEnc_ptr bdd_enc, Prop_ptr property, int flags,
                                Deadline deadline) {
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Prop_set_scalar_sexp_fsm(property, fsm);
  Prop_compute_ground_sexp_fsm(env, property);
  Prop_set_status(property, Prop_Unchecked);
  if (verbose_gt(env, 1)) print_out(env, "-- solving MC problem: %N\n", Prop_get_expr(property));
  // A BMC run without a bound would not end on a machine without a fair
  // run: with maximum depth 0 the full engine runs alone.
  const bool o4 = (flags & O4) != 0 && self->max_depth > 0;
  if (o4) {
    opts->use_bmc = true;
    opts->bmc_max_k = self->max_depth;
    if (verbose_gt(env, 1)) StreamMgr_print_output(streams, "-- [o4] calling BMC first.\n");
  } else {
    opts->use_bmc = false;
    if (verbose_gt(env, 1))
      StreamMgr_print_output(streams, "-- [no o4] calling full IC3 directly\n");
  }
  bool out_of_time = ic3_check_ltl(env, bdd_enc, property, opts, deadline);
  if (o4 && !out_of_time && Prop_get_status(property) != Prop_False) {
    opts->use_bmc = false;
    if (verbose_gt(env, 1)) StreamMgr_print_output(streams, "-- calling full IC3 after BMC\n");
    Prop_set_status(property, Prop_Unchecked);
    out_of_time = ic3_check_ltl(env, bdd_enc, property, opts, deadline);
  }
  if (out_of_time) return QrxRV_answer::undecided;
  return Prop_get_status(property) == Prop_True ? QrxRV_answer::yes : QrxRV_answer::no;
}

QrxRV_answer qrx_rv_check_side(QrxRV_monitor_ptr self, Ic3Qrxic3Opts* opts, SexpFsm_ptr fsm,
                               node_ptr belief, Prop_ptr property, node_ptr rigid, int flags,
                               Deadline deadline) {
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if ((flags & O2) != 0) {
    QrxEnc_reset_assertions(self->enc);
    if (verbose_gt(env, 1)) print_out(env, "-- [o2] solving SMT: %N ... ", belief);
    QrxEnc_assert_expr(self->enc, rigid);
    QrxEnc_assert_expr(self->enc, belief);
    // The check stops at the side's deadline: undecided, it eliminates
    // nothing and the model check below (which stops there too) answers.
    QrxEnc_set_deadline(self->enc, deadline);
    const int answer = qrx_solve(QrxEnc_get_environment(self->enc));
    QrxEnc_clear_deadline(self->enc);
    const bool sat = answer != QRX_UNSAT;
    if (verbose_gt(env, 1))
      StreamMgr_print_output(streams, answer == QRX_SAT     ? "SAT\n"
                                      : answer == QRX_UNSAT ? "UNSAT\n"
                                                            : "undecided\n");
    if (!sat) {
      if (verbose_gt(env, 0))
        StreamMgr_print_output(streams, "eliminated a call to QrxRV_smt_check_ltl_property.\n");
      return QrxRV_answer::no;
    }
  }
  MachineHolder machine{machine_from(self, fsm, belief)};
  switch (qrx_rv_model_check(self, opts, machine.fsm, self->bdd_enc, property, flags, deadline)) {
  case QrxRV_answer::yes:
    return QrxRV_answer::no;
  case QrxRV_answer::no:
    return QrxRV_answer::yes;
  default:
    return QrxRV_answer::undecided;
  }
}

void QrxRV_verify_property(Prop_ptr property, TraceMgr_ptr traces, int trace_number, int from,
                           int to, FILE* out, bool always_reset, int flags) {
  Slice slice;
  if (!slice.open(property, traces, trace_number, from, to)) return;
  QrxRV_monitor_ptr self = slice.monitor();
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ExprMgr_ptr em = slice.exprs();
  Ic3Qrxic3Opts opts_pos = side_options(env);
  Ic3Qrxic3Opts opts_neg = side_options(env);
  PropHolder falsum{Prop_create_partial(env, ExprMgr_false(em), Prop_Ltl)};
  const node_ptr rigid = slice.rigid();
  if (verbose_gt(env, 1)) print_out(env, "-- rigid functions: %N\n", rigid);
  const bool o1 = (flags & O1) != 0;
  Budget budget(self);
  auto check = [&](Ic3Qrxic3Opts* opts, SexpFsm_ptr fsm, node_ptr belief) {
    const bool positive = opts == &opts_pos;
    return budget.alive(qrx_rv_check_side(self, opts, fsm, belief, falsum.prop, rigid, flags,
                                          budget.deadline(positive)));
  };
  // An image stops at the line's deadline; one that did not end stands
  // for every state (only a proof that no fair run exists empties a side,
  // and a proof from more states holds for fewer), and the line is unknown.
  auto image = [&](SexpFsm_ptr fsm, node_ptr vars, node_ptr states) {
    node_ptr result = Nil;
    QrxEnc_set_deadline(self->enc, budget.deadline(false));
    const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
      result = qrx_rv_forward_image(self, fsm, vars, rigid, states);
    });
    const bool late = QrxEnc_deadline_passed(self->enc);
    QrxEnc_clear_deadline(self->enc);
    if (failed == 0 && !late) return result;
    if (failed != 0 && !late) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    budget.note(QrxRV_answer::undecided);
    return ExprMgr_true(em);
  };

  // A side's belief at a state holds the inputs of the transition that
  // leaves it; a run of the check's machine would take any input on its
  // first step. Each side is therefore checked from the image of its
  // belief, the states after that transition (the same fair runs), which
  // is also the next state's belief before its observation.
  node_ptr state = slice.observation();
  node_ptr belief_pos = initial_belief(self, self->fsm_pos_sexp, "-- init problem1: %N\n", state);
  node_ptr belief_neg = initial_belief(self, self->fsm_neg_sexp, "-- init problem2: %N\n", state);
  node_ptr ahead_pos = image(self->fsm_pos_sexp, self->vars_pos, belief_pos);
  node_ptr ahead_neg = image(self->fsm_neg_sexp, self->vars_neg, belief_neg);
  bool pos = check(&opts_pos, self->fsm_pos_sexp, ahead_pos);
  bool neg = check(&opts_neg, self->fsm_neg_sexp, ahead_neg);
  if (slice.shown())
    RV_print_verdict_line(env, out, static_cast<unsigned>(slice.index()),
                          budget.verdict(RV_verdict_of(pos, neg), slice.index()));
  auto eliminated = [&](const char* text) {
    if (verbose_gt(env, 0)) StreamMgr_print_output(streams, "%s", text);
  };
  while (slice.next()) {
    budget.restart();
    state = slice.observation();
    RV_Verdict verdict;
    if (always_reset) {
      node_ptr u = ExprMgr_or(em, belief_pos, belief_neg);
      belief_pos = ExprMgr_and(
          em, ExprMgr_and(em, image(self->fsm_pos_sexp, self->vars_pos, u), self->tableau_formula),
          state);
      belief_neg = ExprMgr_and(em,
                               ExprMgr_and(em, image(self->fsm_neg_sexp, self->vars_neg, u),
                                           ExprMgr_not(em, self->tableau_formula)),
                               state);
      ahead_pos = image(self->fsm_pos_sexp, self->vars_pos, belief_pos);
      ahead_neg = image(self->fsm_neg_sexp, self->vars_neg, belief_neg);
      neg = true;
      pos = check(&opts_pos, self->fsm_pos_sexp, ahead_pos);
    } else {
      const bool pos_dead = o1 && !pos;
      if (pos_dead) {
        eliminated("-- eliminated a call to fwd_image_helper (pos).\n");
      } else {
        belief_pos = ExprMgr_and(em, ahead_pos, state);
        ahead_pos = image(self->fsm_pos_sexp, self->vars_pos, belief_pos);
      }
      if (!o1 || neg) {
        belief_neg = ExprMgr_and(em, ahead_neg, state);
        ahead_neg = image(self->fsm_neg_sexp, self->vars_neg, belief_neg);
      } else {
        eliminated("-- eliminated a call to fwd_image_helper (neg).\n");
        neg = false;
      }
      if (pos_dead)
        eliminated("-- [o1] eliminated a call of model checking.\n");
      else
        pos = check(&opts_pos, self->fsm_pos_sexp, ahead_pos);
    }
    if (!o1 || neg) {
      neg = check(&opts_neg, self->fsm_neg_sexp, ahead_neg);
      verdict = RV_verdict_of(pos, neg);
    } else {
      eliminated("-- [o1] eliminated a call of model checking.\n");
      verdict = pos ? RV_Verdict::True : RV_Verdict::Error;
      neg = false;
    }
    if (slice.shown())
      RV_print_verdict_line(env, out, static_cast<unsigned>(slice.index()),
                            budget.verdict(verdict, slice.index()));
  }
}

void QrxRV_verify_property_simple(Prop_ptr property, TraceMgr_ptr traces, int trace_number,
                                  int from, int to, FILE* out, bool, int flags) {
  TesselEnv_ptr env = property->env;
  QrxRV_monitor_ptr self = QrxRV_monitor_of(RV_find_monitor(env, property));
  if (self == nullptr) {
    // The refusal's message, as every engine words it.
    Slice refused;
    refused.open(property, traces, trace_number, from, to);
    return;
  }
  ExprMgr_ptr em = TesselEnv_exprs(env);
  Ic3Qrxic3Opts opts_pos = side_options(env);
  Ic3Qrxic3Opts opts_neg = side_options(env);
  CounterLayer counter{self};
  counter.layer = SymbTable_create_layer(self->symb_table, COUNTER_LAYER, SYMB_LAYER_POS_DEFAULT);
  // A name the model does not have (a model may declare __rv_counter__).
  node_ptr var = SymbTable_get_fresh_symbol_name(self->symb_table, COUNTER_VAR);
  SymbLayer_declare_state_var(counter.layer, var, SymbType_create(env, SYMB_TYPE_INTEGER, Nil));
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc)));
  for (BaseEnc_ptr enc : {bool_enc, BASE_ENC(self->bdd_enc), BASE_ENC(self->enc)})
    BaseEnc_commit_layer(enc, COUNTER_LAYER);

  Slice slice;
  if (!slice.open(property, traces, trace_number, from, to)) return;
  SexpFsm_ptr scalar = Prop_compute_ground_sexp_fsm(env, self->property);
  node_ptr phi =
      Compile_FlattenSexpExpandDefine(self->symb_table, Prop_get_expr_core(self->property), Nil);
  PropHolder p{Prop_create_partial(env, phi, Prop_Ltl)};
  PropHolder n{Prop_create_partial(env, ExprMgr_not(em, phi), Prop_Ltl)};
  SymbTable_ptr st = self->symb_table;
  auto counter_is = [&](int k) { return ExprMgr_equal(em, var, ExprMgr_number(em, k), st); };
  auto counter_next = [&](int k) {
    return ExprMgr_equal(em, ExprMgr_next(em, var, st), ExprMgr_number(em, k), st);
  };
  const int first = slice.index();
  node_ptr init = ExprMgr_and(em, counter_is(first), slice.state());
  // The transitions between the states of the slice seen so far.
  node_ptr trans = ExprMgr_true(em);
  Budget budget(self);
  for (;;) {
    // The prefix up to this state: its inputs constrain the transition that
    // leaves it; past it the counter stays one above and the model runs on
    // freely.
    const int k = slice.index();
    node_ptr inputs = slice.inputs();
    if (slice.shown()) {
      node_ptr leave =
          ExprMgr_implies(em, counter_is(k), ExprMgr_and(em, counter_next(k + 1), inputs));
      node_ptr stay = ExprMgr_implies(em, counter_is(k + 1), counter_next(k + 1));
      FlatHierarchy_ptr fh = FlatHierarchy_create(st);
      struct HierarchyHolder {
        FlatHierarchy_ptr fh;
        ~HierarchyHolder() { FlatHierarchy_destroy(fh); }
      } hold{fh};
      FlatHierarchy_set_init(fh, init);
      FlatHierarchy_set_trans(fh, ExprMgr_and(em, trans, ExprMgr_and(em, leave, stay)));
      FlatHierarchy_add_var(fh, var);
      Set_t vars = Set_AddMember(Set_Copy(SexpFsm_get_vars(self->fsm_pos_sexp)), var);
      MachineHolder machine{SexpFsm_create(fh, vars)};
      Set_ReleaseSet(vars);
      SexpFsm_apply_synchronous_product(machine.fsm, scalar);
      budget.restart();
      // holds: the property holds on every run through the prefix (no run
      // fails it); fails: it fails on every one.
      const QrxRV_answer holds = qrx_rv_model_check(self, &opts_pos, machine.fsm, self->bdd_enc,
                                                    p.prop, flags, budget.deadline(true));
      const QrxRV_answer fails = qrx_rv_model_check(self, &opts_neg, machine.fsm, self->bdd_enc,
                                                    n.prop, flags, budget.deadline(false));
      budget.note(holds);
      budget.note(fails);
      const RV_Verdict decided =
          RV_verdict_of(fails != QrxRV_answer::yes, holds != QrxRV_answer::yes);
      RV_print_verdict_line(env, out, static_cast<unsigned>(k), budget.verdict(decided, k));
    }
    if (!slice.next()) break;
    node_ptr step = ExprMgr_and(em, ExprMgr_and(em, counter_next(k + 1), inputs),
                                ExprMgr_next(em, slice.state(), st));
    trans = ExprMgr_and(em, trans, ExprMgr_implies(em, counter_is(k), step));
  }
}

void QrxRV_verify_property_incremental_bmc(Prop_ptr property, TraceMgr_ptr traces, int trace_number,
                                           int from, int to, FILE* out, bool always_reset, int) {
  Slice slice;
  if (!slice.open(property, traces, trace_number, from, to)) return;
  QrxRV_monitor_ptr self = slice.monitor();
  TesselEnv_ptr env = self->environment;
  if (verbose_gt(env, 1)) print_out(env, "-- rigid functions: %N\n", slice.rigid());
  // The replay starts from the initial states and steps the monitor as
  // every front end does.
  if (self->reset(true).status != RV_StepStatus::Ok) return;
  bool first = true;
  do {
    if (!first && always_reset && self->reset(false).status != RV_StepStatus::Ok) return;
    first = false;
    RV_Observation observation;
    observation.trace = slice.trace();
    observation.step = slice.step();
    const RV_Step step = self->heartbeat(observation);
    if (step.status != RV_StepStatus::Ok) return;
    if (slice.shown())
      RV_print_verdict_line(env, out, static_cast<unsigned>(slice.index()), step.verdict);
  } while (slice.next());
}

int QrxRV_monitor::verify_trace(const RV_Replay& r) {
  if (r.engine == 1)
    QrxRV_verify_property(r.property, r.traces, r.trace_number, r.from, r.to, r.out, r.always_reset,
                          r.flags);
  else if (r.engine == 0)
    QrxRV_verify_property_simple(r.property, r.traces, r.trace_number, r.from, r.to, r.out,
                                 r.always_reset, r.flags);
  else
    QrxRV_verify_property_incremental_bmc(r.property, r.traces, r.trace_number, r.from, r.to, r.out,
                                          r.always_reset, r.flags);
  return 0;
}
