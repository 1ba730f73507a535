// The floating-point vocabulary: operator symbols per format (made by the
// family table of TermManagerFamilies.cpp), their recognisers, the term
// makers that read the format of the operand that fixes it, and the
// constants from a rational under a rounding mode, the infinities and NaN.
#include "qrx/terms/TermManager.h"

namespace qrx {

// The symbol maker and recogniser of an operator indexed by one format.
#define QRX_FP_FORMAT_FAMILY(op, TAG)                                                              \
  const Symbol* TermManager::make_fp_##op##_symbol(unsigned long e, unsigned long m) {             \
    return make_param_symbol(SymbolTag::TAG, {e, m});                                              \
  }                                                                                                \
  bool TermManager::is_fp_##op(const Symbol* s, unsigned long* e, unsigned long* m) const {        \
    return is_param_symbol(SymbolTag::TAG, s, {e, m});                                             \
  }
// Each line defines a maker and a recogniser that share one tag. For example, (8, 23) under FP_EQ
// gives fpeq_8_23 of type (fp(8, 23), fp(8, 23)) -> Bool.
QRX_FP_FORMAT_FAMILY(equal, FP_EQ)
QRX_FP_FORMAT_FAMILY(lt, FP_LT)
QRX_FP_FORMAT_FAMILY(le, FP_LE)
QRX_FP_FORMAT_FAMILY(neg, FP_NEG)
QRX_FP_FORMAT_FAMILY(add, FP_ADD)
QRX_FP_FORMAT_FAMILY(sub, FP_SUB)
QRX_FP_FORMAT_FAMILY(mul, FP_MUL)
QRX_FP_FORMAT_FAMILY(div, FP_DIV)
QRX_FP_FORMAT_FAMILY(sqrt, FP_SQRT)
QRX_FP_FORMAT_FAMILY(abs, FP_ABS)
QRX_FP_FORMAT_FAMILY(min, FP_MIN)
QRX_FP_FORMAT_FAMILY(max, FP_MAX)
QRX_FP_FORMAT_FAMILY(round_to_int, FP_ROUND_TO_INT)
QRX_FP_FORMAT_FAMILY(isnan, FP_ISNAN)
QRX_FP_FORMAT_FAMILY(isinf, FP_ISINF)
QRX_FP_FORMAT_FAMILY(iszero, FP_ISZERO)
QRX_FP_FORMAT_FAMILY(issubnormal, FP_ISSUBNORMAL)
QRX_FP_FORMAT_FAMILY(isnormal, FP_ISNORMAL)
QRX_FP_FORMAT_FAMILY(isneg, FP_ISNEG)
QRX_FP_FORMAT_FAMILY(ispos, FP_ISPOS)
#undef QRX_FP_FORMAT_FAMILY

// The symbol maker and recogniser of a conversion between a format and a
// bit-vector width, numbers in the maker's order.
#define QRX_FP_BV_FAMILY(op, TAG, a, b, c)                                                         \
  const Symbol* TermManager::make_fp_##op##_symbol(unsigned long a, unsigned long b,               \
                                                   unsigned long c) {                              \
    return make_param_symbol(SymbolTag::TAG, {a, b, c});                                           \
  }                                                                                                \
  bool TermManager::is_fp_##op(const Symbol* s, unsigned long* a, unsigned long* b,                \
                               unsigned long* c) const {                                           \
    return is_param_symbol(SymbolTag::TAG, s, {a, b, c});                                          \
  }
QRX_FP_BV_FAMILY(from_sbv, FP_FROM_SBV, w, e, m)
QRX_FP_BV_FAMILY(from_ubv, FP_FROM_UBV, w, e, m)
QRX_FP_BV_FAMILY(to_sbv, FP_TO_SBV, e, m, w)
QRX_FP_BV_FAMILY(to_ubv, FP_TO_UBV, e, m, w)
#undef QRX_FP_BV_FAMILY

const Symbol* TermManager::make_fp_cast_symbol(unsigned long e1, unsigned long m1, unsigned long e2,
                                               unsigned long m2) {
  // The source format comes first and the target second, as the cast shape reads them: (11, 52, 8,
  // 23) gives fpcast__11_52_8_23 of type (rm, fp(11, 52)) -> fp(8, 23). Swapping the pairs would
  // reverse the conversion.
  return make_param_symbol(SymbolTag::FP_CAST, {e1, m1, e2, m2});
}

bool TermManager::is_fp_cast(const Symbol* s, unsigned long* e1, unsigned long* m1,
                             unsigned long* e2, unsigned long* m2) const {
  return is_param_symbol(SymbolTag::FP_CAST, s, {e1, m1, e2, m2});
}

// The IEEE bit-vector views carry the pattern width n = 1 + e + m among
// their numbers: (e, m, n) and (n, e, m).
const Symbol* TermManager::make_fp_as_ieeebv_symbol(unsigned long e, unsigned long m) {
  // The type shape takes the result width from the third number, so it has to be stored: (8, 23)
  // becomes (8, 23, 32) and the type (fp(8, 23)) -> bv(32).
  return make_param_symbol(SymbolTag::FP_AS_IEEEBV, {e, m, 1 + e + m});
}

bool TermManager::is_fp_as_ieeebv(const Symbol* s, unsigned long* e, unsigned long* m) const {
  // Two pointers for a key of three numbers: the trailing width is not reported, since it follows
  // from e and m.
  return is_param_symbol(SymbolTag::FP_AS_IEEEBV, s, {e, m});
}

const Symbol* TermManager::make_fp_from_ieeebv_symbol(unsigned long e, unsigned long m) {
  // Here the width leads because the shape reads the operand's width from the first number: (8,
  // 23) becomes (32, 8, 23) and the type (bv(32)) -> fp(8, 23).
  return make_param_symbol(SymbolTag::FP_FROM_IEEEBV, {1 + e + m, e, m});
}

bool TermManager::is_fp_from_ieeebv(const Symbol* s, unsigned long* e, unsigned long* m) const {
  // The null pointer skips the leading width. Without this placeholder the key (32, 8, 23) would
  // put 32 in e and 8 in m.
  return is_param_symbol(SymbolTag::FP_FROM_IEEEBV, s, {nullptr, e, m});
}

// ---- term makers --------------------------------------------------------------

namespace {
// Does not return, so code after a failed type test can rely on the widths having been filled in.
// The tail must bring its own leading space.
[[noreturn]] void type_error(const Term_* t, const char* tail) {
  throw TermManager::error("type error. term ") << t->to_shallow_str() << tail;
}
} // namespace

// Common path of the makers whose symbol depends on one format. The format is read from
// format_arg, which the callers also pass among args, and the member pointer then turns it into
// the symbol. The other operands are not inspected here.
const Term_* TermManager::make_fp_op(const char* context, std::initializer_list<const Term_*> args,
                                     const Term_* format_arg,
                                     const Symbol* (TermManager::*maker)(unsigned long,
                                                                         unsigned long)) {
  unsigned long e = 0, m = 0;
  if (!is_fp_term(format_arg, &e, &m)) type_error(format_arg, " is not a FP");
  return make_app(context, (this->*maker)(e, m), args);
}

// Term makers by argument shape: (a, b), (rm, a, b), (rm, a), (a); the
// format is that of a.
#define QRX_FP_MAKER2(op)                                                                          \
  const Term_* TermManager::make_fp_##op(const Term_* a, const Term_* b) {                         \
    return make_fp_op("make_fp_" #op, {a, b}, a, &TermManager::make_fp_##op##_symbol);             \
  }
// The rounding mode goes first, matching the (rm, fp, fp) -> fp type of the symbol. It carries no
// format itself, so a supplies it.
#define QRX_FP_MAKER_RM2(op)                                                                       \
  const Term_* TermManager::make_fp_##op(const Term_* rm, const Term_* a, const Term_* b) {        \
    return make_fp_op("make_fp_" #op, {rm, a, b}, a, &TermManager::make_fp_##op##_symbol);         \
  }
// Same order with a single operand, for symbols of type (rm, fp) -> fp.
#define QRX_FP_MAKER_RM1(op)                                                                       \
  const Term_* TermManager::make_fp_##op(const Term_* rm, const Term_* a) {                        \
    return make_fp_op("make_fp_" #op, {rm, a}, a, &TermManager::make_fp_##op##_symbol);            \
  }
#define QRX_FP_MAKER1(op)                                                                          \
  const Term_* TermManager::make_fp_##op(const Term_* a) {                                         \
    return make_fp_op("make_fp_" #op, {a}, a, &TermManager::make_fp_##op##_symbol);                \
  }
// The macros paste the name into make_fp_..._symbol, so each name listed needs a symbol maker that
// takes exactly (e, m). That is why as_ieeebv fits, whose maker derives the width itself, while
// the conversions that need further numbers are written out below.
QRX_FP_MAKER2(equal)
QRX_FP_MAKER2(lt)
QRX_FP_MAKER2(le)
QRX_FP_MAKER2(min)
QRX_FP_MAKER2(max)
QRX_FP_MAKER_RM2(add)
QRX_FP_MAKER_RM2(sub)
QRX_FP_MAKER_RM2(mul)
QRX_FP_MAKER_RM2(div)
QRX_FP_MAKER_RM1(sqrt)
QRX_FP_MAKER_RM1(round_to_int)
QRX_FP_MAKER1(abs)
QRX_FP_MAKER1(neg)
QRX_FP_MAKER1(as_ieeebv)
QRX_FP_MAKER1(isnan)
QRX_FP_MAKER1(isinf)
QRX_FP_MAKER1(iszero)
QRX_FP_MAKER1(issubnormal)
QRX_FP_MAKER1(isnormal)
QRX_FP_MAKER1(isneg)
QRX_FP_MAKER1(ispos)
#undef QRX_FP_MAKER2
#undef QRX_FP_MAKER_RM2
#undef QRX_FP_MAKER_RM1
#undef QRX_FP_MAKER1

const Term_* TermManager::make_fp_cast(unsigned long e, unsigned long m, const Term_* rm,
                                       const Term_* a) {
  // e and m are the target format; e1 and m1 are the source format, found from the operand. The
  // symbol maker wants the source first.
  unsigned long e1 = 0, m1 = 0;
  if (!is_fp_term(a, &e1, &m1)) type_error(a, " is not a FP");
  return make_app("make_fp_cast", make_fp_cast_symbol(e1, m1, e, m), {rm, a});
}

const Term_* TermManager::make_fp_to_sbv(unsigned long w, const Term_* rm, const Term_* a) {
  unsigned long e = 0, m = 0;
  if (!is_fp_term(a, &e, &m)) type_error(a, " is not a FP");
  // The width is the first parameter of this function but the last number of the symbol: w = 16 on
  // an (8, 23) operand gives fptosbv__8_23_16.
  return make_app("make_fp_to_sbv", make_fp_to_sbv_symbol(e, m, w), {rm, a});
}

const Term_* TermManager::make_fp_to_ubv(unsigned long w, const Term_* rm, const Term_* a) {
  unsigned long e = 0, m = 0;
  if (!is_fp_term(a, &e, &m)) type_error(a, " is not a FP");
  // Same order of numbers as the signed case; the signedness lies in the tag and name, not in the
  // result type.
  return make_app("make_fp_to_ubv", make_fp_to_ubv_symbol(e, m, w), {rm, a});
}

const Term_* TermManager::make_fp_from_sbv(unsigned long e, unsigned long m, const Term_* rm,
                                           const Term_* a) {
  // The bit vector fixes its own width, while the target format cannot be deduced from it and must
  // come from the caller.
  unsigned long w = 0;
  if (!is_bv_term(a, &w)) type_error(a, " is not a BV");
  return make_app("make_fp_from_sbv", make_fp_from_sbv_symbol(w, e, m), {rm, a});
}

const Term_* TermManager::make_fp_from_ubv(unsigned long e, unsigned long m, const Term_* rm,
                                           const Term_* a) {
  // The operand's type does not record signedness, so choosing this maker over the signed one is
  // what decides how the bits are read.
  unsigned long w = 0;
  if (!is_bv_term(a, &w)) type_error(a, " is not a BV");
  return make_app("make_fp_from_ubv", make_fp_from_ubv_symbol(w, e, m), {rm, a});
}

const Term_* TermManager::make_fp_from_ieeebv(unsigned long e, unsigned long m, const Term_* a) {
  unsigned long w = 0;
  // The pattern must fill the format exactly: (8, 23) accepts width 32 and refuses 31 or 33. The
  // width is compared only after the operand proved to be a bit vector, since otherwise w still
  // holds its initial 0.
  if (!is_bv_term(a, &w) || w != 1 + e + m) type_error(a, " is not of the correct BV type");
  return make_app("make_fp_from_ieeebv", make_fp_from_ieeebv_symbol(e, m), {a});
}

// ---- constants ------------------------------------------------------------------

const Term_* TermManager::make_fp_constant(const IEEEFloat& value) {
  // The format comes from the value itself, so the bits and the widths passed on cannot disagree.
  const IEEEFloat::format f = value.get_format();
  return make_fp_bits_number(value.get_bits(), f.exponent_width, f.mantissa_width);
}

namespace {
// A value of format (e, m), mode nearest-even, after get_fp_type accepted
// the format.
IEEEFloat fp_value(unsigned long e, unsigned long m) {
  // Both callers' needs end with the format: they overwrite the value with an infinity or NaN, so
  // the mode rounds nothing here.
  return IEEEFloat(IEEEFloat::format(e, m), IEEEFloat::ROUND_NEAREST_EVEN);
}
} // namespace

const Term_* TermManager::make_fp_rat_number(const QNumber& value, unsigned long e, unsigned long m,
                                             const Term_* rm) {
  // The mode is found by comparing symbols by address, so rm has to be one of the four rounding
  // constants; a variable of the rounding-mode type throws.
  const Symbol* s = rm->get_symbol();
  int mode = 0;
  while (mode < 4 && rounding_[mode] != s)
    ++mode;
  if (mode == 4) throw error("unsupported rounding mode: ") << rm->to_shallow_str();
  // Called for its check of the format, with the result dropped; it must come before the format is
  // used to build a value.
  get_fp_type(e, m);
  // The position in rounding_ is cast straight to the enumeration, so the order of that array must
  // match the order of IEEEFloat::rounding_mode. Reordering either one would silently change how
  // constants are rounded.
  return make_fp_constant(IEEEFloat::from_number(value, IEEEFloat::format(e, m),
                                                 static_cast<IEEEFloat::rounding_mode>(mode)));
}

const Term_* TermManager::make_fp_plus_inf(unsigned long e, unsigned long m) {
  get_fp_type(e, m);
  IEEEFloat v = fp_value(e, m);
  // The argument is the sign: false for plus, true for minus.
  v.self_inf(false);
  return make_fp_constant(v);
}

const Term_* TermManager::make_fp_minus_inf(unsigned long e, unsigned long m) {
  get_fp_type(e, m);
  IEEEFloat v = fp_value(e, m);
  v.self_inf(true);
  return make_fp_constant(v);
}

const Term_* TermManager::make_fp_nan(unsigned long e, unsigned long m) {
  get_fp_type(e, m);
  IEEEFloat v = fp_value(e, m);
  // No sign is passed, so NaN needs one maker where the infinities need two.
  v.self_nan();
  return make_fp_constant(v);
}

} // namespace qrx
