// The scalar model unrolled in time for SMT BMC: paths of length 0, the
// fairness rows with and without a loop, code masks on finite scalar
// variables only (inputs at the current time of a step, state and frozen
// variables at both ends), loop conditions and the pure-future test; the
// unrolling of an infinite model is satisfiable exactly as far as z3 says.
#include "qrx_bmc_fixture.h"
#include "qrx_z3.h"

#include "tessel/core/bmc/bmcUtils.h"

namespace {

using QrxBmcModelTest = QrxBmcTest;

const char* const MIXED =
    "MODULE main\n"
    "VAR e : {ea, eb, ec}; r : 0..4; i : integer; x : real; w : unsigned word[3]; b : boolean;\n"
    "FROZENVAR f : {p, q, s};\n"
    "IVAR u : {on, off, idle}; n : integer;\n"
    "INIT e = ea & i = 0\n"
    "TRANS next(i) = i + n\n";

TEST_F(QrxBmcModelTest, PathsOfLengthZero) {
  model(MIXED);
  BoolEncClient_ptr enc = client();
  EXPECT_TRUE(ExprMgr_is_true(em(), QrxBmc_Model_GetPathNoInit(enc, fsm(), 0)));
  EXPECT_TRUE(ExprMgr_is_true(em(), QrxBmc_Model_GetUnrolling(enc, fsm(), 3, 2)));
  node_ptr init = QrxBmc_Model_GetInit0(enc, fsm());
  EXPECT_EQ(QrxBmc_Model_GetPathWithInit(enc, fsm(), 0), init);
  EXPECT_EQ(init, QrxBmc_Model_GetInitI(enc, fsm(), 0));
  // The initial formula holds Init and the masks of the finite state and
  // frozen variables at time 0.
  ASSERT_EQ(node_get_type(init), ATTIME);
  EXPECT_EQ(ExprMgr_attime_get_time(em(), init), 0);
  const std::set<std::string> parts = conjuncts(car(init));
  for (const char* v : {"e", "r", "f"})
    EXPECT_TRUE(parts.count(print(mask(v)))) << v << " in " << print(init);
  EXPECT_TRUE(parts.count("e = ea") && parts.count("i = 0")) << print(init);
}

TEST_F(QrxBmcModelTest, MasksOnFiniteScalarVariablesOnly) {
  model(MIXED);
  BoolEncClient_ptr enc = client();
  const std::set<std::string> masks = conjuncts(qrx_bmc_model_get_var_masks(enc, fsm()));
  // Enumerations and ranges whose codes can fall outside their values have a
  // mask; integers, reals, words and Booleans none; inputs are not states.
  std::set<std::string> expected;
  for (const char* v : {"e", "r", "f"})
    expected.merge(conjuncts(mask(v)));
  EXPECT_EQ(masks, expected);

  // A step keeps an input's codes valid at its current time only, a state
  // or frozen variable's at both ends.
  node_ptr unrolled = QrxBmc_Model_GetUnrolling(enc, fsm(), 2, 3);
  ASSERT_EQ(node_get_type(unrolled), ATTIME);
  EXPECT_EQ(ExprMgr_attime_get_time(em(), unrolled), 2);
  const std::set<std::string> step = conjuncts(car(unrolled));
  auto next_of = [&](const char* v) { return print(ExprMgr_next(em(), mask(v), st())); };
  for (const char* v : {"e", "r", "f", "u"})
    EXPECT_TRUE(step.count(print(mask(v)))) << v;
  for (const char* v : {"e", "r", "f"})
    EXPECT_TRUE(step.count(next_of(v))) << v;
  EXPECT_FALSE(step.count(next_of("u")));
  EXPECT_TRUE(step.count("next(i) = i + n"));
  EXPECT_EQ(step.size(), 8u);

  // Invariants carry the same masks as the initial formula; transitions
  // none.
  EXPECT_EQ(print(QrxBmc_Model_GetInvarAtTime(enc, fsm(), 4)),
            print(at(qrx_bmc_model_get_var_masks(enc, fsm()), 4)));
  EXPECT_EQ(print(QrxBmc_Model_GetTransAtTime(enc, fsm(), 1)), "@1{next(i) = i + n}");
}

TEST_F(QrxBmcModelTest, FairnessWithAndWithoutLoopback) {
  const int no_loop = Bmc_Utils_GetNoLoopback();
  model("MODULE main\nVAR x : 0..3;\nASSIGN next(x) := (x + 1) mod 4;\n", true);
  BoolEncClient_ptr enc = client();
  for (int l : {no_loop, 0, 2, Bmc_Utils_GetAllLoopbacks()})
    EXPECT_TRUE(ExprMgr_is_true(em(), QrxBmc_Model_GetFairness(enc, fsm(), 3, l))) << l;
}

TEST_F(QrxBmcModelTest, FairnessOverTheLoopInListOrder) {
  model("MODULE main\nVAR x : 0..3; y : boolean;\nASSIGN next(x) := (x + 1) mod 4;\n"
        "JUSTICE x = 2\nJUSTICE y\n",
        true);
  BoolEncClient_ptr enc = client();
  EXPECT_TRUE(
      ExprMgr_is_false(em(), QrxBmc_Model_GetFairness(enc, fsm(), 3, Bmc_Utils_GetNoLoopback())));
  node_ptr j1 = expr("x = 2");
  node_ptr j2 = expr("y");
  // (j1[1] | (j1[2] | false)) & ((j2[1] | (j2[2] | false)) & true)
  auto window = [&](node_ptr j) {
    return ExprMgr_or(em(), at(j, 1), ExprMgr_or(em(), at(j, 2), ExprMgr_false(em())));
  };
  EXPECT_EQ(
      print(QrxBmc_Model_GetFairness(enc, fsm(), 3, 1)),
      print(ExprMgr_and(em(), window(j1), ExprMgr_and(em(), window(j2), ExprMgr_true(em())))));
  // An empty window leaves no way to meet a constraint.
  EXPECT_TRUE(ExprMgr_is_false(em(), QrxBmc_Model_GetFairness(enc, fsm(), 2, 2)));
}

TEST_F(QrxBmcModelTest, IntervalsAndLoopConditions) {
  model(MIXED);
  node_ptr p = expr("i < 3");
  EXPECT_TRUE(ExprMgr_is_true(em(), QrxBmc_untimed_to_timed_and_interval(em(), p, 2, 1)));
  EXPECT_TRUE(ExprMgr_is_false(em(), QrxBmc_untimed_to_timed_or_interval(em(), p, 2, 1)));
  EXPECT_EQ(QrxBmc_untimed_to_timed_and_interval(em(), p, 1, 2),
            ExprMgr_and(em(), at(p, 1), at(p, 2)));
  EXPECT_EQ(QrxBmc_shift_curr_to_next(em(), p), ExprMgr_next(em(), p, st()));

  NodeList_ptr none = NodeList_create();
  EXPECT_TRUE(ExprMgr_is_true(em(), QrxBmc_GetLoopCondition(st(), none, 0, 3)));
  NodeList_destroy(none);
  NodeList_ptr states = Qrx_Bmc_Model_GetStateVars(client(), fsm());
  std::vector<node_ptr> names;
  for (ListIter_ptr it = NodeList_get_first_iter(states); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    names.push_back(NodeList_get_elem_at(states, it));
  // The machine's state variables: not the frozen f, not the inputs.
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(std::count(names.begin(), names.end(), var("f")), 0);
  node_ptr loop = QrxBmc_GetLoopCondition(st(), states, 1, 3);
  const std::set<std::string> parts = conjuncts(loop);
  EXPECT_EQ(parts.size(), 6u);
  EXPECT_TRUE(parts.count("@1{i} = @3{i}")) << print(loop);
  NodeList_destroy(states);
}

TEST_F(QrxBmcModelTest, UnrolledCounterAgreesWithZ3) {
  // i grows by n >= 1 each step from 0: i = k is reachable exactly at k
  // steps and more, never before.
  model("MODULE main\nVAR i : integer;\nIVAR n : integer;\nINIT i = 0\nINVAR i >= 0\n"
        "TRANS next(i) = i + n\n");
  for (int k = 0; k <= 4; ++k)
    for (int bound = 0; bound <= 4; ++bound) {
      QrxEnc_ptr enc = bmc_enc();
      node_ptr problem =
          ExprMgr_and(em(), QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), k),
                      at(expr("i = " + std::to_string(bound)), k));
      QrxEnc_assert_expr(enc, problem);
      const int answer = QrxEnc_solve(enc);
      EXPECT_EQ(answer, qrx_enc_test::z3_answer(QrxEnc_get_environment(enc),
                                                QrxEnc_expr_to_term(enc, problem)))
          << k << " " << bound;
      // Unbounded n reaches any i >= 0 in one step or more.
      EXPECT_EQ(answer, k == 0 ? bound == 0 : 1) << k << " " << bound;
    }
}

TEST_F(QrxBmcModelTest, FiniteMasksAreEncodable) {
  model(MIXED);
  QrxEnc_ptr enc = bmc_enc();
  QrxEnc_assert_expr(enc, QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), 2));
  EXPECT_EQ(QrxEnc_solve(enc), 1) << printed();
}

struct FutureCase {
  const char* formula;
  bool pure;
};

TEST_F(QrxBmcModelTest, PureFuture) {
  model("MODULE main\nVAR x : 0..3; b : boolean;\nASSIGN next(x) := (x + 1) mod 4;\n", true);
  const FutureCase cases[] = {
      {"G (x = 1 -> F b)", true},
      {"X (b U x = 2)", true},
      {"b V (x < 2 & next(x) = 3)", true},
      {"G (b -> O x = 1)", false},
      {"F (Y b)", false},
      {"(b S x = 1) | b", false},
      {"!H b", false},
      {"Z b", false},
      {"x = 1 xor (b T b)", false},
  };
  for (const FutureCase& c : cases) {
    node_ptr f = Compile_compile_spec_from_string(env, st(), c.formula, Prop_Ltl);
    ASSERT_NE(f, Nil) << c.formula << printed();
    EXPECT_EQ(Qrx_Bmc_Utils_is_pure_future(f), c.pure) << c.formula;
  }
  EXPECT_TRUE(Qrx_Bmc_Utils_is_pure_future(Nil));
  // A past operator under a context is found.
  NodeMgr_ptr n = nm();
  node_ptr past = NodeMgr_find_node(n, OP_ONCE, var("b"), Nil);
  EXPECT_FALSE(Qrx_Bmc_Utils_is_pure_future(NodeMgr_find_node(n, CONTEXT, Nil, past)));
  EXPECT_TRUE(Qrx_Bmc_Utils_is_pure_future(NodeMgr_find_node(n, CONTEXT, past, var("b"))));
  // next() is an atom: whatever it holds is not looked at.
  EXPECT_TRUE(Qrx_Bmc_Utils_is_pure_future(NodeMgr_find_node(n, NEXT, past, Nil)));
}

} // namespace

namespace {

// Whether every negation of the formula stands directly above an atom.
bool negations_on_atoms(node_ptr f) {
  std::vector<node_ptr> todo{f};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    switch (node_get_type(n)) {
    case NOT:
      switch (node_get_type(car(n))) {
      case NOT:
      case AND:
      case OR:
      case IMPLIES:
      case IFF:
      case XOR:
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case UNTIL:
      case RELEASES:
        return false;
      default:
        break;
      }
      break;
    case AND:
    case OR:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case UNTIL:
    case RELEASES:
      todo.push_back(car(n));
      todo.push_back(cdr(n));
      break;
    default:
      break;
    }
  }
  return true;
}

TEST_F(QrxBmcModelTest, NegationNormalForm) {
  model("MODULE main\nVAR i : integer; b : boolean; c : boolean;\nTRANS next(i) = i + 1\n");
  QrxEnc_ptr enc = bmc_enc();
  qrx_env qenv = QrxEnc_get_environment(enc);
  // Propositional rows are also equivalent, by z3, to the formula.
  const std::pair<const char*, bool> cases[] = {
      {"!(b & (c -> i = (b ? 1 : 2)))", true},
      {"!(b <-> !c) | !(i < 3 xor c)", true},
      {"!(G (b -> F c))", false},
      {"!(X (b U !c))", false},
      {"!(b V (c & X b))", false},
  };
  for (const auto& [text, propositional] : cases) {
    node_ptr f = Compile_compile_spec_from_string(env, st(), text, Prop_Ltl);
    ASSERT_NE(f, Nil) << text << printed();
    node_ptr nnf = qrx_bmc_make_nnf(st(), f);
    EXPECT_TRUE(negations_on_atoms(nnf)) << text << " gives " << print(nnf);
    if (propositional) {
      std::string error;
      EXPECT_TRUE(qrx_enc_test::z3_equivalent(qenv, QrxEnc_expr_to_term(enc, at(f, 0)),
                                              QrxEnc_expr_to_term(enc, at(nnf, 0)), &error))
          << text << " gives " << print(nnf) << "\n"
          << error;
    }
  }
}

} // namespace
