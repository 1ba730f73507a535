// The bit-vector vocabulary: operator symbols per width (made by the family
// table of TermManagerFamilies.cpp), their recognisers, the term makers that
// read the width of the operand that fixes it, and the numerals.
#include "qrx/terms/TermManager.h"

namespace qrx {

// The symbol maker and recogniser of an operator indexed by one width.
#define QRX_BV_WIDTH_FAMILY(op, TAG)                                                               \
  const Symbol* TermManager::make_bv_##op##_symbol(unsigned long w) {                              \
    return make_param_symbol(SymbolTag::TAG, {w});                                                 \
  }                                                                                                \
  bool TermManager::is_bv_##op(const Symbol* s, unsigned long* w) const {                          \
    return is_param_symbol(SymbolTag::TAG, s, {w});                                                \
  }
// Ties each bit-vector operator to a symbol that carries its widths and other indices, and builds
// terms over those symbols. The term makers read the operand's width with is_bv_term, throw if it
// is not a bit vector, obtain the symbol for that width and hand both to make_app. Shared helpers
// do this for the unary, binary and indexed shapes and receive the symbol maker as a member
// pointer, while concat and extract have checks of their own. Numerals take another path: they
// become argument-free terms whose symbol name encodes value and width.
QRX_BV_WIDTH_FAMILY(not, BV_NOT)
QRX_BV_WIDTH_FAMILY(and, BV_AND)
QRX_BV_WIDTH_FAMILY(or, BV_OR)
QRX_BV_WIDTH_FAMILY(xor, BV_XOR)
QRX_BV_WIDTH_FAMILY(ult, BV_ULT)
QRX_BV_WIDTH_FAMILY(slt, BV_SLT)
QRX_BV_WIDTH_FAMILY(ule, BV_ULE)
QRX_BV_WIDTH_FAMILY(sle, BV_SLE)
QRX_BV_WIDTH_FAMILY(comp, BV_COMP)
QRX_BV_WIDTH_FAMILY(neg, BV_NEG)
QRX_BV_WIDTH_FAMILY(add, BV_ADD)
QRX_BV_WIDTH_FAMILY(sub, BV_SUB)
QRX_BV_WIDTH_FAMILY(mul, BV_MUL)
QRX_BV_WIDTH_FAMILY(udiv, BV_UDIV)
QRX_BV_WIDTH_FAMILY(sdiv, BV_SDIV)
QRX_BV_WIDTH_FAMILY(urem, BV_UREM)
QRX_BV_WIDTH_FAMILY(srem, BV_SREM)
QRX_BV_WIDTH_FAMILY(lshl, BV_LSHL)
QRX_BV_WIDTH_FAMILY(lshr, BV_LSHR)
QRX_BV_WIDTH_FAMILY(ashr, BV_ASHR)
#undef QRX_BV_WIDTH_FAMILY

// The symbol maker and recogniser of an operator indexed by a number and a width.
#define QRX_BV_INDEXED_FAMILY(op, TAG)                                                             \
  const Symbol* TermManager::make_bv_##op##_symbol(unsigned long i, unsigned long w) {             \
    return make_param_symbol(SymbolTag::TAG, {i, w});                                              \
  }                                                                                                \
  bool TermManager::is_bv_##op(const Symbol* s, unsigned long* i, unsigned long* w) const {        \
    return is_param_symbol(SymbolTag::TAG, s, {i, w});                                             \
  }
QRX_BV_INDEXED_FAMILY(rotate_left, BV_ROL)
QRX_BV_INDEXED_FAMILY(rotate_right, BV_ROR)
QRX_BV_INDEXED_FAMILY(zero_extend, BV_ZEXT)
QRX_BV_INDEXED_FAMILY(sign_extend, BV_SEXT)
QRX_BV_INDEXED_FAMILY(concat, BV_CONCAT)
#undef QRX_BV_INDEXED_FAMILY

const Symbol* TermManager::make_bv_extract_symbol(unsigned long msb, unsigned long lsb,
                                                  unsigned long w) {
  return make_param_symbol(SymbolTag::BV_EXTRACT, {msb, lsb, w});
}

bool TermManager::is_bv_extract(const Symbol* s, unsigned long* msb, unsigned long* lsb,
                                unsigned long* w) const {
  // The out-pointers stand in the same order as the indices in make_bv_extract_symbol; a different
  // order would hand the numbers back through the wrong parameters.
  return is_param_symbol(SymbolTag::BV_EXTRACT, s, {msb, lsb, w});
}

// ---- term makers --------------------------------------------------------------

namespace {
// Marked noreturn because callers go on to use the width right after the call, which is meaningful
// only if is_bv_term succeeded.
[[noreturn]] void not_a_bv(const Term_* t, const char* tail) {
  throw TermManager::error("type error. term ") << t->to_shallow_str() << tail;
}
} // namespace

// Only the first operand is examined here, and its width alone selects the symbol. With a of width
// 8 the maker is called with 8, whatever the width of b. The context string goes to make_app along
// with the symbol.
const Term_* TermManager::make_bv_binary(const char* context, const Term_* a, const Term_* b,
                                         const Symbol* (TermManager::*maker)(unsigned long)) {
  unsigned long w = 0;
  if (!is_bv_term(a, &w)) not_a_bv(a, " is not a bit vector");
  return make_app(context, (this->*maker)(w), {a, b});
}

const Term_* TermManager::make_bv_unary(const char* context, const Term_* a,
                                        const Symbol* (TermManager::*maker)(unsigned long)) {
  unsigned long w = 0;
  if (!is_bv_term(a, &w)) not_a_bv(a, "is not a bit-vector");
  return make_app(context, (this->*maker)(w), {a});
}

// Serves two kinds of index. For an extension, i is the number of added bits and must keep the
// total within max_bv_width; for a rotation, i is an amount that leaves the width alone and is
// reduced instead of refused.
const Term_* TermManager::make_bv_indexed(const char* context, unsigned long i, const Term_* a,
                                          const Symbol* (TermManager::*maker)(unsigned long,
                                                                              unsigned long),
                                          bool rotation) {
  unsigned long w = 0;
  if (!is_bv_term(a, &w)) not_a_bv(a, "is not a bit-vector");
  // Comparing i with the room left avoids computing w + i, which could wrap around for a huge i
  // and slip under the limit.
  if (!rotation && i > max_bv_width - w) throw width_error(width_sum(w, i));
  // The test w > 0 protects the modulo below from a zero divisor. At width 8, amount 19 becomes 3,
  // while amounts below 8 are kept as they are.
  if (rotation && w > 0 && i >= w) {
    // A whole number of turns is no rotation: one step to amount mod w.
    i %= w;
    // Amount 16 at width 8 reduces to 0, so the operand itself is returned and no application is
    // built.
    if (i == 0) return a;
  }
  return make_app(context, (this->*maker)(i, w), {a});
}

// The term maker of a two-argument operator indexed by the first one's width.
#define QRX_BV_BINARY_MAKER(op)                                                                    \
  const Term_* TermManager::make_bv_##op(const Term_* a, const Term_* b) {                         \
    return make_bv_binary("make_bv_" #op, a, b, &TermManager::make_bv_##op##_symbol);              \
  }
// The operator name is pasted into the method name, the context string and the symbol maker, so
// each line here needs a matching one-width symbol family above. Comparisons use the same path as
// arithmetic because the helper does not depend on the result type.
QRX_BV_BINARY_MAKER(and)
QRX_BV_BINARY_MAKER(or)
QRX_BV_BINARY_MAKER(xor)
QRX_BV_BINARY_MAKER(ult)
QRX_BV_BINARY_MAKER(slt)
QRX_BV_BINARY_MAKER(ule)
QRX_BV_BINARY_MAKER(sle)
QRX_BV_BINARY_MAKER(comp)
QRX_BV_BINARY_MAKER(add)
QRX_BV_BINARY_MAKER(sub)
QRX_BV_BINARY_MAKER(mul)
QRX_BV_BINARY_MAKER(udiv)
QRX_BV_BINARY_MAKER(sdiv)
QRX_BV_BINARY_MAKER(urem)
QRX_BV_BINARY_MAKER(srem)
QRX_BV_BINARY_MAKER(lshl)
QRX_BV_BINARY_MAKER(lshr)
QRX_BV_BINARY_MAKER(ashr)
#undef QRX_BV_BINARY_MAKER

const Term_* TermManager::make_bv_not(const Term_* a) {
  return make_bv_unary("make_bv_not", a, &TermManager::make_bv_not_symbol);
}

const Term_* TermManager::make_bv_neg(const Term_* a) {
  return make_bv_unary("make_bv_neg", a, &TermManager::make_bv_neg_symbol);
}

// The flag true selects the modulo treatment of the amount; the extensions pass false and get the
// width limit instead.
const Term_* TermManager::make_bv_rotate_left(unsigned long amount, const Term_* a) {
  return make_bv_indexed("make_bv_rotate_left", amount, a, &TermManager::make_bv_rotate_left_symbol,
                         true);
}

const Term_* TermManager::make_bv_rotate_right(unsigned long amount, const Term_* a) {
  return make_bv_indexed("make_bv_rotate_right", amount, a,
                         &TermManager::make_bv_rotate_right_symbol, true);
}

const Term_* TermManager::make_bv_zero_extend(unsigned long added, const Term_* a) {
  return make_bv_indexed("make_bv_zero_extend", added, a, &TermManager::make_bv_zero_extend_symbol,
                         false);
}

const Term_* TermManager::make_bv_sign_extend(unsigned long added, const Term_* a) {
  return make_bv_indexed("make_bv_sign_extend", added, a, &TermManager::make_bv_sign_extend_symbol,
                         false);
}

// Unlike the binary helper, this reads both widths, since the operands may differ and both index
// the symbol: widths 8 and 24 give a symbol for (8, 24). The high part comes first in indices and
// arguments alike.
const Term_* TermManager::make_bv_concat(const Term_* high, const Term_* low) {
  unsigned long w1 = 0, w2 = 0;
  if (!is_bv_term(high, &w1)) not_a_bv(high, " is not  a bit vector");
  if (!is_bv_term(low, &w2)) not_a_bv(low, " is not  a bit vector");
  // Written as a subtraction so that the sum of the widths cannot overflow before it is compared.
  if (w2 > max_bv_width - w1) throw width_error(width_sum(w1, w2));
  return make_app("make_bv_concat", make_bv_concat_symbol(w1, w2), {high, low});
}

// Both bounds are inclusive, so msb == lsb selects a single bit. The symbol records the operand's
// width as well as the range: bits 7 to 4 of a 32-bit term use the indices (7, 4, 32).
const Term_* TermManager::make_bv_extract(unsigned long msb, unsigned long lsb, const Term_* a) {
  if (msb < lsb) throw error("bv extraction of an empty range: [") << msb << ":" << lsb << "]";
  unsigned long w = 0;
  if (!is_bv_term(a, &w)) not_a_bv(a, " is not a bit-vector");
  // Testing msb is enough, because lsb <= msb already holds. For width 8, msb 7 is accepted and 8
  // is refused.
  if (msb >= w)
    throw error("range too large in bv extraction. arg has width ")
        << w << ", but range is [" << msb << ":" << lsb << "]";
  return make_app("make_bv_extract", make_bv_extract_symbol(msb, lsb, w), {a});
}

const Term_* TermManager::make_bv_number(const QNumber& value, unsigned long width) {
  const Type* type = get_bv_type(width); // the width is checked before 2^width is computed
  // With type checking off, the value goes into the name and symbol unexamined, so the caller must
  // then supply an integer from 0 to 2^width - 1.
  if (typecheck_) {
    if (!value.is_integer())
      throw error("can't make a bv number from a fractional number: ") << value;
    if (value.sign() < 0) throw error("can't make a bv number from a negative number: ") << value;
    QNumber limit;
    BVNumber::pow2(width, limit);
    // The limit itself is excluded: at width 8 it is 256, so 255 fits and 256 throws.
    if (value >= limit)
      throw error("the number ") << value << " doesn't fit in " << width << " bits";
  }
  // The width is part of the name, so equal values of different widths get different names: 5 is
  // "5_8" at width 8 and "5_16" at width 16.
  const std::string name = value.to_str() + "_" + std::to_string(width);
  return bank_->make_term(number_symbol(name, type, value), nullptr);
}

} // namespace qrx
