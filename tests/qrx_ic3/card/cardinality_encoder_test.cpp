// The cardinality encoder: the sorting network's outputs checked by
// evaluation over every assignment of small lists (random ones for larger),
// and at_most checked by z3 against the counting test 'sum of the counted
// literals <= k' over all assignments at once.
#include "qrx/ic3/card/CardinalityEncoder.h"

#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_z3.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::CardinalityEncoder;

struct Card : qrx_ic3_test::SimplifyingTerms {
  explicit Card(int n) {
    for (int i = 0; i < n; ++i)
      vars.push_back(bvar("p" + std::to_string(i)));
  }
  // t under the assignment bits (bit i the value of p_i): true or false.
  bool eval(const Term_* t, unsigned long bits) {
    std::vector<const Term_*> values;
    for (std::size_t i = 0; i < vars.size(); ++i)
      values.push_back((bits >> i) & 1 ? tm.get_true_term() : tm.get_false_term());
    const Term_* v = tm.substitute(t, vars, values);
    EXPECT_TRUE(v == tm.get_true_term() || v == tm.get_false_term());
    return v == tm.get_true_term();
  }
  const Term_* count(const std::vector<TheoryLit>& lits, bool negate) {
    const Term_* sum = num(0);
    for (TheoryLit l : lits) {
      const Term_* t = l.negated() != negate ? lnot(l.atom()) : l.atom();
      sum = plus(sum, ite(t, num(1), num(0)));
    }
    return sum;
  }

  std::vector<const Term_*> vars;
  qrx::ic3::ModelManager model{&tm};
};

TEST(CardinalityEncoder, SortOutputsAreSortedAndCountTheTrueInputs) {
  std::mt19937 rng(7);
  for (int n = 1; n <= 16; ++n) {
    Card c(n);
    CardinalityEncoder enc(&c.model, nullptr, false);
    std::vector<const Term_*> out;
    enc.sort(c.vars, out);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(n));
    const bool all = n <= 12;
    const unsigned long cases = all ? 1ul << n : 300;
    for (unsigned long a = 0; a < cases; ++a) {
      const unsigned long bits = all ? a : rng() & ((1ul << n) - 1);
      const int ones = __builtin_popcountl(bits);
      for (int j = 0; j < n; ++j)
        ASSERT_EQ(c.eval(out[j], bits), j < ones) << "n " << n << " bits " << bits << " out " << j;
    }
  }
}

TEST(CardinalityEncoder, MergeOfSortedListsOfAnyLengths) {
  // Sorted inputs of lengths p and q: a true prefix of each, of every length.
  for (int p = 0; p <= 5; ++p)
    for (int q = 0; q <= 5; ++q) {
      if (p + q == 0) continue;
      Card c(p + q);
      CardinalityEncoder enc(&c.model, nullptr, false);
      std::vector<const Term_*> a(c.vars.begin(), c.vars.begin() + p),
          b(c.vars.begin() + p, c.vars.end()), out;
      enc.merge(a, b, out);
      ASSERT_EQ(out.size(), static_cast<std::size_t>(p + q));
      for (int ta = 0; ta <= p; ++ta)
        for (int tb = 0; tb <= q; ++tb) {
          const unsigned long bits = ((1ul << ta) - 1) | (((1ul << tb) - 1) << p);
          for (int j = 0; j < p + q; ++j)
            ASSERT_EQ(c.eval(out[j], bits), j < ta + tb) << p << "+" << q << " " << ta << "," << tb;
        }
    }
}

TEST(CardinalityEncoder, AtMostEqualsTheCountingTest) {
  qrx_ic3_test::Z3Session z3;
  for (int n = 0; n <= 9; ++n) {
    Card c(n);
    // Mixed signs: every third entry is a negative literal.
    std::vector<TheoryLit> lits;
    for (int i = 0; i < n; ++i)
      lits.emplace_back(c.vars[i], i % 3 == 2);
    for (bool negate : {false, true}) {
      CardinalityEncoder enc(&c.model, &lits, negate);
      for (int k = 0; k <= n + 1; ++k) {
        const Term_* expected = c.leq(c.count(lits, negate), c.num(k));
        const Term_* differ = c.lnot(c.tm.make_iff(enc.at_most(k), expected));
        std::string error;
        EXPECT_EQ(z3.solve(c.tm, differ, nullptr, &error), 0)
            << "n " << n << " k " << k << " negate " << negate << error;
      }
    }
  }
}

TEST(CardinalityEncoder, SmallCasesHaveTheirPlainForm) {
  Card c(3);
  const Term_ *p = c.vars[0], *q = c.vars[1];
  std::vector<TheoryLit> none, pq{TheoryLit(p, false), TheoryLit(q, false)};
  EXPECT_EQ(CardinalityEncoder(&c.model, &none, false).at_most(0), c.tm.get_true_term());
  EXPECT_EQ(CardinalityEncoder(&c.model, &pq, true).at_most(0), c.land(p, q));
  EXPECT_EQ(CardinalityEncoder(&c.model, &pq, false).at_most(1), c.lnot(c.land(p, q)));
  for (unsigned k : {2u, 3u, 10u})
    EXPECT_EQ(CardinalityEncoder(&c.model, &pq, false).at_most(k), c.tm.get_true_term());
  // Over parameters with negate set, k = 1 excludes two or three false ones.
  std::vector<TheoryLit> params;
  for (const Term_* v : c.vars)
    params.emplace_back(v, false);
  const Term_* one_false = CardinalityEncoder(&c.model, &params, true).at_most(1);
  for (unsigned long bits = 0; bits < 8; ++bits)
    EXPECT_EQ(c.eval(one_false, bits), 3 - __builtin_popcountl(bits) <= 1) << bits;
}

} // namespace
