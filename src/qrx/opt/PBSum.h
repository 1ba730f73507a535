// Pseudo-Boolean sums of weighted soft formulas: all soft formulas of one
// identifier form a sum, a numeric constant named by the identifier whose
// value is the total weight of the violated formulas. Minimising it is
// weighted MaxSMT.
//
//   qrx::opt::PBSimpleSum sum(env, id);   // or PBCompositeSum(env, id, kind, limit)
//   sum.assert_soft_formula(f, w);        // asserts its penalty constraints
//   const qrx::Term_* def;
//   sum.has_pending_push(def);            // id = total penalty, before a check
//
// PBSimpleSum gives each soft formula a penalty variable and the identifier
// their arithmetic sum. PBCompositeSum groups the formulas by weight and
// counts each group with cardinality circuits (sequential counters, kind 1,
// or sorting networks, kind 2); the identifier is the sum of the circuits'
// count variables. Both record the (literal, weight) pairs in assertion
// order for the engines that read them, follow the objective backtrack
// points through push and pop, and keep the least and greatest value the
// sum can take.
#pragma once

#include "qrx/opt/Circuit.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TheoryLit.h"

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qrx {
class TermManager;
}

namespace qrx::opt {

class OptEnvironment;

// A recorded soft formula: its literal and its weight (a numeral).
using SoftClause = std::pair<const Term_*, const Term_*>;

class PBSum {
public:
  using const_iterator = std::vector<SoftClause>::const_iterator;
  using const_reverse_iterator = std::vector<SoftClause>::const_reverse_iterator;

  PBSum(OptEnvironment* env, const Term_* id);
  virtual ~PBSum() = default;
  PBSum(const PBSum&) = delete;
  PBSum& operator=(const PBSum&) = delete;

  // No running sum: nothing recorded since the sum was made, or all of it
  // popped again.
  virtual bool is_empty() const { return sum_ == nullptr; }
  // Opens a backtrack point of the recorded clauses and the running sum.
  virtual void push();
  // Records f with weight w and asserts what defines its penalty. Throws
  // Environment::error for a formula that is not Boolean or a weight that
  // is not an Int or Real numeral, recording nothing.
  virtual void assert_soft_formula(const Term_* f, const Term_* w) = 0;
  // Forgets the clauses recorded since the matching push (none without
  // one); the running sum returns to the last one saved (none when no push
  // found one).
  virtual void pop();
  // The definition of the identifier to assert before a check.
  virtual bool has_pending_push(const Term_*& out) = 0;
  virtual bool has_pending_assumptions(std::vector<TheoryLit>& out) = 0;
  virtual const Term_* get_lower() const { return lower_; }
  virtual const Term_* get_upper() const { return upper_; }
  virtual const_iterator softclauses_begin() const { return clauses_.begin(); }
  virtual const_iterator softclauses_end() const { return clauses_.end(); }
  virtual const_reverse_iterator softclauses_rbegin() const { return clauses_.rbegin(); }
  virtual const_reverse_iterator softclauses_rend() const { return clauses_.rend(); }

  const Term_* identifier() const { return id_; }

protected:
  // Checks f and w, makes the penalty variable and the literal; false when
  // nothing is recorded (weight 0, or f true).
  virtual bool do_assert_soft_formula(const Term_* f, const Term_* w, const Term_*& lit,
                                      const Term_*& neg, const Term_*& penalty, const Term_*& def);
  virtual void do_push_soft_clause(const Term_* lit, const Term_* w);
  virtual void do_pop_soft_clause(const Term_* lit, const Term_* w);
  virtual void do_check_clause_type(const Term_* f);
  virtual void do_check_weight_type(const Term_* w);
  virtual bool is_zero_weight(const Term_* w);
  virtual bool is_negative_weight(const Term_* w);
  virtual bool is_positive_weight(const Term_* w);
  // Moves the bounds that a clause (lit, w) touches by the amount by: both
  // for the formula false, upper for a positive weight, lower otherwise.
  void shift_bounds(const Term_* lit, const Term_* w, const Term_* by);

  OptEnvironment* env_;
  TermManager* tm_;
  const Term_* zero_;                    // the numeral 0
  const Term_* minus_one_;               // the numeral -1
  const Term_* id_;                      // the identifier constant
  std::vector<SoftClause> clauses_;      // in assertion order
  std::vector<std::size_t> saved_;       // list lengths, one per open backtrack point
  const Term_* lower_;                   // the least value the sum can take
  const Term_* upper_;                   // the greatest
  bool direct_literal_;                  // 0x20: the formula is its own literal
  bool equivalence_;                     // 0x08: a fresh literal is equivalent to its formula
  bool branching_preference_;            // 0x10: literals' atoms are branched on first
  const Term_* sum_ = nullptr;           // the encoding's running sum (penalties or counts)
  std::vector<const Term_*> saved_sums_; // one per push that found a sum
};

class PBSimpleSum : public PBSum {
public:
  PBSimpleSum(OptEnvironment* env, const Term_* id);

  void assert_soft_formula(const Term_* f, const Term_* w) override;
  bool has_pending_push(const Term_*& out) override;
  bool has_pending_assumptions(std::vector<TheoryLit>&) override { return false; }

private:
  bool implication_;  // 0x02: penalties by implications, not ite
  bool range_bounds_; // 0x02 or 0x01: each penalty bounded
  bool exclusion_;    // 0x04: not both penalty conditions
};

class PBCompositeSum : public PBSum {
public:
  // kind 1: sequential counters, chained when limit is not 0; kind 2:
  // sorting networks.
  PBCompositeSum(OptEnvironment* env, const Term_* id, int kind, int limit);
  ~PBCompositeSum() override;

  void assert_soft_formula(const Term_* f, const Term_* w) override;
  bool has_pending_push(const Term_*& out) override;
  bool has_pending_assumptions(std::vector<TheoryLit>&) override { return false; }

  // The circuits of weight w, the growing one last (null when w has none).
  const std::vector<std::unique_ptr<Circuit>>* circuits_of(const Term_* w) const;

protected:
  void do_push_soft_clause(const Term_* lit, const Term_* w) override;
  void do_pop_soft_clause(const Term_* lit, const Term_* w) override;
  virtual Circuit* new_circuit(const Term_* w);

private:
  struct ById {
    bool operator()(const Term_* a, const Term_* b) const { return a->get_id() < b->get_id(); }
  };
  std::map<const Term_*, std::vector<std::unique_ptr<Circuit>>, ById> circuits_;
  int kind_;          // 1 sequential counters, 2 sorting networks
  std::size_t limit_; // inputs beyond which a bounded counter chains
  bool bounded_;      // kind 1 with a limit
};

} // namespace qrx::opt
