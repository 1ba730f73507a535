// Tests of the equality, inequality, array and uninterpreted-function
// simplifications as the makers meet them with the standard simplifier
// installed: each case is the term a maker answers and the term expected.
#include "qrx/simplification/simplifier_env.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::Term_;

// Runs the term makers of a term manager with a simplifier installed and compares their answers
// with expected terms. A test builds small terms from the shared variables, hands rows of label,
// maker's answer and expected term to expect_cases, and builds most expected terms from a bare
// symbol through plain or do_make_term, so that they don't come from the maker under test. The
// fields below need the manager of the base class, which exists before them. The last test stands
// apart: it makes its own manager and follows the simplifier through installing, removal and
// collection.
struct EqArrayTest : qrx_test::SimplifiedTermTest {
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* z = var("z", Int);
  const Term_* r = var("r", Real);
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));

  // Applies the equality symbol directly and keeps the arguments in the order given, so an
  // expected term states which side comes first. Going through make_equal would let the maker
  // under test order its own expectation.
  const Term_* eq_int(const Term_* a, const Term_* b) {
    return tm.do_make_term(tm.make_equality_symbol(Int), {a, b});
  }
  // Goes through the maker, so the argument is normalised on the way; expected terms apply f by
  // do_make_term instead, except where two calls of app are compared with one another.
  const Term_* app(const Term_* a) { return tm.make_uninterpreted_function(f, {a}); }
};

// Integer bounds are divided by the common factor and then rounded: 2x <= 3 gives x <= 3/2,
// rounded down to 1, and -2x <= 3 gives x >= -3/2, rounded up to -1 and written -1 <= x. The
// equality 2x = 3 would need x = 3/2, so it is false. The real variable r keeps the bound 3/2
// unrounded.
TEST_F(EqArrayTest, ArithmeticComparisons) {
  // The expected sum has x before y, so x + y = 3 and 3 = y + x must both arrive at this one term.
  const Term_* xy = plain("+_int", {x, y});
  // Common parts cancel before the comparison is decided: x + 1 <= x leaves 1 <= 0, which is
  // false, and x <= x + 1 leaves 0 <= 1, which is true. Dividing 2x + 2y <= 4 by 2 leaves x + y <=
  // 2.
  qrx_test::expect_cases({
      {"x = x", tm.make_equal(x, x), T},
      {"x <= x", tm.make_leq(x, x), T},
      {"2 = 3", tm.make_equal(num(2), num(3)), F},
      {"2 <= 3", tm.make_leq(num(2), num(3)), T},
      {"3 <= 2", tm.make_leq(num(3), num(2)), F},
      {"x = 1/2, x integer", tm.make_equal(x, num(1, 2)), F},
      {"1/2 = r", tm.make_equal(num(1, 2), r),
       tm.do_make_term(tm.make_equality_symbol(Real), {r, num(1, 2)})},
      {"2x <= 3", tm.make_leq(tm.make_times(num(2), x), num(3)), plain("<=_int", {x, num(1)})},
      {"-2x <= 3", tm.make_leq(tm.make_times(num(-2), x), num(3)), plain("<=_int", {num(-1), x})},
      {"2x = 3", tm.make_equal(tm.make_times(num(2), x), num(3)), F},
      {"x + 1 <= y + 1", tm.make_leq(tm.make_plus(x, num(1)), tm.make_plus(y, num(1))),
       plain("<=_int", {x, y})},
      {"y + 1 <= x + 1", tm.make_leq(tm.make_plus(y, num(1)), tm.make_plus(x, num(1))),
       plain("<=_int", {y, x})},
      {"x = y", tm.make_equal(x, y), eq_int(x, y)},
      {"y = x", tm.make_equal(y, x), eq_int(x, y)},
      {"3 = x", tm.make_equal(num(3), x), eq_int(x, num(3))},
      {"x + y = 3", tm.make_equal(tm.make_plus(x, y), num(3)), eq_int(xy, num(3))},
      {"3 = y + x", tm.make_equal(num(3), tm.make_plus(y, x)), eq_int(xy, num(3))},
      {"2x + 2y <= 4",
       tm.make_leq(tm.make_plus(tm.make_times(num(2), x), tm.make_times(num(2), y)), num(4)),
       plain("<=_int", {xy, num(2)})},
      {"x - y = 0", tm.make_equal(tm.make_plus(x, tm.make_times(num(-1), y)), num(0)),
       eq_int(x, y)},
      {"x + 1 <= x", tm.make_leq(tm.make_plus(x, num(1)), x), F},
      {"x <= x + 1", tm.make_leq(x, tm.make_plus(x, num(1))), T},
      {"2r <= 3", tm.make_leq(tm.make_times(num(2), r), num(3)), plain("<=_rat", {r, num(3, 2)})},
  });
}

// Distinct enum constants and distinct numerals of one width decide an equality; variables leave
// it open, and then just the order of the sides is settled.
TEST_F(EqArrayTest, EqualitiesOfOtherSorts) {
  // Called for its effect on the signature: red and green are looked up there by name below, so
  // the type has to be made first.
  const qrx::Type* color = tm.get_enum_type("color", {"red", "green"});
  (void)color;
  const Term_* red = tm.make_constant(tm.get_signature()->get_symbol("red"));
  const Term_* green = tm.make_constant(tm.get_signature()->get_symbol("green"));
  const Term_* u = var("u", tm.get_simple_type("U"));
  const Term_* v = var("v", tm.get_simple_type("U"));
  // The expected term lists u before v although the maker is given v first.
  const qrx::Symbol* eq_u = tm.make_equality_symbol(tm.get_simple_type("U"));
  const Term_* b8 = var("b8", tm.get_bv_type(8));
  qrx_test::expect_cases({
      {"red = green", tm.make_equal(red, green), F},
      {"3_8 = 4_8", tm.make_equal(tm.make_bv_number(3, 8), tm.make_bv_number(4, 8)), F},
      {"v = u", tm.make_equal(v, u), tm.do_make_term(eq_u, {u, v})},
      {"3_8 = b8, numeral second", tm.make_equal(tm.make_bv_number(3, 8), b8),
       tm.do_make_term(tm.make_equality_symbol(tm.get_bv_type(8)), {b8, tm.make_bv_number(3, 8)})},
  });
}

TEST_F(EqArrayTest, ArrayEqualities) {
  const qrx::Type* arr = tm.get_array_type(Int, Int);
  const Term_* c0 = tm.make_array_const(arr, num(0));
  const Term_* c1 = tm.make_array_const(arr, num(1));
  const Term_* cx = tm.make_array_const(arr, x);
  const Term_* cy = tm.make_array_const(arr, y);
  const Term_* a = var("a", arr);
  // Differs from c0 at index 1, where it holds 5 instead of 0, which is enough to make the
  // equality false.
  const Term_* w = tm.make_array_write(c0, num(1), num(5));
  // A one-bit index has just the values 0 and 1, so two writes can cover the whole array and the
  // constant underneath stops mattering. Over Int no finite number of writes does that, and
  // differing constants such as 0 and 1 settle the answer by themselves.
  const qrx::Type* two = tm.get_bv_type(1);
  const qrx::Type* arr2 = tm.get_array_type(two, Int);
  const Term_* d0 = tm.make_array_const(arr2, num(0));
  const Term_* d1 = tm.make_array_const(arr2, num(1));
  // Holds 1 at index 0 and at index 1, hence equals the constant array of 1 although it is built
  // on the constant 0.
  const Term_* both = tm.make_array_write(tm.make_array_write(d0, tm.make_bv_number(0, 1), num(1)),
                                          tm.make_bv_number(1, 1), num(1));
  // Index 1 still reads 0 from d0, so this array differs from d1 there.
  const Term_* one = tm.make_array_write(d0, tm.make_bv_number(0, 1), num(1));
  // Equals c0 exactly when x is 0, so neither true nor false may be answered.
  const Term_* wx = tm.make_array_write(c0, num(1), x);
  const qrx::Symbol* eq_arr = tm.make_equality_symbol(arr);
  // Undecided equalities put the side with the smaller identifier first. The expectations for wx
  // and a choose the order by get_id, so they don't depend on the order in which the terms were
  // created.
  qrx_test::expect_cases({
      {"write 5 at 1 into const 0 = const 0", tm.make_equal(w, c0), F},
      {"const 0 = const 1", tm.make_equal(c0, c1), F},
      {"const x = const y", tm.make_equal(cx, cy), eq_int(x, y)},
      {"over two indices, both written 1 = const 1", tm.make_equal(both, d1), T},
      {"over two indices, one written 1 = const 1", tm.make_equal(one, d1), F},
      {"same writes in another order", tm.make_equal(w, tm.make_array_write(c0, num(1), num(5))),
       T},
      {"write x is undecided", tm.make_equal(wx, c0),
       tm.do_make_term(eq_arr,
                       c0->get_id() < wx->get_id() ? std::vector{c0, wx} : std::vector{wx, c0})},
      {"a = const 0 is ordered", tm.make_equal(c0, a),
       tm.do_make_term(eq_arr,
                       a->get_id() < c0->get_id() ? std::vector{a, c0} : std::vector{c0, a})},
  });
}

// Arrays of Boolean elements (where Boolean arguments are allowed) compare
// their elements by iff.
TEST_F(EqArrayTest, BooleanElementsCompareByIff) {
  // Has to come before the terms below, which pass Boolean terms as array indices, elements and
  // written values.
  tm.set_bool_args_restriction(false);
  const qrx::Type* b = tm.get_bool_type();
  const Term_* p = var("p", b);
  const Term_* q = var("q", b);
  // A Boolean index has two values, so as with one-bit indices the writes can cover all of the
  // array.
  const qrx::Type* bb = tm.get_array_type(b, b);
  const Term_* ct = tm.make_array_const(bb, T);
  const Term_* cf = tm.make_array_const(bb, F);
  // False at index true, still true at index false, and so different from cf. A further write of
  // false at index false makes all elements false, and the equality becomes true.
  const Term_* t_to_f = tm.make_array_write(ct, T, F);
  const qrx::Type* ib = tm.get_array_type(Int, b);
  qrx_test::expect_cases({
      {"const p = const q", tm.make_equal(tm.make_array_const(bb, p), tm.make_array_const(bb, q)),
       tm.make_iff(p, q)},
      {"const true = const false over Int",
       tm.make_equal(tm.make_array_const(ib, T), tm.make_array_const(ib, F)), F},
      {"one of two indices written false = const false", tm.make_equal(t_to_f, cf), F},
      {"both indices written false = const false",
       tm.make_equal(tm.make_array_write(t_to_f, F, F), cf), T},
  });
}

// Arguments are brought to a linear normal form before f is applied, so equal sums give the same
// application: x + x becomes 2*x, x + -1*x becomes 0, and a constant moves behind the variable, as
// in x + 3.
TEST_F(EqArrayTest, UninterpretedFunctionArguments) {
  const Term_* xy = tm.make_plus(x, y);
  qrx_test::expect_cases({
      {"f((x+y)+z) = f(x+(y+z))", app(tm.make_plus(xy, z)),
       app(tm.make_plus(x, tm.make_plus(y, z)))},
      {"f(x + x)", app(tm.make_plus(x, x)), tm.do_make_term(f, {plain("*_int", {num(2), x})})},
      {"f(x + -1*x)", app(tm.make_plus(x, tm.make_times(num(-1), x))),
       tm.do_make_term(f, {num(0)})},
      {"f(y + x)", app(tm.make_plus(y, x)), tm.do_make_term(f, {plain("+_int", {x, y})})},
      {"f(x + 3)", app(tm.make_plus(num(3), x)), tm.do_make_term(f, {plain("+_int", {x, num(3)})})},
  });
}

TEST_F(EqArrayTest, ArrayWritesAndReads) {
  const qrx::Type* arr = tm.get_array_type(Int, Int);
  const Term_* a = var("a", arr);
  const Term_* c0 = tm.make_array_const(arr, num(0));
  const Term_* av = tm.make_array_write(a, x, y);
  const qrx::Symbol* write = tm.make_array_write_symbol(Int, Int);
  // Holds 7 at 1, 9 at 2 and 0 elsewhere. A read at 1 has to pass the outer write at 2 to find 7,
  // and a read at 3 passes both writes and reaches the constant 0.
  const Term_* value = tm.make_array_write(tm.make_array_write(c0, num(1), num(7)), num(2), num(9));
  // x and y may or may not be equal, so the inner write can't be dropped and the two can't be
  // merged.
  const Term_* two_writes = tm.make_array_write(tm.make_array_write(a, x, num(1)), y, num(2));
  // A second write at the same index replaces the first, and writing back what the array already
  // holds there gives the array itself. Reading value at the variable x must stay a read, because
  // x might be 1, 2 or another index.
  qrx_test::expect_cases({
      {"write y at x twice", tm.make_array_write(av, x, y), av},
      {"write z then y at x", tm.make_array_write(tm.make_array_write(a, x, z), x, y), av},
      {"write 0 into const 0", tm.make_array_write(c0, x, num(0)), c0},
      {"write a[x] into a at x", tm.make_array_write(a, x, tm.make_array_read(a, x)), a},
      {"two indices stay two writes", two_writes,
       tm.do_make_term(write, {tm.do_make_term(write, {a, x, num(1)}), y, num(2)})},
      {"write at 1 + x normalises the index", tm.make_array_write(a, tm.make_plus(num(1), x), y),
       tm.do_make_term(write, {a, plain("+_int", {x, num(1)}), y})},
      {"read of const", tm.make_array_read(c0, x), num(0)},
      {"read index 2 of value", tm.make_array_read(value, num(2)), num(9)},
      {"read index 1 of value", tm.make_array_read(value, num(1)), num(7)},
      {"read index 3 of value", tm.make_array_read(value, num(3)), num(0)},
      {"read variable index of value stays", tm.make_array_read(value, x),
       tm.do_make_term(tm.make_array_read_symbol(Int, Int), {value, x})},
  });
}

TEST(SimplifierEnvTest, InstallsUnlessSwitchedOffAndReplacesAfterCollection) {
  qrx::TermManager tm;
  qrx::Configuration off;
  // The simplifier is still installed with this setting; it is the manager's simplification switch
  // that stays off.
  off.term_simplifications = false;
  {
    // The inner scope ends the life of this environment, so the check after it sees whether the
    // manager has let go of the simplifier.
    qrx_test::SimplifierEnv env(tm, off);
    EXPECT_EQ(tm.get_simplifier(), &env.simplifier());
    EXPECT_FALSE(tm.get_simplification());
  }
  EXPECT_EQ(tm.get_simplifier(), nullptr);
  qrx_test::SimplifierEnv env(tm);
  EXPECT_TRUE(tm.get_simplification());
  const Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  const Term_* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
  const Term_* pq = tm.make_and(p, q);
  // The result is dropped and is not among the terms handed to gc, unlike pq.
  tm.make_or(q, tm.make_not(p));
  // Kept for comparing addresses alone; it must not be dereferenced after gc, which puts another
  // simplifier in its place.
  const qrx::StdTermSimplifier* before = &env.simplifier();
  // p and q are used again afterwards; they are arguments of pq, the term that is passed here to
  // be kept.
  env.gc({pq});
  EXPECT_NE(&env.simplifier(), before);
  EXPECT_EQ(tm.get_simplifier(), &env.simplifier());
  // The swapped conjunction must come back as the very same object, so the kept term is still
  // found after the collection.
  EXPECT_EQ(tm.make_and(q, p), pq);
  EXPECT_EQ(tm.make_or(p, tm.make_not(p)), tm.get_true_term());
}

} // namespace
