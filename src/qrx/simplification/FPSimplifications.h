// The simplification functors of the floating-point operators. With constant
// operands (and, where the operator takes one, a rounding-mode constant) a
// functor answers the exactly rounded IEEE result: a floating-point
// constant, a bit-vector numeral or a truth value. Besides folding, a
// conversion to its operand's own format is its operand, and the operands of
// fp.add, fp.mul and fp.eq that are not folded are ordered by age, the older
// first. Every other application is made unchanged.
//
//   qrx::termsimpl::FpAddSimpl add;
//   std::vector<const qrx::Term_*> args = {tm.make_fprounding_even(), one, two};
//   add(tm, tm.make_fp_add_symbol(8, 23), args);   // the constant 3.0
//
// FpToSBvSimpl and FpToUBvSimpl fold, with check_range, only values that lie
// in the range of the target; without it, every constant folds (NaN and the
// infinities to 0, others modulo 2^w). The functors keep no other state.
#pragma once

#include "qrx/simplification/FoldSimpl.h"

namespace qrx::termsimpl {

enum class FPFold {
  ADD,
  SUB,
  MUL,
  DIV,
  SQRT,
  NEG,
  CAST,
  ROUND_TO_INT,
  ABS,
  MIN,
  MAX,
  EQ,
  LT,
  LE,
  FROM_SBV,
  FROM_UBV,
  AS_IEEEBV,
  FROM_IEEEBV,
  ISNAN,
  ISINF,
  ISZERO,
  ISSUBNORMAL,
  ISNORMAL,
  ISNEG,
  ISPOS,
};

// The folding of op on the application of s to args (which it may reorder);
// the plain term when it does not fold.
const Term_* fold_fp(FPFold op, TermManager& mgr, const Symbol* s, std::vector<const Term_*>& args);

template <FPFold op> using FpFoldSimpl = FoldSimpl<FPFold, op, fold_fp>;

using FpAddSimpl = FpFoldSimpl<FPFold::ADD>;
using FpSubSimpl = FpFoldSimpl<FPFold::SUB>;
using FpMulSimpl = FpFoldSimpl<FPFold::MUL>;
using FpDivSimpl = FpFoldSimpl<FPFold::DIV>;
using FpSqrtSimpl = FpFoldSimpl<FPFold::SQRT>;
using FpNegSimpl = FpFoldSimpl<FPFold::NEG>;
using FpCastSimpl = FpFoldSimpl<FPFold::CAST>;
using FpRoundToIntSimpl = FpFoldSimpl<FPFold::ROUND_TO_INT>;
using FpAbsSimpl = FpFoldSimpl<FPFold::ABS>;
using FpMinSimpl = FpFoldSimpl<FPFold::MIN>;
using FpMaxSimpl = FpFoldSimpl<FPFold::MAX>;
using FpEqSimpl = FpFoldSimpl<FPFold::EQ>;
using FpLtSimpl = FpFoldSimpl<FPFold::LT>;
using FpLeSimpl = FpFoldSimpl<FPFold::LE>;
using FpFromSBvSimpl = FpFoldSimpl<FPFold::FROM_SBV>;
using FpFromUBvSimpl = FpFoldSimpl<FPFold::FROM_UBV>;
using FpAsIEEEBvSimpl = FpFoldSimpl<FPFold::AS_IEEEBV>;
using FpFromIEEEBvSimpl = FpFoldSimpl<FPFold::FROM_IEEEBV>;
using FpIsNaNSimpl = FpFoldSimpl<FPFold::ISNAN>;
using FpIsInfSimpl = FpFoldSimpl<FPFold::ISINF>;
using FpIsZeroSimpl = FpFoldSimpl<FPFold::ISZERO>;
using FpIsSubnormalSimpl = FpFoldSimpl<FPFold::ISSUBNORMAL>;
using FpIsNormalSimpl = FpFoldSimpl<FPFold::ISNORMAL>;
using FpIsNegSimpl = FpFoldSimpl<FPFold::ISNEG>;
using FpIsPosSimpl = FpFoldSimpl<FPFold::ISPOS>;

// Conversion of a constant to a signed bit-vector of the symbol's width.
class FpToSBvSimpl : public StdTermSimplifier::simpl_fun {
public:
  explicit FpToSBvSimpl(bool check_range) : check_range(check_range) {}
  const Term_* operator()(TermManager& mgr, const Symbol* s,
                          std::vector<const Term_*>& args) override;
  bool check_range; // fold only values in [-2^(w-1), 2^(w-1))
};

// Conversion of a constant to an unsigned bit-vector of the symbol's width.
class FpToUBvSimpl : public StdTermSimplifier::simpl_fun {
public:
  explicit FpToUBvSimpl(bool check_range) : check_range(check_range) {}
  const Term_* operator()(TermManager& mgr, const Symbol* s,
                          std::vector<const Term_*>& args) override;
  bool check_range; // fold only values in [0, 2^w - 1)
};

// Files the 27 functors under their tags, from FP_ADD to FP_ISPOS.
void register_fp_simplifications(StdTermSimplifier& simpl);

} // namespace qrx::termsimpl
