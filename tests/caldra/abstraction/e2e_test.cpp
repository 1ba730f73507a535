// Porting between the concrete environment and the abstraction manager's
// abstract one: nodes, types and BDDs come back equal after a round trip,
// and the declaration walks keep what the destination already has.
#include "caldra/abstraction/abstraction_fixture.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <random>
#include <vector>

namespace {

// Holds a symbol of each type the tests port (integer, real, Boolean, both kinds of word,
// enumeration, range) and of each kind (state, frozen, input, define). The atoms of random_expr
// and the name lists in the tests spell these symbols as text, so a rename or a change of type
// here must be carried over there.
const char* const kModel = "MODULE main\n"
                           "VAR x : integer; r : real; b : boolean; c : boolean;\n"
                           "    w : unsigned word[4]; s : signed word[3]; e : {red, green, blue};\n"
                           "    k : 0..5;\n"
                           "FROZENVAR f : boolean;\n"
                           "IVAR i : boolean;\n"
                           "DEFINE d := x + 1;\n";

class E2ETest : public AbstractionTest {
protected:
  // Only the concrete side is filled here. Tests that need the symbols declared on the abstract
  // side call mirror_table themselves; porting plain nodes works without it.
  void SetUp() override {
    AbstractionTest::SetUp();
    load(kModel);
  }

  // A random expression over the model's variables (flattened texts).
  std::string random_expr(std::mt19937& rng, int depth, bool under_next = false) {
    // Every atom is Boolean, so any combination built from them is well typed, while the
    // comparisons still bring in numbers, words, enumeration values and the define.
    static const char* const bools[] = {"b",         "c",        "f",          "i",
                                        "x < 3",     "r >= 1/2", "w = 0ud4_7", "s < 0sd3_1",
                                        "e = green", "k = 2",    "d > x",      "TRUE"};
    std::uniform_int_distribution<int> pick(0, 99);
    // Depth 0 always yields an atom, which bounds the recursion; above that about one draw in four
    // stops early, so the shapes vary.
    if (depth == 0 || pick(rng) < 25) return bools[pick(rng) % std::size(bools)];
    // Operator 4 is next, and it is left out of the draw below another next: with under_next set
    // the remainder is at most 3, so next operators never nest.
    const int op = pick(rng) % (under_next ? 4 : 5);
    // The operands are drawn in two separate statements, which fixes the order in which they
    // consume the generator. Inside one concatenation the order of the calls would not be
    // guaranteed, and a seed could give other expressions elsewhere. The second operand is drawn
    // even for the unary operators, which drop it.
    const std::string a = random_expr(rng, depth - 1, under_next || op == 4);
    const std::string b = random_expr(rng, depth - 1, under_next);
    switch (op) {
    case 0:
      return "(" + a + " & " + b + ")";
    case 1:
      return "(" + a + " | " + b + ")";
    case 2:
      return "!(" + a + ")";
    case 3:
      return "(" + a + " -> " + b + ")";
    default:
      return "next(" + a + ")";
    }
  }

  // Declares the concrete table in an abstract layer committed to the
  // abstract Boolean and BDD encoders.
  SymbLayer_ptr mirror_table() {
    // The layer is filled before it is committed, so both encoders receive it with its symbols.
    // The commits find it by name, hence the repeated string.
    SymbLayer_ptr layer = SymbTable_create_layer(abs_st(), "test_layer", SYMB_LAYER_POS_DEFAULT);
    E2E_declare_from_table(st(), abs_st(), layer);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(abs())), "test_layer");
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(abs())), "test_layer");
    return layer;
  }
};

TEST_F(E2ETest, NodesComeBackAsTheSameNode) {
  node_ptr x_lt = flat("x < 3 & next(w) = 0ud4_2");
  // With the same environment on both sides the port is the identity, and Nil stays Nil.
  EXPECT_EQ(E2E_port_node(env, env, x_lt), x_lt);
  EXPECT_EQ(E2E_port_node(env, abs(), Nil), Nil);
  std::mt19937 rng(7);
  for (int n = 0; n < 300; ++n) {
    const std::string text = random_expr(rng, 4);
    // Hash-consed, as every node the abstraction ports.
    node_ptr e = pred(text);
    ASSERT_NE(e, Nil) << text;
    node_ptr a = E2E_port_node(env, abs(), e);
    // The two environments hold distinct nodes, so the ported one is compared by its printed text.
    // Only after the way back can pointers be compared.
    EXPECT_NE(a, e);
    EXPECT_EQ(abs_text(a), wff(e));
    EXPECT_EQ(E2E_port_node(abs(), env, a), e) << text;
  }
}

TEST_F(E2ETest, SignedMinusOneArrivesWithAllBitsSet) {
  WordNumber_ptr minus_one =
      WordNumberMgr_signed_integer_to_word_number(TesselEnv_words(env), -1, 8);
  // The word is stored as a pointer in the left child. Asking for the shared node, not a fresh
  // one, is what lets the last check compare by pointer.
  node_ptr w =
      NodeMgr_find_node(nm(), NUMBER_SIGNED_WORD, reinterpret_cast<node_ptr>(minus_one), Nil);
  node_ptr a = E2E_port_node(env, abs(), w);
  ASSERT_EQ(node_get_type(a), NUMBER_SIGNED_WORD);
  WordNumber_ptr v = reinterpret_cast<WordNumber_ptr>(car(a));
  // Eight set bits read as 255 unsigned and as 255 - 256 = -1 signed. Checking the width and both
  // readings catches a lost width as well as a sign extended beyond bit 7.
  EXPECT_EQ(WordNumber_get_width(v), 8);
  EXPECT_EQ(WordNumber_get_unsigned_value(v), 0xffu);
  EXPECT_EQ(WordNumber_get_signed_value(v), -1);
  EXPECT_EQ(E2E_port_node(abs(), env, a), w);
}

TEST_F(E2ETest, TypesAndDeclarationsRoundTrip) {
  SymbLayer_ptr layer = mirror_table();
  for (const char* name : {"x", "r", "b", "w", "s", "e", "k", "f", "i"}) {
    node_ptr v = var(name);
    node_ptr a = E2E_port_node(env, abs(), v);
    ASSERT_TRUE(SymbTable_is_symbol_var(abs_st(), a)) << name;
    SymbType_ptr there = SymbTable_get_var_type(abs_st(), a);
    // Types of different environments are compared as text; SymbType_equals is used only once the
    // type is back in its own environment.
    EXPECT_EQ(print_type(abs(), there), print_type(env, SymbTable_get_var_type(st(), v))) << name;
    SymbType_ptr back = E2E_port_type(abs(), env, there);
    EXPECT_TRUE(SymbType_equals(back, SymbTable_get_var_type(st(), v))) << name;
    // The ported type belongs to the caller, unlike those read from the tables, which must not be
    // destroyed here.
    SymbType_destroy(back);
    EXPECT_EQ(SymbTable_is_symbol_frozen_var(abs_st(), a), SymbTable_is_symbol_frozen_var(st(), v));
    EXPECT_EQ(SymbTable_is_symbol_input_var(abs_st(), a), SymbTable_is_symbol_input_var(st(), v));
  }
  node_ptr d = E2E_port_node(env, abs(), var("d"));
  EXPECT_TRUE(SymbTable_is_symbol_define(abs_st(), d));

  // Declaring what the destination has changes nothing, whatever its kind.
  const int before = SymbLayer_get_symbols_num(layer);
  // This layer starts empty, so a second declaration of b would show as a count of 1 in it.
  SymbLayer_ptr other = SymbTable_create_layer(abs_st(), "other_layer", SYMB_LAYER_POS_DEFAULT);
  E2E_declare_from_symbol(st(), var("b"), abs_st(), other);
  E2E_declare_from_table(st(), abs_st(), layer);
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), before);
  EXPECT_EQ(SymbLayer_get_symbols_num(other), 0);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(abs_st(), E2E_port_node(env, abs(), var("b"))));
}

TEST_F(E2ETest, BddsComeBackEqual) {
  mirror_table();
  BddEnc_ptr cenc = TesselEnv_bdd_enc(env);
  ASSERT_EQ(Cmd_CommandExecute(env, "encode_variables"), 0) << printed();
  cenc = TesselEnv_bdd_enc(env);
  DDMgr_ptr cdd = BddEnc_get_dd_manager(cenc);
  // x and r stay out because their domains are infinite and have no BDD encoding.
  static const char* const finite[] = {"b & !c",        "w = 0ud4_3 | k < 2",
                                       "e = blue -> f", "s = -0sd3_1 xor b",
                                       "next(k) = k",   "i | next(w) < w"};
  for (const char* text : finite) {
    bdd_ptr b = BddEnc_expr_to_bdd(cenc, flat(text), Nil);
    bdd_ptr a = E2E_port_bdd(env, abs(), b);
    bdd_ptr back = E2E_port_bdd(abs(), env, a);
    // BDDs are canonical within one manager, so equal pointers mean equal functions.
    EXPECT_EQ(back, b) << text;
    // Each result carries its own reference and is released in the manager that made it; back and
    // b are the same diagram held twice, so both are freed.
    bdd_free(cdd, back);
    bdd_free(abs_dd(), a);
    bdd_free(cdd, b);
  }
}

TEST_F(E2ETest, CopyingATableSkipsTheParameterLayer) {
  SymbTable_ptr src = st();
  SymbLayer_ptr pi = SymbTable_create_layer(src, E2E_PARAMETER_LAYER_NAME, SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(pi, var_name("only_in_pi"),
                              SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  Set_t skip = E2E_copy_table(src, abs_st(), Set_MakeEmpty(), Set_MakeEmpty());
  node_ptr pi_name = reinterpret_cast<node_ptr>(
      UStringMgr_find_string(TesselEnv_strings(env), E2E_PARAMETER_LAYER_NAME));
  EXPECT_FALSE(Set_IsMember(skip, pi_name));
  EXPECT_FALSE(SymbTable_has_layer(abs_st(), E2E_PARAMETER_LAYER_NAME));
  EXPECT_FALSE(SymbTable_is_symbol_declared(abs_st(), aname("only_in_pi")));
  // An ordinary symbol did arrive, so the absences above are not due to a copy that did nothing.
  EXPECT_TRUE(SymbTable_is_symbol_var(abs_st(), E2E_port_node(env, abs(), var("x"))));
  Set_ReleaseSet(skip);
}

} // namespace

namespace {

// A concrete counterexample ported into an environment that declares only
// some of its symbols: the others' values are dropped, defines of the
// destination get none, and the steps and description stay.
TEST_F(AbstractionTest, TracesKeepOnlyTheSymbolsTheDestinationDeclares) {
  build("MODULE main\nVAR x : integer; b : boolean;\nINIT x = 0 & b\n"
        "TRANS next(x) = x + 1 & next(b) = !b\nINVARSPEC x < 2\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "check_invar_cegar_predabs -n 0"), 0) << printed();
  Trace_ptr concrete = TraceMgr_get_trace_at_index(TesselEnv_traces(env), 0);
  ASSERT_NE(concrete, nullptr);
  SymbLayer_ptr layer = SymbTable_create_layer(abs_st(), "test_layer", SYMB_LAYER_POS_DEFAULT);
  E2E_declare_from_symbol(st(), var("b"), abs_st(), layer);
  SymbLayer_declare_define(layer, aname("nb"), Nil,
                           ExprMgr_not(TesselEnv_exprs(abs()), aname("b")));
  Trace_ptr t = E2E_port_trace(env, abs(), abs_st(), concrete);
  EXPECT_STREQ(Trace_get_desc(t), "REFQRX counterexample");
  EXPECT_EQ(Trace_get_length(t), Trace_get_length(concrete));
  EXPECT_FALSE(Trace_symbol_in_language(t, aname("x")));
  std::vector<std::string> values;
  for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    values.push_back(abs_text(Trace_step_get_value(t, s, aname("b"))));
    EXPECT_FALSE(Trace_symbol_is_assigned(t, s, aname("nb")));
  }
  // x runs 0, 1, 2 and breaks x < 2 in the third state, while b starts true and flips at each
  // step.
  EXPECT_EQ(values, (std::vector<std::string>{"TRUE", "FALSE", "TRUE"}));
  // The ported trace is the test's to destroy; the concrete one stays with its trace manager.
  Trace_destroy(t);
}

} // namespace
