// The theory manager stands between the CDCL engine and the theory solvers:
// it records which solvers accepted each theory atom, hands them the
// engine's assignments, runs their checks, and translates their conflicts,
// implied literals, explanations and lemmas into engine literals.
//
//   qrx::TheoryManager tm(&config.theory, &terms, &engine);
//   tm.add_solver(std::make_unique<MySolver>(&terms));
//   engine.set_theory_manager(&tm);
//
// A variable is a theory atom exactly when it lies inside the per-variable
// atom table and is not marked purely Boolean there.
#pragma once

#include "qrx/dpll/TheoryInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/theory/TheorySolver.h"

#include <memory>
#include <vector>

namespace qrx {

namespace dpll::proof {
class TheoryProof;
}
class DpllSolver;
class TermManager;
class Term_;

class TheoryManager final : public dpll::TheoryInterface, public TheoryProofExport {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };

  TheoryManager(Configuration::Theory* config, TermManager* tm, DpllSolver* engine);
  ~TheoryManager();
  TheoryManager(const TheoryManager&) = delete;
  TheoryManager& operator=(const TheoryManager&) = delete;

  // Appends a solver (enabled) after the ones already held; the manager
  // owns it.
  void add_solver(std::unique_ptr<TheorySolver> s);
  std::size_t num_solvers() const { return solvers_.size(); }
  TheorySolver* solver(std::size_t i) const { return solvers_[i].get(); }
  void set_enabled(std::size_t i, bool on) { enabled_[i] = on; }
  // The record of the polarities with which atoms occur in what was
  // asserted (not owned): with "theory.pure_literal_filtering", literals of
  // a polarity that never occurs are kept from the solvers above level 0;
  // the literals of lemmas are recorded in it. The solvers get it too.
  void set_polarity_checker(PolarityChecker* p);
  // With "theory.eq_propagation", the propagator through which the solvers
  // share equalities, each solver subscribed as it is added; else null.
  TheoryEqPropagator* eq_propagator() const { return eq_propagator_.get(); }

  // Atoms.
  void tell_atom(const Term_* atom, int var) override;
  void retract_atom(const Term_* atom, int var) override;
  // True when var lies in the atom table and is a theory atom.
  bool is_theory_var(int var) const override {
    return var >= 0 && static_cast<std::size_t>(var) < boolean_.size() && !boolean_[var];
  }
  bool knows_var(int var) const {
    return var >= 0 && static_cast<std::size_t>(var) < boolean_.size();
  }

  // Levels and scopes.
  void new_decision_level() override;
  bool cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;

  // Assignments and checks.
  void do_assume(dpll::Lit lit, bool from_trail) override;
  bool check_approx() override;
  bool check_complete() override;
  bool conflict() const override { return conflicting_ >= 0; }
  void get_conflict(std::vector<dpll::Lit>& out) override;
  // The theory sides of a conflict, an implied literal and a lemma: new
  // nodes with one reference for the caller, holding the solver and its
  // own proof.
  dpll::proof::TheoryProof* get_conflict_proof() override;
  dpll::proof::TheoryProof* get_implied_proof(dpll::Lit lit) override;
  dpll::proof::TheoryProof* get_lemma_proof(unsigned id) override;

  // Implied literals: -2 (lit_Undef) when no solver implies anything more.
  dpll::Lit get_next_implied() override;
  bool get_explanation(dpll::Lit lit, bool needed, std::vector<dpll::Lit>& out) override;

  // Lemmas; identifiers start at 1 and are reused once retracted.
  bool has_lemmas() override;
  unsigned get_lemma(std::vector<dpll::Lit>& out, bool* tell_ghost, bool* permanent) override;
  void retract_lemma(unsigned id) override;

  // Interpolation: the atom classifier (not owned), also given to every
  // solver; the partial interpolant of a theory lemma from the solver that
  // made it. Without a classifier: "no AtomClassifier available".
  void set_classifier(itp::AtomClassifier* c);
  itp::AtomClassifier* classifier() const { return classifier_; }
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, dpll::proof::TheoryProof* p);
  // Splits p's theory proof over the mixed interface equalities it uses,
  // recording each split in the map; each non-null part comes back wrapped
  // with p's solver, one reference for the caller.
  std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*>
  split_mixed_proof(itp::TheoryAtomClassifier* c, dpll::proof::TheoryProof* p, itp::EqItpMap& map);

  // The exported theory side of a theory lemma (null when its theory
  // exports nothing): combinations as "nelson-oppen" nodes.
  ExternalProof* get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* p) override;

  // Models. boolean_model_found: a level >= 0 to backjump to, or negative
  // when the assignment stands.
  int boolean_model_found() override;
  void build_model() override;

private:
  bool check(bool approx);
  // The literal is a ghost (with "dpll.ghost_filtering") or its polarity
  // never occurs (pure-literal filtering).
  bool filtered(dpll::Lit lit) const;
  TheoryLit theory_lit(dpll::Lit lit) const;
  dpll::Lit engine_lit(TheoryLit l) const;
  void to_engine(const std::vector<TheoryLit>& in, std::vector<dpll::Lit>& out) const;

  Configuration::Theory* config_;
  TermManager* tm_;
  DpllSolver* engine_;
  std::vector<std::unique_ptr<TheorySolver>> solvers_;
  std::vector<bool> enabled_;

  // Per variable: purely Boolean, and the solvers that accepted the atom.
  std::vector<bool> boolean_;
  std::vector<std::vector<int>> var_solvers_;

  int conflicting_ = -1;
  std::size_t implied_cursor_ = 0;
  hsh::HashMap<dpll::Lit, int> implied_by_;
  int lemma_solver_ = -1;
  struct LemmaRecord {
    int solver = -1;
    void* handle = nullptr;
  };
  std::vector<LemmaRecord> lemmas_; // index = id; id 0 unused
  std::vector<unsigned> free_lemma_ids_;
  std::vector<TheoryLit> lits_buf_;
  PolarityChecker* polarity_ = nullptr;
  itp::AtomClassifier* classifier_ = nullptr;
  std::unique_ptr<TheoryEqPropagator> eq_propagator_;
};

} // namespace qrx
