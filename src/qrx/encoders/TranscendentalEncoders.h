// The encoders that reduce the logarithm, the arc sine and the power to the
// exponential, the sine and products, which the non-linear arithmetic
// solver decides. Each keeps its term and defines it by side constraints.
#pragma once

#include "qrx/encoders/ConstraintEncoder.h"

#include <vector>

namespace qrx {

// log(u): exp(log(u)) = u on positive u.
class LogEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::LOG; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
};

// asin(u): sin(asin(u)) = u on -1 <= u <= 1.
class ASinEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::ASIN; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
};

// pow(x, 1/n) through x = t^n; any other exponent through exp and log by
// the sign of x (for an integer exponent also its parity), with the small
// integer exponents as products.
class PowEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::POW; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
};

} // namespace qrx
