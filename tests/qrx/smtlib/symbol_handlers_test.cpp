// The handlers of the built-in SMT-LIB symbols, reached through the term
// builder: each input is compared with the term built directly by the term
// manager, and the refusals with their exact messages and classes.
#include "smtlib_fixture.h"

#include "qrx/infrastructure/Configuration.h"

namespace qrx_test {
namespace {

// Holds the operands shared by the tests below. Members are initialized after the base class, so
// tm and the sorts exist when var() runs, and gtest makes a new fixture object per test, so
// nothing carries over. EXPECT_EQ on two terms compares pointers: a check passes only if the
// builder and the direct calls to tm end at the same term object, so an expected term must repeat
// the exact nesting and argument order, not just an equivalent formula.
class HandlersTest : public SmtLibFixture {
protected:
  const Term_* a = var("a", Bool);
  // Called bb because a member b here would hide the builder b of the base class, which app(),
  // idx() and as() go through.
  const Term_* bb = var("b", Bool);
  const Term_* c = var("c", Bool);
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* z = var("z", Int);
  // The width of 8 is built into expected values further down, such as 8 * 1000000000 = 8000000000
  // for repeat and 2147483647 + 8 = 2147483655 for zero_extend.
  const Term_* u = var("u", bv_type(8));
  const Term_* w = var("w", bv_type(8));
  // The handlers express negation and subtraction as a product with -1, so this term recurs in the
  // expected arithmetic.
  const Term_* m1 = num(-1);
};

TEST_F(HandlersTest, BooleanConnectives) {
  // => is right-associative, ite over Booleans is its encoding, xor folds.
  EXPECT_EQ(app("=>", {a, bb, c}), tm.make_or(tm.make_not(a), tm.make_or(tm.make_not(bb), c)));
  EXPECT_EQ(app("and", {a, bb, c}), tm.make_and(tm.make_and(a, bb), c));
  EXPECT_EQ(app("or", {a}), a);
  // The xor of two formulas is a negated iff, and the fold wraps that result in another one with
  // c.
  EXPECT_EQ(app("xor", {a, bb, c}), tm.make_not(tm.make_iff(tm.make_not(tm.make_iff(a, bb)), c)));
  EXPECT_EQ(app("nand", {a, bb}), tm.make_not(tm.make_and(a, bb)));
  // With a true the first clause reduces to bb and the second holds; with a false only c remains.
  EXPECT_EQ(app("ite", {a, bb, c}), tm.make_and(tm.make_or(tm.make_not(a), bb), tm.make_or(a, c)));
  // Branches that are not Boolean keep a real ite term, so the sort of the branches picks the
  // encoding.
  EXPECT_EQ(app("ite", {a, x, y}), tm.make_term_ite(a, x, y));
  // Chains: = over Booleans is a chain of iff, over other sorts of equalities.
  EXPECT_EQ(app("=", {a, bb, c}), tm.make_and(tm.make_iff(a, bb), tm.make_iff(bb, c)));
  EXPECT_EQ(app("=", {x, y, z}), tm.make_and(tm.make_equal(x, y), tm.make_equal(y, z)));
  // distinct: pairwise, (1,2), (1,3), (2,3), conjoined from the left.
  EXPECT_EQ(app("distinct", {x, y, z}), tm.make_and(tm.make_and(tm.make_not(tm.make_equal(x, y)),
                                                                tm.make_not(tm.make_equal(x, z))),
                                                    tm.make_not(tm.make_equal(y, z))));
  // Over Booleans the pair is compared with iff, since make_equal refuses Boolean arguments.
  EXPECT_EQ(app("distinct", {a, bb}), tm.make_not(tm.make_iff(a, bb)));
  // A single argument is reported as an unknown symbol, not as a wrong count as for "not" or "/".
  EXPECT_EQ(error_of([&] { app("distinct", {x}); }), "unknown symbol: distinct");
}

TEST_F(HandlersTest, Arithmetic) {
  // - folds from the left; alone it negates, a numeral into a numeral.
  EXPECT_EQ(app("-", {x, y, z}),
            tm.make_plus(tm.make_plus(x, tm.make_times(m1, y)), tm.make_times(m1, z)));
  EXPECT_EQ(app("-", {x}), tm.make_times(m1, x));
  // The result is the numeral -5 itself, not the product of -1 and 5; the same holds for rationals
  // below.
  EXPECT_EQ(app("-", {num(5)}), num(-5));
  EXPECT_EQ(app("~", {num(-3)}), num(3));
  EXPECT_EQ(app("-", {tm.make_number(QNumber::from_str("1/2"))}),
            tm.make_number(QNumber::from_str("-1/2")));
  EXPECT_EQ(app("+", {x, y, z}), tm.make_plus(tm.make_plus(x, y), z));
  EXPECT_EQ(app("*", {x, y}), tm.make_times(x, y));
  // Comparisons chain over consecutive pairs.
  EXPECT_EQ(app("<", {x, y, z}),
            tm.make_and(tm.make_not(tm.make_leq(y, x)), tm.make_not(tm.make_leq(z, y))));
  // The term manager calls used here offer only <= as a primitive: >= swaps the arguments, and the
  // strict forms negate the opposite <=.
  EXPECT_EQ(app("<=", {x, y}), tm.make_leq(x, y));
  EXPECT_EQ(app(">", {x, y}), tm.make_not(tm.make_leq(x, y)));
  EXPECT_EQ(app(">=", {x, y, z}), tm.make_and(tm.make_leq(y, x), tm.make_leq(z, y)));
  // No conversion term is made: the Int term itself comes back.
  EXPECT_EQ(app("to_real", {x}), x);
  EXPECT_EQ(app("to_int", {x}), tm.make_floor(x));
  EXPECT_EQ(app("is_int", {x}), tm.make_equal(x, tm.make_floor(x)));
  EXPECT_EQ(idx("divisible", {QNumber(3)}, {x}),
            tm.make_int_modular_congruence(QNumber(3), x, num(0)));
  EXPECT_EQ(app("abs", {x}), tm.make_term_ite(tm.make_leq(num(0), x), x, tm.make_times(m1, x)));
  // div folds the rounding rule of SMT-LIB over its arguments.
  auto d = [&](const Term_* p, const Term_* q) {
    // The quotient is rounded so that the remainder is never negative. For p = -7 and q = 2 it is
    // floor(-7/2) = -4, leaving -7 + 8 = 1; for q = -2 it is -floor(-7/2) = 4, leaving -7 + 8 = 1
    // again. The third branch covers negative q by dividing by -q and negating the floor.
    return tm.make_term_ite(
        tm.make_leq(num(0), q), tm.make_floor(tm.make_divide(p, q)),
        tm.make_times(m1, tm.make_floor(tm.make_divide(p, tm.make_times(m1, q)))));
  };
  EXPECT_EQ(app("div", {x, y, z}), d(d(x, y), z));
  // mod is built from div as x - y * div(x, y); with x = -7 and y = 2 that is -7 - 2 * (-4) = 1.
  EXPECT_EQ(app("mod", {x, y}), tm.make_plus(x, tm.make_times(m1, tm.make_times(y, d(x, y)))));
}

TEST_F(HandlersTest, ModWithUnspecifiedDivisionByZero) {
  qrx::Configuration config;
  config.theory.na.div_by_zero_mode = 1;
  // Only the builder is replaced. The term manager stays, so x and y are still valid operands. The
  // mode is set before the builder gets the address of config, and config stays in scope for all
  // uses of b in this test.
  b = std::make_unique<qrx::SmtLibTermParser>(&tm, false, &config);
  const Term_* m = app("mod", {x, y});
  // Must stop the test on failure, since the children are read by position next: 0 is the
  // condition, 2 the case of a zero divisor.
  ASSERT_TRUE(tm.is_term_ite(m->get_symbol())) << m->to_str();
  EXPECT_EQ(m->get_child(0), tm.make_not(tm.make_equal(y, num(0))));
  const qrx::Symbol* uf = tm.get_signature()->get_symbol(".uf.mod");
  ASSERT_NE(uf, nullptr);
  // The function takes both arguments, so x mod 0 may differ for different x, while one shared
  // symbol keeps equal arguments at equal results.
  EXPECT_EQ(m->get_child(2), tm.make_uninterpreted_function(uf, {x, y}));
  // A second use takes the same symbol.
  EXPECT_EQ(app("mod", {y, x})->get_child(2)->get_symbol(), uf);
}

TEST_F(HandlersTest, BitVectors) {
  EXPECT_EQ(idx("repeat", {QNumber(3)}, {u}), tm.make_bv_concat(tm.make_bv_concat(u, u), u));
  // One copy is the operand itself, with no concat around it.
  EXPECT_EQ(idx("repeat", {QNumber(1)}, {u}), u);
  EXPECT_EQ(idx("extract", {QNumber(7), QNumber(0)}, {u}), tm.make_bv_extract(7, 0, u));
  // The high index comes first and both ends are included, so 5 and 2 select four bits.
  EXPECT_EQ(idx("extract", {QNumber(5), QNumber(2)}, {u}), tm.make_bv_extract(5, 2, u));
  EXPECT_EQ(idx("zero_extend", {QNumber(4)}, {u}), tm.make_bv_zero_extend(4, u));
  EXPECT_EQ(idx("sign_extend", {QNumber(2)}, {u}), tm.make_bv_sign_extend(2, u));
  EXPECT_EQ(idx("rotate_left", {QNumber(3)}, {u}), tm.make_bv_rotate_left(3, u));
  // The count is reduced modulo the width: 11 mod 8 = 3.
  EXPECT_EQ(idx("rotate_right", {QNumber(11)}, {u}), tm.make_bv_rotate_right(3, u));
  // Greater-than comparisons have no term of their own; they are the less-than ones with the
  // operands swapped.
  EXPECT_EQ(app("bvugt", {u, w}), tm.make_bv_ult(w, u));
  EXPECT_EQ(app("bvsge", {u, w}), tm.make_bv_sle(w, u));
  EXPECT_EQ(app("bvxnor", {u, w}), tm.make_bv_not(tm.make_bv_xor(u, w)));
  EXPECT_EQ(app("bvnor", {u, w}), tm.make_bv_not(tm.make_bv_or(u, w)));
  EXPECT_EQ(app("bvand", {u}), u);
  EXPECT_EQ(app("bvadd", {u, w, u}), tm.make_bv_add(tm.make_bv_add(u, w), u));
  // bvcomp gives one bit, 1 on equality. Comparing u with 0 and inverting yields 1 as soon as one
  // bit of u is set; bvredand instead compares u with the inverted 0, which is 255 at width 8.
  EXPECT_EQ(app("bvredor", {u}), tm.make_bv_not(tm.make_bv_comp(u, bv(0, 8))));
  EXPECT_EQ(app("bvredand", {u}), tm.make_bv_comp(u, tm.make_bv_not(bv(0, 8))));
  EXPECT_EQ(idx("to_bv", {QNumber(8)}, {x}), tm.make_int_to_bv(8, x));
  EXPECT_EQ(app("sbv_to_int", {u}), tm.make_int_from_sbv(u));
  // A Boolean is no bit-vector; bvsmod says so as the term manager does.
  EXPECT_EQ(error_of([&] {
              // The Boolean is tried in both positions, so each operand has to be checked, not
              // just the first.
              app("bvsmod", {a, u});
            }),
            "(term manager) type error. term a is not a bit-vector");
  EXPECT_EQ(error_of([&] {
              app("bvsmod", {u, a});
            }),
            "(term manager) type error. term a is not a bit-vector");
  // A numeral of a bit-vector sort is no arithmetic numeral to negate.
  EXPECT_NE(error_of([&] { app("-", {bv(5, 8)}); }), "(no error)");
}

// Widths of 0 and results wider than the readers accept are refused with
// the width, before a term of that width is built; a wide repeat is made by
// doubling, in a few dozen terms.
TEST_F(HandlersTest, BitVectorWidthsOutOfRangeAreRefused) {
  // Long numbers are cut to their first 32 digits plus "..." in the messages, so 60 digits are
  // enough to show the cut.
  const std::string digits60(60, '9');
  // Two of the widths are picked for wrap-around: 4294967297 is 2^32 + 1 and 18446744073709551617
  // is 2^64 + 1, so cutting either to 32 or 64 bits would leave an acceptable width of 1. The
  // calls are stored as functions so that they throw inside error_of, not while the table is
  // built.
  const struct {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { idx("bv5", {QNumber(0)}); }, "bit-vector width out of range: 0"},
      {[&] { idx("bv5", {QNumber::from_str("4294967297")}); },
       "bit-vector width out of range: 4294967297"},
      {[&] { idx("bv5", {QNumber::from_str("18446744073709551617")}); },
       "bit-vector width out of range: 18446744073709551617"},
      {[&] { idx("bv" + digits60, {QNumber(8)}); },
       "the number " + digits60.substr(0, 32) + "... doesn't fit in 8 bits"},
      {[&] { idx("repeat", {QNumber(0)}, {u}); }, "bit-vector width out of range: 0"},
      {[&] { idx("repeat", {QNumber(1000000000)}, {u}); },
       "bit-vector width out of range: 8000000000"},
      {[&] { idx("repeat", {QNumber::from_str("1" + std::string(59, '0'))}, {u}); },
       "bit-vector width out of range: 8" + std::string(31, '0') + "..."},
      {[&] { idx("zero_extend", {QNumber(2147483647)}, {u}); },
       "bit-vector width out of range: 2147483655"},
      {[&] { idx("to_bv", {QNumber(0)}, {x}); }, "bit-vector width out of range: 0"},
      {[&] {
         // Each operand is 2147483630 + 8 = 2147483638 bits wide and is accepted; only their sum,
         // 4294967276, is refused. That sum still fits in 32 unsigned bits, so the limit has to be
         // lower than that type's range.
         const Term_* wide = idx("zero_extend", {QNumber(2147483630)}, {u});
         app("concat", {wide, wide});
       },
       "bit-vector width out of range: 4294967276"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(error_of(k.call), k.message);
  // With a one-bit operand the repeat count equals the width, so this reaches 2147483647 exactly,
  // a width that must still be accepted.
  const Term_* bit = var("bit", bv_type(1));
  unsigned long width = 0;
  ASSERT_TRUE(tm.is_bv_type(qrx::TermManager::type_of(idx("repeat", {QNumber(2147483647)}, {bit})),
                            &width));
  EXPECT_EQ(width, 2147483647u);
  // Five is 4 + 1: u is doubled to two copies, then to four, and the odd copy is appended on the
  // right. A plain left fold would give a different term and fail here.
  EXPECT_EQ(
      idx("repeat", {QNumber(5)}, {u}),
      tm.make_bv_concat(tm.make_bv_concat(tm.make_bv_concat(u, u), tm.make_bv_concat(u, u)), u));
}

TEST_F(HandlersTest, FloatingPoint) {
  const Term_* r = var("r", tm.get_fprounding_type());
  const Term_* f = var("f", tm.get_fp_type(8, 23));
  const Term_* rne = tm.make_fprounding_even();
  const QNumber half = QNumber::from_str("0.5");
  // SMT-LIB counts the hidden bit in the significand width and the term manager does not, so the
  // indices 8 and 24 here correspond to 8 and 23 in the direct calls.
  const std::vector<QNumber> f32 = {QNumber(8), QNumber(24)};
  EXPECT_EQ(idx("to_fp", f32, {app("RNE"), tm.make_number(half)}),
            tm.make_fp_rat_number(half, 8, 23, rne));
  // A rounding-mode variable: one case per mode, RNE, RTZ, RTP, else RTN.
  auto at = [&](const Term_* mode) { return tm.make_fp_rat_number(half, 8, 23, mode); };
  const Term_* rtz = tm.make_fprounding_zero();
  const Term_* rtp = tm.make_fprounding_plus_inf();
  const Term_* rtn = tm.make_fprounding_minus_inf();
  // Each branch holds the literal already rounded in a fixed mode, so the variable r only selects
  // among constants. Three comparisons are enough for four modes, the last one being the final
  // else.
  EXPECT_EQ(idx("to_fp", f32, {r, tm.make_number(half)}),
            tm.make_term_ite(
                tm.make_equal(r, rne), at(rne),
                tm.make_term_ite(tm.make_equal(r, rtz), at(rtz),
                                 tm.make_term_ite(tm.make_equal(r, rtp), at(rtp), at(rtn)))));
  // A lone bit-vector argument is taken as the bit pattern, with 1 + 8 + 23 = 32 bits. Making the
  // symbol again by name and sort has to give the same constant.
  EXPECT_EQ(idx("to_fp", f32, {var("bits", bv_type(32))}),
            tm.make_fp_from_ieeebv(8, 23, tm.make_constant(tm.make_symbol("bits", bv_type(32)))));
  // With a rounding mode in front, the sort of the second argument decides: a floating-point term
  // is cast, a bit-vector is converted by value.
  EXPECT_EQ(idx("to_fp", {QNumber(11), QNumber(53)}, {r, f}), tm.make_fp_cast(11, 52, r, f));
  // to_fp reads the bit-vector as signed and to_fp_unsigned as unsigned, so eight set bits mean -1
  // in one and 255 in the other.
  EXPECT_EQ(idx("to_fp", f32, {r, u}), tm.make_fp_from_sbv(8, 23, r, u));
  EXPECT_EQ(idx("to_fp_unsigned", f32, {r, u}), tm.make_fp_from_ubv(8, 23, r, u));
  EXPECT_EQ(idx("fp.to_sbv", {QNumber(8)}, {r, f}), tm.make_fp_to_sbv(8, r, f));
  EXPECT_EQ(error_of([&] {
              idx("to_fp", f32, {rne, x});
            }),
            "fprat argument 2 must be a positive rational literal (x given)");
  // Here the first argument is no rounding mode, so no form of to_fp applies and the message is
  // the general one; the case above got as far as its second argument.
  EXPECT_EQ(error_of([&] { idx("to_fp", f32, {x, x}); }), "wrong arguments for to_fp");
  EXPECT_EQ(error_of([&] { idx("to_fp", f32, {}); }), "wrong arguments for to_fp");
  // Literals: fp of constants is the pattern; the zeros.
  EXPECT_EQ(app("fp", {bv(0, 1), bv(16, 5), bv(0, 10)}),
            tm.make_fp_bits_number(QNumber(16 << 10), 5, 10));
  // The fields are packed as sign, exponent, significand: 32768 + 3072 + 7 = 35847.
  EXPECT_EQ(app("fp", {bv(1, 1), bv(3, 5), bv(7, 10)}),
            tm.make_fp_bits_number(QNumber((1 << 15) | (3 << 10) | 7), 5, 10));
  const Term_* sign = var("sign", bv_type(1));
  // One argument that is not constant is enough to rule out a literal; the three parts are then
  // concatenated to 16 bits and reinterpreted.
  EXPECT_EQ(app("fp", {sign, bv(16, 5), bv(0, 10)}),
            tm.make_fp_from_ieeebv(
                5, 10, tm.make_bv_concat(sign, tm.make_bv_concat(bv(16, 5), bv(0, 10)))));
  EXPECT_EQ(error_of([&] {
              app("fp", {bv(0, 2), bv(16, 5), bv(0, 10)});
            }),
            "fp argument 1 must have width 1");
  EXPECT_EQ(error_of([&] {
              app("fp", {bv(0, 1), x, bv(0, 10)});
            }),
            "fp argument 2 must be a bit-vector term (x given)");
  EXPECT_EQ(idx("+zero", f32), tm.make_fp_bits_number(QNumber(0), 8, 23));
  // Only bit 31, the sign bit of the 32-bit pattern, is set.
  EXPECT_EQ(idx("-zero", f32), tm.make_fp_bits_number(QNumber(1L << 31), 8, 23));
  EXPECT_EQ(idx("NaN", f32), tm.make_fp_nan(8, 23));
  EXPECT_EQ(idx("-oo", f32), tm.make_fp_minus_inf(8, 23));
  // Formats outside the solver's range are refused with the widths as
  // written, not wrapped around or shifted to the internal significand.
  const struct {
    // The widths are QNumber so that values beyond the native integers reach the handler
    // unchanged. In the last row each width is small enough alone, but 2147483600 + 48 =
    // 2147483648 is one more than 2147483647.
    QNumber e, s;
    const char* message;
  } formats[] = {
      {8, 0, "floating-point format out of range: 8 0"},
      {-3, 24, "floating-point format out of range: -3 24"},
      {1, 1, "floating-point format out of range: 1 1"},
      {2, 2, "floating-point format out of range: 2 2"},
      {QNumber::from_str("4294967297"), 53, "floating-point format out of range: 4294967297 53"},
      {2147483600, 48, "floating-point format out of range: 2147483600 48"}};
  for (const auto& k : formats) {
    for (const char* name : {"NaN", "-zero", "+oo"})
      EXPECT_EQ(error_of([&] { idx(name, {k.e, k.s}); }), k.message) << name;
    // The 32-bit operand fits none of these formats, yet the message is about the format, so that
    // check has to come before any on the operand.
    EXPECT_EQ(error_of([&] { idx("to_fp", {k.e, k.s}, {var("bits", bv_type(32))}); }), k.message);
  }
  // The smallest significand accepted here for a 2-bit exponent: 2 3 passes where 2 2 above is
  // refused.
  EXPECT_EQ(idx("NaN", {QNumber(2), QNumber(3)}), tm.make_fp_nan(2, 2));
  // Comparisons chain; gt and geq swap.
  const Term_* g = var("g", tm.get_fp_type(8, 23));
  EXPECT_EQ(app("fp.gt", {f, g}), tm.make_fp_lt(g, f));
  EXPECT_EQ(app("fp.leq", {f, g, f}), tm.make_and(tm.make_fp_le(f, g), tm.make_fp_le(g, f)));
  EXPECT_EQ(app("fp.add", {r, f, g}), tm.make_fp_add(r, f, g));
  EXPECT_EQ(app("fp.sqrt", {r, f}), tm.make_fp_sqrt(r, f));
}

TEST_F(HandlersTest, ArraysAndConst) {
  const Type* arr = tm.get_array_type(Int, Int);
  const Term_* m = var("m", arr);
  EXPECT_EQ(app("select", {m, x}), tm.make_array_read(m, x));
  EXPECT_EQ(app("store", {m, x, y}), tm.make_array_write(m, x, y));
  // The qualifier supplies the whole array sort; the value 0 alone would leave the index sort
  // open.
  EXPECT_EQ(as("const", arr, {num(0)}), tm.make_array_const(arr, num(0)));
  EXPECT_EQ(error_of([&] { app("const", {num(0)}); }),
            "unqualified const identifier, please use (as const sort)");
  EXPECT_EQ(error_of([&] { as("const", Int, {num(0)}); }),
            "qualifier for const identifier must be an Array sort");
}

TEST_F(HandlersTest, CountsAndIndicesAreChecked) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // Argument counts, index counts and index values each have their own message. Index positions in
  // the messages count from 0, unlike the argument positions of fp, which count from 1. The count
  // for fp.add includes the rounding mode.
  const Case cases[] = {
      {[&] {
         app("not", {a, bb});
       },
       "not takes exactly 1 arguments (2 given)"},
      {[&] { app("/", {x}); }, "/ takes at least 2 arguments (1 given)"},
      {[&] { app("=>", {a}); }, "=> takes at least 2 arguments (1 given)"},
      {[&] {
         app("store", {x, y});
       },
       "store takes exactly 3 arguments (2 given)"},
      {[&] { idx("extract", {QNumber(7)}, {u}); },
       "extract takes exactly 2 index arguments (1 given)"},
      {[&] {
         idx("extract", {QNumber(7), QNumber(0)}, {u, w});
       },
       "extract takes exactly 1 arguments (2 given)"},
      {[&] { idx("zero_extend", {QNumber::from_str("4294967296")}, {u}); },
       "0-th index value of zero_extend must be a native integer (4294967296 given)"},
      {[&] {
         idx("extract", {QNumber(7), QNumber::from_str("1/2")}, {u});
       },
       "1-th index value of extract must be a native integer (1/2 given)"},
      // to_fp_unsigned checks its indices before its arguments.
      {[&] { idx("to_fp_unsigned", {QNumber(8)}, {}); },
       "to_fp_unsigned takes exactly 2 index arguments (1 given)"},
      {[&] {
         idx("NaN", {QNumber(8), QNumber(24)}, {x});
       },
       "NaN takes exactly 0 arguments (1 given)"},
      // An indexed symbol without indices, a plain one with them.
      {[&] { app("extract", {u}); }, "unknown symbol: extract"},
      {[&] {
         idx("bvadd", {QNumber(1)}, {u, w});
       },
       "unknown indexed symbol: bvadd"},
      {[&] { app("fp.add", {x}); }, "fp.add takes exactly 3 arguments (1 given)"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(error_of(k.call), k.message);
}

TEST_F(HandlersTest, SmtLib1Vocabulary) {
  // Swaps the builder but keeps the term manager, so the operands made by the fixture stay usable.
  use_smtlib1();
  for (const char* name : {"implies", "iff", "if_then_else", "IsInt", "ite", "=", "-", "~"})
    EXPECT_TRUE(b->is_builtin(name)) << name;
  for (const char* name : {"=>", "fp.add", "to_fp", "const", "abs", "div", "mod", "to_bv"})
    EXPECT_FALSE(b->is_builtin(name)) << name;
  EXPECT_EQ(app("implies", {a, bb, c}), tm.make_or(tm.make_not(a), tm.make_or(tm.make_not(bb), c)));
  // The handler is shared with the SMT-LIB 2 name and reports itself under it: => for implies, and
  // is_int for IsInt on the next check.
  EXPECT_EQ(error_of([&] { app("implies", {a}); }), "=> takes at least 2 arguments (1 given)");
  EXPECT_EQ(error_of([&] { app("IsInt", {x, y}); }), "is_int takes exactly 1 arguments (2 given)");
  EXPECT_EQ(app("IsInt", {x}), app("is_int", {x}));
  EXPECT_EQ(app("if_then_else", {a, bb, c}),
            tm.make_and(tm.make_or(tm.make_not(a), bb), tm.make_or(a, c)));
  EXPECT_EQ(app("iff", {a, bb}), tm.make_iff(a, bb));
  EXPECT_EQ(app("ite", {a, x, y}), tm.make_term_ite(a, x, y));
  // = is a chain of equalities, which refuse Booleans; - needs two arguments.
  EXPECT_EQ(app("=", {x, y, z}), tm.make_and(tm.make_equal(x, y), tm.make_equal(y, z)));
  // Unlike in SMT-LIB 2, = does not turn into iff for Booleans here. The refusal comes from the
  // term manager, hence the prefix in the message.
  EXPECT_EQ(error_of([&] {
              app("=", {a, bb});
            }),
            "(term manager) Equality arguments can't be Boolean");
  // Negation of one argument goes through ~ in this version.
  EXPECT_EQ(error_of([&] { app("-", {x}); }), "- takes at least 2 arguments (1 given)");
  EXPECT_EQ(app("~", {num(5)}), num(-5));
  EXPECT_EQ(error_of([&] { app("abs", {x}); }), "unknown symbol: abs");
  EXPECT_EQ(app("bit1"), bv(1, 1));
  EXPECT_EQ(app("bit0"), bv(0, 1));
  EXPECT_EQ(error_of([&] { app("RNE"); }), "unknown symbol: RNE");
}

TEST_F(HandlersTest, SmtLib2Vocabulary) {
  // The two vocabularies are checked from both sides: names that only SMT-LIB 1 has must be
  // unknown to the default builder, or scripts could not use them as their own.
  for (const char* name : {"implies", "iff", "if_then_else", "IsInt", "bit0"})
    EXPECT_FALSE(b->is_builtin(name)) << name;
  for (const char* name : {"=>", "fp.add", "to_fp", "const", "abs", "div", "mod", "fp.isNegative",
                           "to_fp_unsigned", "+oo", "bvsmod", "forall"})
    EXPECT_TRUE(b->is_builtin(name)) << name;
  // Rounding modes are accepted under their long and their short names; both give the constants of
  // the term manager.
  EXPECT_EQ(app("roundTowardZero"), tm.make_fprounding_zero());
  EXPECT_EQ(app("RTN"), tm.make_fprounding_minus_inf());
  EXPECT_EQ(app("pi"), tm.make_pi());
}

} // namespace
} // namespace qrx_test
