// The runtime monitor of one LTL property over a model with infinite-domain
// variables. It extends the finite-state record: the property's tableau is
// kept as two expression machines synchronised with the model (the
// positive one starts where the tableau's formula holds, the negative one
// where it fails), and each machine gets a side at the first heartbeat: an
// incremental SMT IC3 engine in BMC mode that answers whether the machine
// still has a fair run agreeing with every observation so far.
//
//   QrxRV_monitor_ptr m = QrxRV_build_monitor_from_prop(prop, depth, false, observables);
//   RV_Observation o;
//   o.text = "x = 3";
//   RV_Step s = m->heartbeat(o);            // s.verdict: unknown, true, false or error
//   m->reset(true);                         // hard: back to the initial states
//
// Verdicts come from proofs only: a side is empty when no run of its
// machine agrees with the observations, and the verdict is unknown while
// neither side is, true when only the failing side is, false when only the
// holding side is, error when both are. Two checks empty a side. The
// safety check asks whether any path of the machine from the side's belief
// agrees with the observations and takes one more transition (fairness
// left out): none gives false at the first observation that violates a
// safety property and error at the first one that no run of the model
// agrees with, whether or not the model's runs ever repeat a state. The
// engine's checks follow: a BMC search for a fair lasso, and, when it finds
// none, IC3 with implicit abstraction from the folded belief, whose proof
// that no fair run exists empties the side (an inductive invariant, as for
// G (x >= 0) on a counter). Neither of these changes a verdict by what it
// does not find: a side they leave undecided stays alive. The lasso search
// runs in a slice of the budget (a tenth, at least 20 ms), a proof at most
// 16 IC3 frames and within the heartbeat's proof budget (the option
// qrx_rv_proof_budget, by default 3 % of the budget and at least 300 ms,
// shared by both sides: the positive side's proof takes at most half of it)
// and the time the heartbeat has left (the positive side's at most half of
// that while the negative side lives). The IC3 runs of a side that stays
// undecided are tried at its first four undecided heartbeats, then at the
// 8th, 16th, ...; a proof the budget stopped is tried again there. So a
// side whose runs never loop costs little at most heartbeats and never
// starves the other, and the heartbeats that try proofs stay short.
//
// An observation at step k is the state at k and the inputs of the
// transition from k to k + 1.
//
// A side folds its observations into its belief formula (forward images by
// quantifier elimination) and restarts its engine past twice a non-zero
// maximum depth, or every 8 observations without one; a fold over
// integers may keep more states than the observations leave, which only
// weakens the proofs. An undecided BMC answer folds as well. Every 64
// restarts a side's SMT encoder, which keeps what every engine made in
// it, is made anew. Neither changes a verdict, and a long run's memory
// stays flat.
//
// A fold whose quantifier elimination fails (a non-linear machine whose
// observations leave a factor free) changes nothing of the side: a restart
// it was for is not made and the engine keeps every observation; an
// undecided side runs IC3-IPA from its belief before the observations
// (only a proof that no fair run exists counts; the run is made once per
// belief) and sets its engine up again with all of them at its next step.
// A soft reset whose fold fails restarts both sides from every state.
//
// Every heartbeat ends within the monitor's time budget (budget_ms): a side
// whose engine runs out of its slice is undecided, the side keeps its
// belief and observations and the next heartbeat sets its engine up again
// and resumes. An interrupt ends the heartbeat the same way at once (the
// other side gets no time).
#pragma once

#include "wardex-lite/core/rvsynth/rv.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "qrx/ic3/api/qrxic3.h"
#include "wardex-lite/core/rvsynth/rvGuarded.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

// The default time budget of one observation, in milliseconds.
#define QRXRV_DEFAULT_BUDGET_MS 10000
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

class QrxRV_monitor : public RV_monitor {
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

// The entries of a monitor's memo of flattened expressions.
#define QRXRV_FLAT_MEMO 4096

// The record alone, not stored in "RVMonitorDB".
QrxRV_monitor_ptr QrxRV_monitor_create(TesselEnv_ptr env, Prop_ptr property,
                                       std::vector<Prop_ptr> properties);
void QrxRV_monitor_destroy(QrxRV_monitor_ptr self);
// The SMT monitor of the property, stored in "RVMonitorDB"; a stored SMT
// monitor is returned unchanged (depth and observables ignored), a stored
// finite-state one is replaced. An error while the tableau is built leaves
// nothing stored, prints "An error occured during tableau construction."
// and leaves through the error manager with status 1; so does a model or
// property the SMT encoder does not take, after the encoder's reason and
// "The SMT monitor cannot be built: ...".
QrxRV_monitor_ptr QrxRV_build_monitor_from_prop(Prop_ptr property, unsigned max_depth, bool flag,
                                                NodeList_ptr observables);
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

// Registers (and unregisters) the SMT monitors' options.
void QrxRV_init_opts(TesselEnv_ptr env);
void QrxRV_quit_opts(TesselEnv_ptr env);

// Caps the time budget of every SMT monitor's heartbeat at ms milliseconds
// (0 removes the cap): the monitor server's budget per request.
void QrxRV_set_budget_cap(TesselEnv_ptr env, int ms);
// The budget of the monitor's next heartbeat: its own, under the cap.
int QrxRV_effective_budget(QrxRV_monitor_ptr self);
// The proof budget of the monitor's next heartbeat in milliseconds: the
// option's, or the share of the effective budget while it is "auto" or not
// registered.
int QrxRV_proof_budget(QrxRV_monitor_ptr self);

// Test seam: replaces, for the SMT monitors of this environment, the
// engine set-up of the sides and of their IC3-IPA runs (null restores
// Ic3_smt_check_ltl_property_setup, as the full layer's quit and reset do).
typedef int (*QrxRV_engine_setup_fn)(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                     const Ic3SmtLtlSetupArgs& args, Ic3SmtLtlEngine* out);
void QrxRV_set_engine_setup(TesselEnv_ptr env, QrxRV_engine_setup_fn fn);
