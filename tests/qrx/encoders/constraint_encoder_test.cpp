// The constraint encoder: side constraints of term if-then-else and of the
// arithmetic operators, abstraction for interpolation, the if-then-else
// simplifications before encoding, and the encoder's tables across calls.
#include "qrx/encoders/ArithEncoders.h"
#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/encoders/TermIteEncoder.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/simplification/simplifier_env.h"
#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qrx::ConstraintEncoder;
using qrx::Term_;

// Shared variables and short names for the term makers. The tests compare terms by pointer: two
// terms built separately with the same operands come out as the same term, so an expected formula
// must repeat the exact nesting and operand order the encoder uses.
struct ConstraintEncoderTest : qrx_test::TermManagerTest {
  qrx::RewriteStack stack;
  const Term_* c = var("c", Bool);
  const Term_* p = var("p", Bool);
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* z = var("z", Int);
  const Term_* a = var("a", Real);
  const Term_* b = var("b", Real);
  const Term_* num(int n) { return tm.make_number(n); }
  const Term_* leq(const Term_* l, const Term_* r) { return tm.make_leq(l, r); }
  const Term_* eq(const Term_* l, const Term_* r) { return tm.make_equal(l, r); }
  const Term_* lor(const Term_* l, const Term_* r) { return tm.make_or(l, r); }
  const Term_* lnot(const Term_* l) { return tm.make_not(l); }
  // Runs one encoder function on its own, without the ConstraintEncoder around it, and returns the
  // side constraints in the order they were appended. Its return value goes to kept, and out must
  // stay null, meaning that it offered no replacement for t. New constants land in added, or in a
  // set dropped on return when the caller passes none.
  std::vector<const Term_*> sides(ConstraintEncoder::enc_fun& e, const Term_* t, bool* kept,
                                  ConstraintEncoder::TermSet* added = nullptr) {
    std::vector<const Term_*> side;
    ConstraintEncoder::TermSet own;
    const Term_* out = nullptr;
    *kept = e(tm, t, out, side, added != nullptr ? *added : own);
    EXPECT_EQ(out, nullptr);
    return side;
  }
};

TEST_F(ConstraintEncoderTest, IteTermsGetTwoSideConstraints) {
  ConstraintEncoder enc(tm, {}, &stack);
  const Term_* plain = tm.make_and(leq(x, y), p);
  EXPECT_EQ(enc(plain), plain);
  EXPECT_EQ(stack.size(), 0U);
  const Term_* t = tm.make_term_ite(c, x, y);
  const Term_* f = leq(t, z);
  // The term t stays in place and is defined by two implications written as clauses: c gives t =
  // x, and its negation gives t = y. They are conjoined after the formula one at a time, hence the
  // left-nested conjunctions.
  EXPECT_EQ(enc(f), tm.make_and(tm.make_and(f, lor(lnot(c), eq(t, x))), lor(c, eq(t, y))));
  EXPECT_EQ(stack.size(), 0U) << "nothing was replaced";
  EXPECT_EQ(enc(f), tm.make_and(tm.make_and(f, lor(lnot(c), eq(t, x))), lor(c, eq(t, y))))
      << "a second call encodes again";
  const Term_* q = tm.make_divide(a, b);
  // The same quotient q sits in both atoms, so a walk that forgot what it had visited would append
  // its two constraints twice and the pointer comparison below would fail. The second constraint
  // also fixes the default setting: a division by zero has the value zero.
  const Term_* twice = tm.make_and(leq(q, num(1)), leq(num(0), q));
  const Term_* g = enc(twice);
  const Term_* once =
      tm.make_and(tm.make_and(twice, lor(eq(b, num(0)), eq(tm.make_times(b, q), a))),
                  lor(lnot(eq(b, num(0))), eq(q, num(0))));
  EXPECT_EQ(g, once) << "a division met twice is encoded once";
}

TEST_F(ConstraintEncoderTest, AbstractionNamesTheGroup) {
  qrx::itp::AtomClassifier classifier;
  classifier.current_group = 2;
  ConstraintEncoder::config cfg;
  cfg.interpolation_ite_elimination = true;
  for (bool with_classifier : {true, false}) {
    // Each round needs its own stack, because the check below expects exactly one recorded
    // replacement.
    qrx::RewriteStack own;
    ConstraintEncoder enc(tm, cfg, &own);
    if (with_classifier) enc.set_classifier(&classifier);
    const Term_* t = tm.make_term_ite(c, x, y);
    // The name is built from the id of the replaced term, plus "@" and the current group when a
    // classifier is set. Both rounds build the same t, so their constants differ just by the "@2"
    // suffix.
    const std::string name =
        ".constr" + std::to_string(t->get_id()) + (with_classifier ? "@2" : "");
    const Term_* k = tm.make_constant(tm.make_symbol(name, Int));
    // The constant k stands for t in the side constraints as well as in the formula, so t is gone
    // from the whole result. The stack keeps the pair of t and k.
    EXPECT_EQ(enc(leq(t, z)),
              tm.make_and(tm.make_and(leq(k, z), lor(lnot(c), eq(k, x))), lor(c, eq(k, y))))
        << name;
    ASSERT_EQ(own.size(), 1U);
    EXPECT_EQ((*own.begin())->get_term(), t);
    EXPECT_EQ((*own.begin())->get_definition(), k);
    EXPECT_EQ(enc.get_added_constants().count(k), 1U);

    // encode keeps what the vector held and abstracts only what it appends.
    std::vector<const Term_*> v = {leq(t, x)};
    // This formula differs from the one encoded above but contains the same t, so it must get the
    // same k. The entry already in v still mentions t afterwards.
    EXPECT_EQ(enc.encode(leq(z, t), &v), leq(z, k));
    EXPECT_EQ(v, (std::vector<const Term_*>{leq(t, x), lor(lnot(c), eq(k, x)), lor(c, eq(k, y))}));
  }
  ConstraintEncoder plain(tm, {}, nullptr);
  const Term_* t = tm.make_term_ite(c, x, y);
  std::vector<const Term_*> v;
  EXPECT_EQ(plain.encode(leq(t, z), &v), leq(t, z)) << "without abstraction nothing is replaced";
  EXPECT_EQ(v.size(), 2U);
}

TEST_F(ConstraintEncoderTest, ArithmeticEncoders) {
  bool kept = false;
  {
    qrx::IntModCongrEncoder e;
    const Term_* t = tm.make_int_modular_congruence(qrx::QNumber(3), x, y);
    ConstraintEncoder::TermSet added;
    const auto side = sides(e, t, &kept, &added);
    EXPECT_TRUE(kept);
    const std::string id = std::to_string(t->get_id());
    const Term_* mx = tm.make_constant(tm.make_symbol(".int_mod_x_" + id, Int));
    const Term_* my = tm.make_constant(tm.make_symbol(".int_mod_y_" + id, Int));
    const Term_* multiple = tm.make_plus(y, tm.make_times(num(3), mx));
    // The congruence modulo 3 is defined through a quotient mx and a remainder my between 1 and 2.
    // For x = 9 and y = 3, mx = 2 makes the first clause hold and t is true. For x = 8 and y = 3
    // the difference 5 is 3 * 1 + 2, so mx = 1, my = 2 and t is false. Without the bounds, my
    // could be 0 and t could be false for congruent values.
    EXPECT_EQ(side, (std::vector<const Term_*>{lor(lnot(t), eq(x, multiple)),
                                               lor(t, eq(x, tm.make_plus(my, multiple))),
                                               leq(num(1), my), leq(my, num(2))}));
    EXPECT_EQ(added.size(), 2U);
    // The constants are named after the id of t, so a repeated run finds the same two symbols,
    // even though it starts with an empty set of added constants.
    EXPECT_EQ(sides(e, t, &kept), side) << "the same constants again";
  }
  {
    qrx::FloorEncoder e;
    const Term_* t = tm.make_floor(a);
    EXPECT_EQ(sides(e, t, &kept).size(), 2U);
    EXPECT_TRUE(kept);
  }
  {
    qrx::TimesIteEncoder e;
    const Term_* two_three = tm.make_term_ite(p, num(2), num(3));
    const Term_* t = tm.make_times(two_three, y);
    // One clause per numeral leaf, the else leaf first: when p is false t is 3 * y, and when p is
    // true t is 2 * y. The path condition of the else leaf is already a negation, and these makers
    // do not fold the double negation that its clause brings.
    EXPECT_EQ(sides(e, t, &kept),
              (std::vector<const Term_*>{lor(lnot(lnot(p)), eq(t, tm.make_times(num(3), y))),
                                         lor(lnot(p), eq(t, tm.make_times(num(2), y)))}));
    EXPECT_FALSE(kept);
    // A single leaf that is not a numeral, here z, is enough for the product to get no clauses at
    // all.
    EXPECT_TRUE(sides(e, tm.make_times(tm.make_term_ite(p, num(2), z), y), &kept).empty());
    const Term_* shared_inner = tm.make_term_ite(c, num(1), num(4));
    // Both branches are the same inner if-then-else, which these makers leave unfolded. All its
    // leaves are numerals, yet an if-then-else reached along two paths gets no clauses.
    const Term_* shared = tm.make_term_ite(p, shared_inner, shared_inner);
    EXPECT_TRUE(sides(e, tm.make_times(shared, y), &kept).empty());
    const Term_* both = tm.make_times(two_three, tm.make_term_ite(c, num(5), num(7)));
    EXPECT_EQ(sides(e, both, &kept).size(), 4U);
  }
  {
    qrx::TimesZeroLineEncoder e;
    // A square has one distinct factor and gets one constraint fewer than a product of two
    // variables. A product with a numeral gets none, and the encoder then returns false.
    EXPECT_EQ(sides(e, tm.make_times(x, x), &kept).size(), 2U);
    EXPECT_EQ(sides(e, tm.make_times(x, y), &kept).size(), 3U);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(sides(e, tm.make_times(num(2), x), &kept).empty());
    EXPECT_FALSE(kept);
  }
  const Term_* q = tm.make_divide(a, b);
  const Term_* b_zero = eq(b, num(0));
  const Term_* defined = lor(b_zero, eq(tm.make_times(b, q), a));
  {
    qrx::DivideEncoder e(false);
    EXPECT_EQ(sides(e, q, &kept),
              (std::vector<const Term_*>{defined, lor(lnot(b_zero), eq(q, num(0)))}));
    EXPECT_FALSE(kept);
    EXPECT_NE(tm.get_signature()->get_symbol(".uf.SymbolTag::DIVIDE"), nullptr);
  }
  {
    qrx::DivideEncoder e(true);
    // The lookup comes before the encoder runs in this block, so it relies on the block above,
    // where the encoder registered the symbol although it was built with false. With true, a zero
    // divisor gives the function applied to a, so equal dividends still have equal quotients.
    const qrx::Symbol* uf = tm.get_signature()->get_symbol(".uf.SymbolTag::DIVIDE");
    EXPECT_EQ(sides(e, q, &kept),
              (std::vector<const Term_*>{
                  defined, lor(lnot(b_zero), eq(q, tm.make_uninterpreted_function(uf, {a})))}));
  }
}

// An encoder kept from call to call gives what a new one gives, with the
// constants of each call: on formulas with nothing to encode, on encoded
// operators inside them and on subterms met before, forwards and then
// backwards; and again after a collection has freed the terms it met.
TEST_F(ConstraintEncoderTest, AKeptEncoderEncodesAsANewOne) {
  // The if-then-else simplification switched on below takes effect just when the term makers
  // simplify, which this environment provides.
  qrx_test::SimplifierEnv env(tm);
  ConstraintEncoder::config cfg;
  cfg.ite_simplification = true;
  cfg.interpolation_ite_elimination = true;
  ConstraintEncoder kept(tm, cfg, nullptr);
  // A function rather than a fixed vector, because the collection below frees these formulas and
  // they must then be built anew from the variables.
  auto formulas = [&] {
    const Term_* plain = tm.make_and(leq(x, y), lor(p, lnot(eq(y, z))));
    const Term_* ite = tm.make_term_ite(c, x, y);
    const Term_* congruence = tm.make_int_modular_congruence(qrx::QNumber(3), x, z);
    return std::vector<const Term_*>{
        plain,
        tm.make_and(plain, leq(ite, z)),
        lor(congruence, plain),
        tm.make_and(leq(tm.make_divide(a, b), a), plain),
        tm.make_and(eq(tm.make_term_ite(p, num(1), num(2)), num(1)), leq(x, num(4))),
        leq(tm.make_plus(ite, x), num(0)),
    };
  };
  // Each formula goes to the kept encoder and to a new one. The new one has made a single call, so
  // all its added constants are those of that call; the kept one has to be asked for the constants
  // of its last call, since its full set may hold more.
  auto compare = [&](const std::vector<const Term_*>& fs, bool backwards) {
    for (std::size_t n = 0; n < fs.size(); ++n) {
      const Term_* f = fs[backwards ? fs.size() - 1 - n : n];
      ConstraintEncoder fresh(tm, cfg, nullptr);
      EXPECT_EQ(kept(f), fresh(f)) << f->to_str();
      const auto& got = kept.get_last_added_constants();
      const auto& expected = fresh.get_added_constants();
      EXPECT_EQ(std::vector<const Term_*>(got.begin(), got.end()),
                std::vector<const Term_*>(expected.begin(), expected.end()))
          << f->to_str();
    }
  };
  compare(formulas(), false);
  compare(formulas(), true);
  // The variables are the roots, and the formulas built from them may be freed. An entry left in
  // the kept encoder's tables for a freed term could otherwise answer for a new term placed at the
  // same address.
  tm.gc({c, p, x, y, z, a, b}, {}, {});
  compare(formulas(), true);
}

TEST_F(ConstraintEncoderTest, TerminationTestSurvivesReset) {
  struct Stop : qrx::TerminationTest {
    void operator()() const override { throw terminated(); }
  } stop;
  qrx_test::SimplifierEnv env(tm);
  ConstraintEncoder::config cfg;
  cfg.ite_simplification = true;
  ConstraintEncoder enc(tm, cfg, &stack);
  enc.set_termination_test(&stop);
  // The test is set before the reset, so the throw below shows that reset does not drop it. The
  // formula has nothing to encode and still reaches the test.
  enc.reset(&stack);
  EXPECT_THROW(enc(tm.make_and(p, leq(x, y))), qrx::TerminationTest::terminated);
  // The same encoder is used again after the exception: once the test is removed it must return
  // the formula unchanged, with no trace of the interrupted call.
  enc.set_termination_test(nullptr);
  EXPECT_EQ(enc(tm.make_and(p, leq(x, y))), tm.make_and(p, leq(x, y)));
}

struct IteSimplificationTest : qrx_test::SimplifiedTermTest {
  const Term_* c = var("c", Bool);
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* z = var("z", Int);
  const Term_* w = var("w", Int);
  const Term_* ite(const Term_* k, const Term_* a, const Term_* b) {
    return tm.make_term_ite(k, a, b);
  }
};

TEST_F(IteSimplificationTest, BasicPassAndMinimization) {
  const Term_* nc = tm.make_not(c);
  // One input and its expected result; both are placed under the same comparison with w before the
  // check. The two flags select the passes of the encoder under test.
  struct Case {
    const char* what;
    const Term_* in;
    const Term_* out;
    bool minimize;
    bool simplify;
  };
  const Case cases[] = {
      {"then repeats c", ite(c, ite(c, x, y), z), ite(c, x, z), false, true},
      {"then negates c", ite(c, ite(nc, x, y), z), ite(c, y, z), false, true},
      {"else negates c", ite(c, x, ite(nc, y, z)), ite(c, x, y), false, true},
      {"else repeats c", ite(c, x, ite(c, y, z)), ite(c, x, z), false, true},
      {"minimized", ite(c, ite(c, x, y), z), ite(c, x, z), true, false},
      {"minimization keeps the else branch", ite(c, x, ite(c, y, z)), ite(c, x, ite(c, y, z)), true,
       false},
  };
  for (const Case& k : cases) {
    qrx::TermIteEncoder e(tm, k.minimize, 0, k.simplify);
    // If the term manager had folded the input while building it, the case would pass without the
    // encoder doing anything. Minimization cases are exempt, because one of them expects its input
    // back.
    EXPECT_TRUE(k.in != k.out || !k.simplify) << k.what << ": the term manager folded it already";
    const Term_* f = tm.make_leq(k.in, w);
    EXPECT_EQ(e.simplify(f), tm.make_leq(k.out, w)) << k.what;
  }
  qrx::TermIteEncoder e(tm, false, 0, true);
  // The equality is pushed to the leaves: 1 = 1 is true and 2 = 1 is false, which leaves an
  // if-then-else of true and false on c, that is, c itself. With z as a leaf, z = 1 cannot be
  // decided and the formula stays as it is.
  EXPECT_EQ(e.simplify(tm.make_equal(ite(c, num(1), num(2)), num(1))), c);
  const Term_* open = tm.make_equal(ite(c, num(1), z), num(1));
  EXPECT_EQ(e.simplify(open), open) << "a constant leaf stops the conversion";

  // The third argument bounds the work of one call. With 1 the nested if-then-else is not reached,
  // while the cases above minimize the same term with 0.
  qrx::TermIteEncoder limited(tm, true, 1, false);
  const Term_* nested = tm.make_leq(ite(c, ite(c, x, y), z), w);
  EXPECT_EQ(limited.simplify(nested), nested) << "one call inspects the top term only";
}

TEST_F(ConstraintEncoderTest, IteSimplificationIsLeftOutWithoutTheSimplifyingMakers) {
  // The makers here do not simplify (debug.term_simplifications=false):
  // the pass that rebuilds through them is left out, and the formula is
  // encoded as by an encoder without it.
  ASSERT_FALSE(tm.get_simplification());
  ConstraintEncoder::config cfg;
  cfg.ite_simplification = true;
  ConstraintEncoder enc(tm, cfg, &stack);
  ConstraintEncoder plain(tm, {}, &stack);
  // With simplifying makers this formula turns into c, so it would show a difference if the pass
  // ran here.
  const Term_* f = eq(tm.make_term_ite(c, num(1), num(2)), num(1));
  EXPECT_EQ(enc(f), plain(f));
  EXPECT_EQ(enc(p), p);
}

} // namespace
