// Boolean transition systems for the IC3 tests, read from AIGER records
// (the generated families of the AIG engines' tests and random circuits),
// with an explicit-state search of the record as their oracle, and z3 checks
// of the invariants and traces a prover gives.
//
//   BoolSystem sys(g.aig.get());          // latches l<i>, inputs i<i>
//   int depth = explicit_bad_depth(g.aig.get());   // -1 when safe
//   check_invariant(sys, clauses, z3);    // Init -> I, I & T -> I', I -> P
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/ic3/witness/WitnessChecker.h"
#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_z3.h"
#include "support/aiger_models.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace qrx_ic3_test {

using qrx::TheoryLit;
using Cubes = std::vector<std::vector<TheoryLit>>;

// The record as a transition system: latch i is the state variable "l<i>"
// (its copy "l<i>.next"), input i the variable "i<i>", and the property is
// the negated bad state of bad property 0. A bad state that reads inputs is
// latched into one more state variable "b" first (one step later, the same
// answer).
struct BoolSystem : SimplifyingTerms {
  explicit BoolSystem(const aiger* aig) {
    std::vector<const Term_*> of(aig->maxvar + 1, tm.get_false_term());
    std::vector<bool> reads_input(aig->maxvar + 1, false);
    for (unsigned i = 0; i < aig->num_inputs; ++i) {
      of[aig->inputs[i].lit / 2] = bvar("i" + std::to_string(i));
      reads_input[aig->inputs[i].lit / 2] = true;
    }
    for (unsigned i = 0; i < aig->num_latches; ++i) {
      const Term_* l = bvar("l" + std::to_string(i));
      of[aig->latches[i].lit / 2] = l;
      latches.push_back(l);
      nexts.push_back(bvar("l" + std::to_string(i) + ".next"));
      ts.add_state_var(l, nexts.back());
    }
    auto lit = [&](unsigned l) { return (l & 1) ? lnot(of[l / 2]) : of[l / 2]; };
    for (unsigned g = 0; g < aig->num_ands; ++g) {
      const aiger_and& a = aig->ands[g];
      of[a.lhs / 2] = land(lit(a.rhs0), lit(a.rhs1));
      reads_input[a.lhs / 2] = reads_input[a.rhs0 / 2] || reads_input[a.rhs1 / 2];
    }
    const Term_* init = tm.get_true_term();
    const Term_* trans = tm.get_true_term();
    for (unsigned i = 0; i < aig->num_latches; ++i) {
      const aiger_symbol& l = aig->latches[i];
      if (l.reset == 0) init = land(init, lnot(latches[i]));
      if (l.reset == 1) init = land(init, latches[i]);
      trans = land(trans, tm.make_iff(nexts[i], lit(l.next)));
    }
    bad = lit(aig->bad[0].lit);
    if (reads_input[aig->bad[0].lit / 2]) {
      const Term_* b = bvar("b");
      ts.add_state_var(b, bvar("b.next"));
      init = land(init, lnot(b));
      trans = land(trans, tm.make_iff(bvar("b.next"), bad));
      bad = b;
    }
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(lnot(bad), qrx::ic3::Property::INVAR);
    model.init(ts);
  }

  std::vector<const Term_*> latches;
  std::vector<const Term_*> nexts;
  const Term_* bad;
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager model{&tm};
};

// The states of a record as latch bit masks, with its successor function.
class ExplicitAig {
public:
  explicit ExplicitAig(const aiger* aig) : aig_(aig), value_(aig->maxvar + 1, 0) {
    if (aig->num_latches > 20 || aig->num_inputs > 8) throw std::invalid_argument("too large");
  }

  // Evaluates the gates for a state and an input assignment; then lit,
  // next_state and bad read the values.
  void eval(std::uint32_t state, std::uint32_t inputs) {
    for (unsigned i = 0; i < aig_->num_inputs; ++i)
      value_[aig_->inputs[i].lit / 2] = (inputs >> i) & 1;
    for (unsigned i = 0; i < aig_->num_latches; ++i)
      value_[aig_->latches[i].lit / 2] = (state >> i) & 1;
    for (unsigned g = 0; g < aig_->num_ands; ++g) {
      const aiger_and& a = aig_->ands[g];
      value_[a.lhs / 2] = lit(a.rhs0) & lit(a.rhs1);
    }
  }
  bool lit(unsigned l) const { return ((l < 2 ? 0 : value_[l / 2]) ^ (l & 1)) != 0; }
  std::uint32_t next_state() const {
    std::uint32_t s = 0;
    for (unsigned i = 0; i < aig_->num_latches; ++i)
      if (lit(aig_->latches[i].next)) s |= 1u << i;
    return s;
  }
  bool bad() const { return lit(aig_->bad[0].lit); }
  std::uint32_t num_inputs() const { return 1u << aig_->num_inputs; }
  std::uint32_t num_states() const { return 1u << aig_->num_latches; }

  // Every initial state (uninitialised latches take both values).
  std::vector<std::uint32_t> initial_states() const {
    std::vector<std::uint32_t> out{0};
    for (unsigned i = 0; i < aig_->num_latches; ++i) {
      const unsigned r = aig_->latches[i].reset;
      const std::size_t n = out.size();
      for (std::size_t k = 0; k < n; ++k) {
        if (r == 1) out[k] |= 1u << i;
        if (r != 0 && r != 1) out.push_back(out[k] | (1u << i));
      }
    }
    return out;
  }

private:
  const aiger* aig_;
  std::vector<char> value_;
};

// The least number of transitions after which the bad state holds, or -1
// when it is unreachable.
inline int explicit_bad_depth(const aiger* aig) {
  ExplicitAig e(aig);
  std::vector<int> depth(e.num_states(), -1);
  std::deque<std::uint32_t> queue;
  for (std::uint32_t s : e.initial_states())
    if (depth[s] < 0) {
      depth[s] = 0;
      queue.push_back(s);
    }
  while (!queue.empty()) {
    const std::uint32_t s = queue.front();
    queue.pop_front();
    for (std::uint32_t in = 0; in < e.num_inputs(); ++in) {
      e.eval(s, in);
      if (e.bad()) return depth[s];
      const std::uint32_t n = e.next_state();
      if (depth[n] < 0) {
        depth[n] = depth[s] + 1;
        queue.push_back(n);
      }
    }
  }
  return -1;
}

// A random circuit of n latches and ni inputs: gates over earlier signals,
// each latch's next state a gate, a latch or a choice between two by a
// signal, mostly zero resets (a few uninitialised latches), the bad state a
// cube of two to four literals of distinct latches.
// Without uninit every latch has a reset value (berkeley-abc reads
// uninitialised latches as zero).
inline test_support::GeneratedModel random_circuit(unsigned n, unsigned ni, std::mt19937& rng,
                                                   bool uninit = true) {
  test_support::AigerBuilder b(ni, n);
  std::vector<unsigned> pool;
  for (unsigned i = 0; i < ni; ++i)
    pool.push_back(b.input(i));
  for (unsigned i = 0; i < n; ++i)
    pool.push_back(b.latch(i));
  auto pick = [&](std::size_t k) {
    return std::uniform_int_distribution<std::size_t>(0, k - 1)(rng);
  };
  auto any = [&] { return pool[pick(pool.size())] ^ unsigned(pick(2)); };
  for (unsigned g = 0; g < 3 * n; ++g) {
    const unsigned x = pick(3) == 0 ? b.xor2(any(), any()) : b.and2(any(), any());
    if (x > 1) pool.push_back(x);
  }
  for (unsigned i = 0; i < n; ++i) {
    const std::size_t kind = pick(3);
    b.set_next(i, kind == 0   ? any()
                  : kind == 1 ? b.mux(any(), b.latch(i), any())
                              : b.mux(any(), b.latch((i + 1) % n), b.latch(i)));
    const std::size_t r = pick(12);
    b.set_reset(i, r == 0 && uninit ? b.latch(i) : r == 1 ? 1 : 0);
  }
  std::vector<unsigned> order(n);
  for (unsigned i = 0; i < n; ++i)
    order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  unsigned bad = 1;
  const std::size_t width = std::min<std::size_t>(n, 2 + pick(3));
  for (std::size_t k = 0; k < width; ++k)
    bad = b.and2(bad, b.latch(order[k]) ^ unsigned(pick(2)));
  return {b.finish(bad, false), -1};
}

// A clause list or a cube as one formula.
inline const Term_* lit_term(qrx::TermManager& tm, TheoryLit l) {
  return l.negated() ? tm.make_not(l.atom()) : l.atom();
}
inline const Term_* conj_of_clauses(qrx::TermManager& tm, const Cubes& clauses) {
  const Term_* all = tm.get_true_term();
  for (const auto& c : clauses) {
    const Term_* d = tm.get_false_term();
    for (TheoryLit l : c)
      d = tm.make_or(d, lit_term(tm, l));
    all = tm.make_and(all, d);
  }
  return all;
}

// z3 and the witness checker confirm that the clauses are an inductive
// invariant that implies property 0.
inline void check_invariant(BoolSystem& s, const Cubes& clauses, Z3Session& z3) {
  qrx::TermManager& tm = s.tm;
  const Term_* inv = conj_of_clauses(tm, clauses);
  const Term_* p = s.model.properties()[0].term;
  EXPECT_EQ(z3.solve(tm, tm.make_and(s.model.get_init(), tm.make_not(inv))), 0) << "Init -> I";
  EXPECT_EQ(z3.solve(tm, tm.make_and(tm.make_and(inv, s.model.get_trans()),
                                     tm.make_not(s.model.next(inv)))),
            0)
      << "I & T -> I'";
  EXPECT_EQ(z3.solve(tm, tm.make_and(inv, tm.make_not(p))), 0) << "I -> P";
  EXPECT_TRUE(qrx::ic3::WitnessChecker(&s.model, qrx::ic3::IC3SolverFactory::get("quorix"))
                  .check_safe(0, clauses));
}

// z3 and the witness checker replay the trace as a run from an initial
// state that ends in a bad state.
inline void check_trace(BoolSystem& s, const Cubes& trace, Z3Session& z3) {
  ASSERT_FALSE(trace.empty());
  qrx::TermManager& tm = s.tm;
  qrx::ic3::Unroller un(&s.model);
  const Term_* f = un.at_time(s.model.get_init(), 0);
  for (std::size_t i = 0; i < trace.size(); ++i) {
    for (TheoryLit l : trace[i])
      f = tm.make_and(f, un.at_time(lit_term(tm, l), int(i)));
    if (i + 1 < trace.size()) f = tm.make_and(f, un.at_time(s.model.get_trans(), int(i)));
  }
  f = tm.make_and(f, un.at_time(s.bad, int(trace.size() - 1)));
  EXPECT_EQ(z3.solve(tm, f), 1) << "z3 refuses the trace";
  EXPECT_TRUE(qrx::ic3::WitnessChecker(&s.model, qrx::ic3::IC3SolverFactory::get("quorix"))
                  .check_unsafe(0, trace));
}

} // namespace qrx_ic3_test
