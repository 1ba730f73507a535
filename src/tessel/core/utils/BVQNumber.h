// Bit-level operations on the integers held in QNumber values: powers of
// two, single bits, bitwise and/or/xor/complement, shifts, width tests and
// the bringing of a negative complement back into a fixed number of bits.
//
//   QNumber x = QNumber_from_long(200);
//   QNumber c = BVQNumber_twos_complement(BVQNumber_bit_complement(x), 8); // 55
//   bool ok = BVQNumber_fits(c, 8);                                         // true
//
// The bitwise operations, the complement and the shifts read integers as
// two's-complement patterns of unbounded length (a negative integer has
// infinitely many leading ones) and accept negative operands. Only the
// numerator is looked at: the operands are integers. Bit counts and positions
// are unsigned; very large counts make correspondingly large numbers.
#pragma once

#include "tessel/core/utils/QNumber.h"

#include <cstddef>
#include <cstdint>

// 2^n: small for n up to 62, large otherwise.
QNumber BVQNumber_pow2(std::size_t n);
// Whether x < 2^n, for x not negative (a negative x never fits).
bool BVQNumber_fits(const QNumber& x, std::size_t n);
// Bit i of x (0 or 1); a negative x reads as its unbounded pattern.
int BVQNumber_test_bit(const QNumber& x, std::size_t i);
// Sets (flag true) or clears bit i of *x in place.
void BVQNumber_set_bit(QNumber* x, std::size_t i, bool flag);

QNumber BVQNumber_bit_and(const QNumber& a, const QNumber& b);
QNumber BVQNumber_bit_or(const QNumber& a, const QNumber& b);
QNumber BVQNumber_bit_xor(const QNumber& a, const QNumber& b);
std::int64_t BVQNumber_bit_and_l(std::int64_t a, std::int64_t b);
std::int64_t BVQNumber_bit_or_l(std::int64_t a, std::int64_t b);
std::int64_t BVQNumber_bit_xor_l(std::int64_t a, std::int64_t b);
// -x - 1.
QNumber BVQNumber_bit_complement(const QNumber& x);
// x + 2^n when x is negative; otherwise x itself. The operand is taken by
// value so that a caller that moves it in gets the very same number back,
// without a copy of its GMP block.
QNumber BVQNumber_twos_complement(QNumber x, std::size_t n);
// x * 2^n: small when it fits a signed 64-bit integer other than -2^63.
QNumber BVQNumber_bit_left_shift(const QNumber& x, std::size_t n);
// floor(x / 2^n): an arithmetic shift.
QNumber BVQNumber_bit_right_shift(const QNumber& x, std::size_t n);
// The position of the lowest 1 bit of x at or above start, or
// get_max_size_t_value() when there is none.
std::size_t BVQNumber_scan_bit_1(const QNumber& x, std::size_t start);
// The largest size value (all bits set): the "none" answer of the scan.
std::size_t get_max_size_t_value();
// Whether x is a positive power of two; if so and exponent is not null, stores
// the exponent there.
bool BVQNumber_is_pow2(const QNumber& x, std::size_t* exponent);
// Stores x in *result and returns true when x fits a signed 64-bit integer;
// returns false otherwise.
bool BVQNumber_to_long(const QNumber& x, std::int64_t* result);
// Does nothing.
void BVQNumber_check_bv();
