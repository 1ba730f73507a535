/*
 * Searches for the optimum of a floating-point cost by shrinking an interval of bounds held in the
 * objective's own format. A stored candidate is judged by search_step_sat, which rejects it or
 * records it and moves the bound it improves; the next step then starts from the last recorded
 * value or from a pivot inside the interval. NaN marks a missing bound, candidate or pivot, and
 * since IEEE comparisons with NaN are false, several tests are phrased so that a missing bound
 * rejects nothing.
 */
#include "qrx/opt/FpOptSearch.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/opt/OptEnvironment.h"

namespace qrx::opt {

namespace {

// The left operand is taken by value, so the compound assignment works on a copy and the caller's
// bound or gain stays unchanged.
IEEEFloat add(IEEEFloat a, const IEEEFloat& b) {
  return a += b;
}
IEEEFloat sub(IEEEFloat a, const IEEEFloat& b) {
  return a -= b;
}
IEEEFloat mul(IEEEFloat a, const IEEEFloat& b) {
  return a *= b;
}
IEEEFloat div(IEEEFloat a, const IEEEFloat& b) {
  return a /= b;
}

} // namespace

FpOptSearch::FpOptSearch(OptEnvironment* env, FpObjective* objective)
    : ValueOptSearch(env, objective), objective_fp_(objective) {
  init_fp();
}

void FpOptSearch::reset() {
  OptSearch::reset();
  init_fp();
}

IEEEFloat FpOptSearch::convert(const QNumber& q) const {
  return IEEEFloat::from_number(q, format_, IEEEFloat::ROUND_NEAREST_EVEN);
}

void FpOptSearch::init_fp() {
  objective_fp_ = static_cast<FpObjective*>(objective_);
  // The format must be set before the first call of convert, which rounds into it.
  format_ = objective_fp_->format;
  lowest_ = objective_fp_->lowest;
  highest_ = objective_fp_->highest;
  zero_ = convert(QNumber(0));
  one_ = convert(QNumber(1));
  nan_ = zero_;
  nan_.self_nan();
  const auto& dp = config_->optimization.dpll;
  // The ratio weighs the upper bound, so maximising takes its complement to keep the pivot equally
  // far from the side being improved: over [0, 8] a ratio of 0.25 gives pivot 2 when minimising
  // and 6 when maximising.
  pivot_ratio_ = convert(maximizing() ? QNumber(1) - dp.opt_dpll_bin_ratio : dp.opt_dpll_bin_ratio);
  abs_threshold_ = convert(dp.opt_dpll_abs_threshold);
  abs_threshold_set_ = zero_ < abs_threshold_;
  linear_gain_ = binary_gain_ = pruned_range_ = zero_;
  // Costs start at one because the adaptive heuristic divides by them.
  binary_cost_ = linear_cost_ = 1;
  last_work_count_ = 0;
  // Only the side the objective moves towards starts with a bound, the extreme of the format; the
  // opposite one stays NaN until a model supplies a value.
  lower_bound_ = maximizing() ? nan_ : lowest_;
  upper_bound_ = minimizing() ? nan_ : highest_;
  if (!minimizing() && !maximizing()) lower_bound_ = upper_bound_ = nan_;
  candidate_ = opt_value_ = pivot_ = nan_;
  history_.clear();
  update_error();
}

void FpOptSearch::update_error() {
  // Equal bounds are answered before subtracting, since the difference of two equal infinities is
  // NaN.
  if (lower_bound_.is_nan() || upper_bound_.is_nan())
    error_ = nan_;
  else if (lower_bound_ == upper_bound_)
    error_ = zero_;
  else
    error_ = sub(upper_bound_, lower_bound_);
}

bool FpOptSearch::theory_solver_enabled() const {
  return config_->theory.fp.enabled;
}

bool FpOptSearch::is_lower_bounded() const {
  // When minimising, an infinite lower bound is no more than the starting extreme and does not
  // count; when maximising, the lower bound comes from a model, so even an infinity counts.
  if (minimizing()) return !lower_bound_.is_nan() && !(lower_bound_.is_inf());
  if (maximizing()) return !lower_bound_.is_nan();
  return false;
}

bool FpOptSearch::is_upper_bounded() const {
  if (maximizing()) return !upper_bound_.is_nan() && !upper_bound_.is_inf();
  if (minimizing()) return !upper_bound_.is_nan();
  return false;
}

bool FpOptSearch::has_reached_goal() const {
  return (has_solution() && upper_bound_ <= lower_bound_) || abs_threshold_condition();
}

bool FpOptSearch::abs_threshold_condition() const {
  return abs_threshold_set_ && has_solution() && error_ <= abs_threshold_;
}

void FpOptSearch::search_start() {
  do_search_start();
  // Baseline of the work counter, from which search_step_sat charges the first step.
  last_work_count_ = dpll_->get_optimization_work_count();
  if (verbose_) log_search_start();
}

int FpOptSearch::search_propose_next_step() {
  if (linear_step_required()) return LINEAR;
  return compute_pivot() ? BINARY : LINEAR;
}

bool FpOptSearch::adaptive_heuristic_requires_linear_step() {
  // Two satisfiable linear steps and then one binary step are wanted before the rates can be
  // compared. After that the better gain per unit of work wins, with half the pruned range
  // credited to binary steps: linear 6/3 = 2 beats binary 4/4 plus half of 4/4, which is 1.5.
  if (stats_.get_sat_lin_search_steps() < 2) return true;
  if (!stats_.has_sat_binary_step()) return false;
  const IEEEFloat lin_cost = convert(QNumber(static_cast<long>(linear_cost_)));
  const IEEEFloat bin_cost = convert(QNumber(static_cast<long>(binary_cost_)));
  const IEEEFloat lin = div(linear_gain_, lin_cost);
  const IEEEFloat bin = add(div(binary_gain_, bin_cost),
                            mul(convert(QNumber(1) / QNumber(2)), div(pruned_range_, bin_cost)));
  return bin <= lin;
}

bool FpOptSearch::compute_pivot() {
  if (!has_solution() && (lower_bound_.is_nan() || upper_bound_.is_nan() ||
                          (lower_bound_.is_inf() && !lower_bound_.get_sign()) ||
                          (upper_bound_.is_inf() && upper_bound_.get_sign()))) {
    pivot_ = nan_;
    return false;
  }
  IEEEFloat lo = lower_bound_.is_nan() ? lowest_ : lower_bound_;
  IEEEFloat hi = upper_bound_.is_nan() ? highest_ : upper_bound_;
  // Infinite ends move one value inwards, because a weighted sum with an infinity would be
  // infinite or NaN.
  if (lo.is_inf() && lo.get_sign()) lo.next_representable(true);
  if (hi.is_inf() && !hi.get_sign()) hi.next_representable(false);
  const IEEEFloat p = add(mul(pivot_ratio_, hi), mul(sub(one_, pivot_ratio_), lo));
  // The sum is rounded, so between neighbouring floats it can land on a bound; the caller then
  // takes a linear step. The negated comparisons let a NaN bound pass.
  if (!(p <= lower_bound_) && !(upper_bound_ <= p)) {
    pivot_ = p;
    return true;
  }
  pivot_ = nan_;
  return false;
}

void FpOptSearch::add_pruned_range(bool upper) {
  // A missing or infinite bound gives up one unit.
  const IEEEFloat& b = upper ? upper_bound_ : lower_bound_;
  // With bounds 2 and 10 and pivot 4, pruning the upper part adds 6 and pruning the lower part
  // adds 2.
  pruned_range_ = add(pruned_range_, b.is_nan() || b.is_inf() ? one_
                                     : upper                  ? sub(upper_bound_, pivot_)
                                                              : sub(pivot_, lower_bound_));
}

bool FpOptSearch::search_step_sat(bool flag) {
  const bool is_value = !candidate_.is_nan();
  IEEEFloat gain = one_;
  bool rejected = false;
  if (is_value) {
    if (minimizing()) {
      // A value must strictly improve on the upper bound and respect the lower one. While the
      // upper bound is NaN its comparison is false, so the first value gets in.
      rejected = upper_bound_ <= candidate_ || candidate_ < lower_bound_;
      if (!upper_bound_.is_inf() && !upper_bound_.is_nan() && !candidate_.is_inf())
        gain = sub(upper_bound_, candidate_);
    } else if (maximizing()) {
      rejected = upper_bound_ < candidate_ || candidate_ <= lower_bound_;
      if (!lower_bound_.is_inf() && !lower_bound_.is_nan() && !candidate_.is_inf())
        gain = sub(candidate_, lower_bound_);
    }
  } else {
    // A NaN value is accepted only as the very first model.
    rejected = has_solution();
  }
  if (rejected) {
    candidate_optimum_discard();
    return false;
  }
  do_search_step_sat();
  const std::uint64_t w = dpll_->get_optimization_work_count();
  if (step_kind_ == LINEAR) {
    // The first satisfiable step is not charged to linear steps, as it had no earlier value to
    // improve on.
    if (stats_.get_sat_search_steps() > 1) {
      linear_cost_ += w - last_work_count_;
      linear_gain_ = add(linear_gain_, gain);
    }
  } else if (step_kind_ == BINARY) {
    binary_cost_ += w - last_work_count_;
    binary_gain_ = add(binary_gain_, gain);
  }
  last_work_count_ = w;
  // Copied before the discard below, which sets the candidate back to NaN.
  opt_value_ = candidate_;
  history_.push_back(opt_value_);
  candidate_optimum_discard();
  if (verbose_) log_search_step_sat();
  if (is_value) {
    if (maximizing()) {
      lower_bound_ = opt_value_;
      if (verbose_) log_update_lower_bound();
    } else if (minimizing()) {
      upper_bound_ = opt_value_;
      if (verbose_) log_update_upper_bound();
    }
  }
  store_model(flag);
  if (is_value) {
    // The error is refreshed first because the threshold condition reads it.
    update_error();
    do_check_termination();
  }
  return flag;
}

void FpOptSearch::candidate_optimum_store(const Term_* t) {
  OptSearch::candidate_optimum_store();
  QNumber bits(0);
  // A null term or one that is no numeral is read as the zero pattern, which is +0.
  if (t == nullptr || !tm_->is_number(t->get_symbol(), &bits)) bits = QNumber(0);
  candidate_ = IEEEFloat::from_bits(bits, format_);
}

void FpOptSearch::candidate_optimum_discard() {
  OptSearch::candidate_optimum_discard();
  candidate_ = nan_;
}

// ---------------------------------------------------------------------------
// Values

bool FpOptSearch::value_is_unbounded(int code) const {
  return value_of(code).is_inf();
}

bool FpOptSearch::value_is_minus_inf(int code) const {
  const IEEEFloat& v = value_of(code);
  return code != ERROR && v == lowest_;
}

bool FpOptSearch::value_is_plus_inf(int code) const {
  return value_of(code) == highest_;
}

bool FpOptSearch::value_is_strict(int code) const {
  value_of(code);
  // A format has finitely many values, so an optimum is attained and needs no epsilon.
  return false;
}

int FpOptSearch::value_get_epsilon(int code) const {
  value_of(code);
  return 0;
}

const Term_* FpOptSearch::make_fp_number(const IEEEFloat& v, IEEEFloat::format f) {
  return tm_->make_fp_bits_number(v.get_bits(), f.exponent_width, f.mantissa_width);
}

const Term_* FpOptSearch::value_to_term(int code, const Term_*, const Term_*) {
  return make_fp_number(value_of(code), format_);
}

std::string FpOptSearch::ieeefloat_to_str(const IEEEFloat& v) {
  return print(make_fp_number(v, format_));
}

std::string FpOptSearch::value_to_str(int code) {
  return ieeefloat_to_str(value_of(code));
}

// ---------------------------------------------------------------------------
// Constraints on the cost

bool FpOptSearch::is_nan_numeral(const Term_* t) const {
  QNumber bits;
  if (!tm_->is_number(t->get_symbol(), &bits)) return false;
  if (!tm_->is_fp_type(TermManager::type_of(t))) return false;
  return IEEEFloat::from_bits(bits, format_).is_nan();
}

const Term_* FpOptSearch::make_equal(const Term_* t) {
  return tm_->make_equal(t, objective_fp_->cost);
}

const Term_* FpOptSearch::make_better_than(const Term_* t) {
  const Term_* c = objective_fp_->cost;
  // An ordering against NaN would never hold, so equality is used instead: every cost other than
  // NaN is better than NaN, and by the same reading nothing is worse.
  if (is_nan_numeral(t)) return tm_->make_not(tm_->make_equal(t, c));
  if (minimizing()) return make_fp_lt(c, t);
  if (maximizing()) return make_fp_lt(t, c);
  return nullptr;
}

const Term_* FpOptSearch::make_not_better_than(const Term_* t) {
  const Term_* c = objective_fp_->cost;
  if (is_nan_numeral(t)) return tm_->make_equal(t, c);
  if (minimizing()) return make_fp_le(t, c);
  if (maximizing()) return make_fp_le(c, t);
  return nullptr;
}

const Term_* FpOptSearch::make_worse_than(const Term_* t) {
  const Term_* c = objective_fp_->cost;
  if (is_nan_numeral(t)) return tm_->get_false_term();
  if (minimizing()) return make_fp_lt(t, c);
  if (maximizing()) return make_fp_lt(c, t);
  return nullptr;
}

const Term_* FpOptSearch::make_not_worse_than(const Term_* t) {
  const Term_* c = objective_fp_->cost;
  if (is_nan_numeral(t)) return tm_->get_true_term();
  if (minimizing()) return make_fp_le(c, t);
  if (maximizing()) return make_fp_le(t, c);
  return nullptr;
}

const Term_* FpOptSearch::make_better_than(const IEEEFloat& v) {
  return make_better_than(make_fp_number(v, format_));
}

const Term_* FpOptSearch::make_better_than_optvalue(bool flag) {
  // The history needs one entry, or two when flag asks for the value before the last.
  const std::size_t n = history_.size();
  return make_better_than(history_[flag ? n - 2 : n - 1]);
}

const Term_* FpOptSearch::make_better_than_pivot(bool flag) {
  if (flag) return tm_->get_true_term();
  return make_better_than(pivot_);
}

} // namespace qrx::opt
