// The statistics of an IC3 run: counters and CPU times of the SAT queries,
// the contexts, blocking, the main loop, the generalisers and lemma
// prediction, printed in one fixed order from one table of names.
//
//   tenic3::IC3Stats st;
//   ++st.num_sat_calls;
//   tenic3::Stats out;
//   st.append_stats(out, tenic3::IC3Stats::shown_by(options, false), 0);
#pragma once

#include "tenic3/utils/Utils.h"

#include <cstdint>

namespace tenic3 {

class Options;

struct IC3Stats {
  // The groups of statistics that are printed only under some options (a
  // bit set; every other entry is always printed).
  enum Group : unsigned {
    LIVENESS = 1,  // a liveness property, through the k-liveness counter
    APPROX = 2,    // -ic3-sat-approx
    MIC = 4,       // -ic3-indgen-mic
    MIC_UP = 8,    // -ic3-indgen-mic-up not 0
    MIC_DOWN = 16, // -ic3-indgen-mic-down above 0
    MIC_CTG = 32,  // -ic3-indgen-mic-ctg
    PREDICT = 64,  // -ic3-indgen-predict
    PREPROC = 128, // -sat-preproc
    RELEVANT = 256 // -ic3-sat-relevant
  };
  // The groups the options switch on (LIVENESS when `liveness`).
  static unsigned shown_by(const Options& options, bool liveness);

  // Appends the statistics of the shown groups in their fixed order; the
  // averages of the SAT queries only after at least one query. `klive_k` is
  // the k-liveness bound reached.
  void append_stats(Stats& out, unsigned shown, unsigned klive_k) const;
  // Adds the counters and times of another run to these (those that the
  // runs of the parametric engine sum).
  void add_counts(const IC3Stats& other);

  // The SAT queries and the contexts.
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
  // Blocking and the main loop.
  unsigned num_added_cubes = 0, num_subsumed_cubes = 0, num_gc_frame = 0, num_try_blocking = 0;
  double get_bad_cube_time = 0, rec_block_cube_time = 0, generalize_model_time = 0,
         generalize_and_push_time = 0, propagate_forward_time = 0, try_blocking_time = 0,
         prove_time = 0;
  // The generalisers.
  unsigned num_added_ctgs = 0, num_mic_down_calls = 0, num_mic_down_good = 0, num_mic_up_calls = 0,
           num_mic_up_good = 0, num_mic_abort = 0;
  double ctg_time = 0, mic_up_time = 0;
  // Lemma prediction.
  unsigned num_indgen_predict_calls = 0, num_indgen_predict_good = 0;
  double indgen_predict_time = 0;
};

} // namespace tenic3
