/*
 * Searches for the optimum of a bit-vector cost by narrowing an exact integer interval. Each step
 * asks for a cost better than the last optimum or than a pivot inside the interval; a satisfiable
 * answer moves the bound on the side of the goal and extends the history of optima. The interval
 * starts at the objective's sentinels, which mark a bound as unknown and do not fit the cost's
 * width, so they need separate treatment wherever a bound becomes a term. Work and gain are
 * recorded for each kind of step, and the choice between linear and binary steps rests on them.
 */
#include "qrx/opt/BvOptSearch.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/opt/OptEnvironment.h"

namespace qrx::opt {

BvOptSearch::BvOptSearch(OptEnvironment* env, BvObjective* objective)
    : ValueOptSearch(env, objective), objective_bv_(objective) {
  init_bv();
}

void BvOptSearch::reset() {
  OptSearch::reset();
  init_bv();
}

// Restores the starting state for the constructor and reset. The sentinels are read first because
// the bounds and worst() depend on them, and the error comes last because it is computed from the
// bounds.
void BvOptSearch::init_bv() {
  objective_bv_ = static_cast<BvObjective*>(objective_);
  is_signed_ = objective_bv_->is_signed;
  width_ = objective_bv_->width;
  lower_sentinel_ = objective_bv_->lower;
  upper_sentinel_ = objective_bv_->upper;
  const auto& dp = config_->optimization.dpll;
  pivot_ratio_ = dp.opt_dpll_bin_ratio;
  // The ratio is measured from the end the search moves towards. With 1/4 over 0 to 100,
  // minimising puts the pivot at 25 and maximising at 75.
  if (maximizing()) pivot_ratio_ = QNumber(1) - pivot_ratio_;
  abs_threshold_ = dp.opt_dpll_abs_threshold;
  // A threshold of zero or less switches the early stop off.
  abs_threshold_set_ = QNumber(0) < abs_threshold_;
  linear_gain_ = binary_gain_ = pruned_range_ = QNumber(0);
  // The costs start at 1 because the adaptive heuristic divides by them.
  binary_cost_ = linear_cost_ = 1;
  last_work_count_ = 0;
  lower_bound_ = lower_sentinel_;
  upper_bound_ = upper_sentinel_;
  candidate_ = opt_value_ = pivot_ = worst();
  history_.clear();
  update_error();
}

bool BvOptSearch::theory_solver_enabled() const {
  return config_->theory.bv.enabled;
}

// Done when a solution exists and the bounds have met or crossed, or when the remaining interval
// is within the absolute threshold.
bool BvOptSearch::has_reached_goal() const {
  return (has_solution() && !(lower_bound_ < upper_bound_)) || abs_threshold_condition();
}

bool BvOptSearch::abs_threshold_condition() const {
  return abs_threshold_set_ && has_solution() && !(abs_threshold_ < error_);
}

void BvOptSearch::search_start() {
  do_search_start();
  // The work counter is cumulative, so its value here is the baseline for the cost of the first
  // step.
  last_work_count_ = dpll_->get_optimization_work_count();
  if (verbose_) log_search_start();
}

// Falls back to a linear step when no pivot lies strictly between the bounds.
int BvOptSearch::search_propose_next_step() {
  if (linear_step_required()) return LINEAR;
  return compute_pivot() ? BINARY : LINEAR;
}

// Asks for linear steps until two have succeeded, then for binary ones until one has; after that
// the better gain per unit of work wins, ties going to linear. Binary steps are also credited with
// half of the range they pruned. Linear gain 10 at cost 5 gives 2; binary gain 6 and pruned range
// 8 at cost 4 give 1.5 + 1 = 2.5, so a binary step follows.
bool BvOptSearch::adaptive_heuristic_requires_linear_step() {
  if (stats_.get_sat_lin_search_steps() < 2) return true;
  if (!stats_.has_sat_binary_step()) return false;
  const QNumber lin = linear_gain_ / QNumber(static_cast<long>(linear_cost_));
  const QNumber bin =
      binary_gain_ / QNumber(static_cast<long>(binary_cost_)) +
      QNumber(1) / QNumber(2) * (pruned_range_ / QNumber(static_cast<long>(binary_cost_)));
  return !(lin < bin);
}

// Sentinels are moved inwards by one so that the pivot is a value of the type. For an unsigned
// 4-bit cost with unknown bounds (-1 and 16) and ratio 1/2, the midpoint of 0 and 15 is 7.5;
// minimising rounds up to 8 and maximising down to 7, so either way the better half has eight
// values. Bounds 5 and 6 leave no pivot: minimising rounds 5.5 to 6, which is not below the upper
// bound.
bool BvOptSearch::compute_pivot() {
  QNumber lo = lower_bound_, hi = upper_bound_;
  if (lo == lower_sentinel_) lo += QNumber(1);
  if (hi == upper_sentinel_) hi -= QNumber(1);
  QNumber p = pivot_ratio_ * hi + (QNumber(1) - pivot_ratio_) * lo;
  if (!p.is_integer()) p = minimizing() ? QNumber::floor(p) + QNumber(1) : QNumber::floor(p);
  if (lower_bound_ < p && p < upper_bound_) {
    pivot_ = p;
    return true;
  }
  pivot_ = worst();
  return false;
}

void BvOptSearch::add_pruned_range(bool upper) {
  pruned_range_ += upper ? upper_bound_ - pivot_ : pivot_ - lower_bound_;
}

// Accepts a candidate in [lower, upper) when minimising or (lower, upper] when maximising. An
// absent candidate equals worst() and so fails the test. An accepted step returns the caller's
// flag, so with flag false the result does not tell whether a step was taken.
bool BvOptSearch::search_step_sat(bool flag) {
  QNumber gain(1);
  if (minimizing()) {
    if (!(!(candidate_ < lower_bound_) && candidate_ < upper_bound_)) {
      candidate_optimum_discard();
      return false;
    }
    // Without an earlier bound there is no distance to measure, and the gain stays 1.
    if (!(upper_bound_ == upper_sentinel_)) gain = upper_bound_ - candidate_;
  } else if (maximizing()) {
    if (!(lower_bound_ < candidate_ && !(upper_bound_ < candidate_))) {
      candidate_optimum_discard();
      return false;
    }
    if (!(lower_bound_ == lower_sentinel_)) gain = candidate_ - lower_bound_;
  }
  do_search_step_sat();
  const std::uint64_t w = dpll_->get_optimization_work_count();
  if (step_kind_ == LINEAR) {
    if (stats_.get_sat_search_steps() > 1) {
      linear_cost_ += w - last_work_count_;
      linear_gain_ += gain;
    }
  } else if (step_kind_ == BINARY) {
    binary_cost_ += w - last_work_count_;
    binary_gain_ += gain;
  }
  last_work_count_ = w;
  // Copied before the discard below, which sets the candidate back to worst().
  opt_value_ = candidate_;
  history_.push_back(opt_value_);
  candidate_optimum_discard();
  if (verbose_) log_search_step_sat();
  if (maximizing()) {
    lower_bound_ = opt_value_;
    if (verbose_) log_update_lower_bound();
  } else if (minimizing()) {
    upper_bound_ = opt_value_;
    if (verbose_) log_update_upper_bound();
  }
  store_model(flag);
  // The threshold test reads error_, so it is refreshed from the new bound before termination is
  // checked.
  update_error();
  do_check_termination();
  return flag;
}

// Reads the value with the objective's signedness: 4-bit 1111 becomes 15 unsigned or -1 signed. A
// null term or one that does not convert to a numeral leaves the candidate number unchanged.
void BvOptSearch::candidate_optimum_store(const Term_* t) {
  OptSearch::candidate_optimum_store();
  if (t == nullptr) return;
  const Term_* n = is_signed_ ? tm_->make_int_from_sbv(t) : tm_->make_int_from_ubv(t);
  QNumber v;
  if (tm_->is_number(n->get_symbol(), &v)) candidate_ = v;
}

void BvOptSearch::candidate_optimum_discard() {
  OptSearch::candidate_optimum_discard();
  candidate_ = worst();
}

// ---------------------------------------------------------------------------
// Values

bool BvOptSearch::value_is_minus_inf(int code) const {
  const QNumber& v = value_of(code);
  // The error is a width of the interval and not a cost, so matching the lower sentinel does not
  // make it infinite.
  return code != ERROR && v == lower_sentinel_;
}

bool BvOptSearch::value_is_plus_inf(int code) const {
  return value_of(code) == upper_sentinel_;
}

bool BvOptSearch::value_is_unbounded(int code) const {
  value_of(code);
  return value_is_minus_inf(code) || value_is_plus_inf(code);
}

bool BvOptSearch::value_is_strict(int code) const {
  value_of(code);
  return false;
}

int BvOptSearch::value_get_epsilon(int code) const {
  value_of(code);
  return 0;
}

const Term_* BvOptSearch::make_bv_number(const QNumber& n, unsigned width) {
  return tm_->make_int_to_bv(width, tm_->make_number(n));
}

// A sentinel needs one bit more than the cost: for unsigned 4-bit, 16 becomes 10000 in five bits.
// The returned term is therefore wider than the cost when the value is infinite.
const Term_* BvOptSearch::value_to_term(int code, const Term_*, const Term_*) {
  const QNumber v = value_of(code);
  if (value_is_minus_inf(code)) return make_bv_number(lower_sentinel_, width_ + 1);
  if (value_is_plus_inf(code)) return make_bv_number(upper_sentinel_, width_ + 1);
  return make_bv_number(v, width_);
}

std::string BvOptSearch::number_to_str(const QNumber& v) {
  if (v == upper_sentinel_) return "oo";
  if (v == lower_sentinel_) return "(- oo)";
  return print(make_bv_number(v, width_));
}

std::string BvOptSearch::value_to_str(int code) {
  return number_to_str(value_of(code));
}

// ---------------------------------------------------------------------------
// Constraints on the cost

const Term_* BvOptSearch::make_bv_lt(const Term_* a, const Term_* b) {
  return is_signed_ ? tm_->make_bv_slt(a, b) : tm_->make_bv_ult(a, b);
}

const Term_* BvOptSearch::make_bv_le(const Term_* a, const Term_* b) {
  return is_signed_ ? tm_->make_bv_sle(a, b) : tm_->make_bv_ule(a, b);
}

const Term_* BvOptSearch::make_equal(const Term_* t) {
  return tm_->make_equal(t, objective_bv_->cost);
}

// Strictly better, so a cost equal to t does not qualify; make_not_better_than is its exact
// complement. Null if the objective is neither minimised nor maximised.
const Term_* BvOptSearch::make_better_than(const Term_* t) {
  const Term_* c = objective_bv_->cost;
  if (minimizing()) return make_bv_lt(c, t);
  if (maximizing()) return make_bv_lt(t, c);
  return nullptr;
}

const Term_* BvOptSearch::make_not_better_than(const Term_* t) {
  const Term_* c = objective_bv_->cost;
  if (minimizing()) return make_bv_le(t, c);
  if (maximizing()) return make_bv_le(c, t);
  return nullptr;
}

const Term_* BvOptSearch::make_worse_than(const Term_* t) {
  const Term_* c = objective_bv_->cost;
  if (minimizing()) return make_bv_lt(t, c);
  if (maximizing()) return make_bv_lt(c, t);
  return nullptr;
}

const Term_* BvOptSearch::make_not_worse_than(const Term_* t) {
  const Term_* c = objective_bv_->cost;
  if (minimizing()) return make_bv_le(c, t);
  if (maximizing()) return make_bv_le(t, c);
  return nullptr;
}

// v has to be a value of the type, since a sentinel does not fit in width_ bits.
const Term_* BvOptSearch::make_better_than(const QNumber& v) {
  return make_better_than(make_bv_number(v, width_));
}

// Needs one recorded optimum, or two when flag is set, which selects the one before the latest.
const Term_* BvOptSearch::make_better_than_optvalue(bool flag) {
  const std::size_t n = history_.size();
  return make_better_than(history_[flag ? n - 2 : n - 1]);
}

// Without flag, pivot_ must come from a compute_pivot that returned true; after a failure it holds
// a sentinel.
const Term_* BvOptSearch::make_better_than_pivot(bool flag) {
  if (flag) return tm_->get_true_term();
  return make_better_than(pivot_);
}

} // namespace qrx::opt
