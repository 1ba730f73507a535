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

#include "qrx/env/ApiTracer.h"
#include "qrx/dpll/MaxSatInterface.h"
#include "qrx/env/Environment.h"
#include "qrx/opt/Engine.h"
#include "qrx/opt/LexEngine.h"
#include "qrx/opt/ParetoEngine.h"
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
  // Without objectives the plain enumeration; with them the models in which
  // every objective has its optimum.
  int allsat(const AllSatModelFoundHook& hook, const std::vector<const Term_*>& important,
             lbool phase) override;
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
  // The assertions' backtrack points. The user's push or pop first closes
  // the point in which the pseudo-Boolean manager defined the soft sums for
  // the last check, so that the pop takes away the user's own point and not
  // the manager's; the engines' pushes and pops while notifications are
  // muted leave it open. The objectives' points stay separate.
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  void push_obj_backtrack_point();
  void pop_obj_backtrack_point();
  std::size_t num_obj_backtrack_points() const { return stack_.num_backtrack_points(); }
  void set_partial_model_handler(const OptModelFoundHook* h);
  // Goes to the Pareto engine that the configuration selects.
  void set_pareto_model_handler(const OptModelFoundHook* h);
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

  int do_check_optimize();
  int do_allsat(const AllSatModelFoundHook& hook, const std::vector<const Term_*>& important,
                lbool phase);
  // Hands the outside MaxSAT solver (not owned) to the lemma-lifting
  // engine and rebuilds the solver over it; only while nothing is asserted.
  void set_maxsat_interface(dpll::MaxSatInterface* maxsat);

  // The pieces of a check that the engines with a search of their own use.
  using Environment::begin_search;
  using Environment::end_search;
  using Environment::replace_clause_sink;
  using Environment::search_assumptions;
  int do_lemlift_optimize(OptSearch* const* pos);
  LemLiftEngine* get_lemlift_engine() const { return lemlift_engine_.get(); }
  int do_box_optimize(OptSearch* const* first, OptSearch* const* last) {
    return box_engine_->check(first, last);
  }
  int do_obvbs_optimize(OptSearch* const* pos) { return obvbs_engine_->check(pos); }
  int do_obvwa_optimize(OptSearch* const* pos) { return obvwa_engine_->check(pos); }
  Engine* get_obvbs_engine() const { return obvbs_engine_.get(); }
  Engine* get_obvwa_engine() const { return obvwa_engine_.get(); }
  DpllOptimizer* get_optimizer() const { return optimizer_.get(); }
  // The satisfiability check of the asserted formulas alone, whatever the
  // objectives: 1, 0 or -1; a termination marks the environment
  // interrupted.
  int plain_check() { return Environment::check(); }
  // The environment's own settings, for an engine that overrides some of
  // them during its check and restores them before it returns.
  Configuration& get_mutable_config() { return const_cast<Configuration&>(get_config()); }
  // The floating-point bit engines and their single-objective checks.
  Engine* get_ofpbs_engine() const { return ofpbs_engine_.get(); }
  Engine* get_ofpbls_engine() const { return ofpbls_engine_.get(); }
  int do_ofpbs_optimize(OptSearch* const* pos) { return ofpbs_engine_->check(pos); }
  int do_ofpbls_optimize(OptSearch* const* pos) { return ofpbls_engine_->check(pos); }
  // The lexicographic engine of the configuration; -1 for an unknown one.
  int do_lex_optimize(OptSearch* const* first, OptSearch* const* last);
  // The Pareto engine of the configuration; -1 for an unknown one.
  int do_par_optimize(OptSearch* const* first, OptSearch* const* last);
  int do_pareto_lex_optimize(OptSearch* const* first, OptSearch* const* last) {
    return itelex_engine_->check_pareto(first, last);
  }
  BoxEngine* get_box_engine() const { return box_engine_.get(); }
  // The single-objective optimisations of the specialised engines.
  int do_maxres_optimize(OptSearch* const* pos);
  MaxResEngine* get_maxres_engine() const { return maxres_engine_.get(); }

private:
  void construct();
  void init_api_tracer();
  void do_load_objective_model(OptSearch* s, bool force);
  // Switches the plain tracing of the environment's own solver calls off
  // (true) or on (false).
  void trace_ignore(bool b) {
    if (ApiTracer* t = get_api_tracer()) t->trace_ignore(b);
  }
  // Runs a check or an enumeration under the tracing and failure rules of
  // both: the plain calls it makes leave no trace line.
  template <class Run> int traced_run(Run&& run);

  OptSearchStack stack_;
  OptSearchFactory factory_;
  bool mute_notifications_ = false;
  bool clear_objectives_on_reset_ = true;
  std::unique_ptr<BoxEngine> box_engine_;
  std::unique_ptr<Engine> obvbs_engine_;
  std::unique_ptr<Engine> obvwa_engine_;
  std::unique_ptr<Engine> ofpbs_engine_;
  std::unique_ptr<Engine> ofpbls_engine_;
  std::unique_ptr<UniLexEngine> unilex_engine_;
  std::unique_ptr<IteLexEngine> itelex_engine_;
  std::unique_ptr<ParetoGiaEngine> pareto_gia_engine_;
  std::unique_ptr<ParetoLexEngine> pareto_lex_engine_;
  std::unique_ptr<MaxResEngine> maxres_engine_;
  std::unique_ptr<LemLiftEngine> lemlift_engine_;
  std::unique_ptr<DpllOptimizer> optimizer_;
  std::unique_ptr<PBManager> pb_manager_;
  std::vector<OptNotify*> receivers_;
};

} // namespace qrx::opt
