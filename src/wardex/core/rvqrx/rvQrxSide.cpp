// One side of an SMT monitor: its engine (an incremental SMT IC3 engine in
// BMC mode over an encoder of its own) set up from its belief, the
// observations added at their steps, and the checks that may empty it: the
// safety check (prefix_check, no path agrees with the observations), the
// search for a fair lasso and, at spaced steps within the proof budget, the
// IC3-IPA proof that no fair run exists (nonemptiness_step). Restarts and
// renewals of the encoder keep a long run's memory flat.
#include "wardex/core/rvqrx/rvQrx_private.h"

using namespace rvqrx_internal;

namespace {

// The AND tree without its init(v) := e assignments (Nil when none is
// left).
node_ptr drop_init_assigns(NodeMgr_ptr nodes, node_ptr tree) {
  if (tree == Nil) return Nil;
  if (node_get_type(tree) == AND) {
    node_ptr l = drop_init_assigns(nodes, car(tree));
    node_ptr r = drop_init_assigns(nodes, cdr(tree));
    if (l == Nil) return r;
    if (r == Nil) return l;
    return NodeMgr_new_node(nodes, AND, l, r);
  }
  if (node_get_type(tree) == EQDEF && car(tree) != Nil && node_get_type(car(tree)) == SMALLINIT)
    return Nil;
  return tree;
}

} // namespace

namespace rvqrx_internal {

// The side's hierarchy starts where its belief says: the initial
// assignments are part of the belief, so they leave the assignments (the
// list is made at the side's first set-up and kept), and the per-variable
// constraints are computed again.
void set_side_init(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, node_ptr belief) {
  FlatHierarchy_ptr fh = side->hierarchy;
  if (!side->assigns_made) {
    NodeMgr_ptr nodes = TesselEnv_nodes(env);
    node_ptr assigns = Nil;
    for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l)) {
      node_ptr proc = car(l);
      assigns = NodeMgr_cons(
          nodes, NodeMgr_cons(nodes, car(proc), drop_init_assigns(nodes, cdr(proc))), assigns);
    }
    node_ptr ordered = Nil;
    for (node_ptr l = assigns; l != Nil; l = cdr(l))
      ordered = NodeMgr_cons(nodes, car(l), ordered);
    free_list(nodes, assigns);
    side->assigns = ordered;
    side->assigns_made = true;
  }
  FlatHierarchy_set_assign(fh, side->assigns);
  FlatHierarchy_set_init(fh, belief);
  FlatHierarchy_clear_var_expr_associations(fh);
}

} // namespace rvqrx_internal

namespace {

// A new LTL property FALSE over a machine made from the hierarchy and the
// machine's variables, its ground machine computed.
Prop_ptr side_property(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy, SexpFsm_ptr fsm) {
  Prop_ptr p = Prop_create_partial(env, ExprMgr_false(TesselEnv_exprs(env)), Prop_Ltl);
  SexpFsm_ptr machine = SexpFsm_create(hierarchy, SexpFsm_get_vars(fsm));
  Prop_set_scalar_sexp_fsm(p, machine);
  SexpFsm_destroy(machine);
  Prop_compute_ground_sexp_fsm(env, p);
  return p;
}

void bound_report(int bound, void* data, const char* sign) {
  auto env = static_cast<TesselEnv_ptr>(data);
  if (!verbose_gt(env, 1)) return;
  StreamMgr_print_output(TesselEnv_streams(env),
                         "-- [%s] no proof or counterexample found with bound %d\n", sign, bound);
  StreamMgr_flush_streams(TesselEnv_streams(env));
}
void bound_report_pos(int bound, void* data) {
  bound_report(bound, data, "+");
}
void bound_report_neg(int bound, void* data) {
  bound_report(bound, data, "-");
}

struct CallbackData {
  TesselEnv_ptr env;
  qrx_ic3_search_bound_callback report;
};

int set_incremental_bmc_options(qrx_ic3* engine, QrxEnc_ptr, int, void* data) {
  auto cb = static_cast<CallbackData*>(data);
  qrx_ic3_set_search_bound_callback(*engine, cb->report, cb->env);
  qrx_ic3_setopt(*engine, "bmc.incremental", "true");
  qrx_ic3_setopt(*engine, "bmc.use_kliveness", "false");
  return 0;
}

// The environment's replacement of the engine set-up, when a test put one
// in.
constexpr const char* ENGINE_SETUP_KEY = "qrxrv_engine_setup";
struct EngineSetupChoice {
  QrxRV_engine_setup_fn fn;
};

QrxRV_engine_setup_fn engine_setup(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, ENGINE_SETUP_KEY)) return Ic3_smt_check_ltl_property_setup;
  return static_cast<EngineSetupChoice*>(TesselEnv_get_value(env, ENGINE_SETUP_KEY))->fn;
}

// The set-up of an engine over the side's encoder and live-signal hierarchy.
Ic3SmtLtlSetupArgs reuse_args(QrxRV_nonemptiness_ptr side, Ic3SmtSetupCallback callback,
                              void* data) {
  Ic3SmtLtlSetupArgs args;
  args.setup = callback;
  args.setup_data = data;
  args.reuse = true;
  args.enc = side->enc;
  args.fh = side->live_hierarchy;
  return args;
}

} // namespace

namespace rvqrx_internal {

// Releases the side's engine and property (the encoder and the live-signal
// hierarchy stay for the next set-up).
void release_engine(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side) {
  Ic3_smt_check_ltl_property_done(env, side->property, &side->run);
  if (side->property != nullptr) Prop_destroy(side->property);
  side->property = nullptr;
}

// Releases the side's engine and forgets the observations it held.
void drop_observations(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side) {
  release_engine(env, side);
  if (side->count == 0) return;
  destroy_list(side->observations);
  side->observations = NodeList_create();
  side->count = 0;
  side->prefix_belief = Nil;
}

} // namespace rvqrx_internal

namespace {

// Sets the engine up from the belief; with a callback the incremental BMC
// options and the bound report are installed. 0 on success; an error on
// the way (a machine that does not compile, an engine that cannot be
// made) is reported by its message and answered 2, leaving no engine.
int setup_engine(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                 Ic3SmtSetupCallback callback, void* data) {
  int r = 2;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    set_side_init(env, side, side->belief);
    side->property = side_property(env, side->hierarchy, fsm);
    r = engine_setup(env)(env, side->property, &side->options, reuse_args(side, callback, data),
                          &side->run);
  });
  if (failed != 0) r = 2;
  if (r != 0 && side->run.engine != nullptr) release_engine(env, side);
  side->broken = false;
  return r;
}

} // namespace

namespace rvqrx_internal {

// Sets the side's engine up from its belief. A side whose set-up failed is
// marked: its next step tries again with every pending observation.
int nonemptiness_setup(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm) {
  CallbackData data{env, side->positive ? bound_report_pos : bound_report_neg};
  const int r = setup_engine(env, side, fsm, set_incremental_bmc_options, &data);
  if (r != 0) side->broken = true;
  return r;
}

} // namespace rvqrx_internal

namespace {

// Adds the observation at the step with the side's encoder.
void add_observation(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, node_ptr obs,
                     std::uint64_t step) {
  node_ptr flat = qrx_rv_flat(self, obs);
  node_ptr timed = QrxBmc_untimed_expr_to_time(exprs_of(self), flat, 0);
  qrx_ic3_add_step_constraint(side->run.engine, QrxEnc_expr_to_term(side->enc, timed),
                              static_cast<int>(step));
}

// The observations a side without a maximum depth keeps in its engine
// before they are folded into its belief: each one adds a time frame to the
// incremental problem, and every lasso search asks again where the loop
// may close along the whole unrolling, so that a search's cost grows with
// the observations kept (on 30 integer variables a search with 64 kept
// observations cost ten times and more one with 8). An exact fold of a few
// observations is cheaper than the searches it saves.
constexpr std::uint64_t kCompactAfter = 8;

// Whether the side restarts after a decided step: past twice a non-zero
// maximum depth, or, without one, past kCompactAfter observations. A fold
// that leaves a variable no observation fixed eliminates it, which over
// integers may keep states that no run reaches: the belief then holds more
// states than the observations leave. Only a proof that no run exists
// empties a side, and a proof from more states holds for fewer, so that
// every verdict stays sound, while the engine never holds more than a few
// time frames and the cost of a heartbeat stays flat.
bool restart_due(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side) {
  if (self->max_depth != 0) return side->count > 2 * static_cast<std::uint64_t>(self->max_depth);
  return side->count >= kCompactAfter;
}

// The restarts after which a side's encoder is made anew.
constexpr std::uint64_t kRenewAfter = 64;

// Within a heartbeat, the shared nodes made while the object lives are not
// transient: what the side's live signal and first set-up make lasts as
// long as the side.
class LastingNodes {
public:
  explicit LastingNodes(TesselEnv_ptr env)
      : nodes_(TesselEnv_nodes(env)), paused_(NodeMgr_in_transient_span(nodes_)) {
    if (paused_) NodeMgr_end_transient(nodes_);
  }
  ~LastingNodes() {
    if (paused_) NodeMgr_start_transient(nodes_);
  }
  LastingNodes(const LastingNodes&) = delete;
  LastingNodes& operator=(const LastingNodes&) = delete;

private:
  NodeMgr_ptr nodes_;
  bool paused_;
};

} // namespace

namespace rvqrx_internal {

// Makes the side's SMT encoder and live signal, then its engine from the
// belief: 2 when the live signal could not be made, else the set-up's
// result.
int make_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm) {
  const LastingNodes lasting(env);
  set_side_init(env, side, side->belief);
  Prop_ptr p = nullptr;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    p = side_property(env, side->hierarchy, fsm);
    side->enc = Ic3_smt_create_mencoder_extended(env, side->bdd_enc);
    Ic3_smt_ltl2livesignal(side->enc, p, &side->live_hierarchy, &side->live_layer);
  });
  side->signal_property = p;
  return failed == 0 ? nonemptiness_setup(env, side, fsm) : 2;
}

// Releases the side's engine, its SMT encoder and its live signal.
void drop_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side) {
  release_engine(env, side);
  if (side->live_hierarchy != nullptr) FlatHierarchy_destroy(side->live_hierarchy);
  side->live_hierarchy = nullptr;
  if (side->enc != nullptr) {
    if (side->live_layer != nullptr)
      ic3_smt_remove_ltl_layer(side->enc, side->signal_property, side->live_layer);
    QrxEnc_destroy(side->enc);
  }
  side->enc = nullptr;
  side->live_layer = nullptr;
  if (side->signal_property != nullptr) Prop_destroy(side->signal_property);
  side->signal_property = nullptr;
}

} // namespace rvqrx_internal

namespace {

// Makes the side's SMT encoder anew, with the layers of the old one, and
// its engine from the belief; the live signal stays (its layer is one of
// them): making it again would add its tableau's names and expressions to
// the node manager at every renewal.
void renew_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm) {
  release_engine(env, side);
  if (side->enc == nullptr || side->live_layer == nullptr || side->live_hierarchy == nullptr) {
    drop_encoder(env, side);
    if (make_encoder(env, side, fsm) != 0) side->broken = true;
    return;
  }
  const std::vector<std::string> layers = committed_layers(side->enc);
  QrxEnc_destroy(side->enc);
  side->enc = QrxEnc_create(side->bdd_enc, false);
  if (!commit_layers(env, side->enc, layers) || nonemptiness_setup(env, side, fsm) != 0)
    side->broken = true;
}

} // namespace

namespace rvqrx_internal {

// The bound a side's search starts at. The engine reads a bound of 0 as
// none: a side whose observations leave a path but no fair run would never
// get an answer. Every search starts at a bound the short lassos of the
// side's machine fit in, one depth more per heartbeat as every bound does,
// and an undecided search goes to the IC3-IPA run, after which the side
// starts afresh from that bound. A non-zero depth starts at the depth,
// never below the shortest lasso (one model state looping on itself takes
// three steps of the product with the tableau and the live signal); depth
// 0 at the shortest lasso that first leaves the last observed state by one
// transition. A smaller one would leave such a side undecided after every
// fresh start, so that every heartbeat ran IC3-IPA.
int lasso_bound(QrxRV_monitor_ptr self) {
  return self->max_depth > 0 ? std::max(self->max_depth, QRXRV_MIN_LASSO_BOUND)
                             : QRXRV_MIN_LASSO_BOUND + 1;
}

QrxRV_nonemptiness_ptr nonemptiness_create(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, bool positive,
                                           int* setup_result) {
  TesselEnv_ptr env = self->environment;
  auto side = new QrxRV_nonemptiness();
  side->positive = positive;
  Ic3_qrxic3_opts_init_ltl(&side->options, env);
  side->options.counter_examples = false;
  side->options.use_bmc = true;
  side->options.bmc_max_k = lasso_bound(self);
  if (opt_verbose_level_ge(TesselEnv_options(env), 2)) side->options.verbosity = 3;
  side->observations = NodeList_create();
  side->belief = qrx_rv_negate_past_vars(self, FlatHierarchy_get_init(SexpFsm_get_hierarchy(fsm)));
  // The side's layers (the live signal, the encoder's own) go into a copy
  // of the symbol table and encodings, so the two sides never share them.
  side->bdd_enc = BddEnc_copy(self->bdd_enc);
  side->hierarchy = FlatHierarchy_copy(SexpFsm_get_hierarchy(fsm));
  FlatHierarchy_set_symb_table(side->hierarchy, BaseEnc_get_symb_table(BASE_ENC(side->bdd_enc)));
  *setup_result = make_encoder(env, side, fsm);
  return side;
}

} // namespace rvqrx_internal

namespace {

// Sets the side up again from its folded belief. Every engine leaves its
// terms and symbols in the side's encoder, which would grow with every
// restart of a long run: every kRenewAfter restarts the encoder and its
// live signal are made anew, which asks the engine the same question.
void restart_side(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm) {
  side->restarts += 1;
  if (side->restarts % kRenewAfter != 0) {
    nonemptiness_setup(env, side, fsm);
    return;
  }
  renew_encoder(env, side, fsm);
}

// Runs an engine run of the side under a recovery point, then cleanup.
// The side is marked to be set up again until the run ends normally; a
// run an interrupt (or an error) unwound out of marks the side
// interrupted. False in that case.
template <typename Run, typename Cleanup>
bool side_run(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, Run&& run, Cleanup&& cleanup) {
  side->broken = true;
  const bool ended = ErrorMgr_protect(TesselEnv_errors(env), run) == 0;
  cleanup();
  if (!ended) {
    side->interrupted = true;
    return false;
  }
  side->broken = false;
  return true;
}

// What the side's safety check found: some path of the machine agrees
// with the observations so far, none does, or the solver gave no answer in
// time.
enum class PrefixAnswer { feasible, infeasible, undecided };

// Whether a finite path of the side's machine starts in its belief, agrees
// with each pending observation at its step and takes one transition past
// the last one (every run is infinite), fairness left out. Incremental over
// the steps; the assertions start again from the belief when it changed (a
// fold or a reset): the belief and the steps after it are asserted within
// one backtrack point, popped at the next start, and the encoder is made
// anew every kRenewAfter starts so that a long run's memory stays flat.
PrefixAnswer prefix_check(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                          std::chrono::steady_clock::time_point deadline) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  int result = -1;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (side->prefix == nullptr || side->prefix_belief != side->belief ||
        side->prefix_steps > side->count) {
      if (side->prefix != nullptr && ++side->prefix_rebuilds % kRenewAfter == 0) {
        QrxEnc_destroy(side->prefix);
        side->prefix = nullptr;
      }
      if (side->prefix == nullptr) {
        side->prefix = QrxEnc_create(self->bdd_enc, false);
        for (const std::string& name : committed_layers(self->enc))
          commit_once(BASE_ENC(side->prefix), name.c_str());
      } else {
        // Popping the belief's backtrack point keeps the solver, which a
        // reset would tear down and build again (most of the check's cost).
        QrxEnc_pop_backtrack_point(side->prefix);
      }
      QrxEnc_push_backtrack_point(side->prefix);
      side->prefix_belief = side->belief;
      side->prefix_steps = 0;
      BoolEncClient_ptr client = BOOL_ENC_CLIENT(side->prefix);
      QrxEnc_assert_expr(
          side->prefix,
          ExprMgr_and(em, QrxBmc_untimed_expr_to_time(em, qrx_rv_flat(self, side->belief), 0),
                      QrxBmc_Model_GetInvarAtTime(client, fsm, 0)));
    }
    BoolEncClient_ptr client = BOOL_ENC_CLIENT(side->prefix);
    // The frozen variables keep their values along the path, as in the
    // engine's transition relation and the fold's images.
    node_ptr frozen = qrx_rv_frozen_formula(fsm);
    std::uint64_t t = 0;
    for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
         it = ListIter_get_next(it), ++t) {
      if (t < side->prefix_steps) continue;
      node_ptr obs = qrx_rv_flat(self, NodeList_get_elem_at(side->observations, it));
      const int step = static_cast<int>(t);
      QrxEnc_assert_expr(side->prefix,
                         ExprMgr_and(em,
                                     ExprMgr_and(em, QrxBmc_untimed_expr_to_time(em, obs, step),
                                                 QrxBmc_untimed_expr_to_time(em, frozen, step)),
                                     QrxBmc_Model_GetUnrolling(client, fsm, step, step + 1)));
    }
    side->prefix_steps = side->count;
    struct Clear {
      QrxEnc_ptr enc;
      ~Clear() { QrxEnc_clear_deadline(enc); }
    } clear{side->prefix};
    QrxEnc_set_deadline(side->prefix, deadline);
    result = qrx_solve(QrxEnc_get_environment(side->prefix));
  });
  if (failed != 0) {
    // The check could not be made (an expression the solver refuses): it
    // is asked again from the belief at the next step, over a new encoder
    // (the failure may have come before or after the belief's backtrack
    // point was made).
    if (side->prefix != nullptr) QrxEnc_destroy(side->prefix);
    side->prefix = nullptr;
    side->prefix_belief = Nil;
    return PrefixAnswer::undecided;
  }
  if (result == QRX_UNSAT) return PrefixAnswer::infeasible;
  return result == QRX_SAT ? PrefixAnswer::feasible : PrefixAnswer::undecided;
}

// The frames of an IC3 run that tries to prove that no fair run exists:
// its effort is bounded by the search itself, not only by the time slice,
// so that whether it finds a proof does not depend on the machine's speed.
constexpr int kProofFrames = 16;

// The undecided steps in a row at each of which a side tries to prove that
// no fair run exists, before it tries at exponentially spaced steps only.
constexpr std::uint64_t kEagerProofs = 4;

// Steps the side with the observation; the safety check and the proof that
// no fair run exists end by the heartbeat's deadline, and the proof, when
// one is tried, takes at most `proofs.most`, from `proofs.left`.
SideAnswer nonemptiness_step(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                             node_ptr vars, node_ptr obs,
                             std::chrono::steady_clock::time_point deadline, ProofTime& proofs) {
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (side->broken || side->run.engine == nullptr) {
    // An engine that was interrupted or could not be set up is set up
    // afresh and gets back every pending observation at its own step; those
    // the last step had no time to answer for are folded into the belief
    // first (a fold that fails keeps them).
    release_engine(env, side);
    if (side->out_of_time && side->count > 0) fold(self, side, fsm, vars);
    side->out_of_time = false;
    if (nonemptiness_setup(env, side, fsm) != 0) {
      NodeList_append(side->observations, obs);
      side->count += 1;
      return SideAnswer::unanswered;
    }
    std::uint64_t step = 0;
    for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      add_observation(self, side, NodeList_get_elem_at(side->observations, it), step++);
  }
  if (verbose_gt(env, 1)) {
    StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env),
                            "-- adding new observation into BMC solver: %N (at time %d)\n", obs,
                            static_cast<int>(side->count));
  }
  add_observation(self, side, obs, side->count);
  NodeList_append(side->observations, obs);
  side->count += 1;
  // No path of the machine agrees with the observations: no run does. This
  // gives the first observation that violates a safety property, or that
  // no run of the model agrees with, whether or not the runs ever loop.
  if (prefix_check(self, side, fsm, deadline) == PrefixAnswer::infeasible) {
    if (verbose_gt(env, 1))
      StreamMgr_print_output(streams, "-- no path agrees with the observations\n");
    release_engine(env, side);
    return SideAnswer::empty;
  }
  if (verbose_gt(env, 1)) StreamMgr_print_output(streams, "-- calling BMC solver incrementally.\n");
  Prop_set_status(side->property, Prop_Unchecked);
  int code = 0;
  const bool ended = side_run(
      env, side,
      [&] {
        QrxRV_quiet_engine_output quiet(env);
        code =
            Ic3_smt_check_ltl_property_do(env, side->property, &side->options, nullptr, side->run);
      },
      [] {});
  if (!ended) {
    side->out_of_time = side->enc != nullptr && QrxEnc_deadline_passed(side->enc);
    return SideAnswer::undecided;
  }
  const Prop_Status status = Prop_get_status(side->property);
  if (code != 0 && status == Prop_Unchecked) {
    // The run ended without an answer (the budget ran out, or an engine
    // error): the side stays alive and is set up again at its next step.
    side->broken = true;
    side->out_of_time = QrxEnc_deadline_passed(side->enc);
    return side->out_of_time ? SideAnswer::undecided : SideAnswer::nonempty;
  }
  if (status == Prop_False || status == Prop_True) {
    const SideAnswer answer = status == Prop_False ? SideAnswer::nonempty : SideAnswer::empty;
    side->undecided = 0;
    side->next_proof = 1;
    if (restart_due(self, side)) {
      if (verbose_gt(env, 1) && self->max_depth != 0)
        StreamMgr_print_output(streams, "-- forcely re-creating BMC solver (%d, %d)\n",
                               static_cast<int>(side->count), self->max_depth);
      // A side whose fold failed keeps its engine with every observation.
      if (fold(self, side, fsm, vars)) restart_side(env, side, fsm);
    }
    return answer;
  }
  // Undecided within the bound: fold, one IC3-IPA run from the belief. A
  // side whose fold failed keeps its belief from before the observations
  // and every observation: its run starts from that belief, which has at
  // least the states the observations leave, so that only its proof that
  // no fair run exists counts, and the side's next step sets its engine up
  // again with all the observations. That run, from the same belief, is
  // made once: its answer stands for the later ones.
  const bool folded = fold(self, side, fsm, vars);
  if (!folded) {
    release_engine(env, side);
    if (side->belief == side->unproved) {
      side->broken = true;
      return SideAnswer::nonempty;
    }
  }
  // A side whose runs never loop stays undecided at every step: its proofs
  // are tried at each of its first kEagerProofs undecided steps in a row,
  // then at the 8th, 16th, 32nd, ...
  side->undecided += 1;
  if (side->undecided < side->next_proof) {
    if (folded) {
      restart_side(env, side, fsm);
    } else {
      side->broken = true;
    }
    return SideAnswer::undecided;
  }
  side->next_proof = side->undecided < kEagerProofs ? side->undecided + 1 : 2 * side->undecided;
  if (std::chrono::steady_clock::now() >= deadline || proofs.most <= proofs.most.zero()) {
    // No time is left for the run (the proof may take what the lasso
    // search's slice left of the heartbeat): the next step starts from the
    // belief, and the proof is tried again at the side's next spaced step.
    side->broken = true;
    return SideAnswer::undecided;
  }
  if (verbose_gt(env, 1)) StreamMgr_print_output(streams, "-- calling full IC3-IPA solver\n");
  Ic3Qrxic3Opts ipa;
  Ic3_qrxic3_opts_init_ltl(&ipa, env);
  ipa.counter_examples = false;
  ipa.max_frames = kProofFrames;
  Prop_ptr p = side_property(env, side->hierarchy, fsm);
  Ic3SmtLtlEngine run;
  bool set_up = false;
  Prop_Status ipa_status = Prop_Unchecked;
  // The run stops at the end of its share of the heartbeat's proof budget
  // or of the time the heartbeat has left (half of it while the other side
  // may still try a proof), whichever comes first: at a small budget the
  // time the lasso search left unspent goes to the proof. The slice's
  // deadline is the engine's again after it.
  const auto proof_start = std::chrono::steady_clock::now();
  const auto slice_end = side->enc->deadline;
  const auto heartbeat_left = deadline - proof_start;
  const auto proof_end =
      proof_start + std::min(proofs.most, proofs.shared ? heartbeat_left / 2 : heartbeat_left);
  QrxEnc_set_deadline(side->enc, proof_end);
  const bool ipa_ended = side_run(
      env, side,
      [&] {
        QrxRV_quiet_engine_output quiet(env);
        set_up = engine_setup(env)(env, p, &ipa, reuse_args(side, nullptr, nullptr), &run) == 0;
        if (set_up) Ic3_smt_check_ltl_property_do(env, p, &ipa, nullptr, run);
      },
      [&] {
        if (set_up) Ic3_smt_check_ltl_property_done(env, p, &run);
        set_up = false;
        ipa_status = Prop_get_status(p);
        Prop_destroy(p);
      });
  if (verbose_gt(env, 1)) StreamMgr_print_output(streams, "-- done calling full IC3-IPA solver\n");
  proofs.left -= std::chrono::steady_clock::now() - proof_start;
  // Only a proof that no fair run exists empties the side; an undecided,
  // failed or impossible run keeps it alive, and one the budget stopped
  // leaves the heartbeat undecided.
  const bool out_of_time =
      ipa_ended && ipa_status != Prop_True && QrxEnc_deadline_passed(side->enc);
  QrxEnc_set_deadline(side->enc, slice_end);
  if (!ipa_ended) return SideAnswer::undecided;
  if (folded) {
    restart_side(env, side, fsm);
  } else {
    // A run that ended in its time gave its answer for this belief; one the
    // budget stopped is tried again at a later step.
    side->broken = true;
    side->unproved = ipa_status != Prop_True && !out_of_time ? side->belief : Nil;
  }
  if (out_of_time) return SideAnswer::undecided;
  return ipa_status != Prop_True ? SideAnswer::nonempty : SideAnswer::empty;
}

} // namespace

void QrxRV_destroy_nonemptiness(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side) {
  if (side == nullptr) return;
  if (self->side_pos == side) self->side_pos = nullptr;
  if (self->side_neg == side) self->side_neg = nullptr;
  TesselEnv_ptr env = self->environment;
  destroy_list(side->observations);
  drop_encoder(env, side);
  if (side->prefix != nullptr) QrxEnc_destroy(side->prefix);
  side->prefix = nullptr;
  if (side->hierarchy != nullptr) FlatHierarchy_destroy(side->hierarchy);
  if (side->bdd_enc != nullptr) {
    // The model's layers stay with the monitor's encodings.
    BaseEnc_ptr copy = BASE_ENC(side->bdd_enc);
    std::vector<const char*> names(BaseEnc_get_committed_layer_names(BASE_ENC(self->bdd_enc)));
    for (const char* name : names)
      if (BaseEnc_layer_occurs(copy, name)) BaseEnc_remove_layer(copy, name);
    BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(side->bdd_enc));
    SymbTable_ptr st = BaseEnc_get_symb_table(copy);
    BddEnc_destroy(side->bdd_enc);
    BoolEnc_destroy(bool_enc);
    SymbTable_destroy(st);
  }
  delete side;
}

QrxRV_quiet_engine_output::QrxRV_quiet_engine_output(TesselEnv_ptr env)
    : muted_(TesselEnv_streams(env), false, !verbose_gt(env, 1)) {}

namespace rvqrx_internal {

// The side's step: its safety check may use the heartbeat's whole budget
// (until the deadline), its engine runs (the search for a fair run, the
// proof that none exists) a slice of it from now on. The engine's deadline
// is cleared however the step ends.
SideAnswer timed_step(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                      node_ptr vars, node_ptr obs, std::chrono::steady_clock::time_point deadline,
                      std::chrono::milliseconds slice, ProofTime& proofs) {
  struct Clear {
    QrxRV_nonemptiness_ptr side;
    ~Clear() {
      if (side->enc != nullptr) QrxEnc_clear_deadline(side->enc);
    }
  } clear{side};
  QrxEnc_set_deadline(side->enc, std::min(deadline, std::chrono::steady_clock::now() + slice));
  side->interrupted = false;
  return nonemptiness_step(self, side, fsm, vars, obs, deadline, proofs);
}

} // namespace rvqrx_internal

void QrxRV_set_engine_setup(TesselEnv_ptr env, QrxRV_engine_setup_fn fn) {
  if (TesselEnv_has_value(env, ENGINE_SETUP_KEY))
    delete static_cast<EngineSetupChoice*>(TesselEnv_remove_value(env, ENGINE_SETUP_KEY));
  if (fn != nullptr) TesselEnv_set_value(env, ENGINE_SETUP_KEY, new EngineSetupChoice{fn});
}
