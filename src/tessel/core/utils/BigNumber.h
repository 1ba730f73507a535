// BigNumber: the unbounded non-negative integers under the word numbers. A
// handle is a heap-held QNumber whose denominator is 1; the bit operations
// come from BVQNumber.
//
//   BigNumber* a = BigNumber_make_number_from_unsigned_long_long(200);
//   BigNumber* m = BigNumber_max_unsigned_int(8);          // 255
//   BigNumber* c = BigNumber_bit_xor(a, m);                // 55
//   char* s = BigNumber_print_as_number(c, 16);            // "37"
//   FREE(s);
//   BigNumber_free_number(c); BigNumber_free_number(m); BigNumber_free_number(a);
//
// Every operation returns a fresh handle that the caller frees with
// `BigNumber_free_number`; operands are never changed, except by
// `BigNumber_set_bit` (and the result handles of `BigNumber_divmod` and
// `BigNumber_assign_number_from_string`).
#pragma once

#include <cstddef>
#include <cstdint>

class QNumber;
typedef QNumber BigNumber;

// The integer of a signed or unsigned 64-bit value.
BigNumber* BigNumber_make_number_from_long(std::int64_t value);
BigNumber* BigNumber_make_number_from_unsigned_long_long(unsigned long long value);

// Reads the digits of text in the base into *number. Returns 1 on success, 0
// when text is null or not a number in the base (then *number is unchanged).
// The second argument is not used.
int BigNumber_assign_number_from_string(const char* text, char** unused, int base,
                                        BigNumber* number);

BigNumber* BigNumber_copy(const BigNumber* number);
// Releases the handle and its number (null is allowed).
void BigNumber_free_number(BigNumber* number);

BigNumber* BigNumber_plus(const BigNumber* a, const BigNumber* b);
BigNumber* BigNumber_minus(const BigNumber* a, const BigNumber* b);
BigNumber* BigNumber_multiplication(const BigNumber* a, const BigNumber* b);
// Stores floor(a / b) into *quotient and a mod b into *remainder, for
// non-negative a and positive b.
void BigNumber_divmod(const BigNumber* a, const BigNumber* b, BigNumber* quotient,
                      BigNumber* remainder);

// 2^n.
BigNumber* BigNumber_pow2(std::size_t n);
// 2^n - 1.
BigNumber* BigNumber_max_unsigned_int(std::size_t n);

// Bitwise operations on unbounded two's-complement patterns.
BigNumber* BigNumber_bit_and(const BigNumber* a, const BigNumber* b);
BigNumber* BigNumber_bit_or(const BigNumber* a, const BigNumber* b);
BigNumber* BigNumber_bit_xor(const BigNumber* a, const BigNumber* b);
// -x - 1.
BigNumber* BigNumber_bit_complement(const BigNumber* x);
// x * 2^n and floor(x / 2^n).
BigNumber* BigNumber_bit_left_shift(const BigNumber* x, std::size_t n);
BigNumber* BigNumber_bit_right_shift(const BigNumber* x, std::size_t n);
// x + 2^n when x is negative, otherwise a copy of x: brings a complement
// back into n bits.
BigNumber* BigNumber_twos_complement(const BigNumber* x, std::size_t n);

// Bit i of x (0 is the least significant).
bool BigNumber_test_bit(const BigNumber* x, std::size_t i);
// Sets (flag true) or clears bit i of *x in place.
void BigNumber_set_bit(BigNumber* x, std::size_t i, bool flag);
// Whether x < 2^n (x not negative).
bool BigNumber_does_integer_fit_into_number_of_bits(const BigNumber* x, std::size_t n);

bool BigNumber_less_than(const BigNumber* a, const BigNumber* b);
bool BigNumber_equal(const BigNumber* a, const BigNumber* b);
// Whether the two handles are the same object.
bool BigNumber_identity(const BigNumber* a, const BigNumber* b);

// Stores x as an unsigned 64-bit integer, 2^64 - 1 for any x of 2^64 or
// more. Returns true when x was stored exactly; false when it was clamped or
// is negative (0 is stored for a negative x).
bool BigNumber_to_unsigned_long_long(const BigNumber* x, unsigned long long* result);

// The digits of x in the base (2 to 36), upper-case letters, in a new text
// the caller frees with FREE.
char* BigNumber_print_as_number(const BigNumber* x, int base);
