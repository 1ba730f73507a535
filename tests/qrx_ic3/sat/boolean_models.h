// The Boolean transition systems of the IC3 tests with z3 checks of the
// invariants and traces a prover gives.
//
//   check_invariant(sys, clauses, z3);    // Init -> I, I & T -> I', I -> P
//   check_trace(sys, trace, z3);          // a run from Init into a bad state
#pragma once

#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/ic3/witness/WitnessChecker.h"
#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/sat/bool_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace qrx_ic3_test {

using qrx::TheoryLit;
using Cubes = std::vector<std::vector<TheoryLit>>;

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
