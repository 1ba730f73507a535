// The side of a bit-vector or floating-point theory solver that the
// bit-sharing hub (FpBvCombination) talks to: the hub announces shared
// terms and asks for their bits through it.
#pragma once

#include "qrx/bv/BvLit.h"

#include <vector>

namespace qrx {
class Term_;
class FpBvCombination;

class FpBvCombListener {
public:
  virtual ~FpBvCombListener() = default;
  // The hub the solver's bit-blaster shares bits through (not owned).
  virtual void set_fp_bv_combination(FpBvCombination* hub) = 0;
  // t became a shared term: the solver makes its bits.
  virtual void fp_bv_comb_notify_tell(const Term_* t) = 0;
  virtual void fp_bv_comb_notify_retract(const Term_* t) = 0;
  // Fills out with the bits of t, making them when t has none yet.
  virtual void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& out) = 0;
};

} // namespace qrx
