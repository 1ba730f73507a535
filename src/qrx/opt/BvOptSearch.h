// The optimum search of a bit-vector objective read as an unsigned or a
// signed number: the linear-arithmetic search's scheme over exact integers,
// with the objective's sentinels (one beyond each end of the type) standing
// for an unknown bound. A model's value is always attained.
#pragma once

#include "qrx/opt/ValueOptSearch.h"

#include <vector>

namespace qrx::opt {

// The bounds start at the sentinels and close in with the steps. The history gains one entry per
// accepted step and is what tells a search with a solution from one without, even while a bound is
// still unknown.
class BvOptSearch : public ValueOptSearch<QNumber> {
public:
  BvOptSearch(OptEnvironment* env, BvObjective* objective);

  void reset() override;
  bool theory_solver_enabled() const override;
  void search_start() override;
  int search_propose_next_step() override;
  bool search_step_sat(bool flag) override;
  // A bound counts as known once it has left its sentinel, so an objective may be bounded on one
  // side only.
  bool is_lower_bounded() const override { return !(lower_bound_ == lower_sentinel_); }
  bool is_upper_bounded() const override { return !(upper_bound_ == upper_sentinel_); }
  using OptSearch::candidate_optimum_store;
  void candidate_optimum_store(const Term_* value) override;
  void candidate_optimum_discard() override;
  bool value_is_unbounded(int code) const override;
  bool value_is_minus_inf(int code) const override;
  bool value_is_plus_inf(int code) const override;
  bool value_is_strict(int code) const override;
  int value_get_epsilon(int code) const override;
  const Term_* value_to_term(int code, const Term_* inf, const Term_* eps) override;
  std::string value_to_str(int code) override;
  const Term_* make_equal(const Term_* t) override;
  const Term_* make_worse_than(const Term_* t) override;
  const Term_* make_not_worse_than(const Term_* t) override;
  const Term_* make_better_than(const Term_* t) override;
  const Term_* make_not_better_than(const Term_* t) override;
  const Term_* make_better_than(const QNumber& v);

  // Returns the objective with its bit-vector type, giving access to the width, signedness and
  // sentinels.
  BvObjective* get_objective() const { return objective_bv_; }

protected:
  bool compute_pivot() override;
  bool has_solution() const override { return !history_.empty(); }
  bool has_reached_goal() const override;
  bool abs_threshold_condition() const override;
  const Term_* make_better_than_optvalue(bool flag) override;
  const Term_* make_better_than_pivot(bool flag) override;
  bool adaptive_heuristic_requires_linear_step() override;

private:
  void init_bv();
  // Must be called again after a bound changes. With both bounds unknown an unsigned 4-bit
  // objective has error 16 - (-1) = 17.
  void update_error() override { error_ = upper_bound_ - lower_bound_; }
  void add_pruned_range(bool upper) override;
  // The sentinel on the side away from the goal, used as a placeholder that no real value can
  // equal.
  const QNumber& worst() const { return maximizing() ? lower_sentinel_ : upper_sentinel_; }
  std::string number_to_str(const QNumber& v);
  const Term_* make_bv_number(const QNumber& n, unsigned width);
  const Term_* make_bv_lt(const Term_* a, const Term_* b);
  const Term_* make_bv_le(const Term_* a, const Term_* b);

  // Accepted optima, oldest first, each strictly better than the one before.
  std::vector<QNumber> history_;
  // The weight of the upper bound in the pivot, already complemented for maximisation.
  QNumber pivot_ratio_;
  // The same object as the base class's objective_, kept with its derived type.
  BvObjective* objective_bv_;
  bool is_signed_ = false;
  unsigned width_ = 0;
  // Both lie outside the type's range, so they must not be turned into terms of width_ bits.
  QNumber lower_sentinel_;
  QNumber upper_sentinel_;
};

} // namespace qrx::opt
