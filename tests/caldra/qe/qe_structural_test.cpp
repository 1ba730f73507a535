// Structural elimination: the expression utilities on chosen formulas, and
// every algorithm and core engine on random formulas with nested and
// multiple quantifiers, whose results z3 proves equivalent to the input.
#include "caldra/core/cinit/caldra.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/structural/QeStructural.h"
#include "caldra/qe/qe_z3.h"
#include "caldra/quorix/qrx_enc_fixture.h"

#include "caldra/core/qe/utils/AprobWalkers.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/trans/bdd/ClusterList.h"

#include <random>

using namespace qe_test;

namespace {

// The tests build formulas over one small model, run them through the structural code and judge
// the outcome by printed text, by node or BDD identity, by solver status, or by an equivalence
// script that z3 decides. The fixture supplies the common path: raw quantified nodes go to the
// eliminator under a chosen option set, and input and result both become solver terms for one
// script. Tests that gather many scripts keep a parallel list of descriptions, so both lists must
// grow together for a failure to name its formula. Random formulas come from generators with
// constant seeds.
const int kStructuralCases = 150;
// The cost is cases times option sets: 150 structural formulas with five sets give 750 scripts,
// while 40 generated ones give 320 with eight sets and 200 with five.
const int kGeneratedCases = 40;

class QeStructuralTest : public QrxEncTest {
protected:
  void SetUp() override {
    QrxEncTest::SetUp();
    Caldra_Init(env);
    // Later expectations depend on this declaration: a test counts exactly these ten variables,
    // and another needs r to have a narrower range than k.
    load("MODULE main\nVAR x : real; y : real; z : real; w : real; a : real;\n"
         "    b : boolean; c : boolean; d : boolean; k : 0..7; r : 0..3;\n");
  }
  void TearDown() override {
    // Reverse order of SetUp, so that env is still there for Caldra_Quit when the base fixture
    // tears down.
    Caldra_Quit(env);
    QrxEncTest::TearDown();
  }

  // Builds the EXIST node directly, so nothing is simplified on the way. The list is consed from
  // the back to keep the order of bound: {"x", "y"} becomes CONS(x, CONS(y, Nil)).
  node_ptr exist(const std::vector<std::string>& bound, node_ptr body) {
    node_ptr list = Nil;
    for (auto it = bound.rbegin(); it != bound.rend(); ++it)
      list = NodeMgr_find_node(nm(), CONS, var(it->c_str()), list);
    return NodeMgr_find_node(nm(), EXIST, list, body);
  }

  // The letters are read first because they settle core_engine. The engine argument counts only
  // when that core is QRX; with another core it is ignored, so callers may then pass {}. low_level
  // is assigned after the letters, so the parameter wins.
  QeStructuralOpts opts(const char* letters, bool low_level, QeQrxEngine engine) {
    QeStructuralOpts o = Qe_Structural_get_default(TesselEnv_options(env));
    Qe_Structural_read_opts(&o, letters);
    o.low_level = low_level;
    if (o.core_engine == QE_STRUCTURAL_CORE_QRX) o.qrx.engine = engine;
    return o;
  }

  // The solver term of a formula whose EXIST nodes become quantifiers.
  qrx_term term(QrxEnc_ptr enc, node_ptr f) {
    qrx_env qenv = QrxEnc_get_environment(enc);
    if (node_get_type(f) == EXIST) {
      std::vector<qrx_term> vars;
      for (node_ptr l = car(f); l != Nil; l = cdr(l))
        vars.push_back(QrxEnc_term_from_timed_var(enc, car(l), 0));
      // The body is translated before the quantifier is built around it. An inner EXIST over the
      // same variable has therefore already bound its own occurrences, and the outer one takes the
      // remaining ones.
      return qrx_existentially_quantify(qenv, term(enc, cdr(f)), vars.data(), vars.size());
    }
    switch (node_get_type(f)) {
    case AND:
      return qrx_make_and(qenv, term(enc, car(f)), term(enc, cdr(f)));
    case OR:
      return qrx_make_or(qenv, term(enc, car(f)), term(enc, cdr(f)));
    case NOT:
      return qrx_make_not(qenv, term(enc, car(f)));
    // Quantifiers are translated only where EXIST, AND, OR and NOT lead down to them. One placed
    // below another operator, such as an implication, would go to the encoder here as part of the
    // whole expression, so formulas with quantifiers have to be built from these four kinds.
    default:
      return QrxEnc_expr_to_term(enc, f);
    }
  }

  // Makes a node without the simplifications of the expression manager. Unary kinds such as NOT
  // and BDD_LEAF leave the right side Nil.
  node_ptr mk(int kind, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(nm(), kind, l, r);
  }

  // Eliminates the formula with every variant and has z3 prove each result
  // equivalent to it; what describes each case on failure.
  void expect_equivalent_eliminations(const std::vector<node_ptr>& formulas,
                                      const std::vector<QeStructuralOpts>& variants,
                                      int min_percent) {
    // A single encoding serves all scripts of the call, so input and result refer to the same
    // solver variables.
    QrxEnc_ptr enc = make();
    qrx_env qenv = QrxEnc_get_environment(enc);
    std::vector<std::string> scripts, what;
    for (node_ptr q : formulas) {
      for (size_t v = 0; v < variants.size(); ++v) {
        node_ptr res = Nil;
        std::string script, error;
        // An ASSERT that fails leaves only this helper, not the test that called it; formulas
        // after the failing one are not tried and no script goes to z3.
        ASSERT_FALSE(fails([&] {
          res = Qe_Structural_quantifier_elimination(env, q, variants[v]);
          script = equivalence_script(qenv, term(enc, q), QrxEnc_expr_to_term(enc, res), &error);
        })) << "variant "
            << v << ": " << print(q) << "\n"
            << printed();
        // Equivalence alone would also hold for a result that merely returned its input, so
        // freedom from quantifiers is a separate requirement.
        ASSERT_TRUE(qe_is_quantifier_free_formula(env, res)) << print(res);
        ASSERT_FALSE(script.empty()) << error;
        scripts.push_back(script);
        what.push_back("variant " + std::to_string(v) + ": " + print(q) + " gave " + print(res));
      }
    }
    const int proved = proved_equivalences(scripts, what);
    // A demand at or above what the shared helper tolerates is left to that helper. A lower one is
    // checked here with integer division: 750 scripts at 98 percent would need 735 proofs.
    if (min_percent >= 100 - wardex_test::kMaxUndecidedPercent)
      expect_mostly_decided(proved, static_cast<int>(scripts.size()), "structural eliminations");
    else
      EXPECT_GE(proved, static_cast<int>(scripts.size()) * min_percent / 100);
  }

  // The caller owns the reference that comes back and returns it with bdd_free.
  bdd_ptr to_bdd(node_ptr e) { return BddEnc_expr_to_bdd(bdd(), e, Nil); }
};

} // namespace

TEST_F(QeStructuralTest, ExpressionUtilities) {
  EXPECT_EQ(print(structuralWff2Nnf(env, expr("!(b -> c)"))), "(b & !c)");
  // The negated equivalence splits into its two unequal cases. Negation stops at the atom: the
  // text keeps !(x < 1) and does not turn it into x >= 1.
  EXPECT_EQ(print(structuralWff2Nnf(env, expr("!(b <-> x < 1)"))),
            "((b & !(x < 1)) | (!b & x < 1))");
  // Inlining the definition of x leaves y + 1 > 0 and no quantifier.
  EXPECT_EQ(print(Structural_Simplify(env, exist({"x"}, expr("x = y + 1 & x > 0")), true)),
            "y + 1 > 0");
  // A literal fixes its term for the rest of the conjunction.
  node_ptr xy = ExprMgr_gt(em(), var("x"), var("y"));
  // The same node xy stands as a conjunct and, negated, inside the disjunction. Taking it as true
  // makes !(x > y) false, which leaves z > 0. The quantifier remains because x > y still mentions
  // x.
  node_ptr fixed = NodeMgr_find_node(
      nm(), AND, xy,
      NodeMgr_find_node(nm(), OR, expr("z > 0"), NodeMgr_find_node(nm(), NOT, xy, Nil)));
  EXPECT_EQ(print(Structural_Simplify(env, exist({"x"}, fixed), true)),
            "exists x : (x > y & z > 0)");
  // A quantifier whose body does not mention its variable is dropped.
  EXPECT_EQ(print(Structural_Simplify(env, exist({"x"}, expr("y > 0 & b")), false)), "(y > 0 & b)");
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  // Rational constants print as fractions with the sign outside, and a whole number keeps the
  // denominator 1.
  EXPECT_EQ(print(real_constant_term_to_node(env, qrx_make_number(qenv, "-3/4"))), "-f'3/4");
  EXPECT_EQ(print(real_constant_term_to_node(env, qrx_make_number(qenv, "5"))), "f'5/1");
  Set_t q = Set_MakeEmpty();
  q = Set_AddMember(q, var("x"));
  q = Set_AddMember(q, var("y"));
  // Only variables in q link conjuncts. x > a and y < x share x and form one cluster; a > 0 and b
  // mention neither x nor y, so they are gathered in the first entry, even though a also occurs in
  // x > a.
  const std::vector<node_ptr> clusters =
      Structural_Add_indep_conjs(env, q, expr("a > 0 & x > a & y < x & b"));
  Set_ReleaseSet(q);
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(print(clusters[0]), "(b & a > 0)");
  EXPECT_EQ(print(clusters[1]), "(x > a & y < x)");
  // An expression and its negation: false only when Boolean.
  EXPECT_EQ(print(structural_mk_and(env, var("b"), expr("!b"))), "FALSE");
  QeStructuralOpts none = Qe_Structural_get_default(TesselEnv_options(env));
  none.low_level = false;
  // Inlining is switched on beforehand so that the check below can tell whether reading the
  // letters clears it or leaves the earlier value standing.
  none.inlining = true;
  Qe_Structural_read_opts(&none, "");
  EXPECT_EQ(none.core_engine, QE_STRUCTURAL_CORE_QRX);
  EXPECT_EQ(none.qrx.engine, QE_QRX_ALLSMT);
  EXPECT_FALSE(none.low_level || none.inlining || none.analyze_conjuncts || none.dnf);
}

TEST_F(QeStructuralTest, EveryAlgorithmIsEquivalentToTheQuantifiedFormula) {
  std::mt19937 rng(99);
  const std::vector<std::string> reals = {"x", "y", "z", "w"};
  std::vector<node_ptr> formulas;
  for (int n = 0; n < kStructuralCases; ++n) {
    // Nested and multiple quantifiers, some over disjunctions.
    node_ptr inner = exist({"z"}, expr(random_formula(rng, {"z", "y", "w"}, 2)));
    // The left part may mention z as well, and there it is free, while inner binds a z of its own.
    // Results stay equivalent only if the two are kept apart.
    node_ptr body =
        NodeMgr_find_node(nm(), n % 3 == 0 ? OR : AND, expr(random_formula(rng, reals, 2)), inner);
    // The connective has period 3 and the bound list period 2, so six consecutive cases cover each
    // pairing: n = 0 is OR under x, n = 1 is AND under x and y, n = 3 is OR under x and y.
    formulas.push_back(exist(
        n % 2 == 0 ? std::vector<std::string>{"x"} : std::vector<std::string>{"x", "y"}, body));
  }
  expect_equivalent_eliminations(formulas,
                                 {opts("", true, QE_QRX_LW), opts("AL", true, QE_QRX_LW),
                                  opts("", false, QE_QRX_FM), opts("AL", false, QE_QRX_LW),
                                  opts("LD", true, QE_QRX_FM)},
                                 98);
}

TEST_F(QeStructuralTest, HybridCoreProjectsOntoBooleans) {
  // Only the Booleans c and d stay free. Without c, b can be true with x = 3. With c, x < 1 rules
  // out x > 2, so b must be false and b | d then needs d. The projection is thus !c | d.
  node_ptr q = exist({"x", "b"}, expr("(b -> x > 2) & (c -> x < 1) & (b | d)"));
  QeStructuralOpts o = Qe_Structural_get_default(TesselEnv_options(env));
  node_ptr r = Nil;
  ASSERT_FALSE(fails([&] { r = Qe_Structural_quantifier_elimination(env, q, o); })) << printed();
  QrxEnc_ptr enc = make();
  std::string error;
  const std::string script = equivalence_script(QrxEnc_get_environment(enc), term(enc, q),
                                                QrxEnc_expr_to_term(enc, r), &error);
  EXPECT_EQ(z3_equivalences({script}), std::vector<int>{1}) << print(r);
}

// At verbose level 2 the structural algorithm shows the problem after each
// normalisation, located; nothing at level 1.
TEST_F(QeStructuralTest, VerboseLevelTwoShowsTheNormalisedProblems) {
  node_ptr q = exist({"x"}, expr("!(x > 2 -> y > x)"));
  for (const int level : {1, 2}) {
    ASSERT_EQ(Cmd_CommandExecute(env, ("set verbose_level " + std::to_string(level)).c_str()), 0);
    // Drops the text collected so far, including that of the set command, so that out holds only
    // what the elimination prints.
    printed();
    node_ptr r = Nil;
    ASSERT_FALSE(fails([&] {
      r = Qe_Structural_quantifier_elimination(env, q, opts("", false, QE_QRX_LW));
    })) << printed();
    const std::string out = printed();
    size_t at = 0;
    for (const char* stage : {"Reduced problem: ", "Simplified problem: ", "NNF problem: "}) {
      const size_t found = out.find(std::string("QeStructural.cpp/structural/"), at);
      EXPECT_EQ(found != std::string::npos && out.find(stage, found) != std::string::npos,
                level == 2)
          << level << stage << "\n"
          << out;
      // The next search starts just past this location prefix, so three stages need three located
      // lines one after the other. When nothing is found, as is expected at level 1, the position
      // stays where it was.
      if (found != std::string::npos) at = found + 1;
    }
    if (level == 2) {
      // The NNF line shows the formula in negation normal form.
      EXPECT_NE(out.find("NNF problem: exists x : (x > 2 & !(y > x))"), std::string::npos) << out;
    }
  }
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 0"), 0);
}

TEST_F(QeStructuralTest, DeeplyNestedFormulasKeepTheStack) {
  // (x > 0 & (x > 1 & ... (x > 9999 & y > x))) under exists x.
  ExprMgr_ptr e = em();
  node_ptr x = var("x");
  node_ptr body = expr("y > x");
  // The chain grows from the inside out, hence the downward count: x > 9999 is wrapped first and x
  // > 0 ends up outermost. Raw nodes keep all 10000 conjuncts.
  for (int i = 9999; i >= 0; --i)
    body = NodeMgr_find_node(nm(), AND, ExprMgr_gt(e, x, ExprMgr_number(e, i)), body);
  for (const char* letters : {"E", "AEL"}) {
    node_ptr r = Nil;
    ASSERT_FALSE(fails([&] {
      r = Qe_Structural_quantifier_elimination(env, exist({"x"}, body),
                                               opts(letters, true, QE_QRX_LW));
    })) << printed();
    // Equivalence is not checked here. The term helper recurses once per nested conjunct, so
    // translating this input would itself go 10000 calls deep.
    EXPECT_TRUE(qe_is_quantifier_free_formula(env, r));
  }
}

TEST_F(QeStructuralTest, ClusterAndBlockingVariantsAgreeWithTheQuantifiedFormula) {
  // Two clusters linked by x and by z, an independent part and Boolean free
  // variables, which every core engine can project onto; then a disjunction
  // of quantifications for the blocking between disjuncts.
  node_ptr clustered = exist({"x", "z"}, expr("(b -> x > 2) & (c -> x < 1) & (d -> z > 0) & "
                                              "(b | z < 0) & (b | d)"));
  // Here the second disjunct reduces to c, since b -> x > 2 can be met with x = 3. The third fails
  // only for b & !d, which asks for both z > y and z < y, so it is !b | d. Together with d & !b
  // the whole is !b | c | d.
  node_ptr disjunction = NodeMgr_find_node(
      nm(), OR, NodeMgr_find_node(nm(), OR, expr("d & !b"), exist({"x"}, expr("(b -> x > 2) & c"))),
      exist({"z", "y"}, expr("(d | z > y) & (b -> z < y) & (c -> y > 0)")));
  // Each row pairs a formula with the letter strings to try on it, 18 runs in all. For clustered
  // the answer is b & !c: without b, z < 0 and d are both required, but d asks for z > 0; with b,
  // x > 2 excludes c.
  const struct {
    node_ptr formula;
    bool low_level;
    QeQrxEngine engine;
    std::vector<const char*> letters;
  } cases[] = {
      {clustered,
       false,
       QE_QRX_ALLSMT,
       {"A", "AI", "AP", "AH", "AIH", "APH", "AIE", "APE", "AIJH"}},
      {clustered, false, QE_QRX_LW, {"AI", "AP"}},
      {disjunction, true, QE_QRX_ALLSMT, {"G", "GA", "GAI", "GH", "GE", ""}},
      {disjunction, true, QE_QRX_FM, {"G"}},
  };
  QrxEnc_ptr enc = make();
  std::vector<std::string> scripts, what;
  for (const auto& c : cases) {
    for (const char* letters : c.letters) {
      node_ptr r = Nil;
      ASSERT_FALSE(fails([&] {
        r = Qe_Structural_quantifier_elimination(env, c.formula,
                                                 opts(letters, c.low_level, c.engine));
      })) << letters
          << "\n"
          << printed();
      ASSERT_TRUE(qe_is_quantifier_free_formula(env, r)) << print(r);
      std::string error;
      scripts.push_back(equivalence_script(QrxEnc_get_environment(enc), term(enc, c.formula),
                                           QrxEnc_expr_to_term(enc, r), &error));
      ASSERT_FALSE(scripts.back().empty()) << error;
      what.push_back(std::string(letters) + " gave " + print(r));
    }
  }
  expect_mostly_decided(proved_equivalences(scripts, what), static_cast<int>(scripts.size()),
                        "structural eliminations");
}

TEST_F(QeStructuralTest, ElimStackMirrorsIntoTheEncodingAndTakesItBack) {
  QeStructuralOpts o = Qe_Structural_get_default(TesselEnv_options(env));
  StructuralContext_ptr ctx =
      StructuralContext_create(TesselEnv_bdd_enc(env), nullptr, nullptr, nullptr, true, o);
  QrxEnc_ptr enc = StructuralContext_get_qrx_encoder(ctx);
  EXPECT_TRUE(StructuralContext_get_option_hybrid(ctx));
  EXPECT_FALSE(StructuralContext_get_option_qrx_exist_elim(ctx));
  // Asserted on the encoding itself and not through a stack, so it has to outlive whatever the
  // mirror pops, resets or destroys.
  QrxEnc_assert_expr(enc, expr("x > 0"));
  StructuralElimEnv_ptr mirror = StructuralElimEnv_create(enc, true);
  StructuralElimEnv_push(mirror);
  StructuralElimEnv_assert(mirror, expr("x < 0"));
  // The solver answers 0 for a contradiction and 1 for a satisfiable set: x > 0 with x < 0 gives
  // 0, and after the pop only x > 0 is left.
  EXPECT_EQ(QrxEnc_solve(enc), 0);
  StructuralElimEnv_pop(mirror);
  EXPECT_EQ(QrxEnc_solve(enc), 1);
  StructuralElimEnv_assert(mirror, expr("y < 0"));
  StructuralElimEnv_assert(mirror, expr("b"));
  // The conjunction lists the later assertion first.
  EXPECT_EQ(print(StructuralElimEnv_get_asserted_conjunction(mirror)), "(b & y < 0)");
  // The reset that follows has two levels to undo, the base one with y < 0 and b and this pushed
  // one with x < 0.
  StructuralElimEnv_push(mirror);
  StructuralElimEnv_assert(mirror, expr("x < 0"));
  // Reset and destruction take back only what the stack asserted.
  StructuralElimEnv_reset(mirror);
  EXPECT_TRUE(StructuralElimEnv_get_assertions(mirror).empty());
  // Left asserted on purpose when the stack is destroyed: the solver can answer 1 afterwards only
  // if destruction also withdrew x < 0 from the encoding.
  StructuralElimEnv_assert(mirror, expr("x < 0"));
  StructuralElimEnv_destroy(mirror);
  EXPECT_EQ(QrxEnc_solve(enc), 1);
  // Without mirroring nothing reaches the encoding, and reset clears it.
  StructuralElimEnv_ptr plain = StructuralElimEnv_create(enc, false);
  StructuralElimEnv_assert(plain, expr("x < 0"));
  EXPECT_EQ(QrxEnc_solve(enc), 1);
  QrxEnc_assert_expr(enc, expr("x < 0"));
  EXPECT_EQ(QrxEnc_solve(enc), 0);
  // Unlike the mirroring stack, this one clears the encoding as a whole. The directly asserted x >
  // 0 and x < 0 contradict each other, and the answer 1 afterwards shows that the conflict is
  // gone.
  StructuralElimEnv_reset(plain);
  EXPECT_EQ(QrxEnc_solve(enc), 1);
  StructuralElimEnv_destroy(plain);
  node_ptr e = expr("x > y & b");
  Set_t occ = StructuralContext_occurring(ctx, e);
  EXPECT_EQ(Set_GiveCardinality(occ), 3);
  // The second call must give back the identical set, not merely one with the same members.
  EXPECT_EQ(StructuralContext_occurring(ctx, e), occ);
  StructuralContext_destroy(ctx);
}

TEST_F(QeStructuralTest, BddLeavesCombineLikeTheirBdds) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
  bdd_ptr c = to_bdd(var("c"));
  bdd_ptr not_c = bdd_not(dd, c);
  bdd_ptr t = bdd_true(dd);
  bdd_ptr f = bdd_false(dd);
  // The leaf stores the BDD pointer in the left field of the node. The four BDDs must stay
  // referenced until the cases have run, and they are freed once each at the end.
  auto leaf = [&](bdd_ptr x) { return mk(BDD_LEAF, reinterpret_cast<node_ptr>(x)); };
  node_ptr b = var("b");
  // Constant leaves either decide the result or vanish. Two complementary leaves collapse to the
  // constant of the expression manager, not to a constant leaf. A leaf beside an ordinary
  // expression cannot be merged and stays under AND or OR.
  const struct {
    bool conjunction;
    node_ptr a, b, expected;
  } cases[] = {
      {true, leaf(f), b, leaf(f)},
      {true, b, leaf(f), leaf(f)},
      {true, leaf(t), b, b},
      {true, b, leaf(t), b},
      {true, leaf(c), leaf(not_c), ExprMgr_false(em())},
      {true, leaf(c), b, mk(AND, leaf(c), b)},
      {false, leaf(t), b, leaf(t)},
      {false, b, leaf(f), b},
      {false, leaf(not_c), leaf(c), ExprMgr_true(em())},
      {false, leaf(c), leaf(c), leaf(c)},
      {false, b, leaf(c), mk(OR, b, leaf(c))},
  };
  for (const auto& k : cases) {
    node_ptr got =
        k.conjunction ? structural_mk_and(env, k.a, k.b) : structural_mk_or(env, k.a, k.b);
    // Compares node addresses, which works because the node manager returns the same node for the
    // same kind and children. The pointer difference gives the index of the failing row.
    EXPECT_EQ(got, k.expected) << (k.conjunction ? "and " : "or ") << &k - cases;
  }
  for (bdd_ptr x : {c, not_c, t, f})
    bdd_free(dd, x);
}

// A copy rebuilds through the expression manager (simplifying), keeps the
// range of a bounded temporal operator as it is, and gives each distinct
// leaf of the copy one reference more, which freeing the copy gives back;
// a leaf the simplification drops takes none.
TEST_F(QeStructuralTest, CopiesHoldTheirOwnLeafReferences) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
  SymbTable_ptr st = TesselEnv_symb_table(env);
  bdd_ptr c = to_bdd(var("c"));
  bdd_ptr d = to_bdd(var("d"));
  auto leaf = [&](bdd_ptr x) { return mk(BDD_LEAF, reinterpret_cast<node_ptr>(x)); };
  node_ptr b = var("b");
  node_ptr range = mk(TWODOTS, ExprMgr_number(em(), 1), ExprMgr_number(em(), 2));
  // built raw, so the copy's simplifications show
  node_ptr raw_true_and = mk(AND, ExprMgr_true(em()), leaf(c));
  // The conjunction with false disappears in the copy, so d must not gain a reference although its
  // leaf is in the input.
  node_ptr dropped = mk(AND, leaf(d), ExprMgr_false(em()));
  // References count per distinct leaf node, not per occurrence: c appears twice in the row with
  // the nested AND, yet c_refs is 1. In the EBF row the operand is simplified to leaf(c) while the
  // range node comes through untouched.
  const struct {
    node_ptr in, expected;
    int c_refs, d_refs; // references taken by the copy
  } cases[] = {
      {Nil, Nil, 0, 0},
      {b, b, 0, 0},
      {leaf(c), leaf(c), 1, 0},
      {raw_true_and, leaf(c), 1, 0},
      {mk(OR, leaf(c), mk(AND, leaf(c), leaf(d))), mk(OR, leaf(c), mk(AND, leaf(c), leaf(d))), 1,
       1},
      {mk(OR, dropped, b), b, 0, 0},
      {mk(EBF, raw_true_and, range), mk(EBF, leaf(c), range), 1, 0},
      {mk(ABU, mk(AND, leaf(c), b), range), mk(ABU, mk(AND, leaf(c), b), range), 1, 0},
      {mk(NOT, mk(NOT, leaf(d))), leaf(d), 0, 1},
  };
  for (const auto& k : cases) {
    const std::string what = "case " + std::to_string(&k - cases);
    // The counts are read afresh for each row, after the table has been built, so only the effect
    // of the copy is measured.
    const int c0 = bdd_ref_count(dd, c), d0 = bdd_ref_count(dd, d);
    node_ptr copy = Structural_expr_dup(st, k.in);
    EXPECT_EQ(copy, k.expected) << what << ": " << (copy == Nil ? "<none>" : print(copy));
    EXPECT_EQ(bdd_ref_count(dd, c), c0 + k.c_refs) << what;
    EXPECT_EQ(bdd_ref_count(dd, d), d0 + k.d_refs) << what;
    Structural_expr_free(dd, copy);
    EXPECT_EQ(bdd_ref_count(dd, c), c0) << what;
    EXPECT_EQ(bdd_ref_count(dd, d), d0) << what;
  }
  // A copy of a deep chain takes heap memory, not call stack.
  node_ptr chain = leaf(c);
  // Nothing in the alternating AND and OR chain is open to simplification, so the copy has to be
  // the very same node as the input.
  for (int i = 0; i < 100000; ++i)
    chain = mk(i % 2 == 0 ? AND : OR, chain, var(i % 3 == 0 ? "b" : "d"));
  node_ptr copy = Structural_expr_dup(st, chain);
  EXPECT_EQ(copy, chain);
  Structural_expr_free(dd, copy);
  bdd_free(dd, c);
  bdd_free(dd, d);
}

TEST_F(QeStructuralTest, DefinitionsNeverCaptureNorDropABound) {
  // exists x : (x = y & exists x : (x > y & x < 0)) is y < 0: the inner x
  // is another variable. exists x : (x = z & exists z : (z > x & z < 1)) is
  // z < 1: substituting x by z would capture z.
  node_ptr rebound = exist({"x"}, mk(AND, expr("x = y"), exist({"x"}, expr("x > y & x < 0"))));
  // Careless substitution would turn the inner part into z > z here and into y > y in rebound.
  // Both are false, so the result would differ from the expected bound.
  node_ptr captured = exist({"x"}, mk(AND, expr("x = z"), exist({"z"}, expr("z > x & z < 1"))));
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  std::vector<std::string> scripts, what;
  const struct {
    node_ptr formula;
    const char* expected;
  } cases[] = {{rebound, "y < 0"}, {captured, "z < 1"}};
  for (const auto& k : cases) {
    for (const QeStructuralOpts& o :
         {opts("L", false, QE_QRX_LW), opts("L", true, QE_QRX_FM), opts("ELA", true, QE_QRX_LW)}) {
      node_ptr res = Nil;
      ASSERT_FALSE(fails([&] { res = Qe_Structural_quantifier_elimination(env, k.formula, o); }))
          << printed();
      std::string error;
      // The result is compared with the formula worked out by hand and not with a translation of
      // the quantified input, so this check does not depend on how the term helper treats rebound
      // names.
      scripts.push_back(equivalence_script(qenv, QrxEnc_expr_to_term(enc, expr(k.expected)),
                                           QrxEnc_expr_to_term(enc, res), &error));
      ASSERT_FALSE(scripts.back().empty()) << error;
      what.push_back(print(k.formula) + " gave " + print(res));
    }
  }
  expect_mostly_decided(proved_equivalences(scripts, what), static_cast<int>(scripts.size()),
                        "structural eliminations");
  // r ranges over 0..3: defining it away by k would drop k's bound k <= 3,
  // so the quantification stays for the core engine.
  EXPECT_EQ(print(Structural_Simplify(env, exist({"r"}, expr("r = k & c")), true)),
            "(c & (exists r : (r = k)))");
}

TEST_F(QeStructuralTest, LowLevelInliningAndTheClusterHelpers) {
  // The bounded inliner takes x = y + 1 out of the low-level preparation.
  node_ptr res = Nil;
  ASSERT_FALSE(fails([&] {
    res = Qe_Structural_quantifier_elimination(env, exist({"x"}, expr("x = y + 1 & x > 0")),
                                               opts("EL", true, QE_QRX_LW));
  })) << printed();
  EXPECT_EQ(print(res), "y + 1 > 0");
  // Next-state variables stay next-state variables.
  ASSERT_FALSE(fails([&] {
    res = Qe_Structural_quantifier_elimination(
        env, exist({"x"}, expr("x = next(y) + 1 & x > w & next(b)")), opts("EL", true, QE_QRX_LW));
  })) << printed();
  EXPECT_EQ(print(res), "(next(y) + 1 > w & next(b))");
  // A false left conjunct leaves the right one alone: the hybrid core could
  // not keep the real y there.
  for (bool low : {false, true}) {
    ASSERT_FALSE(fails([&] {
      res = Qe_Structural_quantifier_elimination(
          env, mk(AND, exist({"x"}, expr("x > 0 & x < 0")), exist({"z"}, expr("z > y"))),
          opts("H", low, {}));
    })) << printed();
    EXPECT_EQ(print(res), "FALSE");
  }

  array_t* layers = array_alloc(char*, 1);
  array_insert_last(char*, layers, const_cast<char*>("model"));
  StructuralContext_ptr ctx = StructuralContext_create(
      bdd(), layers, nullptr, nullptr, true, Qe_Structural_get_default(TesselEnv_options(env)));
  // The array goes as soon as the context exists, so the context must not rely on it later.
  array_free(layers);
  NodeList_ptr all = StructuralContext_get_all_vars(ctx);
  NodeList_ptr declared = model_vars();
  // Five reals, three Booleans and two bounded integers.
  EXPECT_EQ(NodeList_get_length(all), 10);
  std::vector<node_ptr> a, d;
  for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    a.push_back(NodeList_get_elem_at(all, it));
  for (ListIter_ptr it = NodeList_get_first_iter(declared); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    d.push_back(NodeList_get_elem_at(declared, it));
  // The order must agree too, not just the members.
  EXPECT_EQ(a, d);
  NodeList_destroy(all);
  NodeList_destroy(declared);

  // Built raw so that c | !c reaches the clustering code as it stands instead of being reduced to
  // true.
  node_ptr valid = mk(OR, var("c"), mk(NOT, var("c")));
  // A conjunct that is always true adds no cluster: b & (c | !c) & d gives two. When nothing else
  // is left, one true cluster remains, so the list is not empty even then.
  const struct {
    node_ptr expr;
    int clusters;
    bool all_true;
  } cases[] = {
      {mk(AND, var("b"), mk(AND, valid, var("d"))), 2, false},
      {mk(AND, valid, mk(OR, var("d"), mk(NOT, var("d")))), 1, true},
      {valid, 1, true},
      {expr("b & k = 2"), 2, false},
  };
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
  for (const auto& k : cases) {
    ClusterList_ptr list = StructuralContext_create_clusters(ctx, k.expr);
    EXPECT_EQ(ClusterList_length(list), k.clusters) << print(k.expr);
    bdd_ptr whole = ClusterList_get_monolithic_bdd(list);
    bdd_ptr direct = to_bdd(k.expr);
    // BDDs are canonical within a manager, so equal functions have equal pointers. Both sides hold
    // their own reference and are freed separately.
    EXPECT_EQ(whole, direct) << print(k.expr);
    EXPECT_EQ(bdd_is_true(dd, whole), k.all_true);
    bdd_free(dd, whole);
    bdd_free(dd, direct);
    ClusterList_destroy(list);
  }
  printed();
  StructuralContext_print_information(ctx, mk(AND, var("b"), var("d")));
  // The output is matched exactly, which is why earlier text is dropped first. Each conjunct is a
  // single Boolean variable, whose BDD has size 2.
  EXPECT_EQ(printed(), "cluster 1\t:\tsize 2\ncluster 2\t:\tsize 2\n");
  StructuralContext_destroy(ctx);
}

namespace {

// Linear atoms over the real variables guarded by the Booleans b, c and d,
// so that every core engine (the hybrid one included) can project onto the
// Booleans.
std::string guarded(std::mt19937& rng, const std::vector<std::string>& reals) {
  static const char* const guards[] = {"b", "c", "d", "!b", "!c", "!d"};
  // The bounds are the first and last index of guards and must follow any change to that table.
  std::uniform_int_distribution<int> g(0, 5);
  // Callers quantify all the reals they pass in, so only Booleans remain free once the quantifiers
  // are gone.
  return "(" + std::string(guards[g(rng)]) + " -> " + random_formula(rng, reals, 1) + ") & (" +
         guards[g(rng)] + " | " + random_formula(rng, reals, 1) + ") & (" + guards[g(rng)] +
         " -> " + random_formula(rng, reals, 0) + ")";
}

// x = a linear term over the others.
std::string definition(std::mt19937& rng, const std::string& x,
                       const std::vector<std::string>& others) {
  std::uniform_int_distribution<int> coef(-3, 3);
  // The constant is written even when it is 0, so the right side is never empty; zero coefficients
  // are left out. Draws of 2, -1 and 3 for x over y and w give (x = 2 + -1 * y + 3 * w).
  std::string s = x + " = " + std::to_string(coef(rng));
  for (const std::string& v : others)
    if (const int a = coef(rng); a != 0) s += " + " + std::to_string(a) + " * " + v;
  return "(" + s + ")";
}

} // namespace

TEST_F(QeStructuralTest, GeneratedBddsAndInliningAreEquivalentToTheQuantifiedFormula) {
  std::mt19937 rng(123);
  // Results kept as BDDs (genbdds): two quantifications side by side, nested
  // ones, a negated one and a quantified Boolean.
  std::vector<node_ptr> boolean_free;
  for (int n = 0; n < kGeneratedCases; ++n) {
    node_ptr f = Nil;
    switch (n % 4) {
    case 0:
      // n is a multiple of 4 here, so the test on 8 alternates the connective: OR for 0 and 8, AND
      // for 4 and 12.
      f = mk(n % 8 == 0 ? OR : AND, exist({"x"}, expr(guarded(rng, {"x"}))),
             exist({"z"}, expr(guarded(rng, {"z"}))));
      break;
    case 1:
      f = exist({"x", "z"},
                mk(AND, expr(guarded(rng, {"x", "z"})), exist({"w"}, expr(guarded(rng, {"w"})))));
      break;
    case 2:
      f = exist({"x"}, mk(AND, expr(guarded(rng, {"x"})),
                          mk(NOT, exist({"z"}, expr(guarded(rng, {"z"}))))));
      break;
    default:
      // The guards may use b, which is bound here together with x, so the result can depend only
      // on c and d.
      f = exist({"x", "b"}, expr(guarded(rng, {"x"})));
    }
    boolean_free.push_back(f);
  }
  expect_equivalent_eliminations(
      boolean_free,
      {opts("HB", true, {}), opts("HB", false, {}), opts("HBA", false, {}), opts("HBAI", false, {}),
       opts("HBL", true, {}), opts("B", true, QE_QRX_ALLSMT), opts("BG", true, QE_QRX_ALLSMT),
       opts("BA", false, QE_QRX_ALLSMT)},
      100);
  // Definitions for the inliner: of the quantified variable, of a kept one
  // by a quantified one, and inside a nested quantification.
  std::vector<node_ptr> defined;
  for (int n = 0; n < kGeneratedCases; ++n) {
    std::string body;
    switch (n % 3) {
    case 0:
      body = definition(rng, "x", {"y", "w"}) + " & " + random_formula(rng, {"x", "y", "w"}, 2);
      break;
    case 1:
      // The equation defines the free y by the bound x. To eliminate x through it, it has to be
      // solved for x, which is possible only when the drawn coefficient is not 0.
      body = definition(rng, "y", {"x"}) + " & " + random_formula(rng, {"x", "y", "w"}, 2);
      break;
    default:
      body = definition(rng, "x", {"w"}) + " & " + random_formula(rng, {"x", "y"}, 1);
    }
    node_ptr f = exist({"x"}, expr(body));
    // cdr(f) is the body under the quantifier just built. It is taken out and bound again, so that
    // the scope of x also covers the nested definition of z, which may use x.
    if (n % 3 == 2)
      f = exist({"x"}, mk(AND, cdr(f),
                          exist({"z"}, expr(definition(rng, "z", {"x", "y"}) + " & " +
                                            random_formula(rng, {"z", "w"}, 1)))));
    defined.push_back(f);
  }
  expect_equivalent_eliminations(defined,
                                 {opts("EL", true, QE_QRX_LW), opts("L", true, QE_QRX_FM),
                                  opts("AL", false, QE_QRX_LW), opts("LD", true, QE_QRX_FM),
                                  opts("ELA", true, QE_QRX_LW)},
                                 98);
}

TEST_F(QeStructuralTest, AllSmtWithGeneratedBddsGivesTheSameProjection) {
  std::mt19937 rng(7);
  // The variables the projection keeps. x and z in the formulas below are outside this set and are
  // projected away.
  Set_t keep = Set_MakeEmpty();
  for (const char* v : {"b", "c", "d"})
    keep = Set_AddMember(keep, var(v));
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
  for (int n = 0; n < 20; ++n) {
    node_ptr f = expr(guarded(rng, {"x", "z"}));
    // The hybrid enumeration on its own serves as the yardstick. The structural routes must arrive
    // at the same BDD pointer, which by canonicity means the same projection.
    bdd_ptr reference = nullptr;
    ASSERT_FALSE(fails([&] {
      reference =
          Qe_Hybrid_allsmt(Qe_Hybrid_get_default(TesselEnv_options(env)), false, env, keep, f);
    })) << printed();
    for (const QeStructuralOpts& o :
         {opts("HB", true, {}), opts("HBA", false, {}), opts("B", true, QE_QRX_ALLSMT)}) {
      bdd_ptr got = nullptr;
      ASSERT_FALSE(fails([&] { got = Qe_Structural_allsmt(env, keep, f, o); })) << printed();
      EXPECT_EQ(got, reference) << print(f);
      // Every run hands over its own reference, even when the pointer equals reference, so got is
      // freed inside the loop and reference once after it.
      bdd_free(dd, got);
    }
    bdd_free(dd, reference);
  }
  Set_ReleaseSet(keep);
}
