// Test-only rig of the interval engine: a term manager with floating-point
// variables, an interval domain, a propagation engine and an assignment
// whose intervals the tests set directly before calling one projection.
#pragma once

#include "qrx/fp/FpIcp.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace qrx_test {

using qrx::IEEEFloat;
using qrx::QNumber;
using qrx::Term_;
using qrx::fp::FpIcp;
using qrx::fp::FpValueInterval;

inline IEEEFloat fbits(std::uint64_t bits, IEEEFloat::format f = IEEEFloat::format(8, 23)) {
  return IEEEFloat::from_bits(QNumber(static_cast<long>(bits)), f);
}
inline std::uint64_t bits_of(const IEEEFloat& v) {
  return static_cast<std::uint64_t>(v.get_bits().small_num());
}
// The value of a float (exact in binary32), converted to format f.
inline IEEEFloat fval(float d, IEEEFloat::format f = IEEEFloat::format(8, 23)) {
  std::uint32_t w;
  std::memcpy(&w, &d, sizeof w);
  IEEEFloat v = fbits(w);
  v.set_format(f);
  return v;
}
inline IEEEFloat fnan(IEEEFloat::format f = IEEEFloat::format(8, 23)) {
  IEEEFloat v(f, IEEEFloat::ROUND_NEAREST_EVEN);
  v.self_nan();
  return v;
}
inline IEEEFloat finf(bool neg, IEEEFloat::format f = IEEEFloat::format(8, 23)) {
  IEEEFloat v(f, IEEEFloat::ROUND_NEAREST_EVEN);
  v.self_inf(neg);
  return v;
}

struct IcpRig {
  explicit IcpRig(unsigned long e = 8, unsigned long s = 23, bool inverse = true)
      : fmt(e, s), dom(&tm), icp(nullptr, dom, inverse, 1) {
    icp.values = &vals;
  }
  const Term_* var(const std::string& name) {
    return tm.make_constant(
        tm.make_symbol(name, tm.get_fp_type(fmt.exponent_width, fmt.mantissa_width)));
  }
  const Term_* rm_var(const std::string& name) {
    return tm.make_constant(tm.make_symbol(name, tm.get_fprounding_type()));
  }
  // Sets t's interval in the assignment (one level, kept across calls).
  void set(const Term_* t, const IEEEFloat& lo, const IEEEFloat& hi) {
    FpValueInterval& i = vals[t];
    if (i.levels() != 1) {
      i = FpValueInterval();
      i.init_from_type(&tm, t);
    }
    i.lo() = lo;
    i.hi() = hi;
  }
  void full(const Term_* t) {
    FpValueInterval& i = vals[t];
    i = FpValueInterval();
    i.init_from_type(&tm, t);
  }
  // Starts a new projection call: forgets the working copy.
  void reset() {
    icp.values = &vals;
    icp.changed.clear();
  }
  const FpValueInterval& cur(const Term_* t) { return icp.get_interval(t); }

  IEEEFloat::format fmt;
  qrx::TermManager tm;
  qrx::fp::FpIntervalDomain dom;
  FpIcp icp;
  qrx::fp::FpValueElement vals;
};

} // namespace qrx_test
