// Proof nodes: a resolution proof is a DAG of reference-counted nodes. The
// leaves justify a clause as an input (ClauseHyp), an assumption
// (AssumptionHyp), a clause handed in during model enumeration
// (AllSatNewClause) or a theory lemma (TheoryLemma, with the theory's own
// proof beneath it in a TheoryProof); the inner nodes are chains of
// Boolean resolutions. Kinds are told apart by run-time type tests only.
//
//   auto* leaf = new qrx::dpll::proof::ClauseHyp(c);      // c->add_ref() first
//   auto* chain = new qrx::dpll::proof::BooleanResolutionChain(leaf);
//   chain->add_to_chain(pivot, other);                     // takes other's reference
//   qrx::proof::release(chain);                            // frees what is unshared
//
// Every constructor gives the node one reference, its maker's; constructors
// and add_to_chain take over the references they are handed. A node dies
// when its last reference is released, and then releases its own: a chain
// its first proof and then each step's proof in order, a theory lemma its
// clause and then its theory proof, a theory proof its inner proof, a
// clause leaf its clause. Releasing is iterative, so a graph of any depth
// can be freed. Counts are plain integers: one thread per graph.
#pragma once

#include "qrx/dpll/Clause.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qrx {

class TheorySolver;

namespace proof {

class Proof {
public:
  Proof() = default;
  Proof(const Proof&) = delete;
  Proof& operator=(const Proof&) = delete;
  virtual ~Proof() = default;

  std::int32_t refcount = 1;
};

// Drops one reference of p (null accepted); destroys p when it was the
// last, then the nodes that only p held.
void release(Proof* p);

} // namespace proof

namespace dpll::proof {

// A clause accepted without derivation; holds one reference on it.
class ClauseHyp : public qrx::proof::Proof {
public:
  explicit ClauseHyp(Clause* c) : clause(c) {}
  ~ClauseHyp() override;

  Clause* clause;
};

// The unit clause of an assumption or backtrack-point literal.
class AssumptionHyp : public ClauseHyp {
public:
  using ClauseHyp::ClauseHyp;
};

// The theory side of a theory lemma: the solver that produced it (not
// owned; null for a component that is no theory solver) and the solver's
// own proof (owned, may be null).
class TheoryProof : public qrx::proof::Proof {
public:
  TheoryProof() = default;
  TheoryProof(TheorySolver* s, qrx::proof::Proof* p) : solver(s), proof(p) {}
  ~TheoryProof() override;

  TheorySolver* solver = nullptr;
  qrx::proof::Proof* proof = nullptr;
};

// A clause justified by a theory: one reference on the clause and on its
// theory proof.
class TheoryLemma : public qrx::proof::Proof {
public:
  TheoryLemma(Clause* c, TheoryProof* p) : clause(c), proof(p) {}
  ~TheoryLemma() override;

  Clause* clause;
  TheoryProof* proof;
};

// The clause of `first` resolved with each step's clause in turn on the
// step's pivot (the literal as it occurs in the step's clause).
class BooleanResolutionChain : public qrx::proof::Proof {
public:
  struct Step {
    Lit pivot;
    qrx::proof::Proof* proof;
  };

  explicit BooleanResolutionChain(qrx::proof::Proof* f) : first_(f) {}
  ~BooleanResolutionChain() override;

  void add_to_chain(Lit pivot, qrx::proof::Proof* p) { steps_.push_back({pivot, p}); }
  qrx::proof::Proof* first() const { return first_; }
  std::size_t num_steps() const { return steps_.size(); }
  const Step& step(std::size_t i) const { return steps_[i]; }

private:
  qrx::proof::Proof* first_;
  std::vector<Step> steps_;
};

} // namespace dpll::proof

namespace proof {

// Pushes the premises of c (first, then each step's proof) that are not
// done yet onto stack; true when any was pushed. The post-order walks of
// the proof rewriters use it to finish a chain only after its premises.
template <class Done>
bool push_pending_premises(const dpll::proof::BooleanResolutionChain* c, std::vector<Proof*>& stack,
                           Done done) {
  bool pushed = false;
  auto need = [&](Proof* q) {
    if (!done(q)) {
      stack.push_back(q);
      pushed = true;
    }
  };
  need(c->first());
  for (std::size_t i = 0; i < c->num_steps(); ++i)
    need(c->step(i).proof);
  return pushed;
}

// A clause handed to the engine by a model-enumeration hook.
class AllSatNewClause : public dpll::proof::ClauseHyp {
public:
  using ClauseHyp::ClauseHyp;
};

} // namespace proof
} // namespace qrx
