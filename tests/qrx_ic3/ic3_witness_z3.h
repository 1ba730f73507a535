// z3 and the witness checker as judges of the witnesses an IC3 prover gives
// for property 0 of a model.
//
//   check_invariant(model, clauses, z3);  // Init -> I, I & T -> I', I -> P
//   check_trace(model, trace, z3);        // a run from Init into a bad state
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/ic3/witness/WitnessChecker.h"
#include "qrx_ic3/ic3_z3.h"

#include <gtest/gtest.h>

#include <vector>

namespace qrx_ic3_test {

using qrx::TheoryLit;
using Cubes = std::vector<std::vector<TheoryLit>>;

// A clause list or a cube as one formula.
inline const qrx::Term_* lit_term(qrx::TermManager& tm, TheoryLit l) {
  return l.negated() ? tm.make_not(l.atom()) : l.atom();
}
inline const qrx::Term_* conj_of_clauses(qrx::TermManager& tm, const Cubes& clauses) {
  const qrx::Term_* all = tm.get_true_term();
  for (const auto& c : clauses) {
    const qrx::Term_* d = tm.get_false_term();
    for (TheoryLit l : c)
      d = tm.make_or(d, lit_term(tm, l));
    all = tm.make_and(all, d);
  }
  return all;
}

inline void check_invariant(qrx::ic3::ModelManager& m, const Cubes& clauses, Z3Session& z3) {
  qrx::TermManager& tm = *m.get_term_manager();
  const qrx::Term_* inv = conj_of_clauses(tm, clauses);
  const qrx::Term_* p = m.properties()[0].term;
  EXPECT_EQ(z3.solve(tm, tm.make_and(m.get_init(), tm.make_not(inv))), 0) << "Init -> I";
  EXPECT_EQ(z3.solve(tm, tm.make_and(tm.make_and(inv, m.get_trans()), tm.make_not(m.next(inv)))), 0)
      << "I & T -> I'";
  EXPECT_EQ(z3.solve(tm, tm.make_and(inv, tm.make_not(p))), 0) << "I -> P";
  EXPECT_TRUE(qrx::ic3::WitnessChecker(&m, qrx::ic3::IC3SolverFactory::get("quorix"))
                  .check_safe(0, clauses));
}

inline void check_trace(qrx::ic3::ModelManager& m, const Cubes& trace, Z3Session& z3) {
  ASSERT_FALSE(trace.empty());
  qrx::TermManager& tm = *m.get_term_manager();
  qrx::ic3::Unroller un(&m);
  const qrx::Term_* f = un.at_time(m.get_init(), 0);
  for (std::size_t i = 0; i < trace.size(); ++i) {
    for (TheoryLit l : trace[i])
      f = tm.make_and(f, un.at_time(lit_term(tm, l), int(i)));
    if (i + 1 < trace.size()) f = tm.make_and(f, un.at_time(m.get_trans(), int(i)));
  }
  f = tm.make_and(f, tm.make_not(un.at_time(m.properties()[0].term, int(trace.size() - 1))));
  EXPECT_EQ(z3.solve(tm, f), 1) << "z3 refuses the trace";
  EXPECT_TRUE(qrx::ic3::WitnessChecker(&m, qrx::ic3::IC3SolverFactory::get("quorix"))
                  .check_unsafe(0, trace));
}

} // namespace qrx_ic3_test
