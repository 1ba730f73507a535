// The variable-ordering and identifier-list readers: the name nodes of each
// selector, text order and duplicate warnings, comments and quoted names,
// syntax errors and illegal characters in and out of batch mode, and a long
// ordering file.
#include "../node/node_fixture.h"
#include "../utils/streams_fixture.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/idlist/ParserIdList.h"
#include "tessel/core/parser/ord/ParserOrd.h"
#include "tessel/core/parser/parser.h"
#include "libs/dd/util/util.h"

#include <string>
#include <vector>

namespace {

// Feeds short texts to the two name-list readers and compares the resulting lists with expected
// nodes or with their printed form. The error stream is redirected into a sink, so warnings and
// errors can be compared as exact text. A reader keeps its list from one parse to the next, and
// the sink keeps its text, so tests with several cases reset the one and clear the other between
// rows. Expected names are built with mk(), which goes through the same shared node table as the
// readers.
class NameListTest : public NodeEnvTest {
protected:
  NameListTest() {
    streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file);
    opts = OptsHandler_get_instance(env);
    unset_batch(opts); // the interactive shell's setting; tests that need batch set it
    ord = ParserOrd_create(env);
    ids = ParserIdList_create(env);
  }
  ~NameListTest() override {
    ParserIdList_destroy(ids);
    ParserOrd_destroy(ord);
    // The stream manager must let go of the sink's file before `err` is destroyed, which happens
    // right after this body.
    StreamMgr_reset_error_stream(streams);
  }

  // The names of a list, printed in model syntax, space separated.
  std::string printed(NodeList_ptr l) {
    MasterPrinter_ptr wff = MASTER_PRINTER(TesselEnv_get_value(env, ENV_WFF_PRINTER));
    std::string r;
    for (ListIter_ptr i = NodeList_get_first_iter(l); !ListIter_is_end(i);
         i = ListIter_get_next(i)) {
      char* s = sprint_node(wff, NodeList_get_elem_at(l, i));
      if (!r.empty()) r += ' ';
      r += s;
      // sprint_node hands over an allocated string, so each one is freed after it has been copied
      // into the result.
      FREE(s);
    }
    return r;
  }
  std::vector<node_ptr> elems(NodeList_ptr l) {
    std::vector<node_ptr> v;
    for (ListIter_ptr i = NodeList_get_first_iter(l); !ListIter_is_end(i); i = ListIter_get_next(i))
      v.push_back(NodeList_get_elem_at(l, i));
    return v;
  }
  // Equal type and children give the same pointer, so comparing vectors of node_ptr compares the
  // names by structure.
  node_ptr mk(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodemgr, type, l, r); }
  node_ptr num(int v) { return mk(NUMBER, NODE_FROM_INT(v), Nil); }

  test_streams::Sink err;
  StreamMgr_ptr streams;
  OptsHandler_ptr opts;
  ParserOrd_ptr ord;
  ParserIdList_ptr ids;
};

TEST_F(NameListTest, OrderingNamesOfEverySelectorInTextOrder) {
  ASSERT_EQ(0, ParserOrd_parse_from_string(ord, "x y.0 y.1 a[2] a[-1] m.sub.v"));
  // Names in an ordering are anchored at nil: a plain `x` is (DOT nil x), not the bare atom.
  node_ptr x = mk(DOT, Nil, atom("x"));
  node_ptr y = mk(DOT, Nil, atom("y"));
  node_ptr a = mk(DOT, Nil, atom("a"));
  node_ptr m = mk(DOT, Nil, atom("m"));
  std::vector<node_ptr> expected = {x,
                                    mk(BIT, y, NODE_FROM_INT(0)),
                                    mk(BIT, y, NODE_FROM_INT(1)),
                                    mk(ARRAY, a, num(2)),
                                    mk(ARRAY, a, num(-1)),
                                    mk(DOT, mk(DOT, m, atom("sub")), atom("v"))};
  EXPECT_EQ(expected, elems(ParserOrd_get_vars_list(ord)));
  EXPECT_EQ("", err.text);
  // a.b[2].c: selectors apply left to right.
  ParserOrd_reset(ord);
  ASSERT_EQ(0, ParserOrd_parse_from_string(ord, "a.b[2].c"));
  EXPECT_EQ(std::vector<node_ptr>{mk(DOT, mk(ARRAY, mk(DOT, a, atom("b")), num(2)), atom("c"))},
            elems(ParserOrd_get_vars_list(ord)));
}

TEST_F(NameListTest, OrderingDuplicatesKeepTheLastPlaceAndWarn) {
  ASSERT_EQ(0, ParserOrd_parse_from_string(ord, "a b a"));
  // The first `a` is given up and the last one stays, so `a b a` reads as b, a.
  EXPECT_EQ("b a", printed(ParserOrd_get_vars_list(ord)));
  EXPECT_EQ("\n********   WARNING   ********\nvariable appears twice in order file:a", err.text);
  // A second text goes in front of the names already read.
  err.text.clear();
  ASSERT_EQ(0, ParserOrd_parse_from_string(ord, "c b"));
  // `c b` goes ahead of the stored `b a`, and the repeated `b` is kept once, which leaves c, b, a.
  EXPECT_EQ("c b a", printed(ParserOrd_get_vars_list(ord)));
}

TEST_F(NameListTest, OrderingCommentsQuotesAndMinusSigns) {
  // `--` inside a name belongs to the name, so `a--b` is one variable, while after a blank it
  // starts a comment. Names may contain `$` and `#` after the first character, and quoted names
  // keep their quotes.
  struct Case {
    const char* text;
    const char* names;
  } cases[] = {
      {"", ""},
      {"  -- only a comment\n /-- block\n --/ \t\r\f\n", ""},
      {"a--b", "a--b"},
      {"a --b\nc", "a c"},
      {"p /-- x y --/ q", "p q"},
      {"v$#-_1", "v$#-_1"},
      {"\"two words\" z", "\"two words\" z"},
  };
  for (const Case& c : cases) {
    ParserOrd_reset(ord);
    EXPECT_EQ(0, ParserOrd_parse_from_string(ord, c.text)) << c.text;
    EXPECT_EQ(c.names, printed(ParserOrd_get_vars_list(ord))) << c.text;
  }
  EXPECT_EQ("", err.text);
}

TEST_F(NameListTest, QuotedNameKeepsItsQuotesAndCountsItsNewlines) {
  ASSERT_EQ(0, ParserOrd_parse_from_string(ord, "\"two\nwords\""));
  node_ptr n = elems(ParserOrd_get_vars_list(ord)).at(0);
  EXPECT_EQ(mk(DOT, Nil, atom("\"two\nwords\"")), n);
  // the error on the next line is located after the newline inside the quote
  ASSERT_EQ(1, ParserOrd_parse_from_string(ord, "\"a\nb\" 3"));
  EXPECT_NE(std::string::npos, err.text.find("line 2: at token \"3\": syntax error"));
}

TEST_F(NameListTest, OrderingSyntaxErrorOutsideBatchLeavesTheListAndIsReported) {
  // The file name in the messages comes from this option, even though the text is read from a
  // string.
  set_output_order_file(opts, "my.ord");
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"x 3", "\nfile my.ord: line 1: at token \"3\": syntax error\n"},
      {"x\na..b", "\nfile my.ord: line 2: at token \".\": syntax error\n"},
      {"a[b]", "\nfile my.ord: line 1: at token \"b\": syntax error\n"},
      {"a[2", "\nfile my.ord: line 1: at token \"\": syntax error\n"},
      {"a[4294967296]", "\nfile my.ord: line 1: at token \"4294967296\": syntax error\n"},
  };
  for (const Case& c : cases) {
    err.text.clear();
    ParserOrd_reset(ord);
    EXPECT_EQ(1, ParserOrd_parse_from_string(ord, c.text)) << c.text;
    EXPECT_EQ(c.message, err.text) << c.text;
    // Names read before the error are discarded as well: `x 3` leaves an empty list, not one
    // holding `x`. The index 4294967296 is 2 to the 32nd and does not fit a 32-bit integer, so it
    // is refused as a syntax error.
    EXPECT_EQ(0, NodeList_get_length(ParserOrd_get_vars_list(ord))) << c.text;
  }
}

TEST_F(NameListTest, OrderingSyntaxErrorInBatchEndsTheRead) {
  set_batch(opts);
  reset_output_order_file(opts);
  // In batch mode the same text no longer returns 1 but unwinds, and the protected call yields 2.
  // With the option reset, the message falls back to the name temp.ord.
  EXPECT_EQ(2, ErrorMgr_protect(errmgr, [&] { ParserOrd_parse_from_string(ord, "x 3"); }));
  EXPECT_EQ("\nfile temp.ord: line 1: at token \"3\": syntax error\n\n", err.text);
}

TEST_F(NameListTest, IllegalCharactersEndTheRead) {
  for (const char* text : {"$x", "a / b", "\"open", "a\vb"}) {
    // An illegal character is reported on standard output, not on the error stream, and ends the
    // read even outside batch mode. The capture is opened and closed once per text because
    // googletest allows one stdout capture at a time. `$x` fails because `$` may not begin a name.
    testing::internal::CaptureStdout();
    EXPECT_EQ(2, ErrorMgr_protect(errmgr, [&] { ParserOrd_parse_from_string(ord, text); })) << text;
    EXPECT_EQ("While parsing variable ordering: illegal character\n",
              testing::internal::GetCapturedStdout());
  }
}

TEST_F(NameListTest, UnterminatedBlockCommentWarnsOnStandardOutput) {
  testing::internal::CaptureStdout();
  // An unclosed comment is merely a warning: the parse succeeds and the name before it is kept.
  EXPECT_EQ(0, ParserOrd_parse_from_string(ord, "a /-- never closed"));
  EXPECT_EQ("\n Warning: There is no terminator for multiline comment!\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ("a", printed(ParserOrd_get_vars_list(ord)));
}

TEST_F(NameListTest, LongOrderingFileReads) {
  FILE* f = std::tmpfile();
  const int n = 20000;
  for (int i = 0; i < n; ++i)
    std::fprintf(f, "m.v%d.%d\n", i, i % 8);
  // The parser reads from the current position, so the file has to be rewound after writing.
  std::rewind(f);
  ASSERT_EQ(0, ParserOrd_parse_from_file(ord, f));
  std::fclose(f);
  std::vector<node_ptr> v = elems(ParserOrd_get_vars_list(ord));
  ASSERT_EQ(static_cast<std::size_t>(n), v.size());
  node_ptr m = mk(DOT, Nil, atom("m"));
  EXPECT_EQ(mk(BIT, mk(DOT, m, atom("v0")), NODE_FROM_INT(0)), v.front());
  // The last line written is m.v19999.7, since 19999 % 8 is 7.
  EXPECT_EQ(mk(BIT, mk(DOT, m, atom("v19999")), NODE_FROM_INT(7)), v.back());
}

TEST_F(NameListTest, IdListNamesInTextOrder) {
  ParserIdList_parse_from_string(ids, "x m.sub.v a[2] b.0");
  // The id list builds different nodes from the same text than the ordering reader does: names are
  // not anchored at nil, and `b.0` is a DOT with a NUMBER instead of a BIT.
  std::vector<node_ptr> expected = {atom("x"), mk(DOT, mk(DOT, atom("m"), atom("sub")), atom("v")),
                                    mk(ARRAY, atom("a"), num(2)), mk(DOT, atom("b"), num(0))};
  EXPECT_EQ(expected, elems(ParserIdList_get_id_list(ids)));
  ParserIdList_reset(ids);
  ParserIdList_parse_from_string(ids, "-- nothing\n");
  EXPECT_EQ(0, NodeList_get_length(ParserIdList_get_id_list(ids)));
  EXPECT_EQ("", err.text);
}

TEST_F(NameListTest, IdListDuplicatesWarn) {
  ParserIdList_parse_from_string(ids, "x y x");
  // Duplicates follow the ordering reader's rule, with the last occurrence kept, but the warning
  // has its own wording and ends in a newline.
  EXPECT_EQ("y x", printed(ParserIdList_get_id_list(ids)));
  EXPECT_EQ("\n********   WARNING   ********\nID appears twice in id list file :x\n", err.text);
}

TEST_F(NameListTest, IdListErrorsAreFatal) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"a[-1]", "\nIn id list file line 1: at token \"-\": illegal character\n"},
      {"a \"q\"", "\nIn id list file line 1: at token \"\"\": illegal character\n"},
      {"a\n3", "\nIn id list file line 2: at token \"3\": syntax error\n"},
      {"a.[", "\nIn id list file line 1: at token \"[\": syntax error\n"},
  };
  for (const Case& c : cases) {
    err.text.clear();
    ParserIdList_reset(ids);
    // Every error here unwinds with 2 although the fixture has batch mode off, whereas the
    // ordering reader would return 1 for a syntax error. Negative indices and quoted names, which
    // orderings accept, are illegal characters in an id list.
    EXPECT_EQ(2, ErrorMgr_protect(errmgr, [&] { ParserIdList_parse_from_string(ids, c.text); }))
        << c.text;
    EXPECT_EQ(c.message, err.text) << c.text;
    EXPECT_EQ(0, NodeList_get_length(ParserIdList_get_id_list(ids))) << c.text;
  }
}

} // namespace
