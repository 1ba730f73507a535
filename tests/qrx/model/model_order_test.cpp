// The model order (which member a class of the model is rebuilt over, and
// the order the store walks classes in) and the model simplifier's
// option-dependent evaluation rules.
#include "model_fixture.h"
#include "qrx/euf/Egraph.h"
#include "qrx/model/ModelOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::Type;

struct ModelOrderTest : qrx_test::ModelTest {
  // Declared before store, which binds to it: members are initialised in this order. The base
  // constructor has already installed the folding simplifier by then.
  std::unique_ptr<qrx::ModelStore> owned = make_store();
  qrx::ModelStore& store = *owned;
  const Type* B8 = tm.get_bv_type(8);
};

// Each case merges terms in a store and asks which member stands for the class. The first two
// cases swap the sides of the equality, so a numeral must win wherever it appears.
TEST_F(ModelOrderTest, ClassesAreRebuiltOverValuesThenSmallPlainTerms) {
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));
  struct Case {
    const char* what;
    std::vector<std::pair<const Term_*, const Term_*>> merges; // in this order
    const Term_* asked;
    const Term_* representative;
  };
  const Term_* x = fresh(Int);
  const Term_* y = fresh(Int);
  const Term_* z = fresh(Int);
  const Term_* w = fresh(Int);
  const Term_* five = tm.make_number(5);
  // With f(y) and y in one class, f(y) is no usable representative: rebuilding it needs the value
  // of y, which is the same class again. The constant y has to win.
  const Term_* fy = tm.make_uninterpreted_function(f, {y});
  const Term_* ite = tm.make_term_ite(fresh(Bool), fresh(Int), fresh(Int));
  for (const Case& c : std::vector<Case>{
           {"numeral merged second", {{x, five}}, x, five},
           {"numeral merged first", {{five, z}}, z, five},
           {"a term over its own class", {{fy, y}}, fy, y},
           {"if-then-else", {{ite, w}}, ite, w},
       }) {
    // Constraints persist in a store, so each case needs its own.
    auto s = make_store();
    for (auto& [a, b] : c.merges)
      s->add_model_constraint(tm.make_equal(a, b), true);
    EXPECT_EQ(s->get_normalized(c.asked, false), c.representative) << c.what;
    // The choice belongs to the class, so both sides of each merge must give the same term, not
    // only the one asked for.
    for (auto& [a, b] : c.merges) {
      EXPECT_EQ(s->get_normalized(a, false), c.representative) << c.what;
      EXPECT_EQ(s->get_normalized(b, false), c.representative) << c.what;
    }
  }
}

TEST_F(ModelOrderTest, ComparisonRules) {
  // Nothing is merged in this e-graph, so the results rest on the terms themselves.
  qrx::euf::Solver egraph(&tm);
  qrx::ModelRootSelector order(&tm, &egraph);
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));
  const Term_* x = fresh(Int);
  const Term_* y = fresh(Int);
  const Term_* fx = tm.make_uninterpreted_function(f, {x});
  const Term_* fy = tm.make_uninterpreted_function(f, {y});
  const Term_* ffx = tm.make_uninterpreted_function(f, {fx});
  const Term_* sum = tm.make_plus(x, y);
  const Term_* ite = tm.make_term_ite(fresh(Bool), x, y);
  const Term_* abstract = tm.make_constant(tm.make_symbol("@0", Int));
  struct Case {
    const char* what;
    const Term_* first;
    const Term_* second;
  };
  // Most pairs are built so that the earlier rules tie. f(x) and f(y) have equal size, so x
  // against y decides. x + y and f(f(y)) both have 3 nodes, so being interpreted decides. The two
  // equalities share x, so 3 against y decides and the value wins.
  for (const Case& c : std::vector<Case>{
           {"value before constant", tm.make_number(7), x},
           {"abstract value before constant", abstract, x},
           {"smaller identifier among values", tm.make_number(1), tm.make_number(2)},
           {"constant before if-then-else", ffx, ite},
           {"subterm before term", x, fx},
           {"smaller tree", fx, ffx},
           {"first differing argument", fx, fy},
           {"interpreted before uninterpreted", sum, tm.make_uninterpreted_function(f, {fy})},
           {"equalities by their sides", tm.make_equal(x, tm.make_number(3)), tm.make_equal(x, y)},
       }) {
    // Asked in both directions, since a rule that answered true both ways would pass a one-sided
    // check and break sorting.
    EXPECT_TRUE(order.precedes(c.first, c.second)) << c.what;
    EXPECT_FALSE(order.precedes(c.second, c.first)) << c.what;
  }
  EXPECT_FALSE(order.precedes(fx, fx));
  // Size counts the nodes of the tree: f, f and x make 3.
  EXPECT_EQ(order.size(ffx), 3u);
  // An if-then-else over x comes after x though it contains it.
  EXPECT_TRUE(order.precedes(x, ite));
}

TEST_F(ModelOrderTest, SortingPutsEqualitiesLast) {
  qrx::euf::Solver egraph(&tm);
  qrx::ModelRootSelector order(&tm, &egraph);
  const Term_* x = fresh(Int);
  const Term_* y = fresh(Int);
  const Term_* eq1 = tm.make_equal(x, tm.make_number(3));
  const Term_* eq2 = tm.make_equal(x, y);
  // Has more nodes than either equality, so ordering by size alone would place it after them.
  const Term_* sum = tm.make_plus(tm.make_plus(x, y), y);
  std::vector<const Term_*> terms{eq2, sum, eq1, y, tm.make_number(4), x};
  order.sort(terms);
  // The value leads, then the plain terms by size, then the equalities, where x = 3 comes before x
  // = y because 3 is a value.
  std::vector<const Term_*> expected{tm.make_number(4), x, y, sum, eq1, eq2};
  EXPECT_EQ(terms, expected);
}

TEST_F(ModelOrderTest, TheModelSimplifierFollowsTheTheoryOptions) {
  const Term_* x = fresh(B8);
  const Term_* zero = tm.make_bv_number(0, 8);
  const Term_* r = fresh(tm.get_real_type());
  const Type* F = tm.get_fp_type(3, 4);
  const Term_* plus_zero = tm.make_fp_bits_number(qrx::QNumber(0), 3, 4);
  // The zeros differ in one bit: 128 is a one followed by seven zeros, which sets just the sign.
  const Term_* minus_zero = tm.make_fp_bits_number(qrx::QNumber(128), 3, 4);
  const qrx::Symbol* fmin = tm.make_fp_min_symbol(3, 4);
  ASSERT_EQ(qrx::TermManager::type_of(plus_zero), F);
  // Takes a function rather than a term, because folding happens when a term is built. A term
  // passed in directly would already have been folded by the ordinary simplifier.
  auto with = [&](auto set, auto make) {
    qrx::Configuration c;
    set(c.theory);
    // Installed in the term manager only for its own lifetime. It is declared after the options it
    // points to, so it is destroyed first, and the result of make is built before that.
    qrx::ModelTermSimplifier model(&tm, &c.theory, &simpl);
    return make();
  };
  auto plain = [&](auto make) { return make(); };
  struct Case {
    const char* what;
    const Term_* got;
    const Term_* expected;
  };
  // At 8 bits, 200 reads as -56, so its signed division by 0 gives 1, while the non-negative 100
  // gives 255, which is -1. Unsigned division gives all ones, 255, and the remainder returns the
  // dividend x.
  std::vector<Case> cases{
      {"udiv by 0, mode 0",
       with([](auto& t) { t.bv.div_by_zero_mode = 0; }, [&] { return tm.make_bv_udiv(x, zero); }),
       tm.make_bv_number(255, 8)},
      {"urem by 0, mode 0",
       with([](auto& t) { t.bv.div_by_zero_mode = 0; }, [&] { return tm.make_bv_urem(x, zero); }),
       x},
      {"sdiv by 0 of a negative numeral, mode 0",
       with([](auto& t) { t.bv.div_by_zero_mode = 0; },
            [&] { return tm.make_bv_sdiv(tm.make_bv_number(200, 8), zero); }),
       tm.make_bv_number(1, 8)},
      {"sdiv by 0 of a non-negative numeral, mode 0",
       with([](auto& t) { t.bv.div_by_zero_mode = 0; },
            [&] { return tm.make_bv_sdiv(tm.make_bv_number(100, 8), zero); }),
       tm.make_bv_number(255, 8)},
      {"udiv by 0, mode 1",
       with([](auto& t) { t.bv.div_by_zero_mode = 1; }, [&] { return tm.make_bv_udiv(x, zero); }),
       plain([&] { return tm.make_bv_udiv(x, zero); })},
      {"real division by 0, mode 0",
       with([](auto& t) { t.na.div_by_zero_mode = 0; },
            [&] { return tm.make_divide(r, tm.make_number(0)); }),
       tm.make_number(0)},
      {"fp.min of +0 and -0, mode 0",
       with([](auto& t) { t.fp.minmax_zero_mode = 0; },
            [&] {
              return tm.make_term(fmin, {plus_zero, minus_zero});
            }),
       minus_zero},
      {"fp.min of -0 and +0, mode 0",
       with([](auto& t) { t.fp.minmax_zero_mode = 0; },
            [&] {
              // The same zeros in the other order also give -0, so in mode 0 the position does not
              // matter.
              return tm.make_term(fmin, {minus_zero, plus_zero});
            }),
       minus_zero},
      {"fp.min of -0 and +0, mode 1",
       with([](auto& t) { t.fp.minmax_zero_mode = 1; },
            [&] {
              // The arguments of the previous case now give +0, so the result really depends on
              // the option.
              return tm.make_term(fmin, {minus_zero, plus_zero});
            }),
       plus_zero},
      {"fp.min of +0 and -0, mode 3",
       with([](auto& t) { t.fp.minmax_zero_mode = 3; },
            [&] {
              return tm.make_term(fmin, {plus_zero, minus_zero});
            }),
       minus_zero},
      {"fp.min of +0 and -0, mode 4",
       with([](auto& t) { t.fp.minmax_zero_mode = 4; },
            [&] {
              return tm.make_term(fmin, {plus_zero, minus_zero});
            }),
       plain([&] {
         // The expected term is built by the ordinary simplifier, so this mode must add no folding
         // of its own for the two zeros.
         return tm.make_term(fmin, {plus_zero, minus_zero});
       })},
  };
  // Terms are compared as pointers, which works because equal terms are shared. By now all the
  // temporary simplifiers are gone.
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what << ": " << c.got->to_str();
  // The simplifier it displaced is back.
  EXPECT_EQ(tm.get_simplifier(), &simpl);
}

TEST_F(ModelOrderTest, DistinctAbstractValuesAreUnequalWithOrWithoutOptions) {
  const Type* U = tm.get_simple_type("U");
  const Term_* a0 = tm.make_constant(tm.make_symbol("@0", U));
  const Term_* a1 = tm.make_constant(tm.make_symbol("@1", U));
  qrx::Configuration c;
  // The cast gives both list entries one type; with a bare nullptr the loop would not compile.
  // Null options must be accepted by the simplifier.
  for (const qrx::Configuration::Theory* options :
       {&c.theory, (qrx::Configuration::Theory*)nullptr}) {
    qrx::ModelTermSimplifier model(&tm, options, &simpl);
    // Two different abstract values stand for different elements, so their equality folds to false
    // instead of staying open, while a value equals itself.
    EXPECT_EQ(tm.make_equal(a0, a1), tm.get_false_term());
    EXPECT_EQ(tm.make_equal(a1, a1), tm.get_true_term());
  }
}

} // namespace
