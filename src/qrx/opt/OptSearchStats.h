// What one optimum search measured: its steps, the CDCL work it caused and
// the processor time spent finding a first model, improving it and proving
// the optimum. The step heuristics of the searches read it.
#pragma once

#include "qrx/dpll/DpllSolver.h"

#include <cstdint>

namespace qrx::opt {

// The calls have an order: reset() attaches the solver, search_start() takes the baseline,
// search_is_sat() follows each satisfiable step, with first true once, and search_end() closes the
// account. The counter getters do not read the solver; they show what the latest search_is_sat()
// or search_end() copied.
class OptSearchStats {
public:
  OptSearchStats() = default;
  virtual ~OptSearchStats() = default;

  // Zeroes every counter and time; the engine's counters are read from now.
  void reset(const DpllSolver* dpll);

  // Sets the baseline that the delta getters and all the times are measured from.
  void search_start();
  // A satisfiable step: the first one sets the time to a first model, later
  // ones the time spent improving it since.
  void search_is_sat(bool first);
  // Charges the time left after the last satisfiable step to certification, so it must run after
  // the final search_is_sat().
  void search_end();
  void linear_step() {
    ++search_steps_;
    ++lin_steps_;
  }
  void binary_step() {
    ++search_steps_;
    ++bin_steps_;
  }
  // Records the outcome of a step that linear_step() has already counted, so search_steps_ stays
  // untouched here.
  void linear_step_sat() { ++sat_lin_steps_; }
  void binary_step_sat() { ++sat_bin_steps_; }

  bool has_sat_linear_step() const { return sat_lin_steps_ != 0; }
  bool has_sat_binary_step() const { return sat_bin_steps_ != 0; }
  std::uint64_t get_search_steps() const { return search_steps_; }
  std::uint64_t get_bin_search_steps() const { return bin_steps_; }
  std::uint64_t get_lin_search_steps() const { return lin_steps_; }
  std::uint64_t get_sat_bin_search_steps() const { return sat_bin_steps_; }
  std::uint64_t get_sat_lin_search_steps() const { return sat_lin_steps_; }
  std::uint64_t get_sat_search_steps() const { return sat_lin_steps_ + sat_bin_steps_; }

  // Totals over the solver's life, including work done before this search; the delta getters below
  // subtract that part.
  std::uint64_t get_restarts() const { return current_.restarts; }
  std::uint64_t get_decisions() const { return current_.decisions; }
  std::uint64_t get_random_decisions() const { return current_.random_decisions; }
  std::uint64_t get_propagations() const { return current_.propagations; }
  std::uint64_t get_theory_propagations() const { return current_.theory_propagations; }
  std::uint64_t get_watch_visits() const { return current_.watched_clauses_visited; }
  std::uint64_t get_binary_watch_visits() const { return current_.binary_watched_clauses_visited; }
  std::uint64_t get_conflicts() const { return current_.conflicts; }
  std::uint64_t get_theory_conflicts() const { return current_.theory_conflicts; }
  // Meaningful once current_ has been refreshed after search_start().
  std::uint64_t get_delta_restarts() const { return current_.restarts - start_.restarts; }
  std::uint64_t get_delta_decisions() const { return current_.decisions - start_.decisions; }
  std::uint64_t get_delta_random_decisions() const {
    return current_.random_decisions - start_.random_decisions;
  }
  std::uint64_t get_delta_propagations() const {
    return current_.propagations - start_.propagations;
  }
  std::uint64_t get_delta_theory_propagations() const {
    return current_.theory_propagations - start_.theory_propagations;
  }
  std::uint64_t get_delta_watch_visits() const {
    return current_.watched_clauses_visited - start_.watched_clauses_visited;
  }
  std::uint64_t get_delta_binary_watch_visits() const {
    return current_.binary_watched_clauses_visited - start_.binary_watched_clauses_visited;
  }
  std::uint64_t get_delta_conflicts() const { return current_.conflicts - start_.conflicts; }
  std::uint64_t get_delta_theory_conflicts() const {
    return current_.theory_conflicts - start_.theory_conflicts;
  }

  // Reads the clock at the call, unlike the phase times below, which stand still between events.
  double get_time_since_start() const;
  double get_time_sat() const { return time_sat_; }
  double get_time_optimization() const { return time_optimization_; }
  double get_time_certification() const { return time_certification_; }
  // Equals the time from start to end once search_end() has run; before that it stops at the last
  // satisfiable step.
  double get_time_global() const { return time_sat_ + time_optimization_ + time_certification_; }
  double get_mb_memory() const { return static_cast<double>(memory_) / (1024.0 * 1024.0); }

private:
  DpllSolver::Stats snapshot() const;

  DpllSolver::Stats start_;
  DpllSolver::Stats current_;
  double start_time_ = 0;
  // For a start at 10 s, models at 12, 15 and 19 s and the end at 24 s, time_sat_ is 2,
  // time_optimization_ is overwritten from 3 to 7, and time_certification_ is 24 - 10 - 7 - 2 = 5.
  double time_sat_ = 0;
  double time_optimization_ = 0;
  double time_certification_ = 0;
  std::uint64_t search_steps_ = 0;
  std::uint64_t bin_steps_ = 0;
  std::uint64_t lin_steps_ = 0;
  std::uint64_t sat_bin_steps_ = 0;
  std::uint64_t sat_lin_steps_ = 0;
  // In bytes, and 0 until search_end() samples it.
  std::uint64_t memory_ = 0;
  // Not owned; while it is null, snapshots are default-constructed counters.
  const DpllSolver* dpll_ = nullptr;
};

} // namespace qrx::opt
