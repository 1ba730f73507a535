// The trivial interpolants of non-linear lemmas: false for a lemma of A and
// common atoms, true for one of B and common atoms, and the ground literals
// of unfolded number factors, which decide or drop out of the colouring.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/na/NaProof.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::TheoryLit;

struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier c;
  const Term_ *x, *y;
  Rig() {
    c.engine = &engine;
    x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
    y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
  }
  const Term_* num(long v) { return tm.make_number(QNumber(v)); }
};

TEST(NaTrivialInterpolant, GroundLiteralsOfUnfoldedFactorsDecideOrDropOut) {
  Rig r;
  qrx::TermManager& tm = r.tm;
  // -1 * 2 as the term a product with its numbers unfolded keeps.
  const Term_* m2 = tm.make_times(r.num(-1), r.num(2));
  ASSERT_FALSE(tm.is_number(m2->get_symbol()));
  const Term_* a_local = tm.make_leq(r.x, r.num(0));
  const Term_* b_local = tm.make_leq(r.y, r.num(0));
  const Term_* a_ground = tm.make_leq(m2, r.num(0)); // -2 <= 0, held by A
  const Term_* b_ground = tm.make_leq(r.num(0), m2); // 0 <= -2, held by B
  const Term_* by_zero = tm.make_leq(tm.make_divide(r.num(1), r.num(0)), r.num(0));
  struct Case {
    const char* name;
    std::vector<TheoryLit> clause;
    const char* want; // "false", "true" or "none"
  };
  const std::vector<Case> cases{
      {"A and common", {{a_local, false}, {tm.get_true_term(), false}}, "false"},
      {"B alone", {{b_local, true}}, "true"},
      {"B with a ground literal of A that never holds",
       {{b_local, false}, {a_ground, true}},
       "true"},
      {"A with a ground literal of B that never holds",
       {{a_local, false}, {b_ground, false}},
       "false"},
      {"B with a ground literal of A that always holds",
       {{b_local, false}, {a_ground, false}},
       "false"},
      {"A with a ground literal of B that always holds",
       {{a_local, true}, {b_ground, true}},
       "true"},
      {"A and B", {{a_local, false}, {b_local, false}}, "none"},
      {"A and B beside a ground literal that never holds",
       {{a_local, false}, {b_local, false}, {a_ground, true}},
       "none"},
      {"B with a division by zero held by A", {{b_local, false}, {by_zero, false}}, "none"},
  };
  qrx::na::Interpolator itp(&tm);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    qrx::itp::TheoryAtomClassifier tc(&r.c);
    tc.add_A_atom(a_local);
    tc.add_A_atom(a_ground);
    tc.add_A_atom(by_zero);
    tc.add_B_atom(b_local);
    tc.add_B_atom(b_ground);
    std::string got;
    try {
      const Term_* i = itp.get_trivial_interpolant(&tc, k.clause);
      got = i == tm.get_true_term() ? "true" : i == tm.get_false_term() ? "false" : i->to_str();
    } catch (const qrx::Exception& e) {
      got = "none";
      EXPECT_NE(std::string(e.what()).find("uncolorable NA lemma"), std::string::npos) << e.what();
    }
    EXPECT_EQ(got, k.want);
  }
}

} // namespace
