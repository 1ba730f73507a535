// Cardinality circuits: a circuit counts how many of its Boolean inputs are
// true and ties a numeric count variable K to that number times a fixed
// weight W, K = W × (number of true inputs). The pseudo-Boolean sums make
// one circuit (or a chain of bounded ones) per distinct weight of their soft
// formulas, fed with the violation indicators of those formulas.
//
//   qrx::opt::CardConstr c(env, k, w);     // or SeqCounter
//   c.push_clause(x0); c.push_clause(x1);
//   const qrx::Term_* def;
//   if (c.has_pending_push(def)) env->assert_formula(def);   // K = W × #true
//
// CardConstr is an odd-even merge sorting network of two-comparators, built
// as one formula when the definition is asked for and cached until the
// inputs change. SeqCounter is a sequential counter whose registers are
// asserted as each input arrives (in the backtrack point current then);
// its definition relates the last register row to K. Both end with the
// same connector from the sorted outputs to K.
#pragma once

#include "qrx/terms/TermBank.h"
#include "qrx/terms/TheoryLit.h"

#include <cstddef>
#include <vector>

namespace qrx {
class TermManager;
}

namespace qrx::opt {

class OptEnvironment;

class Circuit {
public:
  // k: the count variable (a numeric constant); w: the weight (a numeral).
  Circuit(OptEnvironment* env, const Term_* k, const Term_* w);
  virtual ~Circuit() = default;
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;

  // The number of inputs.
  virtual std::size_t size() const = 0;
  virtual bool is_empty() const = 0;
  virtual void push_clause(const Term_* x) = 0;
  // Drops the last input.
  virtual void pop_clause() = 0;
  // False for no input; otherwise *out is the definition to assert before
  // a check (the same term while the inputs stay the same).
  virtual bool has_pending_push(const Term_*& out) = 0;
  // Neither circuit needs assumptions: false.
  virtual bool has_pending_assumptions(std::vector<TheoryLit>& out) = 0;

  // The range of K for n inputs: K = 0 for none; 0 ≤ K ≤ W·n for a
  // non-negative weight, W·n ≤ K ≤ 0 for a negative one.
  const Term_* make_circuit_bounded(std::size_t n);

  const Term_* count_variable() const { return k_; }
  const Term_* weight() const { return w_; }

protected:
  // def conjoined with the clauses forcing K = W·c when exactly the first
  // c of the sorted outputs (outputs[i]: at least i+1 inputs true) hold.
  const Term_* circuit_connector(const std::vector<const Term_*>& outputs, const Term_* def);
  const Term_* times_weight(std::size_t n);

  OptEnvironment* env_;
  TermManager* tm_;
  const Term_* k_;    // the count variable
  const Term_* w_;    // the weight, a numeral
  const Term_* zero_; // the numeral 0
  bool non_negative_; // 0 ≤ W simplifies to true
};

class CardConstr : public Circuit {
public:
  using Circuit::Circuit;

  std::size_t size() const override { return inputs_.size(); }
  bool is_empty() const override { return inputs_.empty(); }
  void push_clause(const Term_* x) override;
  void pop_clause() override;
  bool has_pending_push(const Term_*& out) override;
  bool has_pending_assumptions(std::vector<TheoryLit>&) override { return false; }

private:
  // The inputs sorted (true ones first) into out, the comparators
  // conjoined to def.
  void sorting_network(const std::vector<const Term_*>& in, std::vector<const Term_*>& out,
                       const Term_*& def);
  // Merges two sorted lists.
  void merge_network(std::vector<const Term_*> a, std::vector<const Term_*> b,
                     std::vector<const Term_*>& out, const Term_*& def);
  // Appends x or y, then x and y, as two fresh constants defined in def.
  void two_comparator(const Term_* x, const Term_* y, std::vector<const Term_*>& out,
                      const Term_*& def);

  std::vector<const Term_*> inputs_; // in arrival order
  const Term_* cache_ = nullptr;     // the definition, null when it must be rebuilt
};

class SeqCounter : public Circuit {
public:
  SeqCounter(OptEnvironment* env, const Term_* k, const Term_* w);

  std::size_t size() const override { return n_; }
  bool is_empty() const override { return n_ == 0; }
  // Asserts the new register row at once.
  void push_clause(const Term_* x) override;
  void pop_clause() override;
  bool has_pending_push(const Term_*& out) override;
  bool has_pending_assumptions(std::vector<TheoryLit>&) override { return false; }

  // The registers, row after row: row r holds s(r,0) .. s(r,r) from index
  // r(r+1)/2; s(r,j) holds exactly when at least j+1 of x_0 .. x_r do.
  const std::vector<const Term_*>& registers() const { return registers_; }

private:
  std::vector<const Term_*> registers_;
  std::size_t n_ = 0;            // the number of inputs
  const Term_* false_;           // the constant false
  const Term_* cache_ = nullptr; // the definition, null when it must be rebuilt
};

} // namespace qrx::opt
