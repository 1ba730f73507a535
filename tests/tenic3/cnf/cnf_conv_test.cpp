// The CNF converter, both algorithms: exact clause output on small cones, the
// flags (freezing, relevance sets), and agreement with exhaustive evaluation
// on random AIGs of up to 12 inputs. The differential check propagates the
// clauses from every input assignment (64 at a time): a correct definitional
// encoding assigns every variable without conflict and satisfies every clause,
// and the root's literal then has the AIG's value. A second check goes through
// the MiniSat back end under assumptions.
#include "tenic3/aig/aig_fixture.h"
#include "tenic3/cnf/CnfConv.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

using tenic3::AigManager;
using tenic3::CnfConv;
using tenic3::SatLit;

namespace {

unsigned long neg(unsigned long a) {
  return AigManager::aig_not(a);
}

// Records what a converter sends.
class RecordingSink : public tenic3::CnfSink {
public:
  SatLit new_var() override { return ++vars; }
  void add_clause(const std::vector<SatLit>& c) override { clauses.push_back(c); }
  void set_frozen(SatLit var, bool frozen) override {
    if (frozen) this->frozen.insert(var);
  }
  int vars = 0;
  std::vector<std::vector<SatLit>> clauses;
  std::set<SatLit> frozen;
};

using Clauses = std::vector<std::vector<SatLit>>;

// Values of every AIG node under 64 assignments of variables 1..inputs:
// assignment (chunk * 64 + lane) gives variable i the bit i-1.
std::vector<std::uint64_t> eval_nodes(const AigManager& m, unsigned chunk) {
  std::vector<std::uint64_t> val(m.node_count() + 1, 0);
  auto lit = [&](unsigned long l) {
    const std::uint64_t v = val[AigManager::aig_id(l)];
    return AigManager::aig_is_negated(l) ? ~v : v;
  };
  for (unsigned long id = 1; id <= m.node_count(); ++id) {
    const AigManager::Aig_* n = m.node_at(id);
    if (n->right != 0) {
      val[id] = lit(n->left) & lit(n->right);
    } else {
      const int i = static_cast<int>(n->left);
      val[id] = i <= 6 ? tenic3_test::var_table(i) : ((chunk >> (i - 7)) & 1U) ? ~0ULL : 0;
    }
  }
  return val;
}

// Propagates the clauses from the given variable values in 64 lanes; answers
// an empty string when every variable is assigned, nothing conflicts and every
// clause holds in every lane, else what went wrong.
std::string propagate(const Clauses& clauses, int vars, std::vector<std::uint64_t>& t,
                      std::vector<std::uint64_t>& f) {
  t.resize(vars + 1);
  f.resize(vars + 1);
  auto is_false = [&](SatLit l) { return l > 0 ? f[l] : t[-l]; };
  bool changed = true;
  std::vector<std::uint64_t> suffix;
  while (changed) {
    changed = false;
    for (const auto& c : clauses) {
      suffix.assign(c.size() + 1, ~0ULL);
      for (std::size_t i = c.size(); i-- > 0;)
        suffix[i] = suffix[i + 1] & is_false(c[i]);
      std::uint64_t prefix = ~0ULL;
      for (std::size_t i = 0; i < c.size(); ++i) {
        const std::uint64_t forced = prefix & suffix[i + 1];
        std::uint64_t& target = c[i] > 0 ? t[c[i]] : f[-c[i]];
        if ((forced & ~target) != 0) {
          target |= forced;
          changed = true;
        }
        prefix &= is_false(c[i]);
      }
    }
  }
  for (int v = 1; v <= vars; ++v) {
    if ((t[v] & f[v]) != 0) return "conflict on variable " + std::to_string(v);
    if ((t[v] | f[v]) != ~0ULL) return "variable " + std::to_string(v) + " left open";
  }
  for (const auto& c : clauses) {
    std::uint64_t sat = 0;
    for (SatLit l : c)
      sat |= l > 0 ? t[l] : f[-l];
    if (sat != ~0ULL) return "a clause is falsified";
  }
  return "";
}

// Checks the clauses the sink holds against the AIG under all assignments of
// variables 1..inputs: every root's literal has its root's value.
void check_encoding(AigManager& m, int inputs, const CnfConv& conv, const RecordingSink& sink,
                    const std::vector<unsigned long>& roots, const std::vector<SatLit>& lits,
                    const std::string& what) {
  const unsigned chunks = inputs > 6 ? 1U << (inputs - 6) : 1U;
  std::vector<std::uint64_t> t, f;
  for (unsigned chunk = 0; chunk < chunks; ++chunk) {
    const std::vector<std::uint64_t> val = eval_nodes(m, chunk);
    t.assign(sink.vars + 1, 0);
    f.assign(sink.vars + 1, 0);
    for (int i = 1; i <= inputs; ++i) {
      const SatLit v = conv.lookup(m.aig_var(i));
      if (v == 0) continue;
      const std::uint64_t x = val[AigManager::aig_id(m.aig_var(i))];
      t[v] = x;
      f[v] = ~x;
    }
    const std::string fault = propagate(sink.clauses, sink.vars, t, f);
    ASSERT_EQ(fault, "") << what << " chunk " << chunk;
    for (std::size_t k = 0; k < roots.size(); ++k) {
      const std::uint64_t want =
          val[AigManager::aig_id(roots[k])] ^ (AigManager::aig_is_negated(roots[k]) ? ~0ULL : 0);
      const std::uint64_t got = lits[k] > 0 ? t[lits[k]] : f[-lits[k]];
      ASSERT_EQ(got, want) << what << " root " << k << " chunk " << chunk;
    }
  }
}

// Converts `roots` in order with one converter and checks the result.
void check_against_evaluation(AigManager& m, int inputs, const std::vector<unsigned long>& roots,
                              bool simple, bool freeze, bool relevance) {
  RecordingSink sink;
  CnfConv conv(&m, &sink, simple, freeze, relevance);
  std::vector<SatLit> lits;
  for (unsigned long r : roots) {
    lits.push_back(conv.clausify(r));
    ASSERT_EQ(conv.clausify(r), lits.back());
    ASSERT_EQ(conv.lookup(neg(r)), -lits.back());
  }
  check_encoding(m, inputs, conv, sink, roots, lits, simple ? "simple" : "cut-based");
}

TEST(CnfConv, BothAlgorithmsAgreeWithEvaluationOnRandomAigs) {
  std::mt19937 rng(51);
  for (int round = 0; round < 60; ++round) {
    const int inputs = 1 + round % 12;
    AigManager m;
    const int gates = 5 + static_cast<int>(rng() % 120);
    std::vector<unsigned long> pool = tenic3_test::random_aig(m, inputs, gates, rng);
    // Some unsimplified conjunctions, so that constant operands and a literal
    // beside its own negation reach the converters.
    for (int k = 0; k < 4; ++k) {
      unsigned long a = pool[rng() % pool.size()];
      unsigned long b = k == 0 ? neg(a) : k == 1 ? m.aig_true() : pool[rng() % pool.size()];
      pool.push_back(m.aig_nosimpl_and(a, (rng() & 1) ? neg(b) : b));
    }
    // Several roots per converter: later ones reuse the labels of earlier ones.
    std::vector<unsigned long> roots;
    for (int k = 0; k < 4; ++k) {
      unsigned long r = pool[pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 12)];
      roots.push_back((rng() & 1) ? neg(r) : r);
    }
    const bool flags = round % 3 == 0;
    check_against_evaluation(m, inputs, roots, true, flags, flags);
    check_against_evaluation(m, inputs, roots, false, flags, flags);
  }
}

TEST(CnfConv, ConstantsVariablesAndLabels) {
  for (bool simple : {true, false}) {
    AigManager m;
    RecordingSink sink;
    CnfConv conv(&m, &sink, simple, true, true);
    EXPECT_EQ(sink.vars, 1);
    EXPECT_EQ(sink.clauses, Clauses({{1}}));
    EXPECT_EQ(conv.clausify(m.aig_true()), 1);
    EXPECT_EQ(conv.clausify(m.aig_false()), -1);
    const unsigned long v = m.aig_var(3);
    EXPECT_EQ(conv.lookup(v), 0);
    const SatLit l = conv.clausify(neg(v));
    EXPECT_EQ(l, -2);
    EXPECT_EQ(conv.clausify(v), 2);
    EXPECT_EQ(sink.clauses.size(), 1u);
    EXPECT_EQ(sink.frozen, std::set<SatLit>{2}); // the constant's variable is not frozen
    EXPECT_TRUE(conv.relevant(m.aig_true()).empty());
    const unsigned long w = m.aig_var(4);
    conv.set_label(neg(w), 7);
    EXPECT_EQ(conv.lookup(w), 7);
    EXPECT_EQ(conv.lookup(neg(w)), -7);
    EXPECT_EQ(sink.vars, 2);
  }
}

TEST(CnfConv, SimpleAlgorithmAbsorbsPositiveSingleUseOperands) {
  AigManager m;
  const unsigned long a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3);
  const unsigned long y = m.aig_and(b, c);
  const unsigned long x = m.aig_and(a, y);
  RecordingSink sink;
  CnfConv conv(&m, &sink, true, false, true);
  EXPECT_EQ(conv.clausify(x), 5);
  // a, b, c get 2, 3, 4 and the gate x gets 5; y is absorbed.
  EXPECT_EQ(conv.lookup(y), 0);
  EXPECT_EQ(sink.clauses, Clauses({{1}, {-5, 4}, {-5, 3}, {-5, 2}, {5, -4, -3, -2}}));
  EXPECT_EQ(conv.relevant(x), CnfConv::VarSet({2, 3, 4, 5}));
  EXPECT_EQ(conv.relevant(a), CnfConv::VarSet({2}));

  // A negated AND operand gets its own gate first.
  AigManager m2;
  const unsigned long a2 = m2.aig_var(1), b2 = m2.aig_var(2), c2 = m2.aig_var(3);
  const unsigned long y2 = m2.aig_and(b2, c2);
  const unsigned long x2 = m2.aig_and(a2, neg(y2));
  RecordingSink sink2;
  CnfConv conv2(&m2, &sink2, true, false, false);
  const SatLit lx = conv2.clausify(x2);
  const SatLit ly = conv2.lookup(y2), la = conv2.lookup(a2);
  ASSERT_NE(ly, 0);
  EXPECT_LT(ly, lx);
  EXPECT_EQ(sink2.clauses.back(), std::vector<SatLit>({lx, ly, -la}));
}

TEST(CnfConv, CutAlgorithmWritesTheCoversOfThePickedCut) {
  AigManager m;
  const unsigned long a = m.aig_var(1), b = m.aig_var(2);
  RecordingSink sink;
  CnfConv conv(&m, &sink, false, false, true);
  // x gets its variable before a and b, which are met as leaves.
  EXPECT_EQ(conv.clausify(m.aig_and(a, b)), 2);
  EXPECT_EQ(sink.clauses, Clauses({{1}, {-2, 3}, {-2, 4}, {2, -3, -4}}));
  EXPECT_EQ(conv.lookup(a), 3);
  EXPECT_EQ(conv.relevant(m.aig_and(a, b)), CnfConv::VarSet({2, 3, 4}));

  // A cone that is constant is one unit clause.
  const SatLit k = conv.clausify(m.aig_nosimpl_and(a, neg(a)));
  EXPECT_EQ(sink.clauses.back(), std::vector<SatLit>({-k}));
  EXPECT_EQ(sink.clauses.size(), 5u);

  // A converted node is a leaf of later cones and is not written again;
  // a node shared by two gates is written once.
  const unsigned long c = m.aig_var(3), d = m.aig_var(4);
  const unsigned long s = m.aig_and(neg(m.aig_and(c, d)), neg(m.aig_and(neg(c), neg(d))));
  const unsigned long big = m.aig_and(m.aig_and(s, a), m.aig_and(s, neg(b)));
  const std::size_t before = sink.clauses.size();
  const unsigned long root = m.aig_and(big, m.aig_and(a, b));
  conv.clausify(root);
  for (std::size_t i = before; i < sink.clauses.size(); ++i)
    EXPECT_NE(sink.clauses[i][0], 2) << "the first gate was written again";
  // The root's set reaches through the first gate to its leaves.
  EXPECT_EQ(conv.relevant(root).count(3), 1u);
}

// Conversions stay correct after the scratch storage is freed, and when two
// converters share one record.
TEST(CnfConv, BookkeepingCanBeFreedAndShared) {
  AigManager m;
  std::mt19937 rng(3);
  std::vector<unsigned long> pool = tenic3_test::random_aig(m, 6, 80, rng);
  RecordingSink sink, other_sink;
  CnfConv conv(&m, &sink, false, false, false);
  CnfConv other(&m, &other_sink, true, false, false);
  std::vector<unsigned long> roots{pool[40], pool[60], pool.back()};
  std::vector<SatLit> lits, other_lits;
  lits.push_back(conv.clausify(roots[0]));
  conv.gc();
  EXPECT_EQ(conv.clausify(roots[0]), lits[0]);
  AigManager::CnfData shared = AigManager::new_CnfData();
  conv.set_cnfdata(shared);
  other.set_cnfdata(shared);
  other_lits.push_back(other.clausify(roots[0]));
  for (std::size_t k = 1; k < roots.size(); ++k) {
    lits.push_back(conv.clausify(roots[k]));
    other_lits.push_back(other.clausify(roots[k]));
  }
  check_encoding(m, 6, conv, sink, roots, lits, "after gc");
  check_encoding(m, 6, other, other_sink, roots, other_lits, "shared record");
  AigManager::delete_CnfData(shared);
}

// Through the SAT interface: the two algorithms' encodings of one root, over
// shared input variables in one solver, are equivalent (no assumption makes
// them differ), and under each assignment of the 12 inputs the solver's model
// gives the root the AIG's value.
TEST(CnfConv, BothEncodingsSolveAsTheAigEvaluatesUnderAssumptions) {
  std::mt19937 rng(12);
  const int inputs = 12;
  for (int round = 0; round < 4; ++round) {
    AigManager m;
    std::vector<unsigned long> pool = tenic3_test::random_aig(m, inputs, 150, rng);
    std::unique_ptr<tenic3::SatSolver> solver(
        tenic3::SatSolverFactory::get("minisat")->new_satsolver(false));
    CnfConv simple(&m, solver.get(), true, round % 2 == 0, false);
    CnfConv cuts(&m, solver.get(), false, round % 2 == 0, false);
    std::vector<SatLit> in;
    for (int i = 1; i <= inputs; ++i) {
      in.push_back(solver->new_var());
      simple.set_label(m.aig_var(i), in.back());
      cuts.set_label(m.aig_var(i), in.back());
    }
    const unsigned long root = pool[pool.size() - 1 - rng() % 5];
    const SatLit ls = simple.clausify(root), lc = cuts.clausify(neg(root));
    EXPECT_FALSE(solver->solve({ls, lc})) << "round " << round;
    EXPECT_FALSE(solver->solve({-ls, -lc})) << "round " << round;
    for (unsigned chunk = 0; chunk < 64; ++chunk) {
      const std::vector<std::uint64_t> val = eval_nodes(m, chunk);
      const std::uint64_t want =
          val[AigManager::aig_id(root)] ^ (AigManager::aig_is_negated(root) ? ~0ULL : 0);
      for (unsigned lane = 0; lane < 64; ++lane) {
        std::vector<SatLit> assumptions;
        for (int i = 0; i < inputs; ++i) {
          const bool on = (val[AigManager::aig_id(m.aig_var(i + 1))] >> lane) & 1U;
          assumptions.push_back(on ? in[i] : -in[i]);
        }
        ASSERT_TRUE(solver->solve(assumptions));
        const tenic3::SatValue expected =
            (want >> lane) & 1U ? tenic3::SAT_TRUE : tenic3::SAT_FALSE;
        ASSERT_EQ(solver->get_model_value(ls), expected) << "chunk " << chunk << " lane " << lane;
        ASSERT_NE(solver->get_model_value(lc), expected) << "chunk " << chunk << " lane " << lane;
      }
    }
  }
}

// Deep cones convert without recursion: a chain through negated operands
// (one gate per link) and one through positive operands (one wide gate).
TEST(CnfConv, DeepChainsConvertWithoutRecursion) {
  const int depth = 200000;
  AigManager m;
  unsigned long through_negations = m.aig_var(1), through_positives = m.aig_var(1);
  for (int i = 2; i <= depth; ++i) {
    through_negations = m.aig_and(neg(through_negations), m.aig_var(i));
    through_positives = m.aig_and(through_positives, m.aig_var(depth + i));
  }
  for (bool simple : {true, false}) {
    RecordingSink sink;
    CnfConv conv(&m, &sink, simple, false, false);
    EXPECT_NE(conv.clausify(through_negations), 0);
    EXPECT_NE(conv.clausify(through_positives), 0);
    EXPECT_GT(sink.vars, 2 * depth - 1);
  }
}

} // namespace
