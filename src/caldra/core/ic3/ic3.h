// The IC3 front ends' package: the option records of the AIG engine library
// (Ic3Tenic3Opts) and of the SMT IC3 engine (Ic3Qrxic3Opts) with their
// invariant and LTL defaults, the package's start and stop (the option
// "ic3.portfolio_exe") and the verdict printer of the IC3 commands.
//
//   Ic3Qrxic3Opts opts;
//   Ic3_qrxic3_opts_init_invar(&opts, env);   // then overwrite single fields
//   opts.max_frames = 20;
//   Ic3_smt_check_invar_properties(env, props, &opts);
//   for (Prop_ptr p : props) Ic3_print_verification_result(env, p);
//
// Both records are plain values owned by the caller; `algorithm` is not
// owned by the record.
#pragma once

#include "tessel/core/prob/prop/Prop.h"

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct Ic3Tenic3Opts {
  bool counter_examples; // build a counterexample trace
  int preprocessing;     // 0, 1 or 2
  bool generalization;   // clause generalisation
  int max_solvers;       // SAT solvers for the frames
  int unroll;            // property unrolling steps
  int verbosity;         // the engine gets max(verbosity, 1) - 1
  bool ltl;              // checked as liveness; the witness starts with a loop index
  bool abstraction;      // abstraction IC3
  bool klive_use_bmc;    // k-liveness complemented with BMC
  bool live_constraints; // extract liveness stabilising constraints
  int live_candidates;   // candidates for the extraction
  int klive_max_k;       // bound of k-liveness, when positive
  int live_algorithm;    // 0 liveness-to-safety, 1 k-liveness, 2 rlive
  const char* algorithm; // explicit engine algorithm, or null; not owned
  int bound;             // IC3 bound, when positive
  bool portfolio;        // use the external portfolio executable
};

// The frames of an SMT IC3 LTL check that check_ltlspec_ic3 runs when -k
// names no bound: an infinite-state run that never repeats a state (an
// unbounded counter against G F x = 3) gives no lasso, and the search went
// on without end; reaching the bound answers unknown ("Maximum bound
// reached").
constexpr int IC3_SMT_LTL_DEFAULT_MAX_FRAMES = 50;

// The bound of k-liveness of an SMT IC3 LTL check that check_ltlspec_ic3
// runs when -l names no bound: on variables whose values grow without limit
// each frame costs more than the last, and the frame bound above was not
// reached in reasonable time; reaching it answers unknown ("exceeded maximum
// K for K-liveness").
constexpr int IC3_SMT_LTL_DEFAULT_KLIVE_MAX_K = 10;

struct Ic3Qrxic3Opts {
  bool counter_examples;     // build a counterexample trace
  int verbosity;             // engine verbosity - 1 when positive; statistics when positive
  int max_frames;            // "ic3core.max_frames" (0: no bound)
  int klive_max_k;           // "live.klive_max_k" (0: no bound)
  int bmc_max_k;             // "bmc.max_k" (0: no bound)
  bool use_bmc;              // LTL runs in engine mode 4
  bool abstraction;          // mode 1 instead of 0; waives the theory check
  bool ltl_infinite_traces;  // LTL as liveness over infinite traces, else finite traces
  bool klive_use_bmc;        // "live.klive_use_bmc"
  bool portfolio;            // use the external portfolio executable
  bool abstract_bool_vars;   // "ic3ipa.abstract_bool_vars"
  bool add_initial_reset;    // "ic3ipa.add_initial_reset"
  bool make_simple_property; // "ic3ipa.make_simple_property"
  bool l2s;                  // "live.mode" "1" (liveness-to-safety), else "2"
};

// Registers (quits: unregisters) the option "ic3.portfolio_exe", default "".
void Ic3_init(TesselEnv_ptr env);
void Ic3_quit(TesselEnv_ptr env);

// The defaults; counter_examples from the option counter_examples.
void Ic3_tenic3_opts_init_invar(Ic3Tenic3Opts* opts, TesselEnv_ptr env);
void Ic3_tenic3_opts_init_ltl(Ic3Tenic3Opts* opts, TesselEnv_ptr env);
void Ic3_qrxic3_opts_init_invar(Ic3Qrxic3Opts* opts, TesselEnv_ptr env);
void Ic3_qrxic3_opts_init_ltl(Ic3Qrxic3Opts* opts, TesselEnv_ptr env);

// "-- " and the property, then its verdict (with the attached trace shown
// by the default plugin) on the output stream; 0, or 1 for a property that
// is neither an INVARSPEC nor an LTLSPEC.
int Ic3_print_verification_result(TesselEnv_ptr env, Prop_ptr prop);
