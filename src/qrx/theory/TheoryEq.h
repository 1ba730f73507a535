// Equalities between terms shared by theory solvers, exchanged directly
// through a TheoryEqPropagator rather than through the CDCL engine.
//
//   qrx::TheoryEqPropagator prop;
//   prop.subscribe(&euf); prop.subscribe(&la);   // the manager does this
//   qrx::TheoryEq eq(a, b);                       // lower term id first
//   if (!prop.propagate(&euf, &eq)) ...           // a receiver is inconsistent
//
// A receiver keeps a clone() of an equality it wants to refer to later and
// destroy()s it when done; asked for a reason, the equality explain()s
// itself with the literals that imply it (the base class cannot). A
// receiver whose proof uses received equalities wraps it in a
// TheoryCombinationChain, one link per explained equality.
#pragma once

#include "qrx/dpll/Proof.h"
#include "qrx/terms/TheoryLit.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qrx {

class Term_;
class TermManager;
class TheorySolver;

class TheoryEq {
public:
  // Orders the two terms by identifier, lower first.
  TheoryEq(const Term_* a, const Term_* b);
  virtual ~TheoryEq() = default;

  // The literals that imply the equality, and with a proof slot its proof;
  // false when the equality cannot explain itself (the base class).
  virtual bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof** proof);
  // A heap copy of the same dynamic type.
  virtual TheoryEq* clone() const;
  virtual void destroy() { delete this; }

  // "Teq(= " lhs " " rhs ")" with the full term texts.
  std::string to_str() const;

  const Term_* lhs;
  const Term_* rhs;

protected:
  TheoryEq(const TheoryEq&) = default;
};

// The canonical equality term between two interface terms: (a, b) and
// (b, a) give the same term.
const Term_* make_interface_equality(TermManager* tm, const Term_* a, const Term_* b);

// Delivers equalities to the subscribed solvers. While held (inside the
// theory manager's backtracking) equalities are queued as clones and
// delivered in order by flush.
class TheoryEqPropagator {
public:
  TheoryEqPropagator() = default;
  ~TheoryEqPropagator();
  TheoryEqPropagator(const TheoryEqPropagator&) = delete;
  TheoryEqPropagator& operator=(const TheoryEqPropagator&) = delete;

  void subscribe(TheorySolver* s) { subscribers_.push_back(s); }
  // Removes the first subscription of s.
  void unsubscribe(TheorySolver* s);
  // Hands eq to every subscriber but its source, stopping at the first
  // that answers false (then false). The caller keeps eq.
  bool propagate(TheorySolver* source, TheoryEq* eq);
  void hold() { held_ = true; }
  // Delivers the queued equalities to every subscriber but their source;
  // false when any delivery was rejected.
  bool flush();

  const std::vector<TheorySolver*>& subscribers() const { return subscribers_; }

private:
  std::vector<TheorySolver*> subscribers_;
  std::vector<std::pair<TheorySolver*, TheoryEq*>> queue_;
  bool held_ = false;
};

namespace proof {

// A receiving solver's proof that used received equalities as hypotheses:
// each link pairs such an equality (an owned clone) with the proof of the
// solver that derived it (one reference).
class TheoryCombinationChain : public Proof {
public:
  explicit TheoryCombinationChain(dpll::proof::TheoryProof* p) : theory_proof(p) {}
  ~TheoryCombinationChain() override;

  void add_to_chain(TheoryEq* eq, dpll::proof::TheoryProof* p) { links.emplace_back(eq, p); }

  dpll::proof::TheoryProof* theory_proof;
  std::vector<std::pair<TheoryEq*, dpll::proof::TheoryProof*>> links;
};

} // namespace proof

// The conflict of a solver that assumed received equalities, for its
// get_conflict. The pending impossible equality eq (an owned copy), when
// there is one, is the whole conflict: its reason goes to out and, when
// proof is not null, its proof to *proof; the copy is destroyed and eq
// cleared. An equality without reason would give an empty conflict, which
// refutes everything: "<who>: can't explain the impossible equality ..."
// (TheorySolver::error) instead. Returns whether there was one.
bool explain_impossible_equality(TheoryEq*& eq, std::vector<TheoryLit>& out,
                                 dpll::proof::TheoryProof** proof, const std::string& who);

// The literals of a conflict of solver, each literal that stands for an
// assumed received equality replaced by that equality's reason when it has
// one. With proofs on, the conflict's proof (which holds the solver's own
// proof) becomes, at the first such equality, a TheoryCombinationChain over
// that proof with one link per explained equality.
class EqReasonedConflict {
public:
  // proof: the slot of the conflict's proof, null without proofs.
  EqReasonedConflict(TheorySolver* solver, std::vector<TheoryLit>& out, proof::Proof*& proof)
      : solver_(solver), out_(out), proof_(proof) {}
  // Appends l, or the reason of the equality in eqs under l's atom when l
  // is positive and the equality explains itself.
  void add(TheoryLit l, const std::unordered_map<const Term_*, TheoryEq*>& eqs);

private:
  TheorySolver* solver_;
  std::vector<TheoryLit>& out_;
  proof::Proof*& proof_;
  proof::TheoryCombinationChain* chain_ = nullptr;
  std::vector<TheoryLit> reason_;
};

} // namespace qrx
