// The optimum search of one objective: the state machine that the engines
// drive step by step while the CDCL engine finds models. It keeps the best
// value found, the proven bounds, the model of the best value and the
// search statistics. The base holds what all theories share (state, step
// bookkeeping, cached step literals, recording and distribution of models,
// the reference count, the texts); the subclasses supply values, bounds,
// pivots and comparison terms.
//
//   OptSearch* s = factory.make_minimize(x, "", false);  // one reference
//   s->search_start();
//   ... s->candidate_optimum_store(value); s->search_step_sat(false); ...
//   OptSearch::release(s);
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/model/ModelStore.h"
#include "qrx/opt/Objective.h"
#include "qrx/opt/OptSearchStats.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrx {
class DpllSolver;
class Environment;
} // namespace qrx

namespace qrx::opt {

class OptEnvironment;
class OptSearch;

// The user's handler of models found while optimising; the system has no
// implementation of it.
class OptModelFoundHook {
public:
  virtual ~OptModelFoundHook() = default;
  // A Pareto point of the searches [first, last): the model's assignments.
  // True asks for the next point.
  virtual bool operator()(OptSearch* const* first, OptSearch* const* last,
                          ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const = 0;
  // A model recorded by one search.
  virtual void operator()(OptSearch* search) const = 0;
};

class OptSearch {
public:
  enum search_step { LINEAR = 0, BINARY = 1 };
  enum api_code { OPTIMUM = 0, LOWER = 1, UPPER = 2, ERROR = 3 };
  enum status_t { UNKNOWN = 0, SAT_PARTIAL = 1, SAT_APPROX = 2, SAT_OPTIMAL = 3, UNSAT = 4 };

  // Owns the objective.
  OptSearch(OptEnvironment* env, Objective* objective);
  virtual ~OptSearch();
  OptSearch(const OptSearch&) = delete;
  OptSearch& operator=(const OptSearch&) = delete;

  // ---- shared ownership -------------------------------------------------------
  void add_ref() { ++refcount_; }
  // Drops one reference; the last deletes the search. Null is accepted.
  static void release(OptSearch* s) {
    if (s != nullptr && --s->refcount_ == 0) delete s;
  }
  std::uint64_t refcount() const { return refcount_; }

  // ---- state --------------------------------------------------------------------
  virtual void reset();
  static void reset(OptSearch* const* first, OptSearch* const* last);
  virtual bool search_should_start() const { return !started_ && status_ == UNKNOWN; }
  virtual bool search_had_some_progress() const { return status_ >= 1 && status_ <= 4; }
  virtual bool search_was_sat() const { return status_ >= 1 && status_ <= 3; }
  virtual bool search_should_continue() const;
  virtual void search_impose_limit_on_sat_steps(std::uint64_t n);
  virtual bool theory_solver_enabled() const = 0;
  virtual void search_start() = 0;
  virtual int search_propose_next_step() = 0;
  // Records the step (see do_search_step_start) and, when verbose, logs it
  // with its pivot.
  virtual void search_step_start(int kind);
  virtual void search_step_unsat_pivot() = 0;
  virtual void search_step_unsat() = 0;
  virtual bool search_step_sat(bool flag) = 0;
  virtual const Term_* search_get_linear_step_term(bool flag);
  virtual int search_get_linear_step_lit(bool flag);
  virtual const Term_* search_get_binary_step_term(bool flag);
  virtual int search_get_binary_step_lit(bool flag);
  virtual bool is_bounded() const = 0;
  virtual bool is_lower_bounded() const = 0;
  virtual bool is_upper_bounded() const = 0;
  virtual void candidate_optimum_store(const Term_* value) = 0;
  virtual void candidate_optimum_store() { candidate_valid_ = true; }
  virtual bool candidate_optimum_valid() const { return candidate_valid_; }
  virtual void candidate_optimum_discard() { candidate_valid_ = false; }
  virtual bool value_is_unbounded(int code) const = 0;
  virtual bool value_is_minus_inf(int code) const = 0;
  virtual bool value_is_plus_inf(int code) const = 0;
  virtual bool value_is_strict(int code) const = 0;
  virtual int value_get_epsilon(int code) const = 0;
  virtual const Term_* value_to_term(int code, const Term_* inf, const Term_* eps) = 0;
  virtual std::string value_to_str(int code) = 0;
  virtual const Term_* make_equal(const Term_* t) = 0;
  virtual const Term_* make_worse_than(const Term_* t) = 0;
  virtual const Term_* make_not_worse_than(const Term_* t) = 0;
  virtual const Term_* make_better_than(const Term_* t) = 0;
  virtual const Term_* make_not_better_than(const Term_* t) = 0;
  // Hands the value of every search of the range in a model of the current
  // assignment to those it improves (see the source).
  virtual void distribute_modelstore_values(OptSearch* const* first, OptSearch* const* last,
                                            bool fresh, bool skip_self);

  // ---- access -------------------------------------------------------------------
  Objective* get_objective() const { return objective_; }
  // The model of the best value, or null.
  ModelStore* get_model() const { return model_; }
  unsigned get_status() const { return status_; }
  int get_step_kind() const { return step_kind_; }
  const OptSearchStats& get_stats() const { return stats_; }
  void set_partial_model_handler(const OptModelFoundHook* h) { partial_handler_ = h; }
  static void set_partial_model_handler(const OptModelFoundHook* h, OptSearch* const* first,
                                        OptSearch* const* last);
  // Records the model of the current assignment as this search's (fresh:
  // a new model store rather than the environment's current one).
  void store_model(bool fresh);
  // One line: " (term value)", a note and the range (see the source).
  std::string to_str();
  std::string interval_to_str();
  std::string label();
  std::string obj_fun();
  // The CDCL literal of a formula: 2v for its proxy v, 2v + 1 for a
  // negation; -2 for null, true and false.
  int term_to_lit(const Term_* t);

protected:
  virtual bool compute_pivot() = 0;
  virtual bool has_solution() const = 0;
  virtual bool has_reached_goal() const = 0;
  virtual bool abs_threshold_condition() const { return false; }
  virtual const Term_* make_better_than_optvalue(bool flag) = 0;
  virtual const Term_* make_better_than_pivot(bool flag) = 0;
  virtual bool adaptive_heuristic_requires_linear_step() { return true; }
  void log_search_start();
  void log_search_step_start();
  void log_search_step_learn_pivot(const Term_* pivot);
  void log_search_step_unsat();
  void log_search_step_sat();
  void log_search_terminated();
  void log_update_lower_bound();
  void log_update_upper_bound();
  virtual std::string log_additional_info() const { return ""; }

  // The step strategy's rule (opt_dpll_mode): whether the next step must
  // be linear.
  bool linear_step_required();
  void do_search_start();
  void do_search_step_start(int kind);
  void do_search_step_unsat_pivot() { ++unsat_pivots_; }
  void do_search_step_unsat();
  void do_search_step_sat();
  void do_check_termination();
  // The value of an api_code among the four a search keeps; "Unrecognized
  // code value." for any other code.
  template <class V>
  static const V& pick_value(int code, const V& opt, const V& lower, const V& upper,
                             const V& error) {
    switch (code) {
    case OPTIMUM:
      return opt;
    case LOWER:
      return lower;
    case UPPER:
      return upper;
    case ERROR:
      return error;
    default:
      throw_unrecognized_code();
    }
  }
  [[noreturn]] static void throw_unrecognized_code();
  // The atom text of t.
  std::string print(const Term_* t);
  // Starts a log message with the search's prefix.
  Logger& log_prefix();
  // Moves the linear literal of flag false into the slot of flag true.
  void shift_linear_literal();

  struct CachedLit {
    bool valid = false;
    int lit = -2;
  };

  OptEnvironment* env_;
  const Configuration* config_ = nullptr;
  DpllSolver* dpll_ = nullptr;
  TermManager* tm_ = nullptr;
  Logger* logger_ = nullptr;
  std::unique_ptr<SmtLib2TermPrinter> printer_;
  unsigned status_ = UNKNOWN;
  int step_kind_ = LINEAR;
  int strategy_ = 1;
  unsigned unsat_pivots_ = 0;
  bool verbose_ = false;
  bool started_ = false;
  ModelStore* model_ = nullptr;
  Objective* objective_;
  OptSearchStats stats_;
  std::uint64_t sat_step_limit_ = 0;
  std::uint64_t sat_steps_at_limit_ = 0;
  CachedLit lin_[2];
  CachedLit bin_[2];
  bool candidate_valid_ = false;
  const OptModelFoundHook* partial_handler_ = nullptr;
  std::uint64_t refcount_ = 1;

private:
  void init();
};

// The asserted objectives of an environment in assertion order, with one
// mark per backtrack point; the stack holds a reference to each search.
class OptSearchStack {
public:
  OptSearchStack() = default;
  virtual ~OptSearchStack() { reset(); }
  OptSearchStack(const OptSearchStack&) = delete;
  OptSearchStack& operator=(const OptSearchStack&) = delete;

  void assert_optsearch(OptSearch* s);
  void push_backtrack_point() { marks_.push_back(searches_.size()); }
  // Releases the searches asserted since the matching push; nothing
  // without a mark.
  void pop_backtrack_point();
  void reset();
  std::size_t size() const { return searches_.size(); }
  std::size_t num_backtrack_points() const { return marks_.size(); }
  bool empty() const { return searches_.empty(); }
  OptSearch* const* begin() const { return searches_.data(); }
  OptSearch* const* end() const { return searches_.data() + searches_.size(); }
  OptSearch* operator[](std::size_t i) const { return searches_[i]; }

private:
  std::vector<OptSearch*> searches_;
  std::vector<std::size_t> marks_;
};

} // namespace qrx::opt
