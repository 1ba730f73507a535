// The PSL scanner, grammar and expression makers through the two readers:
// the trees built for the operators and their precedences, syntax errors
// and their recovery, class errors of the makers, the scanner's integer and
// character reports, the file reader's checks, and conversions of parsed
// properties to the core syntax.
#include "psl_fixture.h"

#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/pslExpr.h"
#include "tessel/core/parser/psl/psl_parser.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

class PslParserTest : public PslTest {
protected:
  struct Parse {
    int status; // of the recovery point: 2 when an error unwound
    int result; // of the reader
    node_ptr tree;
  };

  Parse parse(const std::string& text) {
    Parse p{0, -1, Nil};
    const char* words[] = {text.c_str()};
    p.status = capture([&] { p.result = Parser_read_psl_from_string(env, 1, words, &p.tree); });
    return p;
  }
  node_ptr ok(const std::string& text) {
    const Parse p = parse(text);
    EXPECT_EQ(p.status, 0) << text << "\n" << err;
    EXPECT_EQ(p.result, 0) << text << "\n" << err;
    return p.tree;
  }
  Parse from_file(const std::string& content) {
    char name[] = "/tmp/psl_parser_testXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    Parse p{0, -1, Nil};
    p.status = capture([&] { p.result = Parser_read_psl_from_file(env, name, &p.tree); });
    unlink(name);
    return p;
  }
  int count(const std::string& what) const {
    int k = 0;
    for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1))
      ++k;
    return k;
  }

  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d"), p = atom("p");
  node_ptr sere(node_ptr e) { return n(PSL_SERE, e); }
  node_ptr cons(node_ptr e, node_ptr rest) { return n(CONS, e, rest); }
  node_ptr intern(const char* s) { return NODE_PTR(UStringMgr_find_string(strings, s)); }
};

TEST_F(PslParserTest, OperatorsAndPrecedences) {
  struct Case {
    const char* text;
    node_ptr expected;
  } cases[] = {
      {"always a", n(PSL_ALWAYS, a)},
      {"a & b | c", Or(And(a, b), c)},
      {"a | b & c", Or(a, And(b, c))},
      {"a -> b -> c", n(IMPLIES, n(IMPLIES, a, b), c)},
      {"a = b & c", And(n(EQUAL, a, b), c)},
      {"a->b", n(GT, atom("a-"), b)}, // "a-" is an identifier
      {"always a -> b", n(PSL_ALWAYS, n(IMPLIES, a, b))},
      {"X a until b", n(PSL_UNTIL, n(PSL_X, a), b)},
      {"next a until b", n(PSL_NEXT, n(PSL_UNTIL, a, b))},
      {"a before b until c", n(PSL_BEFORE, a, n(PSL_UNTIL, b, c))},
      {"a ? b : c ? d : p", n(PSL_ITE, n(COLON, a, b), n(PSL_ITE, n(COLON, c, d), p))},
      {"a && b || c", Or(And(a, b), c)}, // && and || build & and |
      {"a ^ b", n(PSL_CARET, a, b)},
      {"{a;b;c} |-> {d}",
       n(PSL_SUFFIX_IMPL_OVERLAP,
         n(COLON, n(PSL_SERE_CONCAT, sere(a), n(PSL_SERE_CONCAT, sere(b), sere(c))), sere(d)))},
      {"{a} |=> {b}!", n(PSL_SUFFIX_IMPL_NEXT, n(COLON, sere(a), sere(b)), n(NOT))},
      {"{a}(b)", n(PSL_SUFFIX_IMPL_OVERLAP, n(COLON, sere(a), b), n(NOT))},
      {"{a} |-> {b} until c",
       n(PSL_UNTIL, n(PSL_SUFFIX_IMPL_OVERLAP, n(COLON, sere(a), sere(b))), c)},
      {"X[2](a)", n(PSL_X, a, n(COLON, num(2), Nil))},
      {"next_event(a)(b)", n(PSL_NEXT_EVENT, b, n(COLON, Nil, a))},
      {"next_event_a!(a)[1:2](b)",
       n(PSL_NEXT_EVENT_A_STRONG, b, n(COLON, n(PSL_RANGE, num(1), num(2)), a))},
      {"[a W b]", n(PSL_W, a, b)},
      {"X [a U b]", n(PSL_X, n(UNTIL, a, b))},
      {"A [a U b]", n(AU, a, b)},
      {"AG a", n(AG, a)},
      {"forall i in {1,2,3} : always a",
       n(PSL_REPL_PROP,
         n(PSL_FORALL, atom("i"), n(SETIN, Nil, cons(num(3), cons(num(2), cons(num(1), Nil))))),
         n(PSL_ALWAYS, a))},
      // the body of a replicator extends as far as it can
      {"forall i in boolean : a -> b",
       n(PSL_REPL_PROP, n(PSL_FORALL, atom("i"), n(SETIN, Nil, n(BOOLEAN))), n(IMPLIES, a, b))},
      {"+a", a},
      {"-a", n(UMINUS, a)},
      {"a & 1", And(a, num(1))},
      {"(a = b) = c", n(EQUAL, n(EQUAL, a, b), c)},
      {"X TRUE", n(PSL_X, T())},
      {"sequence {a;b}", n(PSL_SERE_CONCAT, sere(a), sere(b))},
      {"{ {a} && {b} } |-> {c}",
       n(PSL_SUFFIX_IMPL_OVERLAP,
         n(COLON, n(PSL_SERE_COMPOUND, n(PSL_AMP_AMP, sere(a), sere(b))), sere(c)))},
      {"{a && b} |-> {c}", n(PSL_SUFFIX_IMPL_OVERLAP, n(COLON, sere(And(a, b)), sere(c)))},
      // a repetition binds tighter than the concatenation
      {"{a; b[*]; [*]} |-> {c}",
       n(PSL_SUFFIX_IMPL_OVERLAP,
         n(COLON,
           n(PSL_SERE_CONCAT, sere(a),
             n(PSL_SERE_CONCAT, star(sere(b)), n(PSL_SERE_REPEATED, n(PSL_REPEAT_STAR)))),
           sere(c)))},
      {"{a[->2]} |-> {b[=1:3]}",
       n(PSL_SUFFIX_IMPL_OVERLAP, n(COLON, n(PSL_SERE_REPEATED, n(PSL_REPEAT_GOTO, a), num(2)),
                                    n(PSL_SERE_REPEATED, n(PSL_REPEAT_EQ, b), range(1, 3))))},
      {"a IN m", n(CONTEXT, n(DOT, Nil, atom("m")), a)},
      {"m.x[2] = 2147483647",
       n(EQUAL, n(ARRAY, n(DOT, atom("m"), atom("x")), num(2)), num(2147483647))},
      // a list is built last element first
      {"{a, b, c}", n(CONCATENATION, cons(c, cons(b, cons(a, Nil))))},
      {"-- comment\n always /-- more\n --/ a", n(PSL_ALWAYS, a)},
  };
  for (const auto& k : cases)
    EXPECT_EQ(ok(k.text), k.expected) << k.text << " gives " << wff(ok(k.text));
  node_ptr cs = ok("case a : b; esac");
  EXPECT_EQ(car(cs), n(COLON, a, b));
  EXPECT_EQ(node_get_type(cdr(cs)), FAILURE);
  EXPECT_EQ(car(car(cdr(cs))), intern("case conditions are not exhaustive"));
  EXPECT_EQ(cdr(car(cdr(cs))), NODE_FROM_INT(FAILURE_CASE_NOT_EXHAUSTIVE));
}

// The forms that the automata commands and the random formula generator
// write build the trees of their spelling in the core dialect; the
// parenthesised bounded next and the Boolean "&&" between expressions keep
// their readings.
TEST_F(PslParserTest, AutomataDialectFormsReadAsTheirCoreSpelling) {
  const struct {
    const char* text;
    const char* core;
  } same[] = {
      {"{a[*1..3]} |-> {b}", "{a[*1:3]} |-> {b}"},
      {"{a[*..3]} |-> {b}", "{a[*0:3]} |-> {b}"},
      {"{[*..2]} |-> {b}", "{[*0:2]} |-> {b}"},
      {"{b[->..2]} |-> {c}", "{b[->1:2]} |-> {c}"},
      {"{b[=..2]} |-> {c}", "{b[=0:2]} |-> {c}"},
      {"{b[=n..2]} |-> {c}", "{b[=n:2]} |-> {c}"},
      {"[(a)V(b)]", "!([!a U !b])"},
      {"[(a)U(b)]", "[a U b]"},
      {"{a} |-> TRUE", "{a}(TRUE)"},
      {"{a ; b[*]} |-> c", "{a ; b[*]}(c)"},
      {"{a} |-> (eventually! c)", "{a}(eventually! c)"},
      {"next[2] a", "next[2](a)"},
      {"X[0] a", "X[0](a)"},
      {"X![1] a", "X![1](a)"},
      {"next![3] a", "next![3](a)"},
      {"next[2] a & b", "next[2]((a & b))"},
      {"next[2] a -> b", "(next[2](a)) -> b"},
      {"next[2] X[1] a", "next[2](X[1](a))"},
      {"{a[+] && b[*2]} |-> {c}", "{{a[+]} && {b[*2]}} |-> {c}"},
      {"{a[+] | b ; c} |-> {c}", "{{a[+]} | {b ; c}} |-> {c}"},
      {"{a} |=> {b : c}", "{a} |=> {{b} : {c}}"},
      {"{a[*2] : b && c} |-> {d}", "{{a[*2]} : {b && c}} |-> {d}"},
      {"{a} |-> {b} |-> {c}", "{a} |-> ({b} |-> {c})"},
  };
  for (const auto& k : same)
    EXPECT_EQ(ok(k.text), ok(k.core)) << k.text << " gives " << wff(ok(k.text));
  // an open count has no upper bound
  EXPECT_EQ(ok("{a[*1..]} |-> {b}"),
            n(PSL_SUFFIX_IMPL_OVERLAP,
              n(COLON,
                n(PSL_SERE_REPEATED, n(PSL_REPEAT_STAR, sere(a)), n(PSL_RANGE, num(1), n(PSL_INF))),
                sere(b))));
  // a consequence that is no braced SERE makes the strong form, as {r}(f),
  // and takes an until whole
  EXPECT_EQ(ok("{a} |-> b"), n(PSL_SUFFIX_IMPL_OVERLAP, n(COLON, sere(a), b), n(NOT)));
  EXPECT_EQ(ok("{a} |=> b until c"),
            n(PSL_SUFFIX_IMPL_NEXT, n(COLON, sere(a), n(PSL_UNTIL, b, c)), n(NOT)));
  // ";" and ":" share a level and group to the right
  EXPECT_EQ(
      ok("{a ; b : c} |-> {d}"),
      n(PSL_SUFFIX_IMPL_OVERLAP,
        n(COLON, n(PSL_SERE_CONCAT, sere(a), n(PSL_SERE_FUSION, sere(b), sere(c))), sere(d))));
  EXPECT_EQ(ok("next[2](a) & b"), And(n(PSL_NEXT, a, n(COLON, num(2), Nil)), b));
  EXPECT_EQ(ok("{a && b} |-> {c}"), n(PSL_SUFFIX_IMPL_OVERLAP, n(COLON, sere(And(a, b)), sere(c))));
  EXPECT_EQ(ok("{a ? b : c} |-> {d}"),
            n(PSL_SUFFIX_IMPL_OVERLAP, n(COLON, sere(n(PSL_ITE, n(COLON, a, b), c)), sere(d))));
  // only V is a bracketed binary operator besides U and W; V stays a name
  for (const char* bad : {"[a Q b]", "a..b", "{a[*1...3]} |-> {b}"}) {
    const Parse q = parse(bad);
    EXPECT_NE(q.result, 0) << bad;
    EXPECT_NE(err.find("syntax error"), std::string::npos) << bad << "\n" << err;
  }
  EXPECT_EQ(ok("V & [V V V]"), And(atom("V"), ok("[V V V]")));
}

TEST_F(PslParserTest, NamedPropertyAndLines) {
  EXPECT_EQ(ok("NAME p1 := always a"), n(PSL_ALWAYS, a));
  EXPECT_EQ(psl_property_name, atom("p1"));
  ok("always a"); // the next read forgets the name
  EXPECT_EQ(psl_property_name, Nil);

  // a quoted string is one identifier token, newlines included; lines are
  // counted from the start of each property
  EXPECT_EQ(ok("\"x\ny\" = a"), n(EQUAL, atom("\"x\ny\""), a));
  EXPECT_EQ(psl_yylineno, 2);
  EXPECT_EQ(ok("always a"), n(PSL_ALWAYS, a));
  EXPECT_EQ(psl_yylineno, 1);
}

TEST_F(PslParserTest, SyntaxErrors) {
  const char* texts[] = {
      "{a;b}",   "a W b",   "eventually a", "a or b", "property a", "a === b",
      "a !== b", "a <<< b", "a >>> b",      "a ** b", "~a",         "a ~& b",
      "a ~| b",  "a ~^ b",  "a ^~ b",       "X [a]",  "{a;b}[*2]",  "posedge a",
  };
  for (const char* t : texts) {
    const Parse r = parse(t);
    EXPECT_EQ(r.status, 0) << t;
    EXPECT_EQ(r.result, 1) << t;
    // read from a string: the report names no line
    EXPECT_NE(err.find("PSL parse error: "), std::string::npos) << t;
    EXPECT_NE(err.find("syntax error"), std::string::npos) << t << "\n" << err;
  }
  // an index range left open runs into the end of the input: one report, no
  // waiting for a bracket that cannot come
  const Parse open = parse("forall i [0:1 in {a} : p;");
  EXPECT_EQ(open.result, 1);
  EXPECT_EQ(count("syntax error"), 1) << err;

  // the error alternatives of a value set report the bare line and go on
  const Parse recovered = parse("forall i in {1, ), 2} : p");
  EXPECT_EQ(recovered.result, 0) << err;
  EXPECT_EQ(count("syntax error"), 1) << err;
  EXPECT_EQ(count(": \n"), 1) << err; // the bare report of psl_error
}

TEST_F(PslParserTest, ScannerReports) {
  // an unknown character is reported and the property refused, wherever it
  // stands, read from a string or from a file; the next property reads
  for (const char* t : {"@always a", "always (a ` -> a)", "always a @"}) {
    const Parse r = parse(t);
    EXPECT_EQ(r.status, 0) << t;
    EXPECT_EQ(r.result, 1) << t;
  }
  EXPECT_NE(err.find("PSL parse error: Invalid character: @\n"), std::string::npos) << err;
  EXPECT_EQ(from_file("always (a ` -> a);\n").result, 1);
  EXPECT_NE(err.find("Invalid character: `\n"), std::string::npos) << err;
  EXPECT_EQ(ok("always a"), n(PSL_ALWAYS, a));

  // word constants: signed when the second character is "s"; the word-number
  // manager validates the digits
  EXPECT_EQ(node_get_type(cdr(ok("a = 0ub4_1010"))), NUMBER_UNSIGNED_WORD);
  EXPECT_EQ(node_get_type(cdr(ok("a = 0sd8_12"))), NUMBER_SIGNED_WORD);
  EXPECT_EQ(node_get_type(cdr(ok("a = 0.5"))), NUMBER_REAL);
  EXPECT_EQ(parse("a = 0ub2_1111").status, 2);
  EXPECT_NE(err.find("0ub2_1111"), std::string::npos) << err;

  // integers past 32 bits are read exactly, as the model's integers are
  // unbounded
  EXPECT_EQ(node_get_type(cdr(ok("a = 2147483648"))), NUMBER_BIG);
  EXPECT_EQ(Node_integer_text(cdr(ok("a = 000100000000000000000000000"))),
            "100000000000000000000000");
}

TEST_F(PslParserTest, CommentReachingTheEndOfTheStringEndsTheRead) {
  // A string has no stream behind it: a comment that runs to its end (past
  // the ";" the reader appends) ends the input instead of asking for more.
  for (const char* text : {"always a -- to the end", "always a /-- never closed", "a --"}) {
    const Parse p = parse(text);
    EXPECT_EQ(p.status, 0) << text << "\n" << err;
    EXPECT_EQ(p.result, 1) << text << "\n" << err;
  }
}

TEST_F(PslParserTest, ClassErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"X 1", "\nType error: expected 'FL Property', got 'Numeric' instead.\n"},
      {"a & 2", "\nType error: expected 'Boolean or Word', got 'Numeric' instead.\n"},
      {"toint(w) + 1", "\nType error: expected 'Numeric or Word', got 'Boolean' instead.\n"},
      {"{a} |-> {b} = c", "\nType error: unexpected expression type 'FL Property', used with "
                          "operator '=' or '!=' or '=='."},
      {"(X a) = b", "\nType error: unexpected expression type 'FL Property', used with "
                    "operator '=' or '!=' or '=='."},
      {"{X a} |-> {b}", "\nType error: expected 'Sequence', got 'FL Property' instead.\n"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(parse(k.text).status, 2) << k.text;
    EXPECT_EQ(err.find(k.message), 0u) << k.text << "\n" << err;
  }
  parse("X 1");
  EXPECT_NE(err.find(": wrong type.\n"), std::string::npos) << err;
  parse("(X a) = b");
  EXPECT_EQ(err.find("wrong type."), std::string::npos) << err;
}

TEST_F(PslParserTest, ClassNames) {
  EXPECT_STREQ(psl_expr_print_class(SC_NUM_BOOL_WORD_EXPR), "Numeric or Boolean or Word");
  EXPECT_STREQ(psl_expr_print_class(SC_NUM_RANGE), "Numeric or Range");
  EXPECT_STREQ(psl_expr_print_class(17), "Unknown");
  __psl_parser_env__ = env; // the check reports through the parser's environment
  // None accepts nothing, not even None
  EXPECT_EQ(capture([&] { psl_expr_require_class(env, SC_NONE, Nil, SC_NONE); }), 2);
  EXPECT_EQ(capture([&] { psl_expr_require_class(env, SC_BOOL_EXPR, num(1), 17); }), 2);
  EXPECT_EQ(capture([&] { psl_expr_require_class(env, SC_NUM_EXPR, num(0), SC_BOOL_EXPR); }), 0);
  EXPECT_EQ(capture([&] { psl_expr_require_class(env, SC_NUM_EXPR, num(2), SC_BOOL_EXPR); }), 2);
}

TEST_F(PslParserTest, FileReader) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  set_input_file(opts, "model.smv");

  Parse r = from_file("always a;\n");
  EXPECT_EQ(r.result, 0) << err;
  EXPECT_EQ(r.tree, n(PSL_ALWAYS, a));
  EXPECT_STREQ(get_input_file(opts), "model.smv"); // restored

  r = from_file("always a");
  EXPECT_EQ(r.result, 1);
  EXPECT_NE(err.find("Unexpected end of file (did you forget a semicolon ';' ?)\n\n"),
            std::string::npos)
      << err;

  r = from_file("PSLSPEC always a;\n");
  EXPECT_EQ(r.result, 0) << err;
  EXPECT_EQ(r.tree, n(PSL_ALWAYS, a));
  r = from_file("grsequence {a;b};");
  EXPECT_EQ(r.result, 0) << err;
  EXPECT_EQ(r.tree, n(PSL_SERE_CONCAT, sere(a), sere(b)));

  const std::string rest(60, 'x');
  r = from_file("always a;\n  b; " + rest);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.tree, Nil);
  EXPECT_NE(
      err.find("unexpected text left after parsing done : \"b; " + rest.substr(0, 46) + "\"."),
      std::string::npos)
      << err;
  EXPECT_STREQ(get_input_file(opts), "model.smv"); // restored after the error too

  // errors are reported at the file's lines
  r = from_file("\n\nalways a = 0ub2_1111;");
  EXPECT_EQ(r.result, 1);
  EXPECT_NE(err.find("0ub2_1111"), std::string::npos) << err;
  r = from_file("\n\nalways & ;");
  EXPECT_NE(err.find("PSL parse error line 3: syntax error"), std::string::npos) << err;
  // comments count their newlines
  r = from_file("-- one\n/-- two\nthree --/ always\n & ;");
  EXPECT_NE(err.find("PSL parse error line 4: syntax error"), std::string::npos) << err;
  // white space may follow the property, anything else is refused
  r = from_file("always a;  \n\n");
  EXPECT_EQ(r.result, 0) << err;
  r = from_file("always a; -- a comment");
  EXPECT_EQ(r.result, 1);
  EXPECT_NE(err.find(": \"-- a comment\"."), std::string::npos) << err;
}

TEST_F(PslParserTest, DeepAndLongInputs) {
  // nestings as deep as the input allows: the parser's stacks grow on the
  // heap (parentheses, chains of a prefix operator, a right-nested SERE)
  std::string deep(100000, '(');
  deep += "a" + std::string(100000, ')');
  EXPECT_EQ(parse(deep).result, 0) << err;
  std::string nexts;
  for (int i = 0; i < 100000; ++i)
    nexts += "next! ";
  node_ptr n = ok(nexts + "a");
  int next_depth = 0;
  for (; n != Nil && !psl_node_is_leaf(n) && !psl_node_is_id(n); n = car(n))
    ++next_depth;
  EXPECT_EQ(next_depth, 100000);
  std::string sere = "always {a";
  for (int i = 0; i < 100000; ++i)
    sere += "; a";
  EXPECT_NE(ok(sere + "}"), Nil);

  // a class error deep inside grown stacks unwinds through the parser
  std::string nested(500, '(');
  nested += "X 1";
  nested += std::string(500, ')');
  EXPECT_EQ(parse(nested).status, 2);
  EXPECT_NE(err.find("expected 'FL Property'"), std::string::npos);

  // a long left-associative chain keeps the stacks small
  std::string chain = "a";
  for (int i = 0; i < 100000; ++i)
    chain += " & a";
  node_ptr t = ok(chain);
  int depth = 0;
  for (; t != Nil && node_get_type(t) == AND; t = car(t))
    ++depth;
  EXPECT_EQ(depth, 100000);
}

TEST_F(PslParserTest, ConversionsOfParsedProperties) {
  struct Case {
    const char* text;
    const char* core;
  } cases[] = {
      {"next_a[1:3](p)", " X (p &  X (p &  X p))"},
      {"X[3](p)", " X ( X ( X p))"},
      {"never p", " G !p"},
      {"forall i in {1, 2} : always p[i]", "( G p[2] &  G p[1])"},
      {"forany i in boolean : a = i", "(a = FALSE | a = TRUE)"},
      {"p before q", "((!q U (p & !q)) |  G !q)"},
      {"AG (a ^ b)", "AG (a xor b)"},
      {"AG (w << 1 = 0)", "AG w << 1 = 0"},
      {"always (p ? q : r)", " G case\np : q;\nTRUE : r;\nesac"},
  };
  for (const auto& k : cases) {
    node_ptr t = ok(k.text);
    node_ptr core = Nil;
    ASSERT_EQ(capture([&] { core = PslNode_convert_psl_to_core(env, t); }), 0) << k.text << err;
    EXPECT_EQ(wff(core), k.core) << k.text;
  }
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"next_a[2:1](p)", "Next operators expect ranges with high bound greater than low bound."},
      {"forall i in {1} : forall i in {2} : p",
       "Nested forall contains an ID that is already used by an outer forall."},
      {"next_event_e!(b)[0:2](p)", "Next event operators expect a positive range."},
      {"forall i [0:1] in {1} : p", "Replicator range not yet handled."},
  };
  for (const auto& k : bad) {
    node_ptr t = ok(k.text);
    EXPECT_EQ(capture([&] { PslNode_convert_psl_to_core(env, t); }), 2) << k.text;
    EXPECT_NE(err.find(k.message), std::string::npos) << k.text << "\n" << err;
  }
}

} // namespace
