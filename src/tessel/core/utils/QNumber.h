// QNumber: the framework's exact rational number. A value of two 64-bit
// words: small numbers are held directly as numerator and denominator; when a
// value or an intermediate result would not fit, the value switches to a GMP
// rational (a heap block of two GMP integers) and stays there.
//
//   QNumber a = QNumber_from_two_longs(1, 6);
//   QNumber b = QNumber_from_long(1);
//   QNumber_operator_self_div(&b, QNumber_from_long(3));     // b = 1/3
//   QNumber c = QNumber_operator_plus(a, b);                   // 1/2
//   char* s = QNumber_print_integer(QNumber_floor(c), 10);     // "0"
//   FREE(s);
//
// Ownership: a large value owns its GMP block. Copying a QNumber copies the
// block, moving it transfers the block, and the destructor releases it, so a
// QNumber is used like any C++ value. `QNumber_clean_gmp` releases the block
// early and leaves the value 0/1. A heap record made by
// `QNumber_copy_to_heap` is released with `delete`.
//
// Forms are not canonical: one value may be small or large, and every
// operation accepts any mix. Integer-only operations (`QNumber_gcd`,
// `QNumber_divides`, `QNumber_divmod`) look at the numerators only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <gmp.h>

class QNumber {
public:
  // Small form: `num` is the numerator, `den` the positive denominator; the
  // pair is coprime, zero is 0/1, and neither word is -2^63.
  // Large form: `den` is 0 and `gmp` points to the owned GMP block, kept
  // normalised (positive denominator, reduced, zero as 0/1).
  union {
    std::int64_t num; // small form: the numerator
    mpq_ptr gmp;      // large form: the GMP block
  };
  std::int64_t den; // small form: the denominator; 0 marks the large form

  QNumber() noexcept : num(0), den(1) {}
  QNumber(const QNumber& other);
  QNumber(QNumber&& other) noexcept : den(other.den) {
    if (other.den == 0) {
      gmp = other.gmp;
      other.num = 0;
      other.den = 1;
    } else {
      num = other.num;
    }
  }
  QNumber& operator=(const QNumber& other);
  QNumber& operator=(QNumber&& other) noexcept;
  ~QNumber();
};

// ---------------------------------------------------------------------------
// Construction and storage

// 0/1.
QNumber QNumber_from_nothing();
// n/1; -2^63 in the large form.
QNumber QNumber_from_long(std::int64_t n);
// The normalised quotient n/d (d not 0); large when either word is -2^63.
QNumber QNumber_from_two_longs(std::int64_t n, std::int64_t d);
// Small below 2^63, large otherwise.
QNumber QNumber_make_number_from_unsigned_long_long(unsigned long long n);
// The normalised quotient n/d (d not 0); small when both normalised words fit
// a 32-bit signed integer, large otherwise.
QNumber QNumber_from_two_mpzs(mpz_srcptr n, mpz_srcptr d);
// The same rule on the numerator and denominator of q.
QNumber QNumber_from_mpq(mpq_srcptr q);
// n/d (d not 0), always in the large form, normalised.
QNumber QNumber_assign(mpz_srcptr n, mpz_srcptr d);
// A copy of q (the GMP block copied).
QNumber QNumber_from_other(const QNumber& q);
// A new heap record holding a copy of q; released with `delete`.
QNumber* QNumber_copy_to_heap(const QNumber& q);
// Converts the small value *q to the large form, numerator and denominator
// as they stand (no normalisation). *q must be small.
void QNumber_make_big(QNumber* q);
// Converts *q to the large form when either of its words is -2^63; returns
// whether it did.
bool QNumber_fix_int_min(QNumber* q);
// Releases the GMP block of a large *q, leaving 0/1; nothing for a small one.
void QNumber_clean_gmp(QNumber* q);
// Whether q is in the large form.
bool QNumber_big(const QNumber& q);
// Brings *q to normal form, keeping its form.
void QNumber_normalize(QNumber* q);

// Reads text as an integer in the base with GMP's reader. Returns 0 and
// stores the integer (small when it fits 32 bits) in *result; returns -1 for
// a null text or a text that is not an integer in the base, leaving *result
// unchanged. The second argument is not used.
int QNumber_integer_from_string(const char* text, char** unused, int base, QNumber* result);
// The digits of q's numerator in the base (2 to 36), with a leading minus sign
// when negative, letters in upper case. The text is allocated with ALLOC
// (GMP's size in the base plus 2 bytes) and freed by the caller with FREE.
char* QNumber_print_integer(const QNumber& q, int base);

// One large-form block, allocated with the util allocator and initialised
// to 0/1; `Gmp_free` clears and releases it.
mpq_ptr Gmp_alloc();
void Gmp_free(mpq_ptr block);
// Initialise or clear `count` consecutive GMP integers.
void init_mpz_pool(mpz_ptr pool, std::size_t count);
void clean_mpz_pool(mpz_ptr pool, std::size_t count);

// ---------------------------------------------------------------------------
// Arithmetic. The "self" forms change *a in place (b may be *a itself); the
// operator forms return a new value. Divisors must not be 0.

void QNumber_operator_self_plus(QNumber* a, const QNumber& b);
void QNumber_operator_self_minus(QNumber* a, const QNumber& b);
void QNumber_operator_self_mul(QNumber* a, const QNumber& b);
void QNumber_operator_self_div(QNumber* a, const QNumber& b);
QNumber QNumber_operator_plus(const QNumber& a, const QNumber& b);
QNumber QNumber_operator_minus(const QNumber& a, const QNumber& b);
QNumber QNumber_operator_mul(const QNumber& a, const QNumber& b);
QNumber QNumber_operator_div(const QNumber& a, const QNumber& b);
// The same three operations done in GMP: *a is made large first.
void QNumber_operator_self_plus_big(QNumber* a, const QNumber& b);
void QNumber_operator_self_minus_big(QNumber* a, const QNumber& b);
void QNumber_operator_self_mul_big(QNumber* a, const QNumber& b);

QNumber QNumber_neg(const QNumber& a);
QNumber QNumber_operator_unaray_minus(const QNumber& a);
void QNumber_self_neg(QNumber* a);
QNumber QNumber_abs(const QNumber& a);
// 1/a, normalised; a must not be 0.
QNumber QNumber_inv(const QNumber& a);
// *a := *a + b * c.
void QNumber_self_addmul(QNumber* a, const QNumber& b, const QNumber& c);
// The largest integer not above a.
QNumber QNumber_floor(const QNumber& a);
// The numerator (with a's sign) and the positive denominator, as integers.
QNumber QNumber_get_num(const QNumber& a);
QNumber QNumber_get_den(const QNumber& a);
// The non-negative gcd of the numerators; gcd(0, x) = abs(x).
QNumber QNumber_gcd(const QNumber& a, const QNumber& b);
// The gcd of the absolute values; gcd(x, 0) = abs(x). A result of 2^63 (only
// from -2^63 operands) does not fit and comes back as -2^63.
std::int64_t QNumber_gcd_long(std::int64_t a, std::int64_t b);
// Whether the numerator of b is a multiple of the numerator of a (a not 0).
bool QNumber_divides(const QNumber& a, const QNumber& b);
// Integer division of the numerators (b not 0), into *quotient and
// *remainder. Two small operands: quotient truncated toward zero, remainder
// with the sign of the dividend, results small. Either operand large: floor
// division (remainder with the sign of the divisor), results large. Both
// agree for non-negative operands. The outputs may alias the inputs.
void QNumber_divmod(const QNumber& a, const QNumber& b, QNumber* quotient, QNumber* remainder);

// True when the exact 64-bit sum, difference, product or quotient of x and y
// does not fit a signed 64-bit integer; otherwise stores it and returns false.
bool QNumber_add_overflow(std::int64_t* result, std::int64_t x, std::int64_t y);
bool QNumber_sub_overflow(std::int64_t* result, std::int64_t x, std::int64_t y);
bool QNumber_mul_overflow(std::int64_t* result, std::int64_t x, std::int64_t y);
bool QNumber_div_overflow(std::int64_t* result, std::int64_t x, std::int64_t y);

// ---------------------------------------------------------------------------
// Comparisons and tests

bool QNumber_operator_less_than(const QNumber& a, const QNumber& b);
bool QNumber_operator_less_than_both_small(const QNumber& a, const QNumber& b);
bool QNumber_operator_less_than_n_small(const QNumber& a, const QNumber& b); // a small, b large
bool QNumber_operator_less_than_r_small(const QNumber& a, const QNumber& b); // a large, b small
bool QNumber_operator_less_than_both_big(const QNumber& a, const QNumber& b);
bool QNumber_operator_more_than(const QNumber& a, const QNumber& b);
bool QNumber_operator_less_than_or_equals(const QNumber& a, const QNumber& b);
bool QNumber_operator_more_than_or_equals(const QNumber& a, const QNumber& b);
bool QNumber_operator_equals(const QNumber& a, const QNumber& b);
bool QNumber_operator_not_equal(const QNumber& a, const QNumber& b);
// -1, 0 or 1 as a is less than, equal to or greater than b.
int QNumber_cmp(const QNumber& a, const QNumber& b);
// -1, 0 or 1.
int QNumber_sgn(const QNumber& a);
bool QNumber_is_integer(const QNumber& a);
bool QNumber_is_int_normal(const QNumber& a); // small with denominator 1
bool QNumber_is_int_big(const QNumber& a);    // large with denominator 1
// For a small integer stores the low 32 bits of the numerator and returns
// true; otherwise returns false.
bool QNumber_self_to_int(const QNumber& a, int* result);
