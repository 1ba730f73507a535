// Shared helpers of the QNumber and BVQNumber tests: conversions to GMP's
// C++ classes (the oracle), construction of values in a chosen form, and the
// normal-form check every result must pass.
#pragma once

#include "tessel/core/utils/QNumber.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace qtest {

inline mpq_class to_mpq(const QNumber& q) {
  if (QNumber_big(q)) return mpq_class(q.gmp);
  mpq_class r;
  mpz_set_si(r.get_num_mpz_t(), static_cast<long>(q.num));
  mpz_set_si(r.get_den_mpz_t(), static_cast<long>(q.den));
  return r;
}

// The value of text ("n" or "n/d", base 10) in the large form.
inline QNumber big_of(const std::string& text) {
  mpq_class v(text);
  v.canonicalize();
  return QNumber_assign(v.get_num_mpz_t(), v.get_den_mpz_t());
}

// The value of text in the small form (it must fit).
inline QNumber small_of(const std::string& text) {
  mpq_class v(text);
  v.canonicalize();
  return QNumber_from_two_longs(mpz_get_si(v.get_num_mpz_t()), mpz_get_si(v.get_den_mpz_t()));
}

inline std::string text_of(const QNumber& q) {
  return to_mpq(q).get_str();
}

// Checks the invariants of q's form.
inline ::testing::AssertionResult is_normal(const QNumber& q) {
  if (QNumber_big(q)) {
    mpq_class c(q.gmp);
    c.canonicalize();
    if (mpq_equal(c.get_mpq_t(), q.gmp) == 0 ||
        mpz_cmp(c.get_den_mpz_t(), mpq_denref(q.gmp)) != 0 ||
        mpz_cmp(c.get_num_mpz_t(), mpq_numref(q.gmp)) != 0)
      return ::testing::AssertionFailure() << "large form not canonical: " << text_of(q);
    return ::testing::AssertionSuccess();
  }
  if (q.den <= 0) return ::testing::AssertionFailure() << "denominator " << q.den;
  if (q.num == INT64_MIN) return ::testing::AssertionFailure() << "numerator is -2^63";
  if (q.num == 0 && q.den != 1) return ::testing::AssertionFailure() << "zero over " << q.den;
  if (QNumber_gcd_long(q.num, q.den) != 1)
    return ::testing::AssertionFailure() << "not reduced: " << q.num << "/" << q.den;
  return ::testing::AssertionSuccess();
}

} // namespace qtest
