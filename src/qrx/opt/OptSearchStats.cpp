/*
 * Splits a search's processor time into consecutive phases and copies the solver's counters at the
 * start, at satisfiable steps and at the end.
 */
#include "qrx/opt/OptSearchStats.h"

#include "qrx/infrastructure/os.h"

namespace qrx::opt {

void OptSearchStats::reset(const DpllSolver* dpll) {
  *this = OptSearchStats();
  // Has to follow the assignment above, which clears dpll_ too.
  dpll_ = dpll;
}

DpllSolver::Stats OptSearchStats::snapshot() const {
  return dpll_ != nullptr ? dpll_->get_stats() : DpllSolver::Stats();
}

void OptSearchStats::search_start() {
  start_ = snapshot();
  start_time_ = get_cpu_time_sec();
}

void OptSearchStats::search_is_sat(bool first) {
  const double d = get_cpu_time_sec() - start_time_;
  if (first)
    time_sat_ = d;
  else
    time_optimization_ = d - time_sat_;
  current_ = snapshot();
}

// Without a satisfiable step, the whole elapsed time counts as certification.
void OptSearchStats::search_end() {
  time_certification_ = get_cpu_time_sec() - start_time_ - time_optimization_ - time_sat_;
  memory_ = get_mem_used_bytes();
  current_ = snapshot();
}

double OptSearchStats::get_time_since_start() const {
  return get_cpu_time_sec() - start_time_;
}

} // namespace qrx::opt
