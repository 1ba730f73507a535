// The engine over an outside SAT engine: variables, term proxies, the
// theory side, the ghost filter and backtrack points stay here, while
// clauses, solving, variable flags and models go to the outside engine
// through qrx::dpll::ExternalDpllInterface. The outside engine reports its
// progress through the events object the hook hands it; the hook mirrors
// the outside trail in its own so that the theory manager sees the same
// assignment.
//
//   qrx::ExternalDpllEngineHook hook(&config.dpll, &tm);
//   hook.set_dpll_engine_interface(&outside);   // outside.set_callback(events)
//   hook.add_clause_inplace(lits, false, true);  // always null
//   bool sat = hook.solve();
//
// Backjumps that the outside engine asks for while an event handler runs
// are deferred: the lowest one is carried out when the handler ends,
// followed by the assignments reported after it.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/ExternalDpllInterface.h"

#include <vector>

namespace qrx {

class ExternalDpllEngineHook : public DpllSolver {
public:
  // Refuses proof generation: "proof generation is not compatible with
  // external SAT solvers".
  ExternalDpllEngineHook(Configuration::Dpll* config, TermManager* tm);
  ~ExternalDpllEngineHook() override;

  void set_dpll_engine_interface(dpll::ExternalDpllInterface* ext);
  dpll::DpllCallbackEvents* events() const { return events_; }

  void set_incallback() { in_callback_ = true; }
  void unset_incallback();
  void call_back_safe_cancel_until(unsigned long level);

  Clause* add_clause_inplace(std::vector<Lit>& lits, bool theory_lemma, bool tell_ghost) override;
  bool solve() override;
  bool solve(const std::vector<Lit>& assumptions) override;
  // An outside engine cannot optimise: "unimplemented".
  void set_optimization_searches(opt::OptSearch* const* first,
                                 opt::OptSearch* const* last) override;
  int push_backtrack_point() override;
  int pop_backtrack_point() override;
  void build_model() override;
  void set_frozen(int var, bool on) override;
  int new_var() override;
  int pop_var() override;
  bool enqueue_theory_implications() override;
  int add_theory_lemmas() override;
  void cancel_until(unsigned long level) override;
  void remove_clauses_containing(int var) override;

  // The event handlers (see qrx::dpll::DpllCallbackEvents).
  int no_conflict_after_bcp(std::vector<int>& out);
  int model_found(std::vector<int>& out);
  void inform_of_assignment(int lit);
  void inform_of_new_level() { new_decision_level(); }
  void inform_of_backtrack(int level) {
    call_back_safe_cancel_until(static_cast<unsigned long>(level));
  }
  bool ask_for_theory_reason(int lit, std::vector<int>& out);

private:
  // Puts the literal on the trail at the current level, without reason.
  void mirror_assignment(Lit p);
  // The conflict of the theory manager into out; 0.
  int answer_theory_conflict(std::vector<int>& out);
  static void append_external(const Clause& c, std::vector<int>& out);

  std::vector<Lit> pending_assignments_;
  int cancel_level_ = -1;
  dpll::ExternalDpllInterface* ext_ = nullptr;
  dpll::DpllCallbackEvents* events_;
  std::vector<int> solve_output_;
  std::vector<bool> frozen_;
  bool in_callback_ = false;
  bool new_vars_in_callback_ = false;
  std::vector<int> ext_buf_;
};

} // namespace qrx
