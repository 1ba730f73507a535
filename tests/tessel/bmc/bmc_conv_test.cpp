// Conversions between Boolean expressions and circuits over a small symbol
// table (state, input and frozen Booleans, an enumeration), and from models
// to assignments.
#include "../enc/enc_fixture.h"

#include "tessel/core/bmc/bmcConv.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/wff/wff.h"

#include <cstdint>
#include <random>

namespace {

class BmcConvTest : public EncLayerTest {
protected:
  // The variables must be declared in the layer before it is committed, since the commit is what
  // gives them their encoding. The Boolean encoder takes the layer first, as the BE encoder is
  // built on it.
  BmcConvTest() : benc(BoolEnc_create(st)) {
    x = bool_var("x");
    y = bool_var("y");
    e = enum_var("e", {"red", "green", "blue"});
    i = name("i");
    SymbLayer_declare_input_var(layer, i, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    f = name("f");
    SymbLayer_declare_frozen_var(layer, f, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    enc = BeEnc_create(st, benc);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    be = BeEnc_get_be_manager(enc);
  }
  // The BE encoder goes first because it was created on top of the Boolean one.
  ~BmcConvTest() override {
    BeEnc_destroy(enc);
    BoolEnc_destroy(benc);
  }

  // Equal kind and children give the same node, which is what lets the tests compare expressions
  // by pointer.
  node_ptr mk(int kind, node_ptr a, node_ptr b = Nil) {
    return NodeMgr_find_node(nodes, kind, a, b);
  }
  be_ptr u(node_ptr n) { return BeEnc_name_to_untimed(enc, n); }
  be_ptr at(node_ptr n, int t) { return BeEnc_name_to_timed(enc, n, t); }
  // Adds one to the index so that variable 0 can carry a sign too: index 4 becomes 5 or -5, while
  // index 0 without the shift would be 0 either way.
  int lit(node_ptr n, int t, bool positive) {
    int l = BeEnc_var_to_index(enc, at(n, t)) + 1;
    return positive ? l : -l;
  }

  BoolEnc_ptr benc;
  BeEnc_ptr enc;
  Be_Manager_ptr be;
  node_ptr x, y, e, i, f;
};

TEST_F(BmcConvTest, ExpressionsBecomeCircuits) {
  be_ptr X = u(x), Y = u(y);
  // Reads as "if x then y, else !y": COLON pairs a condition with its value and the second child
  // of CASE is the rest.
  node_ptr c = mk(CASE, mk(COLON, x, y), mk(NOT, y));
  struct Case {
    const char* what;
    node_ptr expr;
    be_ptr want;
  };
  // The expected circuits are compared by pointer, so equal circuits must be the same object. A
  // null expression counts as true, the neutral value of a conjunction. A frozen variable keeps
  // its value, so its next is the variable itself.
  const Case cases[] = {
      {"null", Nil, Be_Truth(be)},
      {"1", num(1), Be_Truth(be)},
      {"0", num(0), Be_Falsity(be)},
      {"FALSE", F(), Be_Falsity(be)},
      {"x & !y", mk(AND, x, mk(NOT, y)), Be_And(be, X, Be_Not(be, Y))},
      {"x | y", mk(OR, x, y), Be_Or(be, X, Y)},
      {"x xor y", mk(XOR, x, y), Be_Xor(be, X, Y)},
      {"x xnor y", mk(XNOR, x, y), Be_Not(be, Be_Xor(be, X, Y))},
      {"x -> y", mk(IMPLIES, x, y), Be_Implies(be, X, Y)},
      {"x <-> y", mk(IFF, x, y), Be_Iff(be, X, Y)},
      {"x = y", mk(EQUAL, x, y), Be_Iff(be, X, Y)},
      {"x := y", mk(ASSIGN, x, y), Be_Iff(be, X, Y)},
      {"list", NodeMgr_cons(nodes, x, NodeMgr_cons(nodes, y, Nil)), Be_And(be, X, Y)},
      {"bit", bit(e, 1), u(bit(e, 1))},
      {"next(x)", mk(NEXT, x), u(mk(NEXT, x))},
      {"next of frozen", mk(NEXT, f), u(f)},
      {"case", c, Be_Ite(be, X, Y, Be_Not(be, Y))},
      {"if-then-else", mk(IFTHENELSE, mk(COLON, x, y), T()), Be_Ite(be, X, Y, Be_Truth(be))},
      {"case on a constant", mk(CASE, mk(COLON, F(), x), y), Y},
      {"x at time 2", mk(ATTIME, mk(AND, x, i), num(2)), Be_And(be, at(x, 2), at(i, 2))},
      {"next at a time stays untimed", mk(ATTIME, mk(NEXT, x), num(1)), u(mk(NEXT, x))},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, k.expr), k.want) << k.what;
    // The repeat must give the very same circuit, whether it is worked out again or remembered.
    EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, k.expr), k.want) << k.what << " (again)";
  }
  // Converts element by element and keeps the order. This differs from the "list" row above, where
  // the same two elements are joined into one conjunction.
  node_ptr list =
      Bmc_Conv_BexpList2BeList(enc, NodeMgr_cons(nodes, x, NodeMgr_cons(nodes, y, Nil)));
  ASSERT_NE(list, Nil);
  EXPECT_EQ(reinterpret_cast<be_ptr>(car(list)), X);
  EXPECT_EQ(reinterpret_cast<be_ptr>(car(cdr(list))), Y);
  EXPECT_EQ(cdr(cdr(list)), Nil);
  EXPECT_EQ(Bmc_Conv_BexpList2BeList(enc, Nil), Nil);
}

// A constant condition converts only its branch: the failure in the other
// one is neither converted nor reported.
TEST_F(BmcConvTest, FailuresWarnAndUnexpectedNodesStop) {
  node_ptr fail = ErrorMgr_failure_make(errors, "case conditions are not exhaustive",
                                        FAILURE_CASE_NOT_EXHAUSTIVE, 7);
  // The returned text is dropped on purpose: the call consumes earlier output, so the next check
  // sees only what the conversion writes.
  errors_text();
  EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, mk(CASE, mk(COLON, T(), x), fail)), u(x));
  EXPECT_EQ(errors_text(), "");
  EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, mk(CASE, mk(COLON, y, x), fail)),
            Be_Ite(be, u(y), u(x), Be_Truth(be)));
  EXPECT_NE(errors_text().find("Warning: at line 7 CASE expression"), std::string::npos);

  struct Case {
    const char* what;
    node_ptr expr;
    const char* message;
  };
  // Expressions under a time go through a function of their own, which is why the number 2 gives
  // one message when plain and another when timed. A bare atom is refused because variables are
  // expected as DOT nodes.
  const Case cases[] = {
      {"number 2", num(2), "bmc_conv_bexp2be_recur: Unexpected case value. Node type = "},
      {"timed number 2", mk(ATTIME, num(2), num(1)),
       "bmc_apply_time_on_expr: Unexpected number value [2]"},
      {"nested time", mk(ATTIME, mk(ATTIME, x, num(1)), num(1)),
       "bmc_apply_time_on_expr: Unexpected case value. Node type = "},
      {"atom", atom("x"), "Not DOT node as variable has been found!"},
      {"plus", mk(PLUS, x, y), "bmc_conv_bexp2be_recur: Unexpected case value. Node type = "},
  };
  for (const Case& k : cases) {
    // protect catches the stop and returns a code, so the loop goes on to the next row.
    EXPECT_EQ(protect([&] { Bmc_Conv_Bexp2Be(enc, k.expr); }), 2) << k.what;
    EXPECT_NE(errors_text().find(k.message), std::string::npos) << k.what;
  }
}

TEST_F(BmcConvTest, CircuitsBecomeExpressions) {
  // Time 2 becomes two next operators around x, and these are OP_NEXT nodes, not the NEXT used for
  // next(x).
  node_ptr xx = Wff_make_opnext_times(nodes, x, 2);
  EXPECT_EQ(Bmc_Conv_Be2Bexp(enc, at(x, 2)), xx);
  EXPECT_EQ(node_get_type(xx), OP_NEXT);
  EXPECT_EQ(Bmc_Conv_Be2Bexp(enc, Be_Not(be, Be_Truth(be))), F());
  EXPECT_EQ(Bmc_Conv_Be2Bexp(enc, Be_Not(be, Be_And(be, u(x), u(y)))), mk(NOT, mk(AND, x, y)));
  // A variable at time 0 comes back as its plain name, just as an untimed one does, so i carries
  // no next operator.
  EXPECT_EQ(Bmc_Conv_Be2Bexp(enc, Be_Iff(be, u(x), at(i, 0))), mk(IFF, x, i));

  // Random formulas over x, y and i go to expressions and back unchanged.
  std::mt19937 rng(11);
  // Each result joins the pool and can become an operand later, so the formulas grow deeper as the
  // loop runs.
  std::vector<be_ptr> pool = {u(x), u(y), u(i)};
  for (int n = 0; n < 300; ++n) {
    be_ptr a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
    if (rng() & 1) a = Be_Not(be, a);
    be_ptr r = rng() % 3 ? Be_And(be, a, b) : Be_Iff(be, a, b);
    // Constants, such as x & !x, are kept out because they would collapse the later formulas that
    // use them.
    if (Be_IsConstant(be, r)) continue;
    pool.push_back(r);
    ASSERT_EQ(Bmc_Conv_Bexp2Be(enc, Bmc_Conv_Be2Bexp(enc, r)), r) << "formula " << n;
  }
}

TEST_F(BmcConvTest, ModelsBecomeAssignmentsPerTime) {
  Slist_ptr model = Slist_create();
  // The list is deliberately partial: x and i have no value at time 1, and y has none at time 0.
  const int lits[] = {lit(x, 0, true),         lit(bit(e, 0), 1, false), lit(bit(e, 1), 1, false),
                      lit(i, 0, false),        lit(f, 0, true),          lit(y, 1, false),
                      lit(bit(e, 0), 0, true), lit(bit(e, 1), 0, true)};
  // The number itself is stored in the pointer slot, so the list owns no separate storage for its
  // elements.
  for (int l : lits)
    Slist_push(model, reinterpret_cast<void*>(static_cast<std::intptr_t>(l)));

  // An assignment list is a chain of AND nodes with the assignment on the left and the rest on the
  // right, ending in Nil.
  auto elements = [](node_ptr l) {
    std::vector<node_ptr> out;
    for (; l != Nil; l = cdr(l)) {
      EXPECT_EQ(node_get_type(l), AND);
      out.push_back(car(l));
    }
    return out;
  };
  // Frees the chain cells but not the assignments they hold, which are shared nodes. The bounds of
  // the loop match the time bound 1 used in both calls below.
  auto free_lists = [&](node_ptr frozen, array_t* s, array_t* in) {
    std::vector<node_ptr> all = {frozen};
    for (int t = 0; t <= 1; ++t) {
      all.push_back(array_fetch(node_ptr, s, t));
      all.push_back(array_fetch(node_ptr, in, t));
    }
    for (node_ptr l : all)
      while (l != Nil) {
        // The rest has to be read before the cell is freed.
        node_ptr next = cdr(l);
        NodeMgr_free_node(nodes, l);
        l = next;
      }
    array_free(s);
    array_free(in);
  };

  node_ptr frozen;
  array_t *s, *in;
  // Bound 1 gives entries for times 0 and 1 in both arrays. Frozen variables have no time and come
  // back in a single list.
  Bmc_Conv_get_BeModel2SymbModel(enc, model, 1, false, &frozen, &s, &in);
  EXPECT_EQ(elements(frozen), std::vector<node_ptr>{f});
  EXPECT_EQ(elements(array_fetch(node_ptr, in, 0)), std::vector<node_ptr>{mk(NOT, i)});
  // i has no literal at time 1, so the list is empty: a missing value is left out and not filled
  // in.
  EXPECT_EQ(elements(array_fetch(node_ptr, in, 1)), std::vector<node_ptr>{});
  EXPECT_EQ(elements(array_fetch(node_ptr, s, 1)),
            (std::vector<node_ptr>{mk(NOT, bit(e, 0)), mk(NOT, bit(e, 1)), mk(NOT, y)}));
  // x and the two bits of e.
  EXPECT_EQ(elements(array_fetch(node_ptr, s, 0)).size(), 3u);
  free_lists(frozen, s, in);

  // As scalars: one assignment per variable, the enumeration rebuilt from
  // its two bits (all different at the two times).
  Bmc_Conv_get_BeModel2SymbModel(enc, model, 1, true, &frozen, &s, &in);
  EXPECT_EQ(elements(frozen), std::vector<node_ptr>{mk(EQUAL, f, T())});
  EXPECT_EQ(elements(array_fetch(node_ptr, in, 0)), std::vector<node_ptr>{mk(EQUAL, i, F())});
  node_ptr values[2];
  // The two bits of e merge into one assignment, which comes first. The second entry is x at time
  // 0 and y at time 1, the only plain state Boolean with a value at that time.
  for (int t = 0; t <= 1; ++t) {
    std::vector<node_ptr> l = elements(array_fetch(node_ptr, s, t));
    ASSERT_EQ(l.size(), 2u) << "time " << t;
    EXPECT_EQ(car(l[0]), e);
    values[t] = cdr(l[0]);
    EXPECT_EQ(l[1], t == 0 ? mk(EQUAL, x, T()) : mk(EQUAL, y, F()));
  }
  // Both bits are set at time 0 and clear at time 1. The test asks only for two different declared
  // colours, so it doesn't depend on which bit pattern stands for which.
  EXPECT_NE(values[0], values[1]);
  for (node_ptr v : values)
    EXPECT_TRUE(v == atom("red") || v == atom("green") || v == atom("blue"));
  free_lists(frozen, s, in);
  Slist_destroy(model);
}

} // namespace
