// The option records of the SMT IC3 engine, one per option section. A
// record's constructor sets the engine's defaults; the option manager copies
// every value given into the field that bears its key. Modules read the
// records directly or copy them.
#pragma once

#include "qrx/infrastructure/Configuration.h"

#include <string>

namespace qrx::ic3 {

struct IC3CoreOptions {
  bool use_relind = true;
  bool try_norelind = false;
  bool short_cex = false;
  bool use_ctg = false;
  int genmodel_maxfail = 2;
  int genmodel_maxiter = 32;
  bool genmodel_dr = false;
  std::string solver = "quorix";
  int solve_approx_limit = 0;
  int max_frames = 0;
  int indgen_down_maxfail = 3;
  int indgen_maxiter = 0;
  bool debug_check_witness = false;
  int reduce_inv = 0;
};

struct SmtPreimageOptions {
  bool preimage_use_qelim = true;
  bool preimage_split_eq = true;
  int preimage_diseq_mode = 0;
  int preimage_qelim_maxpivots = 1000;
  bool preimage_use_vts = true;
};

struct SmtGeneralizerOptions {
  bool cubegen_use_itp = true;
};

struct IC3SmtOptions {
  SmtPreimageOptions preimage;
  SmtGeneralizerOptions generalizer;
  bool cube_semsub = true;
};

struct AbsRefinerOptions {
  bool refine_consider_trace = true;
  bool refine_minimize_preds = true;
  int max_init_preds = 0;
  int refine_minimize_preds_maxiter = 1;
  int refine_minimize_preds_maxfail = 1;
  int refinement_mode = 0;
  // Mode 0, safety properties: the unrolled transition steps stay in the
  // refiner's solver from one refinement to the next, and so do the cubes
  // of the longest prefix the trace shares with the last one; only the
  // rest of the trace is asserted anew.
  bool keep_unrolling = true;
};

struct IC3SmtAbsOptions {
  AbsRefinerOptions refiner;
  bool add_initial_reset = false;
  bool make_simple_property = false;
  bool abstract_bool_vars = true;
  bool abstract_cex = false;
  // The main-solver queries the search may spend at one frame (0: no
  // bound); reaching it leaves the proof without an answer. Every
  // refinement adds predicates, and on a model whose counterexamples lie
  // ever deeper (a k-liveness count that only long runs raise) a single
  // frame took over 40,000 queries while the frame bound was far off; the
  // proofs that answer spend at most some 8,000 at their dearest frame.
  int max_frame_queries = 15000;
  // The blocking queries of proof obligations keep the steps of their
  // models (a state and its concrete successor) and answer a later query
  // from a step that still meets it, without the solver (safety properties
  // of models whose transition relation stays as it is).
  bool keep_steps = true;
};

struct ParamRegionOptions {
  // Without an option key: parameter regions may be projected with
  // Fourier-Motzkin elimination.
  bool param_use_fmelim = true;
  int param_blktrace_maxlen = 0;
  int param_blktrace_maxpiv = 0;
  bool param_minreg = true;
  bool param_monotonic = false;
  bool param_monotonic_layering = false;
  int param_monotonic_atmost = -1;
  // The bad regions one proof blocks (0: no bound); reaching it leaves the
  // synthesis without an answer. Real parameters can have bad regions
  // without end, each excluding a little more.
  int param_max_regions = 100;
};

struct IC3SmtParamOptions {
  ParamRegionOptions region;
  bool param_blk_ptrace = true;
  bool param_blk_preg_qflush = false;
};

struct CTIGAROptions {
  int refine_caf_threshold = 3;
  bool refine_add_extra_preds = true;
  bool use_lifting = true;
  bool lift_by_evaluation = true;
  bool keep_liftings = true;
  bool witness_blocked_checks = true;
  bool reuse_predecessors = true;
  bool reuse_reached_paths = true;
  bool push_inductive_sets = true;
  int max_init_preds = 0;
  int refine_max_steps = 1;
};

// The common part of the IC3 solver back ends' records.
struct IC3SatSolverOptions {
  int reset_frequency = 250;
};

// The record handed out with a solver configuration.
struct QuorixOptions : IC3SatSolverOptions {
  QuorixOptions() { reset_frequency = 1000; }
  QuorixOptions(const QuorixOptions& other) : IC3SatSolverOptions(other) {
    other.config.copy_to(&config);
  }
  QuorixOptions& operator=(const QuorixOptions& other) {
    reset_frequency = other.reset_frequency;
    other.config.copy_to(&config);
    return *this;
  }
  Configuration config;
};

// The parameters of a back end over the MiniSat library, in MiniSat's
// order: rnd-init, luby, rnd-freq, rnd-seed, var-decay, cla-decay, rinc,
// gc-frac, rfirst, ccmin-mode, phase-saving, min-learnts. No section fills it.
struct MinisatOptions : IC3SatSolverOptions {
  bool rnd_init = false;
  bool luby = true;
  float rnd_freq = 0.0f;
  float rnd_seed = 42.0f;
  float var_decay = 0.95f;
  float cla_decay = 0.999f;
  float rinc = 2.0f;
  float gc_frac = 0.2f;
  int rfirst = 100;
  int ccmin_mode = 2;
  int phase_saving = 2;
  int min_learnts = 0;
};

struct HornClausesOptions {
  int optimization_level = 2;
};

struct LivenessOptions {
  int mode = 2; // 0 none, 1 l2s, 2 k-liveness, 3 k-zeno, 4 rlive
  bool l2s_use_ranking = true;
  bool l2s_use_klive = true;
  int l2s_max_unroll = 10;
  int l2s_max_lassos = 20;
  bool l2s_eager_refine = true;
  bool l2s_use_bmc = true;
  // The depth to which the lasso search of a liveness refinement that learnt
  // nothing looks for a counterexample (0: no bound; a positive bmc.max_k
  // takes its place); reaching it leaves the proof without an answer.
  int refine_bmc_max_k = 50;
  bool l2s_refine_ranktemplates = true;
  bool klive_use_bmc = false;
  // Without an option key: BMC's liveness mode records the time at the start
  // of the loop when the model has a k-zeno time variable.
  bool kzeno_bmc_loop_time = true;
  int klive_min_k = 0;
  int klive_max_k = 0;
  int kzeno_increment = -1;
  int kzeno_increment_frequency = -1;
  bool klive_use_counter = true;
  bool rlive_prune_dead = true;
  bool rlive_enlarge_shoals = false;
};

struct BmcOptions {
  bool use_kliveness = false;
  bool incremental = false;
  int max_k = 0;
};

struct KInductionOptions {
  bool use_abstraction = false;
  int max_k = 0;
};

struct LinearizationOptions {
  int refine_mode = 0;
  int refine_add_initial_axioms = 8191;
  bool refine_monotone = true;
  bool refine_tangent = true;
  bool refine_tangent_triple = true;
  bool refine_tangent_rounding = true;
  bool refine_tangent_frontier = true;
  bool refine_secant = true;
  bool refine_preprocess_bounds = true;
  bool refine_sat_strategy = true;
  bool refine_sat_strategy_reduced_assignment = true;
  bool refine_reduced_assignment = false;
  bool refine_axioms_unsatcore = true;
  bool refine_reduce_axioms = true;
  bool refine_reuse_axioms = true;
  int refine_rational_approx = 0;
  int refine_trig_initial_precision = 1;
  int refine_exp_initial_precision = 1;
  // The rounds of one refinement check (0: no bound); reaching it leaves
  // the proof without an answer.
  int refine_max_iterations = 500;
  // Fraction bits of the points of tangent and secant lemmas: an argument
  // value with a longer denominator is truncated toward zero to this many
  // bits (0: the exact value).
  int refine_point_bits = 32;
  // Bits of a model value the refinement reads (numerator and denominator)
  // beyond which the proof ends without an answer (0: no bound). Values that
  // grow without limit (a product of state variables) double their length
  // from frame to frame, and every check after 1024 bits costs seconds more
  // than the last.
  int refine_max_number_bits = 1024;
  // Lemmas one refinement check may hold (0: no bound); past it the proof
  // ends without an answer. The check of a counterexample of length k
  // holds the lemmas learnt so far at each of its k steps: on a model whose
  // abstract counterexamples keep growing, each check takes about twice as
  // long as the one before once it holds some fifteen hundred.
  int refine_max_lemmas = 1500;
};

} // namespace qrx::ic3
