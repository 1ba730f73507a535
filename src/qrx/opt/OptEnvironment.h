// The solver environment with objectives: besides asserting formulas and
// checking satisfiability it accepts terms to minimise or maximise and
// answers check by optimising them with its engine. Without objectives it
// is a plain environment.
//
//   qrx::Configuration c;                 // model_generation on
//   qrx::opt::OptEnvironment env(&c);
//   env.assert_formula(bounds);
//   qrx::opt::OptSearch* s = env.make_maximize(x, "", false);
//   env.assert_optsearch(s);
//   env.check();                          // 1; s holds the optimum
//   env.get_objectives(std::cout);        // (objectives (x 7))
//   env.destroy_optsearch(s);
#pragma once

#include "qrx/dpll/MaxSatInterface.h"
#include "qrx/env/Environment.h"
#include "qrx/opt/Engine.h"
#include "qrx/opt/OptSearch.h"
#include "qrx/opt/OptSearchFactory.h"

#include <memory>
#include <ostream>
#include <vector>

namespace qrx::opt {

class DpllOptimizer;
class LemLiftEngine;
class MaxResEngine;
class PBManager;

class OptEnvironment : public Environment {
public:
  explicit OptEnvironment(const Configuration* config);
  OptEnvironment(const Configuration* config, TermManager* terms);
  ~OptEnvironment() override;

  void init() override;
  void assert_formula(const Term_* formula) override;
  int check() override;
  void do_reset() override;
  void reset_after_interrupted() override;

  // ---- objectives ---------------------------------------------------------------
  // Each returns a search holding one reference, the caller's.
  OptSearch* make_minimize(const Term_* t, const std::string& id, bool is_signed);
  OptSearch* make_maximize(const Term_* t, const std::string& id, bool is_signed);
  OptSearch* make_minmax(const std::vector<const Term_*>& terms, const std::string& id,
                         bool is_signed);
  // Null for an empty list.
  OptSearch* make_maxmin(const std::vector<const Term_*>& terms, const std::string& id,
                         bool is_signed);
  void assert_optsearch(OptSearch* s);
  // Drops the caller's reference.
  void destroy_optsearch(OptSearch* s);
  // "\n(objectives\n", one line per objective, ")\n".
  void get_objectives(std::ostream& out);
  // The model of objective i (-1 the last) becomes the current model.
  void load_objective_model(int i);
  void load_objective_model(OptSearch* s, bool force);
  OptSearch* const* optsearch_begin() const { return stack_.begin(); }
  OptSearch* const* optsearch_end() const { return stack_.end(); }
  void push_obj_backtrack_point();
  void pop_obj_backtrack_point();
  std::size_t num_obj_backtrack_points() const { return stack_.num_backtrack_points(); }
  void set_partial_model_handler(const OptModelFoundHook* h);
  bool notifications_muted() const { return mute_notifications_; }
  // The pseudo-Boolean manager switches notifications off while it works in
  // its own backtrack point.
  void set_notifications_muted(bool on) { mute_notifications_ = on; }

  // ---- soft formulas ------------------------------------------------------------
  // Records the Boolean formula with its weight (an Int or Real numeral;
  // null: 1) under the identifier, whose Real constant becomes the total
  // weight of the violated soft formulas at the next check.
  void assert_soft_formula(const Term_* formula, const Term_* weight, const std::string& id);
  PBManager* get_pb_manager() const { return pb_manager_.get(); }

  // A counted reference to a complete model of the current assignment
  // (fresh: a new store rather than the current one).
  ModelStore* build_model_store(bool fresh);
  // Makes m the current model (one reference taken).
  void set_current_model(ModelStore* m) { set_model_store(m); }

  // Hands the outside MaxSAT solver (not owned) to the lemma-lifting
  // engine and rebuilds the solver over it; only while nothing is asserted.
  void set_maxsat_interface(dpll::MaxSatInterface* maxsat);

  // The pieces of a check that the engines with a search of their own use.
  using Environment::begin_search;
  using Environment::end_search;
  using Environment::replace_clause_sink;
  using Environment::search_assumptions;
  // The engines' note of a check stopped by the termination test.
  void set_interrupted() { mark_interrupted(); }

  int do_check_optimize();
  int do_lemlift_optimize(OptSearch* const* pos);
  LemLiftEngine* get_lemlift_engine() const { return lemlift_engine_.get(); }
  int do_box_optimize(OptSearch* const* first, OptSearch* const* last) {
    return box_engine_->check(first, last);
  }
  // The single-objective optimisations of the specialised engines.
  int do_maxres_optimize(OptSearch* const* pos);
  MaxResEngine* get_maxres_engine() const { return maxres_engine_.get(); }

private:
  void construct();

  OptSearchStack stack_;
  OptSearchFactory factory_;
  bool mute_notifications_ = false;
  bool clear_objectives_on_reset_ = true;
  std::unique_ptr<BoxEngine> box_engine_;
  std::unique_ptr<MaxResEngine> maxres_engine_;
  std::unique_ptr<LemLiftEngine> lemlift_engine_;
  std::unique_ptr<DpllOptimizer> optimizer_;
  std::unique_ptr<PBManager> pb_manager_;
  std::vector<OptNotify*> receivers_;
};

} // namespace qrx::opt
