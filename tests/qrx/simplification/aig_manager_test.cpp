// The AIG manager: its local rules case by case and on random graphs
// against truth tables, its text and AIGER output, and the AIGER files it
// writes read back by the reference AIG tool with the same number of ANDs.
#include "qrx/simplification/AigManager.h"
#include "qrx/simplification/aig_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

using Lit = qrx::AigManager::Lit;
using qrx::AigManager;

// The literals need the manager, so it is declared first. Creating x to w in order gives them
// increasing ids, with x the oldest.
struct AigTest : ::testing::Test {
  AigManager aig;
  Lit x = aig.aig_var(1);
  Lit y = aig.aig_var(2);
  Lit z = aig.aig_var(3);
  Lit w = aig.aig_var(4);
  static Lit no(Lit l) { return AigManager::aig_not(l); }
  std::string aiger(Lit l) {
    std::ostringstream out;
    aig.aig2aiger(l, out);
    return out.str();
  }
};

TEST_F(AigTest, LocalRules) {
  const Lit g = aig.aig_and(x, y);
  const Lit nxy = no(aig.aig_and(x, y));
  // The manager shares equal nodes, so comparing literals tests for the same node with the same
  // sign, which is stricter than testing for an equivalent function.
  struct Case {
    const char* what;
    Lit got, expected;
  };
  // For resolution, not (x and y) together with not (x and not y) leaves not x. For substitution,
  // y being true reduces not (x and y) to not x; the expected gate is built without the rules so
  // that they can't affect both sides. For subsumption, x already implies not (not x and y).
  const Case cases[] = {
      {"x and x", aig.aig_and(x, x), x},
      {"x and not x", aig.aig_and(x, no(x)), aig.aig_false()},
      {"g and not g, g a gate", aig.aig_and(g, no(g)), aig.aig_false()},
      {"not g and g", aig.aig_and(no(g), g), aig.aig_false()},
      {"x and true", aig.aig_and(x, aig.aig_true()), x},
      {"false and x", aig.aig_and(aig.aig_false(), x), aig.aig_false()},
      {"resolution", aig.aig_and(nxy, no(aig.aig_and(x, no(y)))), no(x)},
      {"substitution", aig.aig_and(nxy, y), aig.aig_nosimpl_and(no(x), y)},
      {"subsumption", aig.aig_and(x, no(aig.aig_and(no(x), y))), x},
      {"contradiction through inputs", aig.aig_and(aig.aig_and(x, z), aig.aig_and(no(x), w)),
       aig.aig_false()},
      {"idempotence through inputs", aig.aig_and(g, x), g},
      {"variable 0", aig.aig_var(0), aig.aig_true()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(AigTest, UnsimplifiedPairsMakeOneSharedGate) {
  const Lit nxy = no(aig.aig_and(x, y));
  const Lit g = aig.aig_and(no(x), nxy);
  EXPECT_TRUE(AigManager::is_gate(g));
  EXPECT_EQ(AigManager::node(g)->child0, no(x)) << "the older node first";
  const std::uint64_t last = AigManager::node(g)->id;
  EXPECT_EQ(aig.aig_and(nxy, no(x)), g);
  EXPECT_EQ(aig.aig_and(no(x), nxy), g);
  // A variable is a record with its number in child0 and 0 in child1. Inserting that record by
  // hand must find the node that aig_var gives.
  EXPECT_EQ(aig.aig_var(5), AigManager::lit(aig.insert({0, 5, 0})));
  EXPECT_EQ(AigManager::node(aig.aig_var(5))->id, last + 1) << "no node made by repeated asks";
}

TEST_F(AigTest, RulesKeepMeaningOnRandomGraphs) {
  std::mt19937 rng(11);
  // The constant is in the pool so that the rules for true and false are exercised too. Entry i of
  // tables is always the truth table of entry i of pool, so the two vectors must grow together.
  std::vector<Lit> pool{aig.aig_true()};
  std::vector<std::uint64_t> tables{~0ULL};
  for (int v = 1; v <= 6; ++v) {
    pool.push_back(aig.aig_var(v));
    tables.push_back(qrx_test::var_table(v));
  }
  for (int step = 0; step < 3000; ++step) {
    // Both indices may pick the same entry, which gives x and x or, after the sign flips below, x
    // and not x.
    std::size_t i = rng() % pool.size(), j = rng() % pool.size();
    Lit a = pool[i], b = pool[j];
    std::uint64_t ta = tables[i], tb = tables[j];
    if (rng() % 2) a = no(a), ta = ~ta;
    if (rng() % 2) b = no(b), tb = ~tb;
    const Lit r = aig.aig_and(a, b);
    // The table is computed afresh from the node records, so a rule that changes the meaning fails
    // at the step that applied it, before later gates build on the result.
    ASSERT_EQ(qrx_test::aig_table(r), ta & tb) << "step " << step;
    pool.push_back(r);
    tables.push_back(ta & tb);
  }
}

TEST_F(AigTest, TextAndAigerOutput) {
  EXPECT_EQ(aig.aig2str(no(aig.aig_and(x, no(y)))), "(not (and v1 (not v2)))");
  EXPECT_EQ(aig.aig2str(aig.aig_false()), "(not v0)");
  // The header numbers are the highest variable, inputs, latches, outputs and gates. The literal
  // of variable n is 2n, plus 1 when complemented, so negating the gate changes only the output
  // line from 6 to 7.
  EXPECT_EQ(aiger(aig.aig_and(x, y)), "aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n");
  EXPECT_EQ(aiger(no(aig.aig_and(x, y))), "aag 3 2 0 1 1\n2\n4\n7\n6 4 2\n");
  // The constants use no variable: the output is literal 1 for true and 0 for false.
  EXPECT_EQ(aiger(aig.aig_true()), "aag 0 0 0 1 0\n1\n");
  EXPECT_EQ(aiger(aig.aig_false()), "aag 0 0 0 1 0\n0\n");
  EXPECT_EQ(aiger(no(x)), "aag 1 1 0 1 0\n2\n3\n");
  // Built without the rules, the gate keeps its constant operand, written as literal 0. The
  // constant is not an input, so the gate becomes variable 2.
  EXPECT_EQ(aiger(aig.aig_nosimpl_and(x, aig.aig_false())), "aag 2 1 0 1 1\n2\n4\n4 0 2\n");
}

TEST_F(AigTest, ParentCounts) {
  const Lit shared = aig.aig_and(x, y);
  const Lit left = aig.aig_and(shared, z);
  const Lit right = aig.aig_and(shared, w);
  const Lit root = aig.aig_and(left, right);
  qrx::hsh::HashMap<unsigned long, int> refs;
  std::vector<Lit> stack;
  aig.find_parents(stack, root, refs);
  // The count is of edges within the cone: shared is used by two gates, but its own inputs x and y
  // are counted once, as it is expanded only once. Nothing points at the root, yet it has an entry
  // with 0.
  const std::map<Lit, int> expected{{root, 0}, {left, 1}, {right, 1}, {shared, 2},
                                    {x, 1},    {y, 1},    {z, 1},     {w, 1}};
  // The size has to be checked before the loop: refs[l] adds a missing node with count 0, which
  // would pass unnoticed for the root.
  EXPECT_EQ(refs.size(), expected.size());
  for (const auto& [l, n] : expected)
    EXPECT_EQ(refs[l], n);
}

// The binary AIGER form of an ASCII one whose inputs and gates are listed
// with every gate after its inputs: inputs renumbered 1..I, gates I+1...
std::string to_binary_aiger(const std::string& ascii) {
  std::istringstream in(ascii);
  std::string magic;
  unsigned long m, i, l, o, a;
  in >> magic >> m >> i >> l >> o >> a;
  std::map<unsigned long, unsigned long> var; // ASCII variable -> binary variable
  for (unsigned long k = 0; k < i; ++k) {
    unsigned long lit;
    in >> lit;
    var[lit / 2] = k + 1;
  }
  // Literals 0 and 1 are constants and stay as they are; for others the variable is renumbered and
  // the sign bit kept. If ASCII variable 5 is the first input, literal 11 becomes 3.
  auto map_lit = [&](unsigned long lit) {
    if (lit < 2) return lit;
    auto it = var.find(lit / 2);
    EXPECT_NE(it, var.end()) << "literal " << lit << " used before its definition";
    return it == var.end() ? 0 : 2 * it->second + (lit & 1);
  };
  // The output line comes before the gates and usually names one of them, so it is read here but
  // mapped only when every gate has its number.
  unsigned long out_lit;
  in >> out_lit;
  std::string body;
  // Writes a number in groups of seven bits, lowest first, with the top bit set on all but the
  // last byte: 200 becomes 0xC8, 0x01.
  auto put = [&](unsigned long d) {
    while (d >= 0x80) {
      body += static_cast<char>((d & 0x7f) | 0x80);
      d >>= 7;
    }
    body += static_cast<char>(d);
  };
  for (unsigned long k = 0; k < a; ++k) {
    unsigned long lhs, r0, r1;
    in >> lhs >> r0 >> r1;
    // Both operands are mapped before the gate gets its own number, so a gate listed ahead of its
    // inputs is reported.
    r0 = map_lit(r0);
    r1 = map_lit(r1);
    var[lhs / 2] = i + k + 1;
    const unsigned long out = 2 * (i + k + 1);
    // The binary form stores the differences gate - larger and larger - smaller, which are
    // unsigned, so the larger operand must come first. The gate 6 4 2 is written as 2 and 2.
    if (r0 < r1) std::swap(r0, r1);
    put(out - r0);
    put(r0 - r1);
  }
  std::string header = "aig " + std::to_string(m) + " " + std::to_string(i) + " 0 1 " +
                       std::to_string(a) + "\n" + std::to_string(map_lit(out_lit)) + "\n";
  return header + body;
}

// The AND count that the reference tool reports for a binary AIGER file,
// or -1 when it cannot read it.
long oracle_and_count(const std::string& binary) {
  const char* dir = std::getenv("TMPDIR");
  // The process id keeps test processes that run at the same time from using the same file.
  const std::string path =
      std::string(dir ? dir : "/tmp") + "/aig_oracle_" + std::to_string(::getpid()) + ".aig";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the tool opens it.
  std::ofstream(path, std::ios::binary) << binary;
  const std::string cmd = "berkeley-abc -c 'read_aiger " + path + "; print_stats' 2>&1";
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
      text += buf;
    ::pclose(p);
  }
  std::remove(path.c_str());
  std::smatch m;
  // An empty text, when the command could not be started, or an error message has no such count
  // and gives -1.
  if (!std::regex_search(text, m, std::regex("and =\\s*([0-9]+)"))) return -1;
  return std::stol(m[1]);
}

TEST_F(AigTest, ReferenceToolReadsWrittenConesWithTheSameAndCount) {
  std::mt19937 rng(5);
  std::vector<Lit> pool;
  for (int v = 1; v <= 12; ++v)
    pool.push_back(aig.aig_var(v));
  int checked = 0;
  for (int cone = 0; cone < 6; ++cone) {
    for (int step = 0; step < 60; ++step) {
      Lit a = pool[pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 20)];
      Lit b = pool[rng() % pool.size()];
      if (rng() % 2) a = no(a);
      if (rng() % 2) b = no(b);
      pool.push_back(aig.aig_and(a, b));
    }
    // Half of the roots are complemented, so odd output literals are written as well.
    const Lit root = rng() % 2 ? no(pool.back()) : pool.back();
    // Cones that collapsed to an input or a constant are skipped; the count at the end makes sure
    // that at least four of the six were really compared.
    if (!AigManager::is_gate(root)) continue;
    qrx::hsh::HashMap<unsigned long, int> refs;
    std::vector<Lit> stack;
    aig.find_parents(stack, root, refs);
    long gates = 0;
    for (const auto& [l, n] : refs)
      gates += AigManager::is_gate(l) ? 1 : 0;
    const std::string text = aiger(root);
    ASSERT_EQ(text.rfind("aag ", 0), 0U);
    long declared = 0;
    // All five header numbers go through the same variable, which ends up holding the last one,
    // the gate count.
    std::istringstream(text.substr(4)) >> declared >> declared >> declared >> declared >> declared;
    EXPECT_EQ(declared, gates) << "the header counts the gates of the cone";
    // A cone checked here has at least one gate, so the -1 of a failed run can never match.
    EXPECT_EQ(oracle_and_count(to_binary_aiger(text)), gates) << text;
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

} // namespace
