// Tests of the bit-vector vocabulary: symbols per width and index with their
// names, types and recognisers, term makers with their checks and messages,
// rotations by whole turns, and numerals.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::Symbol;
using qrx::Term_;
using qrx::TermManager;
using qrx_test::TermManagerTest;

using WidthMaker = const Symbol* (TermManager::*)(unsigned long);
using WidthRecogniser = bool (TermManager::*)(const Symbol*, unsigned long*) const;

// Each row pairs a maker with its recogniser as member pointers, so a single loop body exercises
// the whole table. A row added here is also checked against the recognisers of the other rows
// without further code.
TEST_F(TermManagerTest, BitVectorSymbolsPerWidth) {
  const struct {
    WidthMaker make;
    WidthRecogniser is;
    const char* name;
    unsigned arity;
    // At width 8, "w" on bvadd expects bv(8), "1" on bvcomp expects bv(1) whatever the operand
    // width, and "Bool" or "Int" goes to get_simple_type as it stands.
    const char* result; // "w": bv(w), else the type's text
  } families[] = {
      {&TermManager::make_bv_not_symbol, &TermManager::is_bv_not, "bvnot", 1, "w"},
      {&TermManager::make_bv_and_symbol, &TermManager::is_bv_and, "bvand", 2, "w"},
      {&TermManager::make_bv_or_symbol, &TermManager::is_bv_or, "bvor", 2, "w"},
      {&TermManager::make_bv_xor_symbol, &TermManager::is_bv_xor, "bvxor", 2, "w"},
      {&TermManager::make_bv_ult_symbol, &TermManager::is_bv_ult, "bvult", 2, "Bool"},
      {&TermManager::make_bv_slt_symbol, &TermManager::is_bv_slt, "bvslt", 2, "Bool"},
      {&TermManager::make_bv_ule_symbol, &TermManager::is_bv_ule, "bvule", 2, "Bool"},
      {&TermManager::make_bv_sle_symbol, &TermManager::is_bv_sle, "bvsle", 2, "Bool"},
      {&TermManager::make_bv_comp_symbol, &TermManager::is_bv_comp, "bvcomp", 2, "1"},
      {&TermManager::make_bv_neg_symbol, &TermManager::is_bv_neg, "bvneg", 1, "w"},
      {&TermManager::make_bv_add_symbol, &TermManager::is_bv_add, "bvadd", 2, "w"},
      {&TermManager::make_bv_sub_symbol, &TermManager::is_bv_sub, "bvsub", 2, "w"},
      {&TermManager::make_bv_mul_symbol, &TermManager::is_bv_mul, "bvmul", 2, "w"},
      {&TermManager::make_bv_udiv_symbol, &TermManager::is_bv_udiv, "bvudiv", 2, "w"},
      {&TermManager::make_bv_sdiv_symbol, &TermManager::is_bv_sdiv, "bvsdiv", 2, "w"},
      {&TermManager::make_bv_urem_symbol, &TermManager::is_bv_urem, "bvurem", 2, "w"},
      {&TermManager::make_bv_srem_symbol, &TermManager::is_bv_srem, "bvsrem", 2, "w"},
      {&TermManager::make_bv_lshl_symbol, &TermManager::is_bv_lshl, "bvlshl", 2, "w"},
      {&TermManager::make_bv_lshr_symbol, &TermManager::is_bv_lshr, "bvlshr", 2, "w"},
      {&TermManager::make_bv_ashr_symbol, &TermManager::is_bv_ashr, "bvashr", 2, "w"},
      {&TermManager::make_int_from_sbv_symbol, &TermManager::is_int_from_sbv, "sbv2int", 1, "Int"},
      {&TermManager::make_int_from_ubv_symbol, &TermManager::is_int_from_ubv, "ubv2int", 1, "Int"},
  };
  for (const auto& f : families) {
    // Symbols are compared by address: asking again for width 8 must give the same object, and
    // width 16 a different one.
    const Symbol* s = (tm.*f.make)(8);
    EXPECT_EQ((tm.*f.make)(8), s) << f.name;
    EXPECT_NE((tm.*f.make)(16), s) << f.name;
    EXPECT_EQ(s->get_name(), std::string("`") + f.name + "_8`");
    EXPECT_EQ(s->get_arity(), f.arity) << f.name;
    // The std::string wrappers make these comparisons of text; comparing the const char* values
    // directly would compare addresses.
    const qrx::Type* result = std::string(f.result) == "w"   ? tm.get_bv_type(8)
                              : std::string(f.result) == "1" ? tm.get_bv_type(1)
                                                             : tm.get_simple_type(f.result);
    EXPECT_EQ(s->get_output_type(), result) << f.name;
    // Component 1 is an operand type, not the result: for ubv2int the output type is Int, while
    // this component is still bv(8).
    EXPECT_EQ(s->get_type()->get_component(1), tm.get_bv_type(8)) << f.name;
    // Starting from 0 proves that the 8 below was written by the recogniser. The width pointer is
    // optional, so null must give the same answer.
    unsigned long w = 0;
    EXPECT_TRUE((tm.*f.is)(s, &w)) << f.name;
    EXPECT_EQ(w, 8u) << f.name;
    EXPECT_TRUE((tm.*f.is)(s, nullptr)) << f.name;
    // Every other family's recogniser refuses it and writes nothing.
    for (const auto& other : families) {
      // A recogniser must accept its own family, so that row is skipped; the others must return
      // false.
      if (other.is == f.is) continue;
      // 99 is not a width used in this test, so a recogniser that wrote its output before refusing
      // would be caught.
      unsigned long untouched = 99;
      EXPECT_FALSE((tm.*other.is)(s, &untouched)) << f.name << " " << other.name;
      EXPECT_EQ(untouched, 99u);
    }
  }
  // A symbol of another term manager is not recognised.
  TermManager other;
  // This symbol has a family and width that tm would accept from its own maker; it is refused
  // because it belongs to the other manager.
  EXPECT_FALSE(tm.is_bv_add(other.make_bv_add_symbol(8)));
}

TEST_F(TermManagerTest, BitVectorIndexedSymbols) {
  unsigned long a = 0, b = 0, c = 0;
  // The two indices are the operand widths, and the result has their sum: 8 + 24 = 32.
  const Symbol* concat = tm.make_bv_concat_symbol(8, 24);
  EXPECT_EQ(concat->get_name(), "`bvconcat_8_24`");
  EXPECT_EQ(concat->get_output_type(), tm.get_bv_type(32));
  EXPECT_TRUE(tm.is_bv_concat(concat, &a, &b));
  // Packing both outputs into one number checks their order too: 8 and 24 give 824, while swapped
  // outputs would give 2408.
  EXPECT_EQ(a * 100 + b, 824u);
  // The indices are the high bit, the low bit and the operand's width. Both ends are included, so
  // the result has 7 - 0 + 1 = 8 bits.
  const Symbol* extract = tm.make_bv_extract_symbol(7, 0, 32);
  EXPECT_EQ(extract->get_name(), "`bvextract_7_0_32`");
  EXPECT_EQ(extract->get_output_type(), tm.get_bv_type(8));
  EXPECT_TRUE(tm.is_bv_extract(extract, &a, &b, &c));
  EXPECT_EQ(a * 10000 + b * 100 + c, 70032u);
  // The first index counts the added bits and the second is the operand's width, giving 8 + 16 =
  // 24.
  const Symbol* zext = tm.make_bv_zero_extend_symbol(8, 16);
  EXPECT_EQ(zext->get_name(), "`bvzext_8_16`");
  EXPECT_EQ(zext->get_output_type(), tm.get_bv_type(24));
  EXPECT_TRUE(tm.is_bv_zero_extend(zext, &a, &b));
  EXPECT_EQ(a * 100 + b, 816u);
  EXPECT_FALSE(tm.is_bv_sign_extend(zext, &a, &b));
  // The first index is the amount and the second the width, which rotation leaves unchanged.
  // Either output pointer may be null on its own, as the recogniser call below shows.
  const Symbol* rol = tm.make_bv_rotate_left_symbol(3, 8);
  EXPECT_EQ(rol->get_name(), "`bvrol_3_8`");
  EXPECT_EQ(rol->get_output_type(), tm.get_bv_type(8));
  EXPECT_TRUE(tm.is_bv_rotate_left(rol, &a, nullptr));
  EXPECT_EQ(a, 3u);
  EXPECT_FALSE(tm.is_bv_rotate_right(rol));
  EXPECT_EQ(tm.make_bv_sign_extend_symbol(4, 4)->get_name(), "`bvsext_4_4`");
  EXPECT_EQ(tm.make_bv_rotate_right_symbol(1, 0)->get_name(), "`bvror_1_0`");
}

TEST_F(TermManagerTest, BitVectorTerms) {
  const Term_* x = var("x", tm.get_bv_type(8));
  const Term_* y = var("y", tm.get_bv_type(24));
  const Term_* i = var("i", Int);
  EXPECT_EQ(tm.make_bv_add(x, tm.make_bv_number(0, 8))->to_str(), "(`bvadd_8` x 0_8)");
  EXPECT_EQ(tm.type_of(tm.make_bv_ult(x, x)), Bool);
  EXPECT_EQ(tm.type_of(tm.make_bv_comp(x, x)), tm.get_bv_type(1));
  EXPECT_EQ(tm.type_of(tm.make_bv_concat(x, y)), tm.get_bv_type(32));
  // The last index comes from the argument: the concatenation of 8 and 24 bits is 32 wide.
  EXPECT_EQ(tm.make_bv_extract(7, 0, tm.make_bv_concat(x, y))->get_symbol()->get_name(),
            "`bvextract_7_0_32`");
  EXPECT_EQ(tm.type_of(tm.make_bv_zero_extend(8, y)), tm.get_bv_type(32));
  EXPECT_EQ(tm.make_bv_sign_extend(2, x)->to_str(), "(`bvsext_2_8` x)");
  EXPECT_EQ(tm.make_bv_not(x)->to_str(), "(`bvnot_8` x)");
  EXPECT_EQ(tm.make_bv_neg(x)->to_str(), "(`bvneg_8` x)");
  // Equal terms are shared, so two separate calls must return the same pointer.
  EXPECT_EQ(tm.make_bv_lshr(x, x), tm.make_bv_lshr(x, x));

  // The bits of this 32-bit term run from 0 to 31, so a high index of 32 is the first one out of
  // range.
  const Term_* wide = tm.make_bv_concat(x, y);
  const struct {
    std::function<void()> call;
    std::string message;
  } errors[] = {
      {[&] { tm.make_bv_add(i, x); }, "type error. term i is not a bit vector"},
      {[&] { tm.make_bv_comp(i, x); }, "type error. term i is not a bit vector"},
      {[&] { tm.make_bv_add(x, i); },
       "type error. term i has type Int, but " + type_text(x) + " was expected. (make_bv_add)"},
      {[&] { tm.make_bv_add(x, y); }, "type error. term y has type " + type_text(y) + ", but " +
                                          type_text(x) + " was expected. (make_bv_add)"},
      {[&] { tm.make_bv_not(i); }, "type error. term iis not a bit-vector"},
      {[&] { tm.make_bv_rotate_left(1, i); }, "type error. term iis not a bit-vector"},
      {[&] { tm.make_bv_zero_extend(1, i); }, "type error. term iis not a bit-vector"},
      {[&] { tm.make_bv_concat(i, x); }, "type error. term i is not  a bit vector"},
      {[&] { tm.make_bv_concat(x, i); }, "type error. term i is not  a bit vector"},
      {[&] { tm.make_bv_extract(3, 4, i); }, "bv extraction of an empty range: [3:4]"},
      {[&] { tm.make_bv_extract(3, 0, i); }, "type error. term i is not a bit-vector"},
      {[&] { tm.make_bv_extract(32, 0, wide); },
       "range too large in bv extraction. arg has width 32, but range is [32:0]"},
  };
  // Messages are compared as whole strings, spacing included. The rows also fix the order of
  // checks: extracting [3:4] from the Int term i reports the empty range, not the type. For
  // make_bv_add the first operand sets the type expected of the second.
  for (const auto& e : errors)
    EXPECT_EQ(error_of(e.call), e.message);
  // This comes last because it switches off the checks on tm that the table above relies on. The
  // same add of x and i that was refused is now built, with its width 8 taken from x.
  tm.set_typecheck(false);
  EXPECT_EQ(tm.make_bv_add(x, i)->to_str(), "(`bvadd_8` x i)");
}

// An amount above the width is reduced modulo the width: 9 and 17 become 1, and 1000000003 becomes
// 3. A non-zero multiple of 8 returns x itself, but amount 0 still builds a rotation term.
TEST_F(TermManagerTest, RotationsByWholeTurns) {
  const Term_* x = var("x", tm.get_bv_type(8));
  const struct {
    unsigned long amount;
    const char* left;
  } rotations[] = {{0, "(`bvrol_0_8` x)"},         {3, "(`bvrol_3_8` x)"},  {8, "x"},
                   {9, "(`bvrol_1_8` x)"},         {17, "(`bvrol_1_8` x)"}, {1000000000, "x"},
                   {1000000003, "(`bvrol_3_8` x)"}};
  for (const auto& r : rotations) {
    EXPECT_EQ(tm.make_bv_rotate_left(r.amount, x)->to_str(), r.left) << r.amount;
    std::string right = r.left;
    // The right-hand text differs only in the three letters at offset 4, after the bracket,
    // backquote and "bv". The length test skips the plain "x", where replacing at offset 4 would
    // throw std::out_of_range.
    if (right.size() > 6) right.replace(4, 3, "ror");
    EXPECT_EQ(tm.make_bv_rotate_right(r.amount, x)->to_str(), right) << r.amount;
  }
  // Width 0 leaves nothing to reduce by, as a remainder by zero is undefined, so the amount 5
  // stays in the name.
  const Term_* empty = var("e", tm.get_bv_type(0));
  EXPECT_EQ(tm.make_bv_rotate_left(5, empty)->to_str(), "(`bvrol_5_0` e)");
}

TEST_F(TermManagerTest, BitVectorNumerals) {
  const Term_* n = tm.make_bv_number(255, 8);
  EXPECT_EQ(n->to_str(), "255_8");
  // The integer and QNumber arguments must lead to the same shared term.
  EXPECT_EQ(tm.make_bv_number(QNumber(255), 8), n);
  EXPECT_EQ(tm.type_of(n), tm.get_bv_type(8));
  QNumber v;
  EXPECT_TRUE(tm.is_number(n->get_symbol(), &v));
  EXPECT_EQ(v, QNumber(255));
  // This is 2^64 - 1, the largest value that fits in 64 bits.
  EXPECT_EQ(tm.make_bv_number(QNumber::from_str("18446744073709551615"), 64)->to_str(),
            "18446744073709551615_64");
  // 256 is the smallest whole number that needs more than 8 bits; 255 was accepted above.
  const struct {
    QNumber value;
    const char* message;
  } refusals[] = {
      {256, "the number 256 doesn't fit in 8 bits"},
      {-1, "can't make a bv number from a negative number: -1"},
      {QNumber(1) / QNumber(2), "can't make a bv number from a fractional number: 1/2"}};
  for (const auto& r : refusals)
    EXPECT_EQ(error_of([&] { tm.make_bv_number(r.value, 8); }), r.message);
  // Numerals share the symbol namespace under the name value_width. Declaring 3_8 as an Int takes
  // the name that the numeral 3 of width 8 needs, so making that numeral is refused.
  var("3_8", Int);
  EXPECT_EQ(error_of([&] { tm.make_bv_number(3, 8); }),
            "a symbol for 3_8 already exists, but it has the wrong type: Int");
  // Zero fits even in width 0, so this numeral is accepted.
  EXPECT_EQ(tm.make_bv_number(0, 0)->to_str(), "0_0");
}

} // namespace
