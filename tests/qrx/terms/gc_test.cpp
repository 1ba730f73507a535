// Tests of the collection of terms, symbols and types: exactly what the
// roots and the standing objects reach survives, caches forget the rest,
// deep terms need no deep recursion, enumeration types keep their values;
// and the removal of single symbols and types.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using qrx::Symbol;
using qrx::Term_;
using qrx::Type;
using qrx_test::TermManagerTest;

struct GcTest : TermManagerTest {
  long symbols() const {
    return std::distance(tm.get_signature()->begin(), tm.get_signature()->end());
  }
  std::uint64_t terms() const { return tm.get_bank()->size(); }
  // The identifier the next new type receives (a fresh name each time).
  std::uint64_t next_type_id() {
    return tm.get_universe()->make_type("probe" + std::to_string(++probes_))->get_id();
  }
  int probes_ = 0;
};

TEST_F(GcTest, EmptyRootsLeaveTheStandingObjects) {
  const long standard = symbols();
  const std::uint64_t first_free_type = next_type_id();
  const Term_* x = var("x", Int);
  tm.make_bv_add(var("b", tm.get_bv_type(8)), tm.make_bv_number(1, 8));
  tm.make_fp_equal(tm.make_fp_nan(8, 24), tm.make_fp_plus_inf(8, 24));
  tm.make_array_read(var("a", tm.get_array_type(Int, Real)), x);
  tm.make_term_ite(tm.get_true_term(), x, tm.make_number(3));
  tm.make_forall(tm.make_fresh_variable(Int), tm.make_leq(x, x));
  tm.make_int_modular_congruence(4, x, x);
  tm.get_enum_type("Color", {"red"});
  tm.get_simple_type("S");
  ASSERT_GT(terms(), 10u);

  tm.gc({}, {}, {});
  EXPECT_EQ(terms(), 2u);
  EXPECT_EQ(symbols(), standard);
  EXPECT_EQ(next_type_id(), first_free_type);
  // Every cache forgot the collected objects: asking again makes them anew.
  EXPECT_EQ(tm.get_simple_type("S", true), nullptr);
  EXPECT_EQ(tm.get_simple_type("Color", true), nullptr);
  EXPECT_EQ(tm.make_equality_symbol(Int), std_symbol("=_int"));
  EXPECT_EQ(tm.make_equality_symbol(Real), std_symbol("=_rat"));
  const Symbol* add8 = tm.make_bv_add_symbol(8);
  EXPECT_TRUE(tm.is_bv_add(add8));
  EXPECT_EQ(symbols(), standard + 1);
  EXPECT_EQ(tm.make_divide(tm.make_number(1), tm.make_number(2))->to_str(), "(`/_rat` 1 2)");
  EXPECT_EQ(tm.make_fprounding_even()->to_str(), "`fprounding_even`");
  EXPECT_EQ(tm.get_true_term()->get_id(), 1u);
}

TEST_F(GcTest, ExactlyWhatTheRootsReachSurvives) {
  const Symbol* f = tm.make_symbol("f", tm.get_function_type({Int, Int}, Int));
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* fxy = tm.make_uninterpreted_function(f, {x, y});
  const Term_* shared = tm.make_plus(fxy, fxy);
  tm.make_times(x, var("gone", Int));
  const Symbol* unused = tm.make_symbol("unused", tm.get_array_type(Int, tm.get_bv_type(4)));
  const Type* kept = tm.get_array_type(tm.get_bv_type(16), Real);
  const long before = symbols();

  // Roots: the shared term twice (visited once), the unused symbol, a type.
  tm.gc({shared, shared}, {unused}, {kept});
  EXPECT_EQ(terms(), 2u + 4u);      // true, false, x, y, f(x, y), the sum
  EXPECT_EQ(symbols(), before - 1); // gone
  EXPECT_EQ(tm.get_signature()->get_symbol("unused"), unused);
  EXPECT_EQ(tm.make_plus(fxy, fxy), shared);
  EXPECT_EQ(tm.get_array_type(tm.get_bv_type(16), Real), kept);
  EXPECT_EQ(tm.get_bv_type(4), unused->get_type()->get_component(2));
  // The next term identifier follows the largest survivor.
  EXPECT_EQ(var("fresh", Int)->get_id(), shared->get_id() + 1);
  // The number cache is emptied, the numbers are found again by name.
  const Term_* three = tm.make_number(3);
  tm.gc({three}, {}, {});
  EXPECT_EQ(tm.make_number(3), three);
}

TEST_F(GcTest, DeepTermsAreCollectedWithoutRecursion) {
  const Symbol* g = tm.make_symbol("g", tm.get_function_type({Int}, Int));
  const Term_* t = var("a", Int);
  for (int i = 0; i < 1000000; ++i)
    t = tm.make_uninterpreted_function(g, {t});
  const Term_* middle = t;
  for (int i = 0; i < 500000; ++i)
    middle = middle->get_child(0);
  tm.gc({middle}, {}, {});
  EXPECT_EQ(terms(), 2u + 500001u);
  tm.gc({}, {}, {});
  EXPECT_EQ(terms(), 2u);
}

TEST_F(GcTest, EnumerationTypesKeepTheirValues) {
  const Type* color = tm.get_enum_type("Color", {"red", "green"});
  const Term_* red = tm.make_constant(tm.get_signature()->get_symbol("red"));
  tm.get_enum_type("Shape", {"round"});
  // Only the type is a root: both values survive with it, and the type
  // can be declared again with them.
  tm.gc({}, {}, {color});
  const Symbol* green = tm.get_signature()->get_symbol("green");
  ASSERT_NE(green, nullptr);
  EXPECT_TRUE(tm.is_enum_value(green));
  std::vector<const Symbol*> values;
  EXPECT_TRUE(tm.is_enum_type(color, &values));
  EXPECT_EQ(values.size(), 2u);
  EXPECT_EQ(tm.get_enum_type("Color", {"red", "green"}), color);
  // The other enumeration went with its values; a term root keeps its type.
  EXPECT_EQ(tm.get_signature()->get_symbol("round"), nullptr);
  EXPECT_EQ(tm.get_simple_type("Shape", true), nullptr);
  red = tm.make_constant(tm.get_signature()->get_symbol("red"));
  tm.gc({red}, {}, {});
  EXPECT_EQ(tm.get_enum_type("Color", {"red", "green"}), color);
  EXPECT_NE(tm.get_signature()->get_symbol("green"), nullptr);
}

TEST_F(GcTest, SingleSymbolsAndTypes) {
  const Term_* x = var("x", Int);
  tm.free_symbol(x->get_symbol());
  EXPECT_EQ(tm.get_signature()->get_symbol("x"), nullptr);
  EXPECT_THROW(tm.free_symbol(x->get_symbol()), qrx::Signature::error);
  tm.gc({}, {}, {});

  const Type* s = tm.get_simple_type("S");
  tm.get_enum_type("E", {"e1"});
  const Type* pair = tm.get_compound_type({s, Int});
  tm.free_type(pair);
  EXPECT_EQ(tm.get_simple_type("S", true), s); // a compound type leaves the caches alone
  tm.free_type(s);
  EXPECT_EQ(tm.get_simple_type("S", true), nullptr);
  EXPECT_NE(tm.get_simple_type("S"), nullptr);
  const Type* e = tm.get_simple_type("E", true);
  tm.free_type(e);
  EXPECT_FALSE(tm.is_enum_type(e));
}

} // namespace
