// The word-number manager: one per environment, under "+$_word_number_mgr".
// It makes word numbers unique (equal width and value give the same object),
// reads the model language's word literals and folds constant word
// expressions: every operation takes unique word numbers and returns the
// unique word number of the result.
//
//   WordNumber_init(env);   // package start-up
//   WordNumberMgr_ptr mgr = TesselEnv_words(env);
//   const char* err = nullptr;
//   WordNumber_ptr a = WordNumberMgr_parsed_string_to_word_number(mgr, "0sd8_200", &err);
//   // a == nullptr, err: "value of a decimal Signed Word constant 0sd8_200 is ..."
//   WordNumber_ptr b = WordNumberMgr_integer_to_word_number(mgr, 5, 8);
//   WordNumber_ptr c = WordNumberMgr_plus(mgr, b, b);        // the 8-bit 10
//   WordNumber_quit(env);   // destroys every word number
//
// Constructors return null on failure. Two-operand operations other than
// concatenation expect operands of equal width (not checked). Shift amounts
// lie in 0 to the width, rotation and extension amounts are not negative,
// divisors are not zero: callers check these and report them themselves.
#pragma once

#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/object.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class WordNumberMgr;
typedef WordNumberMgr* WordNumberMgr_ptr;

#define WORD_NUMBER_MGR(x) (static_cast<WordNumberMgr_ptr>(x))
#define WORD_NUMBER_MGR_CHECK_INSTANCE(x) ((void)(x))

// Package start-up and shut-down: create the manager and store it under
// "+$_word_number_mgr"; remove it and destroy it.
void WordNumber_init(TesselEnv_ptr env);
void WordNumber_quit(TesselEnv_ptr env);

WordNumberMgr_ptr WordNumberMgr_create(TesselEnv_ptr env);
// Destroys the manager and every word number it made.
void WordNumberMgr_destroy(WordNumberMgr_ptr self);

// Transient word numbers. While set transient, a value new to the manager
// makes a transient word number: WordNumberMgr_release_transient frees it
// unless its holder says it is still held, and a lookup of the value while
// not set transient, or WordNumberMgr_keep, makes it lasting like every
// other. The node manager sets it over its transient spans and frees those
// no word leaf holds when it releases its transient nodes.
void WordNumberMgr_set_transient(WordNumberMgr_ptr self, bool transient);
void WordNumberMgr_keep(WordNumberMgr_ptr self, WordNumber_ptr number);
// Frees every transient word number that held does not keep: the freed ones
// are dangling afterwards, the kept ones stay transient.
void WordNumberMgr_release_transient(WordNumberMgr_ptr self,
                                     const std::function<bool(WordNumber_ptr)>& held);
std::size_t WordNumberMgr_transient_count(const WordNumberMgr* self);
// The word numbers the manager holds.
std::size_t WordNumberMgr_count(const WordNumberMgr* self);

// The largest width: 2147483647.
int WordNumberMgr_max_width();

// The constant written by a model-language word literal such as 0sd8_200,
// 0b_101 or 0uh4_F. On a literal error returns null and, when errorString is
// not null, stores the message there (valid until the next call).
// A malformed literal (empty, no leading 0, a bad base letter, a width not
// followed by '_') is a literal error too.
WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(WordNumberMgr_ptr self, const char* str,
                                                          const char** errorString);
// The digits read in base 2, 8 or 16; the width is the number of characters
// times 1, 3 or 4. Null for a null text or digits not in the base.
WordNumber_ptr WordNumberMgr_string_to_word_number(WordNumberMgr_ptr self, const char* str,
                                                   int base);
// The digits read in the base with the given width; null when they are not a
// number in the base or the value does not fit the width.
WordNumber_ptr WordNumberMgr_sized_string_to_word_number(WordNumberMgr_ptr self, const char* str,
                                                         int base, int width);
// The value with the width; null when it does not fit the width.
WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr self, std::uint64_t value,
                                                    int width);
// The value reduced modulo 2^width (its two's-complement pattern).
WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(WordNumberMgr_ptr self,
                                                           std::int64_t value, int width);
// 2^width - 1, 2^(width - 1) - 1 and 2^(width - 1).
WordNumber_ptr WordNumberMgr_max_unsigned_value(WordNumberMgr_ptr self, int width);
WordNumber_ptr WordNumberMgr_max_signed_value(WordNumberMgr_ptr self, int width);
WordNumber_ptr WordNumberMgr_min_signed_value(WordNumberMgr_ptr self, int width);
// The word number itself.
WordNumber_ptr WordNumberMgr_normalize_word_number(WordNumberMgr_ptr self, WordNumber_ptr number);

// Folding: the unique word number of the result (see WordNumber.h for the
// evaluation each one performs).
WordNumber_ptr WordNumberMgr_unary_minus(WordNumberMgr_ptr self, WordNumber_ptr v);
WordNumber_ptr WordNumberMgr_plus(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_minus(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_times(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_unsigned_divide(WordNumberMgr_ptr self, WordNumber_ptr v1,
                                             WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_unsigned_mod(WordNumberMgr_ptr self, WordNumber_ptr v1,
                                          WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_signed_divide(WordNumberMgr_ptr self, WordNumber_ptr v1,
                                           WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_signed_mod(WordNumberMgr_ptr self, WordNumber_ptr v1,
                                        WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_not(WordNumberMgr_ptr self, WordNumber_ptr v);
WordNumber_ptr WordNumberMgr_and(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_or(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_xor(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_xnor(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_implies(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_iff(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_concatenate(WordNumberMgr_ptr self, WordNumber_ptr v1,
                                         WordNumber_ptr v2);
WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr self, WordNumber_ptr v, int highBit,
                                        int lowBit);
WordNumber_ptr WordNumberMgr_left_shift(WordNumberMgr_ptr self, WordNumber_ptr v, int numberOfBits);
WordNumber_ptr WordNumberMgr_unsigned_right_shift(WordNumberMgr_ptr self, WordNumber_ptr v,
                                                  int numberOfBits);
WordNumber_ptr WordNumberMgr_signed_right_shift(WordNumberMgr_ptr self, WordNumber_ptr v,
                                                int numberOfBits);
WordNumber_ptr WordNumberMgr_left_rotate(WordNumberMgr_ptr self, WordNumber_ptr v,
                                         int numberOfBits);
WordNumber_ptr WordNumberMgr_right_rotate(WordNumberMgr_ptr self, WordNumber_ptr v,
                                          int numberOfBits);
WordNumber_ptr WordNumberMgr_unsigned_extend(WordNumberMgr_ptr self, WordNumber_ptr v,
                                             int numberOfBits);
WordNumber_ptr WordNumberMgr_signed_extend(WordNumberMgr_ptr self, WordNumber_ptr v,
                                           int numberOfBits);
