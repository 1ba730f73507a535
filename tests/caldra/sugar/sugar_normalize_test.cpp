// PSL normal forms: negation normal form, and the split of a property into
// an LTL remainder, consequence constraints and suffix-operator formulas
// over fresh variables, whose first names are checked in a fresh process.
#include "tessel/psl/psl_fixture.h"

#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Builds PSL formulas as nodes, normalizes them and compares the results: by node pointer in the
// negation tests, which works because equal formulas from one manager are the same node, and as
// printed text where fresh names appear. Calls to PslNormalize_fmcad stand between
// SugarTessel_Init and SugarTessel_Quit, and the caller deletes each result.
class NormalizeTest : public PslTest {
protected:
  node_ptr a = atom("a"), b = atom("b"), p = atom("p"), q = atom("q");
  node_ptr r = br(atom("r"));
  node_ptr strong = n(NOT);
  // Premise and consequence hang under one COLON node; the other child gives the strength, a bare
  // NOT node for strong and Nil for weak.
  node_ptr suffix(int op, node_ptr premise, node_ptr consequence, bool isStrong = false) {
    return n(op, n(COLON, premise, consequence), isStrong ? strong : Nil);
  }
  std::string list(node_ptr l) {
    std::string out = "[";
    for (; l != Nil; l = cdr(l))
      out += wff(car(l)) + (cdr(l) != Nil ? ", " : "");
    return out + "]";
  }
};

// Suffix implication and diamond are duals: the negation of {r} |-> p is the strong diamond of r
// with not p. The case of always r shows that a formula without any negation is rewritten too.
TEST_F(NormalizeTest, NegationsArePushedToTheLeaves) {
  struct Case {
    node_ptr in, want;
  } cases[] = {
      {Not(n(UNTIL, a, b)), n(RELEASES, Not(a), Not(b))},
      {Not(n(RELEASES, a, b)), n(PSL_UNTIL_STRONG, Not(a), Not(b))},
      {Not(n(PSL_NEVER, p)), n(PSL_EVENTUALLY_STRONG, p)},
      {Not(r), suffix(PSL_SUFFIX_IMPL_OVERLAP, r, F(), true)},
      {Not(suffix(PSL_SUFFIX_IMPL_OVERLAP, r, p)),
       suffix(PSL_SUFFIX_IMPL_DIAMOND, r, Not(p), true)},
      {n(IMPLIES, a, Not(Not(b))), Or(Not(a), b)},
      {Not(n(IFF, a, b)), Or(And(a, Not(b)), And(Not(a), b))},
      {Not(n(PSL_ALWAYS, n(PSL_X, And(a, b)))),
       n(PSL_EVENTUALLY_STRONG, n(PSL_X, Or(Not(a), Not(b))))},
      {n(PSL_ALWAYS, r), n(PSL_ALWAYS, suffix(PSL_SUFFIX_IMPL_DIAMOND, r, T(), true))},
      {n(PSL_NEVER, Or(a, b)), n(PSL_ALWAYS, And(Not(a), Not(b)))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PslNNF(nodemgr, c.in), c.want) << wff(c.in) << " gave " << wff(PslNNF(nodemgr, c.in));
}

TEST_F(NormalizeTest, AnUnsupportedNegationIsAnErrorOfTheCommand) {
  node_ptr out = Nil;
  const int status = capture([&] { out = PslNNF(nodemgr, Not(n(PSL_BEFORE, a, b))); });
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("PslNNF: operator type not supported \"1038\"\n"), std::string::npos) << err;
  // the process goes on
  EXPECT_EQ(PslNNF(nodemgr, Not(Not(a))), a);
}

TEST_F(NormalizeTest, DeepFormulasCostNoCallStack) {
  // A recursive walk would need a stack frame for each of these nested operators; the check of the
  // result below goes down in a loop as well.
  node_ptr f = a;
  for (int i = 0; i < 10000; ++i)
    f = n(PSL_NEXT, f);
  node_ptr g = PslNNF(nodemgr, Not(f));
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(node_get_type(g), PSL_NEXT);
    g = car(g);
  }
  EXPECT_EQ(g, Not(a));
  SugarTessel_Init(env);
  normalized_psl_ptr norm = PslNormalize_fmcad(env, f);
  EXPECT_EQ(normalized_psl_get_psl(norm), Nil);
  delete norm;
  SugarTessel_Quit(env);
}

// The checks of the first fresh names run in a new process of this program,
// where no name has been made yet.
TEST_F(NormalizeTest, FreshVariablesAreNumberedFromZeroAndNeverReused) {
  // The threadsafe style starts the program anew for the child, so names made by tests that ran
  // earlier in this process can't shift the numbering.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto body = [&] {
    int failures = 0;
    // Mismatches are written to descriptor 2 and counted into the exit status, since a failed
    // expectation inside the child would not reach the parent's results.
    auto expect = [&](const std::string& got, const std::string& want) {
      if (got != want) {
        const std::string line = "got " + got + ", want " + want + "\n";
        if (write(2, line.data(), line.size()) < 0) ++failures;
        ++failures;
      }
    };
    SugarTessel_Init(env);
    node_ptr prop = n(PSL_ALWAYS, n(IMPLIES, p, suffix(PSL_SUFFIX_IMPL_OVERLAP, r, q)));
    // _PN_0 stands for the consequence q and _PN_1 for the whole suffix formula, so the LTL part
    // keeps just G (p -> _PN_1).
    normalized_psl_ptr norm = PslNormalize_fmcad(env, prop);
    expect(wff(normalized_psl_get_ltl(norm)), " G (p -> _PN_1)");
    expect(list(normalized_psl_get_ltls(norm)), "[ G (_PN_0 -> q)]");
    expect(list(normalized_psl_get_psl(norm)), "[always ((_PN_1 -> ({r} |-> _PN_0!)))]");
    expect(list(normalized_psl_get_new_symbols(norm)), "[_PN_0, _PN_1]");
    delete norm;
    // a TRUE consequence needs no variable; a subformula met twice, one
    node_ptr t = suffix(PSL_SUFFIX_IMPL_OVERLAP, r, T());
    norm = PslNormalize_fmcad(env, And(t, n(PSL_ALWAYS, t)));
    expect(wff(normalized_psl_get_ltl(norm)), "(_PN_2 &  G _PN_2)");
    expect(list(normalized_psl_get_ltls(norm)), "[]");
    expect(list(normalized_psl_get_psl(norm)), "[always ((_PN_2 -> ({r} |-> TRUE!)))]");
    delete norm;
    // after a reset the same property gets new names
    SugarTessel_Reset(env);
    // Names 0 to 2 are taken by now, so numbering goes on at 3: the reset drops the link from
    // formula to name but not the counter.
    norm = PslNormalize_fmcad(env, prop);
    expect(list(normalized_psl_get_new_symbols(norm)), "[_PN_3, _PN_4]");
    delete norm;
    SugarTessel_Quit(env);
    std::exit(failures);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

} // namespace
