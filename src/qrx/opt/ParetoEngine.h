// The Pareto engines. A model is Pareto-optimal when no model is at least
// as good on every objective and strictly better on one. Each step finds
// one Pareto-optimal model and adds to the engine's accumulated cut that
// later models be strictly better than it on some objective, so successive
// steps walk the front until no model is left.
//
// ParetoGiaEngine finds any model and climbs: it demands a model no worse
// on every objective and better on one, until there is none. The
// lexicographic engine, held to one satisfiable step per objective, finds
// the models. ParetoLexEngine takes each point from a full lexicographic
// optimisation in Pareto mode in a random order of the objectives, and
// treats arithmetic objectives whose optimum is unbounded apart.
//
// In incremental mode (pareto_mode 0) each check yields the next point as
// the environment's current model, or 0 when the front is exhausted (the
// next check starts over). In callback mode (1) one check enumerates the
// front and calls the Pareto model handler once per point.
#pragma once

#include "qrx/opt/Engine.h"

#include <vector>

namespace qrx::opt {

class ParetoEngine : public ModelSavingEngine {
public:
  explicit ParetoEngine(OptEnvironment* env);

  // An assertion, objective, soft formula or backtrack point, or a check
  // under another priority, restarts the enumeration.
  void notify_check() override;
  void notify_assert_formula(const Term_*) override { reset(); }
  void notify_assert_objective(OptSearch*) override { reset(); }
  void notify_assert_soft_formula(const Term_*, const Term_*, const std::string&) override {
    reset();
  }
  void notify_push_backtrack_point() override { reset(); }
  void notify_pop_backtrack_point() override { reset(); }

  int check(OptSearch* const* first, OptSearch* const* last) override;
  using Engine::check;
  void set_pareto_model_handler(const OptModelFoundHook* h) { handler_ = h; }

protected:
  // One step: the next point (1), none left (0) or unknown (-1). Runs
  // do_incremental_step; on an exception pops back to the entry depth,
  // resets the engine and throws a copy of the same kind.
  int do_check_incremental(OptSearch* const* first, OptSearch* const* last);
  virtual int do_incremental_step(OptSearch* const* first, OptSearch* const* last) = 0;
  int do_check_callback(OptSearch* const* first, OptSearch* const* last);
  // Whether a callback enumeration starts anew rather than from the
  // engine's current state.
  virtual bool restarts_callbacks() const = 0;
  // Conjunction of the searches' not-worse-than their values in the
  // current model, starting from true.
  const Term_* none_worse(const std::vector<OptSearch*>& searches);
  // Disjunction of the searches' better-than their values, starting from
  // false.
  const Term_* some_better(const std::vector<OptSearch*>& searches);

  bool first_step_ = true;
  const Term_* pareto_cut_;
  const OptModelFoundHook* handler_ = nullptr;
};

class ParetoGiaEngine : public ParetoEngine {
public:
  explicit ParetoGiaEngine(OptEnvironment* env) : ParetoEngine(env) {}

  void reset() override;

  int do_first_pareto_search_step(std::vector<OptSearch*>& order);
  int do_pareto_search_step(std::vector<OptSearch*>& order);
  // Climbs from the current model to a Pareto-optimal one (saved); false
  // when a check answered unknown.
  bool do_find_pareto_front_model(std::vector<OptSearch*>& order);
  // Gives each search the outcome of a step.
  void restore_objectives(OptSearch* const* first, OptSearch* const* last, int status);

protected:
  int do_incremental_step(OptSearch* const* first, OptSearch* const* last) override;
  bool restarts_callbacks() const override { return false; }
};

class ParetoLexEngine : public ParetoEngine {
public:
  explicit ParetoLexEngine(OptEnvironment* env) : ParetoEngine(env) {}

  void reset() override;

  int do_first_pareto_search_step(OptSearch* const* first, OptSearch* const* last);
  int do_find_pareto_front_model(OptSearch* const* first, OptSearch* const* last);
  // Throws unless the search ended with its optimum.
  bool validate_box_optimize_result(OptSearch* s);
  // The searches of [first, last), without the unbounded ones when skip is
  // set.
  std::vector<OptSearch*> select(OptSearch* const* first, OptSearch* const* last, bool skip);

protected:
  int do_incremental_step(OptSearch* const* first, OptSearch* const* last) override;
  bool restarts_callbacks() const override { return true; }

private:
  std::vector<OptSearch*> bounded_searches_;
  std::vector<OptSearch*> unbounded_searches_;
};

} // namespace qrx::opt
