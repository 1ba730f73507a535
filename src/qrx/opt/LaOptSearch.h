// The optimum search of an integer or real objective. It keeps an interval
// [lower, upper] known to hold the optimum and narrows it with linear steps
// (any model strictly better than the best so far) and binary steps (a
// model better than a pivot inside the interval). Values are
// delta-rationals: a strict optimum is r + δ, an unbounded one ±∞; since
// no model attains such a value, each accepted value records whether its
// model witnesses it closely enough.
#pragma once

#include "qrx/la/DNumber.h"
#include "qrx/opt/ValueOptSearch.h"

#include <utility>
#include <vector>

namespace qrx::opt {

class LaOptSearch : public ValueOptSearch<la::DNumber> {
public:
  // Where a candidate value comes from: the engines (0), an outside bound
  // producer (1, 3) or the linear-arithmetic solver's model (2).
  enum ValueSource { SOURCE_ENGINE = 0, SOURCE_BOUND = 1, SOURCE_LA_MODEL = 2, SOURCE_PLAIN = 3 };

  LaOptSearch(OptEnvironment* env, LaObjective* objective);

  void reset() override;
  bool search_should_continue() const override;
  bool theory_solver_enabled() const override;
  void search_start() override;
  int search_propose_next_step() override;
  bool search_step_sat(bool flag) override;
  bool is_lower_bounded() const override { return !(lower_bound_ == la::DNumber::minus_inf); }
  bool is_upper_bounded() const override { return !(upper_bound_ == la::DNumber::plus_inf); }
  void candidate_optimum_store(const Term_* value) override {
    candidate_optimum_store(value, SOURCE_ENGINE);
  }
  using OptSearch::candidate_optimum_store;
  void candidate_optimum_store(const la::DNumber& v) { candidate_optimum_store(v, SOURCE_ENGINE); }
  void candidate_optimum_store(const Term_* value, int source);
  void candidate_optimum_store(const la::DNumber& v, int source);
  void candidate_optimum_discard() override;
  bool value_is_unbounded(int code) const override;
  bool value_is_minus_inf(int code) const override;
  bool value_is_plus_inf(int code) const override;
  bool value_is_strict(int code) const override { return value_get_epsilon(code) != 0; }
  int value_get_epsilon(int code) const override;
  const Term_* value_to_term(int code, const Term_* inf, const Term_* eps) override;
  std::string value_to_str(int code) override;
  const Term_* make_equal(const Term_* t) override;
  const Term_* make_worse_than(const Term_* t) override;
  const Term_* make_not_worse_than(const Term_* t) override;
  const Term_* make_better_than(const Term_* t) override;
  const Term_* make_not_better_than(const Term_* t) override;
  const Term_* make_better_than(const la::DNumber& v);

  LaObjective* get_objective() const { return objective_la_; }
  bool candidate_optimum_is_unbounded() const { return candidate_.is_infinite(); }
  void uflira_optimum_store() { nira_bound_ = candidate_; }
  bool nira_requires_binary_step();
  // Whether the stored model witnesses v within the tolerance.
  bool check_model_is_good_for(const la::DNumber& v) const;
  // The tolerance of a strict value between a and b (delta part 0).
  la::DNumber get_scaled_model_eps(const la::DNumber& a, const la::DNumber& b) const;
  // The magnitude that stands for an infinite value in models and terms.
  const QNumber& get_big_value() const { return big_value_; }

protected:
  bool compute_pivot() override;
  bool has_solution() const override { return !history_.empty(); }
  bool has_reached_goal() const override;
  bool abs_threshold_condition() const override;
  const Term_* make_better_than_optvalue(bool flag) override;
  const Term_* make_better_than_pivot(bool flag) override;
  bool adaptive_heuristic_requires_linear_step() override;
  std::string log_additional_info() const override { return internal_ ? "[internal] " : ""; }

private:
  void init_la();
  void update_error() override;
  void add_pruned_range(bool upper) override;
  // The worst value of the goal: +∞ when minimising, −∞ when maximising.
  const la::DNumber& worst() const;
  QNumber term_value(const Term_* value_term) const;
  std::string number_to_str(const la::DNumber& v);
  bool int_objective() const;

  std::vector<std::pair<la::DNumber, bool>> history_;
  QNumber pivot_ratio_;
  QNumber big_value_;
  QNumber model_eps_base_;
  bool internal_ = false;
  la::DNumber nira_bound_;
  LaObjective* objective_la_;
};

} // namespace qrx::opt
