// Word-level circuits over the gates of either bit-blaster. G supplies the
// literal type Lit, the constants t() and f(), the gates not_, and_, or_, xor_ and ite, the
// equality eq of two vectors, and fresh() for an unconstrained bit. Vectors hold bit 0 first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qrx::bv {

template <class G> struct Circuits {
  using L = typename G::Lit;
  using V = std::vector<L>;
  G g;

  // Ripple-carry x + y + carry modulo 2^width.
  V add(const V& x, const V& y, L carry) {
    V r(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      g.full_adder(x[i], y[i], carry, r[i], carry);
    return r;
  }
  // x_1 + ... + x_k + carry modulo 2^width (k >= 1): a carry-save adder
  // tree turns three operands into two, their position sums and their
  // carries moved up one place, until two are left for one ripple-carry
  // adder.
  V sum(std::vector<V> ops, L carry) {
    const std::size_t w = ops[0].size();
    if (ops.size() == 1) {
      if (carry == g.f()) return ops[0];
      ops.emplace_back(w, g.f());
    }
    for (std::size_t next = 0;; next += 3) {
      if (ops.size() - next == 2) return add(ops[next], ops[next + 1], carry);
      V s(w), k(w, g.f());
      for (std::size_t i = 0; i < w; ++i) {
        const L a = ops[next][i], b = ops[next + 1][i], c = ops[next + 2][i];
        if (i + 1 < w)
          g.full_adder(a, b, c, s[i], k[i + 1]);
        else
          s[i] = g.xor_(g.xor_(a, b), c);
      }
      ops.push_back(std::move(s));
      ops.push_back(std::move(k));
    }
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
  // Restoring division, one stage per dividend bit from the top: the
  // remainder takes in the next dividend bit and, where the divisor fits,
  // becomes the difference. Before stage s the remainder is below
  // 2^(n-1-s), so a stage works on its low n-s bits only: the divisor fits
  // when it has no bit at or above n-s and the subtraction of its low bits
  // (one adder with a carry in) carries out. A zero divisor fits at every
  // stage: the quotient is all ones and the remainder x.
  void udivrem(const V& x, const V& y, V& q, V& r) {
    const std::size_t n = x.size();
    q.assign(n, g.f());
    r.assign(n, g.f());
    V high(n + 1, g.f()); // high[k]: some divisor bit at or above k is set
    for (std::size_t k = n; k-- > 0;)
      high[k] = g.or_(high[k + 1], y[k]);
    V diff(n);
    for (std::size_t s = n; s-- > 0;) {
      const std::size_t m = n - s;
      for (std::size_t i = m - 1; i > 0; --i)
        r[i] = r[i - 1];
      r[0] = x[s];
      L carry = g.t();
      for (std::size_t i = 0; i < m; ++i)
        g.full_adder(r[i], g.not_(y[i]), carry, diff[i], carry);
      const L ge = g.and_(carry, g.not_(high[m])); // y <= r
      q[s] = ge;
      for (std::size_t i = 0; i < m; ++i)
        r[i] = g.ite(ge, diff[i], r[i]);
    }
  }
  // Signed division on magnitudes: the remainder takes the dividend's
  // sign, the quotient is negated when the signs differ. The most negative
  // value is its own magnitude read unsigned.
  void sdivrem(const V& x, const V& y, V& q, V& r) {
    const std::size_t n = x.size();
    const L sx = x.back(), sy = y.back();
    const V nx = negate(x), ny = negate(y);
    V ax(n), ay(n);
    for (std::size_t i = 0; i < n; ++i) {
      ax[i] = g.ite(sx, nx[i], x[i]);
      ay[i] = g.ite(sy, ny[i], y[i]);
    }
    udivrem(ax, ay, q, r);
    const V nr = negate(r);
    for (std::size_t i = 0; i < n; ++i)
      r[i] = g.ite(sx, nr[i], r[i]);
    const V nq = negate(q);
    const L t = g.xor_(sx, sy);
    for (std::size_t i = 0; i < n; ++i)
      q[i] = g.ite(t, nq[i], q[i]);
  }
  // With div_by_zero_mode 1, every bit of the division result v becomes a
  // fresh bit where the divisor y is zero.
  void div_complete_semantics(const V& y, V& v, int div_by_zero_mode) {
    if (div_by_zero_mode != 1) return;
    const L zero = g.eq(y, V(y.size(), g.f()));
    for (auto& l : v) {
      const L b = g.fresh();
      l = g.ite(zero, b, l);
    }
  }

  // The n-bit two's-complement constant k (reduced modulo 2^n).
  V constant(long long k, std::size_t n) {
    V c(n);
    for (std::size_t i = 0; i < n; ++i)
      c[i] = (i < 63 ? (k >> i) & 1 : k < 0) ? g.t() : g.f();
    return c;
  }
  V zext(V x, std::size_t n) {
    x.resize(n, g.f());
    return x;
  }
  V sext(V x, std::size_t n) {
    x.resize(n, x.back());
    return x;
  }

  // The floating-point value x of format (e, m) (fraction bits first, then
  // the exponent, the sign last) rounded to an integral value under the
  // rounding mode rm (two bits, code 0 nearest-even, 1 toward zero, 2
  // toward positive, 3 toward negative), as a w-bit two's-complement
  // number truncated to its low bits. rm_code is the mode when rm is a
  // constant, otherwise -1. NaN, infinities and values out of range get
  // whatever bits the same computation yields.
  V fp_to_bv(const V& rm, int rm_code, const V& x, std::size_t e, std::size_t m, std::size_t w) {
    if (w == 0) return {};
    const std::size_t W = std::max(m + 1, e), A = std::max(W, w);
    const V E(x.begin() + long(m), x.begin() + long(m + e)), F(x.begin(), x.begin() + long(m));
    const L s = x[m + e];
    const L z = g.eq(E, V(e, g.f())); // zero or subnormal
    // The unbiased exponent; a subnormal has 1 - bias.
    const long long bias = (1LL << (e - 1)) - 1;
    V zbit(W, g.f());
    zbit[0] = z;
    const V Eeff = add(add(zext(E, W), negate(constant(bias, W)), g.f()), zbit, g.f());
    // The significand with its hidden bit: |x| = S * 2^(Eeff - m).
    V S = F;
    S.push_back(g.not_(z));
    S = zext(S, W);
    const L neg = Eeff[W - 1];
    V P(W); // max(Eeff, 0)
    for (std::size_t i = 0; i < W; ++i)
      P[i] = g.ite(neg, g.f(), Eeff[i]);
    // How far S moves right to leave the integer part: m + 1 below one,
    // none above m, else m - Eeff.
    const V T = add(constant((long long)m, W), negate(Eeff), g.f());
    const V C = constant((long long)m + 1, W);
    const L lt = slt(C, T), tneg = T[W - 1];
    V D(W);
    for (std::size_t i = 0; i < W; ++i)
      D[i] = g.ite(neg, C[i], g.ite(tneg, g.f(), g.ite(lt, C[i], T[i])));
    const V I = shift(S, D, false, g.f());
    const V I1 = zext(add(I, constant(1, W), g.f()), W + 1);
    const V Tr = zext(shift(I, D, true, g.f()), W + 1);
    const V Up = shift(I1, zext(D, W + 1), true, g.f());
    const V S1 = zext(S, W + 1);
    const L inexact = g.not_(
        g.eq(V(Tr.begin(), Tr.begin() + long(m + 1)), V(S.begin(), S.begin() + long(m + 1))));
    // The rounding decisions of the modes that rm can take.
    L up_rne = g.f(), up_rtp = g.f(), up_rtn = g.f();
    if (rm_code < 0 || rm_code == 0) {
      const V d_up = add(Up, negate(S1), g.f());
      const V d_down = add(S1, negate(Tr), g.f());
      const L m1 = g.eq(Eeff, constant(-1, W));
      V H(W, g.f()); // a significand of exactly 1.0
      H[m] = g.t();
      const L tie = g.ite(neg, g.and_(m1, g.eq(S, H)), g.eq(d_up, d_down));
      const L above = g.ite(neg, g.and_(m1, slt(H, S)), ult(d_up, d_down));
      up_rne = g.and_(inexact, g.ite(tie, I[0], above));
    }
    if (rm_code < 0 || rm_code == 2) up_rtp = g.and_(inexact, g.not_(s));
    if (rm_code < 0 || rm_code == 3) up_rtn = g.and_(inexact, s);
    L up;
    if (rm_code >= 0) {
      up = rm_code == 0 ? up_rne : rm_code == 2 ? up_rtp : rm_code == 3 ? up_rtn : g.f();
    } else {
      L is[4];
      for (int k = 0; k < 4; ++k)
        is[k] = g.eq(rm, constant(k, 2));
      up = g.ite(is[0], up_rne,
                 g.ite(is[1], g.f(), g.ite(is[2], up_rtp, g.ite(is[3], up_rtn, g.f()))));
    }
    V R(W + 1);
    for (std::size_t i = 0; i <= W; ++i)
      R[i] = g.ite(up, Up[i], Tr[i]);
    // A carry out of the significand moves it down one place and the
    // exponent up one (below one, the value becomes 1 with exponent 0).
    const L c = R[m + 1];
    V N(m + 1);
    for (std::size_t i = 0; i <= m; ++i)
      N[i] = g.ite(c, R[i + 1], R[i]);
    const L inc = g.and_(c, g.not_(neg));
    const V P1 = add(P, constant(1, W), g.f());
    V X(W);
    for (std::size_t k = 0; k < W; ++k)
      X[k] = g.ite(inc, P1[k], P[k]);
    // The magnitude N * 2^(X - m) as an integer.
    const V NA = zext(N, A);
    const V Sh = add(sext(X, A), constant(-(long long)m, A), g.f());
    const V NSh = negate(Sh);
    const L right = slt(Sh, V(A, g.f()));
    const V Lm = shift(NA, Sh, true, g.f());
    const V Rt = shift(NA, NSh, false, g.f());
    V M(w);
    for (std::size_t k = 0; k < w; ++k)
      M[k] = g.ite(right, Rt[k], Lm[k]);
    const V Ng = negate(M);
    V result(w);
    for (std::size_t k = 0; k < w; ++k)
      result[k] = g.ite(s, Ng[k], M[k]);
    return result;
  }
};

} // namespace qrx::bv
