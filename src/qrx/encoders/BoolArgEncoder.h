// Boolean arguments of uninterpreted functions (allowed by the option
// allow_bool_function_args). EUF alone would let f(x), f(y) and f(z) differ
// for three Boolean x, y, z; a function of a Boolean has at most two values.
#pragma once

#include "qrx/encoders/ConstraintEncoder.h"

namespace qrx {

// f(..., p, ...) with p a Boolean argument other than true and false:
// (not p) or f(..., p, ...) = f(..., true, ...), and p or f(..., p, ...) =
// f(..., false, ...); the applications on true and false are encoded in
// turn, so every application equals one whose Boolean arguments are
// constants.
class BoolArgEncoder : public ConstraintEncoder::enc_fun {
public:
  SymbolTag::tag get_tag() const override { return SymbolTag::UNKNOWN; }
  bool operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) override;
};

} // namespace qrx
