// Releasing proof nodes without recursion: a dying node's destructor hands
// its references to the release loop, which takes them in the node's order
// before anything released earlier, as a recursive release would.
#include "qrx/dpll/Proof.h"

namespace qrx {
namespace proof {

namespace {
// The references handed over by the destructor running inside release;
// null outside release.
thread_local std::vector<Proof*>* handed = nullptr;
} // namespace

void release(Proof* p) {
  if (p == nullptr) return;
  if (handed != nullptr) {
    handed->push_back(p);
    return;
  }
  std::vector<Proof*> stack{p};
  std::vector<Proof*> children;
  handed = &children;
  while (!stack.empty()) {
    Proof* q = stack.back();
    stack.pop_back();
    if (--q->refcount > 0) continue;
    delete q;
    stack.insert(stack.end(), children.rbegin(), children.rend());
    children.clear();
  }
  handed = nullptr;
}

} // namespace proof

namespace dpll::proof {

ClauseHyp::~ClauseHyp() {
  if (clause != nullptr) Clause::release(clause);
}

TheoryProof::~TheoryProof() {
  qrx::proof::release(proof);
}

TheoryLemma::~TheoryLemma() {
  if (clause != nullptr) Clause::release(clause);
  qrx::proof::release(proof);
}

BooleanResolutionChain::~BooleanResolutionChain() {
  qrx::proof::release(first_);
  for (const Step& s : steps_)
    qrx::proof::release(s.proof);
}

} // namespace dpll::proof
} // namespace qrx
