/*
 * Folds floating-point operations whose operands are constants, by decoding the terms into
 * IEEEFloat values, computing there and encoding the result as a term again. The operations share
 * fold_fp, where a case that cannot fold leaves the switch and ends in the plain term, with the
 * operands of commutative operations ordered first. The conversions to bit-vectors have functors
 * of their own, because they may also have to check the range of the operand. Operations that
 * round take their mode from the first argument and fold only when it is a constant too, except
 * for a cast that keeps the format.
 */
#include "qrx/simplification/FPSimplifications.h"

#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/simplification/RewriteRuleSupport.h"

namespace qrx::termsimpl {

namespace {

using F = IEEEFloat;

// The mode of a rounding-mode constant.
bool rounding(const TermManager& mgr, const Term_* t, F::rounding_mode& mode) {
  // On false the mode is left unset, so a caller must test the answer before using it.
  const Symbol* s = t->get_symbol();
  if (mgr.is_fprounding_even(s))
    mode = F::ROUND_NEAREST_EVEN;
  else if (mgr.is_fprounding_zero(s))
    mode = F::ROUND_ZERO;
  else if (mgr.is_fprounding_plus_inf(s))
    mode = F::ROUND_PLUS_INF;
  else if (mgr.is_fprounding_minus_inf(s))
    mode = F::ROUND_MINUS_INF;
  else
    return false;
  return true;
}

// The value of a floating-point constant, in its own format.
bool constant(const TermManager& mgr, const Term_* t, F& out) {
  // A floating-point numeral stores its bit pattern as a number, and the widths to decode it come
  // from its sort. On false, out is unchanged.
  QNumber bits;
  unsigned long e = 0, m = 0;
  if (!mgr.is_fp_type(TermManager::type_of(t), &e, &m) || !mgr.is_number(t->get_symbol(), &bits))
    return false;
  out = F::from_bits(bits, F::format(e, m));
  return true;
}

// The inverse of constant: the result gets the sort of the value's own format.
const Term_* make(TermManager& mgr, const F& v) {
  return mgr.make_fp_bits_number(v.get_bits(), v.get_format().exponent_width,
                                 v.get_format().mantissa_width);
}

const Term_* truth(TermManager& mgr, bool b) {
  return b ? mgr.get_true_term() : mgr.get_false_term();
}

// Puts the older of args[i] and args[i + 1] first.
void order(std::vector<const Term_*>& args, std::size_t i) {
  // Needs args[i + 1] to exist; the callers check the argument count first.
  if (args[i + 1]->get_id() < args[i]->get_id()) std::swap(args[i], args[i + 1]);
}

QNumber pow2(unsigned long k) {
  QNumber p;
  BVNumber::pow2(k, p);
  return p;
}

// The operand x of a conversion to a bit-vector of a width, with its mode set,
// when rm and x are constants and, under check_range, lo <= x < hi.
bool conversion_operand(TermManager& mgr, const std::vector<const Term_*>& args, bool check_range,
                        const QNumber& lo, const QNumber& hi, F& x) {
  F::rounding_mode mode;
  if (args.size() != 2 || !rounding(mgr, args[0], mode) || !constant(mgr, args[1], x)) return false;
  // The bounds are rounded into the format of x so that they can be compared with it. NaN and the
  // infinities are refused, as they have no integer value. At 8 bits signed, 200 fails against the
  // upper bound 128 and the conversion stays a term.
  if (check_range) {
    const F l = F::from_number(lo, x.get_format(), F::ROUND_NEAREST_EVEN);
    const F u = F::from_number(hi, x.get_format(), F::ROUND_NEAREST_EVEN);
    if (x.is_nan() || x.is_inf() || !(l <= x) || !(x < u)) return false;
  }
  // The mode travels with x to the later to_integer call.
  x.set_rounding_mode(mode);
  return true;
}

} // namespace

// Each case checks the argument count before it reads an argument, so an unexpected shape ends in
// the plain term.
const Term_* fold_fp(FPFold op, TermManager& mgr, const Symbol* s,
                     std::vector<const Term_*>& args) {
  F::rounding_mode mode = F::ROUND_NEAREST_EVEN;
  F a, b;
  switch (op) {
  case FPFold::ADD:
  case FPFold::SUB:
  case FPFold::MUL:
  case FPFold::DIV:
    if (args.size() == 3 && rounding(mgr, args[0], mode) && constant(mgr, args[1], a) &&
        constant(mgr, args[2], b)) {
      // The mode must be on the left operand before the operation, which is done in place on a.
      a.set_rounding_mode(mode);
      if (op == FPFold::ADD)
        a += b;
      else if (op == FPFold::SUB)
        a -= b;
      else if (op == FPFold::MUL)
        a *= b;
      else
        a /= b;
      return make(mgr, a);
    }
    // Reached when some argument is not constant. Addition and multiplication commute, so x + y
    // and y + x become the same term; the rounding mode stays in front.
    if (args.size() == 3 && (op == FPFold::ADD || op == FPFold::MUL)) order(args, 1);
    break;
  case FPFold::SQRT:
  case FPFold::ROUND_TO_INT:
    if (args.size() == 2 && rounding(mgr, args[0], mode) && constant(mgr, args[1], a)) {
      a.set_rounding_mode(mode);
      if (op == FPFold::SQRT)
        a.sqrt();
      else
        a = round(a);
      return make(mgr, a);
    }
    break;
  case FPFold::NEG:
  case FPFold::ABS:
    if (args.size() == 1 && constant(mgr, args[0], a)) {
      // NaN is passed through with its bits unchanged; for other values just the sign changes, so
      // the negation of +0 is -0.
      if (!a.is_nan()) a.set_sign(op == FPFold::NEG ? !a.get_sign() : false);
      return make(mgr, a);
    }
    break;
  case FPFold::MIN:
  case FPFold::MAX:
    if (args.size() == 2 && constant(mgr, args[0], a) && constant(mgr, args[1], b)) {
      const bool min = op == FPFold::MIN;
      // Equal bits make the choice irrelevant. Otherwise the smaller (for MAX the larger) operand
      // is returned, and a NaN gives way to the other one: min(NaN, 1) is 1. For +0 and -0 neither
      // is less and neither is NaN, so the term stays plain, as SMT-LIB leaves that result open.
      if (a.get_bits() == b.get_bits()) return args[0];
      if ((min ? a < b : b < a) || b.is_nan()) return args[0];
      if ((min ? b < a : a < b) || a.is_nan()) return args[1];
    }
    break;
  case FPFold::CAST: {
    unsigned long e1 = 0, m1 = 0, e2 = 0, m2 = 0;
    if (!mgr.is_fp_cast(s, &e1, &m1, &e2, &m2) || args.size() != 2) break;
    // A cast to the same format changes nothing, so neither the mode nor the operand has to be a
    // constant.
    if (e1 == e2 && m1 == m2) return args[1];
    if (rounding(mgr, args[0], mode) && constant(mgr, args[1], a)) {
      // The mode is set before the format changes, since a narrower format may force rounding.
      a.set_rounding_mode(mode);
      a.set_format(F::format(e2, m2));
      return make(mgr, a);
    }
    break;
  }
  case FPFold::EQ:
  case FPFold::LT:
  case FPFold::LE:
    if (args.size() != 2) break;
    if (constant(mgr, args[0], a) && constant(mgr, args[1], b))
      return truth(mgr, op == FPFold::EQ ? a == b : op == FPFold::LT ? a < b : a <= b);
    // Equality is symmetric and gets ordered operands; for LT and LE the order carries meaning and
    // is kept.
    if (op == FPFold::EQ) order(args, 0);
    break;
  case FPFold::FROM_SBV:
  case FPFold::FROM_UBV: {
    unsigned long w = 0, e = 0, m = 0;
    QNumber v;
    const bool known = op == FPFold::FROM_SBV ? mgr.is_fp_from_sbv(s, &w, &e, &m)
                                              : mgr.is_fp_from_ubv(s, &w, &e, &m);
    if (!known || args.size() != 2 || !rounding(mgr, args[0], mode) ||
        !mgr.is_number(args[1]->get_symbol(), &v))
      break;
    // The numeral is unsigned, so a signed source from 2^(w-1) upwards stands for a negative
    // number: at 8 bits, 200 becomes 200 - 256 = -56. The test w > 0 keeps w - 1 from wrapping
    // round.
    if (op == FPFold::FROM_SBV && w > 0 && !(v < pow2(w - 1))) v = v - pow2(w);
    return make(mgr, F::from_number(v, F::format(e, m), mode));
  }
  case FPFold::AS_IEEEBV:
    if (args.size() == 1 && constant(mgr, args[0], a)) {
      const F::format f = a.get_format();
      // One sign bit plus exponent and mantissa: widths 8 and 23 give a vector of 32 bits.
      return mgr.make_bv_number(a.get_bits(), 1 + f.exponent_width + f.mantissa_width);
    }
    break;
  case FPFold::FROM_IEEEBV: {
    unsigned long e = 0, m = 0;
    QNumber v;
    if (mgr.is_fp_from_ieeebv(s, &e, &m) && args.size() == 1 &&
        mgr.is_number(args[0]->get_symbol(), &v))
      return mgr.make_fp_bits_number(v, e, m);
    break;
  }
  case FPFold::ISNAN:
  case FPFold::ISINF:
  case FPFold::ISZERO:
  case FPFold::ISSUBNORMAL:
  case FPFold::ISNORMAL:
  case FPFold::ISNEG:
  case FPFold::ISPOS:
    if (args.size() == 1 && constant(mgr, args[0], a)) {
      switch (op) {
      case FPFold::ISNAN:
        return truth(mgr, a.is_nan());
      case FPFold::ISINF:
        return truth(mgr, a.is_inf());
      case FPFold::ISZERO:
        return truth(mgr, a.is_zero());
      case FPFold::ISSUBNORMAL:
        return truth(mgr, a.is_subnormal());
      case FPFold::ISNORMAL:
        return truth(mgr, a.is_normal());
      case FPFold::ISNEG:
        // NaN is neither negative nor positive, whatever its sign bit. Zero goes by its sign, so
        // -0 is negative and +0 positive.
        return truth(mgr, !a.is_nan() && a.get_sign());
      default:
        return truth(mgr, !a.is_nan() && !a.get_sign());
      }
    }
    break;
  }
  return mgr.do_make_term(s, args);
}

const Term_* FpToSBvSimpl::operator()(TermManager& mgr, const Symbol* s,
                                      std::vector<const Term_*>& args) {
  unsigned long e = 0, m = 0, w = 0;
  F x;
  // The width is tested before pow2(w - 1) is evaluated, as w - 1 would wrap round for 0. The
  // accepted range runs from -2^(w-1) up to but not including 2^(w-1).
  if (!mgr.is_fp_to_sbv(s, &e, &m, &w) || w == 0 ||
      !conversion_operand(mgr, args, check_range, QNumber(0) - pow2(w - 1), pow2(w - 1), x))
    return mgr.do_make_term(s, args);
  QNumber v = x.to_integer(w);
  // Bit-vector numerals are unsigned, so a negative result is passed as its counterpart modulo
  // 2^w: -3 at 8 bits is 253.
  return mgr.make_bv_number(bv_unsigned_value(v, w), w);
}

const Term_* FpToUBvSimpl::operator()(TermManager& mgr, const Symbol* s,
                                      std::vector<const Term_*>& args) {
  unsigned long e = 0, m = 0, w = 0;
  F x;
  if (!mgr.is_fp_to_ubv(s, &e, &m, &w) ||
      !conversion_operand(mgr, args, check_range, QNumber(0), pow2(w) - 1, x))
    return mgr.do_make_term(s, args);
  QNumber q, r;
  // The floor remainder brings the integer into [0, 2^w), the range of a numeral of width w.
  QNumber::floor_divmod(x.to_integer(w), pow2(w), q, r);
  return mgr.make_bv_number(r, w);
}

void register_fp_simplifications(StdTermSimplifier& simpl) {
  simpl.register_simplification(SymbolTag::FP_ADD, new FpAddSimpl);
  simpl.register_simplification(SymbolTag::FP_SUB, new FpSubSimpl);
  simpl.register_simplification(SymbolTag::FP_MUL, new FpMulSimpl);
  simpl.register_simplification(SymbolTag::FP_DIV, new FpDivSimpl);
  simpl.register_simplification(SymbolTag::FP_SQRT, new FpSqrtSimpl);
  simpl.register_simplification(SymbolTag::FP_NEG, new FpNegSimpl);
  simpl.register_simplification(SymbolTag::FP_CAST, new FpCastSimpl);
  simpl.register_simplification(SymbolTag::FP_ROUND_TO_INT, new FpRoundToIntSimpl);
  simpl.register_simplification(SymbolTag::FP_ABS, new FpAbsSimpl);
  simpl.register_simplification(SymbolTag::FP_MIN, new FpMinSimpl);
  simpl.register_simplification(SymbolTag::FP_MAX, new FpMaxSimpl);
  simpl.register_simplification(SymbolTag::FP_EQ, new FpEqSimpl);
  simpl.register_simplification(SymbolTag::FP_LT, new FpLtSimpl);
  simpl.register_simplification(SymbolTag::FP_LE, new FpLeSimpl);
  // Passing true turns the range check on, so NaN, infinities and values out of range stay terms;
  // SMT-LIB leaves their conversion unspecified.
  simpl.register_simplification(SymbolTag::FP_TO_SBV, new FpToSBvSimpl(true));
  simpl.register_simplification(SymbolTag::FP_TO_UBV, new FpToUBvSimpl(true));
  simpl.register_simplification(SymbolTag::FP_FROM_SBV, new FpFromSBvSimpl);
  simpl.register_simplification(SymbolTag::FP_FROM_UBV, new FpFromUBvSimpl);
  simpl.register_simplification(SymbolTag::FP_AS_IEEEBV, new FpAsIEEEBvSimpl);
  simpl.register_simplification(SymbolTag::FP_FROM_IEEEBV, new FpFromIEEEBvSimpl);
  simpl.register_simplification(SymbolTag::FP_ISNAN, new FpIsNaNSimpl);
  simpl.register_simplification(SymbolTag::FP_ISINF, new FpIsInfSimpl);
  simpl.register_simplification(SymbolTag::FP_ISZERO, new FpIsZeroSimpl);
  simpl.register_simplification(SymbolTag::FP_ISSUBNORMAL, new FpIsSubnormalSimpl);
  simpl.register_simplification(SymbolTag::FP_ISNORMAL, new FpIsNormalSimpl);
  simpl.register_simplification(SymbolTag::FP_ISNEG, new FpIsNegSimpl);
  simpl.register_simplification(SymbolTag::FP_ISPOS, new FpIsPosSimpl);
}

} // namespace qrx::termsimpl
