// The encoded division operators against z3. Integer div, mod and abs and
// the signed bit-vector division operators are built by the handlers on
// numerals, folded by the solver's standard simplifier, and the value must
// be z3's for the same operation (a table with negative divisors; every
// pair of 4-bit values with a non-zero divisor). The encodings over
// variables must moreover be equivalent to z3's operators: bvsmod for all
// values, zero divisors included, and div and mod of a symbolic dividend by
// each divisor of a table (SMT-LIB leaves an integer division by zero
// unspecified).
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/smtlib/SmtLibTermParser.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <functional>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::QNumber;
using qrx::Term_;

class DivisionZ3Test : public ::testing::Test {
protected:
  DivisionZ3Test() {
    tm.set_simplifier(&simplifier);
    tm.set_simplification(true);
    Z3_config cfg = Z3_mk_config();
    ctx = Z3_mk_context(cfg);
    Z3_del_config(cfg);
  }
  ~DivisionZ3Test() override { Z3_del_context(ctx); }

  // The value of the folded term as text, or a note of what was left.
  std::string value(const Term_* t) {
    QNumber v;
    if (!tm.is_number(t->get_symbol(), &v)) return "not folded: " + t->to_str();
    return v.to_str();
  }
  std::string z3_value(Z3_ast a) { return Z3_get_numeral_string(ctx, Z3_simplify(ctx, a)); }
  Z3_ast z3_int(long v) { return Z3_mk_int64(ctx, v, Z3_mk_int_sort(ctx)); }
  Z3_ast z3_bv(long v, unsigned w) { return Z3_mk_unsigned_int64(ctx, v, Z3_mk_bv_sort(ctx, w)); }

  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier{tm};
  qrx::SmtLibTermParser b{&tm, false, nullptr};
  Z3_context ctx;
};

TEST_F(DivisionZ3Test, IntegerDivModAbsOnNumerals) {
  using Z3Op = Z3_ast (*)(Z3_context, Z3_ast, Z3_ast);
  const long values[] = {-13, -7, -6, -1, 0, 1, 5, 7, 12, 1000000007};
  const long divisors[] = {-7, -3, -2, -1, 1, 2, 3, 5, 1000};
  for (long x : values) {
    const Term_* qx = tm.make_number(QNumber(x));
    for (long y : divisors) {
      const Term_* qy = tm.make_number(QNumber(y));
      for (auto [name, op] : {std::pair<const char*, Z3Op>{"div", Z3_mk_div}, {"mod", Z3_mk_mod}})
        EXPECT_EQ(value(b.make_term(name, nullptr, {}, {qx, qy})),
                  z3_value(op(ctx, z3_int(x), z3_int(y))))
            << "(" << name << " " << x << " " << y << ")";
    }
    Z3_ast zx = z3_int(x);
    Z3_ast neg = Z3_mk_unary_minus(ctx, zx);
    EXPECT_EQ(value(b.make_term("abs", nullptr, {}, {qx})),
              z3_value(Z3_mk_ite(ctx, Z3_mk_ge(ctx, zx, z3_int(0)), zx, neg)))
        << "(abs " << x << ")";
  }
  // div folds from the left: (div 7 2 2) is (div (div 7 2) 2) = 1, and
  // (div -7 2 -2) is (div -4 -2) = 2.
  EXPECT_EQ(value(b.make_term("div", nullptr, {},
                              {tm.make_number(7), tm.make_number(2), tm.make_number(2)})),
            "1");
  EXPECT_EQ(value(b.make_term("div", nullptr, {},
                              {tm.make_number(-7), tm.make_number(2), tm.make_number(-2)})),
            "2");
}

TEST_F(DivisionZ3Test, SignedBitVectorDivisionOnAll4BitPairs) {
  using Z3Op = Z3_ast (*)(Z3_context, Z3_ast, Z3_ast);
  const std::pair<const char*, Z3Op> ops[] = {
      {"bvsmod", Z3_mk_bvsmod}, {"bvsrem", Z3_mk_bvsrem}, {"bvsdiv", Z3_mk_bvsdiv}};
  for (auto [name, op] : ops) {
    int wrong = 0;
    for (long s = 0; s < 16; ++s) {
      for (long t = 0; t < 16; ++t) {
        const Term_* qs = tm.make_bv_number(QNumber(s), 4);
        const Term_* qt = tm.make_bv_number(QNumber(t), 4);
        const Term_* r = b.make_term(name, nullptr, {}, {qs, qt});
        if (t == 0) {
          // The value by zero is the solver's choice (its division-by-zero
          // mode), so the simplifier leaves the division standing; the
          // encoding over variables meets z3's rule below.
          EXPECT_FALSE(tm.is_number(r->get_symbol())) << r->to_str();
          continue;
        }
        const std::string got = value(r);
        const std::string want = z3_value(op(ctx, z3_bv(s, 4), z3_bv(t, 4)));
        if (got != want && ++wrong <= 5)
          ADD_FAILURE() << "(" << name << " " << s << " " << t << "): " << got << ", z3 " << want;
      }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
}

TEST_F(DivisionZ3Test, EncodingsAreZ3Operators) {
  tm.set_simplification(false);
  Z3Terms z3(tm);
  Z3_context c = z3.ctx();
  using Native = std::function<Z3_ast(Z3_ast, Z3_ast)>;
  auto check = [&](const char* name, const std::vector<const Term_*>& args, const Native& native) {
    Z3_ast x = z3.ast(args[0]);
    Z3_ast y = args.size() > 1 ? z3.ast(args[1]) : nullptr;
    Z3_ast eq = Z3_mk_eq(c, z3.ast(b.make_term(name, nullptr, {}, args)), native(x, y));
    EXPECT_EQ(z3_verdict(c, Z3_mk_not(c, eq), false, 20000), Z3_L_FALSE)
        << name << " " << args.back()->to_str();
  };
  // A symbolic dividend over each divisor of a table keeps the question linear.
  const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
  for (long y : {-7L, -2L, -1L, 1L, 3L, 10L}) {
    const Term_* qy = tm.make_number(QNumber(y));
    check("div", {x, qy}, [&](Z3_ast p, Z3_ast q) { return Z3_mk_div(c, p, q); });
    check("mod", {x, qy}, [&](Z3_ast p, Z3_ast q) { return Z3_mk_mod(c, p, q); });
  }
  check("abs", {x}, [&](Z3_ast p, Z3_ast) {
    return Z3_mk_ite(c, Z3_mk_ge(c, p, Z3_mk_int(c, 0, Z3_mk_int_sort(c))), p,
                     Z3_mk_unary_minus(c, p));
  });
  for (unsigned long w : {1UL, 4UL, 8UL}) {
    const std::string n = std::to_string(w);
    const Term_* s = tm.make_constant(tm.make_symbol("s" + n, tm.get_bv_type(w)));
    const Term_* t = tm.make_constant(tm.make_symbol("t" + n, tm.get_bv_type(w)));
    check("bvsmod", {s, t}, [&](Z3_ast p, Z3_ast q) { return Z3_mk_bvsmod(c, p, q); });
  }
}

} // namespace
} // namespace qrx_test
