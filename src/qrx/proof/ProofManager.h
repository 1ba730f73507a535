// Export of refutations as plain records: every record is either a term
// leaf (a literal of the problem, as a term) or a rule node with a name and
// ordered children ("clause-hyp", "res-chain", "theory-lemma"; theories add
// their own names). One manager is made per request from the engine's
// refutation; it walks the Boolean part itself, hands theory parts to the
// theory manager (through TheoryProofExport, as the theories stand above
// the proofs), and owns every record made while it lives.
//
//   qrx::ProofManager pm(&terms, &engine, &theory_manager, engine.get_unsat_proof());
//   const qrx::ExternalProof* root = pm.get();
//   for (std::size_t i = 0; i < root->get_arity(); ++i) ... root->get_child(i) ...
//
// Shared sub-proofs give shared records, each term one leaf; every node has
// a larger identifier than its children.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermBank.h"

#include <cstdint>
#include <vector>

namespace qrx {

class DpllSolver;
class ProofManager;
class TermManager;
namespace proof {
class Proof;
}
namespace dpll::proof {
class TheoryProof;
}

class ExternalProof {
public:
  ExternalProof(const ExternalProof&) = delete;
  ExternalProof& operator=(const ExternalProof&) = delete;

  std::uint64_t get_id() const { return id_; }
  bool is_term() const { return (term_or_arity_ & 1u) != 0; }
  const Term_* get_term() const {
    return is_term() ? reinterpret_cast<const Term_*>(term_or_arity_ & ~std::uintptr_t(1))
                     : nullptr;
  }
  const char* get_name() const { return is_term() ? nullptr : name_; }
  std::uint64_t get_arity() const { return is_term() ? 0 : term_or_arity_ >> 1; }
  const ExternalProof* get_child(std::size_t i) const {
    return i < get_arity() ? children()[i] : nullptr;
  }

private:
  friend class ProofManager;
  ExternalProof(std::uint64_t id, std::uintptr_t word) : id_(id), term_or_arity_(word) {}
  ExternalProof* const* children() const {
    return reinterpret_cast<ExternalProof* const*>(reinterpret_cast<const char*>(this) +
                                                   sizeof(ExternalProof));
  }
  ExternalProof** children() {
    return reinterpret_cast<ExternalProof**>(reinterpret_cast<char*>(this) + sizeof(ExternalProof));
  }

  std::uint64_t id_;
  std::uintptr_t term_or_arity_; // term address | 1, or 2 * arity
  const char* name_ = nullptr;   // rule nodes only; children follow inline
};

// What exports the theory side of a theory lemma (the theory manager): a
// record made through pm, or null when its theory exports nothing.
class TheoryProofExport {
public:
  virtual ExternalProof* get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* p) = 0;

protected:
  TheoryProofExport() = default;
  TheoryProofExport(const TheoryProofExport&) = default;
  TheoryProofExport& operator=(const TheoryProofExport&) = default;
  ~TheoryProofExport() = default;
};

class ProofManager {
public:
  // theories may be null: theory lemmas then export their clauses only.
  ProofManager(TermManager* tm, DpllSolver* solver, TheoryProofExport* theories,
               proof::Proof* root);
  ~ProofManager();
  ProofManager(const ProofManager&) = delete;
  ProofManager& operator=(const ProofManager&) = delete;

  ExternalProof* get();
  ExternalProof* find_in_cache(proof::Proof* p) const;
  void store_in_cache(proof::Proof* p, ExternalProof* e);
  ExternalProof* get_term_proof(const Term_* t);
  ExternalProof* new_ExternalProof(const char* name, std::size_t arity, ExternalProof** children);
  TermManager* term_manager() const { return tm_; }

private:
  void clause_leaves(const dpll::Clause& c, std::vector<ExternalProof*>& out);

  TermManager* tm_;
  DpllSolver* solver_;
  TheoryProofExport* theories_;
  proof::Proof* root_;
  std::uint64_t next_id_ = 1;
  hsh::HashMap<proof::Proof*, ExternalProof*> cache_;
  hsh::HashMap<const Term_*, ExternalProof*> term_cache_;
  std::vector<ExternalProof*> records_;
};

} // namespace qrx
