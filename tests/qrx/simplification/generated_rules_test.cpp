// Tests of the generated rewrite rules: each rule applied by itself to a term
// written after its own text (simplification off, so its answer keeps the
// shape of its result), the cases where it must not apply, the class names
// that follow from the texts, and the lists the standard simplifier files.
#include "qrx/simplification/GeneratedRewriteRules.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include "bv_term_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using qrx::Term_;

// Checks rewrite rules from a table of texts: a reader turns both texts of a row into terms of one
// manager, the rule is made from its number and applied once, and its answer is compared by
// pointer with the expected term. A row without an expected text checks that the rule declines.
// Two further tests compare rule classes with their texts, tags and sort class, and count what a
// standard simplifier has filed in its normaliser. The manager and the reader are shared by all
// rows of a test, so equal texts lead to equal terms.
struct Case {
  // Number handed to make_generated_rewrite_rule. Several rows may share one, usually to set a
  // matching term beside a near miss.
  int rule;
  // Numerals are written value_width, so 5_8 is 5 in eight bits, and extract takes the high bit
  // before the low one. In concat(a, b) with two four-bit parts, b holds bits 3 to 0 and a bits 7
  // to 4: extract(5, 2, concat(a, b)) therefore takes bits 1 to 0 of a and 3 to 2 of b. Masking
  // concat(v, u) with 200_8 splits the mask in the same way, bits 7 to 3 for v and 2 to 0 for u.
  const char* in;
  // Null rows mark the edge of a side condition. Rule 100 adds two shift amounts: 3 + 5 = 8 fits
  // in four bits, but in three bits it would wrap to 0, so the rule declines. Rule 59 needs the
  // numeral 2, which one bit can't hold. Rule 51 declines two numerals, since its own answer would
  // match again and be swapped back. Rule 75 turns 4 into a shift by 2 and declines 6, which is no
  // power of two; with width 100 it must tell 2^64 from 2^64 + 1.
  const char* out; // null: the rule does not apply
};

// Variables: x y z width 8, a b c d width 4, p q width 1, u 3, v 5, h 16, g 100.
const Case kCases[] = {
    {37, "bvneg(bvneg(x))", "x"},
    {38, "bvnot(bvnot(x))", "x"},
    {39, "bvult(x, 0_8)", "false"},
    {39, "bvult(x, 1_8)", nullptr},
    {40, "bvult(0_8, x)", "~((x == 0_8))"},
    {41, "bvult(x, 1_8)", "(x == 0_8)"},
    {42, "bvult(255_8, x)", "false"},
    {42, "bvult(1_1, p)", "false"},
    {42, "bvult(127_8, x)", nullptr},
    {42, "bvult(1267650600228229401496703205375_100, g)", "false"},
    {43, "bvult(x, 255_8)", "~((x == 255_8))"},
    {44, "bvult(x, x)", "false"},
    {44, "bvult(x, y)", nullptr},
    {45, "bvule(x, x)", "true"},
    {46, "bvule(x, y)", "~(bvult(y, x))"},
    {47, "bvslt(x, x)", "false"},
    {48, "bvslt(x, 0_8)", "(extract(7, 7, x) == 1_1)"},
    {49, "bvsle(x, x)", "true"},
    {50, "bvsle(x, y)", "~(bvslt(y, x))"},
    {51, "bvadd(x, 3_8)", "bvadd(3_8, x)"},
    {51, "bvadd(5_8, 3_8)", nullptr},
    {52, "bvadd(y, x)", "bvadd(x, y)"},
    {52, "bvadd(x, y)", nullptr},
    {53, "bvadd(0_8, x)", "x"},
    {54, "bvadd(bvneg(x), x)", "0_8"},
    {55, "bvadd(x, bvneg(x))", "0_8"},
    {56, "bvadd(3_8, bvadd(5_8, x))", "bvadd(bvadd(3_8, 5_8), x)"},
    {57, "bvadd(bvadd(3_8, x), y)", "bvadd(3_8, bvadd(x, y))"},
    {58, "bvadd(y, bvadd(3_8, x))", "bvadd(3_8, bvadd(x, y))"},
    {59, "bvadd(x, x)", "bvmul(2_8, x)"},
    {59, "bvadd(p, p)", nullptr},
    {60, "bvadd(bvmul(3_8, x), bvmul(3_8, y))", "bvmul(3_8, bvadd(x, y))"},
    {60, "bvadd(bvmul(3_8, x), bvmul(5_8, y))", nullptr},
    {61, "bvadd(bvmul(3_8, x), bvmul(5_8, x))", "bvmul(bvadd(3_8, 5_8), x)"},
    {62, "bvadd(bvmul(x, y), bvmul(x, z))", "bvmul(x, bvadd(y, z))"},
    {63, "bvadd(bvmul(x, y), bvmul(z, x))", "bvmul(x, bvadd(y, z))"},
    {64, "bvadd(bvmul(x, y), bvmul(y, z))", "bvmul(y, bvadd(x, z))"},
    {65, "bvadd(bvmul(x, y), bvmul(z, y))", "bvmul(y, bvadd(x, z))"},
    {66, "bvadd(p, q)", "bvxor(p, q)"},
    {66, "bvadd(x, y)", nullptr},
    {67, "bvsub(x, x)", "0_8"},
    {68, "bvsub(x, y)", "bvadd(x, bvneg(y))"},
    {69, "bvmul(x, 3_8)", "bvmul(3_8, x)"},
    {70, "bvmul(y, x)", "bvmul(x, y)"},
    {71, "bvmul(0_8, x)", "0_8"},
    {72, "bvmul(1_8, x)", "x"},
    {73, "bvmul(255_8, x)", "bvneg(x)"},
    {74, "bvmul(x, 255_8)", "bvneg(x)"},
    {75, "bvmul(4_8, x)", "bvlshl(x, 2_8)"},
    {75, "bvmul(6_8, x)", nullptr},
    {75, "bvmul(18446744073709551616_100, g)", "bvlshl(g, 64_100)"},
    {75, "bvmul(18446744073709551617_100, g)", nullptr},
    {76, "bvmul(x, 4_8)", "bvlshl(x, 2_8)"},
    {77, "bvmul(3_8, bvadd(5_8, x))", "bvadd(bvmul(3_8, 5_8), bvmul(3_8, x))"},
    {78, "bvmul(3_8, bvmul(5_8, x))", "bvmul(bvmul(3_8, 5_8), x)"},
    {79, "bvmul(y, bvmul(3_8, x))", "bvmul(3_8, bvmul(y, x))"},
    {80, "bvmul(bvmul(3_8, x), y)", "bvmul(3_8, bvmul(y, x))"},
    {81, "bvudiv(x, 1_8)", "x"},
    {82, "bvudiv(x, 8_8)", "bvlshr(x, 3_8)"},
    {83, "bvsdiv(x, 1_8)", "x"},
    {84, "bvurem(x, 1_8)", "0_8"},
    {85, "bvsrem(x, 1_8)", "0_8"},
    {86, "bvlshl(0_8, x)", "0_8"},
    {87, "bvlshl(x, 0_8)", "x"},
    {88, "bvlshl(x, 8_8)", "0_8"},
    {88, "bvlshl(x, 7_8)", nullptr},
    {89, "bvlshl(bvor(x, y), 3_8)", "bvor(bvlshl(x, 3_8), bvlshl(y, 3_8))"},
    {90, "bvlshl(bvand(x, y), 3_8)", "bvand(bvlshl(x, 3_8), bvlshl(y, 3_8))"},
    {91, "bvlshr(0_8, x)", "0_8"},
    {92, "bvlshr(x, 0_8)", "x"},
    {93, "bvlshr(x, 9_8)", "0_8"},
    {94, "bvlshr(bvor(x, y), 3_8)", "bvor(bvlshr(x, 3_8), bvlshr(y, 3_8))"},
    {95, "bvlshr(bvand(x, y), 3_8)", "bvand(bvlshr(x, 3_8), bvlshr(y, 3_8))"},
    {96, "bvlshr(bvxor(x, y), 3_8)", "bvxor(bvlshr(x, 3_8), bvlshr(y, 3_8))"},
    {97, "bvashr(0_8, x)", "0_8"},
    {98, "bvashr(255_8, x)", "255_8"},
    {99, "bvashr(x, 0_8)", "x"},
    {100, "bvashr(bvashr(a, 3_4), 5_4)", "bvashr(a, bvadd(3_4, 5_4))"},
    {100, "bvashr(bvashr(u, 3_3), 5_3)", nullptr},
    {100, "bvashr(bvashr(g, 18446744073709551616_100), 1_100)",
     "bvashr(g, bvadd(18446744073709551616_100, 1_100))"},
    {101, "bvrol(0, x)", "x"},
    {102, "bvrol(8, x)", "x"},
    {103, "bvrol(13, x)", "bvrol(5, x)"},
    {103, "bvrol(7, x)", nullptr},
    {104, "bvrol(3, bvrol(4, x))", "bvrol(7, x)"},
    {105, "bvror(0, x)", "x"},
    {106, "bvror(8, x)", "x"},
    {107, "bvror(13, x)", "bvror(5, x)"},
    {108, "bvror(3, bvror(4, x))", "bvror(7, x)"},
    {109, "bvand(x, 3_8)", "bvand(3_8, x)"},
    {109, "bvand(5_8, 3_8)", nullptr},
    {110, "bvand(y, x)", "bvand(x, y)"},
    {111, "bvand(0_8, x)", "0_8"},
    {112, "bvand(255_8, x)", "x"},
    {113, "bvand(x, x)", "x"},
    {114, "bvand(x, bvnot(x))", "0_8"},
    {115, "bvand(bvnot(x), x)", "0_8"},
    {116, "bvand(200_8, concat(v, u))",
     "concat(bvand(extract(7, 3, 200_8), v), bvand(extract(2, 0, 200_8), u))"},
    {117, "bvand(3_8, bvor(bvand(5_8, x), bvand(6_8, y)))",
     "bvor(bvand(bvand(3_8, 5_8), x), bvand(bvand(3_8, 6_8), y))"},
    {118, "bvand(3_8, bvand(5_8, x))", "bvand(bvand(3_8, 5_8), x)"},
    {119, "bvand(concat(a, b), concat(c, d))", "concat(bvand(a, c), bvand(b, d))"},
    {119, "bvand(concat(u, v), concat(v, u))", nullptr},
    {120, "bvor(x, 3_8)", "bvor(3_8, x)"},
    {121, "bvor(y, x)", "bvor(x, y)"},
    {121, "bvor(x, y)", nullptr},
    {122, "bvor(0_8, x)", "x"},
    {123, "bvor(255_8, x)", "255_8"},
    {124, "bvor(x, x)", "x"},
    {125, "bvor(3_8, bvor(5_8, x))", "bvor(bvor(3_8, 5_8), x)"},
    {126, "bvor(x, bvnot(x))", "255_8"},
    {127, "bvor(bvnot(x), x)", "255_8"},
    {128, "bvor(concat(a, b), concat(c, d))", "concat(bvor(a, c), bvor(b, d))"},
    {130, "bvor(zext(4, x), concat(a, 0_8))", "concat(a, x)"},
    {130, "bvor(zext(4, x), concat(a, 1_8))", nullptr},
    {131, "bvxor(x, 3_8)", "bvxor(3_8, x)"},
    {132, "bvxor(y, x)", "bvxor(x, y)"},
    {133, "bvxor(0_8, x)", "x"},
    {134, "bvxor(255_8, x)", "bvnot(x)"},
    {135, "bvxor(x, x)", "0_8"},
    {136, "bvxor(x, bvnot(x))", "255_8"},
    {137, "bvxor(bvnot(x), x)", "255_8"},
    {138, "extract(5, 2, bvnot(x))", "bvnot(extract(5, 2, x))"},
    {139, "extract(5, 2, bvand(x, y))", "bvand(extract(5, 2, x), extract(5, 2, y))"},
    {140, "extract(5, 2, bvor(x, y))", "bvor(extract(5, 2, x), extract(5, 2, y))"},
    {141, "extract(5, 2, bvxor(x, y))", "bvxor(extract(5, 2, x), extract(5, 2, y))"},
    {142, "extract(7, 0, x)", "x"},
    {142, "extract(6, 0, x)", nullptr},
    {143, "extract(3, 2, extract(9, 4, h))", "extract(7, 6, h)"},
    {144, "extract(2, 1, concat(a, b))", "extract(2, 1, b)"},
    {144, "extract(5, 2, concat(a, b))", nullptr},
    {145, "extract(5, 2, concat(a, b))", "concat(extract(1, 0, a), extract(3, 2, b))"},
    {145, "extract(7, 5, concat(a, b))", nullptr},
    {147, "extract(7, 5, concat(a, b))", "extract(3, 1, a)"},
    {148, "(extract(7, 7, bvlshr(x, 3_8)) == 1_1)", "false"},
    {148, "(extract(7, 7, bvlshr(x, 0_8)) == 1_1)", nullptr},
    {148, "(extract(6, 6, bvlshr(x, 3_8)) == 1_1)", nullptr},
    {149, "extract(5, 2, zext(4, x))", "extract(5, 2, x)"},
    {150, "extract(9, 0, zext(4, x))", "zext(2, x)"},
    {150, "extract(9, 1, zext(4, x))", nullptr},
    {151, "extract(5, 2, sext(4, x))", "extract(5, 2, x)"},
    {152, "extract(9, 0, sext(4, x))", "sext(2, x)"},
    {153, "concat(3_4, concat(5_4, x))", "concat(concat(3_4, 5_4), x)"},
    {154, "concat(concat(a, b), x)", "concat(a, concat(b, x))"},
    {155, "concat(concat(a, 3_4), 5_4)", "concat(a, concat(3_4, 5_4))"},
    {156, "sext(0, x)", "x"},
    {157, "sext(2, sext(3, x))", "sext(5, x)"},
    {158, "sext(4, concat(0_3, x))", "zext(7, x)"},
    {158, "sext(4, concat(1_3, x))", nullptr},
    {159, "zext(0, x)", "x"},
    {160, "zext(2, zext(3, x))", "zext(5, x)"},
    {161, "zext(4, concat(0_3, x))", "zext(7, x)"},
    {162, "(bvadd(x, y) == x)", "(y == 0_8)"},
    {163, "(x == bvadd(x, y))", "(y == 0_8)"},
    {164, "(bvadd(x, y) == y)", "(x == 0_8)"},
    {165, "(y == bvadd(x, y))", "(x == 0_8)"},
    {166, "(5_8 == bvadd(3_8, x))", "(x == bvsub(5_8, 3_8))"},
    {166, "(5_8 == bvadd(x, 3_8))", nullptr},
    {167, "(bvadd(3_8, x) == 5_8)", "(x == bvsub(5_8, 3_8))"},
    {168, "(bvadd(x, y) == 0_8)", "(x == bvneg(y))"},
    {169, "(0_8 == bvadd(x, y))", "(x == bvneg(y))"},
    {170, "(bvadd(x, bvneg(y)) == y)", "(x == bvadd(y, y))"},
    {171, "(y == bvadd(x, bvneg(y)))", "(x == bvadd(y, y))"},
    {172, "(bvadd(x, y) == bvadd(x, z))", "(y == z)"},
    {173, "(bvadd(x, y) == bvadd(z, x))", "(y == z)"},
    {174, "(bvadd(x, y) == bvadd(y, z))", "(x == z)"},
    {175, "(bvadd(x, y) == bvadd(z, y))", "(x == z)"},
    {176, "(bvadd(x, bvneg(y)) == bvadd(z, bvneg(x)))", "(z == bvsub(bvadd(x, x), y))"},
    {177, "(bvadd(3_8, x) == bvadd(5_8, y))", "(x == bvadd(bvsub(5_8, 3_8), y))"},
    {178, "(bvmul(x, bvmul(y, z)) == bvmul(bvmul(x, y), z))", "true"},
    {179, "(bvmul(x, bvmul(y, z)) == bvmul(bvmul(y, x), z))", "true"},
    {180, "(bvmul(x, bvmul(y, z)) == bvmul(bvmul(z, x), y))", "true"},
    {181, "(bvmul(x, bvmul(y, z)) == bvmul(bvmul(x, z), y))", "true"},
    {182, "(bvmul(x, bvmul(y, z)) == bvmul(z, bvmul(x, y)))", "true"},
    {183, "(bvmul(x, bvmul(y, z)) == bvmul(z, bvmul(y, x)))", "true"},
    {184, "(bvmul(bvmul(x, y), z) == bvmul(x, bvmul(y, z)))", "true"},
    {185, "(bvmul(255_8, x) == 0_8)", "(x == 0_8)"},
    {185, "(bvmul(x, 255_8) == 0_8)", nullptr},
    {186, "(0_8 == bvmul(255_8, x))", "(x == 0_8)"},
    {187, "(bvmul(x, bvadd(255_8, y)) == 0_8)", "(x == bvmul(x, y))"},
    {188, "(bvmul(bvadd(255_8, y), x) == 0_8)", "(x == bvmul(x, y))"},
    {193, "(bvor(5_4, a) == 3_4)", "false"},
    {193, "(bvor(1_4, a) == 15_4)", nullptr},
    {194, "(3_4 == bvor(5_4, a))", "false"},
    {195, "(bvneg(x) == bvneg(y))", "(x == y)"},
    {196, "(bvneg(p) == p)", "true"},
    {196, "(bvneg(x) == x)", nullptr},
    {197, "(p == bvneg(p))", "true"},
    {198, "(bvneg(x) == 5_8)", "(x == bvneg(5_8))"},
    {199, "(5_8 == bvneg(x))", "(x == bvneg(5_8))"},
    {200, "(bvnot(x) == 5_8)", "(x == bvnot(5_8))"},
    {201, "(5_8 == bvnot(x))", "(x == bvnot(5_8))"},
    {202, "(bvnot(x) == bvnot(y))", "(x == y)"},
    {203, "(bvnot(x) == x)", "false"},
    {204, "(x == bvnot(x))", "false"},
    {205, "(bvxor(x, y) == 0_8)", "(x == y)"},
    {206, "(0_8 == bvxor(x, y))", "(x == y)"},
    {207, "(bvxor(a, b) == 15_4)", "(bvnot(a) == b)"},
    {207, "(bvxor(a, b) == 7_4)", nullptr},
    {208, "(15_4 == bvxor(a, b))", "(bvnot(a) == b)"},
    {209, "(zext(4, x) == 0_12)", "(x == 0_8)"},
    {210, "(0_12 == zext(4, x))", "(x == 0_8)"},
    {211, "(zext(4, a) == 255_8)", "false"},
    {211, "(zext(0, a) == 15_4)", nullptr},
    {212, "(255_8 == zext(4, a))", "false"},
    {212, "(15_4 == zext(0, a))", nullptr},
    {213, "(sext(4, a) == 0_8)", "(a == 0_4)"},
    {214, "(0_8 == sext(4, a))", "(a == 0_4)"},
    {215, "(sext(4, a) == 255_8)", "(a == 15_4)"},
    {216, "(255_8 == sext(4, a))", "(a == 15_4)"},
};

// The manager has no simplifier installed, so a sum such as bvadd(3_8, 5_8) in an answer is not
// folded to 8_8.
struct GeneratedRulesTest : ::testing::Test {
  qrx::TermManager tm;
  // Built from tm, so it has to be declared after it; members are initialised in the order of
  // their declaration.
  qrx_test::BvTermReader r{tm};
};

// Rules match argument order as written, which is why many equality rules come in mirrored pairs:
// 166 takes 5_8 == bvadd(3_8, x), 167 takes the same sides swapped, and 166 declines bvadd(x,
// 3_8).
TEST_F(GeneratedRulesTest, EachRuleRewritesItsOwnPatternAndNothingElse) {
  // A term that no row expects. Finding it still in out shows that the rule wrote nothing there.
  const Term_* untouched = tm.make_constant(tm.make_symbol("untouched", tm.get_bool_type()));
  // Gathers the rules that have at least one row where they apply; rows that expect a refusal
  // don't count.
  std::set<int> covered;
  for (const Case& c : kCases) {
    // Adds the rule number and the input text to failures inside the loop, which would otherwise
    // not tell which row they belong to.
    SCOPED_TRACE(testing::Message() << "rule " << c.rule << ": " << c.in);
    // The maker hands over ownership of a new rule object, released at the end of the row.
    std::unique_ptr<qrx::TermNormalizer::norm_fun> rule(qrx::make_generated_rewrite_rule(c.rule));
    // Stops the whole test when the number has no rule, because the pointer is dereferenced below.
    ASSERT_NE(rule, nullptr);
    const Term_* in = r.read(c.in);
    const Term_* out = untouched;
    // Calls the rule directly for one step at the head of the term. No normaliser runs over the
    // answer, so rule 56 is expected to leave bvadd(bvadd(3_8, 5_8), x) as it stands.
    const bool applied = (*rule)(tm, in, out);
    // A refusal has two parts: the rule returns false and leaves the output argument alone. The
    // continue also keeps the row out of covered and avoids reading a null text.
    if (c.out == nullptr) {
      EXPECT_FALSE(applied);
      EXPECT_EQ(out, untouched);
      continue;
    }
    covered.insert(c.rule);
    EXPECT_TRUE(applied);
    // Read after the rule has run, so the rule has to build its answer itself. Both ways must end
    // at the same object, since the comparison below is one of pointers.
    const Term_* expected = r.read(c.out);
    // The message prints none when the rule wrote no answer, so that the placeholder is not
    // mistaken for a result.
    EXPECT_EQ(out, expected) << (out == untouched ? "none" : out->to_str()) << " instead of "
                             << expected->to_str();
  }
  // Guards the table against new rules: a number from 37 upwards without an applying row fails
  // here. Smaller numbers are exempt, as the table starts at 37.
  for (int n : qrx::generated_rewrite_rule_numbers())
    EXPECT_TRUE(n < 37 || covered.count(n)) << "rule " << n << " has no case";
}

// A name spells out the pattern, the condition after WITH and the result after TO, so changing a
// rule's text also changes the name of its class, and these declarations stop compiling.
TEST_F(GeneratedRulesTest, ClassNamesFollowFromTheRuleTexts) {
  // A repeated variable is matched as two, t and t_0, with the condition that they are identical.
  // For bvult(x, x) both are x and the answer is false; for bvult(x, y) the condition fails.
  const qrx::GeneratedRewriteRule_bvult_t_t_0__WITH_t_ID_t_0_TO_FALSE r44;
  // ALL1 in the name is -1 in the text and means the numeral with all bits set, which is 255 at
  // width 8.
  const qrx::GeneratedRewriteRule_bvult_t_ALL1__WITH__TO_NOT__t_EQ_ALL1__ r43;
  const qrx::GeneratedRewriteRule__bvadd_t1_t2__EQ_t_0__WITH_t1_ID_t_0_TO__t2_EQ_0_ r162;
  EXPECT_EQ(r44.rule_text(), "rewrite(bvult(t, t_0), identity(t, t_0)) >> false");
  EXPECT_EQ(r43.rule_text(), "rewrite(bvult(t, -1), (-1 == -1)) >> ~((t == -1))");
  EXPECT_EQ(r162.rule_text(), "rewrite((bvadd(t1, t2) == t_0), identity(t1, t_0)) >> (t2 == 0)");
  // The head tag is the symbol at the root of the pattern. Rule 162 has bvadd inside but an
  // equality at its root, so its tag is EQ.
  EXPECT_EQ(r44.head_tag(), qrx::SymbolTag::BV_ULT);
  EXPECT_EQ(r162.head_tag(), qrx::SymbolTag::EQ);
  // Equality rules also carry a sort class, because the EQ tag alone doesn't tell the sort of the
  // sides. The bit-vector equalities have class 2, which the counts of the next test rely on.
  EXPECT_EQ(r162.sort_class(), 2u);
  // A number without a rule yields null and not an error, so callers have to check before using
  // the result.
  EXPECT_EQ(qrx::make_generated_rewrite_rule(129), nullptr); // gaps in the numbering
  EXPECT_EQ(qrx::make_generated_rewrite_rule(189), nullptr);
}

TEST_F(GeneratedRulesTest, TheStandardNormaliserHoldsTheRulesByTagAndSortClass) {
  // Constructing the simplifier fills its normaliser; no term has to be simplified before the
  // counts are right.
  qrx::StdTermSimplifier simpl(tm);
  qrx::TermNormalizer& norm = simpl.get_normalizer();
  // Counts follow the root symbol of the patterns and not the numbering. Rules 39 to 44 give
  // BV_ULT its 6. Of the 14 rules numbered from 138 to 152, rule 148 has an equality at its root,
  // which leaves 13 for BV_EXTRACT and adds one to the 51 from 162 to 216, making 52 for EQ.
  const std::pair<qrx::SymbolTag::tag, std::size_t> lists[] = {
      {qrx::SymbolTag::BV_NEG, 1},    {qrx::SymbolTag::BV_NOT, 1},
      {qrx::SymbolTag::BV_ULT, 6},    {qrx::SymbolTag::BV_ULE, 2},
      {qrx::SymbolTag::BV_SLT, 2},    {qrx::SymbolTag::BV_SLE, 2},
      {qrx::SymbolTag::BV_ADD, 16},   {qrx::SymbolTag::BV_SUB, 2},
      {qrx::SymbolTag::BV_MUL, 12},   {qrx::SymbolTag::BV_UDIV, 2},
      {qrx::SymbolTag::BV_SDIV, 1},   {qrx::SymbolTag::BV_UREM, 1},
      {qrx::SymbolTag::BV_SREM, 1},   {qrx::SymbolTag::BV_LSHL, 5},
      {qrx::SymbolTag::BV_LSHR, 6},   {qrx::SymbolTag::BV_ASHR, 4},
      {qrx::SymbolTag::BV_ROL, 4},    {qrx::SymbolTag::BV_ROR, 4},
      {qrx::SymbolTag::BV_AND, 11},   {qrx::SymbolTag::BV_OR, 10},
      {qrx::SymbolTag::BV_XOR, 7},    {qrx::SymbolTag::BV_EXTRACT, 13},
      {qrx::SymbolTag::BV_CONCAT, 3}, {qrx::SymbolTag::BV_SEXT, 3},
      {qrx::SymbolTag::BV_ZEXT, 3},   {qrx::SymbolTag::EQ, 52}};
  std::size_t total = 0;
  for (const auto& [tag, n] : lists) {
    EXPECT_EQ(norm.rule_count(tag), n) << qrx::SymbolTag::to_str(tag);
    total += norm.rule_count(tag);
  }
  // The numbers 37 to 216 are 180, and 129, 146 and 189 to 192 have no rule, which leaves 174. A
  // rule added or removed changes this sum as well as the count of its tag.
  EXPECT_EQ(total, 174u);
  // Equals the number of pairs in the table above, so a list filed under a tag that is not named
  // there shows up here.
  EXPECT_EQ(norm.rule_list_count(), 26u);
  // All 52 equality rules lie in class 2. The zero for class 1 shows that they are not offered for
  // equalities of that other class.
  EXPECT_EQ(norm.equality_rule_count(2), 52u);
  EXPECT_EQ(norm.equality_rule_count(1), 0u);
  EXPECT_EQ(simpl.simplification_count(), 72u);
}

} // namespace
