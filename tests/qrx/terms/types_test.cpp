// Tests of the term manager's types: bit-vector and floating-point types by
// their parameters, the restrictions on array, function and compound types,
// simple and enumeration types, finite domains and supertypes.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::Type;
using qrx_test::TermManagerTest;

// Checks how the manager encodes its types on top of the type universe and which combinations it
// refuses. Parameters such as a width become simple types named after the number and sit as a
// component of a compound type, so equal parameters lead back to the same type. Some restrictions
// hang on a switch: typecheck for the floating-point minimum, and the Bool restriction for array
// and function arguments. The later tests cover enumeration types, whose values are symbols, and
// the size and ordering of types.
TEST_F(TermManagerTest, BitVectorAndFloatingPointTypes) {
  const Type* bv32 = tm.get_bv_type(32);
  EXPECT_EQ(tm.get_bv_type(32), bv32);
  EXPECT_EQ(bv32->get_component(1)->get_name(), "32");
  EXPECT_EQ(tm.get_width_from_type(bv32->get_component(1)), 32u);
  // Width 0 is accepted, unlike a floating-point width below 2.
  EXPECT_EQ(tm.get_bv_type(0)->get_component(1)->get_name(), "0");
  EXPECT_EQ(error_of([&] { tm.get_width_from_type(Int); }), "Int is not a bit-vector width type");

  const Type* f = tm.get_fp_type(8, 23);
  EXPECT_EQ(tm.get_fp_type(8, 23), f);
  // Both widths share one component, joined by a colon.
  EXPECT_EQ(f->get_component(1)->get_name(), "8:23");
  EXPECT_EQ(error_of([&] { tm.get_fp_type(1, 5); }),
            "too small exponent and/or mantissa width for FP numbers: 1, 5 (min is 2, 2)");
  // The minimum widths are enforced only while type checking is on.
  tm.set_typecheck(false);
  EXPECT_EQ(tm.get_fp_type(1, 5)->get_component(1)->get_name(), "1:5");
}

TEST_F(TermManagerTest, ArrayFunctionAndCompoundRestrictions) {
  const Type* fn = tm.get_function_type({Int}, Real);
  const struct {
    // The calls are stored and run later inside error_of; called directly here, the first would
    // end the test with its exception.
    std::function<void()> call;
    const char* message;
  } refusals[] = {
      {[&] { tm.get_array_type(Bool, Int); }, "Arrays with Bool as argument are not supported"},
      {[&] { tm.get_array_type(Int, fn); }, "Arrays with functions as arguments are not supported"},
      {[&] { tm.get_function_type({fn}, Int); }, "Higher-order functions not supported"},
      {[&] { tm.get_function_type({Bool}, Int); }, "Functions with Bool arguments not supported"},
      {[&] { tm.get_function_type({Int}, fn); }, "Higher-order functions not supported"},
      {[&] { tm.get_compound_type({Bool}); }, "Higher-order compound types not supported"},
      {[&] {
         tm.get_compound_type({Int, fn});
       },
       "Higher-order compound types not supported"},
  };
  for (const auto& r : refusals)
    EXPECT_EQ(error_of(r.call), r.message);

  // Bool is refused as an argument but allowed as a result, which is what predicates need.
  EXPECT_NO_THROW(tm.get_function_type({Int}, Bool));
  tm.set_bool_args_restriction(false);
  const Type* a = tm.get_array_type(Bool, Int);
  EXPECT_EQ(a->get_component(1), Bool);
  EXPECT_NO_THROW(tm.get_function_type({Bool}, Int));
  // Lifting the Bool restriction leaves the one on function types in force.
  EXPECT_EQ(error_of([&] { tm.get_array_type(fn, Int); }),
            "Arrays with functions as arguments are not supported");

  std::vector<const Type*> args;
  const Type* result = nullptr;
  EXPECT_TRUE(tm.is_function_type(fn, &args, &result));
  EXPECT_EQ(args, std::vector<const Type*>{Int});
  EXPECT_EQ(result, Real);
  // Without arguments the type still has two components, the application type and Real, but it
  // does not count as a function type.
  const Type* nullary = tm.get_function_type({}, Real);
  EXPECT_EQ(nullary->get_num_components(), 2u);
  EXPECT_FALSE(tm.is_function_type(nullary));
  EXPECT_EQ(tm.get_compound_type({Int, Real})->get_components(),
            (std::vector<const Type*>{Int, Real}));
}

TEST_F(TermManagerTest, SimpleAndEnumerationTypes) {
  // With the flag set the call just looks the name up and gives null for an unknown one; without
  // it the type is made.
  EXPECT_EQ(tm.get_simple_type("Foo", true), nullptr);
  const Type* foo = tm.get_simple_type("Foo");
  EXPECT_EQ(tm.get_simple_type("Foo", true), foo);
  EXPECT_EQ(tm.get_simple_type("Bool", true), nullptr);
  EXPECT_EQ(tm.get_simple_type("Bool"), Bool);

  const Type* color = tm.get_enum_type("Color", {"red", "green"});
  EXPECT_EQ(tm.get_enum_type("Color", {"red", "green"}), color);
  // The whole domain is compared: a missing value and a changed one both count as different.
  EXPECT_EQ(error_of([&] { tm.get_enum_type("Color", {"red"}); }),
            "enum type `Color' already declared, but with different domain");
  EXPECT_EQ(error_of([&] {
              tm.get_enum_type("Color", {"red", "blue"});
            }),
            "enum type `Color' already declared, but with different domain");
  // Foo exists as a simple type, and a name can't be turned into an enumeration afterwards, even
  // one without values.
  EXPECT_EQ(error_of([&] { tm.get_enum_type("Foo", {}); }), "type `Foo' already declared");
  EXPECT_EQ(error_of([&] {
              // Values share one namespace across all enumerations, so red is already taken by
              // Color.
              tm.get_enum_type("Shade", {"dark", "red"});
            }),
            "symbol `red' already declared");
  // The clash at the second value leaves the type and the first value.
  EXPECT_NE(tm.get_signature()->get_symbol("dark"), nullptr);
  EXPECT_EQ(error_of([&] {
              tm.get_enum_type("Twice", {"one", "one"});
            }),
            "symbol `one' already declared");

  std::vector<const qrx::Symbol*> values;
  EXPECT_TRUE(tm.is_enum_type(color, &values));
  // Stops here on a wrong size, because the next lines index into values.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0]->get_name(), "red");
  EXPECT_EQ(values[1]->get_name(), "green");
  EXPECT_FALSE(tm.is_enum_type(foo));
  // An enumeration without values is allowed, and asking again with the same empty domain finds
  // it.
  const Type* empty = tm.get_enum_type("Empty", {});
  EXPECT_EQ(tm.get_enum_type("Empty", {}), empty);
}

TEST_F(TermManagerTest, FiniteDomainsAndSupertypes) {
  // Bit-vectors have 2^width values, so 8 gives 256. Floating point counts bit patterns with one
  // more bit for the sign: widths 2 and 2 give 2^(1+2+2) = 32.
  const struct {
    const Type* type;
    long size;
  } finite[] = {{Bool, 2},
                {tm.get_bv_type(8), 256},
                {tm.get_fprounding_type(), 4},
                {tm.get_fp_type(2, 2), 32},
                {tm.get_enum_type("E", {"a", "b", "c"}), 3},
                {tm.get_enum_type("None", {}), 0}};
  for (const auto& row : finite) {
    // Starting at -1 shows that the size 0 of None was really written.
    QNumber size(-1);
    EXPECT_TRUE(tm.is_finite_domain_type(row.type, &size)) << row.type->to_str();
    EXPECT_EQ(size, QNumber(row.size)) << row.type->to_str();
  }
  QNumber untouched(-1);
  EXPECT_FALSE(tm.is_finite_domain_type(Int, &untouched));
  EXPECT_FALSE(tm.is_finite_domain_type(Real, &untouched));
  EXPECT_FALSE(tm.is_finite_domain_type(tm.get_array_type(Int, Int), &untouched));
  EXPECT_EQ(untouched, QNumber(-1));
  // 2^100 doesn't fit a 64-bit integer, so the size must be computed as a QNumber throughout.
  QNumber big;
  EXPECT_TRUE(tm.is_finite_domain_type(tm.get_bv_type(100), &big));
  EXPECT_EQ(big.to_str(), "1267650600228229401496703205376");

  // The larger of two related types is returned whatever their order; unrelated types are an
  // error.
  EXPECT_EQ(tm.get_supertype(Int, Real), Real);
  EXPECT_EQ(tm.get_supertype(Real, Int), Real);
  EXPECT_EQ(tm.get_supertype(Bool, Bool), Bool);
  EXPECT_EQ(error_of([&] { tm.get_supertype(Int, Bool); }), "unrelated types: Int and Bool");
  // Arrays are ordered by their components too: Int elements lie below Real elements when the
  // index type is the same.
  EXPECT_TRUE(tm.is_subtype(tm.get_array_type(Int, Int), tm.get_array_type(Int, Real)));
}

} // namespace
