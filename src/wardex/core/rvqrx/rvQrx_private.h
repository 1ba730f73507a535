// The SMT monitor's own: its record with the two sides, the raw steps
// behind the monitor interface, the compiling of observations and the
// helpers every technique of the package shares. Only the package's files
// and the kind's own tests include it; front ends see rvQrx.h and the
// interface (rv.h). rvQrx.cpp holds the record (build, heartbeat, reset,
// settings), rvQrxObservation.cpp the compiling of observations,
// rvQrxSide.cpp a side's engine and checks, rvQrxFold.cpp the fold of
// observations into a belief, rvQrxRelease.cpp the transient spans and the
// release of their nodes.
#pragma once

#include "wardex/core/rvqrx/rvQrx.h"
#include "wardex-lite/core/rvsynth/rvBasis.h"

#include "tessel/core/compile/build/compileFromString.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "qrx/ic3/api/qrxic3.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/conjuncts.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/utils.h"
#include "wardex-lite/core/rvsynth/rvGuarded.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/trace/TraceUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The smallest BMC bound of a side: the one its shortest lasso needs.
#define QRXRV_MIN_LASSO_BOUND 3
// The environment's key of the monitor server's cap on the budget.
#define QRXRV_BUDGET_CAP_KEY "qrx_rv_budget_cap"
// The option of the time, in milliseconds, that the sides' proofs that no
// fair run exists may take together in one heartbeat (0: none is tried), or
// "auto" (the default): QRXRV_PROOF_BUDGET_PERCENT of the heartbeat's
// budget, at least QRXRV_PROOF_BUDGET_FLOOR_MS (300 ms at the default
// budget). Either way a proof ends within the heartbeat's budget: it takes
// what the heartbeat has left, the first side's at most half of it while
// the other side may still try one.
#define QRXRV_PROOF_BUDGET_OPT "qrx_rv_proof_budget"
#define QRXRV_PROOF_BUDGET_PERCENT 3
#define QRXRV_PROOF_BUDGET_FLOOR_MS 300

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

// One side: the machine's belief, the observations added to its engine
// since it was created or last restarted, and the engine with what it was
// set up from.
struct QrxRV_nonemptiness {
  node_ptr belief = Nil;
  NodeList_ptr observations = nullptr;
  std::uint64_t count = 0;
  std::uint64_t restarts = 0; // restarts of the engine after a fold
  // The states of the last observation folded into the belief (which is
  // one transition past them) while no observation followed; Nil when the
  // side folded none.
  node_ptr observed = Nil;
  // The belief from which the side's IC3-IPA run after a failed fold ended
  // in its time without a proof that no fair run exists (Nil when none
  // did).
  node_ptr unproved = Nil;
  FlatHierarchy_ptr hierarchy = nullptr; // owned; its initial formula is the belief
  Prop_ptr property = nullptr;           // owned: LTL FALSE over the side's machine
  Ic3Qrxic3Opts options{};
  FlatHierarchy_ptr live_hierarchy = nullptr; // owned
  SymbLayer_ptr live_layer = nullptr;
  Prop_ptr signal_property = nullptr; // owned: the property the live signal was made from
  BddEnc_ptr bdd_enc = nullptr;       // owned, with its Boolean encoder and symbol table
  QrxEnc_ptr enc = nullptr;           // owned
  // The engine over the side's encoding (reused: `run.enc` is `enc`) and
  // its live-signal property; empty when no engine is set up.
  Ic3SmtLtlEngine run;
  bool positive = true;
  // Set when the engine's run was interrupted or its set-up failed: the
  // next step sets the engine up again from the belief and re-adds the
  // pending observations.
  bool broken = false;
  // Set when an interrupt ended the side's last step.
  bool interrupted = false;
  // Set when the side's last step ran out of its time before its engine
  // answered: the next set-up folds the pending observations into the
  // belief first, so that an observation that costs more than the budget
  // to put into an engine is put into one once, not again at every later
  // step (which would leave no time to answer, and so never fold).
  bool out_of_time = false;
  // The machine's assignments without the initial ones, made once: every
  // set-up starts the side's hierarchy from them and the belief.
  node_ptr assigns = Nil;
  bool assigns_made = false;
  // The safety check of the side: its belief at step 0, every pending
  // observation at its step and one transition past each, in an encoder
  // of its own. Without fairness, no satisfying path means that no run of
  // the machine agrees with the observations: the side is empty.
  QrxEnc_ptr prefix = nullptr;    // owned
  node_ptr prefix_belief = Nil;   // the belief the check's assertions start from
  std::uint64_t prefix_steps = 0; // the observations asserted in it
  std::uint64_t prefix_rebuilds = 0;
  // Steps since the side's engine last found a fair run, and the one at
  // which the next proof that none exists is tried: the proofs are spaced
  // out, so that a side whose runs never loop costs little
  // at most heartbeats (every step at first, then at spaced steps).
  std::uint64_t undecided = 0;
  std::uint64_t next_proof = 1;
  // The layers of the encoder let go of at a release of the transient
  // nodes, committed again in the next one.
  std::vector<std::string> released_layers;
};
typedef QrxRV_nonemptiness* QrxRV_nonemptiness_ptr;

// The engines' result and bound lines belong to the checking commands: below
// verbose level 2 a monitor prints nothing but its verdicts, so its engine
// runs write their output into a sink for the object's lifetime.
class QrxRV_quiet_engine_output {
public:
  explicit QrxRV_quiet_engine_output(TesselEnv_ptr env);

private:
  RV_MutedStream muted_;
};

class QrxRV_monitor : public RV_monitor, public RV_MonitorBasis {
public:
  QrxRV_monitor(TesselEnv_ptr env, Prop_ptr property, std::vector<Prop_ptr> properties);
  // QrxRV_monitor_deinit, then the record is freed.
  void finalize(void* arg) override;
  bool is_smt() const override { return true; }
  bool refuse_kind(bool smt) override;
  // An SMT monitor's refusal is its diagnostic alone.
  // A text is compiled and checked by QrxRV_compile_observation, a trace
  // step read by RV_trace_observation_expr.
  RV_Step heartbeat(const RV_Observation& observation) override;
  RV_Step reset(bool hard) override;
  bool estimate(std::vector<std::string>* states) override;
  // The sides' beliefs, pending observations and the machines' own
  // expressions are held; every encoder, engine and memo of the monitor is
  // let go of, and the encoders are made again after the release.
  void before_transient_release(std::vector<node_ptr>* held) override;
  void after_transient_release() override;
  bool constraint_possible(node_ptr constraint) override;
  // The engine the replay names (rvQrxVerify.h); always 0, the engines
  // say what went wrong.
  int verify_trace(const RV_Replay& replay) override;
  // A budget and a depth; the sides' searches take the depth from their
  // next set-up.
  bool configure(const RV_Settings& settings) override;
  RV_Settings settings() const override { return {budget_ms, max_depth}; }
  RV_Verdict current_verdict() const override { return verdict; }
  unsigned observations_in_run() const override { return observations_taken; }
  const std::string& observation_diagnostic() const override { return diagnostic; }
  RV_Scope scope() const override { return RV_monitor_basis_scope(*this); }
  bdd_ptr observables_cube() const override { return RV_boolean_observables_cube(*this); }

  QrxEnc_ptr enc = nullptr; // owned
  SexpFsm_ptr fsm_pos_sexp = nullptr;
  SexpFsm_ptr fsm_neg_sexp = nullptr;
  node_ptr vars_pos = Nil; // every variable of both machines
  node_ptr vars_neg = Nil;
  QrxRV_nonemptiness_ptr side_pos = nullptr;
  QrxRV_nonemptiness_ptr side_neg = nullptr;
  // Whether each side may still have a fair run (no proof emptied it since
  // the build or the last reset).
  bool side_pos_alive = true;
  bool side_neg_alive = true;
  int max_depth = 0;
  int budget_ms = QRXRV_DEFAULT_BUDGET_MS; // the time budget of one observation
  node_ptr tableau_formula = Nil;
  // Flattened expressions (shared) by the shared expression they were
  // flattened from, at most QRXRV_FLAT_MEMO of them: the same observations
  // and beliefs come back at every step of a long run.
  std::unordered_map<node_ptr, node_ptr> flat_memo;
  std::uint64_t heartbeats = 0; // since the build
  // Set when a heartbeat could not create the sides: its observation is in
  // neither, so every heartbeat fails until a reset starts the run again.
  bool missed_observation = false;
  // Set when the last observation's compilation was ended by its deadline.
  bool compile_late = false;
  // The transient nodes the last release of this monitor's heartbeats left
  // (those the monitors hold, such as a big pending observation): the next
  // release comes once the heartbeats have left QrxRV_release_nodes more,
  // not at every heartbeat while they are held.
  std::size_t transient_held = 0;
  std::vector<std::string> released_layers; // of `enc`, at a release of the transient nodes
};
typedef QrxRV_monitor* QrxRV_monitor_ptr;

// The SMT monitor behind the interface, or null for a finite-state one.
inline QrxRV_monitor_ptr QrxRV_monitor_of(RV_monitor_ptr m) {
  return dynamic_cast<QrxRV_monitor_ptr>(m);
}

// The entries of a monitor's memo of flattened expressions.
#define QRXRV_FLAT_MEMO 4096

// The record alone, not stored in "RVMonitorDB".
QrxRV_monitor_ptr QrxRV_monitor_create(TesselEnv_ptr env, Prop_ptr property,
                                       std::vector<Prop_ptr> properties);
void QrxRV_monitor_destroy(QrxRV_monitor_ptr self);
void QrxRV_monitor_deinit(QrxRV_monitor_ptr self);
void QrxRV_destroy_nonemptiness(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side);

// The SMT monitor of the property at the index, or null after "There's no
// property at this index!", "There's no monitor built!" or "The monitor of
// this property is not an SMT monitor." on the error stream.
QrxRV_monitor_ptr QrxRV_lookup_monitor(TesselEnv_ptr env, int prop_index);

// The observation's text compiled in the global symbol table and checked as
// a Boolean simple expression over the model's variables that gives no
// integer variable a fractional value and holds nothing the SMT encoder
// refuses (QrxEnc_refusal_of: `mod` by a variable, a division by 0); null
// after RV_refuse_observation with the number given, with nothing else
// printed. The compilation ends at the deadline: past it the observation
// is refused the same way ("not compiled within the time budget of B ms")
// and QrxRV_compile_observation_late says so.
node_ptr QrxRV_compile_observation(
    QrxRV_monitor_ptr self, const char* text, unsigned number,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
// Whether the last compilation was ended by its deadline.
bool QrxRV_compile_observation_late(QrxRV_monitor_ptr self);
// 0 after the step, its verdict in the record; 1 after the reason on the
// error stream when the step could not be made (the sides could not be
// created, or a side's engine could not be set up): no verdict.
int QrxRV_heartbeat_internal(QrxRV_monitor_ptr self, node_ptr observation);
// 0 after a hard reset; after a soft one non-zero only when both sides'
// engine set-ups failed.
int QrxRV_reset_internal(QrxRV_monitor_ptr self, bool hard);

// The states reachable in one transition of the machine from the states,
// under the side constraint (asserted in the monitor's encoder).
node_ptr qrx_rv_forward_image(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, node_ptr vars,
                              node_ptr side_constraint, node_ptr states);
// The expression flattened in the monitor's symbol table with its defines
// expanded, as a shared expression. The flattener makes new nodes at every
// call, which the node manager keeps for good, and every shared expression
// built over them is new as well: a shared expression is flattened once
// (while the memo keeps it), so that the steps of a long run find their
// expressions, terms and memos again instead of adding new ones.
node_ptr qrx_rv_flat(QrxRV_monitor_ptr self, node_ptr e);
// The formula with every past-operator tableau variable false.
node_ptr qrx_rv_negate_past_vars(QrxRV_monitor_ptr self, node_ptr formula);
// The variables of the list that a transition may change: all but the
// frozen ones, which the expressions read as the same at both ends
// (next(v) is v), as a shared list, so that the same variables give the
// same quantified expression.
node_ptr qrx_rv_moving_vars(QrxRV_monitor_ptr self, node_ptr vars);
// The machine's frozen variables kept by a transition: next(v) = v for
// each, TRUE when it has none.
node_ptr qrx_rv_frozen_formula(SexpFsm_ptr fsm);
// invariant ∧ transition ∧ frozen variables kept ∧ next(invariant), TRUE for
// a missing part.
node_ptr qrx_rv_transition_formula(SexpFsm_ptr fsm);

// The transient nodes (NodeMgr.h) the SMT monitors' heartbeats may leave in
// the node manager before the ones no monitor holds are freed.
#define QRXRV_RELEASE_NODES (1u << 16)
#define QRXRV_RELEASE_NODES_KEY "qrx_rv_release_nodes"
std::size_t QrxRV_release_nodes(TesselEnv_ptr env);
// Test seam: the bound above for this environment (0: a release after
// every heartbeat that left a transient node).
void QrxRV_set_release_nodes(TesselEnv_ptr env, std::size_t nodes);

// The budget of the monitor's next heartbeat: its own, under the cap.
int QrxRV_effective_budget(QrxRV_monitor_ptr self);
// The proof budget of the monitor's next heartbeat in milliseconds: the
// option's, or the share of the effective budget while it is "auto" or not
// registered.
int QrxRV_proof_budget(QrxRV_monitor_ptr self);

namespace rvqrx_internal {

inline bool verbose_gt(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

inline ExprMgr_ptr exprs_of(QrxRV_monitor_ptr self) {
  return TesselEnv_exprs(self->environment);
}

inline void print_out(TesselEnv_ptr env, const char* fmt, node_ptr n) {
  StreamMgr_nprint_output(TesselEnv_streams(env), TesselEnv_wff_printer(env), fmt, n);
}

inline void commit_once(BaseEnc_ptr enc, const char* layer) {
  if (!BaseEnc_layer_occurs(enc, layer)) BaseEnc_commit_layer(enc, layer);
}

// The names of the layers committed in the encoder, copied: they outlive
// it.
inline std::vector<std::string> committed_layers(QrxEnc_ptr enc) {
  std::vector<std::string> names;
  for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(enc)))
    names.emplace_back(name);
  return names;
}

// Commits the layers in the encoder under a recovery point; false when one
// could not be committed (its message printed).
inline bool commit_layers(TesselEnv_ptr env, QrxEnc_ptr enc,
                          const std::vector<std::string>& names) {
  return ErrorMgr_protect(TesselEnv_errors(env), [&] {
           for (const std::string& name : names)
             commit_once(BASE_ENC(enc), name.c_str());
         }) == 0;
}

inline void destroy_list(NodeList_ptr& l) {
  if (l != nullptr) NodeList_destroy(l);
  l = nullptr;
}
// What a side's step found: no fair run agrees with the observations, one
// does, the side's engine could not be set up to ask, or the heartbeat's
// budget ran out before an answer.
enum class SideAnswer { empty, nonempty, unanswered, undecided };
// What is left of a heartbeat's proof budget (QrxRV_proof_budget), which
// the sides' proofs that no fair run exists share, the most the next one
// may take of it, and whether the other side may still try one after it
// (the next one then takes at most half of the heartbeat's time left).
struct ProofTime {
  std::chrono::steady_clock::duration left;
  std::chrono::steady_clock::duration most;
  bool shared = false;
};

// ---- A side (rvQrxSide.cpp)

// The side's hierarchy starts where its belief says (the initial
// assignments are part of the belief).
void set_side_init(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, node_ptr belief);
// Releases the side's engine and property (the encoder and the live-signal
// hierarchy stay for the next set-up).
void release_engine(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side);
// Releases the side's engine and forgets the observations it held.
void drop_observations(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side);
// Sets the side's engine up from its belief: 0, else the side is marked to
// be set up again at its next step.
int nonemptiness_setup(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm);
// Makes the side's SMT encoder and live signal, then its engine from the
// belief: 2 when the live signal could not be made, else the set-up's
// result.
int make_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm);
// Releases the side's engine, its SMT encoder and its live signal.
void drop_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side);
// The bound a side's search starts at.
int lasso_bound(QrxRV_monitor_ptr self);
// A new side over the machine, its engine set up (the set-up's result in
// *setup_result).
QrxRV_nonemptiness_ptr nonemptiness_create(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, bool positive,
                                           int* setup_result);
// The side's step with the observation: its safety check within the
// heartbeat's deadline, its engine runs within the slice from now on, its
// proof within `proofs`.
SideAnswer timed_step(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                      node_ptr vars, node_ptr obs, std::chrono::steady_clock::time_point deadline,
                      std::chrono::milliseconds slice, ProofTime& proofs);

// ---- The fold (rvQrxFold.cpp)

// Folds the side's observations into its belief; false when an exact fold
// failed and the side keeps its observations unfolded.
bool fold(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm, node_ptr vars);

// ---- The transient release (rvQrxRelease.cpp)

// One heartbeat of a monitor whose sides are built: every shared node it
// makes is transient (NodeMgr.h), and so are the entries it adds to the
// encoders' evaluation caches and the type checkers' memos, of which the
// most recent RV_OBSERVATION_MEMO stay. Once more than QrxRV_release_nodes
// transient nodes are in the node manager besides those the last release
// left (held by the monitors), RV_release_transient frees the ones no
// monitor holds: the memory of a long run is bounded by the model
// and the sides' beliefs, however many new values the observations bring.
class HeartbeatSpan {
public:
  explicit HeartbeatSpan(QrxRV_monitor_ptr self);
  ~HeartbeatSpan();
  HeartbeatSpan(const HeartbeatSpan&) = delete;
  HeartbeatSpan& operator=(const HeartbeatSpan&) = delete;

private:
  QrxRV_monitor_ptr self_;
  bool active_;
};

} // namespace rvqrx_internal
