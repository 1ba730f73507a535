// The big-integer layer of the word numbers: every handle is a heap-held
// QNumber with denominator 1, and every operation is a thin call into the
// rational arithmetic (QNumber) or its bit operations (BVQNumber) that hands
// back a fresh handle.
#include "tessel/core/utils/BigNumber.h"

#include "tessel/core/utils/BVQNumber.h"
#include "tessel/core/utils/QNumber.h"

#include <climits>
#include <utility>

namespace {

// A new handle that takes the value over.
BigNumber* to_heap(QNumber&& q) {
  // Allocated with new because BigNumber_free_number releases handles with delete. Moving spares a
  // copy of the value.
  return new QNumber(std::move(q));
}

} // namespace

BigNumber* BigNumber_make_number_from_long(std::int64_t value) {
  return to_heap(QNumber_from_long(value));
}

BigNumber* BigNumber_make_number_from_unsigned_long_long(unsigned long long value) {
  return to_heap(QNumber_make_number_from_unsigned_long_long(value));
}

int BigNumber_assign_number_from_string(const char* text, char** unused, int base,
                                        BigNumber* number) {
  // Parsing goes into a local, so *number keeps its old value on both failure paths below.
  QNumber read;
  // The reader reports success as 0, the reverse of this function, which returns 1 for success.
  if (QNumber_integer_from_string(text, unused, base, &read) != 0) return 0;
  // Only digits are a number here: a sign would make a negative pattern.
  if (QNumber_sgn(read) < 0) return 0;
  *number = std::move(read);
  return 1;
}

BigNumber* BigNumber_copy(const BigNumber* number) {
  return QNumber_copy_to_heap(*number);
}

void BigNumber_free_number(BigNumber* number) {
  delete number;
}

BigNumber* BigNumber_plus(const BigNumber* a, const BigNumber* b) {
  return to_heap(QNumber_operator_plus(*a, *b));
}

BigNumber* BigNumber_minus(const BigNumber* a, const BigNumber* b) {
  // Nothing clamps the difference: 3 - 5 gives a handle holding -2. BigNumber_twos_complement with
  // n = 4 then turns that into 14.
  return to_heap(QNumber_operator_minus(*a, *b));
}

BigNumber* BigNumber_multiplication(const BigNumber* a, const BigNumber* b) {
  return to_heap(QNumber_operator_mul(*a, *b));
}

void BigNumber_divmod(const BigNumber* a, const BigNumber* b, BigNumber* quotient,
                      BigNumber* remainder) {
  // No handle is created here; both results go into objects the caller already holds.
  QNumber_divmod(*a, *b, quotient, remainder);
}

BigNumber* BigNumber_pow2(std::size_t n) {
  return to_heap(BVQNumber_pow2(n));
}

BigNumber* BigNumber_max_unsigned_int(std::size_t n) {
  // For n = 0 this is 1 - 1 = 0, the only value of zero bits.
  return to_heap(QNumber_operator_minus(BVQNumber_pow2(n), QNumber_from_long(1)));
}

BigNumber* BigNumber_bit_and(const BigNumber* a, const BigNumber* b) {
  return to_heap(BVQNumber_bit_and(*a, *b));
}

BigNumber* BigNumber_bit_or(const BigNumber* a, const BigNumber* b) {
  return to_heap(BVQNumber_bit_or(*a, *b));
}

BigNumber* BigNumber_bit_xor(const BigNumber* a, const BigNumber* b) {
  return to_heap(BVQNumber_bit_xor(*a, *b));
}

BigNumber* BigNumber_bit_complement(const BigNumber* x) {
  return to_heap(BVQNumber_bit_complement(*x));
}

BigNumber* BigNumber_bit_left_shift(const BigNumber* x, std::size_t n) {
  return to_heap(BVQNumber_bit_left_shift(*x, n));
}

BigNumber* BigNumber_bit_right_shift(const BigNumber* x, std::size_t n) {
  // Rounds down for negative values as well: -5 shifted by 1 gives -3, not -2.
  return to_heap(BVQNumber_bit_right_shift(*x, n));
}

BigNumber* BigNumber_twos_complement(const BigNumber* x, std::size_t n) {
  // The explicit copy keeps *x unchanged, since the callee adds 2^n in place to its by-value
  // parameter. It adds only once, so x must be at least -2^n for a non-negative result: with n =
  // 8, -3 becomes 253, but -300 becomes -44.
  return to_heap(BVQNumber_twos_complement(QNumber(*x), n));
}

bool BigNumber_test_bit(const BigNumber* x, std::size_t i) {
  return BVQNumber_test_bit(*x, i) != 0;
}

void BigNumber_set_bit(BigNumber* x, std::size_t i, bool flag) {
  // Changes the number behind the handle, so whoever shares this pointer sees the new bit; use
  // BigNumber_copy first to keep the old value.
  BVQNumber_set_bit(x, i, flag);
}

bool BigNumber_does_integer_fit_into_number_of_bits(const BigNumber* x, std::size_t n) {
  // With n = 8, 255 fits and 256 does not. A negative number is reported as not fitting at
  // whatever width.
  return BVQNumber_fits(*x, n);
}

bool BigNumber_less_than(const BigNumber* a, const BigNumber* b) {
  return QNumber_operator_less_than(*a, *b);
}

bool BigNumber_equal(const BigNumber* a, const BigNumber* b) {
  return QNumber_operator_equals(*a, *b);
}

bool BigNumber_identity(const BigNumber* a, const BigNumber* b) {
  // Compares addresses, not values: a handle and its BigNumber_copy are equal by BigNumber_equal
  // but not identical here.
  return a == b;
}

bool BigNumber_to_unsigned_long_long(const BigNumber* x, unsigned long long* result) {
  // This test has to come before the width test, which also fails for negative numbers and would
  // store the maximum instead of 0.
  if (QNumber_sgn(*x) < 0) {
    *result = 0;
    return false;
  }
  if (!BVQNumber_fits(*x, 64)) {
    *result = ULLONG_MAX;
    return false;
  }
  std::int64_t low = 0;
  // Succeeds for values up to 2^63 - 1. The sign was ruled out above, so the cast to unsigned
  // keeps the value.
  if (BVQNumber_to_long(*x, &low)) {
    *result = static_cast<unsigned long long>(low);
    return true;
  }
  // 2^63 to 2^64 - 1: the top bit over the low 63 bits.
  QNumber rest = QNumber_operator_minus(*x, BVQNumber_pow2(63));
  // The result needs no check: x lies between 2^63 and 2^64 - 1 here, so rest is at most 2^63 - 1
  // and fits. For x = 2^63 + 5, low becomes 5 and the next line puts the top bit back.
  BVQNumber_to_long(rest, &low);
  *result = (1ULL << 63) | static_cast<unsigned long long>(low);
  return true;
}

char* BigNumber_print_as_number(const BigNumber* x, int base) {
  return QNumber_print_integer(*x, base);
}
