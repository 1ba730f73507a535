// The term to AIG simplifier: exact shapes on a manager without a
// simplifier, and the round trip term -> AIG -> term keeping the meaning of
// random formulas, checked by evaluation, with the standard simplifier on.
#include "qrx/simplification/TermAigSimplifier.h"
#include "qrx/simplification/simplifier_env.h"
#include "qrx/simplification/term_eval.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qrx::SymbolTag;
using qrx::Term_;

// The tests here compare terms by pointer, which works because the manager gives equal
// applications the same node. x, y, T and F are therefore made once and shared by inputs and
// expected results.
struct TermAigTest : qrx_test::TermManagerTest {
  qrx::TermAigSimplifier simp{tm};
  const Term_* x = var("x", Bool);
  const Term_* y = var("y", Bool);
  const Term_* T = tm.get_true_term();
  const Term_* F = tm.get_false_term();
  // Builds the application straight from symbol and arguments, so an expected shape keeps the
  // argument order written here.
  const Term_* plain(const char* name, std::vector<const Term_*> args) {
    return tm.do_make_term(std_symbol(name), args);
  }
  bool mentions(const Term_* t, SymbolTag::tag tag) {
    if (tm.get_tag(t->get_symbol()) == tag) return true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      if (mentions(t->get_child(i), tag)) return true;
    return false;
  }
};

TEST_F(TermAigTest, ShapesOfTheWayBack) {
  const Term_* le = tm.make_leq(var("i", Int), var("j", Int));
  const Term_* u = var("u", Bool);
  const Term_* v = var("v", Bool);
  struct Case {
    const char* what;
    const Term_* in;
    const Term_* expected;
  };
  // The rows share simp, so their order matters: numbers given to atoms in one row hold in later
  // ones. x is first met in the third row and y only in the fifth, so and(y, x) comes back as
  // and(x, y).
  const Case cases[] = {
      {"an atom", le, le},
      {"true", T, T},
      {"x and not x", tm.make_and(x, tm.make_not(x)), F},
      {"u or v: v numbered first", tm.make_or(u, v), plain("or", {v, u})},
      {"not (x and y)", tm.make_not(tm.make_and(x, y)), plain("not", {plain("and", {x, y})})},
      {"and(y, x) in node order", tm.make_and(y, x), plain("and", {x, y})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(simp(c.in), c.expected) << c.what;
  // Only the absence of IFF is checked, not an exact shape: an AIG has just conjunction and
  // negation, so the equivalence must come back spelled out.
  const Term_* iff = simp(tm.make_iff(x, y));
  EXPECT_FALSE(mentions(iff, SymbolTag::IFF)) << iff->to_str();
}

TEST_F(TermAigTest, VariablesAndNodesLastAcrossCalls) {
  // A new simplifier starts its numbering at 1. The second argument is numbered first, so and(y,
  // x) gives x the number 1 and y the number 2.
  qrx::TermAigSimplifier fresh(tm);
  const auto first = fresh.term2aig(tm.make_and(y, x));
  EXPECT_EQ(fresh.aig_term(1), x);
  EXPECT_EQ(fresh.aig_term(2), y);
  EXPECT_EQ(fresh.term2aig(tm.make_and(x, y)), first);
  EXPECT_EQ(fresh.aig_var(x), fresh.get_aig_manager().aig_var(1));
  const std::string text = fresh.aig2str(first);
  // rfind from position 0 tests for a prefix: the node's line must open the text, while the
  // variable lines may follow in either order.
  EXPECT_EQ(text.rfind("(and v1 v2)\n", 0), 0U) << text;
  EXPECT_NE(text.find("1 --> x\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2 --> y\n"), std::string::npos) << text;
}

struct TermAigRoundTrip : qrx_test::SimplifiedTermTest {
  std::mt19937 rng{31};
  std::vector<const Term_*> ints{var("i", Int), var("j", Int)};
  // Initialised after ints, which it reads. The first three atoms are free Boolean constants; the
  // truth of the last two follows from i and j.
  std::vector<const Term_*> atoms{var("p", Bool), var("q", Bool), var("r", Bool),
                                  tm.make_leq(ints[0], ints[1]),
                                  tm.make_equal(ints[0], tm.make_number(1))};
  qrx_test::TermEval eval{tm};

  // A leaf comes at depth 0 or by a one in five chance. With five atoms k runs from 0 to 5, and 5
  // picks a truth constant.
  const Term_* gen(int depth) {
    if (depth == 0 || rng() % 5 == 0) {
      const unsigned k = rng() % (atoms.size() + 1);
      return k == atoms.size() ? (rng() % 2 ? T : F) : atoms[k];
    }
    switch (rng() % 5) {
    case 0:
      return tm.make_and(gen(depth - 1), gen(depth - 1));
    case 1:
      return tm.make_or(gen(depth - 1), gen(depth - 1));
    case 2:
      return tm.make_not(gen(depth - 1));
    case 3:
      return tm.make_iff(gen(depth - 1), gen(depth - 1));
    default:
      // Puts a formula below an integer ite, so Boolean structure also occurs inside an arithmetic
      // atom.
      return tm.make_leq(tm.make_term_ite(gen(depth - 1), ints[0], ints[1]), tm.make_number(1));
    }
  }
};

TEST_F(TermAigRoundTrip, MeaningKeptOnRandomFormulas) {
  qrx::TermAigSimplifier simp(tm);
  int changed = 0;
  for (int i = 0; i < 300; ++i) {
    const Term_* f = gen(5);
    const Term_* g = simp(f);
    changed += g != f ? 1 : 0;
    for (int round = 0; round < 16; ++round) {
      for (int k = 0; k < 3; ++k)
        eval.values[atoms[k]] = qrx::QNumber(static_cast<long>(rng() % 2));
      // Values 0 to 2 let i <= j, i = 1 and the comparisons with 1 each come out both true and
      // false.
      for (const Term_* v : ints)
        eval.values[v] = qrx::QNumber(static_cast<long>(rng() % 3));
      ASSERT_EQ(eval(f), eval(g)) << f->to_str() << "\nbecame " << g->to_str();
    }
  }
  // A simplifier that returned its input would pass every evaluation above, so more than 50 of the
  // 300 formulas must come back as a different term.
  EXPECT_GT(changed, 50) << "the table exercises the rewriting";
}

} // namespace
