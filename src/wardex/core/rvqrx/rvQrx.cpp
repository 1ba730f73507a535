// The SMT monitor's record: its build from a property (the tableau and the
// two machines, refused when the SMT encoder does not take them), its
// heartbeat, which steps both sides (rvQrxSide.cpp) within the time budget
// and gives the verdict their proofs allow, its hard and soft resets (a
// soft one restarts the property from the folded beliefs, rvQrxFold.cpp),
// its settings (depth, budget, the server's cap, the proof budget) and the
// interface's virtual methods.
#include "wardex/core/rvqrx/rvQrx.h"

#include "wardex/core/rvqrx/rvQrx_private.h"
#include "wardex/core/rvqrx/rvQrxBelief.h"

using namespace rvqrx_internal;

namespace {

// Commits in the encoder the layers of the global SMT encoding (when there
// is one) and the monitor's property layer.
void commit_monitor_layers(QrxRV_monitor_ptr self, QrxEnc_ptr global, QrxEnc_ptr enc) {
  if (global != nullptr)
    for (const std::string& name : committed_layers(global))
      commit_once(BASE_ENC(enc), name.c_str());
  commit_once(BASE_ENC(enc), SymbLayer_get_name(self->prop_layer));
}

// Whether the SMT encoder takes the monitor's machines: their initial
// states, invariants, one transition and justice constraints are encoded in
// a scratch encoder (the negative machine differs only by the negated
// tableau formula). False after the encoder's message on the error stream.
bool machine_encodable(QrxRV_monitor_ptr self, QrxEnc_ptr global) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  // The folds eliminate variables by expressions the SMT solver cannot
  // hold functions in.
  SymbTableIter functions;
  SYMB_TABLE_FOREACH(self->symb_table, functions, STT_FUNCTION) {
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                           "The SMT monitors take no functions: \"%N\" is one.\n",
                           SymbTable_iter_get_symbol(self->symb_table, &functions));
    return false;
  }
  QrxEnc_ptr scratch = QrxEnc_create(self->bdd_enc, false);
  const bool encoded =
      ErrorMgr_protect(TesselEnv_errors(env), [&] {
        commit_monitor_layers(self, global, scratch);
        BoolEncClient_ptr client = BOOL_ENC_CLIENT(scratch);
        SexpFsm_ptr fsm = self->fsm_pos_sexp;
        node_ptr step = ExprMgr_and(em, QrxBmc_Model_GetInit0(client, fsm),
                                    QrxBmc_Model_GetUnrolling(client, fsm, 0, 1));
        QrxEnc_expr_to_term(scratch,
                            ExprMgr_and(em, step, QrxBmc_Model_GetFairness(client, fsm, 1, 0)));
      }) == 0;
  QrxEnc_destroy(scratch);
  return encoded;
}

// Builds the tableau of the monitor's property and the two machines.
void build_tableau_fsms(QrxRV_monitor_ptr self) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  SexpFsm_ptr ground = Prop_compute_ground_sexp_fsm(env, self->property);
  SymbTable_ptr st = SexpFsm_get_symb_table(ground);
  self->rewriter =
      Prop_Rewriter_create_extended(env, self->property, 0, 0, 1, self->bdd_enc, self->prop_layer);
  self->property = Prop_Rewriter_rewrite(self->rewriter);
  node_ptr spec = Prop_get_expr_core(self->property);
  node_ptr context = Nil;
  if (spec != Nil && node_get_type(spec) == CONTEXT) {
    context = car(spec);
    spec = cdr(spec);
  }
  if (verbose_gt(env, 0))
    print_out(env, "-- confirm LTL spec: %N\n",
              Compile_FlattenSexpExpandDefine(self->symb_table, spec, context));
  Prop_Rewriter_update_original_property(self->rewriter);
  // The rewritten property stands on the model with its monitor variables:
  // each one is tied by a transition constraint to the subformula over the
  // model's inputs it replaced, so that the property reads at step k the
  // inputs of the transition from step k, as the observations do.
  if (SexpFsm_ptr rewritten = Prop_get_scalar_sexp_fsm(self->property)) ground = rewritten;

  FlatHierarchy_ptr tableau = FlatHierarchy_create(st);
  unsigned uid = 0;
  if (TesselEnv_has_value(env, RV_LTL_SPEC_COUNTER_KEY))
    uid = static_cast<unsigned>(
        reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, RV_LTL_SPEC_COUNTER_KEY)) - 2);
  struct Holder {
    FlatHierarchy_ptr fh;
    ~Holder() { FlatHierarchy_destroy(fh); }
  } hold{tableau};
  RV_ltl_spec_to_hierarchy(env, spec, context, self->prop_layer, tableau, uid, &self->future_vars,
                           &self->past_vars);
  TesselEnv_set_or_replace_value(env, RV_LTL_SPEC_COUNTER_KEY,
                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(uid) + 3));
  if (verbose_gt(env, 1)) {
    for (NodeList_ptr l : {self->future_vars, self->past_vars}) {
      const char* what =
          l == self->future_vars ? "found future-var: %N\n" : "\nfound past-var: %N\n";
      for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
           it = ListIter_get_next(it))
        print_out(env, what, NodeList_get_elem_at(l, it));
    }
  }
  const char* layer = SymbLayer_get_name(self->prop_layer);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc)));
  // The rewriter of a property over inputs committed the layer with its
  // monitor variables before the tableau declared its own there: the layer
  // is committed again, so that the encoders have every variable of it.
  for (BaseEnc_ptr enc : {BASE_ENC(self->bdd_enc), bool_enc})
    if (BaseEnc_layer_occurs(enc, layer)) BaseEnc_remove_layer(enc, layer);
  BaseEnc_commit_layer(bool_enc, layer);
  BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), layer);
  qe_commit_language(env, bool_enc);
  qe_commit_language(env, BASE_ENC(self->bdd_enc));

  node_ptr init = FlatHierarchy_get_init(tableau);
  if (init == Nil) init = ExprMgr_true(em);
  self->tableau_formula = init;
  if (verbose_gt(env, 0)) print_out(env, "-- confirm elementary LTL: %N\n", init);

  FlatHierarchy_ptr negative = FlatHierarchy_create(st);
  struct Holder hold_neg {
    negative
  };
  FlatHierarchy_set_init(negative, ExprMgr_not(em, init));
  FlatHierarchy_set_invar(negative, FlatHierarchy_get_invar(tableau));
  FlatHierarchy_set_trans(negative, FlatHierarchy_get_trans(tableau));
  FlatHierarchy_set_justice(negative, FlatHierarchy_get_justice(tableau));
  Set_t tableau_vars = FlatHierarchy_get_vars(tableau);
  for (Set_Iterator_t it = Set_GetFirstIter(tableau_vars); !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    FlatHierarchy_add_var(negative, Set_GetMember(tableau_vars, it));

  Set_t vars = Set_Union(Set_Union(Set_MakeEmpty(), SexpFsm_get_vars(ground)), tableau_vars);
  self->fsm_pos_sexp = SexpFsm_create(tableau, vars);
  self->fsm_neg_sexp = SexpFsm_create(negative, vars);
  SexpFsm_apply_synchronous_product(self->fsm_pos_sexp, ground);
  SexpFsm_apply_synchronous_product(self->fsm_neg_sexp, ground);
  if (verbose_gt(env, 1)) {
    for (SexpFsm_ptr f : {self->fsm_pos_sexp, self->fsm_neg_sexp}) {
      FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(f);
      node_ptr i = FlatHierarchy_get_init(fh), v = FlatHierarchy_get_invar(fh);
      node_ptr both =
          ExprMgr_and(em, i == Nil ? ExprMgr_true(em) : i, v == Nil ? ExprMgr_true(em) : v);
      print_out(env, f == self->fsm_pos_sexp ? "-- pos init: %N\n" : "-- neg init: %N\n", both);
    }
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr list = Nil;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    list = NodeMgr_cons(nodes, Set_GetMember(vars, it), list);
  self->vars_pos = self->vars_neg = list;
  Set_ReleaseSet(vars);
}

} // namespace

QrxRV_monitor::QrxRV_monitor(TesselEnv_ptr env, Prop_ptr property, std::vector<Prop_ptr> properties)
    : RV_monitor(env), RV_MonitorBasis(property, std::move(properties)) {}

void QrxRV_monitor::finalize(void*) {
  QrxRV_monitor_deinit(this);
  delete this;
}

QrxRV_monitor_ptr QrxRV_monitor_create(TesselEnv_ptr env, Prop_ptr property,
                                       std::vector<Prop_ptr> properties) {
  return new QrxRV_monitor(env, property, std::move(properties));
}

void QrxRV_monitor_destroy(QrxRV_monitor_ptr self) {
  RV_monitor_destroy(self);
}

void QrxRV_monitor_deinit(QrxRV_monitor_ptr self) {
  if (self->enc != nullptr && self->prop_layer != nullptr) {
    const char* layer = SymbLayer_get_name(self->prop_layer);
    if (BaseEnc_layer_occurs(BASE_ENC(self->enc), layer))
      BaseEnc_remove_layer(BASE_ENC(self->enc), layer);
  }
  QrxRV_destroy_nonemptiness(self, self->side_pos);
  QrxRV_destroy_nonemptiness(self, self->side_neg);
  self->side_pos = self->side_neg = nullptr;
  if (self->enc != nullptr) QrxEnc_destroy(self->enc);
  self->enc = nullptr;
  if (self->fsm_pos_sexp != nullptr) SexpFsm_destroy(self->fsm_pos_sexp);
  if (self->fsm_neg_sexp != nullptr) SexpFsm_destroy(self->fsm_neg_sexp);
  self->fsm_pos_sexp = self->fsm_neg_sexp = nullptr;
  // The rewriter declared its monitor variables in the monitor's property
  // layer, so its teardown (with the rewritten property, which is the
  // monitor's property now) is the monitor's, before that layer goes.
  if (self->rewriter != nullptr && self->rewriter->layer_given) {
    delete self->rewriter;
    self->rewriter = nullptr;
  }
  RV_monitor_basis_deinit(self->environment, self);
}

RV_monitor_ptr QrxRV_build_monitor_from_prop(Prop_ptr property, unsigned max_depth, bool,
                                             NodeList_ptr observables) {
  TesselEnv_ptr env = property->env;
  RV_monitor_ptr stored = RV_find_monitor(env, property);
  if (QrxRV_monitor_ptr smt = QrxRV_monitor_of(stored)) return smt;
  QrxEnc_ptr global = Qrx_get_qrx_encoding(env);

  QrxRV_monitor_ptr self = QrxRV_monitor_create(env, property, {});
  NodeList_ptr prepared = RV_monitor_prepare(env, self, observables, false);
  RV_monitor_set_observables(env, self, prepared);
  NodeList_destroy(prepared);

  if (verbose_gt(env, 0)) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, "Monitoring ");
    Prop_print(property, Logger_get_ostream(logger),
               static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
    Logger_log(logger, "\n");
  }
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] { build_tableau_fsms(self); }) != 0) {
    // Nothing of the half-built monitor stays: a corrected property builds.
    QrxRV_monitor_destroy(self);
    StreamMgr_print_error(TesselEnv_streams(env),
                          "An error occured during tableau construction.\n");
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  if (!machine_encodable(self, global)) {
    // A monitor whose steps could never be made is not built: the user
    // learns it now, not from every heartbeat.
    QrxRV_monitor_destroy(self);
    StreamMgr_print_error(TesselEnv_streams(env),
                          "The SMT monitor cannot be built: the model or the property uses "
                          "what it does not take.\n");
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  // The monitor it replaces goes first, with its layers; those the global
  // SMT encoding took in (the rewriter's monitor variables are the model's)
  // leave it before their symbols go.
  if (stored != nullptr && global != nullptr) {
    for (SymbLayer_ptr layer : stored->scope().layers)
      if (BaseEnc_layer_occurs(BASE_ENC(global), SymbLayer_get_name(layer)))
        BaseEnc_remove_layer(BASE_ENC(global), SymbLayer_get_name(layer));
  }
  RV_register_monitor(env, property, self);

  self->enc = QrxEnc_create(self->bdd_enc, false);
  commit_monitor_layers(self, global, self->enc);
  self->configure({.observation_budget_ms = -1, .search_depth = static_cast<int>(max_depth)});
  return self;
}

namespace {

// Creates the missing sides; false when a set-up failed (both sides are
// then gone and the verdict is error).
bool create_sides(QrxRV_monitor_ptr self) {
  int r_pos = 0, r_neg = 0;
  if (self->side_pos == nullptr) {
    self->side_pos = nonemptiness_create(self, self->fsm_pos_sexp, true, &r_pos);
    self->side_pos_alive = true;
  }
  if (self->side_neg == nullptr) {
    self->side_neg = nonemptiness_create(self, self->fsm_neg_sexp, false, &r_neg);
    self->side_neg_alive = true;
  }
  if (r_pos == 0 && r_neg == 0) return true;
  StreamMgr_print_error(TesselEnv_streams(self->environment),
                        "The sides of the SMT monitor could not be built.\n");
  QrxRV_destroy_nonemptiness(self, self->side_pos);
  QrxRV_destroy_nonemptiness(self, self->side_neg);
  self->side_pos = self->side_neg = nullptr;
  return false;
}

} // namespace

QrxRV_monitor_ptr QrxRV_lookup_monitor(TesselEnv_ptr env, int prop_index) {
  RV_monitor_ptr m = RV_lookup_monitor(env, prop_index);
  if (m == nullptr || m->refuse_kind(true)) return nullptr;
  return static_cast<QrxRV_monitor_ptr>(m);
}

bool QrxRV_monitor::refuse_kind(bool smt) {
  if (smt) return false;
  StreamMgr_print_error(TesselEnv_streams(environment),
                        "The monitor of this property is an SMT monitor: use -x.\n");
  return true;
}

void QrxRV_set_budget_cap(TesselEnv_ptr env, int ms) {
  if (TesselEnv_has_value(env, QRXRV_BUDGET_CAP_KEY))
    TesselEnv_remove_value(env, QRXRV_BUDGET_CAP_KEY);
  if (ms > 0)
    TesselEnv_set_value(env, QRXRV_BUDGET_CAP_KEY,
                        reinterpret_cast<void*>(static_cast<std::intptr_t>(ms)));
}

bool QrxRV_monitor::configure(const RV_Settings& settings) {
  if ((settings.observation_budget_ms != -1 && settings.observation_budget_ms <= 0) ||
      settings.search_depth < -1)
    return false;
  if (settings.observation_budget_ms != -1) budget_ms = settings.observation_budget_ms;
  if (settings.search_depth == -1) return true;
  max_depth = settings.search_depth;
  for (QrxRV_nonemptiness_ptr side : {side_pos, side_neg})
    if (side != nullptr) side->options.bmc_max_k = lasso_bound(this);
  return true;
}

int QrxRV_effective_budget(QrxRV_monitor_ptr self) {
  TesselEnv_ptr env = self->environment;
  int ms = self->budget_ms > 0 ? self->budget_ms : QRXRV_DEFAULT_BUDGET_MS;
  if (TesselEnv_has_value(env, QRXRV_BUDGET_CAP_KEY)) {
    const int cap = static_cast<int>(
        reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, QRXRV_BUDGET_CAP_KEY)));
    if (cap < ms) ms = cap;
  }
  return ms;
}

namespace {

// The part of a heartbeat's budget each side's engine may spend on the
// questions that may have no answer: the search for a fair run and the
// proof that none exists. The safety check, which gives every verdict an
// observation decides, may use the whole budget.
constexpr int kSliceDivisor = 10;
constexpr std::chrono::milliseconds kMinSlice{20};

// The heartbeats after which the monitor's own encoder, in which every fold
// eliminates its quantifiers and which keeps every term made in it, is
// made anew with the same layers.
constexpr std::uint64_t kRenewMonitorEncoderAfter = 256;

void renew_monitor_encoder(QrxRV_monitor_ptr self) {
  QrxEnc_ptr fresh = QrxEnc_create(self->bdd_enc, false);
  if (!commit_layers(self->environment, fresh, committed_layers(self->enc))) {
    QrxEnc_destroy(fresh);
    return;
  }
  QrxEnc_destroy(self->enc);
  self->enc = fresh;
}

} // namespace

namespace {

// The heartbeat of the observation, whose budget runs from the start of
// the compilation of its text when it had one (that counted), else from
// the step's own start once the sides are there.
int heartbeat_from(QrxRV_monitor_ptr self, node_ptr observation,
                   std::optional<std::chrono::steady_clock::time_point> compiled_from) {
  if (++self->heartbeats % kRenewMonitorEncoderAfter == 0) renew_monitor_encoder(self);
  if (self->missed_observation) {
    StreamMgr_print_error(TesselEnv_streams(self->environment),
                          "The SMT monitor missed an earlier observation: reset it to go on.\n");
    return 1;
  }
  if (!create_sides(self)) {
    // The observation is in no side: a later one taken as the first would
    // give verdicts about runs that start there.
    self->verdict = RV_Verdict::Unknown;
    self->missed_observation = true;
    return 1;
  }
  const auto start = compiled_from.value_or(std::chrono::steady_clock::now());
  const std::chrono::milliseconds budget(QrxRV_effective_budget(self));
  const std::chrono::milliseconds slice =
      std::min(budget / 2, std::max(kMinSlice, budget / kSliceDivisor));
  // The proofs that no fair run exists share the proof budget: the positive
  // side's takes at most half of it while the negative side may try one
  // too, the negative side's what is left.
  const std::chrono::milliseconds proof_budget(QrxRV_proof_budget(self));
  ProofTime proofs{proof_budget, self->side_neg_alive ? proof_budget / 2 : proof_budget,
                   self->side_neg_alive};
  const SideAnswer p = self->side_pos_alive
                           ? timed_step(self, self->side_pos, self->fsm_pos_sexp, self->vars_pos,
                                        observation, start + budget, slice, proofs)
                           : SideAnswer::empty;
  // After an interrupt the other side only takes the observation.
  const bool interrupted = self->side_pos_alive && self->side_pos->interrupted;
  proofs.most = proofs.left;
  proofs.shared = false;
  const SideAnswer n =
      self->side_neg_alive
          ? timed_step(self, self->side_neg, self->fsm_neg_sexp, self->vars_neg, observation,
                       interrupted ? start : start + budget, slice, proofs)
          : SideAnswer::empty;
  // Only a proof empties a side: one whose engine found no answer in time
  // stays alive, and the verdict is what the proofs so far give.
  const bool pos = p != SideAnswer::empty, neg = n != SideAnswer::empty;
  self->side_pos_alive = pos;
  self->side_neg_alive = neg;
  if (p == SideAnswer::unanswered || n == SideAnswer::unanswered) {
    // No verdict can be given; the side that could not ask stays alive and
    // tries again at the next heartbeat.
    StreamMgr_print_error(TesselEnv_streams(self->environment),
                          "The engine of a side of the SMT monitor could not be set up.\n");
    self->verdict = RV_Verdict::Unknown;
    return 1;
  }
  self->verdict = RV_verdict_of(pos, neg);
  return 0;
}

} // namespace

int QrxRV_heartbeat_internal(QrxRV_monitor_ptr self, node_ptr observation) {
  return heartbeat_from(self, observation, std::nullopt);
}

int QrxRV_reset_internal(QrxRV_monitor_ptr self, bool hard) {
  self->missed_observation = false;
  self->side_pos_alive = true;
  self->side_neg_alive = true;
  if (self->side_pos == nullptr && self->side_neg == nullptr) return 0;
  if (hard || self->side_pos == nullptr || self->side_neg == nullptr) {
    QrxRV_destroy_nonemptiness(self, self->side_pos);
    QrxRV_destroy_nonemptiness(self, self->side_neg);
    self->side_pos = self->side_neg = nullptr;
    return 0;
  }
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  // The images past the last observation are the new beliefs: fold both
  // sides (each already steps one transition past its last observation
  // when it had any), join them, and restart the tableau there. The
  // tableau variables keep the values the transitions give them: the past
  // ones carry the run's history into the restarted property, and the
  // future ones, which on a fair run hold the truth of their subformulas,
  // agree with the restarted tableau formula. A side found empty adds only
  // states without a fair run.
  //
  // When a side's fold fails (a non-linear machine), those states are not
  // known: the restart is made from every state, which holds them. A side
  // found empty from more states is empty from those, so that a verdict
  // true, false or error still holds; only one that would be error may be
  // given as true or false, as a side no proof emptied is kept alive.
  const bool folded = fold(self, self->side_pos, self->fsm_pos_sexp, self->vars_pos) &&
                      fold(self, self->side_neg, self->fsm_neg_sexp, self->vars_neg);
  node_ptr u = ExprMgr_true(em);
  if (folded) {
    u = ExprMgr_or(em, self->side_pos->belief, self->side_neg->belief);
  } else {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "The states after the last observation could not be computed: the "
                          "SMT monitor restarts from every state.\n");
    for (QrxRV_nonemptiness_ptr side : {self->side_pos, self->side_neg})
      drop_observations(env, side);
  }
  self->side_pos->belief = ExprMgr_and(em, u, self->tableau_formula);
  self->side_neg->belief = ExprMgr_and(em, u, ExprMgr_not(em, self->tableau_formula));
  self->side_pos->prefix_belief = self->side_neg->prefix_belief = Nil;
  self->side_pos->observed = self->side_neg->observed = Nil;
  const int r_pos = nonemptiness_setup(env, self->side_pos, self->fsm_pos_sexp);
  const int r_neg = nonemptiness_setup(env, self->side_neg, self->fsm_neg_sexp);
  return r_pos != 0 && r_neg != 0 ? 1 : 0;
}

RV_Step QrxRV_monitor::heartbeat(const RV_Observation& o) {
  TesselEnv_ptr env = environment;
  const HeartbeatSpan span(this);
  diagnostic.clear();
  // The budget counts the compilation of a text: one that is not compiled
  // within it is refused as a step not made (no verdict, the monitor as it
  // was), and the step has what the compilation left.
  const auto start = std::chrono::steady_clock::now();
  compile_late = false;
  node_ptr observation = o.expr;
  const bool compiled = observation == Nil && o.trace == nullptr && o.text != nullptr;
  if (observation == Nil && o.trace != nullptr)
    RV_guarded(env, [&] { observation = RV_trace_observation_expr(env, o.trace, o.step); });
  else if (compiled)
    observation =
        QrxRV_compile_observation(this, o.text, observations_taken + 1,
                                  start + std::chrono::milliseconds(QrxRV_effective_budget(this)));
  if (observation == Nil)
    return {compile_late ? RV_StepStatus::Failed : RV_StepStatus::BadObservation,
            RV_Verdict::Error};
  int failed = 0;
  if (!RV_guarded(env,
                  [&] {
                    failed = heartbeat_from(this, observation,
                                            compiled ? std::optional(start) : std::nullopt);
                  }) ||
      failed != 0)
    return {RV_StepStatus::Failed, RV_Verdict::Error};
  ++observations_taken;
  return {RV_StepStatus::Ok, current_verdict()};
}

RV_Step QrxRV_monitor::reset(bool hard) {
  if (!RV_guarded(environment, [&] { QrxRV_reset_internal(this, hard); }))
    return {RV_StepStatus::Failed, RV_Verdict::Error};
  observations_taken = 0;
  return {RV_StepStatus::Ok, current_verdict()};
}

bool QrxRV_monitor::estimate(std::vector<std::string>* states) {
  TesselEnv_ptr env = environment;
  NodeList_ptr found = nullptr;
  if (!RV_guarded(env, [&] { found = QrxRV_get_unobservable_belief_states(this); }) ||
      found == nullptr)
    return false;
  for (ListIter_ptr it = NodeList_get_first_iter(found); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    char* text = sprint_node(TesselEnv_wff_printer(env), NodeList_get_elem_at(found, it));
    states->push_back(text);
    std::free(text);
  }
  NodeList_destroy(found);
  return true;
}

bool QrxRV_monitor::constraint_possible(node_ptr constraint) {
  return QrxRV_is_constraint_consistent_with_belief_states(this, constraint);
}

namespace {

// The option's value: the milliseconds, or -1 for "auto"; nullopt for what
// is neither.
std::optional<int> proof_budget_of_text(const char* value) {
  if (value != nullptr && std::string(value) == "auto") return -1;
  const std::optional<int> ms = OptsHandler_int_of_text(value);
  if (!ms.has_value() || *ms < 0 || value == nullptr || *value == '\0') return std::nullopt;
  return ms;
}

bool check_proof_budget(OptsHandler_ptr, const char* value, void* env) {
  if (proof_budget_of_text(value).has_value()) return true;
  StreamMgr_print_error(TesselEnv_streams(static_cast<TesselEnv_ptr>(env)),
                        "The proof budget is \"auto\" or a number of milliseconds, 0 or more.\n");
  return false;
}

void* get_proof_budget(OptsHandler_ptr, const char* value, void*) {
  const std::optional<int> ms = proof_budget_of_text(value);
  return ms.has_value() ? reinterpret_cast<void*>(static_cast<std::intptr_t>(*ms))
                        : OPTS_VALUE_ERROR;
}

} // namespace

void QrxRV_init_opts(TesselEnv_ptr env) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (OptsHandler_is_option_registered(opts, QRXRV_PROOF_BUDGET_OPT)) return;
  OptsHandler_register_option(opts, QRXRV_PROOF_BUDGET_OPT, "auto", check_proof_budget,
                              get_proof_budget, true, GENERIC_OPTION, env);
}

void QrxRV_quit_opts(TesselEnv_ptr env) {
  OptsHandler_unregister_option(TesselEnv_options(env), QRXRV_PROOF_BUDGET_OPT);
}

int QrxRV_proof_budget(QrxRV_monitor_ptr self) {
  OptsHandler_ptr opts = TesselEnv_options(self->environment);
  if (OptsHandler_is_option_registered(opts, QRXRV_PROOF_BUDGET_OPT)) {
    void* value = OptsHandler_get_option_value(opts, QRXRV_PROOF_BUDGET_OPT);
    const auto ms = static_cast<int>(reinterpret_cast<std::intptr_t>(value));
    if (value != OPTS_VALUE_ERROR && ms >= 0) return ms;
  }
  // The floor lets the cheap proofs (an inductive invariant: one frame, a
  // few milliseconds) finish at small budgets too, where the share alone
  // is under a millisecond; the heartbeat's own budget still bounds them.
  const long long share =
      static_cast<long long>(QrxRV_effective_budget(self)) * QRXRV_PROOF_BUDGET_PERCENT / 100;
  return static_cast<int>(std::max<long long>(share, QRXRV_PROOF_BUDGET_FLOOR_MS));
}
