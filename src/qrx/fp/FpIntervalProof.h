// Refutation proofs of the interval search: resolution over bound
// literals ([x >= c] and asserted theory literals), whose leaves are the
// asserted literals (FpIntervalHyp) and lemmas valid in the theory of
// floating point that interval propagation justifies (FpIntervalLemma).
// The manager records them while the search analyses its conflicts, so
// that the proof of every learnt constraint and the final refutation come
// out of the analysis itself.
//
//   qrx::fp::FpIntervalProofManager pm(&tm, &domain);
//   pm.begin_proof(); ... pm.add_res_proof(trail.size(), bot, bot, *c, premises); ...
//   pm.end_proof(); pm.set_unsat_proof();
//   qrx::fp::FpIntervalProof* p = pm.get_unsat_proof();   // no reference taken
//
// Nodes are reference counted (qrx::proof::release); the manager holds one
// reference on every lemma it made, every constraint's proof, and the
// pending and final proofs.
#pragma once

#include "qrx/dpll/Proof.h"
#include "qrx/fp/FpInterval.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qrx::fp {

class FpIntervalProof : public proof::Proof {
public:
  virtual std::ostream& debug_dump_rec(std::ostream& out, int indent, bool as_terms) const = 0;
  void debug_dump(bool as_terms) const;
};

// An asserted theory literal.
class FpIntervalHyp : public FpIntervalProof {
public:
  explicit FpIntervalHyp(TheoryLit l) : lit(l) {}
  std::ostream& debug_dump_rec(std::ostream& out, int indent, bool as_terms) const override;
  FpBoundLit bound_lit() const { return {nullptr, lit.word()}; }

  TheoryLit lit;
};

// A disjunction of bound literals valid in the theory; only the first may
// be a theory literal.
class FpIntervalLemma : public FpIntervalProof {
public:
  explicit FpIntervalLemma(std::vector<FpBoundLit> l) : lits(std::move(l)) {}
  std::ostream& debug_dump_rec(std::ostream& out, int indent, bool as_terms) const override;

  std::vector<FpBoundLit> lits;
};

// The clause of `first` resolved with the clause of each step's proof on
// the step's pivot (the literal as it occurs in the step's clause). Holds
// one reference on every premise.
class FpIntervalRes : public FpIntervalProof {
public:
  using Step = std::pair<FpBoundLit, FpIntervalProof*>;
  FpIntervalRes(FpIntervalProof* f, std::vector<Step> s) : first(f), steps(std::move(s)) {}
  ~FpIntervalRes() override;
  std::ostream& debug_dump_rec(std::ostream& out, int indent, bool as_terms) const override;

  FpIntervalProof* first;
  std::vector<Step> steps;
};

inline bool operator==(const FpBoundLit& a, const FpBoundLit& b) {
  return a.var == b.var && a.lit == b.lit;
}
// The order of the literals of a sorted clause: negative before positive,
// theory literals before bounds, then by term ids.
bool bound_lit_less(const FpBoundLit& a, const FpBoundLit& b);
inline FpBoundLit complement(FpBoundLit l) {
  return {l.var, l.lit ^ 1u};
}

class FpIntervalProofManager {
public:
  FpIntervalProofManager(TermManager* tm, FpIntervalDomain* d);
  ~FpIntervalProofManager();
  FpIntervalProofManager(const FpIntervalProofManager&) = delete;
  FpIntervalProofManager& operator=(const FpIntervalProofManager&) = delete;

  void begin_proof();
  void add_res_proof(std::uint64_t position, const FpBoundElement* p, const FpBoundElement* q,
                     const FpConstraint& reason,
                     const std::vector<const FpBoundElement*>& premises);
  void add_marking_proof(std::uint64_t position, const FpBoundElement* p, const FpBoundElement* q);
  // A premise that holds in every interval of its term: resolved at once
  // with the lemma made of it alone.
  void add_valid_premise(const FpBoundElement* e);
  void end_proof();
  void notify_redundant(const FpBoundElement& p, const FpBoundElement& q);
  void set_proof(const FpConstraint* c);
  void set_unsat_proof();
  FpIntervalProof* get_unsat_proof() const { return unsat_proof; }
  FpIntervalProof* get_proof(const FpConstraint* c) const;
  bool has_pending_proof() const { return pending_proof != nullptr; }

  FpIntervalRes* new_res(FpIntervalProof* first, FpBoundLit pivot, FpIntervalProof* proof);
  FpBoundLit make_pivot_lit(const FpBoundElement* e, bool negate);
  FpIntervalLemma* new_tlemma(const FpBoundElement* q,
                              const std::vector<const FpBoundElement*>& premises,
                              const FpTLitConstraint* c);
  FpIntervalLemma* new_tlemma(const FpBoundElement* p, const FpBoundElement* q);

  // Debug aids; the search never calls them.
  static void debug_sort_for_check(std::vector<FpBoundLit>& lits);
  // Whether proof is a well-formed resolution proof of expected (of the
  // empty clause when expected is null); prints the difference otherwise.
  static bool debug_check_unsat_proof(const FpIntervalProof* proof,
                                      const std::vector<FpBoundLit>* expected);
  static void debug_dump_proof(const FpIntervalProof* proof, std::ostream& out, int indent);
  static void debug_dump_proof(const FpIntervalProof* proof);
  // The lemmas of proof in the order of a depth-first walk.
  static std::vector<const FpIntervalLemma*> debug_collect_lemmas(const FpIntervalProof* proof);
  // Writes "iclemma_<i>.smt2" for lemma i into dir, each file new: the
  // negated lemma, unsatisfiable when the lemma is valid. Returns the
  // paths; throws qrx::Exception when a file cannot be created.
  std::vector<std::string> debug_dump_lemmas(const FpIntervalProof* proof, const std::string& dir);

  struct LemmaHash {
    std::uint64_t operator()(const FpIntervalLemma* l) const;
  };
  struct LemmaEq {
    bool operator()(const FpIntervalLemma* a, const FpIntervalLemma* b) const {
      return a->lits == b->lits;
    }
  };

  TermManager* term_manager;
  FpIntervalDomain* domain;
  std::vector<FpIntervalRes::Step> chain;
  hsh::HashMap<std::uint64_t, std::vector<FpIntervalRes::Step>> marking_steps;
  hsh::HashSet<const FpIntervalLemma*> marking_lemmas;
  hsh::HashMap<const FpConstraint*, FpIntervalProof*> constraint_proofs;
  FpIntervalProof* pending_proof = nullptr;
  FpIntervalProof* unsat_proof = nullptr;
  hsh::HashSet<FpIntervalLemma*, LemmaHash, LemmaEq> lemma_table;

private:
  FpIntervalLemma* intern(FpIntervalLemma* l);
  std::vector<std::uint64_t> marking_order_;
};

} // namespace qrx::fp
