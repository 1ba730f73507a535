// The optimum search of a floating-point objective: the linear-arithmetic
// search's scheme over IEEE values of the objective's format. Pivots and
// gains are computed in that format, so they are rounded themselves; NaN
// stands for a missing value (a NaN bound: no bound on that side yet; a NaN
// candidate: none). A first model whose objective is NaN is still recorded;
// later NaN values never improve on anything.
#pragma once

#include "qrx/opt/ValueOptSearch.h"

#include <vector>

namespace qrx::opt {

class FpOptSearch : public ValueOptSearch<IEEEFloat> {
public:
  FpOptSearch(OptEnvironment* env, FpObjective* objective);

  void reset() override;
  bool theory_solver_enabled() const override;
  void search_start() override;
  int search_propose_next_step() override;
  bool search_step_sat(bool flag) override;
  bool is_lower_bounded() const override;
  bool is_upper_bounded() const override;
  using OptSearch::candidate_optimum_store;
  // The value term is the float's bit pattern.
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
  const Term_* make_better_than(const IEEEFloat& v);

  FpObjective* get_objective() const { return objective_fp_; }
  const IEEEFloat& get_error() const { return error_; }
  std::string ieeefloat_to_str(const IEEEFloat& v);
  const Term_* make_fp_number(const IEEEFloat& v, IEEEFloat::format f);

protected:
  bool compute_pivot() override;
  bool has_solution() const override { return !history_.empty(); }
  bool has_reached_goal() const override;
  bool abs_threshold_condition() const override;
  const Term_* make_better_than_optvalue(bool flag) override;
  const Term_* make_better_than_pivot(bool flag) override;
  bool adaptive_heuristic_requires_linear_step() override;

private:
  void init_fp();
  void update_error() override;
  void add_pruned_range(bool upper) override;
  // A number of the objective's format, rounded to nearest even.
  IEEEFloat convert(const QNumber& q) const;
  // Whether t is a numeral whose pattern is a NaN of the objective's format.
  bool is_nan_numeral(const Term_* t) const;
  const Term_* make_fp_lt(const Term_* a, const Term_* b) { return tm_->make_fp_lt(a, b); }
  const Term_* make_fp_le(const Term_* a, const Term_* b) { return tm_->make_fp_le(a, b); }

  std::vector<IEEEFloat> history_;
  IEEEFloat pivot_ratio_;
  FpObjective* objective_fp_;
  IEEEFloat::format format_;
  IEEEFloat lowest_;
  IEEEFloat highest_;
  IEEEFloat zero_;
  IEEEFloat one_;
  IEEEFloat nan_;
};

} // namespace qrx::opt
