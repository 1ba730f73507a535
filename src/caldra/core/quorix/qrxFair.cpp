// FAIR: skeletons of one state per justice condition are guessed by one SMT
// query (segment c of the unrolling, times cL..cL+2K, holds its state at the
// middle) and confirmed by reachability: the first state from the initial
// states, each state to the next one, cyclically. A refuted reachability
// becomes a learned invariant (first state), a barrier with a frozen choice
// variable (a pair with an inductive separating proof), or a blocked pair.
#include "caldra/core/quorix/qrxFair.h"

#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets a unique_ptr own a machine, so each copy made during the search is destroyed on every way
// out of its scope, early returns included.
struct FsmDeleter {
  void operator()(SexpFsm_ptr f) const { SexpFsm_destroy(f); }
};
using FsmHolder = std::unique_ptr<SexpFsm, FsmDeleter>;

// A predicate found while refuting the step between two skeleton states. The choice variable lets
// the solver put the whole skeleton inside proof or outside it, but not partly on each side.
struct Barrier {
  node_ptr proof;
  node_ptr choice; // the frozen Boolean choosing the side of the barrier
  bool positive;   // the side the last skeleton took
};

// Keeping the time next to the untimed state lets run() block a refuted pair at the exact places
// where the query held its two states.
struct SkeletonState {
  node_ptr state; // v1 = c1 & v2 = c2 & ...
  int time;       // where the query holds it
};

// One search over one machine. run() alternates between a solver query that proposes skeleton
// states and reachability checks on copies of F; a refutation strengthens the query, and a learned
// invariant strengthens F as well. The justice count and the learned facts accumulate in the
// object, so it serves a single run.
class Fair {
public:
  Fair(TesselEnv_ptr e, SexpFsm_ptr fsm, QrxEnc_ptr encoding, int half_width, int bound, int alg,
       const QrxFairProofHook& hook)
      : env(e), em(TesselEnv_exprs(e)), streams(TesselEnv_streams(e)), logger(TesselEnv_logger(e)),
        printer(TesselEnv_wff_printer(e)), opts(TesselEnv_options(e)), enc(encoding),
        F(SexpFsm_copy(fsm)), K(half_width), k(bound), algorithm(alg), accepted(hook) {}

  int run();

private:
  // The threshold is strict: verbose(0) holds from verbosity 1 upwards, verbose(3) from 4.
  bool verbose(int level) const { return opt_verbose_level_gt(opts, level); }
  BoolEncClient_ptr client() const { return BOOL_ENC_CLIENT(enc); }
  SymbTable_ptr st() const { return SexpFsm_get_symb_table(F.get()); }

  node_ptr at(node_ptr e, int t) const { return QrxBmc_untimed_expr_to_time(em, e, t); }
  node_ptr state_at(int t) const;
  void assert_query(node_ptr e) { QrxEnc_assert_expr(enc, e); }
  node_ptr skeleton_query(node_ptr justice);
  int reachable(SexpFsm_ptr m, node_ptr source, node_ptr target, node_ptr* proof);
  int reachable_itp(SexpFsm_ptr m, node_ptr source, node_ptr target, node_ptr* proof);
  int reachable_forward(SexpFsm_ptr m, node_ptr source, node_ptr target, node_ptr* proof);
  bool inductive(node_ptr p);
  void learn_invariant(node_ptr p);
  void add_barrier(node_ptr p);
  // Changes the machine given. Called on F it affects all later copies; called on a copy it lasts
  // for one reachability check.
  void conjoin_invar(SexpFsm_ptr m, node_ptr p) const {
    FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(m);
    FlatHierarchy_set_invar(fh, ExprMgr_and(em, FlatHierarchy_get_invar(fh), p));
  }

  TesselEnv_ptr env;
  ExprMgr_ptr em;
  StreamMgr_ptr streams;
  Logger_ptr logger;
  MasterPrinter_ptr printer;
  OptsHandler_ptr opts;
  QrxEnc_ptr enc;
  // A private copy of the caller's machine, because learned invariants are conjoined to it during
  // the run.
  FsmHolder F;
  int K, k, algorithm;
  // A reference to the caller's hook, not a copy, so the hook must outlive this object. An empty
  // hook is allowed, since it is tested before each call.
  const QrxFairProofHook& accepted;
  int n = 0; // justice conditions
  int L = 1; // segment length
  // Set by run() and freed when run() returns. state_at() and the loop conditions need it, so they
  // work only inside a run.
  NodeList_ptr vars = nullptr;
  std::vector<node_ptr> invariants;
  std::vector<Barrier> barriers;
};

// Builds the untimed state by reading each state variable from the solver's current model at time
// t. run() calls it directly after a satisfiable solve, before new assertions are added. Equal
// states are later recognised by comparing node pointers.
node_ptr Fair::state_at(int t) const {
  node_ptr s = ExprMgr_true(em);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    node_ptr value = Qrx_get_timed_var_value(enc, v, t);
    s = ExprMgr_and(em, s, ExprMgr_equal(em, v, value, st()));
  }
  return s;
}

// Conjoins one independent segment per justice condition. No transition links the end of one
// segment to the start of the next; that connection is what the reachability checks establish
// later.
node_ptr Fair::skeleton_query(node_ptr justice) {
  node_ptr S = ExprMgr_true(em);
  int c = 0;
  for (node_ptr j = justice; j != Nil; j = cdr(j), ++c) {
    if (verbose(3)) {
      Logger_log(logger, "\nFAIR: fairness condition %d:\n", c + 1);
      Logger_nlog(logger, printer, "%N", car(j));
    }
    // With K = 1 a segment has 3 times: condition 0 uses times 0..2 with its middle at 1,
    // condition 1 uses times 3..5 with its middle at 4. With K = 0 first, middle and last are the
    // same time, so the unrolling spans no step.
    const int first = c * L, middle = first + K, last = first + 2 * K;
    // The skeleton state is a state of the machine.
    node_ptr seg =
        ExprMgr_and(em, at(car(j), middle), QrxBmc_Model_GetInvarAtTime(client(), F.get(), middle));
    seg = ExprMgr_and(em, seg, QrxBmc_Model_GetUnrolling(client(), F.get(), first, last));
    if (K >= 1) {
      // One way to satisfy the segment: some other time in it meets the loop condition with the
      // middle, so the skeleton state already closes a short loop.
      node_ptr with_eq = ExprMgr_false(em);
      for (int t = first; t <= last; ++t)
        if (t != middle)
          with_eq = ExprMgr_or(em, with_eq, QrxBmc_GetLoopCondition(st(), vars, t, middle));
      // The other way: no loop among the times before the middle, and none among those after it.
      // With K = 2 and first = 0 this excludes the pairs (0,1) and (3,4). With K = 1 each side has
      // a single time, so there are no pairs, loop_free stays true and the disjunction below
      // constrains nothing.
      node_ptr loop_free = ExprMgr_true(em);
      for (int a = first; a < middle; ++a)
        for (int b = a + 1; b < middle; ++b)
          loop_free = ExprMgr_and(em, loop_free,
                                  ExprMgr_not(em, QrxBmc_GetLoopCondition(st(), vars, a, b)));
      for (int a = middle + 1; a <= last; ++a)
        for (int b = a + 1; b <= last; ++b)
          loop_free = ExprMgr_and(em, loop_free,
                                  ExprMgr_not(em, QrxBmc_GetLoopCondition(st(), vars, a, b)));
      if (verbose(3)) {
        Logger_log(logger, "%s",
                   "\n======================================================================\n");
        Logger_log(logger, "FAIR: loop condition - just loop:\n");
        Logger_nlog(logger, printer, "%N", loop_free);
        Logger_log(logger, "%s",
                   "\n======================================================================\n");
        Logger_log(logger, "FAIR: loop condition - with eq:\n");
        Logger_nlog(logger, printer, "%N", with_eq);
        Logger_log(logger, "%s",
                   "\n======================================================================\n");
      }
      seg = ExprMgr_and(em, seg, ExprMgr_or(em, with_eq, loop_free));
    }
    S = ExprMgr_and(em, S, seg);
  }
  return S;
}

// Checks that no single step of F leads from p to not p, using a separate encoder so that the
// skeleton query's assertions stay untouched. Initial states are left out on purpose: the question
// is closure under steps, not whether p holds at the start. An answer other than unsatisfiable,
// such as unknown, counts as not inductive.
bool Fair::inductive(node_ptr p) {
  QrxEnc_ptr check = qrx_bmc_new_encoder(QrxEnc_get_bdd_enc(enc));
  node_ptr q = ExprMgr_and(
      em, at(ExprMgr_not(em, p), 1),
      ExprMgr_and(em, QrxBmc_Model_GetPathNoInit(BOOL_ENC_CLIENT(check), F.get(), 1), at(p, 0)));
  QrxEnc_assert_expr(check, q);
  const bool unsat = QrxEnc_solve(check) == 0;
  QrxEnc_destroy(check);
  return unsat;
}

// Poses reachability as an invariant property: the target is reachable exactly when "not target"
// fails. Returns 1 for reachable, 0 for unreachable, 2 for undecided and -1 when the engine fails.
// On 0 the proof may still be Nil, so callers must test it.
int Fair::reachable_itp(SexpFsm_ptr m, node_ptr source, node_ptr target, node_ptr* proof) {
  // Overwrites the initial states of m, which is why callers pass a copy of F. With a Nil source
  // the machine keeps its own initial states.
  if (source != Nil) FlatHierarchy_set_init(SexpFsm_get_hierarchy(m), source);
  Prop_ptr prop = Prop_create_partial(env, ExprMgr_not(em, target), Prop_Invar);
  Prop_set_status(prop, Prop_Unchecked);
  Prop_set_scalar_sexp_fsm(prop, m);
  if (verbose(1)) {
    Logger_nlog(logger, printer, "\nFAIR: State 1: %N\n",
                source != Nil ? source : ExprMgr_true(em));
    Logger_nlog(logger, printer, "\nFAIR: State 2: %N\n", target);
  }
  // Names and values alternate in this list, so an addition must be a pair placed before the
  // closing null pointer.
  std::vector<const char*> settings = {
      "model_generation",       "true",  "shallow_incrementality", "false",
      "theory.la.split_rat_eq", "true",  "theory.la.enabled",      "true",
      "theory.bv.enabled",      "false", "unsat_core_generation",  "1",
      "interpolation",          "true",  "theory.bv.eager",        "false"};
  if (!SymbTable_contains_functions(SexpFsm_get_symb_table(m))) {
    settings.push_back("theory.eq_propagation");
    settings.push_back("false");
  }
  settings.push_back(nullptr);
  QrxEnc_ptr itp = qrx_bmc_new_encoder_ext(QrxEnc_get_bdd_enc(enc), true, settings.data());
  node_ptr p = Nil;
  // The last argument is false when source and target are the same node, the case of a state that
  // has to reach itself. The forward engine treats that case separately too.
  const int r = QrxBmc_SolveInvar_interpolants_proof(env, itp, prop, k, &p, source != target);
  QrxEnc_destroy(itp);
  // The status must be read before the property is destroyed on the next line.
  const Prop_Status status = Prop_get_status(prop);
  Prop_destroy(prop);
  if (r != 0) return -1;
  if (status == Prop_False) {
    if (verbose(1)) Logger_log(logger, "\nFAIR: Reachable.\n");
    return 1;
  }
  if (status == Prop_True) {
    if (verbose(1)) Logger_log(logger, "\nFAIR: Not reachable.\n");
    // The engine's invariant is written at time 0; the skeleton query places it.
    *proof = p != Nil ? QrxEnc_expr_to_untimed_expr(enc, p) : Nil;
    return 0;
  }
  if (verbose(1)) Logger_log(logger, "\nFAIR: Reachability UNKNOWN.\n");
  return 2;
}

// Computes the full set of reachable states with BDDs and intersects it with the target. The bound
// k plays no part here, and the answer is 1 or 0, without an undecided case. Each BDD obtained is
// owned here and freed on both return paths.
int Fair::reachable_forward(SexpFsm_ptr m, node_ptr source, node_ptr target, node_ptr* proof) {
  if (source != Nil) FlatHierarchy_set_init(SexpFsm_get_hierarchy(m), source);
  BddEnc_ptr bdd_enc = QrxEnc_get_bdd_enc(enc);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  BddFsm_ptr bfsm = FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), bdd_enc, m,
                                              static_cast<TransType>(get_partition_method(opts)));
  // Without this case a state would trivially reach itself in zero steps, and each one-state
  // skeleton would be accepted as a loop.
  if (source != Nil && source == target) {
    // At least one step must be taken.
    bdd_ptr init = BddFsm_get_init(bfsm);
    bdd_ptr image = BddFsm_get_forward_image(bfsm, init);
    bdd_free(dd, init);
    // The state has no successor, so it cannot return to itself. The proof stays Nil, which makes
    // run() block the pair instead of adding a barrier.
    if (bdd_is_false(dd, image)) {
      bdd_free(dd, image);
      BddFsm_destroy(bfsm);
      return 0;
    }
    // Starting from the successors means that a hit on the target now stands for a path of one
    // step or more.
    BddFsm_set_init(bfsm, image);
    bdd_free(dd, image);
  }
  bdd_ptr reach = BddFsm_get_reachable_states(bfsm);
  bdd_ptr t = BddEnc_expr_to_bdd(bdd_enc, target, Nil);
  bdd_ptr meet = bdd_and(dd, reach, t);
  const bool hit = !bdd_is_false(dd, meet);
  bdd_free(dd, meet);
  bdd_free(dd, t);
  // The reachable set itself is the proof: it contains the starting states, is closed under the
  // steps of m and misses the target.
  if (!hit) *proof = BddEnc_bdd_to_expr(bdd_enc, reach);
  bdd_free(dd, reach);
  BddFsm_destroy(bfsm);
  return hit ? 1 : 0;
}

int Fair::reachable(SexpFsm_ptr m, node_ptr source, node_ptr target, node_ptr* proof) {
  *proof = Nil;
  return algorithm == QRX_FAIR_FORWARD ? reachable_forward(m, source, target, proof)
                                       : reachable_itp(m, source, target, proof);
}

// Adds p in both places that propose or check states. The query gets it at each of its times, for
// example 0..5 with n = 2 and K = 1, and F gets it so that later reachability checks start from
// the smaller machine.
void Fair::learn_invariant(node_ptr p) {
  invariants.push_back(p);
  for (int t = 0; t < n * L; ++t)
    assert_query(at(p, t));
  conjoin_invar(F.get(), p);
}

// Declares a fresh frozen Boolean and asserts that p holds where it is true and fails where it is
// false. The new variable must be committed to the Boolean, BDD and SMT encoders, in that order,
// before it can occur in an assertion.
void Fair::add_barrier(node_ptr p) {
  SymbTable_ptr table = st();
  SymbLayer_ptr layer = SymbTable_create_layer(table, nullptr, SYMB_LAYER_POS_BOTTOM);
  node_ptr w = SymbTable_get_fresh_symbol_name(table, "CHOICE_W_");
  SymbLayer_declare_frozen_var(layer, w, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  const std::string name = SymbLayer_get_name(layer);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), name.c_str());
  BaseEnc_commit_layer(BASE_ENC(QrxEnc_get_bdd_enc(enc)), name.c_str());
  BaseEnc_commit_layer(BASE_ENC(enc), name.c_str());
  // The value true is a placeholder: run() sets the side of every barrier from the next
  // satisfiable model before using it.
  barriers.push_back({p, w, true});
  // A frozen variable: its value at time 0 is its value at every time.
  node_ptr w0 = at(w, 0);
  auto side = [&](int t) {
    assert_query(ExprMgr_implies(em, w0, at(p, t)));
    assert_query(ExprMgr_implies(em, ExprMgr_not(em, w0), ExprMgr_not(em, at(p, t))));
  };
  if (K == 0) {
    for (int t = 0; t < n; ++t)
      side(t);
  } else {
    // Constraining the two ends is enough for the middle when p is preserved by steps. If p holds
    // at the first time, it still holds at the middle; if p fails at the last time, it cannot have
    // held at the middle. With K = 1 the segment at times 3..5 is constrained at 3 and 5.
    for (int c = 0; c < n; ++c) {
      side(c * L);
      side(c * L + 2 * K);
    }
  }
}

// Each round either returns or adds a constraint that excludes the skeleton just examined, then
// solves again. The answer 1 requires the first state to be reachable from the initial states and
// each state to reach the next, with the last leading back to the first.
int Fair::run() {
  if (verbose(0)) Logger_log(logger, "\nStarting FAIR algorithm\n");
  // Without an initial state there is no path at all, so the answer is known before any query is
  // built.
  if (ExprMgr_is_false(em, SexpFsm_get_init(F.get()))) return 0;
  node_ptr justice = SexpFsm_get_justice(F.get());
  if (justice == Nil) {
    StreamMgr_print_output(streams, "\n-- FAIR: No fairness constraints in a model.\n");
    return 1;
  }
  for (node_ptr j = justice; j != Nil; j = cdr(j))
    ++n;
  L = 2 * K + 1;
  vars = Qrx_Bmc_Model_GetStateVars(client(), F.get());
  // Frees the variable list on all the return paths below, and also when the search is left by an
  // exception.
  struct ListFree {
    NodeList_ptr l;
    ~ListFree() { NodeList_destroy(l); }
  } vars_free{vars};

  // Assertions of earlier users of the shared encoder are dropped once, here. From then on the run
  // only adds to the query, so lessons from all previous rounds stay in force.
  QrxEnc_reset_assertions(enc);
  node_ptr S = skeleton_query(justice);
  if (verbose(2)) {
    Logger_log(logger, "%s",
               "\n======================================================================\n");
    Logger_log(logger, "FAIR: static skeleton query:\n");
    Logger_nlog(logger, printer, "%N", S);
    Logger_log(logger, "%s",
               "\n======================================================================\n\n");
  }
  assert_query(S);

  std::vector<SkeletonState> previous;
  OptsHandler_ptr opts = TesselEnv_options(env);
  const int max_skeletons = OptsHandler_is_option_registered(opts, QRX_FAIR_MAX_SKELETONS)
                                ? OptsHandler_get_int_option_value(opts, QRX_FAIR_MAX_SKELETONS)
                                : QRX_FAIR_DEFAULT_MAX_SKELETONS;
  // With a limit of 20, rounds 1 to 20 are examined and round 21 answers 2 before solving. A limit
  // of 0 switches this test off.
  for (int g = 1;; ++g) {
    ErrorMgr_poll(TesselEnv_errors(env));
    // Forward reachability runs over BDDs, on finite machines only, whose
    // skeletons run out.
    if (algorithm == QRX_FAIR_INTERPOLANTS && max_skeletons > 0 && g > max_skeletons) {
      StreamMgr_print_output(streams, "\nFAIR: no answer within %d skeletons (%s).\n",
                             max_skeletons, QRX_FAIR_MAX_SKELETONS);
      StreamMgr_print_output(streams, "\nFAIR: existence of fair path is undecided.\n");
      return 2;
    }
    if (verbose(0)) Logger_log(logger, "\nFAIR: looking for skeleton number %d\n", g);
    std::vector<SkeletonState> skeleton;
    if (QrxEnc_solve(enc) != 0) {
      // Conditions whose middles hold the same state share one entry, which keeps the earliest
      // time. With K = 1 and three conditions holding s, s and u, the skeleton is s at time 1 and
      // u at time 7.
      for (int c = 0; c < n; ++c) {
        const int t = c * L + K;
        node_ptr s = state_at(t);
        if (std::none_of(skeleton.begin(), skeleton.end(),
                         [&](const SkeletonState& x) { return x.state == s; }))
          skeleton.push_back({s, t});
      }
      for (Barrier& b : barriers) {
        // One reading, at the middle of the first segment, gives the side for the whole skeleton,
        // because the choice variable is the same for all segments. It must happen while this
        // model is still current.
        node_ptr v = Qrx_model_extract_predicate_value(enc, b.proof, K);
        b.positive = v != Nil && !ExprMgr_is_false(em, v);
      }
      if (verbose(0)) Logger_log(logger, " \nFAIR: Query is SAT. We have a skeleton.\n");
    } else if (verbose(0)) {
      Logger_log(logger, "\nFAIR: Skeleton query is UNSAT.\n ");
    }
    // There is at least one justice condition at this point, so a satisfiable query yields at
    // least one state and an empty skeleton means unsatisfiable.
    if (skeleton.empty()) {
      StreamMgr_print_output(streams, "\nFAIR: fair path does not exists.\n");
      return 0;
    }
    if (verbose(1)) {
      Logger_log(logger, "\nFAIR: skeleton states:\n");
      for (const SkeletonState& s : skeleton)
        Logger_nlog(logger, printer, "\nFAIR(node): %N\n", s.state);
      int gone = 0;
      for (const SkeletonState& p : previous)
        if (std::none_of(skeleton.begin(), skeleton.end(),
                         [&](const SkeletonState& x) { return x.state == p.state; }))
          ++gone;
      Logger_log(logger, "\nFAIR: size of the skeleton: %d", static_cast<int>(skeleton.size()));
      Logger_log(logger, "\nFAIR: states not in previous skeleton: %d\n\n", gone);
    }
    previous = skeleton;

    node_ptr p = Nil;
    // The temporary copy lives until the call returns. Barriers are not applied here, since a path
    // from an initial state to the skeleton may cross from one side of a barrier to the other.
    const int r = reachable(FsmHolder(SexpFsm_copy(F.get())).get(), Nil, skeleton[0].state, &p);
    if (r == -1) return -1;
    if (r == 0) {
      // Without a usable proof, the weaker fact that this one state is unreachable is learned
      // instead. It removes a single state, whereas an inductive proof can remove many. The hook
      // runs before p is conjoined, so it sees F without p.
      if (p == Nil || (algorithm == QRX_FAIR_INTERPOLANTS && !inductive(p)))
        p = ExprMgr_not(em, skeleton[0].state);
      else if (accepted)
        accepted(p, F.get());
      if (verbose(1)) Logger_log(logger, "\nFAIR: First state not reachable! \n");
      learn_invariant(p);
      continue;
    }
    // An undecided first state does not end the round: a refuted pair below still gives progress,
    // and the doubt matters only if no pair is refuted.
    bool undecided = r == 2;
    bool refuted = false;
    for (std::size_t i = 0; i < skeleton.size() && !refuted; ++i) {
      const SkeletonState& from = skeleton[i];
      // The index wraps round: three states give the pairs 0-1, 1-2 and 2-0, and a single state is
      // paired with itself.
      const SkeletonState& to = skeleton[(i + 1) % skeleton.size()];
      // A fresh copy for each pair, because the check replaces the initial states. The current
      // barrier sides go into the copy and not into F, as the next skeleton may lie on other
      // sides.
      FsmHolder Fp(SexpFsm_copy(F.get()));
      for (const Barrier& b : barriers)
        conjoin_invar(Fp.get(), b.positive ? b.proof : ExprMgr_not(em, b.proof));
      node_ptr proof = Nil;
      const int v = reachable(Fp.get(), from.state, to.state, &proof);
      if (v == -1) return -1;
      if (v == 2) undecided = true;
      if (v != 0) continue;
      refuted = true;
      // A barrier keeps all skeleton states on one of its sides, so it cannot
      // remove a skeleton whose only state fails to reach itself: that pair is
      // blocked instead.
      if (proof != Nil && from.state != to.state &&
          (algorithm != QRX_FAIR_INTERPOLANTS || inductive(proof))) {
        // The interpolation proof was checked for closure on F, while the forward one was computed
        // on the copy with the barriers. The hook receives the machine that matches.
        if (accepted) accepted(proof, algorithm == QRX_FAIR_INTERPOLANTS ? F.get() : Fp.get());
        add_barrier(proof);
      } else {
        // Excludes this combination at these two times only; either state may still appear with
        // other partners. When both entries are the same state, the conjunction reduces to that
        // state, so it is excluded at its own time.
        assert_query(
            ExprMgr_not(em, ExprMgr_and(em, at(from.state, from.time), at(to.state, to.time))));
      }
    }
    if (refuted) continue;
    if (undecided) {
      StreamMgr_print_output(streams, "\nFAIR: existence of fair path is undecided.\n");
      return 2;
    }
    StreamMgr_print_output(streams, "\nFAIR: fair path exists.\n");
    return 1;
  }
}

} // namespace

// Each call gets a new object and works on a copy of fsm, but the assertions in enc are reset and
// replaced when a search takes place.
int QrxFair_GenSolve(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc, int K, int k,
                     int algorithm, const QrxFairProofHook& accepted) {
  Fair fair(env, fsm, enc, K, k, algorithm, accepted);
  return fair.run();
}

// The local owners below are destroyed in reverse order: first the product machine, then its
// hierarchy, then the tableau layer, and last the rewriter, which hands the status back to the
// property. Keep that order when adding locals, since the machine depends on the layer's
// variables.
int QrxFair_GenSolveLtl(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int algorithm, int K,
                        int k) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  QrxEnc_reset_assertions(enc);
  Prop_compute_ground_sexp_fsm(env, prop);
  struct RewriterOwner {
    QrxPropRewriter_ptr rw;
    // The status goes back to the property also when a check ends by an error.
    ~RewriterOwner() {
      Prop_Rewriter_update_original_property(rw);
      QrxPropRewriter_destroy(rw);
    }
  } owner{QrxPropRewriter_create(env, prop, 1, 0, enc, nullptr)};
  Prop_ptr work = Prop_Rewriter_rewrite(owner.rw);
  SexpFsm_ptr ground = Prop_get_scalar_sexp_fsm(work);
  SymbTable_ptr st = SexpFsm_get_symb_table(ground);

  SymbLayer_ptr layer = SymbTable_create_layer(st, "___LTLSPEC_LAYER___", SYMB_LAYER_POS_DEFAULT);
  const std::string name = SymbLayer_get_name(layer);
  SymbTable_layer_add_to_class(st, name.c_str(), ARTIFACTS_LAYERS_CLASS);
  // The layer is committed in this order, with the SMT encoder last, and removed in the opposite
  // order.
  BaseEnc_ptr encoders[] = {BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))),
                            BASE_ENC(QrxEnc_get_bdd_enc(enc)), BASE_ENC(enc)};
  // The tableau layer leaves the encoders and the symbol table with the run.
  struct LayerOwner {
    SymbTable_ptr st;
    SymbLayer_ptr layer;
    const std::string& name;
    BaseEnc_ptr* encoders;
    // The occurrence test matters when the function is left before the commit below: the layer
    // then exists in the symbol table but in none of the encoders.
    ~LayerOwner() {
      for (int i = 2; i >= 0; --i)
        if (BaseEnc_layer_occurs(encoders[i], name.c_str()))
          BaseEnc_remove_layer(encoders[i], name.c_str());
      SymbTable_layer_remove_from_class(st, name.c_str(), ARTIFACTS_LAYERS_CLASS);
      SymbTable_remove_layer(st, layer);
    }
  } layer_owner{st, layer, name, encoders};

  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  struct HierarchyOwner {
    FlatHierarchy_ptr fh;
    ~HierarchyOwner() { FlatHierarchy_destroy(fh); }
  } fh_owner{fh};
  node_ptr phi = Prop_get_expr_core(work);
  MasterWffRewriter_ptr mwr = MasterWffRewriter_create(env);
  // Rewriting comes before the tableau is built and is given the same layer and hierarchy, so
  // whatever it adds there becomes part of the product.
  Pair_ptr rewritten = MasterWffRewriter_rewrite_formula(mwr, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                                         WFF_REWRITER_REWRITE_INPUT_NEXT, layer, fh,
                                                         phi, LTLSPEC, true, false);
  MasterWffRewriter_destroy(mwr);
  node_ptr formula = static_cast<node_ptr>(Pair_get_first(rewritten));
  Pair_destroy(rewritten);
  node_ptr context = Nil;
  // The tableau builder takes context and formula as separate arguments, so a context node at the
  // top is split into its two children.
  if (formula != Nil && node_get_type(formula) == CONTEXT) {
    context = car(formula);
    formula = cdr(formula);
  }
  // The tableau of the negation: a fair path of the product is a run of the
  // model that violates the property.
  Ltl_spec_to_hierarchy(env, ExprMgr_not(em, formula), context, ltl2smv, layer, fh);
  // Without justice FAIR would accept any model: every fair path must still
  // be infinite.
  if (FlatHierarchy_get_justice(fh) == Nil)
    FlatHierarchy_set_justice(fh,
                              NodeMgr_find_node(TesselEnv_nodes(env), CONS, ExprMgr_true(em), Nil));
  // Committed only now, after the rewriting and the tableau have had their chance to declare
  // variables in the layer.
  for (BaseEnc_ptr e : encoders)
    BaseEnc_commit_layer(e, name.c_str());

  FsmHolder product(SexpFsm_create(fh, FlatHierarchy_get_vars(fh)));
  SexpFsm_apply_synchronous_product(product.get(), ground);
  const int r = QrxFair_GenSolve(env, product.get(), enc, K, k, algorithm);
  // The sense is inverted because the product follows the negated formula: no fair path means the
  // property holds. On -1 no status is set here. The status goes on the rewritten property and
  // reaches the original one through the owner above.
  if (r == 0) Prop_set_status(work, Prop_True);
  if (r == 1) Prop_set_status(work, Prop_False);
  if (r == 2) Prop_set_status(work, Prop_Unchecked);
  return r;
}
