// The cardinality checker for finite sorts: a satisfying EUF assignment may
// put the terms of a finite sort (an enumeration, or any sort the term
// manager knows to be finite) into more classes than the sort has values.
// After the theory solvers built their models, check() looks for such
// sorts, tries to repair the EUF model by merging classes with values and,
// when the E-graph refuses the repair, queues lemmas: value clauses
// (t = v1 or ... or t = vn) for small sorts, one pigeonhole clause over
// the classes for large ones.
//
//   qrx::CardinalityChecker cc(&egraph);
//   cc.add_theory_solver(&la);
//   if (cc.check()) while (cc.has_lemmas()) cc.get_lemma(clause);
//   cc.begin_build_model(); ...; cc.end_build_model();
#pragma once

#include "qrx/dpll/Proof.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TheoryLit.h"
#include "qrx/theory/TheorySolver.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace qrx {

class Term_;
class Type;
class Symbol;
class TermManager;
class Logger;
namespace euf {
class Solver;
}
namespace itp {
class TheoryAtomClassifier;
}

class CardinalityChecker {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
  // The proof of the value lemma of term.
  class CardValueProof : public proof::Proof {
  public:
    explicit CardValueProof(const Term_* t) : term(t) {}
    const Term_* term;
  };
  // The proof of a pigeonhole clause.
  class CardMergeProof : public proof::Proof {};

  using OccurrenceMap = hsh::HashMap<const Type*, std::uint64_t>;

  explicit CardinalityChecker(euf::Solver* solver);
  ~CardinalityChecker();
  CardinalityChecker(const CardinalityChecker&) = delete;
  CardinalityChecker& operator=(const CardinalityChecker&) = delete;

  void add_theory_solver(TheorySolver* s) { theory_solvers_.push_back(s); }
  void set_logger(Logger* l);
  Logger& log(int level);
  // True when a message of the level would be printed.
  bool logs(int level) const;

  // Whether lemmas were made (the repair failed).
  bool check();
  // Whether some class of the E-graph has a finite sort other than Bool:
  // without one there is nothing to check.
  bool has_finite_classes() const;
  bool do_check_fix_euf_model(const std::vector<const Term_*>& reps, const OccurrenceMap& occ);
  bool do_check_generate_lemmas(const std::vector<const Term_*>& reps, const OccurrenceMap& occ);
  // Assert, then retract, the repair on the E-graph around model building.
  void begin_build_model();
  void end_build_model();
  const Term_* get_value(const Term_* t);
  bool is_enum_type(const Type* t);
  bool create_numbers(const Type* t, unsigned long count, std::vector<const Term_*>& out);

  bool has_lemmas() const { return !lemmas_.empty(); }
  // Moves the oldest pending clause into out.
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  proof::Proof* get_lemma_proof(void* key);
  // The search dropped the lemma get_lemma handed out with the handle.
  void retract_lemma(void* handle);
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p);

  // The repair found by the last successful check (until end_build_model).
  bool model_fixed() const { return model_fixed_; }
  const std::vector<const Term_*>& fix_equalities() const { return fix_equalities_; }

private:
  bool spells_trouble(const Type* t, std::uint64_t count);
  void log_entry(const Type* t, std::uint64_t count);

  euf::Solver* solver_;
  TermManager* mgr_;
  std::vector<TheorySolver*> theory_solvers_;
  Logger* logger_;
  bool own_logger_ = true;
  hsh::HashSet<const Term_*> instantiated_terms_;
  std::uint64_t small_domain_limit_ = 256;
  std::deque<std::vector<TheoryLit>> lemmas_;
  // The term of each pending value lemma; null for a pigeonhole clause.
  std::deque<const Term_*> lemma_terms_;
  std::deque<proof::Proof*> lemma_proofs_;
  bool model_fixed_ = false;
  std::vector<const Term_*> fix_equalities_;
  std::vector<const Symbol*> enum_values_;
  const Type* enum_type_ = nullptr;
  // The sorts has_finite_classes found infinite in its current call.
  mutable std::vector<const Type*> seen_types_;
};

} // namespace qrx
