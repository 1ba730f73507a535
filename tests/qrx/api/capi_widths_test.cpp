// Widths out of the term manager's range given to the C interface: every
// maker refuses them with its failure value and the range message, before
// any number of that width is computed (GMP would end the process).
#include "qrx/api/quorix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Owns one environment for its scope. The configuration is destroyed as soon as the environment
// has been made from it, so only the environment is left for the destructor.
struct Env {
  qrx_env env = [] {
    qrx_config cfg = qrx_create_config();
    qrx_env e = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    return e;
  }();
  ~Env() { qrx_destroy_env(env); }
};

// 2^40 needs a 64-bit size_t, and its low 32 bits are all zero, so a width cut to 32 bits would
// show up as 0.
constexpr size_t kHuge = size_t{1} << 40;
// The largest width taken, 2^31 - 1. As a size_t, kMax + 1 is still an ordinary number and does
// not turn negative.
constexpr size_t kMax = 2147483647;

TEST(CApiWidths, WidthsOutOfRangeGiveTheFailureValue) {
  struct Case {
    const char* call;
    // Returning const void* lets makers of types and makers of terms share one table.
    std::function<const void*(qrx_env, qrx_term)> make; // the second argument: a bv of width 8
  };
  // Some widths go wrong only in a sum with the 8 bits of v: SIZE_MAX + 8 wraps to 7, which looks
  // valid, and kMax - 7 + 8 is kMax + 1. In the fp type each part is in range, but kMax + 2 is
  // not.
  const std::vector<Case> cases = {
      {"bv number, base 10",
       [](qrx_env e, qrx_term) { return qrx_make_bv_number(e, "1", kHuge, 10); }},
      {"bv number, base 2",
       [](qrx_env e, qrx_term) { return qrx_make_bv_number(e, "1", kHuge, 2); }},
      {"bv int number", [](qrx_env e, qrx_term) { return qrx_make_bv_int_number(e, 1, kMax + 1); }},
      {"bv mpz number",
       [](qrx_env e, qrx_term) {
         mpz_t z;
         mpz_init(z);
         const void* t = qrx_make_bv_mpz_number(e, z, kHuge);
         mpz_clear(z);
         return t;
       }},
      {"bv type", [](qrx_env e, qrx_term) { return qrx_get_bv_type(e, kHuge); }},
      {"fp type", [](qrx_env e, qrx_term) { return qrx_get_fp_type(e, kMax, 2); }},
      {"fp nan", [](qrx_env e, qrx_term) { return qrx_make_fp_nan(e, kHuge, kHuge); }},
      {"fp plus inf", [](qrx_env e, qrx_term) { return qrx_make_fp_plus_inf(e, kHuge, 24); }},
      {"fp minus inf", [](qrx_env e, qrx_term) { return qrx_make_fp_minus_inf(e, 8, kHuge); }},
      {"zero extension wrapping",
       [](qrx_env e, qrx_term v) { return qrx_make_bv_zext(e, SIZE_MAX, v); }},
      {"sign extension past the range",
       [](qrx_env e, qrx_term v) { return qrx_make_bv_sext(e, kMax - 7, v); }},
      {"int to bv",
       [](qrx_env e, qrx_term) { return qrx_make_int_to_bv(e, kHuge, qrx_make_int_number(e, 1)); }},
  };
  for (const Case& c : cases) {
    // A fresh environment for each case keeps an earlier case's message from satisfying the check
    // below.
    Env s;
    qrx_term v =
        qrx_make_constant(s.env, qrx_declare_function(s.env, "v", qrx_get_bv_type(s.env, 8)));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(c.make(s.env, v), nullptr) << c.call;
    EXPECT_NE(std::string(qrx_last_error_message(s.env)).find("width out of range"),
              std::string::npos)
        << c.call << ": " << qrx_last_error_message(s.env);
  }
}

TEST(CApiWidths, WidthsAtTheEdgesOfTheRangeAreTaken) {
  Env s;
  qrx_term v =
      qrx_make_constant(s.env, qrx_declare_function(s.env, "v", qrx_get_bv_type(s.env, 8)));
  // Adds up to kMax exactly: kMax - 8 new bits and the 8 of v.
  qrx_term wide = qrx_make_bv_zext(s.env, kMax - 8, v);
  ASSERT_NE(wide, nullptr) << qrx_last_error_message(s.env);
  size_t w = 0;
  EXPECT_TRUE(qrx_is_bv_type(s.env, qrx_term_get_type(wide), &w));
  EXPECT_EQ(w, kMax);
  // The lower edge: the value 1 just fits in one bit.
  EXPECT_NE(qrx_make_bv_number(s.env, "1", 1, 10), nullptr);
  EXPECT_NE(qrx_make_fp_nan(s.env, 8, 24), nullptr);
}

} // namespace
