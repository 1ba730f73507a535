// Word-level circuits over the gates of either bit-blaster. G supplies the
// literal type Lit, the constants t() and f(), the gates not_, and_, or_,
// xor_ and ite, and fresh() for an unconstrained bit. Vectors hold bit 0
// first.
#pragma once

#include <cstddef>
#include <vector>

namespace qrx::bv {

template <class G> struct Circuits {
  using L = typename G::Lit;
  using V = std::vector<L>;
  G g;

  // Ripple-carry x + y + carry modulo 2^width; the carry out on request.
  V add(const V& x, const V& y, L carry, L* carry_out = nullptr) {
    V r(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      const L h = g.xor_(x[i], y[i]);
      r[i] = g.xor_(h, carry);
      if (i + 1 < x.size() || carry_out) carry = g.or_(g.and_(x[i], y[i]), g.and_(carry, h));
    }
    if (carry_out) *carry_out = carry;
    return r;
  }
  V complement(V x) {
    for (auto& l : x)
      l = g.not_(l);
    return x;
  }
  V negate(const V& x) { return add(complement(x), V(x.size(), g.f()), g.t()); }
  V sub(const V& x, const V& y) { return add(x, complement(y), g.t()); }
  V ite(L c, const V& x, const V& y) {
    V r(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      r[i] = g.ite(c, x[i], y[i]);
    return r;
  }
  // Shift and add, modulo 2^width.
  V mul(const V& x, const V& y) {
    const std::size_t w = x.size();
    V acc(w);
    for (std::size_t i = 0; i < w; ++i)
      acc[i] = g.and_(x[i], y[0]);
    for (std::size_t k = 1; k < w; ++k) {
      if (y[k] == g.f()) continue;
      V part(w, g.f());
      for (std::size_t i = k; i < w; ++i)
        part[i] = g.and_(x[i - k], y[k]);
      acc = add(acc, part, g.f());
    }
    return acc;
  }
  // From bit 0 up: where the bits differ, x < y exactly when y's bit is
  // set; a higher difference overrides a lower one.
  L ult(const V& x, const V& y) {
    L lt = g.f();
    for (std::size_t i = 0; i < x.size(); ++i)
      lt = g.ite(g.xor_(x[i], y[i]), y[i], lt);
    return lt;
  }
  // The signed order is the unsigned order with both sign bits flipped.
  L slt(V x, V y) {
    x.back() = g.not_(x.back());
    y.back() = g.not_(y.back());
    return ult(x, y);
  }
  // Barrel shifter: one stage per amount bit below the width; any set
  // amount bit at or above the width shifts everything out.
  V shift(const V& x, const V& y, bool left, L fill) {
    const std::size_t w = x.size();
    V r = x;
    L out = g.f();
    for (std::size_t k = 0; k < y.size(); ++k) {
      const std::size_t step = k < 63 ? std::size_t(1) << k : w;
      if (step >= w) {
        out = g.or_(out, y[k]);
        continue;
      }
      V next(w);
      for (std::size_t i = 0; i < w; ++i) {
        const L moved =
            left ? (i >= step ? r[i - step] : fill) : (i + step < w ? r[i + step] : fill);
        next[i] = g.ite(y[k], moved, r[i]);
      }
      r = std::move(next);
    }
    for (auto& l : r)
      l = g.ite(out, fill, l);
    return r;
  }
  // Restoring division. A zero divisor gives a quotient of all ones and a
  // remainder of x; with div_by_zero_mode 1 both are left unconstrained.
  void udivrem(const V& x, const V& y, V& q, V& r, int div_by_zero_mode) {
    const std::size_t w = x.size();
    q.assign(w, g.f());
    r.assign(w, g.f());
    V wide_y = y;
    wide_y.push_back(g.f());
    for (std::size_t i = w; i-- > 0;) {
      V rr{x[i]};
      rr.insert(rr.end(), r.begin(), r.end()); // (r << 1) | x[i], w + 1 bits
      L fits;
      const V diff = add(rr, complement(wide_y), g.t(), &fits);
      q[i] = fits;
      for (std::size_t j = 0; j < w; ++j)
        r[j] = g.ite(fits, diff[j], rr[j]);
    }
    if (div_by_zero_mode != 1) return;
    L nonzero = g.f();
    for (const L& l : y)
      nonzero = g.or_(nonzero, l);
    for (std::size_t j = 0; j < w; ++j) {
      q[j] = g.ite(nonzero, q[j], g.fresh());
      r[j] = g.ite(nonzero, r[j], g.fresh());
    }
  }
  // Signed division on magnitudes: the quotient is negated when the signs
  // differ, the remainder takes the dividend's sign.
  void sdivrem(const V& x, const V& y, V& q, V& r, int div_by_zero_mode) {
    const L sx = x.back(), sy = y.back();
    V uq, ur;
    udivrem(ite(sx, negate(x), x), ite(sy, negate(y), y), uq, ur, div_by_zero_mode);
    q = ite(g.xor_(sx, sy), negate(uq), uq);
    r = ite(sx, negate(ur), ur);
  }
};

} // namespace qrx::bv
