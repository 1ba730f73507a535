// Tests of linear forms: decomposition with and without normalisation, the
// canonical term of a form and the choice of the comparison symbol.
#include "qrx/simplification/LinearForms.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::termsimpl::LinearForm;

// Splits arithmetic terms into atoms with coefficients and a constant, and checks the parts, the
// term rebuilt from them and the comparison symbol picked for given arguments. linearize takes a
// minus b, or a alone when b is null, and writes into the form. That form is one shared object, so
// it has to be cleared before each use.
struct LinearFormsTest : qrx_test::TermManagerTest {
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* r = var("r", Real);
  LinearForm form;

  // Divides exactly, so num(1, 2) is one half; d must not be zero.
  const Term_* num(long n, long d = 1) { return tm.make_number(QNumber(n) / QNumber(d)); }
  // "c1*atom1 + c2*atom2 ... | k", atoms by identifier.
  std::string text() {
    std::string s;
    // Walks atoms and not the coefficient map, because a cancelled atom keeps a zero entry in the
    // map; x - x thus prints as "| 0".
    for (const Term_* a : form.atoms)
      s += form.coeffs[a].to_str() + "*" + a->to_str() + " ";
    return s + "| " + form.constant.to_str();
  }
};

// Normalising scales by a positive factor until the coefficients are whole and share no divisor:
// 2x + 4y + 6 is divided by 2, x/2 + y/3 is multiplied by 6. For -2x - 4 the factor is 1/2, so the
// minus sign stays.
TEST_F(LinearFormsTest, Decompositions) {
  const Term_* xy = tm.make_times(x, y);
  const struct {
    const char* what;
    const Term_* a;
    const Term_* b;
    bool normalize;
    const char* form;
    // False as soon as a real atom takes part, as in x - r.
    bool all_int;
  } cases[] = {
      {"x - x", x, x, false, "| 0", true},
      {"2x + 4y + 6",
       tm.make_plus(tm.make_times(num(2), x), tm.make_plus(tm.make_times(num(4), y), num(6))),
       nullptr, true, "1*x 2*y | 3", true},
      {"x/2 + y/3", tm.make_plus(tm.make_times(num(1, 2), x), tm.make_times(num(1, 3), y)), nullptr,
       true, "3*x 2*y | 0", true},
      {"-2x - 4 normalised keeps the sign", tm.make_plus(tm.make_times(num(-2), x), num(-4)),
       nullptr, true, "-1*x | -2", true},
      {"x*y is one atom", xy, num(1), false, "1*(`*_int` x y) | -1", true},
      {"2*3 is a constant", tm.make_times(num(2), num(3)), nullptr, false, "| 6", true},
      {"x*3 (numeral right)", tm.make_times(x, num(3)), nullptr, false, "3*x | 0", true},
      {"x - r", x, r, false, "1*x -1*r | 0", false},
  };
  for (const auto& c : cases) {
    form.clear();
    qrx::termsimpl::linearize(tm, c.a, c.b, c.normalize, form);
    EXPECT_EQ(text(), c.form) << c.what;
    EXPECT_EQ(form.all_int, c.all_int) << c.what;
  }
  form.clear();
  qrx::termsimpl::linearize(tm, x, x, false, form);
  ASSERT_EQ(form.coeffs.size(), 1u); // a cancelled atom stays in the map
  EXPECT_TRUE(form.coeffs[x].is_zero());
}

TEST_F(LinearFormsTest, CanonicalTermsAndComparisonSymbols) {
  // Working space handed to the successive calls of make_linear_term.
  std::vector<const Term_*> scratch;
  form.clear();
  qrx::termsimpl::linearize(tm, y, x, false, form); // y - x
  // The constant is not passed in, so the term covers the atoms alone. Their order decides the
  // sum: y - x still starts with -1*x.
  EXPECT_EQ(qrx::termsimpl::make_linear_term(tm, form.atoms, form.coeffs, scratch),
            tm.do_make_term(std_symbol("+_int"),
                            {tm.do_make_term(std_symbol("*_int"), {num(-1), x}), y}));
  form.clear();
  qrx::termsimpl::linearize(tm, x, y, false, form); // x - y: x first
  EXPECT_EQ(qrx::termsimpl::make_linear_term(tm, form.atoms, form.coeffs, scratch),
            tm.do_make_term(std_symbol("+_int"),
                            {x, tm.do_make_term(std_symbol("*_int"), {num(-1), y})}));
  form.clear();
  qrx::termsimpl::linearize(tm, num(3), nullptr, false, form);
  // A form without atoms has no term to build, so callers must expect null.
  EXPECT_EQ(qrx::termsimpl::make_linear_term(tm, form.atoms, form.coeffs, scratch), nullptr);

  // The arguments decide, not the symbol passed in: integer sides turn <=_rat into <=_int, and one
  // real side turns <=_int into <=_rat.
  EXPECT_EQ(qrx::termsimpl::comparison_symbol(tm, std_symbol("<=_rat"), {x, y}),
            std_symbol("<=_int"));
  EXPECT_EQ(qrx::termsimpl::comparison_symbol(tm, std_symbol("<=_int"), {x, r}),
            std_symbol("<=_rat"));
  EXPECT_EQ(qrx::termsimpl::comparison_symbol(tm, tm.make_equality_symbol(Real), {x, y}),
            tm.make_equality_symbol(Int));
}

} // namespace
