// Cardinality constraints: both encodings of at-most-k and at-least-k
// against counting over every assignment, the adder with a free bound, and
// the constant cases and bit helpers.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Cardinality.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"

using tenic3::AigManager;
using tenic3::Model;
using namespace tenic3_test;

namespace {

std::vector<unsigned long> vars(Model& m, int first, int n) {
  std::vector<unsigned long> v;
  for (int i = 0; i < n; ++i)
    v.push_back(m.aig_mgr->aig_var(first + i));
  return v;
}

// Every assignment of up to 7 literals (some of them negated, one repeated
// variable-free constant among them), every k: each encoding means exactly
// "count <= k" and "count >= k".
TEST(CardinalityTest, EncodingsCountExactly) {
  for (int n = 0; n <= 7; ++n) {
    Model m(nullptr);
    std::vector<unsigned long> lits = vars(m, 1, n);
    for (int i = 0; i < n; i += 3)
      lits[i] = AigManager::aig_not(lits[i]);
    for (unsigned k = 0; k <= static_cast<unsigned>(n) + 1; ++k)
      for (bool adder : {false, true}) {
        SCOPED_TRACE("n " + std::to_string(n) + " k " + std::to_string(k) +
                     (adder ? " adder" : " network"));
        const unsigned long le = tenic3::make_atmost(&m, lits, k, adder);
        const unsigned long ge = tenic3::make_atleast(&m, lits, k, adder);
        for (unsigned bits = 0; bits < (1u << n); ++bits) {
          std::map<int, bool> vals;
          unsigned count = 0;
          for (int i = 0; i < n; ++i) {
            vals[i + 1] = (bits >> i) & 1u;
            count += vals[i + 1] != AigManager::aig_is_negated(lits[i]);
          }
          ASSERT_EQ(eval_lit(le, vals), count <= k) << "assignment " << bits;
          ASSERT_EQ(eval_lit(ge, vals), count >= k) << "assignment " << bits;
        }
      }
  }
}

// A bound given by free variables: true exactly when the count is at most
// the number those bits take.
TEST(CardinalityTest, AdderWithAFreeBound) {
  Model m(nullptr);
  const std::vector<unsigned long> lits = vars(m, 1, 5);
  const std::vector<unsigned long> bound = vars(m, 10, tenic3::get_atmost_num_bits(lits));
  ASSERT_EQ(bound.size(), 3u);
  const unsigned long le = tenic3::make_atmost(&m, lits, bound);
  for (unsigned bits = 0; bits < 32; ++bits)
    for (unsigned b = 0; b < 8; ++b) {
      std::map<int, bool> vals;
      unsigned count = 0;
      for (int i = 0; i < 5; ++i) {
        vals[i + 1] = (bits >> i) & 1u;
        count += vals[i + 1];
      }
      for (int i = 0; i < 3; ++i)
        vals[10 + i] = (b >> i) & 1u;
      ASSERT_EQ(eval_lit(le, vals), count <= b) << bits << " " << b;
    }
}

TEST(CardinalityTest, ConstantCasesAndBitHelpers) {
  Model m(nullptr);
  AigManager& a = *m.aig_mgr;
  const std::vector<unsigned long> ab = vars(m, 1, 2);
  EXPECT_EQ(tenic3::make_atmost(&m, ab, 2, false), a.aig_true());
  EXPECT_EQ(tenic3::make_atmost(&m, ab, 0, false),
            a.aig_and(AigManager::aig_not(ab[0]), AigManager::aig_not(ab[1])));
  EXPECT_EQ(tenic3::make_atleast(&m, ab, 0, true), a.aig_true());
  EXPECT_EQ(tenic3::make_atleast(&m, ab, 3, false), a.aig_false());
  EXPECT_EQ(tenic3::make_atleast(&m, ab, 2, true), a.aig_and(ab[0], ab[1]));

  const std::pair<int, unsigned> bits[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}};
  for (const auto& [n, w] : bits)
    EXPECT_EQ(tenic3::get_atmost_num_bits(vars(m, 1, n)), w) << n;

  std::vector<unsigned long> four(4), two(2);
  tenic3::make_number(&a, 5, four);
  tenic3::make_number(&a, 5, two);
  const unsigned long t = a.aig_true(), f = a.aig_false();
  EXPECT_EQ(four, (std::vector<unsigned long>{t, f, t, f}));
  EXPECT_EQ(two, (std::vector<unsigned long>{t, f}));
}

} // namespace
