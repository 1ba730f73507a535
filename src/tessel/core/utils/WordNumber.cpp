// Word numbers: the queries, comparisons and printers of a word number, and
// the evaluation of every word operator on widths and values. The manager
// (WordNumberMgr.cpp) makes the results unique. All arithmetic runs on
// unbounded non-negative integers (BigNumber) reduced modulo 2^width; a
// complement within W bits is the complement -x - 1 brought back by adding
// 2^W.
#include "tessel/core/utils/WordNumber.h"

#include "tessel/core/utils/WordNumber_private.h"
#include "tessel/core/utils/error_stops.h"

#include "libs/dd/util/util.h"

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Big = BigNumberHandle;

constexpr int kMaxWidth = INT_MAX;

Big number(std::int64_t n) {
  return Big(BigNumber_make_number_from_long(n));
}

// 2^w - 1.
Big mask(std::size_t w) {
  return Big(BigNumber_max_unsigned_int(w));
}

// x mod 2^w, for any integer x.
Big mod_pow2(const BigNumber* x, int w) {
  return Big(BigNumber_bit_and(x, mask(static_cast<std::size_t>(w)).get()));
}

// 2^w - 1 - x: the complement of x within w bits.
Big complement(const BigNumber* x, int w) {
  Big c(BigNumber_bit_complement(x));
  return Big(BigNumber_twos_complement(c.get(), static_cast<std::size_t>(w)));
}

// (2^w - x) mod 2^w: the two's-complement negation within w bits.
Big negate(const BigNumber* x, int w) {
  Big p(BigNumber_pow2(static_cast<std::size_t>(w)));
  Big d(BigNumber_minus(p.get(), x));
  return mod_pow2(d.get(), w);
}

bool sign_bit(const BigNumber* x, int w) {
  return BigNumber_test_bit(x, static_cast<std::size_t>(w - 1));
}

// floor(a / b) and a mod b, for a not negative and b positive.
std::pair<Big, Big> divmod(const BigNumber* a, const BigNumber* b) {
  Big q = number(0), r = number(0);
  BigNumber_divmod(a, b, q.get(), r.get());
  return {std::move(q), std::move(r)};
}

WordNumberValue make(Big value, int width) {
  return WordNumber_create_WordNumberValue_intern(value.release(), width);
}

// The text buffer of the printers, shared by every manager: grown to the
// longest text printed so far (sized in size_t, never shrunk). A text is at
// most width + 15 characters, but the buffer follows the text: a zero of the
// largest width needs a few bytes, not two gigabytes.
std::vector<char>& text_buffer() {
  static std::vector<char> buffer;
  return buffer;
}

struct CharsDeleter {
  void operator()(char* s) const { std::free(s); }
};
using Chars = std::unique_ptr<char, CharsDeleter>;

// Writes head followed by digits into the text buffer, or returns null when
// the text is longer than a character count (an int) can state.
const char* fill_text_buffer(const char* head, const char* digits) {
  const std::size_t head_len = std::strlen(head);
  const std::size_t digits_len = std::strlen(digits);
  const std::size_t total = head_len + digits_len;
  if (total > static_cast<std::size_t>(INT_MAX)) return nullptr;
  std::vector<char>& buffer = text_buffer();
  if (buffer.size() < total + 1) buffer.resize(total + 1);
  std::memcpy(buffer.data(), head, head_len);
  std::memcpy(buffer.data() + head_len, digits, digits_len + 1);
  return buffer.data();
}

} // namespace

void WordNumber_key_text(int width, const BigNumber* value, std::string& out) {
  Chars digits(BigNumber_print_as_number(value, 16));
  char head[32];
  const int n = std::snprintf(head, sizeof(head), "0uh%d_", width);
  SNPRINTF_CHECK(n, sizeof(head));
  out.assign(head);
  out.append(digits.get());
}

int WordNumber_max_width() {
  return kMaxWidth;
}

int WordNumber_get_width(WordNumber_ptr self) {
  return self->width;
}

std::uint64_t WordNumber_get_unsigned_value(WordNumber_ptr self) {
  unsigned long long v = 0;
  BigNumber_to_unsigned_long_long(self->value, &v);
  return v;
}

std::int64_t WordNumber_get_signed_value(WordNumber_ptr self) {
  const int w = self->width;
  unsigned long long v = 0;
  if (w >= 64) {
    BigNumber_to_unsigned_long_long(mod_pow2(self->value, 64).get(), &v);
    return static_cast<std::int64_t>(v);
  }
  BigNumber_to_unsigned_long_long(self->value, &v);
  if (sign_bit(self->value, w)) v |= ~((1ULL << w) - 1);
  return static_cast<std::int64_t>(v);
}

std::int64_t word_number_to_signed_c_value(WordNumber_ptr self) {
  return WordNumber_get_signed_value(self);
}

bool WordNumber_get_sign(WordNumber_ptr self) {
  return sign_bit(self->value, self->width);
}

bool WordNumber_get_bit(WordNumber_ptr self, int n) {
  return BigNumber_test_bit(self->value, static_cast<std::size_t>(n));
}

bool WordNumber_is_zero(WordNumber_ptr self) {
  return BigNumber_equal(self->value, number(0).get());
}

const char* WordNumber_get_parsed_string(WordNumber_ptr) {
  return nullptr;
}

const char* WordNumber_to_based_string(WordNumber_ptr self, int base, bool isSigned) {
  char base_letter;
  switch (base) {
  case 2:
    base_letter = 'b';
    break;
  case 8:
    base_letter = 'o';
    break;
  case 10:
    base_letter = 'd';
    break;
  case 16:
    base_letter = 'h';
    break;
  default:
    error_unreachable_code();
  }
  const int w = self->width;
  const char* prefix = "";
  Chars digits;
  if (base == 10 && isSigned && sign_bit(self->value, w)) {
    // The magnitude of the negative value: 2^(w-1) - (value mod 2^(w-1)).
    prefix = "-";
    Big half(BigNumber_pow2(static_cast<std::size_t>(w - 1)));
    Big low = mod_pow2(self->value, w - 1);
    Big magnitude(BigNumber_minus(half.get(), low.get()));
    digits.reset(BigNumber_print_as_number(magnitude.get(), 10));
  } else {
    digits.reset(BigNumber_print_as_number(self->value, base));
  }
  char head[32];
  const int n =
      std::snprintf(head, sizeof(head), "%s0%s%c%d_", prefix, isSigned ? "s" : "u", base_letter, w);
  SNPRINTF_CHECK(n, sizeof(head));
  return fill_text_buffer(head, digits.get());
}

int WordNumber_based_print(FILE* output_stream, WordNumber_ptr self, int base, bool isSigned) {
  const char* text = WordNumber_to_based_string(self, base, isSigned);
  if (text == nullptr) return -1;
  return std::fprintf(output_stream, "%s", text);
}

// ---------------------------------------------------------------------------
// Comparisons

bool WordNumber_equal(WordNumber_ptr v1, WordNumber_ptr v2) {
  return BigNumber_equal(v1->value, v2->value);
}

bool WordNumber_not_equal(WordNumber_ptr v1, WordNumber_ptr v2) {
  return !WordNumber_equal(v1, v2);
}

bool WordNumber_unsigned_less(WordNumber_ptr v1, WordNumber_ptr v2) {
  return BigNumber_less_than(v1->value, v2->value);
}

bool WordNumber_unsigned_less_or_equal(WordNumber_ptr v1, WordNumber_ptr v2) {
  return !BigNumber_less_than(v2->value, v1->value);
}

bool WordNumber_unsigned_greater(WordNumber_ptr v1, WordNumber_ptr v2) {
  return BigNumber_less_than(v2->value, v1->value);
}

bool WordNumber_unsigned_greater_or_equal(WordNumber_ptr v1, WordNumber_ptr v2) {
  return !BigNumber_less_than(v1->value, v2->value);
}

bool WordNumber_signed_less(WordNumber_ptr v1, WordNumber_ptr v2) {
  const bool s1 = WordNumber_get_sign(v1), s2 = WordNumber_get_sign(v2);
  if (s1 != s2) return s1;
  return WordNumber_unsigned_less(v1, v2);
}

bool WordNumber_signed_less_or_equal(WordNumber_ptr v1, WordNumber_ptr v2) {
  return !WordNumber_signed_less(v2, v1);
}

bool WordNumber_signed_greater(WordNumber_ptr v1, WordNumber_ptr v2) {
  return WordNumber_signed_less(v2, v1);
}

bool WordNumber_signed_greater_or_equal(WordNumber_ptr v1, WordNumber_ptr v2) {
  return !WordNumber_signed_less(v1, v2);
}

WordNumber_ptr WordNumber_max(WordNumber_ptr v1, WordNumber_ptr v2, bool isSigned) {
  const bool less = isSigned ? WordNumber_signed_less(v1, v2) : WordNumber_unsigned_less(v1, v2);
  return less ? v2 : v1;
}

WordNumber_ptr WordNumber_min(WordNumber_ptr v1, WordNumber_ptr v2, bool isSigned) {
  const bool less = isSigned ? WordNumber_signed_less(v1, v2) : WordNumber_unsigned_less(v1, v2);
  return less ? v1 : v2;
}

// ---------------------------------------------------------------------------
// Word values and their evaluation

WordNumberValue WordNumber_create_WordNumberValue_intern(BigNumber* value, int width) {
  return WordNumberValue{width, value};
}

WordNumberValue WordNumber_copy_WordNumberValue_intern(WordNumberValue v) {
  return WordNumberValue{v.width, BigNumber_copy(v.value)};
}

void WNV_free_WordNumberValue_intern(WordNumberValue v) {
  BigNumber_free_number(v.value);
}

WordNumberValue WordNumber_evaluate_unary_minus(WordNumberValue v) {
  return make(negate(v.value, v.width), v.width);
}

WordNumberValue WordNumber_evaluate_plus(WordNumberValue v1, WordNumberValue v2) {
  Big sum(BigNumber_plus(v1.value, v2.value));
  return make(mod_pow2(sum.get(), v1.width), v1.width);
}

WordNumberValue WordNumber_evaluate_minus(WordNumberValue v1, WordNumberValue v2) {
  Big neg = negate(v2.value, v1.width);
  Big sum(BigNumber_plus(v1.value, neg.get()));
  return make(mod_pow2(sum.get(), v1.width), v1.width);
}

WordNumberValue WordNumber_evaluate_mul(WordNumberValue v1, WordNumberValue v2) {
  Big product(BigNumber_multiplication(v1.value, v2.value));
  return make(mod_pow2(product.get(), v1.width), v1.width);
}

WordNumberValue WordNumber_evaluate_udiv(WordNumberValue v1, WordNumberValue v2) {
  return make(divmod(v1.value, v2.value).first, v1.width);
}

WordNumberValue WordNumber_evaluate_urem(WordNumberValue v1, WordNumberValue v2) {
  return make(divmod(v1.value, v2.value).second, v1.width);
}

namespace {

// Signed division truncated toward zero: the quotient (want_quotient) or the
// remainder, which takes the sign of the dividend.
Big signed_divmod(WordNumberValue v1, WordNumberValue v2, bool want_quotient) {
  const int w = v1.width;
  const bool s1 = sign_bit(v1.value, w), s2 = sign_bit(v2.value, w);
  Big a = s1 ? negate(v1.value, w) : Big(BigNumber_copy(v1.value));
  Big b = s2 ? negate(v2.value, w) : Big(BigNumber_copy(v2.value));
  auto [q, r] = divmod(a.get(), b.get());
  if (want_quotient) return s1 != s2 ? negate(q.get(), w) : std::move(q);
  return s1 ? negate(r.get(), w) : std::move(r);
}

} // namespace

WordNumberValue WordNumber_evaluate_sdiv(WordNumberValue v1, WordNumberValue v2) {
  return make(signed_divmod(v1, v2, true), v1.width);
}

WordNumberValue WordNumber_evaluate_srem(WordNumberValue v1, WordNumberValue v2) {
  return make(signed_divmod(v1, v2, false), v1.width);
}

WordNumberValue WordNumber_evaluate_not(WordNumberValue v) {
  return make(complement(v.value, v.width), v.width);
}

WordNumberValue WordNumber_evaluate_and(WordNumberValue v1, WordNumberValue v2) {
  return make(Big(BigNumber_bit_and(v1.value, v2.value)), v1.width);
}

WordNumberValue WordNumber_evaluate_or(WordNumberValue v1, WordNumberValue v2) {
  return make(Big(BigNumber_bit_or(v1.value, v2.value)), v1.width);
}

WordNumberValue WordNumber_evaluate_xor(WordNumberValue v1, WordNumberValue v2) {
  return make(Big(BigNumber_bit_xor(v1.value, v2.value)), v1.width);
}

WordNumberValue WordNumber_evaluate_xnor(WordNumberValue v1, WordNumberValue v2) {
  Big x(BigNumber_bit_xor(v1.value, v2.value));
  return make(complement(x.get(), v1.width), v1.width);
}

WordNumberValue WordNumber_evaluate_implies(WordNumberValue v1, WordNumberValue v2) {
  Big not_a = complement(v1.value, v1.width);
  return make(Big(BigNumber_bit_or(not_a.get(), v2.value)), v1.width);
}

namespace {

// w1 + w2, which the callers keep within the largest width; a sum beyond it
// is a caller's fault and stops the process.
int sum_of_widths(int w1, int w2) {
  const long long sum = static_cast<long long>(w1) + w2;
  if (w2 < 0 || sum > kMaxWidth) error_unreachable_code();
  return static_cast<int>(sum);
}

} // namespace

WordNumberValue WordNumber_evaluate_concat(WordNumberValue v1, WordNumberValue v2) {
  const int w = sum_of_widths(v1.width, v2.width);
  Big high(BigNumber_bit_left_shift(v1.value, static_cast<std::size_t>(v2.width)));
  return make(Big(BigNumber_bit_or(high.get(), v2.value)), w);
}

WordNumberValue WordNumber_evaluate_select(WordNumberValue v, int highBit, int lowBit) {
  const int w = highBit - lowBit + 1;
  Big shifted(BigNumber_bit_right_shift(v.value, static_cast<std::size_t>(lowBit)));
  return make(mod_pow2(shifted.get(), w), w);
}

WordNumberValue WordNumber_evaluate_left_shift(WordNumberValue v, int numberOfBits) {
  // A shift by the whole width leaves nothing: no need for a 2W-bit number.
  if (numberOfBits >= v.width) return make(number(0), v.width);
  Big shifted(BigNumber_bit_left_shift(v.value, static_cast<std::size_t>(numberOfBits)));
  return make(mod_pow2(shifted.get(), v.width), v.width);
}

WordNumberValue WordNumber_evaluate_uright_shift(WordNumberValue v, int numberOfBits) {
  return make(Big(BigNumber_bit_right_shift(v.value, static_cast<std::size_t>(numberOfBits))),
              v.width);
}

WordNumberValue WordNumber_evaluate_sright_shift(WordNumberValue v, int numberOfBits) {
  const int w = v.width;
  if (w == 1 || !sign_bit(v.value, w)) {
    const std::size_t n = w == 1 ? 0 : static_cast<std::size_t>(numberOfBits);
    return make(Big(BigNumber_bit_right_shift(v.value, n)), w);
  }
  // Complement, shift in zeros, complement again: the vacated bits are ones.
  Big c = complement(v.value, w);
  Big shifted(BigNumber_bit_right_shift(c.get(), static_cast<std::size_t>(numberOfBits)));
  return make(complement(shifted.get(), w), w);
}

namespace {

// The value rotated left by k positions within w bits, 0 <= k < w.
Big rotate_left(const BigNumber* x, int w, int k) {
  if (k == 0) return Big(BigNumber_copy(x));
  Big high(BigNumber_bit_left_shift(x, static_cast<std::size_t>(k)));
  Big low(BigNumber_bit_right_shift(x, static_cast<std::size_t>(w - k)));
  Big both(BigNumber_bit_or(high.get(), low.get()));
  return mod_pow2(both.get(), w);
}

} // namespace

WordNumberValue WordNumber_evaluate_left_rotate(WordNumberValue v, int numberOfBits) {
  return make(rotate_left(v.value, v.width, numberOfBits % v.width), v.width);
}

WordNumberValue WordNumber_evaluate_right_rotate(WordNumberValue v, int numberOfBits) {
  const int k = numberOfBits % v.width;
  return make(rotate_left(v.value, v.width, k == 0 ? 0 : v.width - k), v.width);
}

WordNumberValue WordNumber_evaluate_unsigned_extend(WordNumberValue v, int numberOfBits) {
  return make(Big(BigNumber_copy(v.value)), sum_of_widths(v.width, numberOfBits));
}

WordNumberValue WordNumber_evaluate_signed_extend(WordNumberValue v, int numberOfBits) {
  const int w = sum_of_widths(v.width, numberOfBits);
  if (numberOfBits == 0 || !sign_bit(v.value, v.width)) {
    return make(Big(BigNumber_copy(v.value)), w);
  }
  Big ones = mask(static_cast<std::size_t>(numberOfBits));
  Big high(BigNumber_bit_left_shift(ones.get(), static_cast<std::size_t>(v.width)));
  return make(Big(BigNumber_bit_or(high.get(), v.value)), w);
}
