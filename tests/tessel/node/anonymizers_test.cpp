// Tests of the anonymisers: generated names (prefix scheme and symbol-table
// scheme), mapping back, the map file written, read back and merged, and the
// map reader's errors.
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/node/anonymizers/NodeAnonymizerDot.h"
#include "tessel/core/compile/symb_table/NodeAnonymizerST.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The fixture's dot is created with a null prefix, and its generated names are then x1, x2 and so
// on. EXPECT_EQ on two nodes compares pointers, which works because building the same node twice
// yields the same pointer.
class AnonymizerTest : public ExprMgrTest {
protected:
  AnonymizerTest() : dot(NODE_ANONYMIZER_BASE(NodeAnonymizerDot_create(env, nullptr, 1000))) {}
  ~AnonymizerTest() override { NodeAnonymizerBase_destroy(dot); }

  // The text written to a temporary FILE by the function.
  template <typename F> static std::string through_file(F&& write) {
    // Writing and reading share one stream, so the rewind has to stand between them.
    FILE* f = std::tmpfile();
    write(f);
    std::rewind(f);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value; the cast to char comes after
    // the test.
    for (int c; (c = std::fgetc(f)) != EOF;)
      text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  }
  // Reads a map file with the given text into the anonymiser.
  static int read_map(NodeAnonymizerBase_ptr a, const std::string& text) {
    // The map reader takes a stream, so the text goes through a temporary file. The reader's
    // result is passed on: 0 for success, 1 for a refused map.
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    const int r = NodeAnonymizerBase_read_map_from_stream(a, f);
    std::fclose(f);
    return r;
  }
  // The map's pairs printed as "original=anonymous;".
  std::string pairs(NodeAnonymizerBase_ptr a) {
    // The pairs come in the map's iteration order, and the expected strings in the tests rely on
    // that being the order in which the names were given.
    std::string s;
    BiMapIter it;
    for (BiMap_gen_iter(a->map, &it); !BiMap_iter_is_end(a->map, &it); BiMap_iter_next(a->map, &it))
      s += wff(BiMap_iter_get_domain_element(a->map, &it)) + "=" +
           wff(BiMap_iter_get_codomain_element(a->map, &it)) + ";";
    return s;
  }

  NodeAnonymizerBase_ptr dot;
};

TEST_F(AnonymizerTest, PrefixNamesAreStableAndMapBack) {
  node_ptr ab = n(DOT, atom("a"), atom("b"));
  // The walk goes left to right: p is met first and becomes x1, then a.b becomes x2. A DOT node
  // counts as one identifier, so a and b get no names of their own, and the second p reuses x1.
  // That leaves two pairs in the map.
  node_ptr e = n(AND, n(EQUAL, atom("p"), num(3)), n(OR, ab, n(AND, atom("p"), n(TRUEEXP))));
  node_ptr anon = NodeAnonymizerBase_map_expr(dot, e);
  EXPECT_EQ(wff(anon), "(x1 = 3 & (x2 | (x1 & TRUE)))");
  // Leaves come back unchanged; a second mapping reuses the names.
  EXPECT_EQ(NodeAnonymizerBase_map_expr(dot, num(7)), num(7));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(dot, n(TRUEEXP)), n(TRUEEXP));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(dot, e), anon);
  EXPECT_EQ(NodeAnonymizerBase_map_expr(dot, ab), atom("x2"));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(dot, Nil), Nil);
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(dot), 2u);

  // Mapping back turns x1 into p and x2 into a.b and keeps 3 and TRUE, which gives the very node
  // e. An identifier that was not handed out, such as x9, gives Nil.
  EXPECT_EQ(NodeAnonymizerBase_map_back(dot, anon), e);
  EXPECT_EQ(NodeAnonymizerBase_map_back(dot, atom("x9")), Nil);
  EXPECT_TRUE(NodeAnonymizerBase_is_id_original(dot, atom("p")));
  EXPECT_TRUE(NodeAnonymizerBase_is_id_anonymous(dot, atom("x1")));
  EXPECT_FALSE(NodeAnonymizerBase_is_id_anonymous(dot, atom("p")));
}

TEST_F(AnonymizerTest, TakenCandidateIsSkippedAndCounterAdvances) {
  // The forced pair occupies x1 without using the counter. For a, the candidate x1 is taken, so
  // the counter moves on to x2; b then continues at x3.
  NodeAnonymizerBase_force_map(dot, atom("y"), atom("x1"));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(dot, atom("a")), atom("x2"));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(dot, atom("b")), atom("x3"));

  NodeAnonymizerBase_ptr pre = NODE_ANONYMIZER_BASE(NodeAnonymizerDot_create(env, "v", 1));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(pre, n(AND, atom("a"), atom("b"))),
            n(AND, atom("v1"), atom("v2")));
  // The prefix given here replaces v for this one name, but the counter is shared: v1 and v2 have
  // used 1 and 2, so c becomes k3.
  NodeAnonymizerBase_map(pre, atom("c"), "k");
  EXPECT_EQ(pairs(pre), "a=v1;b=v2;c=k3;");
  NodeAnonymizerBase_destroy(pre);
}

TEST_F(AnonymizerTest, MapFileRoundTripAndReverse) {
  // The DOT nodes nest to the left, and the map file writes them in prefix form, a dot followed by
  // both operands with a comma between them. So (a.b).c becomes "..a,b,c", and a DOT with a Nil
  // left side becomes ".,top".
  node_ptr abc = n(DOT, n(DOT, atom("a"), atom("b")), atom("c"));
  node_ptr e = n(AND, n(DOT, Nil, atom("top")), n(OR, abc, n(LT, atom("q"), num(2))));
  node_ptr anon = NodeAnonymizerBase_map_expr(dot, e);
  const std::string file = through_file([&](FILE* f) { NodeAnonymizerBase_print_map(dot, f); });
  EXPECT_EQ(file, "ORIGINAL ID : ANONYMOUS ID\n"
                  ".,top:x1\n"
                  "..a,b,c:x2\n"
                  "q:x3\n");

  // An anonymiser that has mapped nothing itself takes over the pairs from the file, and can then
  // map back an expression that dot produced.
  NodeAnonymizerBase_ptr other = NODE_ANONYMIZER_BASE(NodeAnonymizerDot_create(env, nullptr, 10));
  EXPECT_EQ(read_map(other, file), 0);
  EXPECT_EQ(pairs(other), pairs(dot));
  EXPECT_EQ(NodeAnonymizerBase_map_back(other, anon), e);
  // Merging the same pairs again is no conflict; another name for q is.
  EXPECT_EQ(read_map(other, file), 0);
  // The first line is skipped as a header whatever it says, so "h" will do. q is already x3, so x7
  // is refused, and the size check below confirms that neither refused line added a pair.
  EXPECT_EQ(read_map(other, "h\nq:x7\n"), 1);
  EXPECT_EQ(read_map(other, "h\nz:x1\n"), 1); // x1 already names .top
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(other), 3u);
  NodeAnonymizerBase_destroy(other);
}

TEST_F(AnonymizerTest, MapReaderErrorsLeaveTheMapUnchanged) {
  // Each case holds the file's text, the reader's result and the number of pairs afterwards. In
  // "ok:x5" followed by "bad" the first pair is valid, yet the size stays 0: one bad line rejects
  // the whole file. The last two cases show that a carriage return, a doubled colon and a missing
  // final newline are accepted.
  struct Case {
    const char* text;
    int result;
    std::size_t size;
  } cases[] = {
      {"", 0, 0},
      {"ORIGINAL ID : ANONYMOUS ID\n", 0, 0},
      {"h\na:b:c\n", 1, 0},
      {"h\nab\n", 1, 0},
      {"h\n,a:b\n", 1, 0},
      {"h\nok:x5\nbad\n", 1, 0},
      {"h\na::b\r\nc:d", 0, 2},
      {"h\n.a,b:y\r", 0, 1},
  };
  for (const Case& c : cases) {
    // A new anonymiser for each case keeps pairs from one text out of the next size check.
    NodeAnonymizerBase_ptr a = NODE_ANONYMIZER_BASE(NodeAnonymizerDot_create(env, nullptr, 4));
    EXPECT_EQ(read_map(a, c.text), c.result) << c.text;
    EXPECT_EQ(NodeAnonymizerBase_get_map_size(a), c.size) << c.text;
    NodeAnonymizerBase_destroy(a);
  }
}

// The prefix joins the symbol's kind and type: s, i, f, d for state, input, frozen and define,
// then b, w8 or ia; constants get plain c. Variables count per type, so frozen f follows sb_0 as
// fb_1. Defines share one counter across types, hence db_0 and then dw8_1.
TEST_F(AnonymizerTest, SymbolTableNamesByKindAndType) {
  node_ptr s = bool_var("s");
  node_ptr w = name("w");
  SymbLayer_declare_input_var(layer, w, SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(8)));
  node_ptr f = frozen_var("f");
  node_ptr c = constant("c");
  node_ptr d = define("d", n(AND, s, f));
  node_ptr dw = define("dw", w);
  node_ptr ia[2] = {name("ia0"), name("ia1")};
  for (node_ptr v : ia)
    SymbLayer_declare_state_var(
        layer, v, SymbType_copy(SymbTablePkg_intarray_type(env, SymbTablePkg_integer_type(env))));

  NodeAnonymizerBase_ptr a = NODE_ANONYMIZER_BASE(NodeAnonymizerST_create(env, nullptr, 1000, st));
  // This name is not declared in st, so it passes through unchanged and is not recorded; the eight
  // pairs are the declared symbols.
  node_ptr undefined = name("nowhere");
  node_ptr e =
      n(AND, n(AND, s, w),
        n(AND, n(AND, f, c), n(AND, n(AND, d, dw), n(AND, ia[0], n(AND, ia[1], undefined)))));
  EXPECT_EQ(wff(NodeAnonymizerBase_map_expr(a, e)),
            "((sb_0 & iw8_0) & ((fb_1 & c_0) & ((db_0 & dw8_1) & (sia_0 & (sia_1 & nowhere)))))");
  EXPECT_FALSE(NodeAnonymizerBase_is_id_original(a, undefined));
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(a), 8u);
  // A caller's prefix selects the prefix scheme.
  node_ptr t = bool_var("t");
  // The prefix scheme counts from 1 and uses no underscore, giving p1. The later map_expr finds
  // that pair and does not make up an sb_ name for t.
  NodeAnonymizerBase_map(a, t, "p");
  EXPECT_EQ(NodeAnonymizerBase_map_expr(a, t), atom("p1"));
  NodeAnonymizerBase_destroy(a);
}

TEST_F(AnonymizerTest, AnonymizedSymbolTable) {
  node_ptr e = name("e");
  SymbLayer_declare_constant(layer, atom("red"));
  SymbLayer_declare_constant(layer, atom("blue"));
  SymbLayer_declare_state_var(
      layer, e, SymbType_create(env, SYMB_TYPE_ENUM, list({atom("red"), atom("blue")})));
  node_ptr gone = bool_var("gone");
  define("d", n(EQUAL, e, atom("red")));
  SymbLayer_ptr other = SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);
  // red now stands in two layers but gets a single name, so c_0 must turn up in the new "other"
  // layer as well.
  SymbLayer_declare_constant(other, atom("red"));
  SymbTable_layer_add_to_class(st, "other", "Artifacts Class");

  NodeAnonymizerBase_ptr a = NODE_ANONYMIZER_BASE(NodeAnonymizerST_create(env, nullptr, 1000, st));
  Set_t blacklist = Set_MakeSingleton(gone);
  // The new table is separate from st and is destroyed here by the caller. Layers keep their names
  // and classes, while types and define bodies are rewritten with the new names.
  SymbTable_ptr anon = SymbTable_anonymize(st, blacklist, a);
  Set_ReleaseSet(blacklist);
  // Every symbol is named, the left-out one too, but that one is not declared.
  EXPECT_EQ(pairs(a), "red=c_0;blue=c_1;e=ss_0;gone=sb_0;d=db_0;");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(anon, atom("ss_0")));
  EXPECT_EQ(wff(SymbType_get_enum_type_values(SymbTable_get_var_type(anon, atom("ss_0")))),
            "c_0, c_1");
  EXPECT_FALSE(SymbTable_is_symbol_declared(anon, atom("sb_0")));
  // The original names are unknown to the new table.
  EXPECT_FALSE(SymbTable_is_symbol_declared(anon, e));
  EXPECT_EQ(wff(SymbTable_get_define_body(anon, atom("db_0"))), "ss_0 = c_0");
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(SymbTable_get_layer(anon, "model"), atom("c_1")));
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(SymbTable_get_layer(anon, "other"), atom("c_0")));
  EXPECT_TRUE(SymbTable_is_layer_in_class(anon, "other", "Artifacts Class"));
  SymbTable_destroy(anon);
  NodeAnonymizerBase_destroy(a);
}

} // namespace
