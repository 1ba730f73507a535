// The modular IC3 algorithm: frames of blocked cubes, proof obligations
// blocked by relative induction, inductive generalisation (optionally with
// counterexamples to generalisation), forward propagation to a fixpoint,
// and recurrence queries for the liveness prover. Everything that depends
// on the kind of model is left to the modules.
//
//   const qrx::ic3::IC3Modules modules{.initializer = &init, .model_extractor = &extract,
//                                      ...};   // the six required modules, the optional ones
//   qrx::ic3::IC3Core core(&logger, &model, &opts, modules);
//   switch (core.prove(0)) {           // UNKNOWN: the frame bound reached
//   case qrx::ic3::Verdict::HOLDS: core.get_final_invariant(&clauses); break;
//   case qrx::ic3::Verdict::VIOLATED: core.get_counterexample_trace(&trace); break;
//   case qrx::ic3::Verdict::UNKNOWN: break;
//   }
//
// The prover that builds the core owns the modules and destroys the core
// first (IC3CoreProver.h). A core answers each prove as a fresh core would (the clauses of
// set_initial_clauses seed frame 1 of every fresh start), except in
// recurrence mode, where later prove calls keep the frames and resume.
#pragma once

#include "qrx/ic3/core/IC3Module.h"
#include "qrx/ic3/core/IC3State.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/infrastructure/Hashtable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrx::ic3 {

// A store of the steps the satisfiable blocking queries of a prover found,
// which answers a later blocking query of an obligation without the solver
// when one of its steps still meets the query: its state lies in the frames
// of the level and outside the cube (under relative induction), its
// successor in the cube. The prover that sets it keeps it in step with its
// transition relation and its atoms.
class IC3StepStore {
public:
  virtual ~IC3StepStore() = default;
  // A kept predecessor of c in the frames at level k-1 into pred (its
  // literals in the order of a model's cube), or false.
  virtual bool find(const Cube& c, int k, bool relind, Cube* pred) = 0;
  // As find, the predecessor shared with the store, which leaves it as it
  // is (null: none).
  virtual std::shared_ptr<const Cube> find_shared(const Cube& c, int k, bool relind) {
    Cube pred;
    if (!find(c, k, relind, &pred)) return nullptr;
    return std::make_shared<const Cube>(std::move(pred));
  }
  // After a satisfiable blocking query at level k, before the solver
  // changes: the model's predecessor state was read into pred.
  virtual void keep(int k, const Cube& pred) = 0;
  // A clause of the cube goes into frame k.
  virtual void cut(int k, const Cube& c) = 0;
  // For a prover with a proof-obligation manager, which reads the inputs of
  // each step too: a kept step from the frames at level k-1 (outside c
  // under relative induction) into c, its state into pred and its inputs
  // into inputs (each in the order of a model's cube), or false.
  virtual bool find_with_inputs(const Cube& c, int k, bool relind, Cube* pred, Cube* inputs) {
    (void)c, (void)k, (void)relind, (void)pred, (void)inputs;
    return false;
  }
  // After a satisfiable blocking query of c with a proof-obligation manager:
  // the model's predecessor state and inputs.
  virtual void keep_with_inputs(const Cube& c, const Cube& pred, const Cube& inputs) {
    (void)c, (void)pred, (void)inputs;
  }
  virtual void clear() = 0;
  // Whether the witnesses of failed pushes keep the values of the state
  // variables (state_values), so that a clause over atoms added since does
  // not drop a witness it leaves in place.
  virtual bool keeps_witness_values() const { return false; }
  // After a satisfiable query whose theory model was built: the values of
  // the state variables in the model's current state, or false.
  virtual bool state_values(std::vector<const Term_*>* out) {
    (void)out;
    return false;
  }
  // The atom's value under values as state_values read them: 0 true, 1
  // false, 2 not decided by them.
  virtual lbool atom_value(const std::vector<const Term_*>& values, const Term_* atom) {
    (void)values;
    (void)atom;
    return 2;
  }
};

// The values of the state variables in the main solver's model, in the
// order of the model's state variables (null where it gives none), for
// IC3StepStore::state_values; false when the solver built no theory model.
bool model_state_values(IC3State* st, std::vector<const Term_*>* out);

class IC3Core {
public:
  IC3Core(Logger* logger, ModelManager* model, OptionsManager* opts, const IC3Modules& modules);
  ~IC3Core() = default;
  IC3Core(const IC3Core&) = delete;
  IC3Core& operator=(const IC3Core&) = delete;

  // ---- the prover's operations --------------------------------------------------

  // VIOLATED also by an initial state, UNKNOWN beyond ic3core.max_frames.
  Verdict prove(int prop_idx);
  int get_counterexample_trace(std::vector<Cube>* out);
  // False, leaving out alone, after a counterexample.
  bool get_final_invariant(std::vector<Cube>* out);
  Prover::Stats get_stats();
  void set_search_bound_callback(const Prover::SearchBoundCallback* cb) { search_bound_cb = cb; }
  void get_counterexample_diverging_vars(std::vector<const Term_*>& vars);
  // Clauses for frame 1 of the next propagation; the vector is left empty.
  void set_initial_clauses(std::vector<Cube>* clauses);

  // ---- recurrence queries ------------------------------------------------------

  // Set before the first prove; the caller keeps the query.
  void set_rlive_query(const RLiveQuery* q) { state.rlive_query = q; }
  void add_rlive_shoal(const Term_* shoal);
  // What a blocking query found (try_blocking).
  enum class BlockingOutcome : std::uint8_t { PREDECESSOR, BLOCKED, MEETS_LEVEL0, RESTART };
  // The predecessor s found at level 0 for the cube c at level: PREDECESSOR
  // when s is a successor of the source outside the shoals (its model in
  // out when wanted), else s is excluded from level 0 and c is tried again.
  BlockingOutcome rlive_block_source(const Cube& s, const Cube& c, int level, Cube* out,
                                     int* out_level, bool model_wanted, ProofObligation* o);

  // ---- the steps of the algorithm -----------------------------------------------

  void initialize(int prop_idx);
  void new_frame();
  bool check_init();
  bool get_bad_cube(Cube* out);
  bool rec_block_cube(const Cube& c, int level);
  // Whether the top obligation is a counterexample; the kept path that
  // leads to it from an initial state, when above level 0, goes to prefix.
  bool is_cex(ProofObligationQueue& queue, std::vector<Cube>* prefix = nullptr);
  void print_frames(int level);
  bool extract_model(int level, Cube* state_out, Cube* inputs_out);
  void generalize_model(int level, const Cube& cube, const Cube& inputs, const Cube* target,
                        Cube* out);
  void reset_main();

  // PREDECESSOR in level k-1 (generalised into out when a model was
  // wanted); BLOCKED at k (out a reduced blocked cube, out_level where it
  // may go); MEETS_LEVEL0: relatively inductive, but the obligation o's
  // cube meets level 0 (an initial state, or with a source state a
  // successor of it outside the shoals); RESTART: the proof-obligation
  // manager refined on the predecessor, whose state cube (in out, out_level
  // k) is blocked, and every pending obligation is dropped.
  // A satisfiable answer without a wanted model writes the model's state
  // at level k-1 into witness when it is given. With drop_witnesses a
  // query without a wanted model that a kept step answers is not asked
  // (witness the step's state), and every satisfiable query keeps its step.
  BlockingOutcome try_blocking(const Cube& c, int k, Cube* out, int* out_level, bool model_wanted,
                               ProofObligation* o, Cube* witness = nullptr);
  // After try_blocking: it answered a predecessor whose every literal the
  // model of its query holds. That model lies in the frames at level k-1,
  // so until they change the predecessor is not blocked at k-1. Worked
  // out only with skip_fresh_pred_check.
  bool pred_in_model = false;
  // After try_blocking: the predecessor it answered is a state the step
  // store kept, shared here (out left as it was); null otherwise.
  std::shared_ptr<const Cube> shared_pred;
  // Answers blocking queries of obligations from earlier models (not owned;
  // null: every query goes to the solver).
  IC3StepStore* step_store = nullptr;
  // The blocking queries of obligations the step store answered.
  std::int64_t num_reused_steps = 0;
  bool is_blocked(const Cube& c, int k);
  bool is_initial(const Cube& c);
  void generalize_and_push_forward(Cube& c, int& k);
  void generalize(Cube& c, int& k);
  void generalize_ctg(Cube& c, int& k, int depth);
  bool ctg_down(Cube& c, int& k, int depth);
  void push_forward(Cube& c, int& k);
  void add_blocked_cube(const Cube& c, int k);
  // With probe false the cube is not asked about in the solver: a clause
  // handed over from an earlier run may have literals that are no atoms.
  void add_frame_clause(int k, FrameCube& f, bool probe = true);
  // Records in frame_changed the levels whose states a clause of the cube,
  // about to go into frame k, makes fewer: found by asking the solver about
  // a few levels when probe holds, else every level up to k.
  void note_frame_change(int k, const Cube& c, bool probe);

  bool propagate_blocked_cubes();
  void add_initial_clauses();
  void gc_frame(int k);
  void get_all_clauses(std::vector<Cube>* out, std::uint64_t start);

  // ---- hooks of the variants --------------------------------------------------------

  virtual std::string cube2str(const Cube& c) { return state.cube2str(c); }
  virtual bool debug_is_good(const Cube&) { return true; }
  virtual bool debug_check_inductive(const Cube&, int) { return true; }
  virtual bool debug_check_not_inductive(const Cube&, int) { return true; }
  virtual bool debug_is_blocked(const Cube&, int) { return true; }
  virtual bool debug_is_not_blocked(const Cube&, int) { return true; }
  virtual bool debug_check_proof_obligation(const ProofObligation*) { return true; }
  virtual void debug_get_init(Cube*) {}
  virtual void debug_get_trans(Cube*) {}
  virtual void debug_assert_frame(int, IC3SatSolver*, TheoryLit) {}

  Logger* logger;
  ModelManager* model;
  OptionsManager* opts;
  IC3Initializer* initializer;
  IC3ModelExtractor* model_extractor;
  IC3ModelGeneralizer* model_generalizer;
  IC3CubeGeneralizer* cube_generalizer;
  IC3CexHandler* cex_handler;
  IC3CubeBlocker* cube_blocker;
  IC3LiveHandler* live_handler;
  IC3ProofObligationManager* po_manager;
  IC3ProgressPrinter* progress_printer;
  IC3Debugger* debugger;
  const Prover::SearchBoundCallback* search_bound_cb = nullptr;
  IC3State state;
  bool initialized = false;
  // Forward propagation does not ask again for a cube whose push from level
  // k failed while the states of level k stayed the same: the query would
  // have the same answer. Only for a prover whose modules never change the
  // transition relation, and not for liveness or recurrence queries.
  bool skip_known_pushes = false;
  // With skip_known_pushes, a failed push keeps its model's state (the
  // witness), and a new frame clause asks again about a cube only when it
  // cuts off the cube's witness, which it tells without the solver. Only
  // for a prover whose models assign the state variables the cubes are made
  // of (Boolean IC3), with exact solving (ic3core.solve_approx_limit 0).
  bool push_witnesses = false;
  // A predecessor that holds the model of its query (pred_in_model) is
  // taken next without asking whether the frames block it. It changes the
  // search path, which some provers' hard cases pay for: set per prover.
  bool skip_fresh_pred_check = false;
  // Forward propagation keeps a set of frame clauses that imply themselves
  // at the next state under the transition relation (all of them at one
  // level): they move up a level at each propagation without a query. A
  // propagation that leaves the clauses it pushed to the top alone in the
  // top frame asks whether each of them holds at the next state there; when
  // all do, they join the set. A clause of the set made inactive by one
  // outside it ends the set. With skip_known_pushes; only for a prover whose
  // modules never change the transition relation.
  bool push_inductive_sets = false;
  // The number of the current inductive set (see FrameCube::inductive_set),
  // and the pushes its clauses made without a query.
  std::uint64_t current_inductive_set() const { return inductive_set; }
  std::uint64_t num_set_pushes = 0;
  // The blocking queries keep the steps of their models (the latest few): a
  // state of the query's level and its successor. A later query without a
  // wanted model (a drop of inductive generalisation, a push) whose level
  // still holds a step's state (no frame clause since cut it off there),
  // outside the query's cube, with the successor in it, is satisfiable and
  // not asked. Only with push_witnesses' terms and relative induction.
  bool drop_witnesses = false;
  // A kept step: a state and its successor, the literals of each in the
  // order of their words; level the lowest level whose states hold `from`.
  struct KeptStep {
    Cube from;
    Cube to;
    int level = 0;
    std::uint64_t from_bits = 0; // the signatures of from and to, as FrameCube::abstraction
    std::uint64_t to_bits = 0;
    bool complete = false; // from gives every state variable a value
  };
  const std::vector<KeptStep>& kept_steps() const { return steps; }
  // A kept step that shows the blocking query of the cube at level k
  // satisfiable (its state lies in the level outside the cube, its
  // successor inside), or null.
  const KeptStep* known_step(const Cube& d, int k) const;
  hsh::HashMap<TheoryLit, bool> lit_marks; // literals generalisation must keep
  std::vector<Cube> initial_clauses;       // for frame 1 at the first propagation
  std::vector<Cube> used_initial_clauses;  // those of earlier starts, for a fresh start
  // The source state the frames of a recurrence query were built from
  // (their level 0 is its successors), and the shoals handed to the core.
  Cube rlive_source;
  std::vector<const Term_*> rlive_shoals;

private:
  int top() const { return static_cast<int>(state.frames.size()) - 1; }
  // A recurrence query with a non-empty source state is set.
  bool has_source() const;
  // The query's liveness handler is in force.
  bool live_in_force() const;
  // skip_known_pushes holds for this query.
  bool pushes_memoized() const;
  // So does push_witnesses.
  bool push_witnesses_kept() const;
  // Forgets the witness of every failed push of frames 1..k (every frame
  // when k < 1) that a clause of the cube, about to go into frame k, may
  // cut off: one literal of the cube contradicted by the witness keeps it.
  // So for the witness of push_forward's last failed push.
  void drop_cut_witnesses(int k, const Cube& c);
  // With push_witnesses: the cube and level of push_forward's last failed
  // push and that query's witness, handed to the frame cube add_blocked_cube
  // makes of the same cube at the same level (empty cube: none).
  Cube pending_push_cube;
  int pending_push_level = 0;
  Cube pending_push_witness;
  std::vector<const Term_*> pending_push_values;
  // The values of the state variables in the witness of try_blocking's last
  // satisfiable query without a wanted model (empty: none kept).
  std::vector<const Term_*> witness_values;
  std::vector<KeptStep> steps;
  std::size_t next_step = 0; // the slot the next kept step takes once the store is full
  // drop_witnesses holds for this query.
  bool drop_steps_kept() const;
  // Every literal of the cube is over a state variable.
  bool over_statevars(const Cube& c) const;
  // The witness as the frame cube's push witness, with its signature.
  void set_push_witness(FrameCube& f, Cube&& witness, std::vector<const Term_*>&& values) const;
  // Keeps the step of the model of a satisfiable query at level k.
  void keep_step(int k);
  // A clause of the cube goes into frame k: the steps whose state it cuts off
  // hold at the levels above it only.
  void raise_cut_steps(int k, const Cube& c);
  // TheoryLit of the literal's term over next-state variables, same sign.
  TheoryLit primed(TheoryLit l);
  // Whether the cube meets level 0: holds an initial state or, with a source
  // state, a state one step after it. The shoal constraints stay off, but
  // for successors_outside_shoals: then, with a source state, only a
  // successor outside the shoals counts (the frames speak of no other).
  bool meets_level0(const Cube& c, bool approx_ok, bool successors_outside_shoals = false);
  ProofObligation* make_obligation(const Cube* c, int level, int seqno, ProofObligation* next);
  // Makes inactive every active cube of frames 1..k that g subsumes, and
  // collects each of those frames that is at least half inactive (an empty
  // frame among them).
  void subsume_below(const FrameCube& g, int k);
  // Drops frames, labels and the trace before a fresh initialisation.
  void clear_frames();
  // push_inductive_sets holds for this query.
  bool inductive_sets_kept() const;
  // After a propagation to the top level t: the clauses there join the set
  // when each holds at the next state of frame t (the set's own clauses
  // do).
  void admit_inductive_set(int t);
  // The number of the current inductive set, the level of its clauses (-1:
  // none), and how many more propagations to leave out after an admission
  // that failed, and after the next failure.
  std::uint64_t inductive_set = 1;
  int inductive_level = -1;
  int admission_wait = 0;
  int admission_backoff = 0;
};

} // namespace qrx::ic3
