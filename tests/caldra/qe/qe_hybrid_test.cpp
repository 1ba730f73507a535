// Hybrid elimination: the Boolean abstraction shares one variable between a
// predicate and its mirror, a formula without theory atoms is the plain BDD
// projection, kept theory variables are refused, and on random formulas
// over Booleans and linear rational constraints every variant's projection
// is one z3 proves equivalent to the quantified input.
#include "caldra/core/cinit/caldra.h"
#include "caldra/core/qe/hybrid/QeHybrid.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/qe/qe_z3.h"
#include "caldra/quorix/qrx_enc_fixture.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeType.h"

#include <random>

using namespace qe_test;

namespace {

const int kHybridCases = 200;

class QeHybridTest : public QrxEncTest {
protected:
  void SetUp() override {
    QrxEncTest::SetUp();
    Caldra_Init(env);
    load("MODULE main\nVAR x : real; y : real; z : real; b : boolean; c : boolean;\n"
         "    d : boolean;\n");
  }
  void TearDown() override {
    Caldra_Quit(env);
    QrxEncTest::TearDown();
  }

  node_ptr exist(const std::vector<std::string>& bound, node_ptr body) {
    node_ptr list = Nil;
    for (auto it = bound.rbegin(); it != bound.rend(); ++it)
      list = NodeMgr_find_node(nm(), CONS, var(it->c_str()), list);
    return NodeMgr_find_node(nm(), EXIST, list, body);
  }

  QeOpts hybrid(bool partitioning, bool threshold, bool dagostino, bool backjumping) {
    QeOpts o;
    Qe_get_default(&o, TesselEnv_options(env));
    o.engine = QE_ENGINE_HYBRID;
    o.hybrid.partitioning = partitioning;
    o.hybrid.threshold_enabled = threshold;
    o.hybrid.threshold_value = 4;
    o.hybrid.dagostino = dagostino;
    o.hybrid.backjumping = backjumping;
    return o;
  }

  struct Case {
    const char* body;
    std::vector<std::string> bound;
    const char* result; // printed
  };
  // Each case's projection by three variants of the engine, as printed.
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      for (const QeOpts& o : {hybrid(false, false, false, false), hybrid(true, true, true, false),
                              hybrid(true, false, false, true)}) {
        node_ptr r = Nil;
        ASSERT_FALSE(fails([&] {
          r = Qe_quantifier_elimination(env, exist(c.bound, expr(c.body)), o);
        })) << c.body
            << "\n"
            << printed();
        EXPECT_EQ(print(r), c.result) << c.body << " partitioning " << o.hybrid.partitioning
                                      << " backjumping " << o.hybrid.backjumping;
        EXPECT_FALSE(SymbTable_has_layer(st(), QE_HYBRID_LAYER));
      }
    }
  }

  qrx_term quantified(QrxEnc_ptr enc, const std::vector<std::string>& bound, node_ptr body) {
    qrx_env qenv = QrxEnc_get_environment(enc);
    std::vector<qrx_term> vars;
    for (const std::string& v : bound)
      vars.push_back(QrxEnc_term_from_timed_var(enc, var(v.c_str()), 0));
    return qrx_existentially_quantify(qenv, QrxEnc_expr_to_term(enc, body), vars.data(),
                                      vars.size());
  }
};

} // namespace

TEST_F(QeHybridTest, AbstractionAndEdgeCases) {
  check({
      // No theory atom: the plain projection.
      {"(b | c) & (!b | d)", {"b"}, "(c | d)"},
      // x < 3 and 3 > x are one predicate: the conjunction with its
      // negation has no consistent path.
      {"x < 3 & !(3 > x) & b", {"x"}, "FALSE"},
      {"(x = y & b) | (y = x & c)", {"x", "y"}, "(b | c)"},
      {"(b -> x > 2) & (c -> x < 1)", {"x"}, "(!b | !c)"},
  });
  node_ptr r = Nil;
  EXPECT_TRUE(fails([&] {
    r = Qe_quantifier_elimination(env, exist({"y"}, expr("x < y & y < 3")),
                                  hybrid(false, false, false, false));
  }));
  EXPECT_NE(printed().find("Hybrid elimination keeps finite variables only, not x"),
            std::string::npos);
}

TEST_F(QeHybridTest, AllSmtGivesTheBddOfTheSameProjection) {
  std::mt19937 rng(5);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
  for (int n = 0; n < 40; ++n) {
    node_ptr body = expr(random_formula(rng, {"x", "y"}, 3) + " & (c | d)");
    Set_t keep = Set_MakeEmpty();
    for (const char* v : {"b", "c", "d"})
      keep = Set_AddMember(keep, var(v));
    QeOpts h = hybrid(true, false, true, false);
    QeQrxOpts q = Qe_Qrx_get_default(TesselEnv_options(env));
    QrxEnc_ptr enc = make();
    bdd_ptr a = nullptr, b = nullptr;
    ASSERT_FALSE(fails([&] {
      a = Qe_allsmt(env, keep, body, h);
      // The solver's all-SMT cubes of the same projection, over the model's
      // encoding.
      QrxEnc_push_backtrack_point(enc);
      node_ptr cubes = Qe_Qrx_quantifier_elimination_extended(q, env, enc, exist({"x", "y"}, body));
      QrxEnc_pop_backtrack_point(enc);
      b = BddEnc_expr_to_bdd(bdd(), cubes, Nil);
    })) << printed();
    EXPECT_EQ(a, b) << print(body);
    bdd_free(dd, a);
    bdd_free(dd, b);
    Set_ReleaseSet(keep);
  }
}

TEST_F(QeHybridTest, BackjumpingOnAnUnsatisfiableFormulaIsFalse) {
  node_ptr r = Nil;
  ASSERT_FALSE(fails([&] {
    r = Qe_quantifier_elimination(env, exist({"x"}, expr("x > 1 & x < 0 & (b | c)")),
                                  hybrid(true, false, false, true));
  })) << printed();
  EXPECT_EQ(print(r), "FALSE");
}

// A case-valued term inside a predicate: its conditions are theory atoms the
// checker must decide too (left inside the term they were free, and a
// projection that must be false came out as the kept variables alone).
TEST_F(QeHybridTest, CaseValuedTermsKeepTheirConditions) {
  check({
      // over the reals: x < 10 gives x + 1 < 11
      {"(case x < 10 : x + 1; TRUE : 0; esac) > 11 & b", {"x"}, "FALSE"},
      {"y = (case x < 10 : x + 1; TRUE : 0; esac) & (b <-> y > 11)", {"x", "y"}, "!b"},
      {"y = (case x < 0 : 0 - x; x < 5 : x; TRUE : 5; esac) & (b <-> y > 5) & (c <-> x < 0)",
       {"x", "y"},
       "(!b | c)"},
      {"(x < 1 ? x : 1) > 1 & b", {"x"}, "FALSE"},
  });
}

TEST_F(QeHybridTest, EveryVariantIsEquivalentToTheQuantifiedFormula) {
  std::mt19937 rng(2024);
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  const std::vector<std::string> reals = {"x", "y", "z"};
  const QeOpts variants[] = {hybrid(false, false, false, false), hybrid(true, false, false, false),
                             hybrid(true, true, false, false),   hybrid(true, false, true, false),
                             hybrid(true, false, false, true),   hybrid(true, true, true, true)};
  std::vector<std::string> scripts, what;
  for (int n = 0; n < kHybridCases; ++n) {
    const std::string text =
        random_formula(rng, reals, 3) + " & (" + random_formula(rng, {"x", "z"}, 1) + " | d)";
    node_ptr body = expr(text);
    const std::vector<std::string> bound = n % 2 == 0
                                               ? std::vector<std::string>{"x", "y", "z"}
                                               : std::vector<std::string>{"x", "y", "z", "b"};
    for (size_t v = 0; v < std::size(variants); ++v) {
      node_ptr r = Nil;
      std::string script, error;
      ASSERT_FALSE(fails([&] {
        r = Qe_quantifier_elimination(env, exist(bound, body), variants[v]);
        script = equivalence_script(qenv, quantified(enc, bound, body), QrxEnc_expr_to_term(enc, r),
                                    &error);
      })) << "variant "
          << v << ": " << text << "\n"
          << printed();
      ASSERT_TRUE(qe_is_quantifier_free_formula(env, r));
      ASSERT_FALSE(script.empty()) << error;
      scripts.push_back(script);
      what.push_back("variant " + std::to_string(v) + ": " + text + " gave " + print(r));
    }
  }
  expect_mostly_decided(proved_equivalences(scripts, what), static_cast<int>(scripts.size()),
                        "hybrid eliminations");
}
