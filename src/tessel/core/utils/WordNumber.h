// Word numbers: the constants of the model language's fixed-width
// bit-vector ("word") types, a width in bits (1 to 2147483647) and a value
// below 2^width. They are made unique by their manager (WordNumberMgr.h), so
// two word numbers of equal width and value are the same object and are
// compared and hashed by pointer.
//
//   WordNumberMgr_ptr mgr = TesselEnv_words(env);
//   WordNumber_ptr w = WordNumberMgr_integer_to_word_number(mgr, 200, 8);
//   WordNumber_get_signed_value(w);                 // -56
//   puts(WordNumber_to_based_string(w, 10, true));  // "-0sd8_56"
//
// Signedness is not stored: one word number serves unsigned and signed words;
// a signed reading takes the value as a two's-complement pattern of its width.
// Word numbers are owned by their manager and live until it is destroyed.
//
// The texts returned by the printers live in one buffer shared by every
// manager: they stay valid until the next printing call, which may reuse it.
#pragma once

#include "tessel/core/utils/BigNumber.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdint>
#include <cstdio>

class WordNumber;
typedef WordNumber* WordNumber_ptr;

#define WORD_NUMBER(x) (static_cast<WordNumber_ptr>(x))
#define WORD_NUMBER_CHECK_INSTANCE(x) ((void)(x))

// The largest width: 2147483647.
int WordNumber_max_width();

int WordNumber_get_width(WordNumber_ptr self);
// The value as an unsigned 64-bit integer; 2^64 - 1 for values of 2^64 or more.
std::uint64_t WordNumber_get_unsigned_value(WordNumber_ptr self);
// The value as a signed 64-bit integer: the pattern with every bit above
// position width - 1 copied from the sign bit (meaningful up to width 64).
std::int64_t WordNumber_get_signed_value(WordNumber_ptr self);
std::int64_t word_number_to_signed_c_value(WordNumber_ptr self);
// The bit at position width - 1.
bool WordNumber_get_sign(WordNumber_ptr self);
// The bit at position n (0 is the least significant); 0 <= n < width.
bool WordNumber_get_bit(WordNumber_ptr self, int n);
bool WordNumber_is_zero(WordNumber_ptr self);
// Always null: the text a constant was parsed from is not kept.
const char* WordNumber_get_parsed_string(WordNumber_ptr self);

// The text of the constant in base 2, 8, 10 or 16 ("0uh8_C8",
// "0sb8_11001000", "-0sd8_56"), in the shared text buffer. Null when the
// text would be longer than a character count can state (INT_MAX): only
// base-2 texts of widths close to the largest width. Any other base ends the
// process through the unreachable-code stop.
const char* WordNumber_to_based_string(WordNumber_ptr self, int base, bool isSigned);
// Prints that text on the file; returns the number of characters, or -1
// when there is no text.
int WordNumber_based_print(FILE* output_stream, WordNumber_ptr self, int base, bool isSigned);

// Comparisons. The operands have equal widths (the widths are not compared).
bool WordNumber_equal(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_not_equal(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_unsigned_less(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_unsigned_less_or_equal(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_unsigned_greater(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_unsigned_greater_or_equal(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_signed_less(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_signed_less_or_equal(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_signed_greater(WordNumber_ptr v1, WordNumber_ptr v2);
bool WordNumber_signed_greater_or_equal(WordNumber_ptr v1, WordNumber_ptr v2);
// The larger (smaller) operand itself, in the signed order when isSigned and
// in the unsigned order otherwise. On equal values max returns v1 and min v2.
WordNumber_ptr WordNumber_max(WordNumber_ptr v1, WordNumber_ptr v2, bool isSigned);
WordNumber_ptr WordNumber_min(WordNumber_ptr v1, WordNumber_ptr v2, bool isSigned);

// ---------------------------------------------------------------------------
// Word values: a width and a value, not shared. The evaluation functions take
// their operands' values without changing them and return a fresh value that
// the caller releases with `WNV_free_WordNumberValue_intern`. Two-operand
// operations other than concatenation expect equal widths; the result has
// the width of the left operand.

struct WordNumberValue {
  int width;        // 1 to 2147483647
  BigNumber* value; // owned: non-negative and below 2^width
};

// Pairs the value with the width, taking the value over.
WordNumberValue WordNumber_create_WordNumberValue_intern(BigNumber* value, int width);
// A deep copy.
WordNumberValue WordNumber_copy_WordNumberValue_intern(WordNumberValue v);
// Releases the value.
void WNV_free_WordNumberValue_intern(WordNumberValue v);

WordNumberValue WordNumber_evaluate_unary_minus(WordNumberValue v);
WordNumberValue WordNumber_evaluate_plus(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_minus(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_mul(WordNumberValue v1, WordNumberValue v2);
// Division and remainder: the divisor must not be zero.
WordNumberValue WordNumber_evaluate_udiv(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_urem(WordNumberValue v1, WordNumberValue v2);
// Signed: the quotient is truncated toward zero, the remainder has the sign
// of the dividend.
WordNumberValue WordNumber_evaluate_sdiv(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_srem(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_not(WordNumberValue v);
WordNumberValue WordNumber_evaluate_and(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_or(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_xor(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_xnor(WordNumberValue v1, WordNumberValue v2);
WordNumberValue WordNumber_evaluate_implies(WordNumberValue v1, WordNumberValue v2);
// v1 forms the high bits; the width is the sum of the widths.
WordNumberValue WordNumber_evaluate_concat(WordNumberValue v1, WordNumberValue v2);
// Bits highBit down to lowBit: requires width > highBit >= lowBit >= 0.
WordNumberValue WordNumber_evaluate_select(WordNumberValue v, int highBit, int lowBit);
// Shifts by 0 to width positions.
WordNumberValue WordNumber_evaluate_left_shift(WordNumberValue v, int numberOfBits);
WordNumberValue WordNumber_evaluate_uright_shift(WordNumberValue v, int numberOfBits);
WordNumberValue WordNumber_evaluate_sright_shift(WordNumberValue v, int numberOfBits);
// Rotations by any non-negative amount (taken modulo the width).
WordNumberValue WordNumber_evaluate_left_rotate(WordNumberValue v, int numberOfBits);
WordNumberValue WordNumber_evaluate_right_rotate(WordNumberValue v, int numberOfBits);
// Extensions by a non-negative number of bits; width + numberOfBits must not
// exceed the largest width.
WordNumberValue WordNumber_evaluate_unsigned_extend(WordNumberValue v, int numberOfBits);
WordNumberValue WordNumber_evaluate_signed_extend(WordNumberValue v, int numberOfBits);
