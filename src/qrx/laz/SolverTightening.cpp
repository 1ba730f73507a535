// Conflict proofs over derived constraints, rewritten back to the
// constraints they were derived from.
#include "qrx/infrastructure/Exception.h"
#include "qrx/laz/Solver.h"

namespace qrx::laz {

namespace {

// The memo of one rewrite; emptied (references released) however the
// rewrite ends.
struct MemoGuard {
  hsh::HashMap<const proof::Proof*, ProofRef>& memo;
  ~MemoGuard() { memo.clear(); }
};

} // namespace

// Takes over the caller's reference to p and returns a new proof whose reference the caller owns.
// The walk is a depth-first one on an explicit stack, so deep proofs do not exhaust the call
// stack, and the memo keeps shared subproofs shared.
proof::Proof* Solver::get_tightening_proof(proof::Proof* p) {
  const ProofRef input = ProofRef::adopt(p);
  tightening_proofs.clear();
  MemoGuard guard{tightening_proofs};
  const auto done = [this](const proof::Proof* n) -> proof::Proof* {
    auto it = tightening_proofs.find(n);
    return it == tightening_proofs.end() ? nullptr : it->second.get();
  };
  const auto copy = [](const QNumber* q) { return q != nullptr ? new QNumber(*q) : nullptr; };
  std::vector<proof::Proof*> stack{p};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (n == nullptr) throw Exception("Unrecognized proof rule: null");
    // A shared node can be on the stack twice; the later visit finds it rewritten and only pops
    // it.
    if (done(n) != nullptr) {
      stack.pop_back();
      continue;
    }
    if (auto* c = dynamic_cast<la::LaComb*>(n)) {
      proof::Proof* r1 = done(c->p1);
      proof::Proof* r2 = done(c->p2);
      if (r1 != nullptr && r2 != nullptr) {
        stack.pop_back();
        // The new node takes over one reference to each premise, while the memo keeps its own. The
        // coefficients are copied, so the old and new nodes do not own the same numbers.
        ++r1->refcount;
        ++r2->refcount;
        tightening_proofs[n] =
            ProofRef::adopt(new la::LaComb(copy(c->c1), r1, copy(c->c2), r2, 0, 0, 0));
        continue;
      }
      // The node stays on the stack below its missing premises and is visited again once they are
      // rewritten.
      if (r1 == nullptr) stack.push_back(c->p1);
      if (r2 == nullptr) stack.push_back(c->p2);
    } else if (auto* h = dynamic_cast<la::LaHyp*>(n)) {
      stack.pop_back();
      auto d = derived_from.find(h->constraint);
      // A hypothesis on a derived constraint becomes a tightening step from its source constraint,
      // with the stored multipliers and gcd; any other is reused as it is.
      if (!derived_from.empty() && d != derived_from.end()) {
        const Tightening& t = tightenings[h->constraint];
        tightening_proofs[n] =
            ProofRef::adopt(new LaZTighteningProof(d->second, t.multipliers, t.gcd));
      } else {
        tightening_proofs[n] = ProofRef::share(n);
      }
    } else if (auto* q = dynamic_cast<la::LaNeq*>(n)) {
      proof::Proof* r1 = done(q->p1);
      proof::Proof* r2 = done(q->p2);
      if (r1 != nullptr && r2 != nullptr) {
        stack.pop_back();
        ++r1->refcount;
        ++r2->refcount;
        tightening_proofs[n] = ProofRef::adopt(new la::LaNeq(
            q->constraint, static_cast<la::LaProof*>(r1), static_cast<la::LaProof*>(r2)));
        continue;
      }
      if (r1 == nullptr) stack.push_back(q->p1);
      if (r2 == nullptr) stack.push_back(q->p2);
    } else {
      throw Exception(std::string("Unrecognized proof rule: ") + la::rule_name(n));
    }
  }
  // The result gets its own reference before the guard empties the memo on return.
  return ProofRef::share(done(p)).detach();
}

} // namespace qrx::laz
