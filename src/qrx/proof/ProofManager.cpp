// The walk that exports a refutation, and the record allocation.
#include "qrx/proof/ProofManager.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/terms/TermManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qrx {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

ProofManager::ProofManager(TermManager* tm, DpllSolver* solver, TheoryProofExport* theories,
                           proof::Proof* root)
    : tm_(tm), solver_(solver), theories_(theories), root_(root) {
  // This reference is the manager's own and is given back in the destructor, so the refutation
  // outlives whatever the engine does with its copy.
  if (root != nullptr) ++root->refcount;
}

ProofManager::~ProofManager() {
  proof::release(root_);
  // store_in_cache took one reference per key. Term leaves hold none, so term_cache_ needs no
  // loop.
  for (const auto& e : cache_)
    proof::release(e.first);
  // Records are malloc blocks without a destructor to run, and child links are plain pointers, so
  // they can be freed in any order.
  for (ExternalProof* r : records_)
    std::free(r);
}

ExternalProof* ProofManager::find_in_cache(proof::Proof* p) const {
  auto it = cache_.find(p);
  return it == cache_.end() ? nullptr : it->second;
}

void ProofManager::store_in_cache(proof::Proof* p, ExternalProof* e) {
  // The reference keeps p alive while its address serves as a key. Store each p once: a second
  // call would take another reference, but the destructor releases one per key.
  ++p->refcount;
  cache_[p] = e;
}

ExternalProof* ProofManager::get_term_proof(const Term_* t) {
  auto it = term_cache_.find(t);
  if (it != term_cache_.end()) return it->second;
  void* mem = std::malloc(sizeof(ExternalProof));
  if (mem == nullptr) throw std::bad_alloc();
  // Bit 0 marks the word as a term, which relies on terms lying at even addresses.
  auto* leaf = new (mem) ExternalProof(next_id_++, reinterpret_cast<std::uintptr_t>(t) | 1u);
  records_.push_back(leaf);
  term_cache_[t] = leaf;
  return leaf;
}

ExternalProof* ProofManager::new_ExternalProof(const char* name, std::size_t arity,
                                               ExternalProof** children) {
  // The child pointers lie directly behind the header in the same block. Arity 3 is stored as 6,
  // leaving bit 0 clear for a rule node. The name is kept as a pointer, so it must outlive the
  // record.
  const std::size_t bytes = sizeof(ExternalProof) + arity * sizeof(ExternalProof*);
  void* mem = std::malloc(bytes);
  if (mem == nullptr) throw std::bad_alloc();
  auto* node = new (mem) ExternalProof(next_id_++, static_cast<std::uintptr_t>(arity) << 1);
  node->name_ = name;
  if (arity != 0) std::memcpy(node->children(), children, arity * sizeof(ExternalProof*));
  records_.push_back(node);
  return node;
}

void ProofManager::clause_leaves(const dpll::Clause& c, std::vector<ExternalProof*>& out) {
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    const dpll::Lit l = c[i];
    const Term_* t = solver_->var_term(dpll::var(l));
    // Literals without a term are left out, so a node may have fewer children than its clause has
    // literals.
    if (t == nullptr) continue;
    out.push_back(get_term_proof(dpll::sign(l) ? tm_->make_not(t) : t));
  }
}

ExternalProof* ProofManager::get() {
  std::vector<proof::Proof*> stack{root_};
  std::vector<ExternalProof*> kids;
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    // Two chains can push the same premise before it is exported; the later copy is dropped here.
    if (find_in_cache(p) != nullptr) {
      stack.pop_back();
      continue;
    }
    kids.clear();
    const char* name;
    if (auto* h = dynamic_cast<ClauseHyp*>(p)) {
      stack.pop_back();
      clause_leaves(*h->clause, kids);
      name = "clause-hyp";
    } else if (auto* ch = dynamic_cast<BooleanResolutionChain*>(p)) {
      const bool pushed = proof::push_pending_premises(
          ch, stack, [&](proof::Proof* q) { return find_in_cache(q) != nullptr; });
      // The chain stays on the stack beneath its premises and is looked at again once they have
      // records.
      if (pushed) continue;
      stack.pop_back();
      kids.push_back(find_in_cache(ch->first()));
      for (std::size_t i = 0; i < ch->num_steps(); ++i) {
        const Term_* atom = solver_->var_term(dpll::var(ch->step(i).pivot));
        // Pivot and premise are skipped together, so after the first child they come in pairs: two
        // exported steps give arity 5.
        if (atom == nullptr) continue;
        kids.push_back(get_term_proof(atom));
        kids.push_back(find_in_cache(ch->step(i).proof));
      }
      name = "res-chain";
    } else {
      // Whatever is neither a hypothesis nor a chain is taken for a theory lemma, so a new kind of
      // proof needs its own branch above.
      auto* lemma = static_cast<TheoryLemma*>(p);
      stack.pop_back();
      clause_leaves(*lemma->clause, kids);
      if (theories_ != nullptr && lemma->proof != nullptr)
        if (ExternalProof* t = theories_->get_external_proof(this, lemma->proof)) kids.push_back(t);
      name = "theory-lemma";
    }
    store_in_cache(p, new_ExternalProof(name, kids.size(), kids.data()));
  }
  return find_in_cache(root_);
}

} // namespace qrx
