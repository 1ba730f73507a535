// IC3 (property-directed reachability) over an AIG model: the frames of
// lemmas and the SAT contexts that answer the engine's queries.
//
//   tenic3::IC3 ic3(options, &model, 0);
//   ic3.initialize();                      // init, frame and property contexts, frame 0
//   ic3.new_frame();                       // frame 1
//   ic3.add_frame_clause(1, tenic3::FrameCube(cube));   // lemma: not cube, in frame 1
//   // In the engine's own code, with `assumptions` emptied first:
//   tenic3::IC3Solver& ctx = ic3.get_frame_solver(1, true);
//   bool sat = ic3.solve(ctx, false, false); // under the lemmas of frames 1 and above
//
// Frames are stored by delta: a lemma lives only in the highest frame where
// it is known to hold, so frame k is the conjunction of the lemmas of frames
// k to depth. Each SAT context keeps clauses under activation labels: a
// clause under label L carries the literal not-L and takes part only while L
// is assumed. Lemmas are never removed from a context; a context is rebuilt
// once its count of dead and temporary clauses reaches the reset threshold.
// Context 0 holds the initial states, the last one the property K steps
// ahead (K is -ic3-unroll), the ones between the frames; the lifting
// contexts are apart (IC3Contexts).
#pragma once

#include "tenic3/bmc/BMC.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/ic3/Activity.h"
#include "tenic3/ic3/Frames.h"
#include "tenic3/ic3/IC3Stats.h"
#include "tenic3/ic3/KLiveness.h"
#include "tenic3/ic3/RLiveData.h"
#include "tenic3/model/COIManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/unroll/ModelUnroll.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tenic3 {

// Hands the memory the process has freed back to the system: called once a
// large solver is gone, so that the next one does not grow the process
// beside what it left.
void give_back_freed_memory();

// One SAT context of IC3.
class IC3Solver {
public:
  std::unique_ptr<SatSolver> solver;
  std::unique_ptr<CnfConv> conv;   // converts the model's literals into `solver`
  std::vector<SatLit> labels;      // activation labels (0: clauses added unlabelled)
  std::uint64_t garbage_count = 0; // temporary or dead clauses since the last rebuild
  std::uint64_t first_frame = 0;   // of a frame context: the lowest frame it holds

  // Replaces converter and solver by new ones (the solver seeded with
  // -seed, the converter with -cnf-algo and relevance tracking as asked)
  // and empties the labels and the counters.
  static void reset(IC3Solver& ctx, AigManager* manager, SatSolverFactory* factory,
                    const Options& options, bool track_relevance);
  // A fresh frozen variable of the context's solver, appended to its labels.
  static SatLit new_label(IC3Solver& ctx);
};

// The SAT contexts of IC3: initial states (0), the frames, the property
// (last), the lifting context, the property context's labels and the
// garbage count at which a frame context is rebuilt. Plain IC3 lifts its
// bad cubes in a context of their own: the property K steps ahead as the
// property context holds it, without the top frame's lemmas (which the
// lifting switches off), so that the lifting queries leave the property
// context's watches and learnt clauses to the bad-cube search. With
// -sat-preproc both are then preprocessed as the frame contexts are,
// keeping what their queries assume or read. After that the property
// context holds the constraint and the failure at step K, which each of
// its queries assumes, as unit clauses: they are propagated once instead
// of at every query and restart, and stay out of the learnt clauses.
struct IC3Contexts {
  std::vector<IC3Solver> contexts;
  IC3Solver lift_context;
  IC3Solver bad_lift_context;
  SatLit prop_lit = 0;
  SatLit constraint_label = 0;
  SatLit bad_lift_prop_lit = 0;
  SatLit bad_lift_constraint_label = 0;
  std::uint64_t reset_threshold = 0;
};

// The lemmas of IC3 by frame (stored by delta), the count of deactivated
// lemmas per frame and the top frame (-1 before the first).
struct IC3FrameStore {
  typedef std::vector<FrameCube> Frame;
  std::vector<Frame> frames;
  std::vector<std::uint64_t> frame_dead_count;
  int depth = -1;
  // By frame, entry by entry: the variable signature of each lemma, 0 once
  // it is deactivated, so that the scan for the lemmas a new one subsumes
  // reads eight bytes per lemma and looks at a lemma itself only when its
  // signature holds the new one's. Built again whenever its length is not
  // the frame's.
  std::vector<std::vector<std::uint64_t>> frame_signatures;
  std::vector<std::uint64_t>& signatures_of(std::size_t f);
};

// What IC3 keeps in RLive mode.
struct IC3RLiveState {
  // The record of the RLive engine (null outside RLive mode); not owned.
  const RLiveData* rlive = nullptr;
  std::unordered_map<unsigned long, unsigned long> next_map;
  // Latches to next-state variables, inputs to fresh variables.
  std::unordered_map<unsigned long, unsigned long> step_map;
  AigManager::CnfData rlive_cnfdata = nullptr;
  bool rlive_owns_cnfdata = false;
  Cube shoal_stack, shoal_leaves;
};

// The engine's state is kept in components: the SAT contexts, the frame
// store, the RLive state and the statistics. They and the engine's other
// fields are private; the variants (abstraction, interpolation,
// parametric, the refinement's nested run) read the engine's inputs and
// change its state only through the protected hooks below. Tests reach
// the state through IC3TestAccess, defined with the tests.
class IC3 : public RLiveProver,
            private IC3Contexts,
            private IC3FrameStore,
            private IC3RLiveState,
            private IC3Stats {
  friend struct IC3TestAccess;

public:
  typedef ActivityCounter ActManager;
  typedef IC3FrameStore::Frame Frame;

  IC3(const Options& options, Model* model, std::uint64_t prop);
  ~IC3() override;
  IC3(const IC3&) = delete;
  IC3& operator=(const IC3&) = delete;

  // The prover interface: 1 holds, 0 fails (a trace is kept), 2 undecided.
  Verdict prove() override;
  Stats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* callback) override {
    bound_callback = callback;
    return true;
  }
  // The counterexample, -2 without one. A trace of the blocking search is
  // replayed in ternary simulation from its first state with the recorded
  // inputs: each step gets the latch values the replay determines (appended
  // to `out`; the loop step is -1). Traces that were complete when recorded
  // (initial check, lassos) replace `out` and keep their loop step.
  int get_counterexample_trace(Trace* out) override;
  Trace replay_trace();
  // After a proof, the clauses of the frames above the first empty one
  // (appended to `out`); with a look-ahead that leaves states violating the
  // property in, a run without look-ahead started from them gives the
  // invariant instead. False without a proof.
  bool get_final_invariant(Clauses* out) override;
  // Plain IC3 on a safety property: the frames' clauses above the first
  // empty frame with the look-ahead's K steps (0 when the clauses exclude
  // the violations themselves), no run of its own. Other runs: their
  // invariant, K = 0.
  bool get_final_certificate(Clauses* out, int* steps) override;
  // True when no state of the clauses (under the constraint) violates the
  // property checked.
  bool excludes_property_failure(const Clauses& clauses);
  // The active lemmas of the frames from the invariant frame up, as clauses.
  Clauses invariant_frame_clauses() const;
  // Each clause, negated, becomes a lemma of frame 1 when the search starts.
  bool set_initial_clauses(const Clauses& clauses) override;
  // RLive mode: the target is the fair states (the property formula
  // false) that have a successor outside the record's shoal union; states
  // of the union are excluded; with a non-empty reached cube the search
  // starts from the successors of the reached states (extension mode).
  // Entered once, before the first prove; prove may then be called again
  // after each new shoal and resumes the search.
  void set_rlive(const RLiveData& data) override;
  // Excludes one more shoal (a formula over latches) from every frame
  // context and from the successors of the property context.
  void add_rlive_shoal(unsigned long shoal) override;
  // The extension query at level 1: frame 0 is refined lazily by lemmas
  // excluding predecessors that are no successors of a reached state.
  bool try_blocking_rlive_aux(const Cube& cube, Cube* out, int* out_level, bool want_model,
                              Cube* out_inputs);
  bool extension_mode() const { return rlive && !rlive->reached.empty(); }
  // The formula with every latch replaced by its next-state variable.
  unsigned long rlive_next(unsigned long f) { return model->aig_mgr->apply_subst(f, next_map); }
  // The constraint one step later: over the next-state variables and inputs
  // of their own, as a successor's constraint may need other input values
  // than the step into it.
  unsigned long rlive_next_constraint() {
    return model->aig_mgr->apply_subst(model->constraint(), step_map);
  }
  // The transition relation with a successor outside the shoal union.
  unsigned long rlive_step();

  // The order of kept cubes: by node id, the sign ignored.
  static bool cube_lt(unsigned long a, unsigned long b) { return aig_lt(a, b); }

  // Looks up the solver factory, builds the init and property contexts,
  // frame 0 with its context, and the lifting context.
  bool initialize();
  // The start of initialize: the solver factory looked up, no trace yet.
  void start_run();
  // Appends a frame with its labels and contexts; rebuilds the property context.
  virtual void new_frame();
  // Checks the first K steps from the initial states in a context of its
  // own; false when the property fails there (the trace is then recorded).
  virtual bool check_init();
  // check_init under -sat-preproc (not in RLive mode): the K steps in the
  // context at once and preprocessed before the queries.
  bool check_init_preprocessed(IC3Solver& local);
  // Appends steps 0 to k of the counterexample the context's model shows
  // (latches and inputs with a value, as literals of the model).
  void build_init_cex(IC3Solver& ctx, std::uint64_t k);
  // True when the top obligation meets the initial states.
  virtual bool is_cex(ProofObligationQueue& queue) { return queue.top()->level == 0; }

  // The main loop's steps.
  // A state of the top frame from which the property fails within K steps,
  // lifted; false when there is none.
  virtual bool get_bad_cube(Cube* out);
  // Gives the trace found by blocking the inputs of the last bad cube: those
  // of its own step and K further steps, so that it ends where the property fails.
  void complete_trace();
  // Blocks the cube at `level` through proof obligations; false when a path
  // from the initial states reaches it (the trace is then recorded).
  bool rec_block_cube(const Cube& cube, int level);
  // Pushes the lemmas of each frame one frame up where they hold; true when
  // a frame became empty (the frames above it are an inductive invariant).
  bool propagate_blocked_cubes();
  // One line of active lemma counts per frame (verbosity 1 and above).
  void print_frames(int n);
  virtual void print_frames_extra() {}
  // After the k-liveness property failed: asks the companion BMC for a
  // lasso within K + depth steps (0: found, the trace holds it), else
  // raises k by one counter latch and updates the contexts (1), unless
  // -ic3-klive-max stops it (-1).
  virtual int extend_k_liveness();
  // True when the companion BMC finds a lasso within K + depth steps (the
  // trace then holds it, without the counter latches).
  bool is_liveness_cex();
  const KLivenessCounter& get_klive_counter() const { return klive_counter; }
  // Makes a liveness run check the k-liveness property of that counter
  // (over latches already in the model) instead of starting from k = 0.
  void adopt_klive_counter(const KLivenessCounter& counter) {
    klive_counter = counter;
    klive_adopted = true;
  }

  // Predecessors and their lifting.
  // Appends the state and inputs of the last model of the context serving `level`.
  void extract_model(int level, Cube& state, Cube& inputs);
  // Lifts `state` to a smaller cube that, with `inputs`, still reaches the
  // successor (next-state form `succ`) or, without one, the property failure.
  void generalize_model(int level, const Cube& state, const Cube& inputs, const Cube* succ,
                        Cube& out);
  // The state literals the constraint needs under `inputs`.
  virtual void get_model_necessary(int level, const Cube& state, const Cube& inputs,
                                   const Cube* succ, Cube& out);
  // Stable sort by activity (reversed comparison with `rev`).
  void actsort(Cube& cube, bool rev) { activity_sort_stable(cube, activity, rev); }
  std::string cube2str(const Cube& cube) const;
  // One draw of the shuffle generator in [0, n), and a shuffle by it.
  std::uint32_t rng_draw(std::uint32_t n);
  void shuffle(Cube& cube);
  void shuffle(std::vector<SatLit>& lits);
  // The shuffle of both: the same draws give the same permutation.
  template <class T> void shuffle_any(std::vector<T>& v) {
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i)
      std::swap(v[i], v[i + rng_draw(static_cast<std::uint32_t>(n - i))]);
  }

  // Relative induction and lemmas.
  // Whether F(level-1) & !cube & T & cube' is unsatisfiable. Blocked: `out`
  // gets the core-reduced cube and `out_level` the level it holds at. Not
  // blocked and `want_model`: `out` gets the lifted predecessor (or, with
  // `use_succ`, the successor state) and `out_inputs` the inputs.
  bool try_blocking(const Cube& cube, int level, Cube* out, int* out_level, bool want_model,
                    Cube* out_inputs, bool use_succ);
  bool try_blocking_reduce_aux(IC3Solver& ctx, int level, const Cube& cube, const Cube& next,
                               Cube* out, int* out_level);
  // True when the cube has a state in common with the initial states.
  bool is_initial(const Cube& cube);
  // Adds back literals of `cube` to `reduced` until it misses the initial states.
  void ensure_not_initial(IC3Solver& ctx, Cube& reduced, const Cube& cube, const Cube& next,
                          const std::unordered_set<SatLit, Hasher>& core);
  virtual void get_next(const Cube& cube, Cube& out, int level);
  void extract_succ(int level, Cube& out);
  // True when an active lemma of frames `level` and above subsumes the cube.
  bool is_blocked(const Cube& cube, int level);
  // Records the lemma of the cube at `level`, deactivating the weaker ones
  // of frames 1 to `level` and compacting frames that are half inactive.
  void add_blocked_cube(Cube& cube, int level);
  void gc_frame(int level);
  void push_forward(Cube& cube, int& level);
  void generalize_and_push_forward(Cube& cube, int& level);

  // Inductive generalisation of a blocked cube at `level`: both keep it
  // blocked there (the level may rise to the one the core proves) and
  // disjoint from the initial states.
  // Drops literals one at a time, to a fixpoint (or one pass with
  // -ic3-indgen-iter-single).
  void generalize_iter(Cube& cube, int& level);
  // Minimal inductive clause search at recursion depth `depth` (0 from the
  // lemma being learnt, 1 for a counterexample to generalisation).
  void generalize_mic(Cube& cube, int& level, int depth);
  // Checks the candidate of one down step, blocking at most `max_ctgs`
  // predecessors (when depth <= max_ctg_depth) and shrinking the candidate
  // to its join with the others; true when a subset of it is blocked.
  bool do_ctg_down(Cube& cand, int& level, int depth, int max_ctgs, int max_ctg_depth);
  // Replaces the cube by a relatively inductive subset grown from a prime
  // implicate of the initial states (cubes of at least -ic3-indgen-mic-up literals).
  void up(Cube& cube, int level);
  // A subset of the cube that misses the initial states, sorted.
  void init_implicate(const Cube& cube, Cube& out);
  // Appends to `out` a subset S of `cands` such that the query under the
  // base and the forms of S (`forms`, aligned with `cands`) is
  // unsatisfiable, given that it is with all of them.
  void implicate_rec(IC3Solver& ctx, Cube base, const Cube& cands, const Cube& forms, Cube& out,
                     std::unordered_set<SatLit, Hasher>& core);
  // Arranges the literals to try by -ic3-indgen-order.
  void arrange_order(Cube& order);
  // The undroppable-literal marks of the generalisers, one bit per depth.
  std::uint8_t& required_mark(unsigned long lit);
  // Relevance of a frame query (-ic3-sat-relevant).
  void set_sat_relevant(int level, const Cube& cube);

  // Reuse of the lemmas of the frame below (lemma prediction and the good
  // lemma orders). A parent lemma of a cube is a lemma of the frame whose
  // literals all occur in the cube.
  // Collects the parents of `cube` in frame `frame` into `out`: with `all`
  // every parent in frame order; without it (and only under a good lemma
  // order) the first parent and then the parents no larger than the last
  // one collected, by decreasing average activity.
  void parents(const Cube& cube, int frame, std::vector<Cube>& out, bool all);
  // The literals of the best parent (empty without a good lemma order).
  std::unordered_set<unsigned long> parent(const Cube& cube, int frame);
  // Under a good lemma order: decays every activity and counts the cube's literals.
  void reward(const Cube& cube);
  // The conjunction of the cube's literals, folded in order.
  unsigned long cube2aig(const Cube& cube);
  // The cube's literals whose negation occurs in `state`, in cube order.
  static Cube diff_set(const Cube& cube, const Cube& state);
  // Lemma prediction for a cube blocked at `level`: a parent lemma of the
  // frame below, or a parent extended by one literal that its recorded
  // counterexample to propagation violates, when it is blocked at `level`.
  // True when the cube was replaced.
  bool generalize_predict(Cube& cube, int& level);
  // Refer-skipping: adopts the first parent lemma of `order` in the frame
  // below `level` that is blocked at `level` (`mic` as in MIC, which sets
  // the relevance before each try). True when the cube was replaced.
  bool adopt_parent(const Cube& order, Cube& cube, int& level, bool mic);
  // Records `succ` as the state that stopped the cube from being pushed
  // out of frame `level`.
  void record_ctp(const Cube& cube, int level, const Cube& succ);

  // K: the property is checked this many steps ahead (a negative option
  // value counts as 0).
  int unroll_depth() const { return options.ic3_unroll < 0 ? 0 : options.ic3_unroll; }
  // The formula under check and its kind.
  unsigned long prop_aig() const;
  enum Property::kind prop_kind() const;

  // What goes into a context.
  void send_statevars(IC3Solver& ctx);
  void send_inputvars(IC3Solver& ctx);
  // Freezes the context's variables of the inputs unrolled to steps 1 to K
  // (those it has converted), so that preprocessing keeps them.
  void freeze_unrolled_inputs(IC3Solver& ctx);
  void send_trans(IC3Solver& ctx, SatLit lit);
  virtual void send_init(IC3Solver& ctx, SatLit lit);
  void send_constraint(IC3Solver& ctx, int n, ModelUnroll* unroller, SatLit lit);
  // The property at step n. With `assert_steps` (and -ic3-relind) it also
  // holds at steps 0 to n-1, under `label` when that is not 0: the property
  // context labels them with the constraint, so that lifting a bad cube,
  // which switches the constraint off, sees every path of the cube and not
  // only those on which the property holds early (a state that fails it
  // early where the constraint does not hold is no violation).
  SatLit get_prop(IC3Solver& ctx, ModelUnroll* unroller, int n, bool assert_steps,
                  SatLit label = 0);
  void send_frame(IC3Solver& ctx, const Frame& frame, SatLit lit);
  SatLit get_prop_constraint_label(IC3Solver& ctx);
  // Rebuilds ctx as the property context is built before its lemmas: the
  // state and inputs, the constraint of steps 0 to K (or the RLive step)
  // under the label it sets (0 without constraint), the property at step K
  // answered.
  SatLit send_property_ahead(IC3Solver& ctx, SatLit& label);
  // Appends the negated literals of the constraint at steps 0 to K, as ctx
  // has converted them.
  void add_constraint_steps(IC3Solver& ctx, std::vector<SatLit>& clause);
  // Adds label | !l1 | ... | !ln (no label when 0); the literals must have
  // been converted in the context already.
  static void add_cube_as_clause(IC3Solver& ctx, const Cube& cube, SatLit label);
  // Appends the SAT literals of `lits` in the context to `assumptions`,
  // converting (and timing the conversion) only when some are new to it.
  void clausify_assumptions(IC3Solver& ctx, const Cube& lits);

  // Building and rebuilding the contexts.
  void reset_init_solver();
  void reset_prop_solver();
  // Moves the property context to a new top frame by switching the old top
  // frame's label off; false (nothing done) when the context has to be
  // rebuilt instead.
  bool advance_prop_solver();
  virtual void reset_trans_solver(IC3Solver& ctx, int k);
  // Rebuilds each frame context serving a frame below the top whose garbage
  // reached the threshold (nothing when the threshold is 0).
  void reset_garbage_contexts();

  // Records a lemma of frame `level` and sends it to the contexts that hold it.
  void add_frame_clause(int level, const FrameCube& cube);

  // The context of frame `level`; in single-context mode the frame labels
  // (those of frames `level` and above when `activate`) go to `assumptions`.
  IC3Solver& get_frame_solver(int level, bool activate);
  // The property context, with the assumptions of a state of the top frame
  // that violates the property K steps ahead (violated) or of the property
  // holding there with the top frame and the constraint switched off. Plain
  // IC3 asks it for violations only (see IC3Contexts).
  virtual IC3Solver& get_prop_solver(bool violated);
  // Solves `assumptions` in the context and keeps the statistics; true when
  // the query may be satisfiable.
  bool solve(IC3Solver& ctx, bool approx, bool learn);
  // The decision limit of an approximate call.
  std::uint64_t approx_decision_limit() const;

  // Relevance (-ic3-sat-relevant).
  void reset_frame_relevant(int k);
  void set_sat_relevant(int level, const Cube& cube, const Cube& succ_next);

  // The context that serves frame k.
  IC3Solver& frame_context(int k) {
    return options.ic3_single_trans_solver ? contexts[1] : contexts[k + 1];
  }

protected:
  // The engine's inputs. A variant reads them, and may adjust the options
  // and the verbosity in its own constructor, before the first query.
  Options options;
  Model* model;
  std::uint64_t prop;
  SatSolverFactory* factory;
  ModelUnroll unroll;
  int verbosity;

  // Hooks of the variants.
  // The assumptions of the next solve(): a variant adds its own to those
  // the engine put there before it asks.
  std::vector<SatLit>& query_assumptions() { return assumptions; }
  // The lemma frames (stored by delta) and the top frame.
  const std::vector<Frame>& lemma_frames() const { return frames; }
  int top_frame() const { return depth; }
  // Makes frame k the one the bad-cube search starts from.
  void set_top_frame(int k) { depth = k; }
  // The context of the initial states and the property context.
  IC3Solver& init_context() { return contexts.front(); }
  IC3Solver& prop_context() { return contexts.back(); }
  // The constraint label of the property context (0: no constraint), and
  // both literals of a property context a variant rebuilt itself.
  SatLit prop_constraint_label() const { return constraint_label; }
  void set_prop_literals(SatLit property, SatLit constraint) {
    prop_lit = property;
    constraint_label = constraint;
  }
  // Without cube generation, lifting keeps the cone of influence of the
  // property under check: recomputes it after the property changed.
  void refresh_property_cone() {
    if (!cubegen_enabled) coi.init(prop_aig());
  }
  // The inputs of the last bad cube, unrolled over steps 0 to K.
  Cube& last_bad_inputs() { return bad_inputs; }
  // Records a complete counterexample found by the variant (loop step -1:
  // no loop).
  void set_final_trace(Prover::Trace steps, int loop) {
    trace = std::move(steps);
    trace_final = true;
    trace_loop = loop;
  }
  // Keeps every frame as it is: no frame is ever compacted.
  void disable_gc() { gc_enabled = false; }
  // Adds the statistics counts of another run to this one's.
  void add_stat_counts(const IC3& other) { add_counts(other); }
  // The timers of a whole proof and of the bad-cube search.
  double* prove_timer() { return &prove_time; }
  double* bad_cube_timer() { return &get_bad_cube_time; }

private:
  // After a proof of plain IC3 on a safety property: frees every SAT
  // context (and the unrolled steps they read); a later prove answers the
  // proof.
  void release_contexts_after_proof();
  bool contexts_released = false;
  // Plain IC3 on a safety property (no derived engine, RLive or liveness
  // run; set by initialize): bad cubes are lifted in bad_lift_context.
  bool own_bad_lifting = false;
  // The bad-cube lifting context, built at its first use and rebuilt once
  // its garbage reaches the reset threshold; the base assumptions of a
  // lifting query go to `assumptions`.
  IC3Solver& get_bad_lift_solver();
  // Plain IC3 (no derived engine, RLive or liveness run, no approximate
  // queries or lemma prediction): a failed push keeps its counterexample,
  // and the next propagation skips the query while the state is still in
  // the frame. The log holds every lemma recorded since, with its frame.
  bool reuse_ctps = false;
  // The log: the frame of each lemma, whether a packed state can lie in it
  // (false when it has a literal of no state variable), and its cube as
  // masks (see cube_masks): the first word of the ones and of the zeros in
  // the entry, which rules most states out on its own, the other
  // state_words() - 1 of the ones then as many of the zeros per entry in
  // `lemma_log_masks`; `lemma_masks` is the scratch of one cube's masks.
  struct LoggedLemma {
    int level;
    bool packed;
    std::uint64_t first_ones, first_zeros;
  };
  std::vector<LoggedLemma> lemma_log;
  std::vector<std::uint64_t> lemma_log_masks, lemma_masks;
  static constexpr std::size_t kLemmaLogLimit = 1U << 16;
  // True when the lemma's kept counterexample still lies in frame `level`
  // (the stamp then moves to the end of the log); drops it otherwise.
  bool ctp_still_holds(FrameCube& lemma, int level);
  // True when no lemma recorded since `stamp` (a log size) at frame `level`
  // or above excludes the packed state, which lay in frame `level` then;
  // the stamp then moves to the end of the log.
  bool still_in_frame(const std::vector<std::uint64_t>& state, std::size_t& stamp, int level);
  // Steps of the transition relation seen in satisfiable frame queries of
  // the generaliser: a source state of frame `level` (when the log had
  // `stamp` entries) and its successor, both packed. A later drop whose
  // candidate holds the successor and not the source fails without the
  // solver while the source is still in the frame queried.
  struct SeenStep {
    std::vector<std::uint64_t> source, target;
    int level = -1;
    std::size_t stamp = 0;
  };
  std::vector<SeenStep> seen_steps;
  std::size_t seen_next = 0;
  // The kept steps by state variable, seen_step_capacity() / 64 words per
  // variable in the order of the model's state variables: bit i of a variable's words
  // in `seen_source_true` (`seen_target_true`) is set when the source (the
  // successor) of step i has the variable true; `seen_valid` marks the
  // steps still usable. A candidate's steps are then found word by word.
  std::vector<std::uint64_t> seen_source_true, seen_target_true, seen_valid;
  // Scratch of seen_step_refuting: the words that still hold a step whose
  // successor lies in the candidate, in increasing order, with those steps'
  // bits, and the source words and sign mask of each candidate literal.
  std::vector<std::uint32_t> seen_live_words;
  std::vector<std::uint64_t> seen_live_bits;
  std::vector<std::pair<const std::uint64_t*, std::uint64_t>> seen_cand_sources;
  // Ends the use of step i.
  void drop_seen_step(std::size_t i);
  // The number of 64-bit words of a packed state.
  std::size_t state_words() const { return (model->statevars().size() + 63) / 64; }
  // Sets the bits of the cube's literals in `ones` (positive) and `zeros`
  // (negative), state_words() words each and cleared first: a packed state
  // lies in the cube when it has every bit of `ones` set and every bit of
  // `zeros` clear. False when a literal is of no state variable (no packed
  // state lies in the cube).
  bool cube_masks(const Cube& cube, std::uint64_t* ones, std::uint64_t* zeros);
  // True when the packed state has the bits of the masks (see cube_masks).
  static bool state_in_masks(const std::uint64_t* state, const std::uint64_t* ones,
                             const std::uint64_t* zeros, std::size_t words) {
    for (std::size_t w = 0; w < words; ++w)
      if ((state[w] & ones[w]) != ones[w] || (state[w] & zeros[w]) != 0) return false;
    return true;
  }
  // At most kSeenStepLimit steps, fewer on designs with many state
  // variables: each index holds at most kSeenStepBits bits.
  static constexpr std::size_t kSeenStepLimit = 16384;
  static constexpr std::size_t kSeenStepBits = std::size_t{1} << 23;
  // The number of steps kept (a multiple of 64, at least 64).
  std::size_t seen_step_capacity() const;
  // Records the step of the last model of frame `level`'s context.
  void record_seen_step(int level);
  // A recorded step that refutes the candidate as a lemma relative to
  // frame `level` (null when none does).
  const SeenStep* seen_step_refuting(const Cube& cand, int level);
  // Packs the values the last model of the context gives the state
  // variables (with `next`, their next-state functions); false, `out`
  // empty, when one has no value.
  bool pack_model(IC3Solver& ctx, bool next, std::vector<std::uint64_t>& out);
  void fill_state_positions();
  // Packs a whole state (a literal of every state variable) into one bit per
  // state variable; `out` is left empty for a partial state.
  void pack_state(const Cube& state, std::vector<std::uint64_t>& out);
  // True when the packed state satisfies every literal of the cube.
  bool state_in_cube(const std::vector<std::uint64_t>& state, const Cube& cube) const;
  // True when the packed state satisfies the literal of a state variable.
  bool state_has(const std::vector<std::uint64_t>& state, unsigned long lit) const;
  // By variable index: 1 + the position of the state variable in the
  // model's list, 0 for other variables (filled by the first packing).
  std::vector<std::uint32_t> state_position;
  std::uint32_t position_of(unsigned long lit) const {
    const std::size_t v = static_cast<std::size_t>(AigManager::aig_var_index(lit));
    return v < state_position.size() ? state_position[v] : 0;
  }
  bool cubegen_enabled;

  std::vector<SatLit> assumptions;
  // The core of the last unsatisfiable query that read_core read: its
  // literals (the negated failed assumptions) and, by SAT literal (2v, and
  // 2v + 1 for -v), the number of the read that found it there, so that
  // core_has is one load and no set is built per query. A core may hold
  // both literals of a variable (when the assumptions do).
  std::vector<SatLit> core_lits;
  std::vector<std::uint32_t> core_read_of;
  std::uint32_t core_reads = 0;
  static std::size_t core_index(SatLit l) {
    return l < 0 ? 2 * static_cast<std::size_t>(-l) + 1 : 2 * static_cast<std::size_t>(l);
  }
  // Reads the core of the context's last (unsatisfiable) query; without
  // `known`, an empty core.
  void read_core(IC3Solver& ctx, bool known = true);
  // True when the core read last holds the assumption (its negation).
  bool core_has(SatLit assumed) const {
    const std::size_t i = core_index(-assumed);
    return i < core_read_of.size() && core_read_of[i] == core_reads;
  }
  std::vector<CnfConv::VarSet> frame_relevant;
  std::vector<CnfConv::VarSet*> relevant_list;
  CnfConv::VarSet cube_relevant;
  // The k-liveness counter, whose property is the formula checked for a
  // liveness property, and the BMC that looks for lassos (-ic3-klive-bmc).
  KLivenessCounter klive_counter;
  bool klive_adopted = false;
  std::unique_ptr<BMC> klive_bmc;

  // The counterexample: one step per frame, whether it is complete, and its
  // loop step (-2: no trace, -1: no loop).
  Prover::Trace trace;
  bool trace_final;
  int trace_loop;

  std::uint64_t rng_state;
  std::uint64_t print_counter = 0;
  bool gc_enabled = true;
  bool order_branching;
  bool order_refer_skipping;
  bool predict_enabled;
  // Per frame: the successor state that last stopped a lemma (keyed by
  // cube2aig of its sorted literals) from being pushed out of the frame.
  std::vector<std::unordered_map<unsigned long, Cube>> ctp_succ;
  // A liveness property checked through the k-liveness counter.
  bool liveness_run = false;
  const SearchBoundCallback* bound_callback = nullptr;
  std::vector<Cube> initial_cubes;
  // The inputs, unrolled over steps 0 to K, of the last bad cube.
  Cube bad_inputs;
  // The model's inputs unrolled over steps 0 to K, step by step (filled at
  // the first model read of the property context).
  Cube unrolled_inputs;
  // The lowest frame of the invariant after a proof (-1: none).
  int invariant_frame = -1;
  ActivityMap activity;
  ActManager act_manager;
  COIManager coi;

  // By variable index: bit d set forbids dropping the variable's literal in
  // the generalisation running at depth d.
  std::vector<std::uint8_t> required_marks;

private:
  // Fills a context that was just reset as the frame context of frames
  // first_frame to depth.
  void send_frame_context(IC3Solver& ctx);
  // The extension-mode forms of the initial-state questions and the
  // one-step initial check.
  void reset_init_solver_extension(IC3Solver& ctx);
  bool check_init_extension(IC3Solver& local);
  bool is_initial_extension(const Cube& cube);
  void ensure_not_initial_extension(Cube& reduced, const Cube& cube,
                                    std::unordered_set<SatLit, Hasher>& core);
  // Whether the shoal is a conjunction of leaves (collected in order).
  bool shoal_conjuncts(unsigned long shoal);

public:
  // The frame-k label of a frame context (0: the lemmas are unlabelled);
  // in RLive mode entry 0 is the RLive label.
  SatLit frame_label(IC3Solver& ctx, int k) const { return ctx.labels[k + (rlive ? 1 : 0)]; }
};

} // namespace tenic3
