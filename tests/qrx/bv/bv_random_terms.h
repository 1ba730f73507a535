// Random bit-vector terms and comparisons over given variables of one
// width, for the differential tests of bit-vector interpolation and of
// the LA(Z) encoder: sums, products, bitwise operators, negations, shifts
// by constants and by terms, division and remainder (divisors possibly
// zero), extraction with extension, and concatenation.
//
//   qrx_test::BvTermGenerator gen(seed);
//   gen.w = 12;
//   const qrx::Term_* a = gen.atom(tm, {x, y});
#pragma once

#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <vector>

namespace qrx_test {

struct BvTermGenerator {
  explicit BvTermGenerator(std::uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ULL + 1) {}
  std::uint64_t state;
  unsigned long w = 8; // the width of the variables and of every term
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  int rnd(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  const qrx::Term_* num(qrx::TermManager& tm, long v, unsigned long width) {
    return tm.make_bv_number(qrx::QNumber(v), width);
  }

  const qrx::Term_* term(qrx::TermManager& tm, const std::vector<const qrx::Term_*>& vars,
                         int depth) {
    if (depth == 0 || rnd(3) == 0) {
      if (rnd(4) == 0) return num(tm, static_cast<long>(next() % (1UL << w)), w);
      return vars[static_cast<std::size_t>(rnd(static_cast<int>(vars.size())))];
    }
    const qrx::Term_* a = term(tm, vars, depth - 1);
    switch (rnd(14)) {
    case 0:
    case 1:
      return tm.make_bv_add(a, term(tm, vars, depth - 1));
    case 2:
      return tm.make_bv_sub(a, term(tm, vars, depth - 1));
    case 3:
      return tm.make_bv_mul(a, rnd(2) ? num(tm, rnd(7) + 1, w) : term(tm, vars, depth - 1));
    case 4:
      return tm.make_bv_and(a, term(tm, vars, depth - 1));
    case 5:
      return tm.make_bv_or(a, term(tm, vars, depth - 1));
    case 6:
      return tm.make_bv_xor(a, term(tm, vars, depth - 1));
    case 7:
      return tm.make_bv_not(a);
    case 8:
      return tm.make_bv_neg(a);
    case 9:
      return rnd(2) ? tm.make_bv_lshl(a, num(tm, rnd(static_cast<int>(w)), w))
                    : tm.make_bv_lshr(a, term(tm, vars, depth - 1));
    case 10:
      return rnd(2) ? tm.make_bv_udiv(a, term(tm, vars, depth - 1))
                    : tm.make_bv_urem(a, num(tm, rnd(9) + 1, w));
    case 11: {
      const unsigned long k = 1 + static_cast<unsigned long>(rnd(static_cast<int>(w) - 1));
      const qrx::Term_* low = tm.make_bv_extract(k - 1, 0, a);
      return rnd(2) ? tm.make_bv_zero_extend(w - k, low) : tm.make_bv_sign_extend(w - k, low);
    }
    case 12: {
      const unsigned long k = 1 + static_cast<unsigned long>(rnd(static_cast<int>(w) - 1));
      return tm.make_bv_concat(tm.make_bv_extract(w - 1, k, a),
                               tm.make_bv_extract(k - 1, 0, term(tm, vars, depth - 1)));
    }
    default:
      return rnd(2) ? tm.make_bv_ashr(a, num(tm, rnd(static_cast<int>(w) + 1), w))
                    : tm.make_bv_sdiv(a, term(tm, vars, depth - 1));
    }
  }
  // A comparison of two random terms (the manager may fold it to a constant).
  const qrx::Term_* atom(qrx::TermManager& tm, const std::vector<const qrx::Term_*>& vars) {
    const qrx::Term_* x = term(tm, vars, 2);
    const qrx::Term_* y = term(tm, vars, 1);
    const qrx::Term_* atom = nullptr;
    switch (rnd(6)) {
    case 0:
    case 1:
      atom = tm.make_equal(x, y);
      break;
    case 2:
      atom = tm.make_bv_ult(x, y);
      break;
    case 3:
      atom = tm.make_bv_ule(x, y);
      break;
    case 4:
      atom = tm.make_bv_slt(x, y);
      break;
    default:
      atom = tm.make_bv_sle(x, y);
      break;
    }
    return atom;
  }
};

} // namespace qrx_test
