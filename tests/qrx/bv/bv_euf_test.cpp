// Bit-vector terms under uninterpreted functions: the bit-vector solver,
// eager or lazy, and the EUF solver decide random CNFs together against
// z3. The two solvers share the arrangement of their interface terms
// through interface-equality atoms of the engine, and EUF hands its
// derived equalities to the bit-vector solver.
#include "qrx/bv/bv_engine_rig.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <set>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx_test::BvRig;

// The interface terms of t: applications of uninterpreted functions and
// their arguments, of bit-vector sort.
void collect_interface_terms(qrx::TermManager& tm, const Term_* t, std::set<const Term_*>& out) {
  std::vector<const Term_*> stack{t};
  std::set<const Term_*> seen;
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    if (tm.is_uninterpreted_function(u->get_symbol())) {
      out.insert(u);
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        out.insert(u->get_child(i));
    }
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      stack.push_back(u->get_child(i));
  }
}

TEST(BvEuf, RandomCnfsWithUninterpretedFunctionsAgreeWithZ3) {
  const unsigned long widths[] = {1, 2, 3, 4};
  for (bool eager : {true, false}) {
    qrx_test::CnfRun run;
    int shared_equalities = 0;
    for (std::uint32_t seed = 1; seed <= 900; ++seed) {
      std::mt19937 rng(seed);
      const int mode = int(seed % 3);
      BvRig rig(BvRig::Options{mode, eager, false, seed % 2 == 0});
      rig.manager.add_solver(std::make_unique<qrx::EufSolverInterface>(&rig.tm, false));
      const unsigned long w = widths[rng() % std::size(widths)];
      qrx_test::TermGen gen{rig.tm, rng, w, {}, true, {}};
      const qrx::Type* bv = rig.tm.get_bv_type(w);
      gen.functions = {rig.tm.make_symbol("f", rig.tm.get_function_type({bv}, bv)),
                       rig.tm.make_symbol("g", rig.tm.get_function_type({bv, bv}, bv))};
      for (int i = 0; i < 3; ++i)
        gen.vars.push_back(rig.var("x" + std::to_string(i), w));
      qrx_test::Z3Terms z3(rig.tm);
      const Z3_context ctx = z3.ctx();
      std::vector<const Term_*> atoms;
      std::set<const Term_*> shared;
      for (int i = 0, n = 3 + int(rng() % 3); i < n; ++i) {
        atoms.push_back(gen.atom());
        collect_interface_terms(rig.tm, atoms.back(), shared);
      }
      const Z3_ast all = qrx_test::add_random_clauses(rig, z3, rng, atoms, 7);
      // The arrangement of the interface terms is the engine's to decide.
      for (const Term_* t : shared)
        rig.bv->notify_interface_term(t);
      for (auto i = shared.begin(); i != shared.end(); ++i)
        for (auto j = std::next(i); j != shared.end(); ++j) {
          const Term_* e = qrx::make_interface_equality(&rig.tm, *i, *j);
          if (!rig.tm.is_equality(e->get_symbol())) continue;
          rig.atom_var(e);
          ++shared_equalities;
        }
      SCOPED_TRACE(std::string(eager ? "eager" : "lazy") + " seed " + std::to_string(seed) +
                   " mode " + std::to_string(mode) + ": " + Z3_ast_to_string(ctx, all));
      const Z3_lbool theirs = z3.check(all);
      ASSERT_NE(theirs, Z3_L_UNDEF);
      const bool ours = rig.engine.solve();
      ASSERT_TRUE(run.tally.agree(theirs, ours ? Z3_L_TRUE : Z3_L_FALSE)) << "we answer " << ours;
      qrx_test::check_theory_conflicts(rig, z3, 8, run);
    }
    EXPECT_GT(run.tally.sat, 200);
    EXPECT_GT(run.tally.unsat, 200);
    EXPECT_GT(run.conflicts, eager ? 200 : 500);
    EXPECT_GT(shared_equalities, 900);
  }
}

} // namespace
