// Proof logging: the proof map from clause ids to proof nodes, the unit
// clauses of assumptions, and the refutation built from a clause that is
// false at the bottom of the trail.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/dpll/ProofSimplifier.h"

#include <algorithm>
#include <ostream>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;
using dpll::proof::AssumptionHyp;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;

// The map owns one reference to each stored node, and this call hands p's reference over to it. A
// new id starts with a null slot; for an id already present the old node is released first.
void DpllSolver::store_proof(Clause* c, proof::Proof* p) {
  proof::Proof*& slot = proof_map_[c->id()];
  proof::release(slot);
  slot = p;
}

void DpllSolver::store_hyp_proof(Clause* c) {
  c->add_ref();
  store_proof(c, new ClauseHyp(c));
}

// The result is borrowed, and null when the id has no proof. A caller that keeps the node has to
// raise its refcount, as the chain builder below does.
proof::Proof* DpllSolver::get_proof_of(const Clause* c) const {
  auto it = proof_map_.find(c->id());
  return it == proof_map_.end() ? nullptr : it->second;
}

void DpllSolver::delete_proof(Clause* c) {
  auto it = proof_map_.find(c->id());
  if (it == proof_map_.end()) return;
  proof::Proof* p = it->second;
  proof_map_.erase(it);
  proof::release(p);
}

void DpllSolver::release_unsat_proof() {
  proof::release(unsat_proof_);
  unsat_proof_ = nullptr;
  unsat_proof_simplified_ = false;
}

// Gives a decided literal the unit clause {a} as its reason, so that the refutation can resolve it
// away like a propagated one. learnt_units_ keeps the clause until the conflict builder below
// undoes the step.
void DpllSolver::create_assumption_proof(Lit a) {
  Clause* c = new_clause({a}, false, false);
  learnt_units_.push_back(c);
  c->add_ref();
  store_proof(c, new AssumptionHyp(c));
  reason_[dpll::var(a)] = c;
}

void DpllSolver::build_toplevel_conflict_proof(Lit a) {
  Clause* c = new_clause({a}, false, false);
  if (proof_logging_) {
    learnt_units_.push_back(c);
    c->add_ref();
    store_proof(c, new AssumptionHyp(c));
  }
  build_toplevel_conflict_proof(c);
  if (!proof_logging_) Clause::release(c);
}

// Walks the trail once from the top and resolves the conflict with the reason of each marked
// variable. With trail a, b, where b follows from (~a | b), and conflict (~a | ~b), it resolves on
// b, then on a if a has a reason. Without logging the walk still turns lazy reasons into clauses
// for store_tlemmas.
void DpllSolver::build_toplevel_conflict_proof(Clause* conflict) {
  if (!proof_logging_ && !config_->store_tlemmas) return;
  std::vector<Lit> made;
  if (proof_logging_)
    for (Lit b : btpoint_lits_)
      if (reason_[dpll::var(b)] == nullptr && is_true(b)) {
        create_assumption_proof(b);
        made.push_back(b);
      }
  std::vector<std::uint8_t> mark(assigns_.size(), 0);
  BooleanResolutionChain* chain = nullptr;
  Clause* c = conflict;
  Lit p = lit_Undef;
  int i = static_cast<int>(trail_.size()) - 1;
  for (;;) {
    if (c != nullptr) {
      if (p == lit_Undef) {
        if (proof_logging_) {
          proof::Proof* f = get_proof_of(c);
          if (f != nullptr) ++f->refcount;
          chain = new BooleanResolutionChain(f);
        }
      } else if (c->size() == 2 && dpll::var((*c)[0]) != dpll::var(p)) {
        std::swap((*c)[0], (*c)[1]);
      }
      for (std::uint32_t k = (p == lit_Undef) ? 0 : 1; k < c->size(); ++k)
        mark[dpll::var((*c)[k])] = 1;
    }
    Lit l = lit_Undef;
    while (i >= 0) {
      l = trail_[i--];
      if (mark[dpll::var(l)]) break;
      l = lit_Undef;
    }
    if (l == lit_Undef) break;
    const int v = dpll::var(l);
    mark[v] = 0;
    c = reason_[v];
    if (c == lazy_reason_) {
      c = get_theory_reason(l, true);
      reason_[v] = c;
    }
    if (c != nullptr && proof_logging_) {
      proof::Proof* q = get_proof_of(c);
      if (q != nullptr) ++q->refcount;
      chain->add_to_chain(l, q);
    }
    p = l;
    if (i < 0) break;
  }
  if (!proof_logging_) return;
  release_unsat_proof();
  unsat_proof_ = chain;
  // The temporary units go again and their literals become plain decisions. The chain raised the
  // refcount of the proofs it uses, so they outlive the map entries.
  for (std::size_t k = made.size(); k-- > 0;) {
    const int v = dpll::var(made[k]);
    Clause* u = reason_[v];
    auto it = std::find(learnt_units_.begin(), learnt_units_.end(), u);
    if (it != learnt_units_.end()) learnt_units_.erase(it);
    reason_[v] = nullptr;
    delete_proof(u);
    Clause::release(u);
  }
}

// Simplification happens once, at the first request; the flag is cleared only with the proof
// itself. The solver keeps ownership of the result.
proof::Proof* DpllSolver::get_unsat_proof() {
  if (config_->proof_simplification && unsat_proof_ != nullptr && !unsat_proof_simplified_) {
    proof::ProofSimplifier simp;
    proof::Proof* smaller = simp.simplify(unsat_proof_);
    proof::release(unsat_proof_);
    unsat_proof_ = smaller;
    unsat_proof_simplified_ = true;
  }
  return unsat_proof_;
}

std::ostream& DpllSolver::print_proof(std::ostream& os) {
  os << (unsat_proof_ != nullptr ? "TODO" : "ERROR, NO UNSAT PROOF!") << '\n';
  os.flush();
  return os;
}

} // namespace qrx
