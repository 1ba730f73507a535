// The interfaces every optimisation engine shares, and the box engine.
//
// OptNotify receives the optimising environment's notifications (checks,
// assertions, objectives, soft formulas, backtrack points). An Engine
// optimises a range of asserted searches. The box engine optimises each
// objective of a range independently, together inside one CDCL search
// through the engine's optimisation hooks; the other engines call it.
#pragma once

#include "qrx/opt/OptSearch.h"

#include <functional>
#include <utility>
#include <vector>

namespace qrx::opt {

class OptEnvironment;

class OptNotify {
public:
  virtual ~OptNotify() = default;
  virtual void notify_check() {}
  virtual void notify_assert_formula(const Term_*) {}
  virtual void notify_assert_objective(OptSearch*) {}
  virtual void notify_assert_soft_formula(const Term_*, const Term_*, const std::string&) {}
  virtual void notify_push_backtrack_point() {}
  virtual void notify_pop_backtrack_point() {}
  virtual void reset() = 0;
};

class Engine : public OptNotify {
public:
  explicit Engine(OptEnvironment* env);
  virtual bool should_handle(OptSearch* const*) { return false; }
  // 1 satisfiable (the objectives were optimised), 0 unsatisfiable, -1
  // unknown.
  virtual int check(OptSearch* const* first, OptSearch* const* last) = 0;
  virtual int check(OptSearch* const* pos) { return check(pos, pos + 1); }

protected:
  // Pops the environment's backtrack points down to depth.
  void pop_to(std::size_t depth);
  // The value of t in the environment's current model, completed first.
  const Term_* model_value(const Term_* t);
  // Runs search inside a backtrack point of its own. On an exception the
  // engine is reset, the environment's backtrack points are popped down to
  // depth, and a copy is thrown: a termination as such, after the
  // environment is marked interrupted, any other as qrx::Exception.
  int run_in_backtrack_point(std::size_t depth, const std::function<int()>& search);

  // A soft clause (literal, weight numeral) of an objective with that goal
  // as the literal to keep true and its positive weight when minimising:
  // a negative weight, and maximisation, each negate the literal and add
  // the weight to offset.
  void fold_soft_clause(const std::pair<const Term_*, const Term_*>& clause, int goal,
                        const Term_*& literal, QNumber& weight, QNumber& offset) const;

  OptEnvironment* env_;
  TermManager* tm_;
};

// An engine that keeps a model of its own during a check: a counted
// reference to a search's recorded model, put back as the environment's
// current model when a later check has replaced it.
class ModelSavingEngine : public Engine {
public:
  explicit ModelSavingEngine(OptEnvironment* env) : Engine(env) {}
  ~ModelSavingEngine() override { reset_model(); }

  void reset() override { reset_model(); }
  // Keeps a reference to the search's recorded model.
  void save_model(OptSearch* s);
  // Keeps a reference to the environment's current model.
  void save_model();
  // The saved model becomes the environment's current model.
  void restore_model();
  // The value of t in the environment's current model, computed first
  // when needed.
  const Term_* get_model_value(const Term_* t);
  void reset_model();

protected:
  ModelStore* saved_model_ = nullptr;
};

class BoxEngine : public ModelSavingEngine {
public:
  explicit BoxEngine(OptEnvironment* env) : ModelSavingEngine(env) {}

  int check(OptSearch* const* first, OptSearch* const* last) override;
  using Engine::check;

  // Throws when a floating-point objective cannot be optimised with the
  // configured floating-point solver.
  void check_config_is_supported(OptSearch* const* pos);
  int do_box_search(OptSearch* const* first, OptSearch* const* last);
  int do_box_dpll_search(std::vector<OptSearch*>& searches, bool shuffle);
  int do_incr_dpll_search(std::vector<OptSearch*>& searches, std::uint64_t limit, bool shuffle);
  // Shuffles the list with the CDCL engine's pseudo-random draws.
  void shuffle(std::vector<OptSearch*>& searches);
  std::size_t next_objective(std::vector<OptSearch*>& searches, std::uint64_t limit, bool shuffle);
};

} // namespace qrx::opt
