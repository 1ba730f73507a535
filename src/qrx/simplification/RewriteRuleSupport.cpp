/*
 * Tests and builds numerals for rule matchers: values come from a term's symbol through is_number,
 * widths from its type. Several helpers use plain machine words while a QNumber is small and
 * switch to GMP integers for larger ones, clearing those before they return.
 */
#include "qrx/simplification/RewriteRuleSupport.h"

#include "qrx/terms/TermManager.h"

#include <climits>

namespace qrx {

// Adds 2^w just once and leaves non-negative values as they are: -1 at width 8 becomes 255, while
// 300 stays 300.
void bv_unsigned_value(const QNumber& value, unsigned long w, QNumber& out) {
  out = value;
  if (out.sign() < 0) {
    QNumber p;
    BVNumber::pow2(w, p);
    out += p;
  }
}

QNumber bv_unsigned_value(const QNumber& value, unsigned long w) {
  QNumber out;
  bv_unsigned_value(value, w, out);
  return out;
}

bool operator<(const QNumber& a, long b) {
  if (b == LONG_MIN) return a < QNumber::from_str(std::to_string(b));
  return a < QNumber(b);
}

bool operator==(long a, const QNumber& b) {
  if (a == LONG_MIN) return QNumber::from_str(std::to_string(a)) == b;
  // A fraction never equals an integer, so the denominator must be 1 before the numerators are
  // compared.
  if (b.is_small()) return b.small_den() == 1 && b.small_num() == a;
  return QNumber(a) == b;
}

namespace rules {

bool is_numeral(const TermManager* mgr, const Term_* t) {
  return mgr->is_number(t->get_symbol());
}

bool numeral_value(const TermManager* mgr, const Term_* t, QNumber& out) {
  return mgr->is_number(t->get_symbol(), &out);
}

bool numeral_equals(const TermManager* mgr, const Term_* t, long value) {
  QNumber v;
  return mgr->is_number(t->get_symbol(), &v) && value == v;
}

bool numeral_all_ones(const TermManager* mgr, const Term_* t) {
  QNumber v;
  unsigned long w = 0;
  if (!mgr->is_number(t->get_symbol(), &v) || !bv_width(mgr, t, w)) return false;
  QNumber ones;
  BVNumber::pow2(w, ones);
  ones -= 1;
  return ones == v;
}

bool numeral_pow2(const TermManager* mgr, const Term_* t, unsigned long& n) {
  QNumber v;
  if (!mgr->is_number(t->get_symbol(), &v)) return false;
  if (v.is_small()) {
    const auto x = static_cast<unsigned long>(v.small_num());
    // For a power of two the xor sets the bits up to and including its single bit, so it exceeds x
    // - 1: 8 ^ 7 = 15 > 7, but 12 ^ 11 = 7 <= 11.
    if (x == 0 || (x ^ (x - 1)) <= x - 1) return false;
    n = static_cast<unsigned long>(__builtin_ctzl(x));
    return true;
  }
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  v.get_mpz(num, den);
  const bool ok = mpz_sgn(num) > 0 && mpz_popcount(num) == 1;
  // With one bit set, the index of the lowest set bit is the exponent; n is left untouched on
  // failure.
  if (ok) n = mpz_scan1(num, 0);
  mpz_clear(num);
  mpz_clear(den);
  return ok;
}

bool bv_width(const TermManager* mgr, const Term_* t, unsigned long& w) {
  return mgr->is_bv_type(TermManager::type_of(t), &w);
}

bool fits_width(unsigned long w, const QNumber& x) {
  if (x.is_small()) {
    // Returns before the shift, because shifting a 64-bit word by 64 or more is undefined. With w
    // = 4, 15 >> 4 is 0 and fits, while 16 >> 4 is 1 and does not.
    if (w > 63) return true;
    return (static_cast<unsigned long>(x.small_num()) >> w) == 0;
  }
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  x.get_mpz(num, den);
  const bool ok = mpz_sizeinbase(num, 2) <= w;
  mpz_clear(num);
  mpz_clear(den);
  return ok;
}

const Term_* make_numeral(TermManager* mgr, long k, unsigned long w) {
  QNumber v;
  bv_unsigned_value(QNumber(k), w, v);
  return mgr->make_bv_number(v, w);
}

} // namespace rules
} // namespace qrx
