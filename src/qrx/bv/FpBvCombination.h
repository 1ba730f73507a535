// The bit-sharing hub between the floating-point and the bit-vector
// solver: a term shared by both gets one set of bits, made by the solver
// that owns its sort. The bit-blasters only call tell_term and get_bits;
// the hub itself is implemented above them.
#pragma once

#include "qrx/bv/BvLit.h"
#include "qrx/infrastructure/Exception.h"

#include <vector>

namespace qrx {
class Term_;

class FpBvCombination {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  virtual ~FpBvCombination() = default;
  // Makes t shared: its owner bit-blasts it and the hub keeps its bits.
  virtual void tell_term(const Term_* t) = 0;
  virtual void retract_term(const Term_* t) = 0;
  // The bits kept for a told term.
  virtual void get_bits(const Term_* t, std::vector<bv::BvLit>& out) = 0;
  virtual void push_backtrack_point() = 0;
  virtual void pop_backtrack_point() = 0;
};

} // namespace qrx
