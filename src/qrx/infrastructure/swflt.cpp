// Software binary32 and binary64 arithmetic. One template per operation over
// the format's traits; significands are worked in unsigned 128-bit integers
// with enough guard bits that every result is exact or carries an exact
// sticky bit, and round_pack rounds once (IEEE 754 rounding, tininess after
// rounding). NaN propagation follows the classic software-float rules:
// signaling operands raise invalid and are quieted, and of two NaNs the one
// with the larger significand wins.
#include "qrx/infrastructure/swflt.h"

namespace qrx::swflt {

thread_local std::int8_t float_exception_flags = 0;

void float_raise(std::int8_t flags) {
  float_exception_flags = static_cast<std::int8_t>(float_exception_flags | flags);
}

namespace {

using U = unsigned __int128;

// The field widths are the sole input per format; the constants in F follow from them. The 128-bit
// work integers cover the largest needs of binary64: 106 bits for a product, 118 for the radicand
// of a square root, 123 for a dividend.
template <class W> struct Fmt;
template <> struct Fmt<float32> { static constexpr int E = 8, M = 23; };
template <> struct Fmt<float64> { static constexpr int E = 11, M = 52; };

template <class W> struct F {
  static constexpr int N = static_cast<int>(sizeof(W) * 8);
  static constexpr int E = Fmt<W>::E, M = Fmt<W>::M, P = M + 1;
  static constexpr long BIAS = (1L << (E - 1)) - 1;
  static constexpr long EMIN = 1 - BIAS;     // exponent of the smallest normal
  static constexpr W EMAX = (W(1) << E) - 1; // exponent field of Inf/NaN
  static constexpr W SIGN = W(1) << (N - 1);
  static constexpr W FRAC = (W(1) << M) - 1;
  static constexpr W QBIT = W(1) << (M - 1);
  static constexpr W INF = EMAX << M;
  static constexpr W DEFAULT_NAN = SIGN | INF | 1;

  static bool sign(W a) { return (a >> (N - 1)) != 0; }
  static W expf(W a) { return (a >> M) & EMAX; }
  static W frac(W a) { return a & FRAC; }
  static bool is_nan(W a) { return expf(a) == EMAX && frac(a) != 0; }
  static bool is_snan(W a) { return is_nan(a) && (a & QBIT) == 0; }
  static bool is_inf(W a) { return (a & ~SIGN) == INF; }
  static bool is_zero(W a) { return (a & ~SIGN) == 0; }
  static W with_sign(W a, bool s) { return s ? (a | SIGN) : (a & ~SIGN); }

  // A finite non-zero value as sig * 2^exp.
  static void unpack(W a, U* sig, long* exp) {
    // Field 0 (subnormals) has the same scale as field 1 but no hidden bit. For 1.0 in binary32
    // the field is 127, giving sig = 2^23 and exp = 127 - 127 - 23 = -23.
    const W e = expf(a);
    if (e == 0) {
      *sig = frac(a);
      *exp = EMIN - M;
    } else {
      *sig = frac(a) | (W(1) << M);
      *exp = static_cast<long>(e) - BIAS - M;
    }
  }
  // Like unpack, with the significand shifted up to P bits.
  static void unpack_normal(W a, U* sig, long* exp) {
    unpack(a, sig, exp);
    // The caller must have filtered out zero, since a zero significand would keep this loop
    // running forever.
    while ((*sig >> M) == 0) {
      *sig <<= 1;
      *exp -= 1;
    }
  }

  static W quiet(W a) {
    if (is_snan(a)) float_raise(float_flag_invalid);
    return a | QBIT;
  }

  static W propagate(W a, W b) {
    // At least one operand must be a NaN. The kinds are read before QBIT is set below, which would
    // hide the signaling ones. If just one of two NaNs is signaling, the quiet one is returned;
    // significands are compared when both are of the same kind.
    const bool an = is_nan(a), as = is_snan(a), bn = is_nan(b), bs = is_snan(b);
    if (as || bs) float_raise(float_flag_invalid);
    a |= QBIT;
    b |= QBIT;
    auto larger = [](W x, W y) {
      // Shifting left by one drops the sign. Both exponents are all ones, so the rest orders by
      // significand; on a tie the smaller pattern, the one with a clear sign, wins.
      const W x2 = static_cast<W>(x << 1), y2 = static_cast<W>(y << 1);
      if (x2 < y2) return y;
      if (y2 < x2) return x;
      return x < y ? x : y;
    };
    if (as) return bs ? larger(a, b) : (bn ? b : a);
    if (an) return (bs || !bn) ? a : larger(a, b);
    return b;
  }
};

int bitlen(U v) {
  const auto hi = static_cast<std::uint64_t>(v >> 64);
  if (hi != 0) return 128 - __builtin_clzll(hi);
  const auto lo = static_cast<std::uint64_t>(v);
  return lo == 0 ? 0 : 64 - __builtin_clzll(lo);
}

// sig >> shift with the round bit and the OR of the bits below it (and of
// the sticky bit); a shift of 0 or less shifts left and drops nothing.
struct Split {
  U q;
  bool half;
  bool rest;
};
Split split(U sig, long shift, bool sticky) {
  // Shifting a 128-bit value by 128 or more, or by a negative amount, is undefined, so those cases
  // are handled apart. In the general case split(0b1011, 2, false) gives q = 2, half = true, rest
  // = true.
  if (shift <= 0) return {sig << -shift, false, sticky};
  if (shift > 128) return {0, false, sticky || sig != 0};
  if (shift == 128) return {0, (sig >> 127) != 0, sticky || (sig << 1) != 0};
  const U low = sig & ((U(1) << (shift - 1)) - 1);
  return {sig >> shift, ((sig >> (shift - 1)) & 1) != 0, sticky || low != 0};
}

// Tells whether the magnitude q goes up by one, so rounding down grows negative values and
// rounding up positive ones. In code 0 a tie goes to the even q: 5 and a half becomes 6, 4 and a
// half stays 4.
bool increments(const Split& s, bool negative, int code) {
  const bool inexact = s.half || s.rest;
  switch (static_cast<std::int8_t>(code)) {
  case 0:
    return s.half && (s.rest || (s.q & 1) != 0);
  case 1:
    return negative && inexact;
  case 2:
    return !negative && inexact;
  case 3:
    return false;
  default:
    return inexact;
  }
}

// Rounds (sig + sticky) * 2^exp to the format under code; sig > 0. A set
// sticky means "a little more than sig" (less than one unit of sig's lsb).
template <class W> W round_pack(bool negative, long exp, U sig, bool sticky, int code) {
  using T = F<W>;
  // In binary32, 1.0 + 2^-24 arrives from addsub as sig = 2^87 + 2^63 with exp = -87. Then e = 0,
  // lsb = -23 and shift = 64, so q = 2^23 with half set and rest clear. Code 0 keeps q (a tie, q
  // even) and gives 0x3F800000; code 2 adds one and gives 0x3F800001.
  const long e = exp + bitlen(sig) - 1;          // exponent of the leading bit
  long lsb = (e < T::EMIN ? T::EMIN : e) - T::M; // exponent of the result's last place
  const long shift = lsb - exp;
  const Split s = split(sig, shift, sticky);
  const bool inexact = s.half || s.rest;
  const bool inc = increments(s, negative, code);
  if (inexact && e < T::EMIN) {
    bool tiny = true;
    // Rounded with one more bit, as if the exponent had no lower bound, a value just below 2^EMIN
    // may carry up to 2^EMIN and then is not tiny. From a smaller e no carry can reach that far,
    // so tiny stays true.
    if (float_detect_tininess == 0 && e == T::EMIN - 1) {
      const Split t = split(sig, shift - 1, sticky);
      tiny = (t.q + (increments(t, negative, code) ? 1 : 0)) >> T::P == 0;
    }
    if (tiny) float_raise(float_flag_underflow | float_flag_inexact);
  }
  U q = s.q + (inc ? 1 : 0);
  // A carry out of P bits leaves exactly 2^P, so the halving drops a zero bit: 0xFFFFFF + 1 =
  // 0x1000000 becomes 0x800000 with lsb one higher.
  if ((q >> T::P) != 0) {
    q >>= 1;
    lsb += 1;
  }
  const W sign = negative ? T::SIGN : 0;
  if (q == 0) {
    if (inexact) float_raise(float_flag_inexact);
    return sign;
  }
  // A normal q has bit M set, which adds one to the exponent field, so the hidden bit needs no
  // masking. A subnormal gives field 0, and one that rounds up to 2^M turns into the smallest
  // normal without a special case.
  const long field = lsb - (T::EMIN - T::M) + static_cast<long>(q >> T::M);
  if (field >= static_cast<long>(T::EMAX)) {
    float_raise(float_flag_overflow | float_flag_inexact);
    const auto c = static_cast<std::int8_t>(code);
    // Codes that round this sign toward zero stop at the largest finite value, which as an integer
    // is INF - 1.
    const bool to_inf = !(c == 3 || (c == 1 && !negative) || (c == 2 && negative));
    return sign | (to_inf ? T::INF : T::INF - 1);
  }
  if (inexact) float_raise(float_flag_inexact);
  return sign | ((static_cast<W>(lsb - (T::EMIN - T::M)) << T::M) + static_cast<W>(q));
}

template <class W> W addsub(W a, W b, bool negate_b, int code) {
  using T = F<W>;
  if (T::is_nan(a) || T::is_nan(b)) return T::propagate(a, b);
  // Subtraction is addition with the sign of b flipped. NaNs were returned before this point, so a
  // NaN operand of a subtraction keeps its own sign.
  const bool sa = T::sign(a), sb = T::sign(b) != negate_b;
  if (T::is_inf(a)) {
    if (T::is_inf(b) && sa != sb) {
      float_raise(float_flag_invalid);
      return T::DEFAULT_NAN;
    }
    return a;
  }
  if (T::is_inf(b)) return T::with_sign(b, sb);
  const auto zero = [&] { return static_cast<std::int8_t>(code) == 1 ? T::SIGN : W(0); };
  if (T::is_zero(a) && T::is_zero(b)) return sa == sb ? a : zero();
  if (T::is_zero(b)) return a;
  if (T::is_zero(a)) return T::with_sign(b, sb);
  U ma, mb;
  long ea, eb;
  T::unpack(a, &ma, &ea);
  T::unpack(b, &mb, &eb);
  // The operand with the larger exponent shifts left by 64 and needs at most 117 bits, which
  // leaves room for the carry of A + B. The other stays exact while the exponents differ by up to
  // 64; beyond that it shifts right and sets sticky.
  const long base = (ea > eb ? ea : eb) - 64; // exponent of the aligned last place
  bool sticky = false;
  auto align = [&](U m, long e) -> U {
    const long sh = e - base;
    if (sh >= 0) return m << sh;
    const Split s = split(m, -sh, false);
    sticky = s.half || s.rest;
    return s.q;
  };
  const U A = align(ma, ea), B = align(mb, eb);
  if (sa == sb) return round_pack<W>(sa, base, A + B, sticky, code);
  if (A == B && !sticky) return zero();
  // The sticky operand is always the smaller one: A - (B + eps) = (A - B - 1) + (1 - eps).
  if (A > B) return round_pack<W>(sa, base, A - B - (sticky ? 1 : 0), sticky, code);
  return round_pack<W>(sb, base, B - A - (sticky ? 1 : 0), sticky, code);
}

template <class W> W mul(W a, W b, int code) {
  using T = F<W>;
  if (T::is_nan(a) || T::is_nan(b)) return T::propagate(a, b);
  const bool s = T::sign(a) != T::sign(b);
  if (T::is_inf(a) || T::is_inf(b)) {
    if (T::is_zero(a) || T::is_zero(b)) {
      float_raise(float_flag_invalid);
      return T::DEFAULT_NAN;
    }
    return T::with_sign(T::INF, s);
  }
  if (T::is_zero(a) || T::is_zero(b)) return s ? T::SIGN : 0;
  U ma, mb;
  long ea, eb;
  T::unpack(a, &ma, &ea);
  T::unpack(b, &mb, &eb);
  // The product of two P-bit significands fits in 128 bits, so it is exact and has no sticky bit.
  return round_pack<W>(s, ea + eb, ma * mb, false, code);
}

template <class W> W div(W a, W b, int code) {
  using T = F<W>;
  if (T::is_nan(a) || T::is_nan(b)) return T::propagate(a, b);
  const bool s = T::sign(a) != T::sign(b);
  if (T::is_inf(a)) {
    if (T::is_inf(b)) {
      float_raise(float_flag_invalid);
      return T::DEFAULT_NAN;
    }
    return T::with_sign(T::INF, s);
  }
  if (T::is_inf(b)) return s ? T::SIGN : 0;
  if (T::is_zero(b)) {
    if (T::is_zero(a)) {
      float_raise(float_flag_invalid);
      return T::DEFAULT_NAN;
    }
    float_raise(float_flag_divbyzero);
    return T::with_sign(T::INF, s);
  }
  if (T::is_zero(a)) return s ? T::SIGN : 0;
  U ma, mb;
  long ea, eb;
  // With bit M set in both significands, the quotient of ma * 2^70 by mb has at least 70 bits,
  // enough for 53 and the round bit. An unnormalized ma of 1 could leave as few as 18.
  T::unpack_normal(a, &ma, &ea);
  T::unpack_normal(b, &mb, &eb);
  const U n = ma << 70;
  const U q = n / mb;
  return round_pack<W>(s, ea - eb - 70, q, n - q * mb != 0, code);
}

U isqrt(U v, U* rem) {
  // Digit-by-digit root, one result bit per power of four. On return the input equals r * r + rem,
  // with r the floor of the root. For 10, bit 4 leaves v = 6 and r = 4, then bit 1 leaves v = 1
  // and r = 3.
  U r = 0, bit = U(1) << 126;
  while (bit > v)
    bit >>= 2;
  while (bit != 0) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  *rem = v;
  return r;
}

template <class W> W sqrt(W a, int code) {
  using T = F<W>;
  if (T::is_nan(a)) return T::quiet(a);
  if (T::is_zero(a)) return a;
  if (T::sign(a)) {
    float_raise(float_flag_invalid);
    return T::DEFAULT_NAN;
  }
  if (T::is_inf(a)) return a;
  U m;
  long e;
  T::unpack_normal(a, &m, &e);
  // The exponent must be even to be halved exactly. For 4.0 in binary32, m = 2^23 and e = -21
  // become 2^24 and -22; the root of 2^88 is 2^44 and the exponent is (-22 - 64) / 2 = -43, which
  // makes 2.0.
  if ((e & 1) != 0) {
    m <<= 1;
    e -= 1;
  }
  U rem;
  const U r = isqrt(m << 64, &rem);
  return round_pack<W>(false, (e - 64) / 2, r, rem != 0, code);
}

template <class W> W rem(W a, W b) {
  using T = F<W>;
  if (T::is_nan(a) || T::is_nan(b)) return T::propagate(a, b);
  if (T::is_inf(a) || T::is_zero(b)) {
    float_raise(float_flag_invalid);
    return T::DEFAULT_NAN;
  }
  if (T::is_inf(b) || T::is_zero(a)) return a;
  const bool sa = T::sign(a);
  U mx, my;
  long ex, ey;
  T::unpack(a, &mx, &ex);
  T::unpack(b, &my, &ey);
  U r;
  bool odd;
  long er; // exponent of r's last place
  if (ex >= ey) {
    // r = mx * 2^(ex - ey) mod my, tracking the parity of the quotient.
    odd = ((mx / my) & 1) != 0;
    r = mx % my;
    // One quotient bit per step, so the cost grows with the exponent gap. odd is overwritten
    // because the last bit alone decides the parity.
    for (long i = 0; i < ex - ey; ++i) {
      r <<= 1;
      odd = r >= my;
      if (odd) r -= my;
    }
    er = ey;
  } else {
    // This return also bounds the shift of my below, which could overflow 128 bits for a large
    // gap.
    if (ey - ex > T::P + 1) return a; // |a| < |b| / 2
    my <<= (ey - ex);
    r = mx;
    odd = false;
    if (r >= my) { // cannot happen for |a| < |b|, kept for clarity
      r -= my;
      odd = true;
    }
    er = ex;
  }
  bool negative = sa;
  // Past half of b, or at half with an odd quotient, the quotient goes up by one and the remainder
  // changes sign. 5 rem 3 has quotient 1 and r = 2, so the result is -1; 6 rem 4 gives -2, while 2
  // rem 4 stays 2.
  if (2 * r > my || (2 * r == my && odd)) {
    r = my - r;
    negative = !sa;
  }
  if (r == 0) return sa ? T::SIGN : 0;
  // r fits in P bits and er is at least EMIN - M, so this is exact and the rounding code has no
  // effect.
  return round_pack<W>(negative, er, r, false, 0);
}

template <class W> W round_to_int(W a, std::int8_t code) {
  using T = F<W>;
  const long e = static_cast<long>(T::expf(a));
  if (e >= T::BIAS + T::M) return T::is_nan(a) ? T::quiet(a) : a;
  const bool s = T::sign(a);
  const W sign = s ? T::SIGN : 0;
  const W one = static_cast<W>(T::BIAS) << T::M;
  if (e <= T::BIAS - 1) {
    if (T::is_zero(a)) return a;
    float_raise(float_flag_inexact);
    switch (code) {
    case 0:
      // Field BIAS - 1 covers 0.5 up to 1. Exactly 0.5 has a zero fraction and goes to its even
      // neighbour, 0.
      return (e == T::BIAS - 1 && T::frac(a) != 0) ? (sign | one) : sign;
    case 1:
      return s ? (T::SIGN | one) : 0;
    case 2:
      return s ? T::SIGN : one;
    default:
      return sign;
    }
  }
  // last is the bit worth 1 in this encoding. For 2.5 in binary32 (0x40200000) it is 0x400000; in
  // code 0, adding half of it gives 0x40400000 with nothing below, a tie, so last is cleared and
  // 0x40000000, 2.0, remains.
  const W last = W(1) << (T::BIAS + T::M - e);
  const W below = last - 1;
  W z = a;
  if (code == 0) {
    z += last >> 1;
    if ((z & below) == 0) z &= ~last;
  } else if (code != 3) {
    if (s != (code == 2)) z += below;
  }
  z &= ~below;
  if (z != a) float_raise(float_flag_inexact);
  return z;
}

template <class W> int eq(W a, W b, bool signaling) {
  using T = F<W>;
  if (T::is_nan(a) || T::is_nan(b)) {
    if (signaling || T::is_snan(a) || T::is_snan(b)) float_raise(float_flag_invalid);
    return 0;
  }
  return a == b || T::is_zero(a | b);
}

template <class W> int le(W a, W b, bool quiet) {
  using T = F<W>;
  if (T::is_nan(a) || T::is_nan(b)) {
    if (!quiet || T::is_snan(a) || T::is_snan(b)) float_raise(float_flag_invalid);
    return 0;
  }
  const bool sa = T::sign(a), sb = T::sign(b);
  if (sa != sb) return sa || T::is_zero(a | b);
  // Patterns of equal sign order like integers, reversed when negative: -2.0 (0xC0000000) is not
  // below -1.0 (0xBF800000) as an integer, so sa != false yields true.
  return a == b || (sa != (a < b));
}

template <class W> int lt(W a, W b, bool quiet) {
  using T = F<W>;
  if (T::is_nan(a) || T::is_nan(b)) {
    if (!quiet || T::is_snan(a) || T::is_snan(b)) float_raise(float_flag_invalid);
    return 0;
  }
  const bool sa = T::sign(a), sb = T::sign(b);
  if (sa != sb) return sa && !T::is_zero(a | b);
  // Without a != b, two equal negative values would count as less, since sa != false is true.
  return a != b && (sa != (a < b));
}

} // namespace

int float32_is_nan(float32 a) {
  return F<float32>::is_nan(a);
}
int float64_is_nan(float64 a) {
  return F<float64>::is_nan(a);
}
int float32_is_signaling_nan(float32 a) {
  return F<float32>::is_snan(a);
}
int float64_is_signaling_nan(float64 a) {
  return F<float64>::is_snan(a);
}

float64 float32_to_float64(float32 a) {
  using T = F<float32>;
  const bool s = T::sign(a);
  if (T::is_nan(a)) {
    if (T::is_snan(a)) float_raise(float_flag_invalid);
    // The 23 fraction bits move to the top of the 52, so the payload survives: 0x7FC00001 becomes
    // 0x7FF8000020000000.
    return (s ? F<float64>::SIGN : 0) | 0x7FF8000000000000ULL |
           (static_cast<float64>(T::frac(a)) << 29);
  }
  if (T::is_inf(a)) return F<float64>::with_sign(F<float64>::INF, s);
  if (T::is_zero(a)) return s ? F<float64>::SIGN : 0;
  U m;
  long e;
  T::unpack(a, &m, &e);
  return round_pack<float64>(s, e, m, false, 0);
}

float32 float64_to_float32(float64 a, int code) {
  using T = F<float64>;
  const bool s = T::sign(a);
  if (T::is_nan(a)) {
    if (T::is_snan(a)) float_raise(float_flag_invalid);
    // The low 29 payload bits are lost. The quiet bit comes from the constant, so the result is a
    // NaN even if the kept bits are zero.
    return (s ? F<float32>::SIGN : 0) | 0x7FC00000u |
           static_cast<float32>((T::frac(a) >> 29) & 0x3FFFFF);
  }
  if (T::is_inf(a)) return F<float32>::with_sign(F<float32>::INF, s);
  if (T::is_zero(a)) return s ? F<float32>::SIGN : 0;
  U m;
  long e;
  T::unpack(a, &m, &e);
  return round_pack<float32>(s, e, m, false, code);
}

float32 float32_round_to_int(float32 a, std::int8_t code) {
  return round_to_int(a, code);
}
float64 float64_round_to_int(float64 a, std::int8_t code) {
  return round_to_int(a, code);
}

float32 float32_add(float32 a, float32 b, int code) {
  return addsub(a, b, false, code);
}
float32 float32_sub(float32 a, float32 b, int code) {
  return addsub(a, b, true, code);
}
float32 float32_mul(float32 a, float32 b, int code) {
  return mul(a, b, code);
}
float32 float32_div(float32 a, float32 b, int code) {
  return div(a, b, code);
}
// The rounding code is accepted but ignored, because the remainder is exact.
float32 float32_rem(float32 a, float32 b, int) {
  return rem(a, b);
}
float32 float32_sqrt(float32 a, int code) {
  return sqrt(a, code);
}
float64 float64_add(float64 a, float64 b, int code) {
  return addsub(a, b, false, code);
}
float64 float64_sub(float64 a, float64 b, int code) {
  return addsub(a, b, true, code);
}
float64 float64_mul(float64 a, float64 b, int code) {
  return mul(a, b, code);
}
float64 float64_div(float64 a, float64 b, int code) {
  return div(a, b, code);
}
float64 float64_rem(float64 a, float64 b, int) {
  return rem(a, b);
}
float64 float64_sqrt(float64 a, int code) {
  return sqrt(a, code);
}

int float32_eq(float32 a, float32 b) {
  return eq(a, b, false);
}
int float32_le(float32 a, float32 b) {
  return le(a, b, false);
}
int float32_lt(float32 a, float32 b) {
  return lt(a, b, false);
}
int float32_eq_signaling(float32 a, float32 b) {
  return eq(a, b, true);
}
int float32_le_quiet(float32 a, float32 b) {
  return le(a, b, true);
}
int float32_lt_quiet(float32 a, float32 b) {
  return lt(a, b, true);
}
int float64_eq(float64 a, float64 b) {
  return eq(a, b, false);
}
int float64_le(float64 a, float64 b) {
  return le(a, b, false);
}
int float64_lt(float64 a, float64 b) {
  return lt(a, b, false);
}
int float64_eq_signaling(float64 a, float64 b) {
  return eq(a, b, true);
}
int float64_le_quiet(float64 a, float64 b) {
  return le(a, b, true);
}
int float64_lt_quiet(float64 a, float64 b) {
  return lt(a, b, true);
}

float32 float32_make_nan() {
  return F<float32>::DEFAULT_NAN;
}
float64 float64_make_nan() {
  return F<float64>::DEFAULT_NAN;
}
float32 float32_make_inf() {
  return F<float32>::INF;
}
float64 float64_make_inf() {
  return F<float64>::INF;
}
// Flips the bit of zeros and NaNs as well and raises no flag, unlike a subtraction.
float32 float32_negate(float32 a) {
  return a ^ F<float32>::SIGN;
}
float64 float64_negate(float64 a) {
  return a ^ F<float64>::SIGN;
}
int float32_sign(float32 a) {
  return F<float32>::sign(a);
}
int float64_sign(float64 a) {
  return F<float64>::sign(a);
}
float32 float32_set_sign(float32 a, std::int8_t negative) {
  return F<float32>::with_sign(a, negative != 0);
}
float64 float64_set_sign(float64 a, std::int8_t negative) {
  return F<float64>::with_sign(a, negative != 0);
}
int float32_is_inf(float32 a) {
  return F<float32>::is_inf(a);
}
int float64_is_inf(float64 a) {
  return F<float64>::is_inf(a);
}
int float32_is_zero(float32 a) {
  return F<float32>::is_zero(a);
}
int float64_is_zero(float64 a) {
  return F<float64>::is_zero(a);
}
int float32_is_subnormal(float32 a) {
  return F<float32>::expf(a) == 0 && !F<float32>::is_zero(a);
}
int float64_is_subnormal(float64 a) {
  return F<float64>::expf(a) == 0 && !F<float64>::is_zero(a);
}

} // namespace qrx::swflt
