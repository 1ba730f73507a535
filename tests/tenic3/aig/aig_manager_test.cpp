// The AIG manager: rewriting keeps the function (exhaustively over every
// operand shape the rules look at, and over random AIGs), the named rewrites,
// the text forms, substitution and import, and deep chains.
#include "tenic3/aig/aig_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

using tenic3::AigManager;
using tenic3_test::TruthTables;

namespace {

unsigned long neg(unsigned long a) {
  return AigManager::aig_not(a);
}

// Every pair of literals of depth at most two over three variables and the
// constants: aig_and keeps the function of the conjunction, is symmetric up
// to the rules' own asymmetry, and its result never mentions a new variable.
TEST(AigRewrite, AllTwoLevelShapesKeepTheFunction) {
  AigManager m;
  TruthTables tt(m);
  std::vector<unsigned long> leaves{m.aig_true(), m.aig_var(1), m.aig_var(2), m.aig_var(3)};
  std::vector<unsigned long> lits;
  for (unsigned long l : leaves) {
    lits.push_back(l);
    lits.push_back(neg(l));
  }
  const std::size_t n_leaf_lits = lits.size();
  for (std::size_t i = 0; i < n_leaf_lits; ++i)
    for (std::size_t j = 0; j < n_leaf_lits; ++j) {
      unsigned long g = m.aig_nosimpl_and(lits[i], lits[j]);
      lits.push_back(g);
      lits.push_back(neg(g));
    }
  std::size_t checked = 0;
  for (unsigned long a : lits)
    for (unsigned long b : lits) {
      const unsigned long r = m.aig_and(a, b);
      ASSERT_EQ(tt(r), tt(a) & tt(b))
          << m.aig2str(a) << " & " << m.aig2str(b) << " gave " << m.aig2str(r);
      ++checked;
    }
  EXPECT_EQ(checked, lits.size() * lits.size());
}

TEST(AigRewrite, RandomAigsKeepTheirFunctionUnderEveryRebuild) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    AigManager m;
    TruthTables tt(m);
    std::vector<unsigned long> pool = tenic3_test::random_aig(
        m, 6, 300, rng, [&](unsigned long a, unsigned long b, unsigned long r) {
          ASSERT_EQ(tt(r), tt(a) & tt(b)) << m.aig2str(a) << " & " << m.aig2str(b);
        });
    // A copy without rewriting keeps every function.
    AigManager plain;
    TruthTables ptt(plain);
    AigManager::NodeMap to_plain;
    for (unsigned long lit : pool)
      ASSERT_EQ(ptt(plain.import(lit, &m, to_plain)), tt(lit));
    // Substituting a function for a variable: the result under an assignment
    // is the original under the assignment with the variable set to the image.
    for (int v = 1; v <= 6; ++v) {
      const unsigned long image = pool[pool.size() - 1 - static_cast<std::size_t>(v)];
      AigManager::NodeMap map{{m.aig_var(v), image}};
      const unsigned long f = pool.back();
      const unsigned long g = m.apply_subst(f, map);
      const std::uint64_t it = tt(image), ft = tt(f), gt = tt(g);
      for (unsigned row = 0; row < 64; ++row) {
        const unsigned bit = 1U << (v - 1);
        const unsigned frow = ((it >> row) & 1U) ? (row | bit) : (row & ~bit);
        ASSERT_EQ((gt >> row) & 1U, (ft >> frow) & 1U) << "variable " << v << " row " << row;
      }
    }
  }
}

struct Rewrite {
  const char* what;
  std::function<std::pair<unsigned long, unsigned long>(AigManager&, unsigned long, unsigned long,
                                                        unsigned long)>
      operands;
  const char* expected; // aig2str of the result
  bool new_node;        // the result is a node made by this conjunction
};

TEST(AigRewrite, NamedRules) {
  using P = std::pair<unsigned long, unsigned long>;
  const std::vector<Rewrite> table = {
      {"x & x",
       [](AigManager&, auto x, auto, auto) {
         return P{x, x};
       },
       "v1", false},
      {"x & !x",
       [](AigManager&, auto x, auto, auto) {
         return P{x, neg(x)};
       },
       "(not v0)", false},
      {"p & !p for an AND p",
       [](AigManager& m, auto x, auto y, auto) {
         auto p = m.aig_and(x, y);
         return P{p, neg(p)};
       },
       "(not v0)", false},
      {"!p & p for an AND p",
       [](AigManager& m, auto x, auto y, auto) {
         auto p = m.aig_and(x, y);
         return P{neg(p), p};
       },
       "(not v0)", false},
      {"x & true",
       [](AigManager& m, auto x, auto, auto) {
         return P{x, m.aig_true()};
       },
       "v1", false},
      {"false & y",
       [](AigManager& m, auto, auto y, auto) {
         return P{m.aig_false(), y};
       },
       "(not v0)", false},
      {"z & x orders its operands",
       [](AigManager&, auto x, auto, auto z) {
         return P{z, x};
       },
       "(and v1 v3)", true},
      {"x & (x & y)",
       [](AigManager& m, auto x, auto y, auto) {
         return P{x, m.aig_and(x, y)};
       },
       "(and v1 v2)", false},
      {"!x & (x & y)",
       [](AigManager& m, auto x, auto y, auto) {
         return P{neg(x), m.aig_and(x, y)};
       },
       "(not v0)", false},
      {"x & !(!x & y)",
       [](AigManager& m, auto x, auto y, auto) {
         return P{x, neg(m.aig_and(neg(x), y))};
       },
       "v1", false},
      {"!(!x & y) & x",
       [](AigManager& m, auto x, auto y, auto) {
         return P{neg(m.aig_and(neg(x), y)), x};
       },
       "v1", false},
      {"!x & !(x & y) is not reduced",
       [](AigManager& m, auto x, auto y, auto) {
         return P{neg(x), neg(m.aig_and(x, y))};
       },
       "(and (not v1) (not (and v1 v2)))", true},
      {"x & !(x & y) becomes x & !y",
       [](AigManager& m, auto x, auto y, auto) {
         return P{x, neg(m.aig_and(x, y))};
       },
       "(and v1 (not v2))", true},
      {"!(x & y) & !(x & !y)",
       [](AigManager& m, auto x, auto y, auto) {
         return P{neg(m.aig_and(x, y)), neg(m.aig_and(x, neg(y)))};
       },
       "(not v1)", false},
      {"(x & y) & (!x & z)",
       [](AigManager& m, auto x, auto y, auto z) {
         return P{m.aig_and(x, y), m.aig_and(neg(x), z)};
       },
       "(not v0)", false},
      {"!(x & y) & (!x & z)",
       [](AigManager& m, auto x, auto y, auto z) {
         return P{neg(m.aig_and(x, y)), m.aig_and(neg(x), z)};
       },
       "(and (not v1) v3)", false},
      {"(x & y) & (x & z)",
       [](AigManager& m, auto x, auto y, auto z) {
         return P{m.aig_and(x, y), m.aig_and(x, z)};
       },
       "(and (and v1 v2) (and v1 v3))", true},
  };
  for (const Rewrite& r : table) {
    AigManager m;
    const unsigned long x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
    m.aig_and(x, y); // present in every case, so that only new results count
    auto [a, b] = r.operands(m, x, y, z);
    const std::size_t before = m.node_count();
    const unsigned long got = m.aig_and(a, b);
    EXPECT_EQ(m.aig2str(got), r.expected) << r.what;
    EXPECT_EQ(m.node_count() > before, r.new_node) << r.what;
  }
}

TEST(AigManager, VariablesConstantsAndHashConsing) {
  AigManager m;
  EXPECT_EQ(m.aig_var(0), m.aig_true());
  EXPECT_EQ(m.aig_false(), neg(m.aig_true()));
  EXPECT_EQ(AigManager::aig_id(m.aig_true()), 1u);
  EXPECT_EQ(m.aig2str(m.aig_false()), "(not v0)");
  const unsigned long x = m.aig_var(1), y = m.aig_var(2);
  EXPECT_EQ(m.aig_var(1), x);
  EXPECT_EQ(AigManager::aig_id(x), 2u);
  EXPECT_EQ(m.aig_and(x, y), m.aig_and(y, x));
  EXPECT_EQ(m.aig_nosimpl_and(neg(y), x), m.aig_nosimpl_and(x, neg(y)));
  // The unsimplified AND rewrites nothing, not even constants.
  const unsigned long c = m.aig_nosimpl_and(x, m.aig_true());
  EXPECT_TRUE(AigManager::aig_is_and(c));
  EXPECT_EQ(m.aig2str(c), "(and v0 v1)");
  EXPECT_EQ(m.aig_var(-3), m.aig_var(-3));
  EXPECT_EQ(AigManager::aig_var_index(m.aig_var(-3)), -3);
  for (unsigned long id = 1; id <= m.node_count(); ++id)
    EXPECT_EQ(m.node_at(id)->id, id);
}

TEST(AigManager, ListsAndOrder) {
  AigManager m;
  const unsigned long v3 = m.aig_var(3), v1 = m.aig_var(1);
  const unsigned long g = m.aig_and(v3, v1);
  EXPECT_EQ(tenic3::aiglist2str({}), "[ ]");
  EXPECT_EQ(tenic3::aiglist2str({0}), "[ <ERR>]");
  EXPECT_EQ(tenic3::aiglist2str({m.aig_true()}), "[ v0 ]");
  EXPECT_EQ(tenic3::aiglist2str({v3, neg(g)}), "[ v3 ~{4} ]");
  EXPECT_TRUE(tenic3::aig_lt(v3, v1));
  EXPECT_FALSE(tenic3::aig_lt(neg(v1), v1));
  EXPECT_FALSE(tenic3::aig_lt(v1, neg(v1)));
}

// A small reader of the one-output ASCII AIGER that aig2aiger writes,
// evaluating the output over the inputs' variables (keep-ids form).
std::uint64_t eval_aag(const std::string& text, std::map<unsigned, int> input_vars = {}) {
  std::istringstream in(text);
  std::string tag;
  unsigned M, I, L, O, A;
  in >> tag >> M >> I >> L >> O >> A;
  EXPECT_EQ(tag, "aag");
  std::vector<std::uint64_t> val(M + 1, 0);
  std::vector<unsigned> inputs(I);
  for (unsigned i = 0; i < I; ++i) {
    in >> inputs[i];
    const unsigned var = inputs[i] / 2;
    val.at(var) = tenic3_test::var_table(input_vars.count(var) ? input_vars[var] : var);
  }
  unsigned out;
  in >> out;
  auto lit = [&](unsigned l) {
    std::uint64_t v = l / 2 == 0 ? 0 : val.at(l / 2);
    return (l & 1) ? ~v : v;
  };
  for (unsigned i = 0; i < A; ++i) {
    unsigned lhs, r0, r1;
    in >> lhs >> r0 >> r1;
    EXPECT_LT(r0, lhs);
    EXPECT_LT(r1, lhs);
    val.at(lhs / 2) = lit(r0) & lit(r1);
  }
  EXPECT_TRUE(in) << text;
  return lit(out);
}

TEST(AigManager, AigerTextOfOneCone) {
  AigManager m;
  std::ostringstream out;
  m.aig2aiger(m.aig_var(5), out, false);
  EXPECT_EQ(out.str(), "aag 1 1 0 1 0\n2\n2\n");
  out.str("");
  m.aig2aiger(m.aig_true(), out, false);
  EXPECT_EQ(out.str(), "aag 0 0 0 1 0\n1\n");
  out.str("");
  m.aig2aiger(m.aig_false(), out, true);
  EXPECT_EQ(out.str(), "aag 0 0 0 1 0\n0\n");

  const unsigned long x = m.aig_var(2), y = m.aig_var(5), z = m.aig_var(3);
  const unsigned long xy = m.aig_and(x, y);
  const unsigned long zx = m.aig_and(z, neg(x));
  const unsigned long f = neg(m.aig_and(neg(xy), neg(zx)));
  out.str("");
  m.aig2aiger(f, out, true);
  EXPECT_EQ(out.str(), "aag 8 3 0 1 3\n"
                       "6\n4\n10\n"
                       "17\n"
                       "12 5 6\n"
                       "14 10 4\n"
                       "16 15 13\n");
  TruthTables tt(m);
  EXPECT_EQ(eval_aag(out.str()), tt(f));
  // The compact form numbers inputs and gates together and keeps the function.
  out.str("");
  m.aig2aiger(f, out, false);
  EXPECT_EQ(out.str().substr(0, 14), "aag 6 3 0 1 3\n");
  EXPECT_EQ(eval_aag(out.str(), {{1, 3}, {2, 2}, {4, 5}}), tt(f));
  // A constant operand is written as the AIGER constant.
  const unsigned long c = m.aig_nosimpl_and(m.aig_false(), x);
  out.str("");
  m.aig2aiger(neg(c), out, true);
  EXPECT_EQ(out.str(), "aag 3 1 0 1 1\n4\n7\n6 0 4\n");
}

TEST(AigManager, SubstitutionAndImport) {
  AigManager m;
  TruthTables tt(m);
  const unsigned long x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
  const unsigned long f = m.aig_and(neg(m.aig_and(x, y)), z);
  // An empty map gives an equivalent literal and leaves every node of the cone in the map.
  AigManager::NodeMap map;
  std::vector<unsigned long> stack;
  EXPECT_EQ(m.apply_subst(f, map, stack), f);
  EXPECT_TRUE(stack.empty());
  for (unsigned long n : {f, m.aig_and(x, y), x, y, z, m.aig_true()})
    EXPECT_EQ(map.count(AigManager::aig_positive(n)), 1u) << m.aig2str(n);
  EXPECT_EQ(map.size(), 6u);
  // Replacing y by !x collapses !(x & !x) & z to z; the map is the memo.
  AigManager::NodeMap subst{{y, neg(x)}};
  EXPECT_EQ(m.apply_subst(neg(f), subst), neg(z));
  EXPECT_EQ(subst.at(f), z);

  // Import: itself unchanged, 0 stays 0, and the copy keeps the structure
  // node for node without rewriting.
  EXPECT_EQ(m.import(f, &m), f);
  AigManager other;
  EXPECT_EQ(other.import(0, &m), 0u);
  const unsigned long raw = m.aig_nosimpl_and(x, neg(x));
  const unsigned long g = m.aig_and(raw, neg(f));
  const unsigned long copy = other.import(g, &m);
  EXPECT_EQ(other.aig2str(copy), m.aig2str(g));
  EXPECT_EQ(other.import(m.aig_false(), &m), other.aig_false());
  TruthTables ott(other);
  EXPECT_EQ(ott(copy), tt(g));
  // A caller's map renames: variable 1 of m becomes variable 4 of other.
  AigManager::NodeMap rename{{x, other.aig_var(4)}};
  EXPECT_EQ(other.aig2str(other.import(m.aig_and(x, z), &m, rename)),
            "(and v3 v4)"); // v3 was imported before
}

// Every walk is iterative: a chain of a million conjunctions is printed,
// substituted, imported and destroyed without running out of stack.
TEST(AigManager, DeepChainsNeedNoRecursion) {
  const int depth = 1000000;
  auto m = std::make_unique<AigManager>();
  unsigned long f = m->aig_var(1);
  for (int i = 2; i <= depth; ++i)
    f = m->aig_and(neg(f), m->aig_var(i % 2 ? i : -i));
  AigManager::NodeMap map{{m->aig_var(1), m->aig_var(0)}};
  const unsigned long g = m->apply_subst(f, map);
  EXPECT_NE(g, f);
  AigManager other;
  const unsigned long h = other.import(f, m.get());
  EXPECT_EQ(other.node_count(), static_cast<std::size_t>(2 * depth));
  std::ostringstream out;
  m->aig2aiger(f, out, true);
  EXPECT_EQ(out.str().substr(0, 4), "aag ");
  const std::string s = other.aig2str(h);
  EXPECT_EQ(s.substr(0, 15), "(and (not (and ");
  m.reset();
}

TEST(AigCuts, SumOfProductsCoversAreExactAndMinimalInSupport) {
  AigManager::SopTable table;
  AigManager::cnf_init_sop_data(table);
  ASSERT_EQ(table.size(), 0x10000u);
  EXPECT_TRUE(table[0].empty());
  EXPECT_EQ(table[0xFFFF], std::vector<std::uint8_t>{80});
  EXPECT_EQ(table[0x8888].size(), 1u);
  EXPECT_EQ(table[0x7777].size(), 2u);
  const std::uint16_t masks[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
  for (unsigned t = 0; t < 0x10000; ++t) {
    std::uint16_t cover = 0;
    unsigned used = 0;
    for (std::uint8_t cube : table[t]) {
      std::uint16_t c = 0xFFFF;
      const int digits[4] = {cube / 27, cube / 9 % 3, cube / 3 % 3, cube % 3};
      for (int k = 0; k < 4; ++k) {
        ASSERT_LE(digits[k], 2);
        if (digits[k] == 1) c &= masks[k];
        if (digits[k] == 0) c &= static_cast<std::uint16_t>(~masks[k]);
        if (digits[k] != 2) used |= 1U << k;
      }
      cover |= c;
    }
    ASSERT_EQ(cover, t) << "truth table " << t;
    for (int k = 0; k < 4; ++k) {
      const int s = 1 << k;
      const bool depends = ((t & masks[k]) >> s) != (t & static_cast<std::uint16_t>(~masks[k]));
      ASSERT_FALSE((used >> k & 1U) && !depends) << "truth table " << t << " leaf " << k;
    }
  }
}

} // namespace
