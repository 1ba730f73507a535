// The SMT-LIB 1 benchmark reader: its messages through the C interface,
// what a benchmark declares and denotes, hostile input, and benchmarks
// written by the version 1 printer read back (same term, else z3 finds the
// two formulas equivalent).
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"
#include "qrx/smtlib/SmtLib1Parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "support/tests_dir.h"

namespace {

using Env = qrx_test::CApiEnv;

// The reader's answer on a benchmark: "ok" or the error message.
std::string read(const std::string& text) {
  // The environment lives for one call, so nothing a text declares reaches the next one. A null
  // term is the sign of failure, and the message is copied into the returned string before e is
  // destroyed. The text goes in as a C string, so it ends at its first NUL byte.
  Env e;
  qrx_term t = qrx_from_smtlib1(e.env, text.c_str());
  return t == nullptr ? std::string(qrx_last_error_message(e.env)) : "ok";
}

// All the characters of a literal, NUL bytes too.
template <std::size_t N> std::string bytes(const char (&text)[N]) {
  // N counts the terminating NUL that the compiler adds, so N - 1 keeps just what was written:
  // "a\0b" has N = 4 and gives 3 characters. Building the string from the pointer alone would stop
  // at the first NUL.
  return std::string(text, N - 1);
}

// A benchmark with these attributes.
std::string bench(const std::string& attributes) {
  return "(benchmark b " + attributes + ")";
}

TEST(SmtLib1Reader, MessagesOfTheCInterface) {
  const struct {
    // The text is an owned string because many rows are built by bench at run time, and a pointer
    // into such a temporary would dangle. The messages are literals, so a pointer is enough for
    // them.
    std::string text;
    const char* message;
  } cases[] = {
      {bench(":logic QF_UF :formula true"), "ok"},
      {"(bench b :logic QF_UF :formula true)", "syntax error (line: 1)"},
      {"(benchmark b)", "syntax error (line: 1)"},
      {"(benchmark b :formula true) x", "syntax error (line: 1)"},
      {"(benchmark b :formula true", "syntax error (line: 1)"},
      {bench(":formula true :notes"), "syntax error (line: 1)"},
      {bench(":smt-lib-version 1.2"), "syntax error (line: 1)"},
      {bench(":formula ()"), "syntax error (line: 1)"},
      {bench(":formula bv5"), "syntax error (line: 1)"},
      {bench(":extrafuns ((f Int Int)) :formula (= (f -5) 0)"), "syntax error (line: 1)"},
      {bench(":notes \"open"), "syntax error (line: 1)"},
      {bench(":source { open"), "syntax error (line: 1)"},
      {"(benchmark b :formula true) ; no newline", "syntax error (line: 1)"},
      {bench(":status satisfiable"), "unrecognized status: satisfiable (line: 1)"},
      {bench(":extrasorts (U)"), "a sort with name `U' is already present (line: 1)"},
      {bench(":extrasorts (S S)"), "a sort with name `S' is already present (line: 1)"},
      {bench(":extrafuns ((x Int[8]))"), "only BitVec sort can have a width (line: 1)"},
      {bench(":extrafuns ((x BitVec[8:8]))"), "only Array sort can have [w1:w2] widths (line: 1)"},
      {bench(":extrafuns ((x Foo))"), "unknown sort: Foo (line: 1)"},
      {bench(":extrafuns ((i Index))"), "unknown sort: Index (line: 1)"},
      {bench(":extrafuns ((x Int)) :formula (+ x 1)"),
       "formula must be a predicate (term: (`+_int` _ _)) (line: 1)"},
      {bench(":extrafuns ((x Int)) :assumption x"),
       "assumptions must be predicates (term: x) (line: 1)"},
      {bench(":formula true :formula (+ 1 2)"),
       "only one :formula section can be present (line: 1)"},
      {bench(":formula (foo)"), "unknown symbol: foo (line: 1)"},
      {bench(":formula (and (let (?x 1) (= ?x 1)) (= ?x 1))"), "unknown symbol: ?x (line: 1)"},
      {bench(":formula (= bv1[99999999999] bv1[8])"),
       "bit-vector width out of range: 99999999999 (line: 1)"},
      // Refusals of the term builder and the term manager gain the line.
      {bench(":formula (= bv2[1] bit1)"), "the number 2 doesn't fit in 1 bits (line: 1)"},
      {bench(":extrafuns ((x BitVec[4])) :formula (= (extract[2] x) x)"),
       "extract takes exactly 2 index arguments (1 given) (line: 1)"},
      {bench(":extrafuns ((x BitVec[4])) :formula (= (extract[9:0] x) x)"),
       "range too large in bv extraction. arg has width 4, but range is [9:0] (line: 1)"},
      {bench(":extrafuns ((x Int)) :extrafuns ((x Real))"),
       "A symbol with name `x' already exists, with type: Int (line: 1)"},
      {bench(":extrafuns ((x BitVec[0]))"), "bit-vector width out of range: 0 (line: 1)"},
      // A declaration may not hide a built-in (the formula true printed
      // back would read as the symbol).
      {bench(":extrafuns ((true Int))"), "`true' is a built-in function (line: 1)"},
      {bench(":extrapreds ((false))"), "`false' is a built-in function (line: 1)"},
      {bench(":extrafuns ((select Int Int Int))"), "`select' is a built-in function (line: 1)"},
      {bench(":extrafuns ((bit1 BitVec[1]))"), "`bit1' is a built-in function (line: 1)"},
      {bench(":extrafuns ((a Array[8:0]))"), "bit-vector width out of range: 0 (line: 1)"},
      {bench(":formula (= bv0[4294967297] bv0[8])"),
       "bit-vector width out of range: 4294967297 (line: 1)"},
      // Tokens, lines and stray characters.
      {"(benchmark b\n:notes \"a\nb\"\n; comment\n:source {x\n}\n:status maybe)",
       "unrecognized status: maybe (line: 7)"},
      {"(benchmark b # :formula % true)", "ok"},
      {bench(":source { text with \\} inside } :notes \"say \\\"hi\\\"\" :formula true"), "ok"},
      {bench(":extrapreds ((x)) :formula (x)"), "ok"},
      {bench(":logic QF_BV[32] :extrafuns ((x BitVec[8]) (a Array[32:8])) :formula (= (select a "
             "bv0[32]) (extract[7:0] (concat x x)))"),
       "ok"},
      {bench(":extrapreds ((p Int Real) (q)) :formula (and q (p 1 2.5) (p (~ 1) (/ 1 3)))"), "ok"},
      {bench(":extrafuns ((x_1 Int) (a-b Int) (c' Int)) :formula (<= x_1 (+ a-b c'))"), "ok"},
      {bench(":formula (flet ($p (= 1 1)) (let (?y 2) (implies $p (< ?y 3))))"), "ok"},
  };
  // The messages are compared whole, so a change in wording, quoting or line suffix shows up here.
  // A failing row doesn't stop the loop, and its text is printed since rows have no names.
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.text), c.message) << c.text;
  }
}

// A reader over its own term manager.
struct Reader {
  // tm must stay declared before p. Members are built in declaration order and destroyed in
  // reverse, so the manager exists when the parser receives its address and outlives the parser.
  qrx::TermManager tm;
  qrx::SmtLib1Parser p{&tm};
  // Successive calls share one parser and one manager, so symbols declared by an earlier text can
  // be used in a later one. The stream carries the whole string, NUL bytes included, unlike the C
  // string that read passes on.
  const qrx::Term_* parse(const std::string& text) {
    std::istringstream in(text);
    return p.parse(in);
  }
  // The name must have been declared by an earlier parse, since the symbol found in the signature
  // is used at once.
  const qrx::Term_* var(const char* name) {
    return tm.make_constant(tm.get_signature()->get_symbol(name));
  }
  // Gives the full type of the symbol: for a function that is the function type with its
  // arguments, not just the result. The name must be declared already.
  const qrx::Type* type_of(const char* name) {
    return tm.get_signature()->get_symbol(name)->get_type();
  }
};

// Expected terms are built in the reader's own manager and compared as pointers. That works
// because the manager returns the same object for the same structure; terms from another manager
// would not compare equal.
TEST(SmtLib1Reader, AttributesDeclarationsAndTerms) {
  Reader r;
  qrx::TermManager& tm = r.tm;
  // With neither a formula nor an assumption the benchmark denotes true, and an absent logic and
  // status read as the empty string and 0.
  EXPECT_EQ(r.parse(bench(":source { none }")), tm.get_true_term());
  EXPECT_EQ(r.p.get_logic(), "");
  EXPECT_EQ(r.p.get_status(), 0);
  // The formula, then each assumption in order, wherever they stand.
  const qrx::Term_* f = r.parse(bench(":extrapreds ((a) (b) (c)) :assumption b :status sat "
                                      ":formula (or a c) :logic QF_UF :assumption c"));
  // These lookups have to follow the parse above, which is what declares a, b and c.
  const qrx::Term_* a = r.var("a");
  const qrx::Term_* b = r.var("b");
  const qrx::Term_* c = r.var("c");
  // The conjunction nests to the left with the formula first, although :assumption b comes before
  // it in the text: ((a or c) and b) and c.
  EXPECT_EQ(f, tm.make_and(tm.make_and(tm.make_or(a, c), b), c));
  // The parser's codes are 0 for no status, 1 for unsat and 2 for sat. They differ from the 1 and
  // 0 that z3_answer gives for sat and unsat.
  EXPECT_EQ(r.p.get_status(), 2);
  EXPECT_EQ(r.p.get_logic(), "QF_UF");
  // Without a :formula the conjunction starts from true. The expected term is built by the same
  // calls, so the check doesn't depend on whether make_and drops the true.
  EXPECT_EQ(r.parse(bench(":assumption a :assumption b :status unsat")),
            tm.make_and(tm.make_and(tm.get_true_term(), a), b));
  EXPECT_EQ(r.p.get_status(), 1);

  // One benchmark covers the declaration forms: indexed sorts, a bare Array, a declared sort, a
  // function, and predicates with and without arguments. The checks below look at the type each of
  // them got.
  r.parse(bench(":logic QF_BV[32] :extrasorts (S) :extrafuns ((x BitVec[8]) (m Array[32:8]) "
                "(i Int) (n Array) (s S) (g S Int S)) :extrapreds ((p Int Real) (q))"));
  EXPECT_EQ(r.p.get_logic(), "QF_BV[32]");
  const qrx::Type* S = tm.get_simple_type("S", true);
  // S is part of the type expected for g further down, so a null has to end the test here.
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(r.type_of("x"), tm.get_bv_type(8));
  // The first width is that of the index and the second that of the element.
  EXPECT_EQ(r.type_of("m"), tm.get_array_type(tm.get_bv_type(32), tm.get_bv_type(8)));
  EXPECT_EQ(r.type_of("n"), tm.get_array_type(tm.get_int_type(), tm.get_int_type()));
  // The last sort listed in :extrafuns is the result, so (g S Int S) takes an S and an Int and
  // gives an S.
  EXPECT_EQ(r.type_of("g"), tm.get_function_type({S, tm.get_int_type()}, S));
  // In :extrapreds all the listed sorts are arguments and the result is Bool; with none listed, as
  // for q, the symbol is a plain Bool.
  EXPECT_EQ(r.type_of("p"),
            tm.get_function_type({tm.get_int_type(), tm.get_real_type()}, tm.get_bool_type()));
  EXPECT_EQ(r.type_of("q"), tm.get_bool_type());
  // A later benchmark forgets the sorts of the last one; symbols stay.
  EXPECT_NO_THROW(r.parse(bench(":extrasorts (S) :formula (= x x)")));
  // Under QF_AX the arrays are from Index to Element.
  r.parse(bench(":logic QF_AX :extrafuns ((ax Array) (ix Index))"));
  // The same bare Array gave Int to Int for n above, so its meaning depends on the logic the
  // benchmark has set.
  EXPECT_EQ(r.type_of("ax"), tm.get_array_type(tm.get_simple_type("Index", true),
                                               tm.get_simple_type("Element", true)));

  // Constants, indices, let and flet.
  const qrx::Term_* x = r.var("x");
  EXPECT_EQ(r.parse(bench(":formula (= x bv5[8])")), tm.make_equal(x, tm.make_bv_number(5, 8)));
  // Bits 3 down to 0 are 3 - 0 + 1 = 4 bits. bvbin takes its width from its digits, so 0101 is the
  // value 5 at width 4 and both sides agree.
  EXPECT_EQ(r.parse(bench(":formula (= (extract[3:0] x) bvbin0101)")),
            tm.make_equal(tm.make_bv_extract(3, 0, x), tm.make_bv_number(5, 4)));
  // Two hexadecimal digits give 8 bits, and upper and lower case may be mixed: Ff is 15 * 16 + 15
  // = 255.
  EXPECT_EQ(r.parse(bench(":formula (= x bvhexFf)")), tm.make_equal(x, tm.make_bv_number(255, 8)));
  // Bound names are replaced by what they stand for, so ?y becomes (+ i 1), $z becomes the
  // comparison, and the result is the very term of the text written out in full.
  EXPECT_EQ(r.parse(bench(":formula (let (?y (+ i 1)) (flet ($z (< ?y 2)) (and $z (= ?y i))))")),
            r.parse(bench(":formula (and (< (+ i 1) 2) (= (+ i 1) i))")));
  // Redundant parentheses around a formula leave no trace in the term.
  EXPECT_EQ(r.parse(bench(":formula (((< i 8.5)))")), r.parse(bench(":formula (< i 8.5)")));
}

// A parse that fails inside a let leaves nothing bound for the next one.
TEST(SmtLib1Reader, AFailedParseClosesItsLetScopes) {
  Reader r;
  // Both the let and the flet scope are open when the unknown name is met, so the error has to
  // unwind two bindings of different kinds.
  EXPECT_THROW(r.parse(bench(":formula (let (?x 1) (flet ($p (= ?x 1)) (= ?x undefined)))")),
               qrx::ParserInterface::error);
  // The message matters here, not just the throw: ?x must be reported as unknown, exactly as if it
  // had never been bound.
  try {
    r.parse(bench(":formula (= ?x 1)"));
    ADD_FAILURE() << "a binding of the failed parse survived";
  } catch (const qrx::ParserInterface::error& e) {
    EXPECT_EQ(e.get_message(), "unknown symbol: ?x (line: 1)");
  }
  // The name can also be bound afresh after the failure.
  EXPECT_EQ(r.parse(bench(":formula (let (?x 1) (= ?x 1))")), r.parse(bench(":formula (= 1 1)")));
}

using qrx_test::take;

// Whether z3 finds a and b equivalent.
bool z3_equivalent(qrx_env env, qrx_term a, qrx_term b) {
  // Two formulas are equivalent when no assignment tells them apart, so the negated iff must be
  // unsatisfiable, which is answer 0. Any other result, including no answer from z3, counts as not
  // equivalent. The printed script has no check-sat of its own, so one is added.
  const std::string script =
      take(qrx_to_smtlib2(env, qrx_make_not(env, qrx_make_iff(env, a, b)))) + "(check-sat)\n";
  return qrx_test::z3_answer(script) == 0;
}

// Random formulas of every logic with a version 1 text, written by the
// version 1 printer (as text and into a file) and read back.
TEST(SmtLib1Reader, PrintedBenchmarksReadBackToTheSameFormula) {
  using qrx_test::Logic;
  // The total of 48 in the summary line below is these 8 logics times the 6 formulas of the inner
  // loop; changing either makes that text wrong.
  const Logic logics[] = {Logic::QF_UF,    Logic::QF_LRA,   Logic::QF_LIA,  Logic::QF_BV,
                          Logic::QF_UFLIA, Logic::QF_UFLRA, Logic::QF_UFBV, Logic::QF_AUFLIA};
  int same = 0;
  for (Logic logic : logics) {
    const char* name = qrx_test::logic_name(logic);
    Env e;
    // The generator builds its formulas in this separate manager. They reach the environment as
    // script text only, so no term pointer crosses from one to the other.
    qrx::TermManager scratch;
    qrx_test::FormulaGenerator gen(logic, 11);
    for (int i = 0; i < 6; ++i) {
      const qrx_test::RandomFormula f = gen.next(scratch);
      qrx_term t = qrx_from_smtlib2(e.env, f.script().c_str());
      ASSERT_NE(t, nullptr) << qrx_last_error_message(e.env);
      const std::string text = take(qrx_to_smtlib1(e.env, t));
      // An empty text must stop the test here, with the printer's message, instead of being handed
      // to the reader.
      ASSERT_FALSE(text.empty()) << name << " #" << i << ": " << qrx_last_error_message(e.env);
      qrx_term back = qrx_from_smtlib1(e.env, text.c_str());
      ASSERT_NE(back, nullptr) << name << " #" << i << ": " << qrx_last_error_message(e.env) << "\n"
                               << text;
      // Both terms live in the same environment, so equal pointers mean the same formula. Printing
      // may change the shape of a term without changing its meaning, so a different pointer is no
      // failure by itself and is settled by z3.
      if (back == t) {
        ++same;
      } else {
        EXPECT_TRUE(z3_equivalent(e.env, t, back)) << name << " #" << i << "\n" << text;
      }
      // The file functions are tried with the first formula of each logic only.
      if (i > 0) continue;
      // The same through a file.
      std::FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(qrx_to_smtlib1_file(e.env, t, file), 0);
      // Writing leaves the position at the end of the file, so without the rewind the reader would
      // find nothing. C also requires repositioning between writing and reading one stream.
      std::rewind(file);
      // The comparison is with back, not t: the file holds the same printed text, so it must give
      // what the string gave, even where that differs from the original term.
      EXPECT_EQ(qrx_from_smtlib1_file(e.env, file), back) << name;
      std::fclose(file);
    }
  }
  // The count is reported and not checked, since formulas that came back in another shape have
  // already been compared by z3.
  std::printf("read back as the same term: %d of 48\n", same);
  // A formula without a version 1 text: null, or 1 for the file writer.
  Env e;
  qrx_term fp = qrx_from_smtlib2(e.env, "(declare-fun x () (_ FloatingPoint 5 11))"
                                        "(assert (fp.isNaN x))");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(qrx_to_smtlib1(e.env, fp), nullptr);
  const std::string message = qrx_last_error_message(e.env);
  EXPECT_NE(message.find("unsupported in SMT-LIB v1"), std::string::npos) << message;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The printer refuses this term for its floating-point sort, and the file writer reports that by
  // its return value, not by a null.
  EXPECT_EQ(qrx_to_smtlib1_file(e.env, fp, file), 1);
  std::fclose(file);
  EXPECT_EQ(qrx_from_smtlib1_file(e.env, nullptr), nullptr);
  // A stream that takes no output: a failure, not a success.
  std::FILE* read_only = std::fopen("/dev/null", "r");
  ASSERT_NE(read_only, nullptr);
  // The formula true can be printed, so the only thing left to fail is the output itself: a stream
  // opened for reading refuses writes.
  EXPECT_EQ(qrx_to_smtlib1_file(e.env, qrx_make_true(e.env), read_only), 1);
  EXPECT_STREQ(qrx_last_error_message(e.env), "write error");
  std::fclose(read_only);
}

// The hand-written benchmarks under tests/fixtures/smtlib1, read from their
// files: z3 gives the formula read the status the benchmark declares.
TEST(SmtLib1Reader, FixturesGetTheirStatusFromZ3) {
  const std::filesystem::path dir = std::filesystem::path(WARDEX_TESTS_DIR) / "fixtures/smtlib1";
  int files = 0;
  // Each entry of the directory is taken as a benchmark, and subdirectories are not descended
  // into, so nothing else may be put there. The order of the entries is unspecified; the fresh
  // environment per file keeps their declarations from clashing.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    Env e;
    std::FILE* file = std::fopen(entry.path().c_str(), "r");
    ASSERT_NE(file, nullptr) << entry.path();
    qrx_term t = qrx_from_smtlib1_file(e.env, file);
    std::fclose(file);
    ASSERT_NE(t, nullptr) << entry.path() << ": " << qrx_last_error_message(e.env);
    // The term doesn't carry the status the benchmark declares, so the file is read a second time
    // with the parser itself, in a manager of its own, just to get it.
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    qrx::TermManager tm;
    qrx::SmtLib1Parser p(&tm);
    std::istringstream again(text.str());
    p.parse(again);
    // Without this check a missing status would be taken for unsat below, where everything other
    // than 2 maps to 0.
    ASSERT_NE(p.get_status(), 0) << entry.path() << ": every fixture states its status";
    const std::string script = take(qrx_to_smtlib2(e.env, t)) + "(check-sat)\n";
    EXPECT_EQ(qrx_test::z3_answer(script), p.get_status() == 2 ? 1 : 0) << entry.path();
    ++files;
  }
  // A missing or emptied set of fixtures would otherwise pass without a single comparison.
  EXPECT_GT(files, 5);
}

TEST(SmtLib1Reader, HostileInputEndsInATermOrALocatedError) {
  // A reader that called itself for each parenthesis would need a million nested calls here and
  // would be likely to exhaust the stack.
  const std::size_t depth = 1000000;
  EXPECT_EQ(read(bench(":formula " + std::string(depth, '(') + "true" + std::string(depth, ')'))),
            "ok");
  std::string nots = ":extrapreds ((p)) :formula ";
  for (std::size_t i = 0; i < depth; ++i)
    nots += "(not ";
  EXPECT_EQ(read(bench(nots + "p" + std::string(depth, ')'))), "ok");
  EXPECT_EQ(read(std::string(depth, '(')), "syntax error (line: 1)");
  EXPECT_EQ(read(bench(":formula " + std::string(depth, '('))), "syntax error (line: 1)");
  // Let chains as deep as the printer writes them.
  const std::size_t lets = 100000;
  // Each let uses the name bound by the one around it: the first binds ?x1 to (+ 1 1), the second
  // ?x2 to (+ ?x1 1), and so on. All of them are still open when the innermost comparison is read,
  // and they close together at the end.
  std::string chain = ":formula ";
  for (std::size_t i = 0; i < lets; ++i)
    chain += "(let (?x" + std::to_string(i + 1) + " (+ " +
             (i == 0 ? "1" : "?x" + std::to_string(i)) + " 1))\n";
  EXPECT_EQ(read(bench(chain + "(> ?x" + std::to_string(lets) + " 0)" + std::string(lets, ')'))),
            "ok");
  // Long numerals and bit-vector constants.
  const std::string digits(100000, '7');
  EXPECT_EQ(read(bench(":extrafuns ((x Int)) :formula (< x " + digits + ")")), "ok");
  EXPECT_EQ(read(bench(":extrafuns ((x BitVec[100000])) :formula (= x bvbin" +
                       std::string(100000, '1') + ")")),
            "ok");
  // A hexadecimal digit is 4 bits, so 100000 digits need the declared width of 400000 for the
  // equation to be well sorted.
  EXPECT_EQ(read(bench(":extrafuns ((x BitVec[400000])) :formula (= x bvhex" + digits + ")")),
            "ok");
  EXPECT_NE(read(bench(":formula (= bv" + digits + "[8] bv0[8])")).find(" (line: 1)"),
            std::string::npos);
  // An over-long token is quoted by its first characters only.
  const std::string quoted = "bit-vector width out of range: " + digits.substr(0, 32) + "...";
  EXPECT_EQ(read(bench(":formula (= bv1[" + digits + "] bv1[8])")), quoted + " (line: 1)");
  EXPECT_EQ(read(bench(":extrafuns ((x BitVec[" + digits + "]))")), quoted + " (line: 1)");
  // NUL bytes: the C string ends at the first; the stream reads past it
  // (a stray character, and the end of a string's text).
  Reader r;
  EXPECT_EQ(r.parse(bytes("(benchmark b \0 :notes \"a\0b\" :formula false)")),
            r.tm.get_false_term());
  // read passes a C string, so the trailing text never reaches the reader; in the stream above the
  // reader did go past the NUL bytes.
  EXPECT_EQ(read(bytes("(benchmark b :formula false)\0 trailing")), "ok");
  EXPECT_THROW(r.parse(bytes("(benchmark b :formula (and true\0)")), qrx::Exception);
  // The reader sees only the part up to tr. The unknown name is reported before the missing
  // parentheses are.
  EXPECT_EQ(read(bytes("(benchmark b :formula tr\0ue)")), "unknown symbol: tr (line: 1)");
  // A fixture cut after every character: a term or a located error.
  const std::string fixture =
      "(benchmark cut\n:source { a \\} b }\n:logic QF_AUFLIA :status sat\n:extrasorts (S)\n"
      ":extrafuns ((a Array) (i Int) (h Int Int) (s S) (w BitVec[8]))\n:extrapreds ((p Int Real) "
      "(q))\n:notes \"say \\\"hi\\\"\"\n:assumption (flet ($c (p i 2.5)) (or $c q)) ; comment\n"
      ":formula (let (?y (select (store a i 3) (h i))) (and (< ?y (~ 1)) (= w (extract[7:0] "
      "(concat bv1[4] bvhexF0))) (= bvbin0101 (zero_extend[1] (extract[3:1] w))) (= s s)))\n)\n";
  // The uncut text has to be accepted first; otherwise the errors of the cut ones would prove
  // nothing.
  ASSERT_EQ(read(fixture), "ok");
  // The prefixes run from the empty text to the one that lacks only the last character. Each is
  // read in a new environment, so a failed prefix can't influence the next.
  for (std::size_t n = 0; n < fixture.size(); ++n) {
    const std::string got = read(fixture.substr(0, n));
    // Only the final newline may go.
    if (n + 1 == fixture.size())
      EXPECT_EQ(got, "ok");
    else
      EXPECT_NE(got.find(" (line: "), std::string::npos) << n << ": " << got;
  }
}

} // namespace
