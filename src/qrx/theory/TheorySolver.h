// The abstract theory solver. The theory manager owns the solvers, turns
// engine literals into theory literals and drives each solver: atoms are
// told, assignments assumed, checks run, then conflicts, implied literals
// with their explanations and lemmas are read back. Every default either
// does nothing harmful or raises TheorySolver::error with a text beginning
// "can't ", so a solver overrides only what its theory supports.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/terms/TheoryLit.h"
#include "qrx/theory/Services.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class Term_;
class TermManager;
class Logger;
class TerminationTest;
class PolarityChecker;
class TheoryEq;
class TheoryEqPropagator;
class ProofManager;
class ExternalProof;
class SummedLemma;
namespace proof {
class Proof;
}
namespace itp {
class AtomClassifier;
class TheoryAtomClassifier;
class EqItpMap;
} // namespace itp
namespace opt {
class OptSearch;
}

// Flags of a theory lemma.
enum TheoryLemmaFlags : int {
  tl_permanent = 1,         // a problem clause (unless tl_removable), told to the ghost filter
  tl_no_interface_scan = 2, // new atoms are not scanned for interface terms
  tl_decision_dep = 4,      // new atoms depend for decisions on related_term's variable
  tl_itp_groups = 8,        // new atoms join interpolation groups
  tl_removable = 16,        // with tl_permanent: learnt after all
  tl_problem_vars = 32,     // new atoms become problem variables under model generation
};

struct TheoryLemmaInfo {
  void* handle = nullptr; // the solver's own identifier of the lemma
  int flags = 0;
  const Term_* related_term = nullptr;
};

using TheoryStats = std::vector<std::pair<std::string, std::string>>;

class TheorySolver {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };

  // With the services of the run that makes the solver; a solver made
  // alone (null) keeps a fresh record of its own.
  explicit TheorySolver(TermManager* tm, Services* services = nullptr);
  virtual ~TheorySolver();
  TheorySolver(const TheorySolver&) = delete;
  TheorySolver& operator=(const TheorySolver&) = delete;

  // Selects the channel at the given level; a printed line starts with
  // the channel name and " - ".
  Logger& log(int level, const char* channel);
  // True when a message of the level in the channel would be printed.
  bool logs(int level, const char* channel) const;

  virtual const char* get_name() const { return ""; }
  virtual bool uses_egraph() { return false; }
  virtual void set_logger(Logger* l);
  virtual void set_termination_test(const TerminationTest* t) { termination_test = t; }
  virtual void set_eq_propagator(TheoryEqPropagator*) {}
  virtual void set_polarity_checker(const PolarityChecker* p) { polarity_checker = p; }
  // (solver's own flag, accepted): accepted = the solver wants the atom's
  // assignments.
  virtual std::pair<bool, bool> tell_atom(const Term_*) { return {false, false}; }
  virtual void retract_atom(const Term_* atom);
  virtual void new_decision_level() {}
  virtual void cancel_until(int) {}
  virtual void push_backtrack_point() {}
  virtual void pop_backtrack_point() {}
  // false = the solver became inconsistent; a conflict is available.
  virtual bool assume(TheoryLit) { return true; }
  virtual bool assume(TheoryEq*) { return true; }
  // approx: a cheap check at a propagation fixpoint; otherwise a complete
  // check of a full assignment. false = inconsistent.
  virtual bool check(bool) { return true; }
  // True literals that are jointly inconsistent.
  virtual void get_conflict(std::vector<TheoryLit>& out);
  virtual proof::Proof* get_conflict_proof();
  // The next literal implied by the current assignment; null when none.
  virtual TheoryLit get_next_implied() { return TheoryLit(); }
  // True literals implying `implied`; false = no explanation (only allowed
  // when not needed: the engine then asks again when it needs one).
  virtual bool get_explanation(TheoryLit implied, bool needed, std::vector<TheoryLit>& out);
  virtual proof::Proof* get_implied_proof(TheoryLit);
  virtual bool has_lemmas() { return false; }
  virtual TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  virtual proof::Proof* get_lemma_proof(void* handle);
  virtual void retract_lemma(void* handle);
  virtual void build_model() {}
  virtual const Term_* get_model_value(const Term_*) { return nullptr; }
  virtual int get_model_value_hint(const Term_*) { return -1; }
  virtual void build_abstract_model();
  virtual bool equal_in_model(const Term_* a, const Term_* b);
  virtual bool is_alien(const Term_*);
  virtual void notify_interface_term(const Term_*) {}
  virtual void retract_interface_term(const Term_*) {}
  virtual bool is_interesting_interface_equality(const Term_*, const Term_*) { return false; }
  virtual TheoryStats get_stats() const { return {}; }
  virtual void set_classifier(itp::AtomClassifier* c) { classifier = c; }
  virtual const Term_* get_theory_interpolant(itp::TheoryAtomClassifier*, proof::Proof*);
  // Whether the interpolant of a proof of this solver is a function of the
  // proof and the theory classifier's colouring alone (no other state of
  // the query), so that the same colouring gives the same interpolant.
  virtual bool interpolant_follows_colouring() const { return false; }
  // A proof of this solver as a weighted sum of its hypotheses whose
  // interpolant is its hypotheses of A summed; null when it is none.
  virtual std::unique_ptr<SummedLemma> summed_lemma(proof::Proof* p);
  virtual std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier*,
                                                                    proof::Proof*, itp::EqItpMap&);
  // Drops what interpolation keeps across the queries on one refutation.
  virtual void forget_refutation() {}
  virtual ExternalProof* get_external_proof(ProofManager*, proof::Proof*) { return nullptr; }
  virtual bool optimization_set(opt::OptSearch*) { return false; }
  virtual bool optimization_unset() { return false; }
  virtual bool optimization_store_optimum() { return false; }

  // The run's services (see the constructor).
  Services* get_services() const { return services_.get(); }

protected:
  TermManager* term_manager;
  Logger* logger;
  bool owns_logger;
  const TerminationTest* termination_test = nullptr;
  const PolarityChecker* polarity_checker = nullptr;
  itp::AtomClassifier* classifier = nullptr;

private:
  ServicesHandle services_;
};

} // namespace qrx
