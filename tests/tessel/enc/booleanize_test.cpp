// The booleaniser over a model read and flattened as the tool does: every
// expression of a table (Booleans, ranges, enumerations, words with
// arithmetic, comparisons, shifts and conditionals) must mean the same as its
// booleanised form under every assignment of the encoding bits, which the
// BDD encoder decides by building both BDDs. Also: long spines, the list
// variant, the booleanisability test and the quoted refusals.
#include "../compile/model_fixture.h"
#include "enc_fixture.h"

#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/parser.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Compares expressions with their booleanised forms by building a BDD of each over a small model.
// The text is written to a temporary file, parsed and flattened; then the Boolean encoder and the
// BDD encoder commit the resulting layer, in that order. Each test parses or assembles an
// expression, booleanises it under error protection and checks the meaning, the result node or the
// message. Variable names and ranges here are used by the expression strings below, so changing
// one means checking those too. The last test reads a model of its own and works without encoders.
const char* const MODEL = "MODULE main\n"
                          "VAR b : boolean; c : boolean; x : 0..3; y : 0..5;\n"
                          "    e : {a1, a2, a3, a4};\n"
                          "    w : unsigned word[4]; s : signed word[4]; u : unsigned word[2];\n"
                          "    r : 0..2;\n"
                          "DEFINE d := x + 1; nb := !b; sw := s + 0sd4_1;\n";

// Owns the temporary directory and both encoders. The constructor reports problems with EXPECT,
// because fatal assertions cannot be used in a constructor.
class BooleanizeTest : public ModelTest {
protected:
  BooleanizeTest() {
    // mkdtemp writes the generated name into its argument, so the template has to be a modifiable
    // array and not a literal.
    char templ[] = "/tmp/booleanize_testXXXXXX";
    dir = mkdtemp(templ);
    st = TesselEnv_symb_table(env);
    std::string path = dir + "/m.smv";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the parser opens it.
    std::ofstream(path) << MODEL;
    EXPECT_EQ(0, protect([&] {
                EXPECT_EQ(0, Parser_ReadSMVFromFile(env, path.c_str()));
                EXPECT_EQ(0, CompileFlatten_flatten_smv(env, true));
              }))
        << errors_text();
    // The BDD encoder is created over the Boolean encoder, which must already hold the layer when
    // the BDD encoder commits it.
    benc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
  }
  ~BooleanizeTest() override {
    // Reverse order of creation, since the BDD encoder was built on the Boolean one.
    BddEnc_destroy(enc);
    BoolEnc_destroy(benc);
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  // Whether the only atoms of a booleanised expression are Boolean.
  bool all_atoms_boolean(node_ptr n) {
    // Uses a stack of its own rather than recursion, so the depth of an expression does not
    // consume call frames.
    std::vector<node_ptr> todo{n};
    while (!todo.empty()) {
      node_ptr m = todo.back();
      todo.pop_back();
      if (m == Nil) continue;
      switch (node_get_type(m)) {
      case DOT:
      case BIT:
        // Dotted names and bits are judged whole and not taken apart, because their children are
        // parts of a name and not operands.
        if (!SymbTable_is_symbol_bool_var(st, m)) return false;
        continue;
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case UNSIGNED_WORD:
        // A number or word left in the result means that some operand escaped the conversion.
        return false;
      case TRUEEXP:
      case FALSEEXP:
      case FAILURE:
        continue;
      default:
        todo.push_back(car(m));
        todo.push_back(cdr(m));
      }
    }
    return true;
  }
  // Equal as BDDs on the valid encodings of the state variables.
  void expect_same_meaning(node_ptr original, node_ptr booleanised, const std::string& what) {
    // Codes that stand for no value are masked out, because the two forms may differ there: y has
    // 6 values in 3 bits, which leaves two codes unused. This mask covers current-state and frozen
    // variables; the next(...) cases use variables whose codes are all taken, such as x with 4
    // values in 2 bits.
    bdd_ptr mask = BddEnc_get_state_frozen_vars_mask_bdd(enc);
    bdd_ptr a = BddEnc_expr_to_bdd(enc, original, Nil);
    bdd_ptr b = BddEnc_expr_to_bdd(enc, booleanised, Nil);
    bdd_ptr am = bdd_and(dd, a, mask);
    bdd_ptr bm = bdd_and(dd, b, mask);
    // Within one manager equal functions share one BDD node, so comparing pointers decides
    // equality for every assignment at once.
    EXPECT_EQ(am, bm) << what << "\n  booleanised: " << print(booleanised);
    // Each of the five BDDs holds a reference that has to be given back.
    for (bdd_ptr f : {mask, a, b, am, bm})
      bdd_free(dd, f);
  }

  std::string dir;
  BoolEnc_ptr benc = nullptr;
  BddEnc_ptr enc = nullptr;
};

TEST_F(BooleanizeTest, BooleanisedFormsAgreeWithTheOriginalOnEveryAssignment) {
  // Every entry is Boolean as a whole, so arithmetic is wrapped in a comparison. Word results wrap
  // around: w + 0ud4_3 < w holds just for 13, 14 and 15, since 13 + 3 is 0 in four bits. In w :: u
  // = 0ud6_17, the constant is 010001, which splits into w = 4 and u = 1.
  const char* const cases[] = {
      // Booleans and defines
      "b & c",
      "b -> !c",
      "b xor c",
      "b xnor c",
      "b = c",
      "b != c",
      "b <-> nb",
      "!(b | c)",
      "next(b) = !b",
      "next(nb) & c",
      // ranges and enumerations (the decision-diagram route)
      "x = 2",
      "x < 2",
      "x >= y",
      "x + 1 = 3",
      "d = 2",
      "x != y",
      "x mod 2 = 1",
      "x * 2 > y",
      "e = a2",
      "e in {a1, a3}",
      "x in {1, 3}",
      "next(x) = x",
      "next(e) != e",
      "r = 1",
      "x = (case b : 1; c : 2; TRUE : 3; esac)",
      "(case b : x; TRUE : y; esac) = 3",
      "case b : x = 1; c : y = 2; TRUE : x = 3; esac",
      "(b ? x : y) = 2",
      // words: arithmetic and comparisons
      "w + 0ud4_3 < w",
      "w * 0ud4_3 = 0ud4_6",
      "w - 0ud4_5 >= 0ud4_9",
      "w / 0ud4_3 = 0ud4_1",
      "w mod 0ud4_3 = 0ud4_2",
      "-s < 0sd4_2",
      "s * 0sd4_3 > s",
      "s / 0sd4_3 = -0sd4_1",
      "s mod 0sd4_3 = 0sd4_1",
      "sw <= s",
      "w >= 0ud4_8",
      "w != 0ud4_0",
      "w = w",
      "0ud4_3 + 0ud4_4 = 0ud4_7",
      "-0sd4_3 < 0sd4_2",
      // words: bitwise, casts, resizes, selections, concatenation
      "((w & 0ud4_5) | (!w)) = (w xor 0ud4_1)",
      "(w xnor 0ud4_6) = (w -> 0ud4_3)",
      "w[3:1] = 0ud3_5",
      "bool(w[0:0])",
      "word1(b) = w[1:1]",
      "extend(w, 2) = 0ud6_9",
      "extend(s, 2) < 0sd6_0",
      "resize(s, 2) = 0sd2_1",
      "resize(w, 2) = u",
      "resize(u, 5) > w :: 0ud1_0",
      "w :: u = 0ud6_17",
      "signed(w) < 0sd4_0",
      "unsigned(s) > 0ud4_7",

      // words: shifts and conditionals
      "w << 1 = 0ud4_4",
      "w >> 2 = 0ud4_1",
      "s >> 1 < 0sd4_0",
      "(w << u) = 0ud4_8",
      "(w >> u)[0:0] = 0ud1_1",
      "(w << x) = 0ud4_4",
      "(w >> x) = 0ud4_1",
      "(0ud4_6 >> u) = w",
      "(-0sd4_6 >> 1) = s",
      "(case b : w; TRUE : w + 0ud4_1; esac) = 0ud4_3",
      "(b ? s : -s) > 0sd4_2",
      "next(w) = w + 0ud4_1",
      "next(s) < s",
  };
  for (const char* text : cases) {
    node_ptr e = expr(text);
    node_ptr r = Nil;
    ASSERT_EQ(0, protect([&] { r = Compile_detexpr2bexpr(enc, e); })) << text << errors_text();
    EXPECT_TRUE(all_atoms_boolean(r)) << text << " gave " << print(r);
    expect_same_meaning(e, r, text);
    // The second call goes through the other entry point with no layer and has to return the very
    // same node, not merely an equivalent one.
    EXPECT_EQ(r, Compile_expr2bexpr(enc, nullptr, e)) << text << ": memoised result differs";
  }
  // Rotations (no syntax of their own in expressions read here).
  for (int op : {LROTATE, RROTATE}) {
    for (const char* word : {"w", "0ud4_6", "s"}) {
      // The amounts cover a constant, the full width, a word and a range. Rotating by 4 gives a
      // four-bit word back, so w rotated by 4 equals w everywhere; rotating 6, 0110, left by 1
      // gives 12, 1100.
      for (const char* amount : {"1", "4", "u", "x"}) {
        node_ptr rot = NodeMgr_find_node(nodes, op, expr(word), expr(amount));
        // The signed word is compared with s and the other two with w, so both sides have the same
        // type.
        node_ptr e = NodeMgr_find_node(nodes, EQUAL, rot, expr(word[0] == 's' ? "s" : "w"));
        const std::string what =
            std::string(op == LROTATE ? "lrotate " : "rrotate ") + word + " by " + amount;
        node_ptr r = Nil;
        ASSERT_EQ(0, protect([&] { r = Compile_detexpr2bexpr(enc, e); })) << what << errors_text();
        expect_same_meaning(e, r, what);
      }
    }
  }
}

TEST_F(BooleanizeTest, LongSpinesAndListsNeedNoDeepRecursion) {
  const int n = 200000;
  node_ptr b = name("b");
  node_ptr x2 = expr("x = 2");
  node_ptr conj = b;
  node_ptr list = Nil;
  for (int i = 0; i < n; ++i) {
    // The growing conjunction is the left operand, so the spine leans left; the list gets the same
    // two operands in alternation.
    conj = NodeMgr_find_node(nodes, AND, conj, i % 2 == 0 ? x2 : b);
    list = NodeMgr_cons(nodes, i % 2 == 0 ? x2 : b, list);
  }
  node_ptr r = Nil;
  node_ptr l = Nil;
  ASSERT_EQ(0, protect([&] {
              r = Compile_detexpr2bexpr(enc, conj);
              l = Compile_detexpr2bexpr_list(enc, list);
            }))
      << errors_text();
  // Repeating conjuncts adds nothing, so the chain means just b & x = 2. The short form serves as
  // the original here, which spares the BDD encoder a walk down the unconverted spine.
  expect_same_meaning(expr("b & x = 2"), r, "long AND spine");
  expect_same_meaning(expr("b & x = 2"), l, "long list");
}

// Connectives nested on the right, as a guard of deeply parenthesised xor
// is: the walk descends into right operands without a call frame each.
TEST_F(BooleanizeTest, RightNestedConnectivesNeedNoDeepRecursion) {
  const int n = 200000; // even: each chain below means its innermost operand or its closed form
  struct Case {
    const char* what;
    int op;
    int alternate; // every other level, or 0
    const char* meaning;
  } cases[] = {
      {"xor", XOR, 0, "x = 2"},
      {"iff", IFF, 0, "x = 2"},
      {"xor and iff alternating", XOR, IFF, "x = 2"},
      {"implies", IMPLIES, 0, "b -> x = 2"},
      {"or under and", AND, OR, "b & (c | x = 2)"},
  };
  for (const Case& c : cases) {
    node_ptr e = expr("x = 2");
    for (int i = 0; i < n; ++i) {
      // True on levels 0, 2, 4 and so on, which are the ones that take the alternate operator.
      // With n even, the outermost level has the main operator, as the expected meaning of the AND
      // case requires.
      const bool odd = c.alternate != 0 && i % 2 == 0;
      node_ptr left = name(c.op == AND && odd ? "c" : "b");
      e = NodeMgr_find_node(nodes, odd ? c.alternate : c.op, left, e);
    }
    node_ptr r = Nil;
    ASSERT_EQ(0, protect([&] { r = Compile_detexpr2bexpr(enc, e); })) << c.what << errors_text();
    expect_same_meaning(expr(c.meaning), r, c.what);
  }
}

TEST_F(BooleanizeTest, ListStopsAtFalseAndNullGivesNull) {
  node_ptr list =
      NodeMgr_cons(nodes, expr("b"),
                   NodeMgr_cons(nodes, expr("c"),
                                NodeMgr_cons(nodes, F(), NodeMgr_cons(nodes, expr("b"), Nil))));
  // The result has to be the FALSE node itself, whatever stands before or after it in the list.
  EXPECT_EQ(F(), Compile_detexpr2bexpr_list(enc, list));
  // An empty list gives null and not TRUE, although it is a conjunction of nothing.
  EXPECT_EQ(Nil, Compile_detexpr2bexpr_list(enc, Nil));
  EXPECT_EQ(Nil, Compile_expr2bexpr(enc, nullptr, Nil));
  // An argument that is not a list is converted as a single expression.
  node_ptr nb = Compile_detexpr2bexpr_list(enc, NodeMgr_find_node(nodes, NEXT, expr("b"), Nil));
  EXPECT_EQ(NodeMgr_find_node(nodes, NEXT, name("b"), Nil), nb);
}

TEST_F(BooleanizeTest, RefusalsAreTheQuotedErrors) {
  node_ptr b = name("b");
  node_ptr nested =
      NodeMgr_find_node(nodes, ATTIME, NodeMgr_find_node(nodes, ATTIME, b, num(1)), num(2));
  struct Case {
    node_ptr e;
    const char* message;
  };
  const Case cases[] = {
      {nested, "Nested attime expressions are not supported."},
      {NodeMgr_find_node(nodes, NOT, num(3), Nil), "Number can not be casted to boolean"},
  };
  for (const Case& c : cases) {
    // The result is dropped: the call is there so that text from an earlier case is not mistaken
    // for the message of this one.
    errors_text();
    EXPECT_NE(0, protect([&] { Compile_detexpr2bexpr(enc, c.e); }));
    const std::string text = errors_text();
    EXPECT_NE(std::string::npos, text.find(c.message)) << c.message << "\n" << text;
  }
  node_ptr r = Nil;
  ASSERT_EQ(0, protect([&] {
              r = Compile_detexpr2bexpr(
                  enc,
                  NodeMgr_find_node(nodes, ATTIME, NodeMgr_find_node(nodes, NEXT, b, Nil), num(3)));
            }))
      << errors_text();
  // The next is absorbed into the time: next(b) at time 3 becomes b at time 4.
  EXPECT_EQ(ExprMgr_attime(exprs, b, 4, st), r);
}

TEST_F(BooleanizeTest, NonDeterministicAssignmentNeedsALayer) {
  node_ptr assign = NodeMgr_find_node(nodes, EQDEF, NodeMgr_find_node(nodes, NEXT, name("b"), Nil),
                                      expr("{TRUE, FALSE}"));
  // The right side is a set of two values, and the choice between them needs a fresh variable.
  // This entry point takes no layer in which to declare one, so it must refuse.
  EXPECT_NE(0, protect([&] { Compile_detexpr2bexpr(enc, assign); }));
  EXPECT_NE(std::string::npos,
            errors_text().find("Unexpected non-deterministic formula: determinization layer not "
                               "specified"));
  SymbLayer_ptr det = SymbTable_create_layer(st, "det", SYMB_LAYER_POS_BOTTOM);
  node_ptr r = Nil;
  // The same node is converted after having been refused, so the earlier failure must not stick to
  // it.
  ASSERT_EQ(0, protect([&] { r = Compile_expr2bexpr(enc, det, assign); })) << errors_text();
  // The assignment becomes an equivalence, and the new layer must have gained at least one symbol
  // for the choice.
  EXPECT_EQ(IFF, node_get_type(r)) << print(r);
  EXPECT_LT(0, SymbLayer_get_symbols_num(det)) << print(r);
}

// Booleanisability needs only the flattened model, no encoders.
class BooleanizabilityTest : public DdEnvTest {};

TEST_F(BooleanizabilityTest, FiniteEncodingsOnly) {
  char templ[] = "/tmp/booleanizable_testXXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string path = dir + "/m.smv";
  std::ofstream(path) << "MODULE main\nVAR i : integer; w : unsigned word[3]; b : boolean;\n"
                         "DEFINE di := i + 1; dw := w + 0ud3_1;\n";
  ASSERT_EQ(0, protect([&] {
              ASSERT_EQ(0, Parser_ReadSMVFromFile(env, path.c_str()));
              ASSERT_EQ(0, CompileFlatten_flatten_smv(env, true));
            }))
      << errors_text();
  // The model has been read into the symbol table by now, so the file is no longer needed.
  std::system(("rm -rf '" + dir + "'").c_str());
  SymbTable_ptr st = TesselEnv_symb_table(env);
  struct Case {
    const char* text;
    bool words_out;
    bool expected;
  };
  // The defines are followed to their bodies: di leads to an unbounded integer and fails, dw to a
  // word and passes. The same word comparison fails once words_out is set, and the real constant
  // 1.5 is enough to refuse an expression that has no other obstacle.
  const Case cases[] = {
      {"b", false, true},
      {"i = 1", false, false},
      {"di > 2", false, false},
      {"w = 0ud3_1", false, true},
      {"dw = 0ud3_1", false, true},
      {"w = 0ud3_1", true, false},
      {"b & 1.5 > 1", false, false},
  };
  for (const Case& c : cases) {
    node_ptr e = Nil;
    ASSERT_EQ(0, protect([&] { ASSERT_EQ(0, Parser_ReadNextExprFromString(env, c.text, &e)); }));
    // The parser returns the expression inside a wrapper node, and cdr(car(e)) takes it out.
    EXPECT_EQ(c.expected, Compile_is_expr_booleanizable(st, cdr(car(e)), c.words_out, nullptr))
        << c.text << (c.words_out ? " (words out)" : "");
  }
  // A null expression has nothing to encode and counts as booleanisable.
  EXPECT_TRUE(Compile_is_expr_booleanizable(st, Nil, false, nullptr));
}

} // namespace
