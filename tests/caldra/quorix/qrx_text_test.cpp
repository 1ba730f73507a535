// The solver's native term text: random terms of the writer's table read
// back as the same term; the reader's precedence and grouping, its quoted
// names and its error messages with the running line count; the writer's
// texts and its refusal of operators outside the format.
#include "caldra/core/quorix/enc/qrx_compat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <array>
#include <random>
#include <string>
#include <utility>

namespace {

// Checks both directions of the native text against terms built through the solver's API. Every
// test starts in a fresh environment with the same small vocabulary, declared before any text is
// read, because the reader reports an undeclared name as an error. Results are compared by handle,
// so the tests rely on the environment returning one handle for equal constructions. The reader
// reports failures on standard output, which is why parses that may fail run under a capture. The
// line counter is global and runs on from one parse to the next, so expected prefixes are computed
// from its current value.
class QrxTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    qrx_config cfg = qrx_create_config();
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_type i = qrx_get_integer_type(env);
    qrx_type b = qrx_get_bool_type(env);
    x = var("x__AT0", i);
    y = var("y__AT0", i);
    p = var("p", b);
    q = var("q", b);
    // The quotes are part of the declared name, so the text "a b" with its quotes finds this
    // variable.
    quoted = var("\"a b\"", i);
    // The address of i serves as an argument list of length one; g below needs a real array for
    // its two arguments.
    f = qrx_declare_uif(env, "f", i, 1, &i);
    qrx_type ii[2] = {i, i};
    g = qrx_declare_uif(env, "g", b, 2, ii);
  }
  void TearDown() override { qrx_destroy_env(env); }

  qrx_term var(const char* name, qrx_type t) {
    return qrx_make_constant(env, qrx_declare_variable(env, name, t));
  }
  qrx_term num(const char* text) { return qrx_make_number(env, text); }

  // The text of t (empty when the writer refuses it).
  std::string write(qrx_term t) {
    // The text is allocated for the caller, who frees it. A null result must be caught before the
    // string is built from it, while passing null to free does nothing.
    char* s = qrx_term_pretty_repr(env, t);
    std::string out = s != nullptr ? s : "";
    std::free(s);
    return out;
  }

  // The parse of text and what the reader printed.
  qrx_term read(const std::string& text, std::string* printed) {
    // Only one capture of standard output can be open at a time, so this helper must not be called
    // between a CaptureStdout and its GetCapturedStdout.
    testing::internal::CaptureStdout();
    qrx_term t = qrx_from_qrx_string(env, text.c_str());
    *printed = testing::internal::GetCapturedStdout();
    return t;
  }

  // A random term of depth at most d: Boolean when boolean, else integer.
  // Leaves first, then the operators; the uninterpreted functions last.
  qrx_term random_term(std::mt19937& rng, int d, bool boolean) {
    using Make2 = qrx_term (*)(qrx_env, qrx_term, qrx_term);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    auto sub = [&](bool b) { return random_term(rng, d - 1, b); };
    // Drawn on every call, even when no number is used, so moving or dropping this line changes
    // all later random choices. The value lies in 0 to 19.
    const qrx_term small = num(std::to_string(pick(20)).c_str());
    const std::array<qrx_term, 4> bool_leaves = {p, q, qrx_make_true(env), qrx_make_false(env)};
    const std::array<qrx_term, 4> int_leaves = {x, y, quoted, small};
    // {maker, Boolean operands}
    const std::array<std::pair<Make2, bool>, 5> bool_ops = {{{qrx_make_and, true},
                                                             {qrx_make_or, true},
                                                             {qrx_make_iff, true},
                                                             {qrx_make_equal, false},
                                                             {qrx_make_leq, false}}};
    const std::array<Make2, 2> int_ops = {qrx_make_plus, qrx_make_times};
    if (boolean) {
      // At depth 0 only the four leaves can be picked, which ends the recursion. Otherwise k is in
      // 0 to 10: 0 to 3 are leaves, 4 to 8 the binary makers, 9 is the negation and 10 the call of
      // g. For example, k = 7 gives index 3, the equality, whose operands are integer terms.
      const size_t k = pick(d <= 0 ? bool_leaves.size() : bool_leaves.size() + bool_ops.size() + 2);
      if (k < bool_leaves.size()) return bool_leaves[k];
      if (k - bool_leaves.size() < bool_ops.size()) {
        const auto& [make, b] = bool_ops[k - bool_leaves.size()];
        return make(env, sub(b), sub(b));
      }
      if (k == bool_leaves.size() + bool_ops.size()) return qrx_make_not(env, sub(true));
      qrx_term args[2] = {sub(false), sub(false)};
      return qrx_make_uif(env, g, args);
    }
    // Here k is in 0 to 7 when d is positive: four leaves, then plus and times, then 6 for a
    // product with a constant and 7 for the call of f.
    const size_t k = pick(d <= 0 ? int_leaves.size() : int_leaves.size() + int_ops.size() + 2);
    if (k < int_leaves.size()) return int_leaves[k];
    if (k - int_leaves.size() < int_ops.size())
      return int_ops[k - int_leaves.size()](env, sub(false), sub(false));
    if (k == int_leaves.size() + int_ops.size()) {
      // The constant factor is in 2 to 10, so this branch never multiplies by 0 or 1.
      return qrx_make_times(env, num(std::to_string(pick(9) + 2).c_str()), sub(false));
    }
    qrx_term a = sub(false);
    return qrx_make_uif(env, f, &a);
  }

  qrx_env env = nullptr;
  qrx_term x, y, p, q, quoted;
  qrx_decl f, g;
};

TEST_F(QrxTextTest, RandomTermsOfTheWritersTableReadBackAsTheSameTerm) {
  std::mt19937 rng(108);
  for (int i = 0; i < 400; ++i) {
    // The depth cycles through 1 to 5 and two of three terms are Boolean. For example, i = 9 gives
    // an integer term of depth 5, and i = 7 a Boolean one of depth 3.
    qrx_term t = random_term(rng, 1 + i % 5, i % 3 != 0);
    ASSERT_NE(t, QRX_ERROR_TERM);
    const std::string text = write(t);
    ASSERT_FALSE(text.empty());
    std::string printed;
    qrx_term back = read(text, &printed);
    // The comparison is of handles, not of meaning: a term that is equivalent but grouped
    // differently fails.
    ASSERT_EQ(back, t) << text << "\n" << printed;
  }
}

TEST_F(QrxTextTest, ReaderBuildsTheDesignedTerms) {
  struct Row {
    const char* text;
    qrx_term expected;
  };
  qrx_term two = num("2"), ten = num("10"), m1 = num("-1");
  // The expected terms spell out the grouping. Subtraction groups to the left and becomes a sum
  // with -1 as factor, implication groups to the right, "!" binds weaker than "=", and unary minus
  // binds tighter than "*". A strict "<" is the negated "<=" with its sides swapped.
  const Row rows[] = {
      {"x__AT0 + 2 * y__AT0 <= 10",
       qrx_make_leq(env, qrx_make_plus(env, x, qrx_make_times(env, two, y)), ten)},
      {"\"a b\" = 3", qrx_make_equal(env, quoted, num("3"))},
      {"p -> q -> p",
       qrx_make_or(env, qrx_make_not(env, p), qrx_make_or(env, qrx_make_not(env, q), p))},
      {"x__AT0 - y__AT0 - 2", qrx_make_plus(env, qrx_make_plus(env, x, qrx_make_times(env, m1, y)),
                                            qrx_make_times(env, m1, two))},
      {"! x__AT0 = y__AT0", qrx_make_not(env, qrx_make_equal(env, x, y))},
      {"- x__AT0 * y__AT0", qrx_make_times(env, qrx_make_times(env, m1, x), y)},
      {"p xor q", qrx_make_not(env, qrx_make_iff(env, p, q))},
      {"p NAND q", qrx_make_not(env, qrx_make_and(env, p, q))},
      {"x__AT0 < y__AT0", qrx_make_not(env, qrx_make_leq(env, y, x))},
      {"x__AT0 >= 1.5", qrx_make_leq(env, num("1.5"), x)},
      {"g(f(x__AT0), 2) iff TRUE",
       qrx_make_iff(
           env, qrx_make_uif(env, g, std::array<qrx_term, 2>{qrx_make_uif(env, f, &x), two}.data()),
           qrx_make_true(env))},
  };
  for (const Row& row : rows) {
    std::string printed;
    EXPECT_EQ(read(row.text, &printed), row.expected) << row.text << "\n" << printed;
    EXPECT_EQ(printed, "") << row.text;
  }
}

// The writer gives a number that is no integer as a fraction such as 3/2;
// the reader takes that text back to the same number.
TEST_F(QrxTextTest, NonIntegerNumbersTheWriterWritesReadBack) {
  qrx_term r = var("r__AT0", qrx_get_rational_type(env));
  const char* numbers[] = {"3/2",  "-3/2", "1/3", "-22/7", "1000000000000000000001/3",
                           "1.25", "0",    "-7",  "12"};
  for (const char* n : numbers) {
    // Each number is tried as a right operand, a left operand, and as both factor and summand, so
    // the fraction text has to be read correctly next to "*" and "+" too.
    for (qrx_term t :
         {qrx_make_leq(env, r, num(n)), qrx_make_equal(env, num(n), r),
          qrx_make_leq(env, qrx_make_times(env, num(n), r), qrx_make_plus(env, r, num(n)))}) {
      ASSERT_NE(t, QRX_ERROR_TERM) << n;
      const std::string text = write(t);
      ASSERT_FALSE(text.empty()) << n;
      std::string printed;
      EXPECT_EQ(read(text, &printed), t) << n << ": " << text << "\n" << printed;
      EXPECT_EQ(printed, "") << text;
    }
  }
  std::string printed;
  // The fraction need not be in lowest terms: 6/4 must give the same number as 3/2.
  EXPECT_EQ(read("r__AT0 <= 6/4", &printed), qrx_make_leq(env, r, num("3/2"))) << printed;
}

// Each scan buffer has its own scanner: buffers open side by side are read
// independently, an error in one leaves the other readable, and a buffer is
// read once.
TEST_F(QrxTextTest, LexerBuffersAreIndependentPerParse) {
  QrxLexerBuffer* a = qrx_set_lexer_buffer("p & q");
  QrxLexerBuffer* bad = qrx_set_lexer_buffer("p & ");
  QrxLexerBuffer* b = qrx_set_lexer_buffer("x__AT0 <= 3/2");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(bad, nullptr);
  ASSERT_NE(b, nullptr);
  // The buffers are parsed in another order than they were opened, with the failing one first, so
  // scanner state shared between them would spoil the later results.
  testing::internal::CaptureStdout();
  EXPECT_EQ(qrx_parse_lexer_buffer(env, bad), QRX_ERROR_TERM);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("syntax error"), std::string::npos);
  EXPECT_EQ(qrx_parse_lexer_buffer(env, b), qrx_make_leq(env, x, num("3/2")));
  EXPECT_EQ(qrx_parse_lexer_buffer(env, a), qrx_make_and(env, p, q));
  testing::internal::CaptureStdout();
  EXPECT_EQ(qrx_parse_lexer_buffer(env, a), QRX_ERROR_TERM); // nothing left to read
  testing::internal::GetCapturedStdout();
  qrx_del_lexer_buffer(b);
  qrx_del_lexer_buffer(bad);
  qrx_del_lexer_buffer(a);
  qrx_del_lexer_buffer(nullptr);
  EXPECT_EQ(qrx_parse_lexer_buffer(env, nullptr), QRX_ERROR_TERM);
}

TEST_F(QrxTextTest, ParseErrorsArePrintedWithTheLineCountAndGiveNull) {
  struct Row {
    const char* text;
    int lines; // newlines read before the error
    const char* message;
  };
  // A null message means that the wording belongs to the solver; for those rows just the line
  // prefix is checked.
  const Row rows[] = {
      {"x__AT0 / 2 = 1", 0, "unknown character"},
      {"1/ 2 = x__AT0", 0, "unknown character"},
      {"x__AT0 = 1/0", 0, nullptr}, // the solver refuses a zero denominator
      {"z = 1", 0, "undeclared identifier 'z'"},
      {"f(x__AT0, y__AT0) = 1", 0, "wrong number of arguments for 'f'"},
      {"f = 1", 0, "wrong number of arguments for 'f'"},
      {"x__AT0(1) = 2", 0, "wrong number of arguments for 'x__AT0'"},
      {"x__AT0 +", 0, "syntax error"},
      {"p &\nq &\n", 2, "syntax error"},
      {"x__AT0 + p", 0, nullptr}, // the solver's own type error
  };
  for (const Row& row : rows) {
    // Must be read before the parse, which advances the counter. If it stands at 5, the row with
    // two newlines must print the prefix "7: ".
    const int line = qrx_quorixlineno + row.lines;
    std::string printed;
    EXPECT_EQ(read(row.text, &printed), QRX_ERROR_TERM) << row.text;
    const std::string prefix = std::to_string(line) + ": ";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(printed.rfind(prefix, 0), 0u) << row.text << ": " << printed;
    if (row.message != nullptr) {
      EXPECT_EQ(printed, prefix + row.message + "\n") << row.text;
    }
  }
}

// A failure inside a nested construction (the leq under the not of "<")
// is reported with the solver's own cause, not as an invalid operand.
TEST_F(QrxTextTest, NestedBuildFailureReportsTheSolversCause) {
  std::string printed;
  EXPECT_EQ(read("p < x__AT0", &printed), QRX_ERROR_TERM);
  EXPECT_NE(printed.find("type error"), std::string::npos) << printed;
}

TEST_F(QrxTextTest, NestingBeyondTheParserStackIsMemoryExhausted) {
  // Each open parenthesis stays on the parser's stack until its partner is read, so all 20000 are
  // pending when p is reached.
  std::string text(20000, '(');
  text += "p";
  text.append(20000, ')');
  std::string printed;
  EXPECT_EQ(read(text, &printed), QRX_ERROR_TERM);
  // The counter can be read after the parse here because the text holds no newline.
  EXPECT_EQ(printed, std::to_string(qrx_quorixlineno) + ": memory exhausted\n");
}

TEST_F(QrxTextTest, WriterTexts) {
  // Operands appear in the order the term stores them, not the order they were passed: the
  // negation was given second and is written first. Below, the factor 3 likewise moves to the
  // front.
  EXPECT_EQ(write(qrx_make_and(env, qrx_make_equal(env, x, num("1")), qrx_make_not(env, p))),
            "(!(p)) & (x__AT0 = 1)");
  EXPECT_EQ(write(qrx_make_or(env, p, q)), "(p) | (q)");
  EXPECT_EQ(write(qrx_make_term_ite(env, p, x, y)), "ITE(p, x__AT0, y__AT0)");
  EXPECT_EQ(write(qrx_make_times(env, qrx_make_plus(env, x, y), num("3"))),
            "3 * (x__AT0 + y__AT0)");
}

TEST_F(QrxTextTest, TermOutsideTheWritersTableIsNotImplementedAndNull) {
  qrx_term r = var("r", qrx_get_rational_type(env));
  testing::internal::CaptureStdout();
  // The floor sits two levels down, so a refusal deep inside must make the whole result null
  // instead of leaving a partial text.
  char* text =
      qrx_term_pretty_repr(env, qrx_make_and(env, p, qrx_make_leq(env, qrx_make_floor(env, r), y)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NOT IMPLEMENTED\n");
  // The message operand is evaluated only when the check fails, that is when text is not null, so
  // a null pointer is never streamed.
  EXPECT_EQ(text, nullptr) << text;
}

} // namespace
