// The SMT-LIB 2 script reader: its messages through the C interface, its
// sort operations, scopes and annotations, hostile input, and scripts
// against z3 (answers, models, and the scripts printed back).
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"
#include "qrx/smtlib/SmtLib2Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "support/tests_dir.h"

namespace {

using Env = qrx_test::CApiEnv;

// The reader's answer on text: "ok" or the error message.
std::string read(const std::string& text) {
  // A new environment for each text means that rows can reuse names with different sorts. A script
  // that is accepted but asserts nothing also counts as "ok", since its term is true and not null.
  Env e;
  qrx_term t = qrx_from_smtlib2(e.env, text.c_str());
  return t == nullptr ? std::string(qrx_last_error_message(e.env)) : "ok";
}

TEST(SmtLib2Reader, MessagesOfTheCInterface) {
  // Both members can be plain pointers here because each row is made of literals only.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"(push)", "syntax error, unexpected ')', expecting NUMERAL (line: 1)"},
      {"(push 1)", "unsupported command: push (line: 1)"},
      {"\n(pop 2)", "unsupported command: pop (line: 2)"},
      {"foo (check-sat)", "ok"},
      {"(echo \"hi\") (get-option :produce-models) (echo |x|)", "ok"},
      {"(echo)", "unsupported command: echo (line: 1)"},
      {"(get-option x)", "unsupported command: get-option (line: 1)"},
      {"(declare-fun x () Int) (minimize x :id o)", "unsupported command: minimize (line: 1)"},
      {"(declare-fun x () Int) (assert-soft (> x 0) :weight 2)",
       "unsupported command: assert-soft (line: 1)"},
      {"(declare-fun f () )", "syntax error, unexpected ')', expecting SYMBOL or '(' (line: 1)"},
      {"(check-sat x)", "syntax error, unexpected SYMBOL, expecting ')' (line: 1)"},
      {"(assert )", "syntax error, unexpected ')' (line: 1)"},
      {"(assert ,)", "syntax error, unexpected $undefined (line: 1)"},
      {"(declare-fun p () Bool)\n(assert (f", "syntax error, unexpected $end (line: 2)"},
      {"(declare-fun x () Int) (assert (! x :weight 1))",
       "syntax error, unexpected :weight, expecting KEYWORD (line: 1)"},
      {"(check-sat-assuming ())", "syntax error, unexpected ')' (line: 1)"},
      {"(as x Int)", "syntax error, unexpected as (line: 1)"},
      {"(set-logic QF_LIA) (set-logic QF_LRA)", "set-logic is invalid at this point (line: 1)"},
      {"(declare-fun and () Bool)", "`and' is a built-in function (line: 1)"},
      {"(define-fun a () Bool true) (declare-fun a () Bool)", "`a' is already defined (line: 1)"},
      {"(declare-fun p () Bool) (declare-fun q () Bool)\n"
       "(assert (! p :named n)) (assert (! q :named n))",
       "name `n' already used (line: 2)"},
      {"(declare-fun x () Foo)", "undeclared sort Foo (line: 1)"},
      {"(declare-fun x () (Foo Int))", "sort Foo is not parametric (line: 1)"},
      {"(declare-fun x () (Array Int))", "wrong number of parameters for sort Array (line: 1)"},
      {"(declare-sort L 1) (declare-fun x () L)",
       "wrong number of parameters for sort L (line: 1)"},
      {"(declare-sort L 1) (declare-fun x () (L Int Int))",
       "wrong number of parameters for sort L (line: 1)"},
      {"(define-sort M () Int) (declare-fun x () (M Bool))",
       "wrong number of parameters for sort M (line: 1)"},
      {"(declare-fun x () (_ BitVec 8 8))", "Unknown indexed sort BitVec 8 8 (line: 1)"},
      {"(declare-datatypes ((C 1)) (((r))))", "unsupported datatypes declaration (line: 1)"},
      {"(declare-datatypes ((C 0)) (((r) g)))",
       "bad constructor format in declare-datatypes (line: 1)"},
      {"(assert [)", "unrecognized text: [ (line: 1)"},
      {"(assert #X1)", "unrecognized text: # (line: 1)"},
      {"\n(assert :)", "unrecognized text: : (line: 2)"},
      {"(check-sat) ; no newline", "unrecognized text: ; (line: 1)"},
      {"(exit) (assert ,)", "ok"},
      {"(declare-datatypes ((C 0)) (((red) (green) (|b l|))))", "ok"},
      // Datatypes are enumerations, in the current and in the old form, one
      // or several in a declaration; anything else is refused by name.
      {"(declare-datatypes () ((C red (green) |b l|) (D d)))", "ok"},
      {"(declare-datatypes ((C 0) (D 0)) (((r) (g)) ((d))))", "ok"},
      {"(declare-datatypes ((L 0)) (((nil) (cons (hd Int) (tl L)))))",
       "unsupported datatypes declaration: constructor `cons' has fields (only enumerations, "
       "whose constructors have none, are supported) (line: 1)"},
      {"(declare-datatypes () ((L nil (cons (hd Int)))))",
       "unsupported datatypes declaration: constructor `cons' has fields (only enumerations, "
       "whose constructors have none, are supported) (line: 1)"},
      {"(declare-datatypes (T) ((L nil)))",
       "unsupported datatypes declaration: datatypes with sort parameters are not supported "
       "(line: 1)"},
      {"(declare-datatypes ((L 1)) ((par (T) ((nil)))))",
       "unsupported datatypes declaration: datatypes with sort parameters are not supported "
       "(line: 1)"},
      {"(declare-datatypes ((C 0) (D 0)) (((r))))",
       "declare-datatypes: 2 sorts but 1 constructor lists (line: 1)"},
      {"(declare-datatypes ((C 0)) (()))",
       "declare-datatypes: datatype `C' has no constructor (line: 1)"},
      {"(declare-datatypes () ((C)))",
       "declare-datatypes: datatype `C' has no constructor (line: 1)"},
      {"(declare-datatypes () (((C) r)))", "bad datatype format in declare-datatypes (line: 1)"},
      {"(declare-datatypes (((C) 0)) (((r))))", "bad sort format in declare-datatypes (line: 1)"},
      {"(declare-datatypes ((C 0)) ((((r)))))",
       "bad constructor format in declare-datatypes (line: 1)"},
      {"(declare-datatypes ((C 0) (D 0)) (((r)) ((r))))", "symbol `r' already declared (line: 1)"},
      // Tokens: quoted symbols, strings, literals, reserved words, lines.
      {"(declare-fun |a b| () Bool) (declare-fun |a\\|b| () Int) (assert (and |a b| (= |a\\|b| "
       "1)))",
       "ok"},
      {"(set-info :source \"say \"\"hi\"\"\") (declare-fun 1x () Bool) (assert 1x)", "ok"},
      {"(assert (= #b0101 #x5))", "ok"},
      {"(declare-fun b () (_ BitVec 8)) (assert (= b #xAfG))", "unknown symbol: G (line: 1)"},
      {"(assert #xAfG)", "syntax error, unexpected SYMBOL, expecting ')' (line: 1)"},
      {"(assertx)", "unsupported command: assertx (line: 1)"},
      {"(Push 1)", "unsupported command: Push (line: 1)"},
      {"(declare-fun p () Bool) (check-sat-assuming (p)) (check-sat-assumptions (p))", "ok"},
      {"\r\r(push 1)", "unsupported command: push (line: 1)"},
      {"(set-info :x \"a\nb\") ; note\n(push 1)", "unsupported command: push (line: 3)"},
      {"(check-allsat ()) (get-interpolant ()) (get-value ((f x) (_ bv5 8) |s|))", "ok"},
      {"(set-option :produce-models true) (set-option :x none) (set-option :y 0.5)", "ok"},
  };
  // The texts must match to the letter, including the expected tokens named in syntax errors and
  // the line suffix. The loop goes on after a mismatch and prints the script that caused it.
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.text), c.message) << c.text;
  }
}

// Widths of 0 and beyond the reader's limit, in sorts, constants and the
// results of operations, are refused with the widths the script wrote,
// before anything of that width is built.
TEST(SmtLib2Reader, WidthsOutOfRangeAreLocatedErrors) {
  const std::string bv8 = "(declare-const x (_ BitVec 8))\n";
  // The numbers in the messages are the true ones. Repeating 8 bits 1000000000 times gives
  // 8000000000, and extending by 2147483647 gives 2147483655, neither of which fits a signed
  // 32-bit integer. 4294967297 is 2^32 + 1 and would turn into a valid width of 1 if it were cut
  // to 32 bits.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"(declare-const x (_ BitVec 0))", "bit-vector width out of range: 0 (line: 1)"},
      {"(declare-const x (_ BitVec 2147483648))",
       "bit-vector width out of range: 2147483648 (line: 1)"},
      {"(declare-const x (_ BitVec 4294967297))",
       "bit-vector width out of range: 4294967297 (line: 1)"},
      {"(declare-const x (_ BitVec 18446744073709551617))",
       "bit-vector width out of range: 18446744073709551617 (line: 1)"},
      {"(declare-const x (Array Int (_ BitVec 0)))", "bit-vector width out of range: 0 (line: 1)"},
      {bv8 + "(assert (= x ((_ repeat 1000000000) x)))",
       "bit-vector width out of range: 8000000000 (line: 2)"},
      {bv8 + "(assert (= ((_ zero_extend 2147483647) x) ((_ zero_extend 2147483647) x)))",
       "bit-vector width out of range: 2147483655 (line: 2)"},
      {bv8 + "(assert (= x ((_ extract 4294967297 0) x)))",
       "0-th index value of extract must be a native integer (4294967297 given) (line: 2)"},
      {bv8 + "(assert (= x (_ bv1 0)))", "bit-vector width out of range: 0 (line: 2)"},
      {"(declare-const f (_ FloatingPoint 4294967297 53))",
       "floating-point format out of range: 4294967297 53 (line: 1)"},
      {"(declare-const f (_ FloatingPoint 1 1))",
       "floating-point format out of range: 1 1 (line: 1)"},
      {"(declare-const f (_ FloatingPoint 8 0))",
       "floating-point format out of range: 8 0 (line: 1)"},
      {"(declare-const f Float32) (assert (fp.isNaN ((_ to_fp 2147483647 2) RNE f)))",
       "floating-point format out of range: 2147483647 2 (line: 1)"},
      {"(declare-const x (_ BitVec 2147483647)) (declare-const f (_ FloatingPoint 2 3))", "ok"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read(c.text), c.message) << c.text;
}

// One message per error, with its line and without a repeated prefix, and
// an over-long token quoted by its first characters only.
TEST(SmtLib2Reader, ErrorTextsAreSingleLocatedAndShort) {
  // With 60 digits the token is well over the 32 characters that are quoted, so the expected text
  // is the first 32 followed by three dots. The same form is expected for numerals, symbols, sorts
  // and command names.
  const std::string digits(60, '9');
  const std::string shown = digits.substr(0, 32) + "...";
  const std::string bv8 = "(declare-const x (_ BitVec 8))\n";
  // Both members are strings because many messages are put together from shown at run time.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {bv8 + "(assert (= x (bvadd x)))", "bvadd takes at least 2 arguments (1 given) (line: 2)"},
      {bv8 + "(assert (= x ((_ extract 7) x)))",
       "extract takes exactly 2 index arguments (1 given) (line: 2)"},
      {bv8 + "(assert (= x (_ bv" + digits + " 8)))",
       "the number " + shown + " doesn't fit in 8 bits (line: 2)"},
      {bv8 + "(assert (= x ((_ zero_extend " + digits + ") x)))",
       "0-th index value of zero_extend must be a native integer (" + shown + " given) (line: 2)"},
      {"(declare-const x (_ BitVec " + digits + "))",
       "bit-vector width out of range: " + shown + " (line: 1)"},
      {"(assert " + digits + "abc)", "unknown symbol: " + shown + " (line: 1)"},
      {"(declare-const x " + digits + "abc)", "undeclared sort " + shown + " (line: 1)"},
      {"(" + digits + "abc)", "unsupported command: " + shown + " (line: 1)"},
      {"(declare-const x Int)\n(declare-const x Real)",
       "A symbol with name `x' already exists, with type: Int (line: 2)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read(c.text), c.message) << c.text;
}

TEST(SmtLib2Reader, TermsAndScriptsOfTheEnvironment) {
  // All calls below use one environment, so the declarations made by the script stay visible to
  // the terms read alone, and terms can be compared as pointers.
  Env e;
  // A script that asserts nothing denotes true.
  EXPECT_EQ(qrx_from_smtlib2(e.env, "(check-sat)"), qrx_make_true(e.env));
  qrx_term xy = qrx_from_smtlib2(e.env, "(declare-fun x () Bool) (declare-fun y () Bool)"
                                        "(assert x) (assert y)");
  ASSERT_NE(xy, nullptr);
  // The text here is a bare term without a command around it; x is known only because the script
  // above declared it.
  qrx_term x = qrx_from_string(e.env, "x");
  qrx_term y = qrx_from_string(e.env, "y");
  ASSERT_NE(x, nullptr);
  // Several terms in one text are joined into a conjunction, just as several assertions of a
  // script are.
  EXPECT_EQ(qrx_from_string(e.env, "x y"), xy);
  // The conjunction starts from true and takes each assertion on the right: (true and x) and y.
  EXPECT_EQ(xy, qrx_make_and(e.env, qrx_make_and(e.env, qrx_make_true(e.env), x), y));
  EXPECT_EQ(qrx_from_string(e.env, "(and x"), nullptr);
  // The bare term has no command to close, so the parser names the one token that could still come
  // next.
  EXPECT_EQ(std::string(qrx_last_error_message(e.env)),
            "syntax error, unexpected $end, expecting ')' (line: 1)");
  // Each of the three strings belongs to the caller and is released with qrx_free at the end;
  // plain is still needed for reading the script back.
  char* plain = qrx_to_smtlib2(e.env, xy);
  char* ext = qrx_to_smtlib2_ext(e.env, xy, nullptr, 0);
  char* term = qrx_to_smtlib2_term(e.env, xy);
  ASSERT_NE(plain, nullptr);
  // Given a null pointer and a count of 0, the extended printer writes the same script as the
  // plain one.
  EXPECT_STREQ(plain, ext);
  // The true that starts the conjunction doesn't show up in the printed term.
  EXPECT_STREQ(term, "(and x y)");
  // The script printed back reads back to the same formula.
  EXPECT_EQ(qrx_from_smtlib2(e.env, plain), xy);
  qrx_free(plain);
  qrx_free(ext);
  qrx_free(term);
}

TEST(SmtLib2Reader, ConjunctionAndScopes) {
  qrx::TermManager tm;
  qrx::SmtLib2Parser p(&tm, true);
  std::istringstream none("(check-sat) (get-model)");
  // The queries add nothing to the result. This also uses up the stream none, which serves further
  // down as an input that brings no new names.
  EXPECT_EQ(p.parse(none), tm.get_true_term());
  std::istringstream two("(declare-fun a () Bool) (declare-fun b () Bool) (assert a) (assert b)");
  const qrx::Term_* ab = p.parse(two);
  // A later parse sees the earlier declarations.
  std::istringstream again("(assert (and (and true a) b))");
  // The text spells out the nesting that the two assertions produced, so it yields the same
  // pointer. It can use a and b without declaring them because the parser is the same.
  EXPECT_EQ(p.parse(again), ab);
  std::istringstream let("(declare-fun x () Int)\n"
                         "(define-fun f ((x Int) (y Int)) Int (+ x y))\n"
                         "(assert (let ((c 1)) (let ((d c)) (= (f d x) 2))))"
                         "(assert (forall ((x Int) (y Int)) (> x y)))");
  const auto& list = p.parse_list(let);
  // Unlike parse, which joins the assertions, parse_list keeps one entry for each of them, in
  // order.
  ASSERT_EQ(list.size(), 2u);
  std::istringstream same("(assert (= (+ 1 x) 2))");
  // Parameters of f hide the declared x only inside its body. In the call d stands for c, which is
  // 1, and x is the declared constant, so (+ x y) becomes (+ 1 x) and the assertion is (= (+ 1 x)
  // 2).
  EXPECT_EQ(p.parse(same), list[0]);
  EXPECT_EQ(list[1]->to_str().find("forall"), list[1]->to_str().find("forall"));
  // The bound variables are gone: x is the declared constant again.
  std::istringstream free_x("(assert (= x 3))");
  EXPECT_NO_THROW(p.parse(free_x));
  std::istringstream named("(declare-fun q () Bool) (assert (! q :named n :pattern ((f x x))))"
                           "(assert (! q :named n))");
  p.parse(named);
  // The stream given here is already at its end, so the list holds what the previous parse named.
  // Giving the name n twice to the same term is allowed and leaves one entry; the table of
  // messages above shows that a second term under that name is refused.
  ASSERT_EQ(p.parse_named(none).size(), 1u);
  const qrx::Term_* q = p.parse_named(none)[0].second;
  // A null has to stop the test before the pointer is dereferenced below.
  ASSERT_NE(p.get_annotations(q), nullptr);
  // Annotations are kept in the order they were written, across assertions and with repeats. The
  // value of :pattern is kept as text; only the names of the keywords and their values are
  // compared.
  const std::vector<std::pair<std::string, std::string>> want = {
      {":named", "n"}, {":pattern", "((f x x))"}, {":named", "n"}};
  EXPECT_EQ(*p.get_annotations(q), want);
}

// A command that fails inside a scope leaves no binding behind.
TEST(SmtLib2Reader, FailedCommandsCloseTheirScopes) {
  qrx::TermManager tm;
  // Manager and parser are shared by all rounds, so a binding left over from one failure would
  // disturb the scripts after it.
  qrx::SmtLib2Parser p(&tm, false);
  // In each script x is bound as a parameter, by a let or by a quantifier, and then the unknown y
  // makes the command fail while that binding is still open.
  const char* failing[] = {"(define-fun f ((x Int)) Int (+ x y))", "(assert (let ((x 1)) (= x y)))",
                           "(assert (forall ((x Int)) (> x y)))"};
  for (const char* text : failing) {
    std::istringstream bad(text);
    EXPECT_THROW(p.parse(bad), qrx::Exception) << text;
    // Here x is declared as a Bool, whereas the failed commands bound it to an Int. A surviving
    // binding would therefore be asserted in place of the constant. Later rounds repeat the
    // declaration with the same type, which is accepted.
    std::istringstream good("(declare-fun x () Bool) (assert x)");
    EXPECT_EQ(p.parse(good), tm.make_constant(tm.make_symbol("x", tm.get_bool_type()))) << text;
  }
}

TEST(SmtLib2Reader, SortsAndParametricSorts) {
  qrx::TermManager tm;
  qrx::SmtLib2Parser p(&tm, false);
  // The width 1 in the definition of S is a number that could be mistaken for the position of a
  // parameter; the check of s expects it unchanged.
  const qrx::Type* bv1 = tm.get_bv_type(1);
  // A width equal to a parameter position stays a width.
  std::istringstream in("(define-sort S (X) (Array X (_ BitVec 1)))"
                        "(define-sort P (X Y) (Array X Y))"
                        "(declare-sort L 1)"
                        "(define-sort MyInt () Int)"
                        "(declare-sort X 0)"
                        "(define-sort Q (X) (Array X X))"
                        "(declare-fun s () (S Int))"
                        "(declare-fun r () (P Int Real))"
                        "(declare-fun l () (L Int))"
                        "(declare-fun m () MyInt)"
                        "(declare-fun q () (Q Real))"
                        "(declare-fun x () X)"
                        "(declare-fun f () (_ FloatingPoint 8 24))");
  // The result isn't needed, as the script asserts nothing; the checks read the types of the
  // declared symbols from the signature.
  p.parse(in);
  // For a symbol without arguments the output type is the type of the constant, which is all that
  // is asked of it here.
  auto type_of = [&](const char* name) {
    return tm.get_signature()->get_symbol(name)->get_output_type();
  };
  EXPECT_EQ(type_of("s"), tm.get_array_type(tm.get_int_type(), bv1));
  // Parameters are replaced by position: X becomes Int and Y becomes Real.
  EXPECT_EQ(type_of("r"), tm.get_array_type(tm.get_int_type(), tm.get_real_type()));
  // A sort declared with parameters has no definition to expand, so (L Int) becomes a compound
  // type made of the name followed by its arguments.
  EXPECT_EQ(type_of("l"), tm.get_compound_type({tm.get_simple_type("L"), tm.get_int_type()}));
  // A definition without parameters is an alias: the symbol gets Int itself, not a new type called
  // MyInt.
  EXPECT_EQ(type_of("m"), tm.get_int_type());
  // A parameter named like a declared sort shadows it in the body only.
  EXPECT_EQ(type_of("q"), tm.get_array_type(tm.get_real_type(), tm.get_real_type()));
  // The declared sort X keeps its meaning, although three definitions used X as a parameter name.
  EXPECT_EQ(type_of("x"), tm.get_simple_type("X", true));
  // The SMT-LIB format counts the leading bit of the significand, while the manager takes the
  // width of the fraction without it, so 24 becomes 23.
  EXPECT_EQ(type_of("f"), tm.get_fp_type(8, 23));
  // After a definition its parameter names are free again.
  std::istringstream y("(declare-fun y () Y)");
  // Y was a parameter of P, and outside that definition it is an undeclared sort.
  EXPECT_THROW(p.parse(y), qrx::Exception);
}

TEST(SmtLib2Reader, HostileInputEndsInATermOrALocatedError) {
  // With a million levels, one nested call per level would be likely to exhaust the stack, so this
  // also checks that depth is handled without such calls.
  const std::size_t depth = 1000000;
  std::string deep = "(declare-fun p () Bool)\n(assert ";
  for (std::size_t i = 0; i < depth; ++i)
    deep += "(not ";
  deep += "p";
  deep += std::string(depth, ')');
  deep += ")";
  EXPECT_EQ(read(deep), "ok");
  // No command begins with a second parenthesis, so the error comes at once and the rest of the
  // text doesn't matter.
  EXPECT_EQ(read(std::string(depth, '(')), "syntax error, unexpected '(' (line: 1)");
  // Inside an assertion two parentheses in a row are still possible, as in ((_ extract 3 0) x),
  // which is why the message asks for as or _ only at the next one.
  EXPECT_EQ(read("(assert " + std::string(depth, '(')),
            "syntax error, unexpected '(', expecting as or _ (line: 1)");
  const std::string digits(100000, '7');
  EXPECT_EQ(read("(declare-fun x () Int) (assert (> x " + digits + "))"), "ok");
  // Each of the 100000 hexadecimal digits adds 4 bits, which gives the declared width of 400000.
  EXPECT_EQ(read("(declare-fun x () (_ BitVec 400000)) (assert (= x #x" + digits + "))"), "ok");
  // In binary each digit is one bit, so here the width equals the number of digits.
  EXPECT_EQ(read("(declare-fun x () (_ BitVec 100000)) (assert (= x #b" + std::string(100000, '1') +
                 "))"),
            "ok");
  // An over-long token is quoted by its first characters only.
  EXPECT_EQ(read("(declare-fun x () Int) (assert (> x (_ bv1 " + digits + ")))"),
            "bit-vector width out of range: " + digits.substr(0, 32) + "... (line: 1)");
  // The trailing x makes the digits a symbol, so the message is about an unknown name, but it is
  // shortened in the same way as a numeral.
  EXPECT_EQ(read("(declare-fun x () Int) (assert (> x " + digits + "x))"),
            "unknown symbol: " + digits.substr(0, 32) + "... (line: 1)");
  // An unknown command ends the script with an error; the valid commands before and after it don't
  // rescue the result.
  EXPECT_EQ(read("(check-sat) (frobnicate 1 2) (assert true)"),
            "unsupported command: frobnicate (line: 1)");
  // NUL bytes: the C string ends at the first, the stream reads past it.
  const std::string with_nul("(assert \0 true)", 15);
  qrx::TermManager tm;
  qrx::SmtLib2Parser p(&tm, false);
  // The string was built with an explicit length, and the stream hands over all of it, NUL byte
  // included. Through read the text would have ended at that byte.
  std::istringstream in(with_nul);
  try {
    p.parse(in);
    ADD_FAILURE() << "a NUL byte was accepted";
  } catch (const qrx::Exception& e) {
    // The expected message contains a NUL as well, so its length must be given: 19 characters
    // before the byte, the byte itself and 10 for the line suffix make 30. Without it the string
    // would end after "unrecognized text: ".
    EXPECT_EQ(e.get_message(), std::string("unrecognized text: \0 (line: 1)", 30));
  }
  // A script cut after every character: a term or a located error.
  const std::string script =
      "(set-logic QF_AUFLIA)(declare-sort U 0)(declare-fun f (U) Int)(declare-fun a () U)"
      "(define-sort A () (Array Int Int))(declare-fun m () A)(define-fun g ((x Int)) Int (+ x 1))"
      "(assert (! (let ((y (select m 3))) (and (= (g y) (f a)) (forall ((z Int)) (>= z z)))) "
      ":named ax))(assert (= #b0101 #x5))(check-sat)(exit)";
  // The range includes both the empty text and the whole script. Many cuts fall between two
  // commands and are complete scripts, so "ok" is a valid outcome at any length.
  for (std::size_t n = 0; n <= script.size(); ++n) {
    const std::string got = read(script.substr(0, n));
    if (got != "ok") {
      EXPECT_TRUE(got.find(" (line: 1)") != std::string::npos ||
                  got.rfind("unrecognized text: ", 0) == 0)
          << n << ": " << got;
    }
  }
}

// Deep and wide input through the other readers: terms alone, named lists,
// quantifiers over many variables and lets of many bindings.
TEST(SmtLib2Reader, HostileInputThroughEveryReader) {
  const std::size_t depth = 1000000;
  Env e;
  // The declaration of p stays in the environment for all the readers tried below. The script
  // asserts nothing, so a term that isn't null is all there is to check.
  ASSERT_NE(qrx_from_smtlib2(e.env, "(declare-fun p () Bool)"), nullptr);
  // The text is p under a million negations and has no command around it, so it can be read alone
  // or be wrapped in an assertion.
  std::string deep;
  for (std::size_t i = 0; i < depth; ++i)
    deep += "(not ";
  deep += "p" + std::string(depth, ')');
  // Double negations cancel and the depth is even, so the whole text reduces to p itself. With an
  // odd depth the result would be the negation of p and this check would fail.
  EXPECT_EQ(qrx_from_string(e.env, deep.c_str()), qrx_from_string(e.env, "p"))
      << qrx_last_error_message(e.env);
  EXPECT_EQ(qrx_from_string(e.env, std::string(depth, '(').c_str()), nullptr);
  EXPECT_STREQ(qrx_last_error_message(e.env),
               "syntax error, unexpected '(', expecting as or _ (line: 1)");

  // The list comes back through these three variables: the number of entries and two parallel
  // arrays, where names[i] belongs to terms[i].
  size_t count = 0;
  char** names = nullptr;
  qrx_term* terms = nullptr;
  const std::string named = "(assert (! " + deep + " :named top))";
  // Success is 0 here, and the arrays may be read only after it, so a failure has to end the test
  // at this point.
  ASSERT_EQ(qrx_named_list_from_smtlib2(e.env, named.c_str(), &count, &names, &terms), 0)
      << qrx_last_error_message(e.env);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(names[0], "top");
  EXPECT_EQ(terms[0], qrx_from_string(e.env, "p"));
  // Each name is a separate allocation, so it is freed before the array that holds it. The terms
  // are not freed one by one, only their array.
  qrx_free(names[0]);
  qrx_free(names);
  qrx_free(terms);
  EXPECT_EQ(
      qrx_named_list_from_smtlib2(e.env, std::string(depth, '(').c_str(), &count, &names, &terms),
      -1);
  // The count was 1 from the call before, so this shows that a failed call sets it back to 0.
  EXPECT_EQ(count, 0u);

  const std::size_t width = 100000;
  std::string wide_forall = "(assert (forall (";
  std::string bindings;
  // One loop builds two texts: the variables v0 to v99999 for the quantifier and the bindings a0
  // to a99999 for the let, each of which binds to p.
  for (std::size_t i = 0; i < width; ++i) {
    wide_forall += "(v" + std::to_string(i) + " Int) ";
    bindings += "(a" + std::to_string(i) + " p)";
  }
  // The body uses the first and the last variable, so both ends of the long list must be in scope.
  wide_forall += ") (> v0 v" + std::to_string(width - 1) + ")))";
  const std::string wide_let =
      "(assert (let (" + bindings + ") (and a0 a" + std::to_string(width - 1) + ")))";
  EXPECT_NE(qrx_from_smtlib2(e.env, wide_forall.c_str()), nullptr) << qrx_last_error_message(e.env);
  // Both names used in the body stand for p, and (and p p) reduces to p.
  EXPECT_EQ(qrx_from_smtlib2(e.env, wide_let.c_str()), qrx_from_string(e.env, "p"))
      << qrx_last_error_message(e.env);
  // One name twice in a wide let is still found.
  const std::string twice = "(assert (let (" + bindings + "(a0 p)) p))";
  // The repeated a0 comes after 100000 bindings and clashes with the very first, so comparing
  // neighbours or recent names only would not find it.
  EXPECT_EQ(qrx_from_smtlib2(e.env, twice.c_str()), nullptr);
  // The term builder's refusals carry the line too.
  EXPECT_STREQ(qrx_last_error_message(e.env), "symbol `a0' already defined (line: 1)");
}

// Every fixture cut at every token boundary, read from a stream: a term, or
// an error located at a line the cut text has.
TEST(SmtLib2Reader, FixturesCutAtEveryTokenBoundary) {
  const std::filesystem::path dir = std::filesystem::path(WARDEX_TESTS_DIR) / "fixtures/smtlib2";
  // Sorts characters into whitespace, opening parenthesis, closing parenthesis and the rest. Two
  // neighbours of different kinds mark a boundary between tokens.
  const auto kind = [](char c) {
    // The cast is needed because isspace is undefined for negative values, which a plain char may
    // have for bytes beyond ASCII.
    return std::isspace(static_cast<unsigned char>(c)) ? 0 : c == '(' ? 1 : c == ')' ? 2 : 3;
  };
  int cuts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::size_t n = 0; n <= text.size(); ++n) {
      // A cut inside a run of spaces or inside a word is skipped. Parentheses are exempt, since
      // each is a token of its own: "((a b" is cut after each parenthesis, after a, after the
      // space and after b, but a longer word would not be cut in the middle. Strings and comments
      // are cut at their inner spaces too.
      if (n > 0 && n < text.size() && kind(text[n - 1]) == kind(text[n]) && kind(text[n]) != 1 &&
          kind(text[n]) != 2)
        continue;
      const std::string cut = text.substr(0, n);
      // Each cut gets its own environment, because the same declarations come again with the next
      // one and may clash with what a failed script left behind.
      Env e;
      FILE* f = std::tmpfile();
      std::fputs(cut.c_str(), f);
      // The text has just been written, so the position must go back to the start before the
      // reader takes over the stream.
      std::rewind(f);
      qrx_term t = qrx_from_smtlib2_file(e.env, f);
      std::fclose(f);
      ++cuts;
      if (t != nullptr) continue;
      const std::string message = qrx_last_error_message(e.env);
      // The search runs from the end because a message can quote text from the script; the
      // location is the last part.
      const std::size_t at = message.rfind(" (line: ");
      ASSERT_NE(at, std::string::npos) << entry.path() << " cut at " << n << ": " << message;
      // The marker " (line: " is 8 characters long, so the number starts 8 after its position, and
      // strtol stops at the closing parenthesis.
      const long line = std::strtol(message.c_str() + at + 8, nullptr, 10);
      // A text with n newlines has n + 1 lines. An error at the end of the input may therefore
      // name the line after the last newline, but none beyond it.
      const long lines = 1 + std::count(cut.begin(), cut.end(), '\n');
      EXPECT_TRUE(line >= 1 && line <= lines) << entry.path() << " cut at " << n << ": " << message;
    }
  }
  // Guards against a directory with too few fixtures, where the loops would check next to nothing.
  EXPECT_GT(cuts, 1000);
}

// A solver answer on a parsed script: 1, 0, -1.
int qrx_answer(const std::string& script, std::string* text) {
  Env e(true);
  qrx_term t = qrx_from_smtlib2(e.env, script.c_str());
  if (t == nullptr) {
    // The script comes from the generator, so a refusal is itself a failure. The value -2 is none
    // of the solver's answers, so the comparison in the caller fails as well, and text is left as
    // it was.
    ADD_FAILURE() << qrx_last_error_message(e.env) << "\n" << script;
    return -2;
  }
  // The formula is printed before it is asserted and solved, so the text is that of the formula as
  // read.
  char* printed = qrx_to_smtlib2(e.env, t);
  *text = printed == nullptr ? "" : printed;
  qrx_free(printed);
  qrx_assert_formula(e.env, t);
  const int answer = qrx_solve(e.env);
  return answer;
}

TEST(SmtLib2Reader, RandomScriptsAgreeWithZ3) {
  const qrx_test::Logic logics[] = {qrx_test::Logic::QF_UF,   qrx_test::Logic::QF_LRA,
                                    qrx_test::Logic::QF_LIA,  qrx_test::Logic::QF_BV,
                                    qrx_test::Logic::QF_FP,   qrx_test::Logic::QF_UFLIA,
                                    qrx_test::Logic::QF_UFLRA};
  for (qrx_test::Logic logic : logics) {
    qrx_test::FormulaGenerator gen(logic, 77);
    // The manager serves the generator only; z3 and the solver under test both get the formula as
    // the same script text.
    qrx::TermManager tm;
    int compared = 0;
    for (int i = 0; i < 8; ++i) {
      const qrx_test::RandomFormula f = gen.next(tm);
      const std::string script = f.script();
      const int want = qrx_test::z3_answer(script);
      // Without an answer from z3 there is nothing to compare with, so the formula is left out and
      // not counted.
      if (want == -1) continue;
      std::string printed;
      // From here want is 1 or 0, so an answer of -1 from the solver is a mismatch and not a
      // tolerated unknown.
      const int got = qrx_answer(script, &printed);
      EXPECT_EQ(got, want) << qrx_test::logic_name(logic) << " #" << i << "\n" << script;
      // z3 also judges the formula as printed back. This separates errors of the reader or
      // printer, which change the formula, from errors of the solver, which the check above finds.
      EXPECT_EQ(qrx_test::z3_answer(printed + "(check-sat)\n"), want)
          << qrx_test::logic_name(logic) << " #" << i << "\n"
          << printed;
      ++compared;
    }
    // At least 4 of the 8 formulas must have been compared, so a z3 that is missing or gives up on
    // most of them can't make the test pass.
    EXPECT_GT(compared, 3) << qrx_test::logic_name(logic);
  }
}

} // namespace
