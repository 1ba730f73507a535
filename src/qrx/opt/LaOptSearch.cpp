/*
 * Searches for the optimum of an arithmetic cost by narrowing an interval of values that are
 * infinite or a rational with an infinitesimal part, the delta. search_step_sat checks a stored
 * candidate against the bounds, keeps the model and records the value in the history with a mark
 * telling whether that model witnesses it; only a witnessed value moves a bound. No model can
 * attain an infinite or strict optimum, so passing a large threshold or coming within a small
 * epsilon counts as a witness. The next step asks for a better value than the last one, or than a
 * pivot.
 */
#include "qrx/opt/LaOptSearch.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/opt/OptEnvironment.h"

#include <sstream>

namespace qrx::opt {

using la::DNumber;

namespace {

DNumber rat(const QNumber& q) {
  return DNumber(q, 0);
}

QNumber pow10(int n) {
  // Zero or a negative n leaves the result at 1.
  QNumber r(1);
  for (int i = 0; i < n; ++i)
    r *= QNumber(10);
  return r;
}

} // namespace

LaOptSearch::LaOptSearch(OptEnvironment* env, LaObjective* objective)
    : ValueOptSearch(env, objective), objective_la_(objective) {
  init_la();
}

void LaOptSearch::reset() {
  OptSearch::reset();
  init_la();
}

const DNumber& LaOptSearch::worst() const {
  // The value any model improves on; it doubles as the mark for no optimum, pivot, candidate or
  // nira bound.
  return maximizing() ? DNumber::minus_inf : DNumber::plus_inf;
}

void LaOptSearch::init_la() {
  const auto& dp = config_->optimization.dpll;
  pivot_ratio_ = dp.opt_dpll_bin_ratio;
  abs_threshold_ = rat(dp.opt_dpll_abs_threshold);
  abs_threshold_set_ = abs_threshold_ > DNumber::zero;
  linear_gain_ = binary_gain_ = pruned_range_ = DNumber::zero;
  binary_cost_ = linear_cost_ = 1;
  last_work_count_ = 0;
  objective_la_ = static_cast<LaObjective*>(objective_);
  lower_bound_ = DNumber::minus_inf;
  upper_bound_ = DNumber::plus_inf;
  opt_value_ = pivot_ = candidate_ = nira_bound_ = worst();
  // The ratio weighs the upper bound, so it is mirrored for maximising: over [0, 100] a ratio of
  // 1/4 puts the pivot at 25 when minimising and at 75 when maximising.
  if (maximizing()) pivot_ratio_ = QNumber(1) - pivot_ratio_;
  // Three digits make an unbounded optimum count as witnessed from 1000 on; three epsilon digits
  // likewise give a base step of 1/1000.
  big_value_ = pow10(config_->theory.la.opt_bound_digits);
  model_eps_base_ = QNumber(1) / pow10(config_->theory.la.opt_epsilon_digits);
  history_.clear();
  update_error();
}

void LaOptSearch::update_error() {
  // Equality comes first so that two equal infinities give zero, and the subtraction is reached
  // only with both sides bounded.
  if (upper_bound_ == lower_bound_)
    error_ = DNumber::zero;
  else if (!is_bounded())
    error_ = DNumber::plus_inf;
  else
    error_ = upper_bound_ - lower_bound_;
}

bool LaOptSearch::theory_solver_enabled() const {
  const auto& th = config_->theory;
  return th.la.enabled && th.la.laz_enabled && (internal_ || th.na.enabled);
}

bool LaOptSearch::has_reached_goal() const {
  return (has_solution() && upper_bound_ <= lower_bound_) || abs_threshold_condition();
}

bool LaOptSearch::abs_threshold_condition() const {
  return abs_threshold_set_ && has_solution() && error_ <= abs_threshold_;
}

bool LaOptSearch::int_objective() const {
  return TermManager::type_of(objective_la_->term) == tm_->get_int_type();
}

// ---------------------------------------------------------------------------
// Steps

void LaOptSearch::search_start() {
  do_search_start();
  last_work_count_ = dpll_->get_optimization_work_count();
  if (verbose_) log_search_start();
}

int LaOptSearch::search_propose_next_step() {
  const bool linear = linear_step_required();
  // This call has already set the pivot when it returns true, so compute_pivot must not run after
  // it and overwrite that pivot.
  if (nira_requires_binary_step()) return BINARY;
  if (linear) return LINEAR;
  return compute_pivot() ? BINARY : LINEAR;
}

bool LaOptSearch::adaptive_heuristic_requires_linear_step() {
  if (stats_.get_sat_lin_search_steps() < 2) return true;
  if (!stats_.has_sat_binary_step()) return false;
  // Gains are compared per unit of work, and half the pruned range counts for integer objectives
  // only. With linear 6/3 = 2, binary 4/4 = 1 and a pruned range of 12 over cost 4, an integer
  // objective scores 1 + 1.5 = 2.5 and goes binary, while a real one stays linear.
  const QNumber lin = linear_gain_.rational() / QNumber(static_cast<long>(linear_cost_));
  QNumber bin = binary_gain_.rational() / QNumber(static_cast<long>(binary_cost_));
  if (int_objective())
    bin += QNumber(1) / QNumber(2) *
           (pruned_range_.rational() / QNumber(static_cast<long>(binary_cost_)));
  return !(bin > lin);
}

bool LaOptSearch::nira_requires_binary_step() {
  const DNumber& b = nira_bound_;
  // An infinite value means that no bound is pending.
  if (b.is_infinite()) return false;
  if (maximizing()) {
    if (is_upper_bounded() && b >= upper_bound_) return false;
    if (b == opt_value_) return false;
    // A bound just below the proven upper one, such as 5 - delta under 5, is no usable pivot as
    // the pivot must be a plain rational. With lower bound 4.5 and base 1/1000 the pivot becomes 5
    // - 0.0005 = 4.9995.
    if (b.delta().sign() < 0 && is_upper_bounded() && upper_bound_.rational() == b.rational()) {
      pivot_ = upper_bound_ - get_scaled_model_eps(lower_bound_, upper_bound_);
      return true;
    }
    pivot_ = b;
    return true;
  }
  if (minimizing()) {
    if (is_lower_bounded() && lower_bound_ >= b) return false;
    if (b == opt_value_) return false;
    // Mirror case for minimising: the pivot goes a scaled epsilon above the proven lower bound.
    if (b.delta().sign() > 0 && is_lower_bounded() && lower_bound_.rational() == b.rational()) {
      pivot_ = lower_bound_ + get_scaled_model_eps(lower_bound_, upper_bound_);
      return true;
    }
    pivot_ = b;
    return true;
  }
  return false;
}

bool LaOptSearch::compute_pivot() {
  // A strict or an unbounded optimum has no pivot: what it needs is a model
  // that witnesses it, which the linear step asks for. (A pivot below an
  // unwitnessed ±∞ is always satisfiable and never narrows the interval.)
  if (opt_value_.is_infinite() || opt_value_.delta().sign() != 0) {
    pivot_ = worst();
    return false;
  }
  QNumber h;
  if (is_bounded()) {
    // A fractional pivot of an integer objective is rounded to the side that loses no integer:
    // from 2.5, minimising takes 3 and asks for a cost below 3, maximising takes 2 and asks for
    // one above 2.
    h = pivot_ratio_ * upper_bound_.rational() +
        (QNumber(1) - pivot_ratio_) * lower_bound_.rational();
    if (!h.is_integer() && int_objective())
      h = minimizing() ? QNumber::floor(h) + QNumber(1) : QNumber::floor(h);
  } else if (lower_bound_ < DNumber::zero && DNumber::zero < upper_bound_) {
    // With a side still open, the sign of the optimum is settled first.
    h = QNumber(0);
  } else if (is_lower_bounded()) {
    // Towards an open side the pivot grows tenfold per step, 7 giving 70 and then 700; zero would
    // stay put, so it becomes 1, or -1 in the downward case.
    h = QNumber(10) * lower_bound_.rational();
    if (h.sign() == 0) h = QNumber(1);
  } else {
    h = QNumber(10) * upper_bound_.rational();
    if (h.sign() == 0) h = QNumber(-1);
  }
  const DNumber p = rat(h);
  // A pivot on or outside a bound would not split the interval, so the caller falls back to a
  // linear step.
  if (p <= lower_bound_ || p >= upper_bound_) {
    pivot_ = worst();
    return false;
  }
  pivot_ = p;
  return true;
}

void LaOptSearch::add_pruned_range(bool upper) {
  // An open side gives up nothing that can be counted.
  if (upper && is_upper_bounded()) pruned_range_ += upper_bound_ - pivot_;
  if (!upper && is_lower_bounded()) pruned_range_ += pivot_ - lower_bound_;
}

bool LaOptSearch::search_step_sat(bool flag) {
  const bool no_better =
      maximizing() ? candidate_ <= opt_value_ : minimizing() && candidate_ >= opt_value_;
  // The last recorded value still lacks a witness and this model brings nothing better, so the
  // model is tried as the witness of that old value.
  if (search_was_sat() && !history_.empty() && !history_.back().second && no_better) {
    candidate_optimum_discard();
    // Stored before the check, which reads the stored model.
    store_model(flag);
    if (!check_model_is_good_for(opt_value_)) return flag;
    // The same value enters the history again, now as witnessed, and only at this point may the
    // bound move to it.
    history_.emplace_back(opt_value_, true);
    if (minimizing()) {
      upper_bound_ = opt_value_;
      if (verbose_) log_update_upper_bound();
    } else if (maximizing()) {
      lower_bound_ = opt_value_;
      if (verbose_) log_update_lower_bound();
    }
    update_error();
    do_check_termination();
    shift_linear_literal();
    return flag;
  }
  // A gain of one stands in when an infinite end leaves the improvement without a size.
  DNumber gain = rat(QNumber(1));
  if (minimizing()) {
    // The improving side is strict and the proven side is not: a cost equal to the lower bound is
    // welcome, one equal to the upper bound is no progress.
    if (!(lower_bound_ <= candidate_ && candidate_ < upper_bound_)) {
      candidate_optimum_discard();
      return false;
    }
    if (!upper_bound_.is_infinite() && !candidate_.is_infinite()) gain = upper_bound_ - candidate_;
  } else if (maximizing()) {
    if (!(lower_bound_ < candidate_ && candidate_ <= upper_bound_)) {
      candidate_optimum_discard();
      return false;
    }
    if (!lower_bound_.is_infinite() && !candidate_.is_infinite()) gain = candidate_ - lower_bound_;
  }
  do_search_step_sat();
  const std::uint64_t w = dpll_->get_optimization_work_count();
  if (step_kind_ == LINEAR) {
    // The first satisfiable step had no value to improve on and is left out of the linear
    // statistics.
    if (stats_.get_sat_search_steps() > 1) {
      linear_cost_ += w - last_work_count_;
      linear_gain_ += gain;
    }
  } else if (step_kind_ == BINARY) {
    binary_cost_ += w - last_work_count_;
    binary_gain_ += gain;
  }
  last_work_count_ = w;
  // The model has to be in place before check_model_is_good_for reads it two lines below.
  store_model(flag);
  opt_value_ = candidate_;
  const bool good = check_model_is_good_for(opt_value_);
  history_.emplace_back(opt_value_, good);
  candidate_optimum_discard();
  if (verbose_) log_search_step_sat();
  // An unwitnessed value leaves both bounds alone; make_better_than_optvalue then asks for a model
  // that comes close enough to it.
  if (good) {
    if (maximizing()) {
      lower_bound_ = opt_value_;
      if (verbose_) log_update_lower_bound();
    } else if (minimizing()) {
      upper_bound_ = opt_value_;
      if (verbose_) log_update_upper_bound();
    }
    update_error();
    do_check_termination();
  }
  return flag;
}

QNumber LaOptSearch::term_value(const Term_* t) const {
  QNumber q(0);
  // A null term or one that is no numeral has value zero.
  if (t != nullptr && !tm_->is_number(t->get_symbol(), &q)) q = QNumber(0);
  return q;
}

bool LaOptSearch::check_model_is_good_for(const DNumber& v) const {
  bool inf = false, strict = false;
  if (maximizing()) {
    inf = v == DNumber::plus_inf;
    strict = !v.is_infinite() && v.delta().sign() < 0;
  } else if (minimizing()) {
    inf = v == DNumber::minus_inf;
    strict = !v.is_infinite() && v.delta().sign() > 0;
  }
  // A finite value without a delta on the improving side needs no further witness.
  if (!inf && !strict) return true;
  const QNumber m =
      model_ != nullptr ? term_value(model_->get_value(objective_la_->term)) : QNumber(0);
  if (inf) return minimizing() ? m <= -big_value_ : m >= big_value_;
  // For an optimum of 2 + delta with upper bound 3 and base 1/1000, a model value up to 2.001 is
  // accepted.
  if (minimizing()) return m <= v.rational() + get_scaled_model_eps(v, upper_bound_).rational();
  return m >= v.rational() - get_scaled_model_eps(lower_bound_, v).rational();
}

DNumber LaOptSearch::get_scaled_model_eps(const DNumber& a, const DNumber& b) const {
  QNumber e = model_eps_base_;
  if (!a.is_infinite() && !b.is_infinite()) {
    const QNumber d = b.rational() - a.rational();
    // In an interval shorter than one the epsilon shrinks with it, so that it stays small against
    // the interval: length 0.2 and base 1/1000 give 0.0002.
    if (d < QNumber(1)) e = d * model_eps_base_;
  }
  return rat(e);
}

bool LaOptSearch::search_should_continue() const {
  if (!started_) return false;
  if (status_ == UNKNOWN) return true;
  if (status_ != SAT_PARTIAL) return false;
  // A limit of zero means none. Once the limit is used up, the search goes on only while its
  // current value has no witness.
  if (sat_step_limit_ != 0 &&
      stats_.get_sat_search_steps() - sat_steps_at_limit_ >= sat_step_limit_)
    return !check_model_is_good_for(opt_value_);
  return true;
}

void LaOptSearch::candidate_optimum_store(const DNumber& v, int source) {
  OptSearch::candidate_optimum_store();
  switch (source) {
  case SOURCE_ENGINE:
    candidate_ = v;
    // A value from the engine replaces any pending nira bound.
    nira_bound_ = worst();
    break;
  case SOURCE_LA_MODEL:
    // A model's value replaces only a finite candidate; an infinite one, which includes the state
    // after a discard, is kept.
    if (candidate_.is_infinite()) break;
    [[fallthrough]];
  case SOURCE_BOUND:
    candidate_ = v;
    if (!internal_) uflira_optimum_store();
    break;
  case SOURCE_PLAIN:
    candidate_ = v;
    break;
  default:
    break;
  }
}

void LaOptSearch::candidate_optimum_store(const Term_* value, int source) {
  // Without a term the candidate stays as it was.
  if (value == nullptr) return;
  candidate_optimum_store(rat(term_value(value)), source);
}

void LaOptSearch::candidate_optimum_discard() {
  OptSearch::candidate_optimum_discard();
  candidate_ = worst();
}

// ---------------------------------------------------------------------------
// Values

bool LaOptSearch::value_is_unbounded(int code) const {
  return value_of(code).is_infinite();
}

bool LaOptSearch::value_is_minus_inf(int code) const {
  const DNumber& v = value_of(code);
  return code != ERROR && v == DNumber::minus_inf;
}

bool LaOptSearch::value_is_plus_inf(int code) const {
  return value_of(code) == DNumber::plus_inf;
}

int LaOptSearch::value_get_epsilon(int code) const {
  const DNumber& v = value_of(code);
  return v.is_infinite() ? 0 : v.delta().sign();
}

const Term_* LaOptSearch::value_to_term(int code, const Term_* inf, const Term_* eps) {
  const DNumber v = value_of(code);
  const Term_* minus_one = tm_->make_number(QNumber(-1));
  // A bound, or an optimum without a model, is built from the number itself; below this branch the
  // model's cost value takes part.
  if (code != OPTIMUM || model_ == nullptr) {
    if (v.is_infinite()) {
      const bool minus = v == DNumber::minus_inf;
      if (inf == nullptr) return tm_->make_number(minus ? -big_value_ : big_value_);
      return minus ? tm_->make_times(inf, minus_one) : inf;
    }
    const QNumber& r = v.rational();
    const int s = v.delta().sign();
    if (s != 0) {
      if (eps != nullptr)
        return tm_->make_plus(tm_->make_number(r), s < 0 ? tm_->make_times(eps, minus_one) : eps);
      // Without an eps term the delta becomes a concrete scaled epsilon on the matching side.
      const QNumber e = get_scaled_model_eps(lower_bound_, upper_bound_).rational();
      return tm_->make_number(s < 0 ? r - e : r + e);
    }
    return tm_->make_number(r);
  }
  const Term_* w = model_->get_value(objective_la_->cost);
  const QNumber l = term_value(w);
  if (v.is_infinite()) {
    if (inf == nullptr) return w;
    QNumber m;
    if (tm_->is_number(inf->get_symbol(), &m)) {
      if (m.sign() < 0) throw Exception("inf cannot be a negative value");
      // The value further out wins: with inf 1000, a model cost of 500 yields inf and one of 1500
      // yields the cost itself.
      if (v == DNumber::plus_inf) return l < m ? inf : w;
      return -m < l ? tm_->make_number(-m) : w;
    }
    return v == DNumber::minus_inf ? tm_->make_times(inf, minus_one) : inf;
  }
  const int s = v.delta().sign();
  if (s != 0) {
    if (eps == nullptr) return w;
    const QNumber& r = v.rational();
    QNumber m;
    if (tm_->is_number(eps->get_symbol(), &m)) {
      if (m.sign() < 0) throw Exception("eps cannot be a negative value");
      const QNumber b = s >= 0 ? r + m : r - m;
      // The value nearer the strict optimum wins: for 2 + delta and eps 0.01, a model cost of 2.5
      // yields 2.01, while 2.001 is returned unchanged.
      if (s >= 0) return b < l ? tm_->make_number(b) : w;
      return l < b ? tm_->make_number(b) : w;
    }
    return tm_->make_plus(tm_->make_number(r), s < 0 ? tm_->make_times(eps, minus_one) : eps);
  }
  return w;
}

std::string LaOptSearch::number_to_str(const DNumber& v) {
  if (v == DNumber::plus_inf) return "oo";
  if (v == DNumber::minus_inf) return "(- oo)";
  const std::string atom = print(tm_->make_number(v.rational()));
  const int s = v.delta().sign();
  if (s == 0) return atom;
  // For example, 5 - delta prints as (+ 5 (- epsilon)).
  return "(+ " + atom + " " + (s > 0 ? "epsilon" : "(- epsilon)") + ")";
}

std::string LaOptSearch::value_to_str(int code) {
  return number_to_str(value_of(code));
}

// ---------------------------------------------------------------------------
// Constraints on the cost

const Term_* LaOptSearch::make_equal(const Term_* t) {
  return tm_->make_equal(t, objective_la_->cost);
}

const Term_* LaOptSearch::make_better_than(const Term_* t) {
  const Term_* c = objective_la_->cost;
  // Strict comparisons are negated non-strict ones: cost < t is written as not (t <= cost).
  if (minimizing()) return tm_->make_not(tm_->make_leq(t, c));
  if (maximizing()) return tm_->make_not(tm_->make_leq(c, t));
  return nullptr;
}

const Term_* LaOptSearch::make_not_better_than(const Term_* t) {
  const Term_* c = objective_la_->cost;
  if (minimizing()) return tm_->make_leq(t, c);
  if (maximizing()) return tm_->make_leq(c, t);
  return nullptr;
}

const Term_* LaOptSearch::make_worse_than(const Term_* t) {
  const Term_* c = objective_la_->cost;
  if (minimizing()) return tm_->make_not(tm_->make_leq(c, t));
  if (maximizing()) return tm_->make_not(tm_->make_leq(t, c));
  return nullptr;
}

const Term_* LaOptSearch::make_not_worse_than(const Term_* t) {
  const Term_* c = objective_la_->cost;
  if (minimizing()) return tm_->make_leq(c, t);
  if (maximizing()) return tm_->make_leq(t, c);
  return nullptr;
}

const Term_* LaOptSearch::make_better_than(const DNumber& v) {
  const Term_* c = objective_la_->cost;
  const Term_* n = tm_->make_number(v.rational());
  const int k = v.delta().sign();
  // Beating 2 + delta while minimising means cost <= 2, whereas beating plain 2 means cost < 2;
  // maximising mirrors this for a negative delta.
  if (minimizing()) return k > 0 ? tm_->make_leq(c, n) : tm_->make_not(tm_->make_leq(n, c));
  if (maximizing()) return k < 0 ? tm_->make_leq(n, c) : tm_->make_not(tm_->make_leq(c, n));
  return nullptr;
}

const Term_* LaOptSearch::make_better_than_optvalue(bool flag) {
  const std::size_t n = history_.size();
  // flag selects the entry before the last, which requires two entries; otherwise one is enough.
  const std::size_t i = flag ? n - 2 : n - 1;
  const DNumber v = history_[i].first;
  if (history_[i].second) return make_better_than(v);
  if (maximizing()) {
    // The delta of -1 turns the constraint into cost >= the large value, exactly what
    // check_model_is_good_for accepts as a witness.
    if (v.is_infinite()) return make_better_than(DNumber(big_value_, -1));
    // The negative delta of v survives the subtraction, so 5 - delta with epsilon 0.001 asks for
    // cost >= 4.999, again matching the witness check.
    return make_better_than(v - get_scaled_model_eps(lower_bound_, v));
  }
  if (minimizing()) {
    if (v.is_infinite()) return make_better_than(DNumber(-big_value_, 1));
    return make_better_than(v + get_scaled_model_eps(v, upper_bound_));
  }
  return tm_->get_true_term();
}

const Term_* LaOptSearch::make_better_than_pivot(bool flag) {
  if (!flag) return make_better_than(pivot_);
  const QNumber& p = pivot_.rational();
  if (p.is_integer()) return tm_->get_true_term();
  // Moves a fractional pivot to the integer that excludes no integer cost: 2.5 becomes 2 when
  // maximising and 3 when minimising. An integral pivot has nothing to tighten, hence the true
  // term above.
  const QNumber q = maximizing() ? QNumber::floor(p) : QNumber::floor(p) + QNumber(1);
  return make_better_than(rat(q));
}

} // namespace qrx::opt
