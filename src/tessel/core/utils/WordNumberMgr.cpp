// The word-number manager: the unique table that makes word numbers shared
// (keyed by each number's unsigned base-16 text, interned in the manager's
// own string manager), the reader of the model language's word literals, the
// constructors from integers and digit texts, and the folding operations,
// each an evaluation (WordNumber.cpp) passed through the unique table.
#include "tessel/core/utils/WordNumberMgr.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber_private.h"
#include "tessel/core/utils/error_stops.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

// Holds the one table through which each word number is made or found again, and passes literals,
// integers, digit texts and folding results to it. The constructors and folding functions build a
// WordNumberValue and hand it to unique, which takes the value over and returns the shared object.
// Folding borrows its operands' values through value_of, so only the result changes owner. While
// making_transient is set, new numbers are also listed in transient; they stay there until keep
// makes them lasting or release_transient frees them. Every number in transient is also in table,
// which is the owner.
class WordNumberMgr : public EnvObject {
public:
  explicit WordNumberMgr(TesselEnv_ptr env) : EnvObject(env), strings(UStringMgr_create()) {}
  ~WordNumberMgr() override {
    for (auto& entry : table)
      delete entry.second;
    UStringMgr_destroy(strings);
  }
  WordNumberMgr(const WordNumberMgr&) = delete;
  WordNumberMgr& operator=(const WordNumberMgr&) = delete;

  // The manager deletes itself here, so it has to live on the heap, as WordNumberMgr_create makes
  // it.
  void finalize(void*) override { delete this; }

  // The unique word number of the value, which is taken over (and freed when
  // an equal word number already exists).
  WordNumber_ptr unique(WordNumberValue v) {
    // The width is part of the key, so the 8-bit 5 and the 16-bit 5 are different entries.
    WordNumber_key_text(v.width, v.value, key_text);
    // Keys are interned, so the table can hash and compare them by pointer. During a transient
    // span the key is made transient too, so that it can be released along with its number.
    string_ptr key = making_transient ? UStringMgr_find_transient_string(strings, key_text.c_str())
                                      : UStringMgr_find_string(strings, key_text.c_str());
    auto found = table.find(key);
    if (found != table.end()) {
      // The incoming value is a duplicate and is freed, unless it is the very object the found
      // number holds, which must survive.
      if (found->second->value != v.value) BigNumber_free_number(v.value);
      // A hit outside a span means that a lasting user now has the number, so it must no longer be
      // freed by release_transient. A hit inside a span leaves its state as it was.
      if (!making_transient) keep(found->second);
      return found->second;
    }
    // From here the new word number holds the value; the caller must not free it.
    auto* number = new WordNumber(v.width, v.value);
    table.emplace(key, number);
    if (making_transient) transient.emplace(number, key);
    return number;
  }

  // A transient word number, and its key, become lasting.
  void keep(WordNumber_ptr number) {
    if (transient.empty()) return; // every lookup outside a span asks
    auto it = transient.find(number);
    if (it == transient.end()) return;
    // The lookup is made for its effect on the key, so its result is dropped: the table already
    // holds this key.
    UStringMgr_find_string(strings, UStringMgr_get_string_text(it->second));
    transient.erase(it);
  }

  // Works in two passes: first the numbers that are not held, then the keys. The callback sees
  // each number before it is deleted. It must not make or keep word numbers, because that would
  // change the map being walked.
  void release_transient(const std::function<bool(WordNumber_ptr)>& held) {
    for (auto it = transient.begin(); it != transient.end();) {
      if (held(it->first)) {
        ++it;
        continue;
      }
      // The table entry goes before the number is deleted, so no later lookup can return a
      // dangling pointer.
      table.erase(it->second);
      delete it->first;
      it = transient.erase(it);
    }
    // A key survives exactly when the table still uses it, which covers lasting numbers and held
    // transient ones. This is right only after the loop above has removed the freed numbers from
    // the table.
    UStringMgr_release_transient(strings, [this](string_ptr key) { return table.count(key) != 0; });
  }

  // Read by unique alone; changing it does not touch numbers that already exist.
  bool making_transient = false;
  // The transient word numbers with their keys.
  std::unordered_map<WordNumber_ptr, string_ptr> transient;
  std::unordered_map<string_ptr, WordNumber_ptr> table; // key -> word number; owned

private:
  UStringMgr_ptr strings; // makes the keys; owned
  std::string key_text;   // reused key buffer
};

namespace {

constexpr long kMaxWidth = INT_MAX;

// The literal reader's scratch buffer (the digits of the literal) and the
// buffer of its error messages, shared by every manager. Both grow to fit:
// a long literal is quoted whole in its message.
std::string& scratch_buffer() {
  static std::string buffer;
  return buffer;
}

std::string& message_buffer() {
  static std::string buffer;
  return buffer;
}

// Stores the message (when asked) and gives the null result of a failure.
WordNumber_ptr fail(const char** errorString, const char* message) {
  if (errorString != nullptr) *errorString = message;
  return nullptr;
}

// The same for a message "<before><literal><after>".
WordNumber_ptr fail_quoting(const char** errorString, const char* before, const char* literal,
                            const char* after) {
  // The message stays in the shared buffer, so the pointer handed out is good only until a later
  // failure rewrites it. A caller who wants to keep the text must copy it.
  std::string& m = message_buffer();
  m.assign(before).append(literal).append(after);
  return fail(errorString, m.c_str());
}

// The result borrows the number's own BigNumber instead of copying it. It may be passed to an
// evaluation, which leaves its operands unchanged, but must never be released.
WordNumberValue value_of(WordNumber_ptr w) {
  return WordNumberValue{WordNumber_get_width(w), w->value};
}

// The number of bits one digit stands for in base 2, 8 or 16.
long bits_per_digit(int base) {
  // Base 10 has no whole number of bits per digit, so it ends in the stop like any unknown base.
  // Callers that accept decimal must rule it out first.
  switch (base) {
  case 2:
    return 1;
  case 8:
    return 3;
  case 16:
    return 4;
  default:
    error_unreachable_code();
  }
}

} // namespace

void WordNumber_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, WORD_NUMBER_MGR_KEY, WordNumberMgr_create(env));
}

void WordNumber_quit(TesselEnv_ptr env) {
  // The manager is taken out of the environment before it is destroyed, so the key never leads to
  // a dead manager. When none is stored, nothing happens.
  auto* self = static_cast<WordNumberMgr_ptr>(TesselEnv_remove_value(env, WORD_NUMBER_MGR_KEY));
  if (self != nullptr) WordNumberMgr_destroy(self);
}

WordNumberMgr_ptr WordNumberMgr_create(TesselEnv_ptr env) {
  return new WordNumberMgr(env);
}

void WordNumberMgr_destroy(WordNumberMgr_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// Ending a span frees nothing: numbers made in it stay transient until they are kept, looked up
// outside a span, or released.
void WordNumberMgr_set_transient(WordNumberMgr_ptr self, bool transient) {
  self->making_transient = transient;
}

void WordNumberMgr_keep(WordNumberMgr_ptr self, WordNumber_ptr number) {
  self->keep(number);
}

void WordNumberMgr_release_transient(WordNumberMgr_ptr self,
                                     const std::function<bool(WordNumber_ptr)>& held) {
  // With no transient numbers there are no transient keys to release either, since each such key
  // belongs to a number in that map.
  if (!self->transient.empty()) self->release_transient(held);
}

std::size_t WordNumberMgr_transient_count(const WordNumberMgr* self) {
  return self->transient.size();
}

// Transient numbers are counted as well, because they are in the table too.
std::size_t WordNumberMgr_count(const WordNumberMgr* self) {
  return self->table.size();
}

int WordNumberMgr_max_width() {
  return WordNumber_max_width();
}

WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(WordNumberMgr_ptr self, const char* str,
                                                          const char** errorString) {
  if (str == nullptr || *str == '\0') return fail(errorString, "empty Word constant");
  if (*str != '0')
    return fail_quoting(errorString, "Word constant ", str, " does not start with 0");
  const char* p = str + 1;
  bool is_signed = false;
  // The sign letter is optional and lower case only, while the base letter below may be in either
  // case. Without it the literal is unsigned, so 0d8_5 and 0ud8_5 give the same object.
  if (*p == 's' || *p == 'u') {
    is_signed = *p == 's';
    ++p;
  }
  int base;
  switch (std::tolower(static_cast<unsigned char>(*p))) {
  case 'b':
    base = 2;
    break;
  case 'o':
    base = 8;
    break;
  case 'd':
    base = 10;
    break;
  case 'h':
    base = 16;
    break;
  default:
    return fail_quoting(errorString, "base of the Word constant ", str,
                        " is not one of b, o, d and h");
  }
  ++p;

  // An underscore directly after the base letter means the width is to be derived from the digits,
  // as in 0b_101.
  const bool has_width = *p != '_';
  long width = 0;
  if (has_width) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    width = std::strtol(p, &end, 10);
    if ((errno == ERANGE && (width == LONG_MAX || width == LONG_MIN)) ||
        (errno != 0 && width == 0)) {
      return fail(errorString, "overflow or underflow in the width specifier of a Word constant");
    }
    // strtol stops at the first character that is not part of the number, so both 0d8 and 0d8x_5
    // end here.
    if (*end != '_')
      return fail_quoting(errorString, "width of the Word constant ", str,
                          " is not followed by '_'");
    p = end;
  }

  std::string& digits = scratch_buffer();
  digits.clear();
  // Underscores are dropped wherever they stand, so 0b8_1100_1000 reads as 11001000. This also
  // skips the one that ends the width.
  for (; *p != '\0'; ++p)
    if (*p != '_') digits.push_back(*p);

  if (!has_width) {
    if (base == 10) return fail(errorString, "decimal Word constant without width specifier");
    // Leading zeros count towards the width: 0b_0011 is 4 bits wide and 0h_FF is 8. The product is
    // formed in a wide unsigned type and compared with the limit before it is narrowed.
    const unsigned long long bits = static_cast<unsigned long long>(digits.size()) *
                                    static_cast<unsigned long long>(bits_per_digit(base));
    width =
        bits > static_cast<unsigned long long>(kMaxWidth) ? kMaxWidth + 1 : static_cast<long>(bits);
  }
  // Catches widths from both sources: 0 from 0d0_5 or from the digitless 0b_, and a negative one
  // because strtol accepts a minus sign. The code below relies on it for w - 1 and for the cast to
  // int.
  if (width < 1 || width > kMaxWidth) {
    std::string& m = message_buffer();
    m.assign("width of a Word constant is out of range 1..").append(std::to_string(kMaxWidth));
    return fail(errorString, m.c_str());
  }

  BigNumberHandle value(BigNumber_make_number_from_long(0));
  if (!BigNumber_assign_number_from_string(digits.c_str(), nullptr, base, value.get())) {
    return fail_quoting(errorString, "digits of a Word constant ", str,
                        " are not valid in its base");
  }
  const auto w = static_cast<std::size_t>(width);
  // The value decides, not the number of digits: 0h4_0F is accepted as 15, while 0h4_FF is
  // refused.
  if (!BigNumber_does_integer_fit_into_number_of_bits(value.get(), w)) {
    return fail_quoting(errorString, "value of a Word constant ", str, " is outside of its width");
  }
  // Only signed decimals get this tighter limit; in the other bases the digits spell the bit
  // pattern, so 0sh8_C8 is accepted although its sign bit is set.
  if (is_signed && base == 10) {
    BigNumberHandle most_negative(BigNumber_pow2(w - 1));
    // The limit itself is allowed, so that the most negative value can be written as a negated
    // literal: for width 8 the limit is 128, so 0sd8_128 passes and 0sd8_200 fails.
    if (BigNumber_less_than(most_negative.get(), value.get())) {
      return fail_quoting(errorString, "value of a decimal Signed Word constant ", str,
                          " is outside of its width");
    }
  }
  return self->unique(
      WordNumber_create_WordNumberValue_intern(value.release(), static_cast<int>(width)));
}

WordNumber_ptr WordNumberMgr_string_to_word_number(WordNumberMgr_ptr self, const char* str,
                                                   int base) {
  // Runs before the null test, so an unsupported base ends the process even for a null text.
  const long bits = bits_per_digit(base);
  if (str == nullptr) return nullptr;
  // Every character counts, leading zeros included: "0F" in base 16 gives width 8. An empty text
  // gives width 0 and so a null result.
  const unsigned long long width = static_cast<unsigned long long>(std::strlen(str)) * bits;
  if (width < 1 || width > static_cast<unsigned long long>(kMaxWidth)) return nullptr;
  return WordNumberMgr_sized_string_to_word_number(self, str, base, static_cast<int>(width));
}

// The width is not checked here, so the caller must pass one from 1 to the largest width.
WordNumber_ptr WordNumberMgr_sized_string_to_word_number(WordNumberMgr_ptr self, const char* str,
                                                         int base, int width) {
  BigNumberHandle value(BigNumber_make_number_from_long(0));
  if (!BigNumber_assign_number_from_string(str, nullptr, base, value.get())) return nullptr;
  if (!BigNumber_does_integer_fit_into_number_of_bits(value.get(),
                                                      static_cast<std::size_t>(width))) {
    return nullptr;
  }
  return self->unique(WordNumber_create_WordNumberValue_intern(value.release(), width));
}

WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr self, std::uint64_t value,
                                                    int width) {
  BigNumberHandle v(BigNumber_make_number_from_unsigned_long_long(value));
  // Nothing is reduced here: 255 fits width 8, while 256 gives null instead of wrapping to 0.
  if (!BigNumber_does_integer_fit_into_number_of_bits(v.get(), static_cast<std::size_t>(width))) {
    return nullptr;
  }
  return self->unique(WordNumber_create_WordNumberValue_intern(v.release(), width));
}

WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(WordNumberMgr_ptr self,
                                                           std::int64_t value, int width) {
  BigNumberHandle v(BigNumber_make_number_from_long(value));
  // Masking with width one-bits keeps the low bits of the two's-complement pattern. For width 8,
  // -56 becomes 200 and 300 becomes 44, so no value is refused.
  BigNumberHandle mask(BigNumber_max_unsigned_int(static_cast<std::size_t>(width)));
  return self->unique(
      WordNumber_create_WordNumberValue_intern(BigNumber_bit_and(v.get(), mask.get()), width));
}

WordNumber_ptr WordNumberMgr_max_unsigned_value(WordNumberMgr_ptr self, int width) {
  return self->unique(WordNumber_create_WordNumberValue_intern(
      BigNumber_max_unsigned_int(static_cast<std::size_t>(width)), width));
}

// The sign bit is clear and all bits below it are set: 127 for width 8, 0 for width 1.
WordNumber_ptr WordNumberMgr_max_signed_value(WordNumberMgr_ptr self, int width) {
  return self->unique(WordNumber_create_WordNumberValue_intern(
      BigNumber_max_unsigned_int(static_cast<std::size_t>(width - 1)), width));
}

// Only the sign bit is set: for width 8 the stored value is 128, which reads as -128 when taken as
// signed.
WordNumber_ptr WordNumberMgr_min_signed_value(WordNumberMgr_ptr self, int width) {
  return self->unique(WordNumber_create_WordNumberValue_intern(
      BigNumber_pow2(static_cast<std::size_t>(width - 1)), width));
}

// Word numbers are already unique when they are made, so there is nothing to look up and the
// manager is not used.
WordNumber_ptr WordNumberMgr_normalize_word_number(WordNumberMgr_ptr, WordNumber_ptr number) {
  return number;
}

// ---------------------------------------------------------------------------
// Folding

#define WORD_NUMBER_MGR_UNARY(name, evaluate)                                                      \
  WordNumber_ptr name(WordNumberMgr_ptr self, WordNumber_ptr v) {                                  \
    return self->unique(evaluate(value_of(v)));                                                    \
  }
// The evaluation returns a fresh value that unique takes over, so nothing is left to free here.
// Adding the 8-bit 200 and 100 gives 300, which wraps to the 8-bit 44.
#define WORD_NUMBER_MGR_BINARY(name, evaluate)                                                     \
  WordNumber_ptr name(WordNumberMgr_ptr self, WordNumber_ptr v1, WordNumber_ptr v2) {              \
    return self->unique(evaluate(value_of(v1), value_of(v2)));                                     \
  }
#define WORD_NUMBER_MGR_BY_AMOUNT(name, evaluate)                                                  \
  WordNumber_ptr name(WordNumberMgr_ptr self, WordNumber_ptr v, int numberOfBits) {                \
    return self->unique(evaluate(value_of(v), numberOfBits));                                      \
  }

// Signed and unsigned variants exist only where the bit pattern of the result differs, as in
// division, right shift and extension. The iff and xnor operations share one evaluation, so on the
// same operands they return the same object.
WORD_NUMBER_MGR_UNARY(WordNumberMgr_unary_minus, WordNumber_evaluate_unary_minus)
WORD_NUMBER_MGR_UNARY(WordNumberMgr_not, WordNumber_evaluate_not)

WORD_NUMBER_MGR_BINARY(WordNumberMgr_plus, WordNumber_evaluate_plus)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_minus, WordNumber_evaluate_minus)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_times, WordNumber_evaluate_mul)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_unsigned_divide, WordNumber_evaluate_udiv)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_unsigned_mod, WordNumber_evaluate_urem)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_signed_divide, WordNumber_evaluate_sdiv)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_signed_mod, WordNumber_evaluate_srem)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_and, WordNumber_evaluate_and)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_or, WordNumber_evaluate_or)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_xor, WordNumber_evaluate_xor)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_xnor, WordNumber_evaluate_xnor)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_iff, WordNumber_evaluate_xnor)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_implies, WordNumber_evaluate_implies)
WORD_NUMBER_MGR_BINARY(WordNumberMgr_concatenate, WordNumber_evaluate_concat)

WORD_NUMBER_MGR_BY_AMOUNT(WordNumberMgr_left_shift, WordNumber_evaluate_left_shift)
WORD_NUMBER_MGR_BY_AMOUNT(WordNumberMgr_unsigned_right_shift, WordNumber_evaluate_uright_shift)
WORD_NUMBER_MGR_BY_AMOUNT(WordNumberMgr_signed_right_shift, WordNumber_evaluate_sright_shift)
WORD_NUMBER_MGR_BY_AMOUNT(WordNumberMgr_left_rotate, WordNumber_evaluate_left_rotate)
WORD_NUMBER_MGR_BY_AMOUNT(WordNumberMgr_right_rotate, WordNumber_evaluate_right_rotate)
WORD_NUMBER_MGR_BY_AMOUNT(WordNumberMgr_unsigned_extend, WordNumber_evaluate_unsigned_extend)
WORD_NUMBER_MGR_BY_AMOUNT(WordNumberMgr_signed_extend, WordNumber_evaluate_signed_extend)

WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr self, WordNumber_ptr v, int highBit,
                                        int lowBit) {
  // The result is highBit - lowBit + 1 bits wide: bits 7 down to 4 of the 8-bit 200 (11001000)
  // give the 4-bit 12.
  return self->unique(WordNumber_evaluate_select(value_of(v), highBit, lowBit));
}
