// The model-language scanner and grammar, driven directly: token classes and
// lexical errors, the trees of expressions, sections, commands and extension
// sections, the expression-kind checks, the parse-mode marks, lax recovery,
// the input discipline that the PSL hand-over relies on, and deep inputs.
#include "../node/printers_fixture.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/grammar.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/WordNumber.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the global scanner and parser on in-memory text and compares what comes back: a result
// code, a tree flattened to a string, or the text written to the error stream. A test calls
// parse() through expr(), model() or command(), then looks at `tree` and at errors(); tokens()
// stops at the scanner. The scanner and parser keep their state in process-wide globals, so
// parse() sets them afresh before each run. Result 1 means the parser rejected the text itself,
// and 3 means an error unwound through the error manager. errors() empties the capture file, so a
// table-driven test reads it once per failing row.
class ModelGrammarTest : public PrintersTest {
protected:
  // Every test starts interactive, untimed and with error output going to a temporary file; tests
  // that need batch mode, lax mode or a timed model change the option themselves.
  ModelGrammarTest() {
    Parser_Init(env);
    streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    // Once handed to the stream manager the file belongs to it: replacing the stream closes the
    // file, so the fixture never calls fclose on err.
    err = std::tmpfile();
    StreamMgr_set_error_stream(streams, err);
    // The value 1 makes the scanner read `clock` and `time` as ordinary identifiers. With 2 they
    // become keywords, which would break the token table below.
    TesselEnv_set_value(env, "env_time_domain_type", reinterpret_cast<void*>(1));
    unset_batch(OptsHandler_get_instance(env)); // interactive unless a test says otherwise
  }
  // The stream goes back to stderr before the parser is torn down, and the line counter is reset
  // because it is a global that would otherwise carry over into the next test.
  ~ModelGrammarTest() override {
    StreamMgr_set_error_stream(streams, stderr); // closes err
    Parser_Quit(env);
    tessel_yylineno_reset();
  }

  // Parses the text in the mode: the parser's result, or 3 when a fatal
  // error unwound out of it. The tree is left in `tree`.
  int parse(const std::string& text, int mode) {
    __tessel_parser_env__ = env;
    // Cleared so that a run that fails early leaves `tree` as Nil instead of the tree of the
    // previous text.
    parsed_tree = Nil;
    parse_mode_flag = mode;
    // Drops the errors recorded by the previous run, so that a list found afterwards belongs to
    // this text alone.
    parser_free_parsed_syntax_errors(env);
    tessel_yylineno = 1;
    std::string buf = text;
    // A flex scan buffer must end in two NUL bytes, and the size passed must include them. The
    // scanner also works in place and writes into the buffer, hence the private copy, which has to
    // outlive the parse.
    buf.push_back('\0');
    buf.push_back('\0');
    yy_buffer_state* b = tessel_yy_scan_buffer(buf.data(), buf.size());
    int r = 0;
    // When an error unwinds, the assignment to r never happens and r would still read 0, as if the
    // parse had succeeded. The nonzero result of the protected call therefore overrides it with 3.
    if (ErrorMgr_protect(errmgr, [&] { r = tessel_yyparse(); }) != 0) r = 3;
    // Placed after the protected call so that the buffer is released on the unwinding path too.
    tessel_yy_delete_buffer(b);
    tree = parsed_tree;
    return r;
  }
  int expr(const std::string& text) { return parse(text, PARSE_EXPR); }
  int model(const std::string& text) { return parse(text, PARSE_MODULES); }
  int command(const std::string& text) { return parse(text, PARSE_COMMAND); }

  // The token codes of the text.
  std::vector<int> tokens(const std::string& text) {
    // Neither the line counter nor the parse mode is set here, so this helper suits checks of
    // token codes and not of line numbers.
    __tessel_parser_env__ = env;
    std::string buf = text;
    buf.push_back('\0');
    buf.push_back('\0');
    yy_buffer_state* b = tessel_yy_scan_buffer(buf.data(), buf.size());
    std::vector<int> codes;
    // The vector lives outside the protected call, so tokens read before a fatal error are kept
    // and a -1 is appended after them. Code 0 is the end of input.
    const int r = ErrorMgr_protect(errmgr, [&] {
      for (int t = tessel_yylex(); t != 0; t = tessel_yylex())
        codes.push_back(t);
    });
    tessel_yy_delete_buffer(b);
    if (r != 0) codes.push_back(-1);
    return codes;
  }

  // What went to the error stream since the last call.
  std::string errors() {
    // C requires a flush or a reposition between writing to a stream and reading from it.
    std::fflush(err);
    std::string s;
    std::rewind(err);
    for (int c = std::fgetc(err); c != EOF; c = std::fgetc(err))
      s.push_back(static_cast<char>(c));
    // A fresh file replaces the drained one. err is overwritten first, which is fine because the
    // stream manager still holds the old file and closes it on the next line.
    err = std::tmpfile();
    StreamMgr_set_error_stream(streams, err); // closes the previous file
    return s;
  }

  // A compact s-expression of a tree: leaves by their text or value, other
  // nodes as (TYPE left right) without trailing nils.
  std::string dump(node_ptr n) {
    // Recurses into both children, so it must not be given very deep trees; the deep-input test
    // walks those with a loop. Types without a case of their own have car and cdr followed as
    // nodes.
    if (n == Nil) return "nil";
    switch (node_get_type(n)) {
    case ATOM:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
    case NUMBER:
      // Negative literals are stored in the number itself, so `-2` dumps as -2 and not as a UMINUS
      // node.
      return std::to_string(node_get_int(n));
    case FAILURE:
      return "FAILURE";
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      // Prints the width alone. Two Word constants of equal width but different value dump the
      // same, so a dump cannot check the value.
      return "W" + std::to_string(WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(n))));
    default:
      break;
    }
    std::string name = NodeType_get_name(node_get_type(n));
    // Node types without a registered name appear as their numeric code, which is where entries
    // such as (273 a b) in the expected strings come from.
    if (name == "UNKNOWN_SYMBOL") name = std::to_string(node_get_type(n));
    // A node with two Nil children prints without parentheses, as in TRUEEXP or an empty VAR
    // section. With only the first child Nil, a `nil` holds its place, as in (CONTEXT nil x).
    if (car(n) == Nil && cdr(n) == Nil) return name;
    std::string s = "(" + name + " " + dump(car(n));
    if (cdr(n) != Nil) s += " " + dump(cdr(n));
    return s + ")";
  }

  // The module's elements in written order.
  std::vector<node_ptr> body(node_ptr module) {
    // The parser puts each new section at the front of the module's list, so the list runs from
    // last to first and is reversed here.
    std::vector<node_ptr> v = elements(cdr(module));
    return std::vector<node_ptr>(v.rbegin(), v.rend());
  }

  StreamMgr_ptr streams;
  FILE* err;
  node_ptr tree = Nil;
};

// The scanner takes the longest match. `-` may occur inside an identifier, so `a-b` and `x--c` are
// single atoms, while `--` after a blank starts a comment. `at next` is one token with exactly one
// space; with two spaces it splits into the atom `at` and NEXT. `1. .5` gives two DOT tokens
// because the blank breaks up `..`.
TEST_F(ModelGrammarTest, TokenClassesAndLongestMatch) {
  // Block comments have a corner case: `/--/` opens a comment without closing it, so in `/--/ c
  // --/ d` the text up to the next `--/` is skipped and just `d` remains. `/----/` is a complete,
  // empty comment.
  struct Case {
    const char* text;
    std::vector<int> codes;
  } cases[] = {
      {"a-b", {TOK_ATOM}},
      {"a - b", {TOK_ATOM, TOK_MINUS, TOK_ATOM}},
      {"x--c", {TOK_ATOM}},
      {"x -- c\ny", {TOK_ATOM, TOK_ATOM}},
      {"MODULE1 MODULE", {TOK_ATOM, TOK_MODULE}},
      {"x+oo", {TOK_ATOM, TOK_PLUS_INF}},
      {"1..3", {TOK_NUMBER, TOK_TWODOTS, TOK_NUMBER}},
      {"1. .5", {TOK_NUMBER, TOK_DOT, TOK_DOT, TOK_NUMBER}},
      {"X~ X Y~ at next at  next @O~",
       {TOK_OP_TIMED_NEXT, TOK_OP_NEXT, TOK_OP_TIMED_PREC, TOK_AT_NEXT, TOK_ATOM, TOK_NEXT,
        TOK_AT_LAST}},
      {"<<< >>> << :: : :=",
       {TOK_LROTATE, TOK_RROTATE, TOK_LSHIFT, TOK_CONCATENATION, TOK_COLON, TOK_EQDEF}},
      {"clock time Clock", {TOK_ATOM, TOK_ATOM, TOK_ATOM}},
      {"integer Integer in IN", {TOK_INTEGER, TOK_INTEGER, TOK_SETIN, TOK_IN}},
      {"/-- a\n --/ b /--/ c --/ d", {TOK_ATOM, TOK_ATOM}},
      {"a /----/ b", {TOK_ATOM, TOK_ATOM}},
      {"\"q \\\" x\" y", {TOK_ATOM, TOK_ATOM}},
      {"1e5 1.5E-3 1.5 F'1/3 0ub_101",
       {TOK_NUMBER_EXP, TOK_NUMBER_EXP, TOK_NUMBER_REAL, TOK_NUMBER_FRAC, TOK_NUMBER_WORD}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.codes, tokens(c.text)) << c.text;
}

TEST_F(ModelGrammarTest, TimedWordsAreKeywordsOutsideUntimedModels) {
  // Replaces the value 1 set by the constructor, and must happen before scanning because the
  // scanner consults it when it meets the word.
  TesselEnv_set_value(env, "env_time_domain_type", reinterpret_cast<void*>(2));
  EXPECT_EQ((std::vector<int>{TOK_CLOCK, TOK_TIME}), tokens("clock time"));
}

TEST_F(ModelGrammarTest, LeafValuesAndLines) {
  // The uppercase prefix F' is normalised to f', so both spellings give the same leaf. `0ub_101`
  // names no width and takes it from its three digits (W3), whereas `0sd8_128` states 8.
  ASSERT_EQ(0, expr("F'1/3 = f'1/3 & 2147483647 = 0ub_101 & 0sd8_128 = x"));
  EXPECT_EQ("(AND (AND (EQUAL f'1/3 f'1/3) (EQUAL 2147483647 W3)) (EQUAL W8 x))", dump(tree));
  // a quoted identifier keeps its quotes and counts its newlines
  ASSERT_EQ(0, expr("\"a\nb\" -> \nc"));
  EXPECT_EQ("\"a\nb\"", dump(car(tree)));
  EXPECT_EQ(2, node_get_lineno(car(tree)));
  EXPECT_EQ(3, node_get_lineno(cdr(tree)));
  ASSERT_EQ(0, expr("# 12 \"m.smv\"\nx & y"));
  EXPECT_EQ(12, node_get_lineno(car(tree)));
}

// Lexical errors unwind out of the parser even in interactive mode, so the result is 3 where a
// syntax error would give 1. The width rows sit just past or above the limit: 8 unsigned bits
// reach 255, so 256 fails, and 3 bits reach 7, so 9 fails.
TEST_F(ModelGrammarTest, LexicalErrorsAreFatal) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"0d_5", "decimal Word constant without width specifier"},
      {"0ud8_256", "value of a Word constant 0ud8_256 is outside of its width"},
      {"0ud3_9", "value of a Word constant 0ud3_9 is outside of its width"},
      {"0b2_12", "digits of a Word constant 0b2_12 are not valid in its base"},
      {"#include <x>\n", "Unexpected preprocessor directive:\n #include <x>\n"},
      {"#12\n", "Unexpected preprocessor directive:"},
      {"a # b", "illegal character : \"#\""},
      {"a % b", "illegal character : \"%\""},
      {"a \v b", "illegal character : \"\v\""},
      {"~", "illegal character : \"~\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(3, expr(c.text)) << c.text;
    const std::string e = errors();
    EXPECT_NE(std::string::npos, e.find(c.message)) << c.text << " gave " << e;
    EXPECT_NE(std::string::npos, e.find("file stdin: line ")) << e;
  }
  // Accepted although a signed 8-bit word ends at 127 on the positive side: the magnitude 128 is
  // needed to write -128.
  EXPECT_EQ(0, expr("0sd8_128"));
  // Integers of any size are read (the model's integers are unbounded).
  EXPECT_EQ(0, expr("2147483648"));
  // This value does not fit in 64 bits and the one above does not fit in a signed 32-bit int, so
  // neither machine width may limit the scanner.
  EXPECT_EQ(0, expr("100000000000000000000000"));
}

// Several operators have no node of their own. `p V q` becomes !(!p U !q), and `p T q` gets the
// same treatment with SINCE. abs, min and max expand into IFTHENELSE; min and max share the test a
// < b and swap the branches, so their operands appear twice in the tree. A `case` is a chain of
// CASE nodes that ends in FAILURE, the value for when no condition holds.
TEST_F(ModelGrammarTest, ExpressionTrees) {
  // The rows also pin precedence: `!` binds tighter than `=`, so `!a = b` is (!a) = b, while the
  // temporal X binds looser, so `X p = q` is X (p = q). `->` groups to the right and `<->` to the
  // left. `{a}` with one element is just `a`.
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a = b & c", "(AND (EQUAL a b) c)"},
      {"EX a = b", "(EX (EQUAL a b))"},
      {"!a = b", "(EQUAL (NOT a) b)"},
      {"!X p", "(NOT (OP_NEXT p))"},
      {"-!a", "(UMINUS (NOT a))"},
      {"p V q", "(NOT (UNTIL (NOT p) (NOT q)))"},
      {"p T [1, 2] q", "(NOT (BOUNDED_SINCE (SINCE (NOT p) (NOT q)) (TWODOTS 1 2)))"},
      {"G [1, +oo) p", "(OP_GLOBAL p (TWODOTS 1 129))"},
      {"p U [1, 3] q", "(BOUNDED_UNTIL (UNTIL p q) (TWODOTS 1 3))"},
      {"a & b U c", "(AND a (UNTIL b c))"},
      {"a -> b -> c", "(IMPLIES a (IMPLIES b c))"},
      {"a <-> b <-> c", "(IFF (IFF a b) c)"},
      {"a at next b at next c", "(273 a (273 b c))"},
      {"c ? x : y", "(IFTHENELSE (COLON c x) y)"},
      {"a :: b * c", "(TIMES (CONCATENATION a b) c)"},
      {"X p = q", "(OP_NEXT (EQUAL p q))"},
      {"{1, 2, 3}", "(UNION (UNION 1 2) 3)"},
      {"{a}", "a"},
      {"x in 1..3", "(SETIN x (TWODOTS 1 3))"},
      {"-1..+3", "(TWODOTS -1 3)"},
      {"abs(x)", "(IFTHENELSE (COLON (GE x 0) x) (UMINUS x))"},
      {"min(a, b)", "(IFTHENELSE (COLON (LT a b) a) b)"},
      {"max(a, b)", "(IFTHENELSE (COLON (LT a b) b) a)"},
      {"case a : 1; b : 2; esac", "(CASE (COLON a 1) (CASE (COLON b 2) FAILURE))"},
      {"m.g(a, 1)", "(NFUNCTION (DOT m g) (CONS a (CONS 1)))"},
      {"self.x[2][3:1]", "(BIT_SELECTION (ARRAY (DOT SELF x) 2) (COLON 3 1))"},
      {"(a)[1]", "(ARRAY a 1)"},
      {"signed word[8](x)", "(CAST_SIGNED (CAST_TO_UNSIGNED_WORD x 8))"},
      {"WRITE(a, i, v)", "(WAWRITE a (WAWRITE i v))"},
      {"count(a, b)", "(COUNT (CONS a (CONS b)))"},
      {"CONSTARRAY(typeof(a), 0)", "(CONST_ARRAY (TYPEOF a) 0)"},
      {"CONSTARRAY(array 0..1 of boolean, FALSE)",
       "(CONST_ARRAY (ITYPE (ARRAY_TYPE (TWODOTS 0 1) BOOLEAN)) FALSEEXP)"},
      {"pow(x, 2) + sin(y)", "(PLUS (5246 x 2) (5241 y))"},
      {"A [ p U q ] | E [ p BU 1..2 q ]", "(OR (AU p q) (EBU (EU p q) (TWODOTS 1 2)))"},
      {"EBF 0..3 p", "(EBF p (TWODOTS 0 3))"},
  };
  for (const Case& c : cases) {
    // CTL and LTL operators cannot share one expression kind: the CTL rows
    // are read as CTL commands, the others as LTL expressions
    const std::string text = c.text;
    // CTL rows are recognised by how their text begins. A new row starting with another CTL
    // operator, such as AG, needs its prefix added here, or it is parsed as an LTL expression and
    // rejected.
    const bool ctl = text.find("EX") == 0 || text.find("A [") == 0 || text.find("EBF") == 0;
    if (ctl) {
      // The operands after `<<` are evaluated when the assertion fails and not otherwise, so
      // errors() does not drain the stream on passing rows.
      ASSERT_EQ(0, command("CTLWFF " + text + " ;\n")) << c.text << errors();
      // A CTLWFF command holds a CONTEXT node whose right child is the expression, hence the cdr
      // of the car.
      EXPECT_EQ(c.tree, dump(cdr(car(tree)))) << c.text;
    } else {
      ASSERT_EQ(0, expr(text)) << c.text << errors();
      EXPECT_EQ(c.tree, dump(tree)) << c.text;
    }
  }
}

TEST_F(ModelGrammarTest, KindChecksAndActionErrors) {
  struct Case {
    // The mode decides what the text as a whole may be. `MODULE main` is valid for PARSE_MODULES
    // and refused for PARSE_COMMAND, and an empty module text counts as an unexpected expression.
    int mode;
    const char* text;
    const char* message;
  } cases[] = {
      {PARSE_EXPR, "AG p", "unexpected CTL operator"},
      {PARSE_EXPR, "G ((X p) = q)", "unexpected LTL operator (1)"},
      {PARSE_EXPR, "(p U q) + 1", "unexpected LTL operator (2)"},
      {PARSE_EXPR, "next(next(x))", "unexpected 'next' operator"},
      {PARSE_EXPR, "K [a] p", "unexpected KLTL operator"},
      {PARSE_COMMAND, "SIMPWFF next(x) = 1 ;\n", "unexpected 'next' operator"},
      {PARSE_COMMAND, "NEXTWFF pow(x, next(y)) ;\n", "unexpected 'next' operator"},
      {PARSE_COMMAND, "NEXTWFF time_until(x) ;\n", "unexpected 'time_until' operator"},
      {PARSE_COMMAND, "CTLWFF AG (X p) ;\n", "unexpected LTL operator (1)"},
      {PARSE_EXPR, "a[1](x)", "incorrect DOT expression"},
      {PARSE_EXPR, "f()", "at token \")\": syntax error"},
      {PARSE_EXPR, "!-a", "at token \"-\": syntax error"},
      {PARSE_EXPR, "a <<< b", "syntax error"},
      {PARSE_EXPR, "a &", "at token \"\": syntax error"},
      {PARSE_MODULES, "", "unexpected expression encountered during parsing"},
      {PARSE_MODULES, "; MODULE main", "unexpected expression encountered during parsing"},
      {PARSE_MODULES, "SIMPWFF x ;\n", "unexpected command encountered during parsing"},
      {PARSE_COMMAND, "MODULE main", "unexpected MODULE definition encountered during parsing"},
      {PARSE_EXPR, "INIT x ;", "unexpected command encountered during parsing"},
      {PARSE_MODULES, "MODULE main VAR a : array 1..3 of m;", "array of modules is no supported"},
      {PARSE_MODULES, "MODULE main INIT next(x) = 1",
       "file stdin: line 1: unexpected 'next' operator"},
      {PARSE_MODULES, "MODULE main KLTLPROBLEM p := { RECALL 1; AGENT a := x; SPEC next(x) }",
       "unexpected 'next' operator"},
  };
  for (const Case& c : cases) {
    // Unlike lexical errors, these make the parser return 1. That holds for grammar errors and for
    // the checks made on a finished tree, such as a `next` nested inside another `next`.
    EXPECT_EQ(1, parse(c.text, c.mode)) << c.text;
    const std::string e = errors();
    EXPECT_NE(std::string::npos, e.find(c.message)) << c.text << " gave " << e;
    // Being printed is not enough: the error must also be recorded. parse() empties the list
    // first, so an entry here comes from this row.
    EXPECT_NE(Nil, Parser_get_syntax_errors_list(env)) << c.text;
  }
}

TEST_F(ModelGrammarTest, ModulesAndSections) {
  ASSERT_EQ(0, model("MODULE m(a, b)\n"
                     "MODULE main\n"
                     "VAR\n"
                     "  x : boolean; y : 0..n+1; z : array word[4] of signed word[2];\n"
                     "  s : {p, 1, -2, TRUE}; i : m(x, 2); q : process m; r : real noncontinuous;\n"
                     "VAR\n"
                     "IVAR u : unsigned word[3];\n"
                     "FROZENVAR\n"
                     "FUN f : boolean * word[2] -> integer;\n"
                     "DEFINE d := next(x); e := [[1, 2], [3, 4]];\n"
                     "MDEFINE g := [x, y];\n"
                     "CONSTANTS c1, c.c2;\n"
                     "ASSIGN x := 1; init(y) := 0; next(z[1]) := y;\n"
                     "INIT x INVAR y; TRANS next(x) = x\n"
                     "FAIRNESS p; JUSTICE p COMPASSION (p, q)\n"
                     "ISA other\n"
                     "SPEC NAME p1 := AG x IN m.sub;\n"
                     "LTLSPEC G x COMPUTE MIN [x, y] INVARSPEC x IN i\n"));
  std::vector<node_ptr> modules = elements(tree);
  ASSERT_EQ(2u, modules.size());
  // Modules are also listed last first, so modules[0] is `main`, the second one written. The same
  // holds for formal parameters: m(a, b) is stored as b, a.
  EXPECT_EQ("(MODTYPE main)", dump(car(modules[0])));
  EXPECT_EQ("(MODTYPE m (CONS b (CONS a)))", dump(car(modules[1])));
  EXPECT_EQ(2, node_get_lineno(modules[0]));
  // Sections stand in written order here, but the declarations inside them are stored last first,
  // as are actual arguments: m(x, 2) holds 2, then x. Array literals keep their written order.
  // ASSIGN is folded into left-nested ANDs that start from nil. An empty section still yields a
  // node, MDEFINE gives a DEFINE, and FAIRNESS and JUSTICE give the same JUSTICE node.
  const char* expected[] = {
      "(VAR (CONS (COLON r (NON_CONTINUOUS REAL)) (CONS (COLON q (PROCESS (MODTYPE m))) "
      "(CONS (COLON i (MODTYPE m (CONS 2 (CONS x)))) (CONS (COLON s (SCALAR (CONS TRUEEXP "
      "(CONS -2 (CONS 1 (CONS p)))))) (CONS (COLON z (WORDARRAY_TYPE 4 (SIGNED_WORD 2))) "
      "(CONS (COLON y (TWODOTS 0 (PLUS n 1))) (CONS (COLON x BOOLEAN)))))))))",
      "VAR",
      "(IVAR (CONS (COLON u (UNSIGNED_WORD 3))))",
      "FROZENVAR",
      "(FUN (CONS (COLON f (NFUNCTION_TYPE (CONS BOOLEAN (CONS (UNSIGNED_WORD 2))) INTEGER))))",
      "(DEFINE (CONS (EQDEF e (ARRAY_DEF (CONS (ARRAY_DEF (CONS 1 (CONS 2))) (CONS (ARRAY_DEF "
      "(CONS 3 (CONS 4))))))) (CONS (EQDEF d (NEXT x)))))",
      "(DEFINE (CONS (EQDEF g (ARRAY_DEF (CONS x (CONS y))))))",
      "(CONSTANTS (CONS (DOT c c2) (CONS c1)))",
      "(ASSIGN (AND (AND (AND nil (EQDEF x 1)) (EQDEF (SMALLINIT y) 0)) (EQDEF (NEXT (ARRAY z "
      "1)) y)))",
      "(INIT x)",
      "(INVAR y)",
      "(TRANS (EQUAL (NEXT x) x))",
      "(JUSTICE p)",
      "(JUSTICE p)",
      "(COMPASSION (CONS p q))",
      "(ISA other)",
      "(SPEC (CONTEXT (DOT m sub) (AG x)) p1)",
      "(LTLSPEC (OP_GLOBAL x))",
      "(COMPUTE (MINU x y))",
      "(INVARSPEC (CONTEXT i x))",
  };
  std::vector<node_ptr> elems = body(modules[0]);
  // Fatal on purpose: the loop below indexes both sequences with one counter and would run past
  // the shorter one if the sizes differed.
  ASSERT_EQ(std::size(expected), elems.size());
  for (size_t i = 0; i < elems.size(); ++i)
    EXPECT_EQ(expected[i], dump(elems[i])) << i;
  EXPECT_EQ(3, node_get_lineno(elems[0]));
  // the time domain of a model without @TIME_DOMAIN is "none"
  EXPECT_EQ(1, reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, "env_time_domain_type")));
}

TEST_F(ModelGrammarTest, TimeDomains) {
  // Two separate refusals are covered: `dense` is not a known domain name, while `discrete` is
  // known but clashes with the untimed setting made by the constructor. Both unwind with 3.
  EXPECT_EQ(3, model("@TIME_DOMAIN dense MODULE main"));
  EXPECT_NE(std::string::npos,
            errors().find("Unknown time domain (valid values are: none, discrete, continuous)"));
  EXPECT_EQ(3, model("@TIME_DOMAIN discrete MODULE main"));
  EXPECT_NE(std::string::npos,
            errors().find("The current model is untimed since no command line option -time"));
  EXPECT_EQ(0, model("@TIME_DOMAIN none MODULE main"));
}

TEST_F(ModelGrammarTest, CommandsWrapTheirExpressionInASharedContext) {
  ASSERT_EQ(0, command("SIMPWFF x = 1 ;\n"));
  EXPECT_EQ("(SIMPWFF (CONTEXT nil (EQUAL x 1)))", dump(tree));
  // NodeMgr_find_node returns the one shared node for a given type and children, so this pointer
  // comparison shows that the CONTEXT came from the shared table and is not a private copy.
  EXPECT_EQ(car(tree), NodeMgr_find_node(nodemgr, CONTEXT, Nil, cdr(car(tree))));
  // The context path of a command is anchored at nil, giving (DOT (DOT nil a) b). In a module
  // section, `IN m.sub` gives a plain (DOT m sub).
  ASSERT_EQ(0, command("LTLWFF F p IN a.b ;\n"));
  EXPECT_EQ("(LTLWFF (CONTEXT (DOT (DOT nil a) b) (OP_FUTURE p)))", dump(tree));
  // These commands keep their operand bare, without the CONTEXT node that the WFF commands add.
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"INIT x ;\n", "(INIT x)"},
      {"FAIRNESS x ;\n", "(JUSTICE x)"},
      {"CONSTRAINT x ;\n", "(CONSTRAINT x)"},
      {"ITYPE 0..3 ;\n", "(ITYPE (TWODOTS 0 3))"},
      {"COMPID a.b[1] ;\n", "(COMPID (ARRAY (DOT a b) 1))"},
      {"PREDICATES PRED x > 0; MIRROR m ;\n",
       "(PREDS_LIST (CONS (MIRROR m) (CONS (PRED (EQDEF nil (GT x 0)) 0))))"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, command(c.text)) << c.text << errors();
    EXPECT_EQ(c.tree, dump(tree)) << c.text;
  }
  // a command error stops at once, also in lax mode
  OptsHandler_set_bool_option_value(OptsHandler_get_instance(env), "parser_is_lax", true);
  EXPECT_EQ(1, command("INIT x = ;\n"));
}

TEST_F(ModelGrammarTest, ExtensionSections) {
  ASSERT_EQ(0, model("MODULE main\n"
                     "PRED x > 0;\n"
                     "PRED [3] <p1> := x > 0;\n"
                     "PRED p1 := x > 0;\n"
                     "PARSYNTH r := {a, b | G (x < a)};\n"
                     "PARSYNTH r := {a | SAT F x, MONOPOS, MAX(a)} IN s;\n"
                     "DEFINE_PROPERTY d := ALWAYS_HOLDS_AFTER(p, q, DELAY_EVENT(r, 2), 5);\n"
                     "DEFINE_PROPERTY d := INITIALLY_OCCURS(p, 1, 2)\n"
                     "KLTLPROBLEM k := { RECALL -1; AGENT a := x, y; AGENT b := z;"
                     " SPEC K [a] X x; }\n"));
  // A predicate always has the shape (PRED (EQDEF name expr) number): a missing name is stored as
  // nil and a missing number as 0. Options after the formula are stored last first, so MAX(a)
  // precedes the code for MONOPOS. An `IN s` on a PARSYNTH puts a CONTEXT around the problem,
  // inside the PSYNTH_PROB node.
  const char* expected[] = {
      "(PRED (EQDEF nil (GT x 0)) 0)",
      "(PRED (EQDEF p1 (GT x 0)) 3)",
      "(PRED (EQDEF p1 (GT x 0)) 0)",
      "(PSYNTH_PROB (3601 (COLON (3602 (CONS b (CONS a)) (OP_GLOBAL (LT x a)))) r))",
      "(PSYNTH_PROB (CONTEXT s (3601 (COLON (3603 (CONS a) (OP_FUTURE x)) (CONS (MAXU a) (CONS "
      "3605))) r)))",
      "(DEFINE_PROPERTY (10005 (CONS p q) (CONS (10007 r 2) 5)) d)",
      "(DEFINE_PROPERTY (10003 p (CONS 1 2)) d)",
      "(KLTL_PROB (EQDEF k (3701 -1 (CONS (CONS (3702 a (CONS x (CONS y))) (CONS (3702 b (CONS "
      "z)))) "
      "(3703 (OP_NEXT x) a)))))",
  };
  std::vector<node_ptr> elems = body(car(tree));
  ASSERT_EQ(std::size(expected), elems.size());
  for (size_t i = 0; i < elems.size(); ++i)
    EXPECT_EQ(expected[i], dump(elems[i])) << i;
}

TEST_F(ModelGrammarTest, PredicateNamedByItsExpression) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  OptsHandler_register_bool_option(opts, "abstraction_use_expression_as_predicate_name", true,
                                   true);
  ASSERT_EQ(0, model("MODULE main PRED x > 0;"));
  // From the inside out: the module, its section list, the PRED section, its EQDEF, and the name
  // on the left of that.
  node_ptr name = car(car(car(cdr(car(tree)))));
  EXPECT_EQ("(DOT nil \"x > 0\")", dump(name));
  // The generated name must be the shared node, so that looking it up by its parts later finds the
  // same pointer.
  EXPECT_EQ(name, NodeMgr_find_node(nodemgr, DOT, Nil, cdr(name)));
}

TEST_F(ModelGrammarTest, BackwardCompatibleCaseConditions) {
  set_backward_comp(OptsHandler_get_instance(env));
  // With backward compatibility on, the condition `1` is replaced by TRUEEXP, so the tree is the
  // same as for `case TRUE : x; esac`.
  ASSERT_EQ(0, expr("case 1 : x; esac"));
  EXPECT_EQ("(CASE (COLON TRUEEXP x) FAILURE)", dump(tree));
  ASSERT_EQ(0, expr("case\n 1 : y; esac"));
  const std::string e = errors();
  size_t banners = 0;
  for (size_t p = e.find("deprecate ***"); p != std::string::npos;
       p = e.find("deprecate ***", p + 1))
    ++banners;
  EXPECT_EQ(1u, banners) << e;
  EXPECT_NE(std::string::npos,
            e.find("WARNING (file stdin, line 2) : Deprecated use of \"1\" for case condition\n"))
      << e;
}

TEST_F(ModelGrammarTest, LaxModeSkipsBadSectionsStrictModeStops) {
  const char* text = "MODULE main\n"
                     "VAR x : boolean;\n"
                     "INIT x = ;\n"
                     "INVAR x;\n"
                     "TRANS next(x) = = 1;\n"
                     "DEFINE d := 1;\n";
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  EXPECT_EQ(1, model(text));
  // Reading the stream here also empties it, which lets the lax run below check that it prints
  // nothing.
  EXPECT_NE(std::string::npos, errors().find("file stdin: line 3: at token \";\": syntax error"));

  OptsHandler_set_bool_option_value(opts, "parser_is_lax", true);
  ASSERT_EQ(0, model(text));
  EXPECT_EQ("", errors());
  std::vector<node_ptr> elems = body(car(tree));
  ASSERT_EQ(3u, elems.size());
  EXPECT_EQ(VAR, node_get_type(elems[0]));
  EXPECT_EQ(INVAR, node_get_type(elems[1]));
  EXPECT_EQ(DEFINE, node_get_type(elems[2]));
  std::vector<int> lines;
  for (node_ptr e : elements(Parser_get_syntax_errors_list(env))) {
    int line;
    Parser_get_syntax_error(e, nullptr, &line, nullptr, nullptr);
    lines.push_back(line);
  }
  EXPECT_EQ((std::vector<int>{3, 5}), lines);
  // an error in a module header cannot be absorbed
  EXPECT_EQ(1, model("MODULE main( VAR x : boolean;"));

  // strict batch mode: the first error ends the read through the error manager
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", false);
  set_batch(opts);
  EXPECT_EQ(3, model(text));
  EXPECT_NE(std::string::npos, errors().find("file stdin: line 3: at token \";\": syntax error"));
}

// After a token the FILE is never read past the white-space character that
// follows it, so another scanner can continue on the same FILE.
TEST_F(ModelGrammarTest, FileInputStopsAfterTheBlankFollowingAToken) {
  FILE* f = std::tmpfile();
  std::fputs("MODULE main\nVAR   x", f);
  std::rewind(f);
  // This test bypasses parse(), so it has to set the environment, the input file and the buffer
  // itself.
  __tessel_parser_env__ = env;
  tessel_yyin = f;
  yy_buffer_state* b = tessel_yy_create_buffer(f, 16384);
  tessel_yy_switch_to_buffer(b);
  EXPECT_EQ(TOK_MODULE, tessel_yylex());
  // `MODULE` is 6 characters and the blank makes 7. `main` and its newline then bring the offset
  // to 12, and `VAR` with one blank to 16, leaving the other two blanks unread. The 16384-byte
  // buffer must not cause any read-ahead.
  EXPECT_EQ(7, std::ftell(f));
  EXPECT_EQ(TOK_ATOM, tessel_yylex());
  EXPECT_EQ(12, std::ftell(f));
  EXPECT_EQ(TOK_VAR, tessel_yylex());
  EXPECT_EQ(16, std::ftell(f));
  tessel_yy_delete_buffer(b);
  std::fclose(f);
  // The scanner's input is a global and would otherwise keep pointing at the closed file.
  tessel_yyin = nullptr;
}

TEST_F(ModelGrammarTest, DeepAndLongInputs) {
  // The parser has to hold 20000 open parentheses at once, so its stack must grow that far.
  // Parentheses leave no node behind, and the result is the bare leaf.
  std::string nested(20000, '(');
  nested += "x";
  nested += std::string(20000, ')');
  ASSERT_EQ(0, expr(nested)) << errors();
  EXPECT_EQ("x", dump(tree));
  std::string chain = "a0";
  for (int i = 1; i < 100000; ++i)
    chain += " & a" + std::to_string(i);
  ASSERT_EQ(0, command("SIMPWFF " + chain + " ;\n"));
  // The chain of 100000 operands nests 99999 ANDs, too deep for the recursive dump(), so the test
  // looks at the top node alone.
  EXPECT_EQ(AND, node_get_type(cdr(car(tree))));
  std::string cases = "case ";
  for (int i = 0; i < 20000; ++i)
    cases += "c" + std::to_string(i) + " : " + std::to_string(i) + "; ";
  ASSERT_EQ(0, expr(cases + "esac"));
  node_ptr n = tree;
  int depth = 0;
  // Each CASE keeps its branch on the left and the rest of the chain on the right, so a loop along
  // cdr counts the branches without recursion.
  for (; node_get_type(n) == CASE; n = cdr(n))
    ++depth;
  EXPECT_EQ(20000, depth);
  EXPECT_EQ(FAILURE, node_get_type(n));
}

} // namespace
