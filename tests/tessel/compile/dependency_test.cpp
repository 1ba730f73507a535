// Formula dependencies: the filter bits and time handling, defines with
// their memo and its emptying, circular defines and the in-progress mark
// after an error, variable arrays, constants, unsupported node types, and
// long operator spines walked in order without exhausting the stack, and
// big trees whose inner operators the walk memoises.
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/dependency/dependency.h"

#include <algorithm>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

class DependencyTest : public ExprMgrTest {
protected:
  DependencyTest() { DependencyPkg_init(env); }
  ~DependencyTest() override { DependencyPkg_quit(env); }

  std::vector<node_ptr> deps(node_ptr e, int filter = VFT_CNIF, bool preserve = false) {
    Set_t s = Formula_GetDependenciesByType(st, e, Nil, filter, preserve);
    std::vector<node_ptr> v;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      v.push_back(Set_GetMember(s, it));
    Set_ReleaseSet(s);
    return v;
  }
  std::string fails(node_ptr e, int filter = VFT_CNIF) {
    std::string err;
    EXPECT_EQ(guarded(err, [&] { deps(e, filter); }), 2);
    return err;
  }
  hash_ptr memo() {
    return formula_dependency_get_hash(FORMULA_DEPENDENCY(TesselEnv_get_value(env, ENV_DEPENDENCY)),
                                       st);
  }
  using V = std::vector<node_ptr>;
};

TEST_F(DependencyTest, FiltersAndTimes) {
  node_ptr x = bool_var("x");
  node_ptr f = frozen_var("f");
  node_ptr i = input_var("i");
  node_ptr nx = n(NEXT, x);
  struct Case {
    node_ptr e;
    int filter;
    bool preserve;
    V expected;
  } cases[] = {
      {Nil, VFT_CNIF, false, {}},
      {n(AND, x, i), 0, false, {}},
      {nx, VFT_CNIF, false, {x}},
      {nx, VFT_CURRENT, false, {}},
      {nx, VFT_NEXT, false, {x}},
      {x, VFT_NEXT, false, {}},
      {n(NEXT, nx), VFT_CNIF, false, {}},
      {n(NEXT, n(NEXT, f)), VFT_CNIF, false, {f}},
      {n(AND, i, n(OR, f, x)), VFT_INPUT | VFT_FROZEN, false, {i, f}},
      {nx, VFT_CNIF, true, {nx}},
      {n(NEXT, i), VFT_CNIF, true, {i}},
      {ExprMgr_attime(em, x, 3, st), VFT_CNIF, true, {ExprMgr_attime(em, x, 3, st)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(deps(c.e, c.filter, c.preserve), c.expected) << c.filter;
}

TEST_F(DependencyTest, DefinesAreMemoisedUntilASymbolIsRemoved) {
  node_ptr a = bool_var("a");
  node_ptr b = bool_var("b");
  node_ptr c = bool_var("c");
  node_ptr d = define("d", n(AND, atom("a"), atom("b")));
  EXPECT_EQ(deps(d), (V{a, b}));
  EXPECT_EQ(deps(d, VFT_CNIF | VFT_DEFINE), (V{a, b, d}));
  // Through another expression, the memoised set is the same.
  EXPECT_EQ(deps(n(OR, c, d)), (V{c, a, b}));
  EXPECT_GT(st_count(memo()), 0);
  SymbLayer_remove_symbol(layer, c);
  EXPECT_EQ(st_count(memo()), 0);
  EXPECT_EQ(deps(d), (V{a, b}));
}

// The bound of a memo that passing expressions fill: past it the memo is
// emptied, and answers asked again are computed again, the same.
TEST_F(DependencyTest, BoundedMemoIsEmptiedPastItsBoundWithTheSameAnswers) {
  node_ptr a = bool_var("a");
  node_ptr b = bool_var("b");
  node_ptr d = define("d", n(AND, atom("a"), atom("b")));
  FormulaDependency_ptr fd = FORMULA_DEPENDENCY(TesselEnv_get_value(env, ENV_DEPENDENCY));
  EXPECT_EQ(deps(d), (V{a, b}));
  const int held = st_count(memo());
  ASSERT_GT(held, 0);
  FormulaDependency_bound_memo(fd, st, static_cast<std::size_t>(held));
  EXPECT_EQ(st_count(memo()), held);
  EXPECT_EQ(deps(n(OR, b, d)), (V{b, a}));
  ASSERT_GT(st_count(memo()), held);
  FormulaDependency_bound_memo(fd, st, static_cast<std::size_t>(held));
  EXPECT_EQ(st_count(memo()), 0);
  EXPECT_EQ(deps(d, VFT_CNIF | VFT_DEFINE), (V{a, b, d}));
  EXPECT_EQ(deps(n(OR, b, d)), (V{b, a}));
}

TEST_F(DependencyTest, CircularDefineAndAFailedDefineLeavesNoMark) {
  bool_var("x");
  node_ptr d = define("d", n(AND, atom("x"), atom("d")));
  std::string err = fails(d);
  EXPECT_NE(err.find("recursively defined: d"), std::string::npos) << err;

  // The body names nothing declared: asked twice, both answers are the
  // real error.
  node_ptr bad = define("bad", n(OR, atom("x"), name("nope")));
  node_ptr user = define("user", n(NOT, atom("bad")));
  for (int round = 0; round < 2; ++round) {
    err = fails(user);
    EXPECT_NE(err.find("Undefined symbol \"nope\""), std::string::npos) << err;
    EXPECT_EQ(err.find("recursively defined"), std::string::npos) << err;
  }
  (void)bad;
}

TEST_F(DependencyTest, ArraysConstantsAndUnsupportedNodes) {
  node_ptr a = name("a");
  auto boolean = [&] { return SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil); };
  SymbLayer_declare_variable_array(layer, a, SymbType_create_array(boolean(), 0, 3));
  V elements;
  for (int k = 0; k <= 3; ++k) {
    node_ptr e = n(ARRAY, a, num(k));
    SymbLayer_declare_state_var(layer, e, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    elements.push_back(e);
  }
  EXPECT_EQ(deps(a), elements);
  node_ptr empty = name("empty");
  SymbLayer_declare_variable_array(layer, empty, SymbType_create_array(boolean(), 2, 1));
  EXPECT_EQ(deps(empty), V{});

  node_ptr red = constant("red");
  EXPECT_EQ(deps(red), V{});
  EXPECT_EQ(deps(red, VFT_CONSTS), V{red});

  // A real constant depends on nothing (the type checker refuses it).
  EXPECT_EQ(deps(n(NUMBER_REAL, Nil)), V{});
  std::string err = fails(n(WORDARRAY_TYPE, Nil));
  EXPECT_NE(err.find("dependency_core_get_dependencies: Reached undefined connective (258)"),
            std::string::npos)
      << err;
  err.clear();
  EXPECT_EQ(guarded(err, [&] { EXPECT_EQ(deps(n(5000, Nil)), V{}); }), 0);
  EXPECT_EQ(err, "");
}

TEST_F(DependencyTest, PslOperatorsGiveTheirOperands) {
  node_ptr x = bool_var("x");
  node_ptr y = bool_var("y");
  node_ptr i = input_var("i");
  EXPECT_EQ(deps(n(PSL_ALWAYS, n(PSL_UNTIL, y, n(NEXT, x)))), (V{y, x}));
  EXPECT_EQ(deps(n(PSL_ITE, n(COLON, i, n(PSL_NEVER, x)), y)), (V{i, x, y}));
  std::string err = fails(n(PSL_FORALL, x, y));
  EXPECT_NE(err.find("dependency_psl_get_dependencies: Reached undefined connective (1009)"),
            std::string::npos)
      << err;
}

TEST_F(DependencyTest, LongSpinesKeepTheOrderOfFirstOccurrence) {
  const int count = 200000;
  V vars;
  for (int k = 0; k < 50; ++k)
    vars.push_back(bool_var(("v" + std::to_string(k)).c_str()));
  // A section grown as AND(old, new), and a list grown as CONS(new, old).
  node_ptr section = Nil;
  node_ptr list = Nil;
  for (int k = 0; k < count; ++k) {
    node_ptr c = n(EQUAL, vars[k % 50], vars[(k + 1) % 50]);
    section = section == Nil ? c : n(AND, section, c);
    list = n(CONS, vars[49 - k % 50], list);
  }
  EXPECT_EQ(deps(section), vars);
  // The head of the list was pushed last: vars[0], vars[1], ...
  EXPECT_EQ(deps(list), vars);

  // A shared operand met again later keeps its first place.
  node_ptr s = n(AND, vars[3], vars[4]);
  EXPECT_EQ(deps(n(AND, s, n(AND, vars[1], s))), (V{vars[3], vars[4], vars[1]}));
  EXPECT_EQ(deps(n(CASE, n(COLON, vars[2], vars[0]), n(CASE, n(COLON, T, vars[1]), F))),
            (V{vars[2], vars[0], vars[1]}));
}

// Big operator trees have the answers of their inner operators kept on the
// way: every subtree asked afterwards, in any order, and with the memo
// emptied in between, answers its variables in the order of first
// occurrence. Random DAGs over few variables (shared first operands, new
// small joins), a chain of distinct variables (joins past the copy budget)
// and a long unary nesting above it (taking a wide operand's set alone).
TEST_F(DependencyTest, BigTreesAnswerEverySubtreeInTheOrderOfFirstOccurrence) {
  FormulaDependency_ptr fd = FORMULA_DEPENDENCY(TesselEnv_get_value(env, ENV_DEPENDENCY));
  V vars;
  for (int k = 0; k < 600; ++k)
    vars.push_back(bool_var(("w" + std::to_string(k)).c_str()));
  std::mt19937 rng(7);
  auto pick = [&](int bound) { return static_cast<int>(rng() % static_cast<unsigned>(bound)); };
  // Each node with its expected answer, built bottom-up: operands' lists
  // joined keeping first occurrences.
  V nodes;
  std::vector<V> expected;
  auto add = [&](node_ptr e, std::initializer_list<int> from) {
    V joined;
    std::unordered_set<node_ptr> seen;
    for (int i : from)
      for (node_ptr v : expected[i])
        if (seen.insert(v).second) joined.push_back(v);
    nodes.push_back(e);
    expected.push_back(joined);
  };
  auto leaf = [&](node_ptr v, V answer) {
    nodes.push_back(v);
    expected.push_back(answer);
  };
  for (int k = 0; k < 12; ++k)
    leaf(vars[k], V{vars[k]});
  leaf(T, V{});
  leaf(n(NEXT, vars[12]), V{vars[12]});
  const int leaves = static_cast<int>(nodes.size());
  for (int k = 0; k < 4000; ++k) {
    const int size = static_cast<int>(nodes.size());
    // Mostly recent operands, so that the trees grow deep.
    auto operand = [&] { return pick(4) == 0 ? pick(leaves) : size - 1 - pick(std::min(size, 8)); };
    const int a = operand();
    const int b = operand();
    const int c = operand();
    switch (pick(5)) {
    case 0:
      add(n(NOT, nodes[a]), {a});
      break;
    case 1:
      add(n(AND, nodes[a], nodes[b]), {a, b});
      break;
    case 2:
      add(n(XOR, nodes[a], nodes[b]), {a, b});
      break;
    case 3:
      add(n(EQUAL, nodes[a], n(NOT, nodes[b])), {a, b});
      break;
    default:
      add(n(CASE, n(COLON, nodes[a], nodes[b]), n(CASE, n(COLON, T, nodes[c]), F)), {a, b, c});
    }
  }
  // A left-nested chain of distinct variables, and a long unary nesting
  // over it.
  leaf(vars[12], V{vars[12]});
  int chain = static_cast<int>(nodes.size()) - 1;
  for (int k = 13; k < 600; ++k) {
    leaf(vars[k], V{vars[k]});
    add(n(AND, nodes[chain], vars[k]), {chain, static_cast<int>(nodes.size()) - 1});
    chain = static_cast<int>(nodes.size()) - 1;
  }
  for (int k = 0; k < 1500; ++k)
    add(n(NOT, nodes.back()), {static_cast<int>(nodes.size()) - 1});

  std::vector<int> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = static_cast<int>(i);
  for (int round = 0; round < 3; ++round) {
    FormulaDependency_bound_memo(fd, st, 0);
    if (round == 1) std::reverse(order.begin(), order.end());
    if (round == 2) std::shuffle(order.begin(), order.end(), rng);
    int wrong = 0;
    for (int i : order)
      if (deps(nodes[i]) != expected[i] && ++wrong <= 3)
        ADD_FAILURE() << "node " << i << " round " << round;
    EXPECT_EQ(wrong, 0) << "round " << round;
  }
}

} // namespace
