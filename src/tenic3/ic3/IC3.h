// IC3 (property-directed reachability) over an AIG model: the frames of
// lemmas and the SAT contexts that answer the engine's queries.
//
//   tenic3::IC3 ic3(options, &model, 0);
//   ic3.initialize();                      // init, frame and property contexts, frame 0
//   ic3.new_frame();                       // frame 1
//   ic3.add_frame_clause(1, tenic3::FrameCube(cube));   // lemma: not cube, in frame 1
//   ic3.assumptions.clear();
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
// ahead (K is -ic3-unroll), the ones between the frames.
#pragma once

#include "tenic3/cnf/CnfConv.h"
#include "tenic3/ic3/Activity.h"
#include "tenic3/ic3/Frames.h"
#include "tenic3/model/COIManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/unroll/ModelUnroll.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tenic3 {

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

class IC3 {
public:
  typedef std::vector<FrameCube> Frame;
  typedef ActivityCounter ActManager;

  IC3(const Options& options, Model* model, std::uint64_t prop);
  virtual ~IC3() = default;
  IC3(const IC3&) = delete;
  IC3& operator=(const IC3&) = delete;

  // The order of kept cubes: by node id, the sign ignored.
  static bool cube_lt(unsigned long a, unsigned long b) { return aig_lt(a, b); }

  // Looks up the solver factory, builds the init and property contexts,
  // frame 0 with its context, and the lifting context.
  bool initialize();
  // Appends a frame with its labels and contexts; rebuilds the property context.
  virtual void new_frame();
  // Checks the first K steps from the initial states in a context of its
  // own; false when the property fails there (the trace is then recorded).
  virtual bool check_init();
  // Appends steps 0 to k of the counterexample the context's model shows
  // (latches and inputs with a value, as literals of the model).
  void build_init_cex(IC3Solver& ctx, std::uint64_t k);
  // True when the top obligation meets the initial states.
  virtual bool is_cex(ProofObligationQueue& queue) { return queue.top()->level == 0; }

  // K: the property is checked this many steps ahead (a negative option
  // value counts as 0).
  int unroll_depth() const { return options.ic3_unroll < 0 ? 0 : options.ic3_unroll; }
  // The formula under check and its kind.
  unsigned long prop_aig() const;
  enum Property::kind prop_kind() const;

  // What goes into a context.
  void send_statevars(IC3Solver& ctx);
  void send_inputvars(IC3Solver& ctx);
  void send_trans(IC3Solver& ctx, SatLit lit);
  virtual void send_init(IC3Solver& ctx, SatLit lit);
  void send_constraint(IC3Solver& ctx, int n, ModelUnroll* unroller, SatLit lit);
  SatLit get_prop(IC3Solver& ctx, ModelUnroll* unroller, int n, bool assert_steps);
  void send_frame(IC3Solver& ctx, const Frame& frame, SatLit lit);
  SatLit get_prop_constraint_label(IC3Solver& ctx);
  // Adds label | !l1 | ... | !ln (no label when 0); the literals must have
  // been converted in the context already.
  static void add_cube_as_clause(IC3Solver& ctx, const Cube& cube, SatLit label);

  // Building and rebuilding the contexts.
  void reset_init_solver();
  void reset_prop_solver();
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
  // holding there with the top frame and the constraint switched off.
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

  Options options;
  Model* model;
  std::uint64_t prop;
  SatSolverFactory* factory;

  std::vector<IC3Solver> contexts;
  IC3Solver lift_context;
  ModelUnroll unroll;

  std::vector<Frame> frames;
  std::vector<std::uint64_t> frame_dead_count;
  int depth;
  bool cubegen_enabled;

  std::vector<SatLit> assumptions;
  SatLit prop_lit;
  SatLit constraint_label;
  std::uint64_t reset_threshold;
  std::vector<CnfConv::VarSet> frame_relevant;
  std::vector<CnfConv::VarSet*> relevant_list;
  CnfConv::VarSet cube_relevant;
  // The k-liveness counter's property, the formula checked for a liveness
  // property (set with the counter).
  unsigned long klive_prop;

  // The counterexample: one step per frame, whether it is complete, and its
  // loop step (-2: no trace, -1: no loop).
  Prover::Trace trace;
  bool trace_final;
  int trace_loop;

  int verbosity;
  ActivityMap activity;
  ActManager act_manager;
  COIManager coi;

  // Statistics of the SAT queries and the contexts.
  int num_sat_calls = 0;
  int num_sat_calls_sat = 0;
  int num_sat_calls_approx = 0;
  int num_sat_calls_approx_unsat = 0;
  int num_reset_trans = 0;
  std::uint64_t sat_conflicts = 0;
  std::uint64_t sat_decisions = 0;
  std::uint64_t sat_propagations = 0;
  double sat_time = 0, sat_time_sat = 0, sat_time_unsat = 0;
  double reset_trans_time = 0, clausify_time = 0, preproc_time = 0, relevant_time = 0;
  // Decision counts of unsatisfiable exact calls: count, running mean and
  // sum of squared deviations.
  std::uint64_t decision_samples = 0;
  double decision_mean = 0, decision_m2 = 0;

private:
  // Fills a context that was just reset as the frame context of frames
  // first_frame to depth.
  void send_frame_context(IC3Solver& ctx);
  // The frame-k label of a frame context (0: the lemmas are unlabelled).
  SatLit frame_label(IC3Solver& ctx, int k) const { return ctx.labels[k]; }
};

} // namespace tenic3
