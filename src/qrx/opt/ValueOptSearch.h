// The part of an optimum search that is the same for every kind of value
// (bit-vector numbers, IEEE floats, delta-rationals): the candidate, the
// optimum found, the bounds and the pivot between them, the figures of the
// adaptive choice of steps, and the two unsatisfiable steps, which move a
// bound the same way whatever the values are. A search over values of V
// derives from ValueOptSearch<V> and supplies the error of its bounds and
// the range an unsatisfiable pivot step gives up; the accessors of the
// values and the bounds are the base's.
//
//   class BvOptSearch : public ValueOptSearch<QNumber> {
//     void update_error() override { error_ = upper_bound_ - lower_bound_; }
//     void add_pruned_range(bool upper) override;
//   };
#pragma once

#include "qrx/opt/OptSearch.h"

#include <cstdint>

namespace qrx::opt {

template <class V> class ValueOptSearch : public OptSearch {
public:
  bool is_bounded() const override { return is_lower_bounded() && is_upper_bounded(); }
  const V& get_opt_value() const { return opt_value_; }
  const V& get_lower_bound() const { return lower_bound_; }
  const V& get_upper_bound() const { return upper_bound_; }
  const V& get_pivot() const { return pivot_; }

  // The pivot is out of reach: the solver work of the step is counted as
  // binary, and the bound being improved moves to the pivot.
  void search_step_unsat_pivot() override {
    do_search_step_unsat_pivot();
    const std::uint64_t w = dpll_->get_optimization_work_count();
    binary_cost_ += w - last_work_count_;
    last_work_count_ = w;
    if (maximizing()) {
      add_pruned_range(true);
      upper_bound_ = pivot_;
      if (verbose_) log_update_upper_bound();
    } else if (minimizing()) {
      add_pruned_range(false);
      lower_bound_ = pivot_;
      if (verbose_) log_update_lower_bound();
    }
    update_error();
    do_check_termination();
  }

  // No better value exists: the bound being improved meets the other one.
  void search_step_unsat() override {
    do_search_step_unsat();
    if (minimizing())
      lower_bound_ = upper_bound_;
    else if (maximizing())
      upper_bound_ = lower_bound_;
    update_error();
    if (verbose_) log_search_step_unsat();
  }

protected:
  ValueOptSearch(OptEnvironment* env, Objective* objective) : OptSearch(env, objective) {}

  bool minimizing() const { return get_objective()->goal == Objective::MINIMIZE; }
  bool maximizing() const { return get_objective()->goal == Objective::MAXIMIZE; }
  // The value of an api_code: the optimum, a bound or the error.
  const V& value_of(int code) const {
    return pick_value(code, opt_value_, lower_bound_, upper_bound_, error_);
  }
  // error_ from the bounds.
  virtual void update_error() = 0;
  // Adds to pruned_range_ the range between the pivot and the upper bound
  // (upper) or the lower bound, before that bound moves to the pivot.
  virtual void add_pruned_range(bool upper) = 0;

  V candidate_;
  V opt_value_;
  V lower_bound_;
  V upper_bound_;
  V pivot_;
  bool abs_threshold_set_ = false;
  V abs_threshold_;
  V error_;
  V linear_gain_;
  V binary_gain_;
  V pruned_range_;
  std::uint64_t binary_cost_ = 1;
  std::uint64_t linear_cost_ = 1;
  std::uint64_t last_work_count_ = 0;
};

} // namespace qrx::opt
