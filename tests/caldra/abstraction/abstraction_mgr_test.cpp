// The abstraction manager and the SMT engine: layers, mirrors, names, the
// machine over no variables, and abstract machines checked against z3 on
// generated integer models (the all-SMT projection is exact: an abstract
// state or transition is in the machine exactly when some concrete one maps
// onto it; the elimination engines over-approximate).
#include "caldra/abstraction/abstraction_fixture.h"
#include "caldra/quorix/qrx_z3.h"
#include "caldra/core/qe/hybrid/QeHybrid.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/OptsHandler.h"

#include <random>
#include <sstream>
#include <vector>

namespace {

// Checks the abstraction manager by building a small model, giving the manager a precision of
// predicates and mirrored variables, and testing which abstract assignments lie in the machine it
// makes. The order is build, add predicates and mirrors, make, then read init() and trans(); more
// precision for the same model comes after an unmake and needs a new make. The expected answers
// come from hand-worked arithmetic on one counter model, from z3 on generated integer models, and
// from the engines compared with each other on finite ones. Concrete expressions belong to env and
// abstract names to abs(), so each must be printed or encoded with its own environment.
class AbstractionMgrTest : public AbstractionTest {
protected:
  // Whether the abstract BDD holds at the assignment of the named abstract
  // Boolean variables (a trailing ' names the next-state copy).
  bool holds(bdd_ptr b, const std::vector<std::pair<std::string, bool>>& values) {
    BddEnc_ptr enc = TesselEnv_bdd_enc(abs());
    ExprMgr_ptr em = TesselEnv_exprs(abs());
    // The cube starts as true and gains one literal per named variable. Variables left out stay
    // free, so a true answer means that some completion is in b and a false one that none is: {p
    // false} on the initial states asks whether any initial state has p false.
    node_ptr cube = ExprMgr_true(em);
    for (const auto& [name, value] : values) {
      // The quote is only a marker of this helper. It is cut off before the name is looked up, and
      // the next-state copy is then built from the current variable. Names must not be empty,
      // because back() needs a character.
      const bool next = name.back() == '\'';
      node_ptr v = aname(next ? name.substr(0, name.size() - 1).c_str() : name.c_str());
      if (next) v = ExprMgr_next(em, v, abs_st());
      cube = ExprMgr_and(em, cube, value ? v : ExprMgr_not(em, v));
    }
    bdd_ptr c = BddEnc_expr_to_bdd(enc, cube, Nil);
    bdd_ptr r = bdd_and(abs_dd(), b, c);
    const bool sat = !bdd_is_false(abs_dd(), r);
    // Only the two BDDs made here are freed; b stays with the caller, so it can be tested again
    // with other values.
    bdd_free(abs_dd(), r);
    bdd_free(abs_dd(), c);
    return sat;
  }
  bdd_ptr init() { return BddFsm_get_init(abs_fsm()); }
  // The whole relation is taken as one BDD so that holds() can intersect it with a cube over
  // current and next variables in a single step.
  bdd_ptr trans() { return BddTrans_get_monolithic_bdd(BddFsm_get_trans(abs_fsm())); }
  std::vector<std::string> layer_vars(const char* layer) {
    std::vector<std::string> r;
    SymbLayer_ptr l = SymbTable_get_layer(abs_st(), layer);
    // A layer that does not exist gives the same empty list as a layer without variables, so a
    // comparison with an empty list does not show that the layer is there.
    if (l == nullptr) return r;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(l, it, STT_VAR) {
      r.push_back(abs_text(SymbLayer_iter_get_symbol(l, &it)));
    }
    return r;
  }
};

// The initial state fixes x, b and k but leaves the frozen f open, and nothing constrains the
// input i. From x = 0 the counter only grows, b flips at each step and k stays at 1, which the
// expectations below rely on.
const char* const kCounter = "MODULE main\n"
                             "VAR x : integer; b : boolean; k : 0..5;\n"
                             "FROZENVAR f : boolean;\n"
                             "IVAR i : boolean;\n"
                             "INIT x = 0 & b & k = 1\n"
                             "TRANS next(x) = x + 1 & next(b) = !b & next(k) = k\n";

TEST_F(AbstractionMgrTest, NoPrecisionGivesAMachineOverNoVariables) {
  build(kCounter);
  ASSERT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
  // With no predicate and no mirror the only question left is whether some concrete initial state
  // exists. One does, so the result is the constant true.
  EXPECT_TRUE(bdd_is_true(abs_dd(), init())) << abs_bdd_text(init());
  EXPECT_TRUE(AbstractionMgr_has_been_made(mgr()));
  EXPECT_EQ(layer_vars("model00"), std::vector<std::string>{});
  AbstractionMgr_unmake(mgr());
  EXPECT_TRUE(SymbTable_has_layer(abs_st(), "model01"));
  EXPECT_FALSE(AbstractionMgr_has_been_made(mgr()));
}

TEST_F(AbstractionMgrTest, UnsatisfiableInitialStatesGiveFalse) {
  build("MODULE main\nVAR x : integer;\nINIT x > 0 & x < 0\n");
  ASSERT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
  // No integer is both above and below zero, so nothing maps onto the abstract state space and the
  // projection is false, even with no abstract variables.
  EXPECT_TRUE(bdd_is_false(abs_dd(), init()));
}

TEST_F(AbstractionMgrTest, PredicatesAndMirrorsAbstractTheCounter) {
  build(kCounter);
  AbstractionMgr_add_predicate_with_name(mgr(), pred("x < 2"), "p");
  AbstractionMgr_add_mirror(mgr(), var("b"));
  AbstractionMgr_add_mirror(mgr(), var("f"));
  AbstractionMgr_add_mirror(mgr(), var("i"));
  ASSERT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
  EXPECT_TRUE(holds(init(), {{"p", true}, {"b", true}}));
  EXPECT_FALSE(holds(init(), {{"p", false}}));
  EXPECT_FALSE(holds(init(), {{"b", false}}));
  // x < 2 may stay true or become false; once false it stays false.
  EXPECT_TRUE(holds(trans(), {{"p", true}, {"p'", true}, {"b", true}, {"b'", false}}));
  // The relation covers all concrete steps: 0 to 1 keeps p and 1 to 2 loses it. In the other
  // direction x >= 2 gives x + 1 >= 3, so p cannot come back.
  EXPECT_TRUE(holds(trans(), {{"p", true}, {"p'", false}}));
  EXPECT_FALSE(holds(trans(), {{"p", false}, {"p'", true}}));
  EXPECT_FALSE(holds(trans(), {{"b", true}, {"b'", true}}));
  // A frozen mirror keeps its value; an input mirror has no next-state copy.
  EXPECT_FALSE(holds(trans(), {{"f", true}, {"f'", false}}));
  EXPECT_TRUE(holds(trans(), {{"i", true}}));
  // Layers accumulate: one more predicate goes into the next layer only.
  AbstractionMgr_unmake(mgr());
  AbstractionMgr_add_predicate_with_name(mgr(), pred("x = 0"), "q");
  ASSERT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
  // The comparison is ordered: the names must appear in the order in which the predicate and the
  // mirrors were added, and q must not show up in this older layer.
  EXPECT_EQ(layer_vars("model00"), (std::vector<std::string>{"p", "b", "f", "i"}));
  EXPECT_EQ(layer_vars("model01"), std::vector<std::string>{"q"});
  EXPECT_TRUE(holds(init(), {{"q", true}, {"p", true}}));
  EXPECT_FALSE(holds(init(), {{"q", false}}));
  // The engine's concrete layer is gone again.
  EXPECT_FALSE(SymbTable_has_layer(st(), "abstraction_qrx_alayer"));
}

TEST_F(AbstractionMgrTest, MirroredBitsShareTheirScalar) {
  build(kCounter);
  node_ptr k = var("k");
  node_ptr bit0 = NodeMgr_find_node(nm(), BIT, k, NODE_FROM_INT(0));
  node_ptr bit2 = NodeMgr_find_node(nm(), BIT, k, NODE_FROM_INT(2));
  AbstractionMgr_add_mirror(mgr(), bit0);
  AbstractionMgr_add_mirror(mgr(), bit2);
  // Mirroring two bits of k declares the scalar k once, not one variable per bit. The abstract
  // counterpart of each bit is again a BIT node with the same index over that shared scalar.
  EXPECT_EQ(layer_vars("model00"), std::vector<std::string>{"k"});
  node_ptr a0 = AbstractionMgr_get_abstract_variable(mgr(), bit0);
  node_ptr a2 = AbstractionMgr_get_abstract_variable(mgr(), bit2);
  ASSERT_EQ(node_get_type(a2), BIT);
  EXPECT_EQ(NODE_TO_INT(cdr(a2)), 2);
  EXPECT_NE(a0, a2);
  EXPECT_TRUE(AbstractionMgr_has_mirror(mgr(), bit2));
  EXPECT_TRUE(AbstractionMgr_has_mirror(mgr(), a2));
  EXPECT_FALSE(AbstractionMgr_has_mirror(mgr(), var("b")));
  // The bits survive the abstraction: the initial states are the values of
  // bits 0 and 2 that k = 1 has, whatever bit 1.
  ASSERT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
  BddEnc_ptr cenc = TesselEnv_bdd_enc(env);
  bdd_ptr k1 = BddEnc_expr_to_bdd(cenc, flat("k = 1"), Nil);
  // The concrete set k = 1 has to be carried over to the abstract environment's manager before it
  // can be combined with init(), since BDDs of different managers cannot be mixed.
  bdd_ptr ported = E2E_port_bdd(env, abs(), k1);
  bdd_ptr both = bdd_and(abs_dd(), init(), ported);
  // BDDs are canonical within a manager, so equal pointers mean equal sets. The intersection
  // equals the ported set exactly when k = 1 lies wholly inside the abstract initial states. The
  // check after it rules out a machine that passes only because it leaves the bits unconstrained.
  EXPECT_EQ(both, ported) << abs_bdd_text(init());
  EXPECT_FALSE(bdd_is_true(abs_dd(), init()));
  bdd_free(BddEnc_get_dd_manager(cenc), k1);
  bdd_free(abs_dd(), ported);
  bdd_free(abs_dd(), both);
}

TEST_F(AbstractionMgrTest, NamesOfCopiesAndIndexedSymbols) {
  build(kCounter);
  AbstractionMgr_add_predicate_with_name(mgr(), pred("x < 2"), "declared");
  AbstractionMgr_add_mirror(mgr(), var("b"));
  AbstractionMgr_ptr copy = abstractionmgr_copy(mgr());
  NodeList_ptr preds = abstractionmgr_get_predicates(copy);
  ASSERT_EQ(NodeList_get_length(preds), 1);
  // The copy is asked with the same concrete predicate but answers with a variable of its own
  // environment, hence the copy's printer below. The name given to the original, "declared", is
  // not carried over; the new name must start with the generated prefix, which rfind at position 0
  // tests.
  node_ptr v = AbstractionMgr_get_abstract_variable(copy, pred("x < 2"));
  TesselEnv_ptr copy_env = AbstractionMgr_get_abstract_environment(copy);
  char* text = sprint_node(TesselEnv_wff_printer(copy_env), v);
  EXPECT_EQ(std::string(text).rfind("_____a_p_", 0), 0u) << text;
  std::free(text);
  EXPECT_EQ(AbstractionMgr_get_predicate(copy, v), pred("x < 2"));
  EXPECT_EQ(NodeList_get_length(abstractionmgr_get_mirrors(copy)), 1);
  EXPECT_EQ(AbstractionMgr_get_output_mask(copy), 7u);
  AbstractionMgr_destroy(copy);
  EXPECT_EQ(abs_text(abstraction_make_fresh_indexed_symbol(abs_st(), "a_", 0)), "a_0");
  EXPECT_EQ(abs_text(abstraction_make_fresh_indexed_symbol(abs_st(), "a_", 10)), "a_10");
}

TEST_F(AbstractionMgrTest, EnginesThatDoNotServeAreRefused) {
  build(kCounter);
  // The engine is changed in this local copy of the options, so the environment's options keep
  // their engine and the last make, which calls opts() afresh, uses the configured one.
  AbsOpts o = opts();
  const struct {
    AbsEngine engine;
    std::uint32_t input;
    const char* message;
  } refused[] = {
      {ABS_ENGINE_BDD, ABS_INPUT_SEXP,
       "Abstraction engine 'bdd' cannot abstract the expression "
       "machine.\n"},
      {ABS_ENGINE_QRX, ABS_INPUT_BDD,
       "Abstraction engine 'qrx' cannot abstract the BDD "
       "machine.\n"},
      {ABS_ENGINE_HYBRID, ABS_INPUT_BDD,
       "Abstraction engine 'hybrid' cannot abstract the BDD "
       "machine.\n"},
  };
  for (const auto& r : refused) {
    o.engine = r.engine;
    // The mask stays on the manager after the loop, so it is set back to the expression machine
    // before the makes that should succeed. A refused make leaves the manager unmade, and so no
    // unmake is needed between rows.
    AbstractionMgr_set_input_mask(mgr(), r.input);
    EXPECT_EQ(AbstractionMgr_make(mgr(), o), 1);
    EXPECT_EQ(printed(), r.message);
    EXPECT_FALSE(AbstractionMgr_has_been_made(mgr()));
  }
  // The structural engine keeps mirrored bits.
  AbstractionMgr_set_input_mask(mgr(), ABS_INPUT_SEXP);
  AbstractionMgr_add_mirror(mgr(), NodeMgr_find_node(nm(), BIT, var("k"), NODE_FROM_INT(0)));
  o.engine = ABS_ENGINE_STRUCTURAL;
  EXPECT_EQ(AbstractionMgr_make(mgr(), o), 0) << printed();
  AbstractionMgr_unmake(mgr());
  // The manager takes one more predicate and makes with the SMT engine.
  AbstractionMgr_add_predicate_with_name(mgr(), pred("x < 2"), "p");
  EXPECT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
}

// ---- Generated models against z3 ------------------------------------------------

struct Generated {
  std::string model;                  // the model text
  // The two SMT strings leave out the invariant y <= 6 that the model text has; whoever builds a
  // query must add it, for the current state and, on transitions, for the next one.
  std::string smt_init;               // SMT-LIB over x, y, b
  std::string smt_trans;              // over x, y, b and x1, y1, b1
  // Entry i here and entry i of smt_preds state the same predicate in two syntaxes, and the test
  // names it "p" followed by i. The two lists must grow together.
  std::vector<std::string> preds;     // model texts
  std::vector<std::string> smt_preds; // SMT-LIB over x, y (and x1, y1 with a 1 suffix)
};

std::string smt_int(int v) {
  // SMT-LIB numerals have no sign, so -3 has to be written as the term (- 3). The model text takes
  // the plain "-3".
  return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v);
}

// With cases, next(x) is a case-valued term whose conditions are theory
// atoms: case x < k : x + a; y > k : y - d; TRUE : 0; esac.
Generated generate(std::mt19937& rng, bool cases = false) {
  std::uniform_int_distribution<int> c(-3, 3);
  Generated g;
  // Each draw moves the shared generator on, so adding, removing or reordering one changes every
  // later model of the same seed.
  const int x0 = c(rng), y0 = c(rng), a = c(rng), d = c(rng), e = c(rng);
  g.model = "MODULE main\nVAR x : integer; y : integer; b : boolean;\n";
  g.model += "INIT x = " + std::to_string(x0) + " & y >= " + std::to_string(y0) + "\n";
  g.smt_init = "(and (= x " + smt_int(x0) + ") (>= y " + smt_int(y0) + "))";
  g.model += "INVAR y <= 6\n";
  std::string next_x = "(b ? x + " + std::to_string(a) + " : y - " + std::to_string(d) + ")";
  std::string smt_next_x = "(ite b (+ x " + smt_int(a) + ") (- y " + smt_int(d) + "))";
  if (cases) {
    const int k = c(rng);
    next_x = "(case x < " + std::to_string(k) + " : x + " + std::to_string(a) + "; y > " +
             std::to_string(k) + " : y - " + std::to_string(d) + "; TRUE : 0; esac)";
    // The branches of a case are tried in order, so they become nested ite terms. With k = 1, x =
    // 0 and y = 5 both conditions hold and the first one wins, giving x + a.
    smt_next_x = "(ite (< x " + smt_int(k) + ") (+ x " + smt_int(a) + ") (ite (> y " + smt_int(k) +
                 ") (- y " + smt_int(d) + ") 0))";
  }
  g.model += "TRANS next(x) = " + next_x + " & next(y) = y + " + std::to_string(e) +
             " & next(b) = (x < y)\n";
  g.smt_trans = "(and (= x1 " + smt_next_x + ") (= y1 (+ y " + smt_int(e) + ")) (= b1 (< x y)))";
  for (int i = 0; i < 2; ++i) {
    const int k = c(rng);
    switch (rng() % 3) {
    case 0:
      g.preds.push_back("x < " + std::to_string(k));
      g.smt_preds.push_back("(< x " + smt_int(k) + ")");
      break;
    case 1:
      g.preds.push_back("x + y >= " + std::to_string(k));
      g.smt_preds.push_back("(>= (+ x y) " + smt_int(k) + ")");
      break;
    default:
      g.preds.push_back("y = " + std::to_string(k));
      g.smt_preds.push_back("(= y " + smt_int(k) + ")");
    }
  }
  return g;
}

std::string primed(const std::string& smt) {
  std::string r;
  for (size_t i = 0; i < smt.size(); ++i) {
    r += smt[i];
    const bool name = smt[i] == 'x' || smt[i] == 'y';
    // Only a name that stands alone gets the suffix, so a name already primed, such as x1, is left
    // as it is. "(>= (+ x y) 2)" becomes "(>= (+ x1 y1) 2)". The Boolean b is not handled here;
    // the caller writes b1 itself.
    const bool alone = (i == 0 || smt[i - 1] == ' ' || smt[i - 1] == '(') &&
                       (i + 1 == smt.size() || smt[i + 1] == ' ' || smt[i + 1] == ')');
    if (name && alone) r += '1';
  }
  return r;
}

std::string literal(const std::string& f, bool v) {
  return v ? f : "(not " + f + ")";
}

class AbstractionDifferentialTest : public AbstractionMgrTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(AbstractionDifferentialTest, MachinesMatchZ3) {
  // An engine of qe.qrx.engine for the SMT abstraction engine, or the
  // structural or the hybrid engine (with "+p" partitioned, with "+b"
  // backjumping); all-SMT and the hybrid engine, which asks the solver about
  // every path of atoms, are exact, the others only over-approximate here.
  // With "+c", case-valued transitions, on which the structural engine
  // (its core the hybrid one) is exact too.
  const std::string param = GetParam();
  // Without a plus sign find() gives npos and substr() then returns the whole parameter. The
  // suffixes are searched for separately, so their order does not matter.
  const std::string engine = param.substr(0, param.find('+'));
  const bool cases = param.find("+c") != std::string::npos;
  const bool other = engine == "structural" || engine == "hybrid";
  const bool exact = engine == "allsmt" || engine == "hybrid" || (cases && engine == "structural");
  // Each engine starts from the same seed, so all engines with the same kind of transition are
  // tested on the same models.
  std::mt19937 rng(cases ? 23 : 11);
  const int models = cases ? 5 : 8;
  for (int m = 0; m < models; ++m) {
    const Generated g = generate(rng, cases);
    // The test framework has already set up the fixture for the first model and will tear it down
    // after the last, so only the rounds in between need a fresh environment. The options are set
    // again each round because they belong to that environment.
    if (m > 0) {
      TearDown();
      SetUp();
    }
    build(g.model);
    OptsHandler_ptr o = TesselEnv_options(env);
    OptsHandler_set_bool_option_value(o, OPT_QE_HYBRID_PARTITIONING,
                                      param.find("+p") != std::string::npos);
    OptsHandler_set_bool_option_value(o, OPT_QE_HYBRID_BACKJUMPING,
                                      param.find("+b") != std::string::npos);
    if (other)
      ASSERT_TRUE(OptsHandler_set_option_value(o, "abstraction.engine", engine.c_str()));
    else
      ASSERT_TRUE(OptsHandler_set_option_value(o, "qe.qrx.engine", engine.c_str()));
    for (size_t i = 0; i < g.preds.size(); ++i)
      AbstractionMgr_add_predicate_with_name(mgr(), pred(g.preds[i]),
                                             ("p" + std::to_string(i)).c_str());
    AbstractionMgr_add_mirror(mgr(), var("b"));
    ASSERT_EQ(AbstractionMgr_make(mgr(), opts()), 0) << printed();
    const std::string decls = "(declare-const x Int) (declare-const y Int) (declare-const b Bool)"
                              "(declare-const x1 Int) (declare-const y1 Int) "
                              "(declare-const b1 Bool)";
    const std::string invar = "(<= y 6)";
    // Six bits choose the three current and three next values. For example, bits = 37 is 32 + 4 +
    // 1: p0, b and b' are true and the others false.
    for (int bits = 0; bits < 64; ++bits) {
      auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
      std::vector<std::pair<std::string, bool>> cube = {{"p0", bit(0)},  {"p1", bit(1)},
                                                        {"b", bit(2)},   {"p0'", bit(3)},
                                                        {"p1'", bit(4)}, {"b'", bit(5)}};
      // The conjuncts are joined without spaces. This works because predicates are bracketed and b
      // comes last, with either a bracket or the end after it; a bare name after b would merge
      // with it into one symbol.
      std::string now =
          literal(g.smt_preds[0], bit(0)) + literal(g.smt_preds[1], bit(1)) + literal("b", bit(2));
      std::string next = literal(primed(g.smt_preds[0]), bit(3)) +
                         literal(primed(g.smt_preds[1]), bit(4)) + literal("b1", bit(5));
      // Below 8 the three next-state bits are zero, so each current assignment is tried against
      // the initial states exactly once.
      if (bits < 8) {
        const std::string q = decls + "(assert (and " + g.smt_init + invar + now + "))";
        const int z = qrx_enc_test::z3_answer(q);
        ASSERT_NE(z, -1) << q;
        const bool a = holds(init(), {cube[0], cube[1], cube[2]});
        // An answer of 1 is a concrete witness, and every engine must then have the abstract
        // state. Without a witness only the exact engines are held to leaving it out, as the
        // others may add states. The transition check below follows the same rule.
        if (exact || z == 1) {
          EXPECT_EQ(a, exact ? z == 1 : true) << g.model << q;
        }
      }
      // The invariant must hold at both ends of a step, so its primed form "(<= y1 6)" is added
      // too. Without it z3 would accept steps that the model forbids.
      const std::string q =
          decls + "(assert (and " + g.smt_trans + invar + primed(invar) + now + next + "))";
      const int z = qrx_enc_test::z3_answer(q);
      ASSERT_NE(z, -1) << q;
      const bool a = holds(trans(), cube);
      if (exact || z == 1) {
        EXPECT_EQ(a, exact ? z == 1 : true) << g.model << q;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, AbstractionDifferentialTest,
                         ::testing::Values("allsmt", "fm", "lw", "structural", "hybrid", "hybrid+p",
                                           "hybrid+b", "hybrid+p+b"));

// Case-valued transitions, every engine against z3 (and so against the
// others): the structural engine once lost them whole.
INSTANTIATE_TEST_SUITE_P(CaseValuedTransitions, AbstractionDifferentialTest,
                         ::testing::Values("allsmt+c", "fm+c", "lw+c", "structural+c", "hybrid+c",
                                           "hybrid+p+c", "hybrid+b+c", "hybrid+p+b+c"));

} // namespace

namespace {

// The SMT engine and the BDD engine compute the same abstract machine on
// generated finite models (the test command compares every pair).
TEST_F(AbstractionMgrTest, EnginesAgreeOnFiniteModels) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> c(0, 5);
  for (int m = 0; m < 25; ++m) {
    if (m > 0) {
      TearDown();
      SetUp();
    }
    const int a = c(rng), d = c(rng) + 1, e = c(rng);
    std::string model = "MODULE main\nVAR x : 0..7; y : 0..5; b : boolean; s : {lo, mid, hi};\n"
                        "IVAR i : boolean;\n";
    model += "INIT x = " + std::to_string(a) + " & y <= " + std::to_string(e) + " & s = lo\n";
    // The ranges allow x + y up to 7 + 5 = 12, so this removes just the states with x = 7 and y =
    // 5. The initial states stay satisfiable, since x is at most 5 there and y may be 0.
    model += "INVAR x + y <= 11\n";
    model += "TRANS next(x) = (i ? (x + " + std::to_string(d) +
             ") mod 8 : x) & next(y) = (b ? y : " + std::to_string(e) +
             ") & next(b) = (x < y) & next(s) = (s = lo ? mid : hi)\n";
    model += "PRED x < " + std::to_string(c(rng) + 1) +
             ";\nPRED x + y = " + std::to_string(c(rng)) + ";\nPRED s = mid;\nMIRROR b;\n";
    if (m % 2 == 0) model += "MIRROR y;\n";
    // Both builds are needed because the comparison covers BDD engines and SMT engines on one
    // model.
    ASSERT_EQ(run(model, "go; go_qrx"), 0) << printed();
    ASSERT_EQ(Cmd_CommandExecute(env, "add_abstraction_preds -a"), 0) << printed();
    // The earlier output is taken away here so that the text searched below comes from the
    // comparison run alone.
    printed();
    // Every engine, the structural one with the mirrored bits of y too.
    ASSERT_EQ(Cmd_CommandExecute(env, "_abs_test_config -a 31 -s 3; _abs_test_run"), 0);
    const std::string out = printed();
    EXPECT_EQ(out.find("ABS_TEST_ERR"), std::string::npos) << model << out;
    // The absence of errors would also hold if nothing had been compared, so one particular
    // comparison must be seen to have run and succeeded.
    EXPECT_NE(out.find(" TRANS( qrx  ) = TRANS(bddarr) : ABS_TEST_OK"), std::string::npos) << out;
  }
}

} // namespace

namespace {

TEST_F(AbstractionMgrTest, AbstractExpressionsAreTheStrongestOverThePrecision) {
  build(kCounter);
  AbstractionMgr_add_predicate_with_name(mgr(), pred("x < 2"), "p");
  AbstractionMgr_add_predicate_with_name(mgr(), pred("x = 0"), "q");
  AbstractionMgr_add_mirror(mgr(), var("b"));
  BddEnc_ptr enc = TesselEnv_bdd_enc(abs());
  // This test asks for single expressions and makes no machine, so it commits the layer itself.
  // The variables p, q and b must be in the encodings before bdd_of can turn an expression over
  // them into a BDD.
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(abs())), "model00");
  BaseEnc_commit_layer(BASE_ENC(enc), "model00");
  auto bdd_of = [&](node_ptr e) { return BddEnc_expr_to_bdd(enc, e, Nil); };
  node_ptr e = AbstractionMgr_get_abstract_expression(mgr(), pred("x = 1 & b"), opts());
  ASSERT_NE(e, Nil) << printed();
  ExprMgr_ptr em = TesselEnv_exprs(abs());
  // x = 1: p holds, q does not.
  bdd_ptr expected =
      bdd_of(ExprMgr_and(em, ExprMgr_and(em, aname("p"), ExprMgr_not(em, aname("q"))), aname("b")));
  bdd_ptr got = bdd_of(e);
  // Comparing BDDs instead of nodes accepts any expression with the right meaning. The next check
  // does compare nodes: asking again for the same predicate must return the identical one.
  EXPECT_EQ(got, expected) << abs_text(e);
  EXPECT_EQ(AbstractionMgr_get_abstract_expression(mgr(), pred("x = 1 & b"), opts()), e);
  // A contradiction has an abstract expression, the constant false. Nil is a different answer: the
  // structural engine below returns it, with a message, when it cannot do the job.
  bdd_ptr none =
      bdd_of(AbstractionMgr_get_abstract_expression(mgr(), pred("x < 0 & x > 0"), opts()));
  EXPECT_TRUE(bdd_is_false(abs_dd(), none));
  for (bdd_ptr b : {expected, got, none})
    bdd_free(abs_dd(), b);
  AbsOpts o = opts();
  o.engine = ABS_ENGINE_STRUCTURAL;
  EXPECT_EQ(AbstractionMgr_get_abstract_expression(mgr(), pred("x = 5"), o), Nil);
  EXPECT_NE(printed().find("Abstraction engine 'structural' cannot abstract a single expression."),
            std::string::npos);
}

} // namespace
