// Test-only re-checking of resolution proofs: every node's clause is
// recomputed from its premises, each resolution step is checked (the pivot
// in the step's clause, its complement in the resolvent so far), and the
// leaves are collected.
#pragma once

#include "qrx/dpll/Proof.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qrx_test {

using LitSet = std::set<qrx::dpll::Lit>;

struct ProofCheck {
  bool ok = true;
  std::string why;
  LitSet root;
  // Leaves, each once: input clauses, assumption units, theory lemmas.
  std::vector<const qrx::dpll::Clause*> inputs, assumptions, lemmas;
};

inline LitSet clause_lits(const qrx::dpll::Clause* c) {
  return LitSet(c->lits(), c->lits() + c->size());
}

// Explicit-stack walk, so that deep refutations are checked too.
inline ProofCheck check_proof(qrx::proof::Proof* root) {
  using namespace qrx::dpll::proof;
  ProofCheck r;
  std::map<qrx::proof::Proof*, LitSet> done;
  std::vector<qrx::proof::Proof*> stack{root};
  while (!stack.empty() && r.ok) {
    qrx::proof::Proof* p = stack.back();
    if (p == nullptr) {
      r.ok = false;
      r.why = "null proof node";
      break;
    }
    if (done.count(p) != 0) {
      stack.pop_back();
      continue;
    }
    if (auto* h = dynamic_cast<ClauseHyp*>(p)) {
      (dynamic_cast<AssumptionHyp*>(p) != nullptr ? r.assumptions : r.inputs).push_back(h->clause);
      done[p] = clause_lits(h->clause);
      stack.pop_back();
    } else if (auto* l = dynamic_cast<TheoryLemma*>(p)) {
      r.lemmas.push_back(l->clause);
      done[p] = clause_lits(l->clause);
      stack.pop_back();
    } else if (auto* ch = dynamic_cast<BooleanResolutionChain*>(p)) {
      bool ready = true;
      auto need = [&](qrx::proof::Proof* q) {
        if (done.count(q) == 0) {
          stack.push_back(q);
          ready = false;
        }
      };
      need(ch->first());
      for (std::size_t i = 0; i < ch->num_steps(); ++i)
        need(ch->step(i).proof);
      if (!ready) continue;
      stack.pop_back();
      LitSet acc = done[ch->first()];
      for (std::size_t i = 0; i < ch->num_steps() && r.ok; ++i) {
        const qrx::dpll::Lit piv = ch->step(i).pivot;
        const LitSet& side = done[ch->step(i).proof];
        if (side.count(piv) == 0 || acc.count(piv ^ 1) == 0) {
          r.ok = false;
          r.why = "bad pivot " + std::to_string(piv) + " at step " + std::to_string(i);
          break;
        }
        acc.erase(piv ^ 1);
        for (qrx::dpll::Lit x : side)
          if (x != piv) acc.insert(x);
      }
      done[p] = acc;
    } else {
      r.ok = false;
      r.why = "unknown proof node";
    }
  }
  if (r.ok) r.root = done[root];
  return r;
}

} // namespace qrx_test
