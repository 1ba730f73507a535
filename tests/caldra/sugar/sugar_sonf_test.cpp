// The suffix-operator normal form: suffix operators pushed through their
// premises, SONF atoms with one-letter premises over fresh variables (first
// names checked in a fresh process), the split into atoms and LTL formulas,
// and the lifting of G over conjunctions.
#include "tessel/psl/psl_fixture.h"

#include "caldra/core/compile/CaldraNames.h"
#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "caldra/core/sugar/sugarTessel_date07.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class SonfTest : public PslTest {
protected:
  SonfTest() { SugarTessel_Init(env); }
  // The fresh variables' counters are made on first use: they go too.
  ~SonfTest() override {
    SugarTessel_Quit(env);
    CaldraNames_quit(env);
  }

  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), p = atom("p"), q = atom("q");
  node_ptr phi = atom("phi"), v = atom("v");
  node_ptr L(node_ptr e) { return br(e); }
  node_ptr Alt(node_ptr x, node_ptr y) { return comp(x, OR, y); }
  node_ptr zero() { return n(PSL_SERE_REPEATED, n(PSL_REPEAT_STAR, Nil), num(0)); }
  node_ptr Imp(node_ptr x, node_ptr y) { return n(IMPLIES, x, y); }
  node_ptr always(node_ptr x) { return n(PSL_ALWAYS, x); }

  node_ptr suffixFixpoint(node_ptr f) {
    for (bool changed = true; changed;)
      f = PSL_suffix_operators_rewrite_1(env, f, &changed);
    return f;
  }
  std::string list(node_ptr l) {
    std::string out = "[";
    for (; l != Nil; l = cdr(l))
      out += wff(car(l)) + (cdr(l) != Nil ? ", " : "");
    return out + "]";
  }
};

TEST_F(SonfTest, SuffixOperatorsArePushedThroughTheirPremises) {
  const int I = PSL_SUFFIX_IMPL_OVERLAP, D = PSL_SUFFIX_IMPL_DIAMOND;
  struct Case {
    node_ptr in, want;
  } cases[] = {
      {suffix(I, L(b), phi), Imp(b, phi)},
      {suffix(D, L(b), phi), n(AND, b, phi)},
      {suffix(I, cat(L(a), L(b)), phi), Imp(a, XB(Imp(b, phi)))},
      {suffix(I, cat(L(a), cat(star(L(p)), L(b))), phi),
       Imp(a, XB(n(RELEASES, Not(p), Imp(b, phi))))},
      {suffix(I, Alt(cat(L(a), L(b)), L(c)), phi), n(AND, Imp(a, XB(Imp(b, phi))), Imp(c, phi))},
      {suffix(D, Alt(cat(L(a), L(b)), L(c)), phi),
       n(OR, n(AND, a, XB(n(AND, b, phi))), n(AND, c, phi))},
      {suffix(I, zero(), phi), T()},
      {suffix(D, zero(), phi), F()},
      {n(PSL_ALWAYS, suffix(I, L(b), phi)), n(PSL_ALWAYS, Imp(b, phi))},
  };
  for (const Case& k : cases)
    EXPECT_EQ(wff(suffixFixpoint(k.in)), wff(k.want)) << wff(k.in);
}

TEST_F(SonfTest, ExtractionSortsAtomsFromLtlFormulas) {
  node_ptr atomF = always(Imp(p, suffix(PSL_SUFFIX_IMPL_OVERLAP, L(b), q)));
  node_ptr ltlF = always(Imp(p, XB(q)));
  node_ptr ltl = Nil, psl = Nil;
  PSL_sonf_extract_sonf_ltl(env, n(AND, atomF, n(AND, T(), ltlF)), &ltl, &psl);
  EXPECT_EQ(list(psl), "[" + wff(atomF) + "]");
  EXPECT_EQ(list(ltl), "[ G (p ->  X q)]");
  EXPECT_TRUE(psl_is_sonf_atom(atomF));
  EXPECT_FALSE(psl_is_sonf_atom(ltlF));
}

TEST_F(SonfTest, GloballyIsLiftedOverConjunctions) {
  struct Case {
    node_ptr in, want;
  } cases[] = {
      {G(G(a)), G(a)},
      {And(G(a), G(b)), G(And(a, b))},
      {G(And(G(a), b)), G(And(a, b))},
      {G(And(a, b)), G(And(a, b))},
      {And(G(a), b), And(G(a), b)},
      {n(CONTEXT, Nil, And(G(a), G(b))), n(CONTEXT, Nil, G(And(a, b)))},
  };
  for (const Case& k : cases)
    EXPECT_EQ(wff(ltl_merge_globally(nodemgr, k.in)), wff(k.want)) << wff(k.in);
}

TEST_F(SonfTest, NextImplicationIsRewrittenAsOverlappingOnAShiftedPremise) {
  node_ptr f = n(PSL_ALWAYS, suffix(PSL_SUFFIX_IMPL_NEXT, L(a), q));
  node_ptr want = n(PSL_ALWAYS, suffix(PSL_SUFFIX_IMPL_OVERLAP, br(cat(L(a), L(T()))), q));
  EXPECT_EQ(psl_rewrite_next_suffix_implication(nodemgr, f), want);
  // unrewritten, it is refused as a user error
  const int status = capture([&] {
    bool changed = false;
    PSL_suffix_operators_rewrite_1(env, f, &changed);
  });
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("PSL_suffix_operators_rewrite_1: Unexpected suffix operator |=> \n"),
            std::string::npos);
}

// A SONF atom over s[+]: with |->, a variable that every match passes on;
// with <>-> that variable would say every chain of matches ends on q (it
// once did, so a premise without matches made the atom hold), so the atom
// stays for its automaton.
TEST_F(SonfTest, FollowedByOverAPlusIsNotRewrittenAsASuffixImplication) {
  for (int op : {PSL_SUFFIX_IMPL_OVERLAP, PSL_SUFFIX_IMPL_DIAMOND}) {
    node_ptr A = always(Imp(v, suffix(op, plus(L(b)), q)));
    node_ptr symbols = Nil;
    bool changed = false;
    node_ptr f = PSL_sonf_rewrite_1(env, A, &symbols, &changed);
    if (op == PSL_SUFFIX_IMPL_DIAMOND) {
      EXPECT_FALSE(changed);
      EXPECT_EQ(f, A) << wff(f);
      EXPECT_EQ(symbols, Nil);
    } else {
      EXPECT_TRUE(changed);
      EXPECT_NE(wff(f).find("__date07_P"), std::string::npos) << wff(f);
      EXPECT_NE(symbols, Nil);
    }
  }
}

// The first fresh names of a process: this body runs in a child.
TEST_F(SonfTest, SonfAtomsGetFreshVariablesMemoisedPerAtom) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto body = [&] {
    int failures = 0;
    auto expect = [&](const std::string& got, const std::string& want) {
      if (got != want) {
        const std::string line = "got " + got + ", want " + want + "\n";
        if (write(2, line.data(), line.size()) < 0) ++failures;
        ++failures;
      }
    };
    node_ptr A = always(Imp(v, suffix(PSL_SUFFIX_IMPL_OVERLAP, cat(L(a), L(b)), q)));
    node_ptr symbols = Nil;
    node_ptr f = A;
    for (bool changed = true; changed;)
      f = PSL_sonf_rewrite_1(env, f, &symbols, &changed);
    expect(wff(f), "(always ((__date07_P1 -> X!(__date07_P2))) & (always ((v -> (a -> "
                   "__date07_P1))) & always ((__date07_P2 -> (b -> q)))))");
    expect(list(symbols), "[__date07_P1, __date07_P2]");
    // the same atom again: the same variables, listed again
    node_ptr again = Nil;
    bool changed = false;
    PSL_sonf_rewrite_1(env, A, &again, &changed);
    expect(list(again), "[__date07_P1, __date07_P2]");
    std::exit(failures);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

} // namespace
