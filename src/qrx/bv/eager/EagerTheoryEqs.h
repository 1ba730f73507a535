// The interface equalities of an eager engine, which ties each equality to
// a proxy atom of the main CDCL solver whose clauses make the proxy
// equivalent to the equality of the two sides' bits. What is left for the
// engine: hand out a proxy as implied while it is unassigned, explain it
// when asked, and report a conflict when the proxy is false although the
// equality holds (or when the two sides can never be equal).
//
//   EagerTheoryEqs eqs(&dpll);
//   const Term_* q = eqs.proxy(tm, ie, ".bvteq");   // one proxy atom per equality term
//   eqs.tie(e, TheoryLit(q, false), true);           // e implied by q, or a conflict
#pragma once

#include "qrx/terms/TheoryLit.h"
#include "qrx/theory/TheorySolver.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace qrx {
class DpllSolver;
class Term_;
class TermManager;
class TheoryEq;

namespace bv::eager {

class EagerTheoryEqs {
public:
  // name: the engine's, the prefix of its errors.
  EagerTheoryEqs(DpllSolver* dpll, const char* name) : dpll_(dpll), name_(name) {}
  ~EagerTheoryEqs();
  EagerTheoryEqs(const EagerTheoryEqs&) = delete;
  EagerTheoryEqs& operator=(const EagerTheoryEqs&) = delete;

  // The proxy atom of the interface-equality term ie: a fresh Boolean
  // constant named prefix and ie's identifier, made once.
  const Term_* proxy(TermManager* tm, const Term_* ie, const char* prefix);
  // 0 true, 1 false, 2 unassigned: the current value of a proxy literal.
  int current_value(TheoryLit p) const;
  // e holds and p is its tied proxy: drops what was pending for p, then
  // records the conflict when p is false, else queues a copy of e as
  // implied by p (when p is already true only with queue_when_true).
  void tie(const TheoryEq* e, TheoryLit p, bool queue_when_true);
  // Records a copy of e as the pending conflict; with p, p is the false
  // proxy of the conflict.
  void set_conflict(const TheoryEq* e, TheoryLit p);
  bool has_conflict() const { return conflict_eq_ != nullptr; }
  // False while a conflict is pending; a conflict whose proxy is no longer
  // false is dropped.
  bool check();
  // The pending conflict's reasons, then its false proxy; the conflict is
  // consumed. An equality that cannot explain itself is an error (without
  // its reason the conflict would claim too much, or, empty, refute
  // everything).
  void get_conflict(std::vector<TheoryLit>& out);
  // The next proxy implied, with its explanation kept for get_explanation;
  // null when none (or when it found a proxy already false: a conflict).
  TheoryLit next_implied();
  // The kept explanation of a proxy handed out; false, giving nothing, when
  // it is not needed yet and delay is set.
  bool explanation(TheoryLit implied, bool needed, bool delay, std::vector<TheoryLit>& out);
  // Backtracking below the current level drops the queue and the conflict.
  void new_decision_level() { ++level_; }
  void cancel_until(int level);

private:
  void clear_conflict();

  DpllSolver* dpll_;
  const char* name_;
  std::unordered_map<const Term_*, const Term_*> proxies_;         // by equality term
  std::unordered_map<std::uintptr_t, TheoryEq*> pending_;          // by proxy literal
  std::deque<TheoryLit> queue_;                                    // proxies, in arrival order
  std::unordered_map<std::uintptr_t, std::vector<TheoryLit>> why_; // by proxy literal
  TheoryEq* conflict_eq_ = nullptr;
  TheoryLit conflict_lit_;
  int level_ = 0;
};

// The theory-solver side that the eager engines share: their atoms are
// decided by the main solver, so levels, checks, conflicts and implied
// literals are those of their interface equalities.
class EagerEqSolver : public TheorySolver {
public:
  EagerEqSolver(TermManager* tm, DpllSolver* dpll, const char* name)
      : TheorySolver(tm), eqs_(dpll, name) {}

  void new_decision_level() override { eqs_.new_decision_level(); }
  void cancel_until(int level) override { eqs_.cancel_until(level); }
  bool assume(TheoryLit) override { return true; }
  bool check(bool) override { return eqs_.check(); }
  void get_conflict(std::vector<TheoryLit>& out) override { eqs_.get_conflict(out); }
  TheoryLit get_next_implied() override { return eqs_.next_implied(); }

protected:
  EagerTheoryEqs eqs_;
};

} // namespace bv::eager
} // namespace qrx
