// The table of IC3's statistics.
#include "tenic3/ic3/IC3Stats.h"

#include "tenic3/options/Options.h"

#include <cmath>

namespace tenic3 {

namespace {

// One entry's value: a count, or a time or mean printed with three decimals.
struct StatValue {
  // Tells append_stats which of the two numbers to read; count() and real() leave the other one at
  // zero.
  bool real;
  double time;
  unsigned long long count;
};

StatValue count(unsigned long long n) {
  return {false, 0, n};
}
StatValue real(double x) {
  return {true, x, 0};
}

// A field's value: signed counters print as the unsigned numbers they are.
StatValue value_of(double x) {
  return real(x);
}
// The cast to unsigned comes before the widening to 64 bits, so a counter holding -1 prints as
// 4294967295 and not as 18446744073709551615.
StatValue value_of(int n) {
  return count(static_cast<unsigned>(n));
}
StatValue value_of(unsigned n) {
  return count(n);
}
StatValue value_of(std::uint64_t n) {
  return count(n);
}

// What an entry's value is read from.
struct StatSource {
  const IC3Stats& st;
  // Both numbers are handed in by append_stats: the call count already converted to unsigned, and
  // the liveness bound, which is no field of IC3Stats.
  unsigned calls;
  unsigned klive_k;

  // The mean per SAT query, rounded up.
  StatValue avg(std::uint64_t total) const {
    // The division is done in floating point so that ceil has a fraction to round: 10 conflicts
    // over 4 calls give 2.5 and print as 3. With zero calls the result could not be converted to
    // an integer, so a row that uses this must set after_calls.
    return count(static_cast<std::uint64_t>(std::ceil(static_cast<double>(total) / calls)));
  }
};

// An entry needs all of its groups shown (and, with `after_calls`, at
// least one SAT query).
struct StatRow {
  const char* name;
  // A bit set of IC3Stats::Group values; 0 means the entry does not depend on options.
  unsigned needs;
  bool after_calls;
  // A plain function pointer, so a lambda in the table can't capture anything and must take all it
  // needs from the StatSource.
  StatValue (*value)(const StatSource&);
};

// The entry of one field.
template <auto F> StatValue field(const StatSource& s) {
  // F is a pointer to a member, and the member's type picks the value_of overload. Changing a
  // field from an integer type to double therefore also changes how its row prints.
  return value_of(s.st.*F);
}

using S = IC3Stats;
// Rows print in the order they stand here, so moving one changes the output.
const StatRow kRows[] = {
    {"live_reached_k", S::LIVENESS, false, [](const StatSource& s) { return count(s.klive_k); }},
    {"num_solve_calls", 0, false, [](const StatSource& s) { return count(s.calls); }},
    {"num_solve_sat_calls", 0, false, field<&S::num_sat_calls_sat>},
    {"num_solve_unsat_calls", 0, false,
     [](const StatSource& s) { return count(static_cast<unsigned>(s.st.decision_samples)); }},
    {"num_solve_approx_calls", S::APPROX, true, field<&S::num_sat_calls_approx>},
    {"num_solve_approx_unsat_calls", S::APPROX, true, field<&S::num_sat_calls_approx_unsat>},
    {"num_solve_conflicts", 0, true, field<&S::sat_conflicts>},
    {"num_solve_decisions", 0, true, field<&S::sat_decisions>},
    {"num_solve_propagations", 0, true, field<&S::sat_propagations>},
    {"avg_solve_conflicts", 0, true, [](const StatSource& s) { return s.avg(s.st.sat_conflicts); }},
    {"avg_solve_decisions", 0, true, [](const StatSource& s) { return s.avg(s.st.sat_decisions); }},
    {"avg_solve_propagations", 0, true,
     [](const StatSource& s) { return s.avg(s.st.sat_propagations); }},
    {"avg_solve_unsat_decisions", S::APPROX, true, field<&S::decision_mean>},
    {"stddev_solve_unsat_decisions", S::APPROX, true,
     [](const StatSource& s) {
       // Sample standard deviation from the sum of squared deviations. Below three samples the
       // divisor is 1, which avoids dividing by zero at n = 1 and the unsigned wrap of n - 1 at n
       // = 0. With 5 samples and a sum of 16 the result is sqrt(16 / 4) = 2.
       const std::uint64_t n = s.st.decision_samples;
       const double d = n < 3 ? 1.0 : static_cast<double>(n - 1);
       return real(std::sqrt(s.st.decision_m2 / d));
     }},
    {"num_added_cubes", 0, false, field<&S::num_added_cubes>},
    {"num_subsumed_cubes", 0, false, field<&S::num_subsumed_cubes>},
    {"num_mic_down_calls", S::MIC, false, field<&S::num_mic_down_calls>},
    {"num_mic_down_good", S::MIC, false, field<&S::num_mic_down_good>},
    {"num_mic_up_calls", S::MIC | S::MIC_UP, false, field<&S::num_mic_up_calls>},
    {"num_mic_up_good", S::MIC | S::MIC_UP, false, field<&S::num_mic_up_good>},
    {"num_mic_abort", S::MIC | S::MIC_DOWN, false, field<&S::num_mic_abort>},
    {"num_added_ctgs", S::MIC | S::MIC_CTG, false, field<&S::num_added_ctgs>},
    {"num_indgen_predict_calls", S::PREDICT, false, field<&S::num_indgen_predict_calls>},
    {"num_indgen_predict_good", S::PREDICT, false, field<&S::num_indgen_predict_good>},
    {"num_gc_frame", 0, false, field<&S::num_gc_frame>},
    {"num_reset", 0, false, field<&S::num_reset_trans>},
    {"num_try_blocking", 0, false, field<&S::num_try_blocking>},
    {"get_bad_cube_time", 0, false, field<&S::get_bad_cube_time>},
    {"rec_block_cube_time", 0, false, field<&S::rec_block_cube_time>},
    {"propagate_forward_time", 0, false, field<&S::propagate_forward_time>},
    {"generalize_model_time", 0, false, field<&S::generalize_model_time>},
    {"generalize_and_push_time", 0, false, field<&S::generalize_and_push_time>},
    {"mic_up_time", S::MIC | S::MIC_UP, false, field<&S::mic_up_time>},
    {"ctg_time", S::MIC | S::MIC_CTG, false, field<&S::ctg_time>},
    {"indgen_predict_time", S::PREDICT, false, field<&S::indgen_predict_time>},
    {"try_blocking_time", 0, false, field<&S::try_blocking_time>},
    {"reset_time", 0, false, field<&S::reset_trans_time>},
    {"clausify_time", 0, false, field<&S::clausify_time>},
    {"preprocess_time", S::PREPROC, false, field<&S::preproc_time>},
    {"set_sat_relevant_time", S::RELEVANT, false, field<&S::relevant_time>},
    {"solve_time", 0, false, field<&S::sat_time>},
    {"solve_sat_time", 0, false, field<&S::sat_time_sat>},
    {"solve_unsat_time", 0, false, field<&S::sat_time_unsat>},
    {"prove_time", 0, false, field<&S::prove_time>},
    {"memory_used_mb", 0, false,
     [](const StatSource&) { return count(get_mem_used_bytes() >> 20); }},
};

} // namespace

// Each bit follows its own option, so MIC_UP can be set while MIC is not. The table settles such
// combinations by naming both bits in the rows that depend on both.
unsigned IC3Stats::shown_by(const Options& o, bool liveness) {
  unsigned shown = liveness ? static_cast<unsigned>(LIVENESS) : 0u;
  if (o.ic3_sat_approx != 0) shown |= APPROX;
  if (o.ic3_indgen_mic) shown |= MIC;
  if (o.ic3_indgen_mic_up != 0) shown |= MIC_UP;
  if (o.ic3_indgen_mic_down > 0) shown |= MIC_DOWN;
  if (o.ic3_indgen_mic_ctg) shown |= MIC_CTG;
  if (o.ic3_indgen_predict) shown |= PREDICT;
  if (o.sat_preproc) shown |= PREPROC;
  if (o.ic3_sat_relevant) shown |= RELEVANT;
  return shown;
}

void IC3Stats::append_stats(Stats& out, unsigned shown, unsigned klive_k) const {
  // The source refers to this object and lives only for this call; its call count serves both the
  // after_calls test and the averages.
  const StatSource source{*this, static_cast<unsigned>(num_sat_calls), klive_k};
  for (const StatRow& row : kRows) {
    // A row is skipped when a bit it needs is absent from shown. MIC | MIC_UP is 12: with shown =
    // 4, 12 & ~4 leaves 8 and the row is dropped, while shown = 12 leaves 0 and it stays. The call
    // test must come before row.value runs, since avg divides by the count.
    if ((row.needs & ~shown) != 0 || (row.after_calls && source.calls == 0)) continue;
    const StatValue v = row.value(source);
    if (v.real)
      add_stat(out, row.name, v.time);
    else
      add_stat(out, row.name, v.count);
  }
}

// Sums field by field. A field without a line here, such as relevant_time or the prediction
// counters, keeps this object's own value, so a new statistic is merged only once it is added to
// the list.
void IC3Stats::add_counts(const IC3Stats& o) {
  num_sat_calls += o.num_sat_calls;
  num_sat_calls_sat += o.num_sat_calls_sat;
  num_sat_calls_approx += o.num_sat_calls_approx;
  num_sat_calls_approx_unsat += o.num_sat_calls_approx_unsat;
  num_reset_trans += o.num_reset_trans;
  // Totals are merged and the averages are derived when printing: 10 conflicts in 2 calls plus 2
  // conflicts in 4 calls give 12 / 6 = 2.
  sat_conflicts += o.sat_conflicts;
  sat_decisions += o.sat_decisions;
  sat_propagations += o.sat_propagations;
  sat_time += o.sat_time;
  sat_time_sat += o.sat_time_sat;
  sat_time_unsat += o.sat_time_unsat;
  reset_trans_time += o.reset_trans_time;
  clausify_time += o.clausify_time;
  preproc_time += o.preproc_time;
  // Also the source of the num_solve_unsat_calls row, which has no counter of its own.
  decision_samples += o.decision_samples;
  num_added_cubes += o.num_added_cubes;
  num_subsumed_cubes += o.num_subsumed_cubes;
  num_gc_frame += o.num_gc_frame;
  num_try_blocking += o.num_try_blocking;
  get_bad_cube_time += o.get_bad_cube_time;
  rec_block_cube_time += o.rec_block_cube_time;
  generalize_model_time += o.generalize_model_time;
  generalize_and_push_time += o.generalize_and_push_time;
  propagate_forward_time += o.propagate_forward_time;
  try_blocking_time += o.try_blocking_time;
  prove_time += o.prove_time;
  num_added_ctgs += o.num_added_ctgs;
  num_mic_down_calls += o.num_mic_down_calls;
  num_mic_down_good += o.num_mic_down_good;
  num_mic_up_calls += o.num_mic_up_calls;
  num_mic_up_good += o.num_mic_up_good;
  num_mic_abort += o.num_mic_abort;
  ctg_time += o.ctg_time;
  mic_up_time += o.mic_up_time;
}

} // namespace tenic3
