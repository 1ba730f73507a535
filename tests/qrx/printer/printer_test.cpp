// The SMT-LIB printers: names, sorts and numerals of both dialects in every
// number format, documents with let and define-fun definitions, compact
// atoms with shared subterms bound, and the walks' depth and sharing.
#include "qrx/printer/SmtLib2TermPrinter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using qrx::QNumber;
using qrx::SmtLib2TermPrinter;
using qrx::SmtLibTermPrinter;
using qrx::Term_;

// googletest builds a new fixture object for every test, so each test starts with its own term
// manager and default settings, and a name such as "x" can have another type elsewhere. Printers
// receive the address of config.printer, so a test that changes it does so before constructing the
// printer that is meant to see the change.
struct PrinterTest : ::testing::Test {
  qrx::TermManager tm;
  qrx::Configuration config;

  const Term_* var(const std::string& name, const qrx::Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  }
  const Term_* num(int n) { return tm.make_number(QNumber(n)); }
  // Labels are the prefix followed by the term's id. Expected texts are therefore assembled from
  // the id of the actual term, which keeps them independent of how many terms were created before
  // it.
  std::string id(const Term_* t) { return std::to_string(t->get_id()); }
  // Builds a new printer for each call, so the text depends on the term and the flags and not on
  // anything printed earlier.
  std::string atom(const Term_* t, bool share, bool v1 = false) {
    SmtLibTermPrinter p(v1, &tm, &config.printer, "", "");
    std::ostringstream out;
    p.print_atom(out, t, share);
    return out.str();
  }
};

TEST_F(PrinterTest, NumeralsInEveryFormat) {
  const Term_* ten = tm.make_bv_number(10, 8);
  const Term_* six = tm.make_bv_number(5, 6);
  // 1065353216 is 127 * 2^23: sign 0, exponent field 01111111 and a zero fraction, which is the
  // value 1. The widths given here are 8 exponent and 23 fraction bits; the printed sort says 24
  // because SMT-LIB counts the hidden bit too.
  const Term_* one = tm.make_fp_bits_number(QNumber(1065353216L), 8, 23);
  struct Case {
    int bv_format, fp_format;
    bool settings;
    std::string ten, six, one;
  };
  // Hexadecimal needs a width divisible by four: under format 2 the 8-bit ten becomes #x0a, while
  // the 6-bit five falls back to #b000101. The last row passes no settings, so its zeros are not
  // consulted and the binary forms of formats 1 and 1 appear.
  const Case cases[] = {
      {0, 1, true, "(_ bv10 8)", "(_ bv5 6)", "(fp #b0 #b01111111 #b00000000000000000000000)"},
      {1, 1, true, "#b00001010", "#b000101", "(fp #b0 #b01111111 #b00000000000000000000000)"},
      {2, 0, true, "#x0a", "#b000101", "((_ to_fp 8 24) (_ bv1065353216 32))"},
      {0, 2, true, "(_ bv10 8)", "(_ bv5 6)", "((_ to_fp 8 24) RNE 1)"},
      {0, 0, false, "#b00001010", "#b000101", "(fp #b0 #b01111111 #b00000000000000000000000)"},
  };
  for (const Case& c : cases) {
    config.printer.bv_number_format = c.bv_format;
    config.printer.fp_number_format = c.fp_format;
    // The printer is made after the formats are set and once per row, so no text produced under an
    // earlier row's format can be reused.
    SmtLibTermPrinter p(false, &tm, c.settings ? &config.printer : nullptr, "", "");
    EXPECT_EQ(p.to_smtlib(ten->get_symbol()), c.ten);
    EXPECT_EQ(p.to_smtlib(six->get_symbol()), c.six);
    EXPECT_EQ(p.to_smtlib(one->get_symbol()), c.one);
  }
  SmtLibTermPrinter v2(false, &tm, nullptr, "", "");
  EXPECT_EQ(v2.to_smtlib(tm.make_fp_minus_inf(8, 23)->get_symbol()), "(_ -oo 8 24)");
  EXPECT_EQ(v2.to_smtlib(tm.make_fp_nan(5, 10)->get_symbol()), "(_ NaN 5 11)");
  SmtLibTermPrinter v1(true, &tm, nullptr, "", "");
  EXPECT_EQ(v1.to_smtlib(ten->get_symbol()), "bv10[8]");
  // Version 1 has no form for a floating-point literal, so the request must throw instead of
  // yielding some text.
  EXPECT_THROW(v1.to_smtlib(one->get_symbol()), qrx::TermPrinter::error);
  QNumber q = QNumber(-3) / QNumber(4);
  QNumber q1 = q;
  // The sign goes outside the quotient, leaving two positive numerals: -3/4 is (- (/ 3 4)), with ~
  // as the minus of version 1.
  EXPECT_EQ(v2.to_smtlib(q), "(- (/ 3 4))");
  EXPECT_EQ(v1.to_smtlib(q1), "(~ (/ 3 4))");
}

TEST_F(PrinterTest, NamesAndSortsOfBothVersions) {
  SmtLibTermPrinter v1(true, &tm, &config.printer, "", "");
  SmtLibTermPrinter v2(false, &tm, &config.printer, "", "");
  struct Case {
    std::string name, v1, v2;
  };
  // Version 1 has no quoting here, so a character it can't use becomes _h, its decimal code and _:
  // a space (32) gives x_h32_y and a bar (124) gives a_h124_b. A leading digit gets an underscore
  // in front. Version 2 puts the name between bars and escapes an inner bar with a backslash; a
  // plain name stays as it is in both.
  for (const Case& c : {Case{"x y", "x_h32_y", "|x y|"}, Case{"2x", "_2x", "|2x|"},
                        Case{"a|b", "a_h124_b", "|a\\|b|"}, Case{"ok.name", "ok.name", "ok.name"},
                        Case{"", "_", ""}}) {
    EXPECT_EQ(v1.to_smtlib(c.name), c.v1) << c.name;
    EXPECT_EQ(v2.to_smtlib(c.name), c.v2) << c.name;
  }
  const Term_* p = var("p", tm.get_bool_type());
  const Term_* iff = tm.make_iff(p, var("q", tm.get_bool_type()));
  EXPECT_EQ(v1.to_smtlib(iff->get_symbol()), "iff");
  EXPECT_EQ(v2.to_smtlib(iff->get_symbol()), "=");
  // Sort names declared by the user are quoted even when they are simple symbols, unlike the
  // function name ok.name above.
  EXPECT_EQ(v2.to_smtlib(tm.get_simple_type("S")), "|S|");
  EXPECT_EQ(v2.to_smtlib(tm.get_array_type(tm.get_int_type(), tm.get_bv_type(4))),
            "(Array Int (_ BitVec 4))");
  // Version 1 array sorts carry just the two widths, index first and element second.
  EXPECT_EQ(v1.to_smtlib(tm.get_array_type(tm.get_bv_type(3), tm.get_bv_type(4))), "Array[3:4]");
  EXPECT_EQ(v2.to_smtlib(tm.get_fp_type(11, 52)), "(_ FloatingPoint 11 53)");
  // Bool is not a sort that version 1 can write; a predicate is declared there by its argument
  // sorts alone, without a result.
  EXPECT_THROW(v1.to_smtlib(tm.get_bool_type()), qrx::TermPrinter::error);
  const Term_* x = var("x", tm.get_bv_type(8));
  EXPECT_EQ(v2.to_smtlib(tm.make_bv_extract(5, 2, x)->get_symbol()), "(_ extract 5 2)");
  EXPECT_EQ(v1.to_smtlib(tm.make_bv_zero_extend(3, x)->get_symbol()), "zero_extend[3]");
  const Term_* f = var("f", tm.get_fp_type(8, 23));
  const Term_* neg = tm.make_fp_neg(f);
  EXPECT_EQ(v2.to_smtlib(neg->get_symbol()), "fp.neg");
  // A failing name is not stored: the second request fails the same way.
  for (int i = 0; i < 2; ++i)
    EXPECT_THROW(v1.to_smtlib(neg->get_symbol()), qrx::TermPrinter::error);
}

TEST_F(PrinterTest, EnumerationsAndDeclarations) {
  const qrx::Type* color = tm.get_enum_type("Color", {"red", "green"});
  const Term_* c = var("c", color);
  // The values of an enumeration are already symbols of the signature once the type exists, so
  // "red" is looked up and not made anew.
  const Term_* f = tm.make_equal(c, tm.make_constant(tm.get_signature()->get_symbol("red")));
  SmtLibTermPrinter v2(false, &tm, &config.printer, "", "");
  std::ostringstream out;
  v2.print_formula(out, f);
  EXPECT_NE(out.str().find("(declare-datatypes ((|Color| 0)) (((|red|) (|green|))))\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("(declare-fun c () |Color|)\n"), std::string::npos);
  SmtLibTermPrinter v1(true, &tm, &config.printer, "", "");
  std::ostringstream out1;
  EXPECT_THROW(v1.print_formula(out1, f), qrx::TermPrinter::error);

  // Version 1 declarations of predicates, functions and sorts.
  const qrx::Type* i = tm.get_int_type();
  const qrx::Type* s = tm.get_simple_type("S");
  const Term_* g = tm.make_uninterpreted_function(
      tm.make_symbol("g", tm.get_function_type({i, i}, i)), {num(1), var("y", i)});
  const Term_* q = tm.make_uninterpreted_function(
      tm.make_symbol("q", tm.get_function_type({i, i}, tm.get_bool_type())), {g, g});
  const Term_* h = tm.make_equal(var("u", s), var("v", s));
  std::ostringstream out2;
  v1.print_formula(out2, tm.make_and(q, h));
  // A function entry lists its argument sorts and then its result, so the constant u is simply (u
  // S). A predicate entry ends after its arguments, with a space following each sort, hence the
  // blank before the bracket in "q Int Int )".
  for (const char* line : {":extrasorts (S)\n", ":extrafuns ((g Int Int Int))\n",
                           ":extrapreds ((q Int Int ))\n", ":extrafuns ((u S))\n"})
    EXPECT_NE(out2.str().find(line), std::string::npos) << line << out2.str();
}

TEST_F(PrinterTest, DocumentsWithLetAndDefineFun) {
  const Term_* x = var("x", tm.get_int_type());
  const Term_* sum = tm.make_plus(x, num(1));
  const Term_* f = tm.make_leq(sum, num(5));
  const std::string a = id(sum), b = id(f);
  // Operands are bound before the terms that use them, since the definition of f mentions the
  // label of sum. The constant x and the numerals get no label and are written in place.
  const std::string bindings =
      "(let ((.def_" + a + " (+ x 1)))\n(let ((.def_" + b + " (<= .def_" + a + " 5)))\n";
  SmtLibTermPrinter v2(false, &tm, &config.printer, "QF_LIA", "sat");
  std::ostringstream doc;
  v2.print_formula(doc, f);
  // The three closing brackets end the two lets and the assert; print_term below writes the same
  // bindings and needs two.
  EXPECT_EQ(doc.str(), "(set-logic QF_LIA)\n(set-info :status sat)\n"
                       "(set-info :source |printed by Quorix|)\n(declare-fun x () Int)\n"
                       "(assert\n" +
                           bindings + ".def_" + b + "\n)))\n");
  std::ostringstream lines, flat;
  v2.print_term(lines, f, true);
  // The last argument chooses the layout: true ends every binding with a newline, false puts a
  // single space there.
  v2.print_term(flat, f, false);
  EXPECT_EQ(lines.str(), bindings + ".def_" + b + "\n))");
  EXPECT_EQ(flat.str(), "(let ((.def_" + a + " (+ x 1))) (let ((.def_" + b + " (<= .def_" + a +
                            " 5))) .def_" + b + "))");

  // The fifth argument switches documents to define-fun. Each definition is then a command of its
  // own and the assert holds nothing but a label.
  SmtLib2TermPrinter defs(&tm, &config.printer, "", "", true, nullptr);
  std::ostringstream d;
  defs.print_formula(d, f);
  EXPECT_EQ(d.str(), "(set-info :source |printed by Quorix|)\n(declare-fun x () Int)\n"
                     "(define-fun .def_" +
                         a + " () Int (+ x 1))\n(define-fun .def_" + b + " () Bool (<= .def_" + a +
                         " 5))\n(assert .def_" + b + ")\n");
  // print_term still binds with let.
  std::ostringstream t;
  defs.print_term(t, f, false);
  EXPECT_EQ(t.str(), flat.str());

  // Version 1: formulas by flet under $, terms by let under ?; prefix setting.
  SmtLibTermPrinter v1(true, &tm, nullptr, "", "");
  std::ostringstream d1;
  v1.print_term(d1, f, false);
  EXPECT_EQ(d1.str(), "(let (?def_" + a + " (+ x 1)) (flet ($def_" + b + " (<= ?def_" + a +
                          " 5)) $def_" + b + "))");
  config.printer.defines_prefix = "t";
  // This takes the very name that f would get as its label. If f had id 7, "t7" would now be a
  // symbol, so the label becomes "t7_"; sum keeps its plain label because nothing collides with
  // it.
  tm.make_symbol("t" + b, tm.get_int_type());
  SmtLibTermPrinter named(false, &tm, &config.printer, "", "");
  std::ostringstream d2;
  named.print_term(d2, f, false);
  EXPECT_EQ(d2.str(),
            "(let ((t" + a + " (+ x 1))) (let ((t" + b + "_ (<= t" + a + " 5))) t" + b + "_))");
}

TEST_F(PrinterTest, AnnotatedListsAndTracedTerms) {
  const Term_* x = var("x", tm.get_int_type());
  const Term_* shared = tm.make_plus(x, num(1));
  const Term_* f = tm.make_leq(shared, num(5));
  const Term_* g = tm.make_leq(num(0), shared);
  SmtLib2TermPrinter::Annotations notes;
  // Annotations are keyed by the term itself and are written around its definition, so {"named",
  // "a"} on f turns the body into (! ... :named a).
  notes[f] = {{"named", "a"}};
  notes[g] = {{"named", "b"}};
  SmtLib2TermPrinter p(&tm, &config.printer, "", "", true, &notes);
  std::ostringstream out;
  p.print_terms(out, {f, g});
  const std::string text = out.str();
  EXPECT_NE(text.find("(define-fun .def_" + id(f) + " () Bool (! (<= .def_" + id(shared) +
                      " 5) :named a))\n"),
            std::string::npos)
      << text;
  // The first and the last occurrence coincide, so the sum used by both listed terms is written
  // once for the whole list.
  EXPECT_EQ(text.find("(+ x 1)"), text.rfind("(+ x 1)"));
  // The final 14 characters, newline included, are a trivial assertion: the listed terms are
  // defined but not asserted.
  EXPECT_EQ(text.substr(text.size() - 14), "(assert true)\n");

  SmtLib2TermPrinter tracer(&tm, &config.printer, "", "", true, nullptr);
  std::ostringstream t1, t2;
  tracer.apitracer_print_term(t1, f, "");
  // The tracer remembers what it has defined. The first call wrote the definition of the shared
  // sum, so this one defines just g and refers to the sum by its label; the calls must go to the
  // same printer and output in this order.
  tracer.apitracer_print_term(t2, g, ":interpolation-group .g1");
  EXPECT_NE(t1.str().find("(+ x 1)"), std::string::npos);
  EXPECT_EQ(t2.str(), "(define-fun .def_" + id(g) + " () Bool (<= 0 .def_" + id(shared) +
                          "))\n(assert (! .def_" + id(g) + " :interpolation-group .g1))\n");
  SmtLib2TermPrinter lets(&tm, &config.printer, "", "", false, nullptr);
  std::ostringstream t3;
  // With let there is nothing to carry from call to call: the bindings are written in full inside
  // the assert, and the annotation encloses the whole let.
  lets.apitracer_print_term(t3, g, ":interpolation-group .g1");
  EXPECT_EQ(t3.str(), "(assert (! (let ((.def_" + id(shared) + " (+ x 1)))\n(let ((.def_" + id(g) +
                          " (<= 0 .def_" + id(shared) + ")))\n.def_" + id(g) +
                          ")) :interpolation-group .g1))\n");
}

TEST_F(PrinterTest, Quantifiers) {
  const qrx::Type* i = tm.get_int_type();
  const Term_* v = tm.make_named_variable("x", i);
  const Term_* y = var("y", i);
  // The sum mentions the bound x and the free y, so its meaning depends on the quantifier. It is
  // written as an operand five times below, enough for print_atom to bind it.
  const Term_* sum = tm.make_plus(v, y);
  const Term_* body = tm.make_and(tm.make_leq(sum, num(3)), tm.make_leq(num(0), sum));
  const Term_* body2 = tm.make_and(body, tm.make_leq(sum, sum));
  const Term_* q = tm.make_forall(v, tm.make_and(body2, tm.make_leq(y, sum)));
  // Defines over the free variable, applied to it.
  SmtLib2TermPrinter defs(&tm, &config.printer, "", "", true, nullptr);
  std::ostringstream d;
  defs.print_formula(d, q);
  // x becomes a parameter of the definition because a define-fun stands outside the quantifier. y
  // is a declared constant and needs no parameter.
  EXPECT_NE(d.str().find("(define-fun .def_" + id(sum) + " ((x Int)) Int (+ x y))"),
            std::string::npos)
      << d.str();
  EXPECT_NE(d.str().find("(forall ((x Int)) (.def_"), std::string::npos);
  SmtLib2TermPrinter lets(&tm, &config.printer, "", "", false, nullptr);
  std::ostringstream l;
  // A document with let puts its bindings around the asserted formula, where x is not in scope, so
  // this formula is refused.
  EXPECT_THROW(lets.print_formula(l, q), qrx::TermPrinter::error);
  // The same printer still writes the atom, binding inside the quantifier.
  std::ostringstream la;
  lets.print_atom(la, q, true);
  EXPECT_EQ(la.str(), atom(q, true));
  // print_atom binds a shared subterm over x inside the quantifier.
  EXPECT_EQ(atom(q, true).rfind("(forall ((x Int)) (let ((.def_" + id(sum) + " (+ x y))) ", 0), 0)
      << atom(q, true);
}

TEST_F(PrinterTest, AtomsBindWhatIsShared) {
  const qrx::Type* i = tm.get_int_type();
  const Term_* fx = tm.make_uninterpreted_function(
      tm.make_symbol("f", tm.get_function_type({i}, i)), {var("x", i)});
  const Term_* a = tm.make_and(tm.make_equal(fx, num(1)), tm.make_leq(fx, num(2)));
  EXPECT_EQ(atom(a, false), "(and (= (f x) 1) (<= (f x) 2))");
  // An application of an uninterpreted function is bound from its second use, sooner than the sum
  // below.
  EXPECT_EQ(atom(a, true), "(let ((.def_" + id(fx) + " (f x))) (and (= .def_" + id(fx) +
                               " 1) (<= .def_" + id(fx) + " 2)))");
  // A sum is repeated inline up to three uses and bound from four on.
  const Term_* s = tm.make_plus(var("y", i), num(1));
  const Term_* two = tm.make_and(tm.make_leq(s, num(1)), tm.make_leq(num(0), s));
  EXPECT_EQ(atom(two, true), "(and (<= (+ y 1) 1) (<= 0 (+ y 1)))");
  // The conjunction reuses two, so s is used twice there and twice in the new part, which reaches
  // the limit of four.
  const Term_* four = tm.make_and(two, tm.make_and(tm.make_leq(s, num(7)), tm.make_leq(num(3), s)));
  EXPECT_EQ(atom(four, true).rfind("(let ((.def_" + id(s) + " (+ y 1))) ", 0), 0);
  // Integers at rational positions.
  const Term_* r = var("r", tm.get_real_type());
  const Term_* mixed = tm.make_leq(r, var("n", i));
  // Version 2 makes the conversion of n explicit because the other side is real; version 1 writes
  // the bare name.
  EXPECT_EQ(atom(mixed, false), "(<= r (to_real n))");
  EXPECT_EQ(atom(mixed, false, true), "(<= r n)");
  // The flags come back after an error.
  const Term_* fp = tm.make_fp_isnan(var("z", tm.get_fp_type(8, 23)));
  SmtLibTermPrinter v1(true, &tm, &config.printer, "", "");
  std::ostringstream out;
  // Both calls must fail on the floating-point predicate, and the same printer must then still
  // write a complete document for another formula.
  EXPECT_THROW(v1.print_atom(out, fp, false), qrx::TermPrinter::error);
  EXPECT_THROW(v1.print_term(out, fp, false), qrx::TermPrinter::error);
  std::ostringstream doc;
  v1.print_formula(doc, mixed);
  EXPECT_EQ(doc.str().rfind("(benchmark unnamed\n", 0), 0) << doc.str();
}

TEST_F(PrinterTest, DeepAndSharedTermsPrintInLinearSpace) {
  const qrx::Type* i = tm.get_int_type();
  const qrx::Symbol* g = tm.make_symbol("g", tm.get_function_type({i, i}, i));
  // 10^5 nested applications: no recursion along the depth.
  const Term_* deep = var("x", i);
  for (int k = 0; k < 100000; ++k)
    deep = tm.make_uninterpreted_function(g, {deep, num(k % 3)});
  const Term_* f = tm.make_leq(deep, num(0));
  std::ostringstream a, d;
  SmtLibTermPrinter(false, &tm, &config.printer, "", "").print_atom(a, f, false);
  EXPECT_GT(a.str().size(), 100000u);
  SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr).print_formula(d, f);
  EXPECT_NE(d.str().find("(assert .def_" + id(f) + ")\n"), std::string::npos);
  // A term shared along 10^4 levels (2^10000 paths) is defined once per level.
  const Term_* shared = var("y", i);
  for (int k = 0; k < 10000; ++k)
    shared = tm.make_uninterpreted_function(g, {shared, shared});
  std::ostringstream s, t;
  SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr)
      .print_formula(s, tm.make_leq(shared, num(0)));
  // With six-digit ids a line such as (define-fun .def_210000 () Int (g .def_209999 .def_209999))
  // takes about 60 characters, so 80 per level leaves room for the header, while any repeated
  // expansion would exceed it.
  EXPECT_LT(s.str().size(), 10000u * 80);
  // Sharing has to be on here: without it each level would be written out twice, which is 2^10000
  // copies of y.
  SmtLibTermPrinter(false, &tm, &config.printer, "", "").print_atom(t, shared, true);
  EXPECT_LT(t.str().size(), 10000u * 80);
}

} // namespace
