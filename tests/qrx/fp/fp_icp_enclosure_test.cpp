// Soundness of the interval projections against IEEEFloat as the oracle:
// a direct projection keeps every result of operands inside the operand
// intervals that lies in the result interval; an inverse projection keeps
// every operand that gives such a result with some other operand; the
// comparison and classification projections keep every value that
// satisfies their literal. Rounding modes are the four constants (known)
// and an unconstrained rounding-mode variable (unknown: every mode counts).
//
// The (3, 2) format is checked over every interval in its classes below and
// sampled elsewhere; with WARDEX_FP_EXHAUSTIVE set in the environment every
// pair of operand intervals is checked (minutes). Float16 and Float32 are
// checked on random intervals and random points inside them.
#include "fp_interval_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace qrx_test {
namespace {

using F = IEEEFloat;
using Fmt = F::format;

const F::rounding_mode MODES[4] = {F::ROUND_NEAREST_EVEN, F::ROUND_ZERO, F::ROUND_PLUS_INF,
                                   F::ROUND_MINUS_INF};
const char* const OP_NAMES[4] = {"add", "sub", "mul", "div"};

bool exhaustive() {
  return std::getenv("WARDEX_FP_EXHAUSTIVE") != nullptr;
}

// The position of a value in the domain order (NaN lowest, -0 just below +0).
long ordinal(const F& v) {
  if (v.is_nan()) return -(1L << 62);
  const Fmt f = v.get_format();
  const long w = static_cast<long>(f.exponent_width + f.mantissa_width);
  long bits = v.get_bits().small_num();
  if (!v.get_sign()) return bits;
  return -(bits - (1L << w)) - 1;
}
F from_ordinal(long o, Fmt f) {
  const long w = static_cast<long>(f.exponent_width + f.mantissa_width);
  if (o >= 0) return fbits(static_cast<std::uint64_t>(o), f);
  return fbits(static_cast<std::uint64_t>((1L << w) + (-o - 1)), f);
}
bool inside(const F& v, const FpValueInterval& i) {
  return !qrx::fp::packed_lt(v, i.lo()) && !qrx::fp::packed_lt(i.hi(), v);
}
std::string show(const FpValueInterval& i) {
  return i.to_str();
}

F apply(int op, F a, const F& b, F::rounding_mode m) {
  a.set_rounding_mode(m);
  switch (op) {
  case 0:
    return a += b;
  case 1:
    return a -= b;
  case 2:
    return a *= b;
  default:
    return a /= b;
  }
}

// Every value of a small format in the domain order.
std::vector<F> all_points(Fmt f) {
  std::vector<F> v{fnan(f)};
  const std::uint64_t n = 1ull << (f.exponent_width + f.mantissa_width + 1);
  for (std::uint64_t b = 0; b < n; ++b) {
    F x = fbits(b, f);
    if (!x.is_nan()) v.push_back(x);
  }
  std::sort(v.begin(), v.end(), [](const F& a, const F& b) { return qrx::fp::packed_lt(a, b); });
  return v;
}

// The terms of one arithmetic operation under each rounding (4: unknown).
struct ArithTerms {
  ArithTerms(IcpRig& rig) {
    x = rig.var("x");
    y = rig.var("y");
    const Term_* rms[5] = {rig.tm.make_fprounding_even(), rig.tm.make_fprounding_zero(),
                           rig.tm.make_fprounding_plus_inf(), rig.tm.make_fprounding_minus_inf(),
                           rig.rm_var("r")};
    for (int m = 0; m < 5; ++m) {
      t[0][m] = rig.tm.make_fp_add(rms[m], x, y);
      t[1][m] = rig.tm.make_fp_sub(rms[m], x, y);
      t[2][m] = rig.tm.make_fp_mul(rms[m], x, y);
      t[3][m] = rig.tm.make_fp_div(rms[m], x, y);
      rm[m] = rms[m];
    }
  }
  const Term_* x;
  const Term_* y;
  const Term_* t[4][5];
  const Term_* rm[5];
};

using Proj = FpIcp::Proj;
const Proj DIRECT[4] = {&FpIcp::proj_add_direct, &FpIcp::proj_sub_direct, &FpIcp::proj_mul_direct,
                        &FpIcp::proj_div_direct};
const Proj INV1[4] = {&FpIcp::proj_add_inv1, &FpIcp::proj_sub_inv1, &FpIcp::proj_mul_inv1,
                      &FpIcp::proj_div_inv1};
const Proj INV2[4] = {&FpIcp::proj_add_inv2, &FpIcp::proj_sub_inv2, &FpIcp::proj_mul_inv2,
                      &FpIcp::proj_div_inv2};

// Checks the three projections of one operation on intervals X, Y, R,
// trying the given operand values (all of them for small intervals). Returns
// false after recording the first failure.
struct ArithChecker {
  IcpRig& rig;
  ArithTerms& at;
  long failures = 0;

  void check(int op, int m, const F& xl, const F& xh, const F& yl, const F& yh, const F& rl,
             const F& rh, const std::vector<F>& xs, const std::vector<F>& ys) {
    const Term_* t = at.t[op][m];
    FpIcp::ProjData d;
    d.term = t;
    d.lhs = at.x;
    d.rhs = at.y;
    d.rm = at.rm[m];
    rig.set(at.x, xl, xh);
    rig.set(at.y, yl, yh);
    rig.set(t, rl, rh);
    FpValueInterval out[3];
    const Proj projs[3] = {DIRECT[op], INV1[op], INV2[op]};
    const Term_* targets[3] = {t, at.x, at.y};
    for (int k = 0; k < 3; ++k) {
      rig.reset();
      (rig.icp.*projs[k])(d);
      out[k] = rig.cur(targets[k]);
    }
    FpValueInterval rin;
    rin.init_from_type(&rig.tm, t);
    rin.lo() = rl;
    rin.hi() = rh;
    for (const F& xv : xs)
      for (const F& yv : ys)
        for (int mm = 0; mm < 4; ++mm) {
          if (m < 4 && mm != m) continue;
          const F r = apply(op, xv, yv, MODES[mm]);
          if (!inside(r, rin)) continue;
          const bool ok[3] = {inside(r, out[0]), inside(xv, out[1]), inside(yv, out[2])};
          for (int k = 0; k < 3; ++k) {
            if (ok[k]) continue;
            if (++failures > 5) continue;
            ADD_FAILURE() << OP_NAMES[op]
                          << (k == 0   ? " direct"
                              : k == 1 ? " inv1"
                                       : " inv2")
                          << " mode " << (m < 4 ? std::to_string(m) : std::string("unknown"))
                          << " drops x=" << xv.to_str() << " y=" << yv.to_str()
                          << " r=" << r.to_str() << " (mode " << mm << ") from X=[" << xl.to_str()
                          << ", " << xh.to_str() << "] Y=[" << yl.to_str() << ", " << yh.to_str()
                          << "] R=[" << rl.to_str() << ", " << rh.to_str() << "] -> "
                          << show(out[k]);
          }
        }
  }
};

// The values of pts between positions a and b: all of them in the
// exhaustive mode, else the ends, the zeros and a few between.
std::vector<F> span(const std::vector<F>& pts, std::size_t a, std::size_t b) {
  if (exhaustive() || b - a < 6)
    return std::vector<F>(pts.begin() + static_cast<long>(a),
                          pts.begin() + static_cast<long>(b) + 1);
  std::vector<F> v{pts[a], pts[b], pts[a + 1], pts[b - 1], pts[(a + b) / 2]};
  for (std::size_t i = a; i <= b; ++i)
    if (pts[i].is_zero() && !pts[i].is_nan()) v.push_back(pts[i]);
  return v;
}

TEST(FpIcpEnclosure, ArithmeticInSmallFormat) {
  const Fmt f(3, 2);
  IcpRig rig(3, 2);
  ArithTerms at(rig);
  ArithChecker ck{rig, at};
  const std::vector<F> pts = all_points(f);
  const std::size_t n = pts.size();
  std::mt19937_64 rng(7);
  auto pick = [&](std::size_t lo_max) {
    return std::uniform_int_distribution<std::size_t>(0, lo_max)(rng);
  };
  // Result intervals: the full range, the NaN-free range, and for each case
  // a random interval and the singleton of one of its exact results.
  for (int op = 0; op < 4; ++op)
    for (int m = 0; m < 5; ++m) {
      // Every pair of single operands, with the full and random results.
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
          const std::vector<F> xs{pts[i]}, ys{pts[j]};
          const F r = apply(op, pts[i], pts[j], MODES[m < 4 ? m : j % 4]);
          ck.check(op, m, pts[i], pts[i], pts[j], pts[j], r, r, xs, ys);
          ck.check(op, m, pts[i], pts[i], pts[j], pts[j], pts[0], pts[n - 1], xs, ys);
          const std::size_t a = pick(n - 1), b = a + pick(n - 1 - a);
          ck.check(op, m, pts[i], pts[i], pts[j], pts[j], pts[a], pts[b], xs, ys);
        }
      // Every operand interval against sampled other operands and results.
      const std::size_t samples = exhaustive() ? n * n : 2;
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a; b < n; ++b) {
          const std::vector<F> xs = span(pts, a, b);
          for (std::size_t s = 0; s < samples; ++s) {
            std::size_t c, e;
            if (exhaustive()) {
              c = s / n, e = s % n; // pairs c <= e walked below
              if (e < c) continue;
            } else {
              c = pick(n - 1);
              e = std::min(n - 1, c + pick(s % 3 == 0 ? n - 1 : 4));
            }
            const std::vector<F> ys = span(pts, c, e);
            std::size_t rl = pick(n - 1), rh = std::min(n - 1, rl + pick(s % 2 ? n - 1 : 6));
            if (s % 4 == 0) rl = 0, rh = n - 1;
            if (s % 4 == 1) rl = 1, rh = n - 1;
            ck.check(op, m, pts[a], pts[b], pts[c], pts[e], pts[rl], pts[rh], xs, ys);
            if (s % 2 == 0)
              ck.check(op, m, pts[c], pts[e], pts[a], pts[b], pts[rl], pts[rh], ys, xs);
          }
        }
    }
  EXPECT_EQ(ck.failures, 0);
}

// Random intervals of a wide format, with special values often at their
// ends, and random points inside them.
struct RandomIntervals {
  RandomIntervals(Fmt fmt, std::uint64_t seed) : f(fmt), rng(seed) {}
  F value() {
    const long w = static_cast<long>(f.exponent_width + f.mantissa_width);
    switch (rng() % 8) {
    case 0: {
      const F specials[] = {fnan(f),        finf(false, f), finf(true, f),
                            fval(0.0f, f),  fval(-0.0f, f), fval(1.0f, f),
                            fval(-1.0f, f), fval(2.0f, f),  fval(0.5f, f)};
      return specials[rng() % 9];
    }
    case 1: // subnormals and the smallest normals
      return from_ordinal(
          static_cast<long>(rng() % (2ull << f.mantissa_width)) * (rng() % 2 ? 1 : -1), f);
    case 2: // near the largest finite values
      return from_ordinal(
          ((1L << w) - (1L << f.mantissa_width) - 1 - static_cast<long>(rng() % 8)) *
              (rng() % 2 ? 1 : -1),
          f);
    default:
      return from_ordinal(static_cast<long>(rng() % (1ull << w)) -
                              static_cast<long>(1ull << (w - 1)) +
                              static_cast<long>(rng() % 2 ? (1ull << (w - 1)) : 0),
                          f);
    }
  }
  // An interval [lo, hi] in the domain order: often narrow.
  std::pair<F, F> interval() {
    F a = value();
    if (rng() % 4 == 0) return {a, a};
    F b = rng() % 2 ? value() : from_ordinal(ordinal(a) + static_cast<long>(rng() % 64), f);
    if (b.is_nan() && !a.is_nan()) b = a;
    if (qrx::fp::packed_lt(b, a)) std::swap(a, b);
    return {a, b};
  }
  // A few points of [lo, hi]: its ends and random ones between.
  std::vector<F> points(const std::pair<F, F>& i, int k) {
    std::vector<F> v{i.first, i.second};
    if (i.first.is_nan()) {
      if (i.second.is_nan()) return v;
      v.push_back(value_between(finf(true, f), i.second, k, v));
      return v;
    }
    value_between(i.first, i.second, k, v);
    return v;
  }
  F value_between(const F& lo, const F& hi, int k, std::vector<F>& out) {
    const long a = ordinal(lo), b = ordinal(hi);
    for (int j = 0; j < k; ++j) {
      const long o = a + static_cast<long>(rng() % static_cast<std::uint64_t>(b - a + 1));
      out.push_back(from_ordinal(o, f));
    }
    return out.back();
  }

  Fmt f;
  std::mt19937_64 rng;
};

std::size_t rng_index(RandomIntervals& g, std::size_t n) {
  return static_cast<std::size_t>(g.rng() % n);
}

void random_arith(Fmt f, long cases, std::uint64_t seed) {
  IcpRig rig(f.exponent_width, f.mantissa_width);
  ArithTerms at(rig);
  ArithChecker ck{rig, at};
  RandomIntervals gen(f, seed);
  for (long c = 0; c < cases; ++c) {
    const int op = static_cast<int>(c % 4), m = static_cast<int>((c / 4) % 5);
    const auto xi = gen.interval(), yi = gen.interval();
    const std::vector<F> xs = gen.points(xi, 2), ys = gen.points(yi, 2);
    // The result interval: full, or around a result of the points.
    std::pair<F, F> ri{fnan(f), finf(false, f)};
    if (c % 3 != 0) {
      F r = apply(op, xs[rng_index(gen, xs.size())], ys[rng_index(gen, ys.size())],
                  MODES[gen.rng() % 4]);
      F lo = r, hi = r;
      for (int s = static_cast<int>(gen.rng() % 3); s > 0; --s)
        lo.packed_next(false), hi.packed_next(true);
      if (lo.is_nan() || hi.is_nan() || r.is_nan()) lo = r, hi = r;
      ri = c % 3 == 1 ? std::pair<F, F>{lo, hi} : gen.interval();
    }
    ck.check(op, m, xi.first, xi.second, yi.first, yi.second, ri.first, ri.second, xs, ys);
    if (ck.failures > 5) break;
  }
  EXPECT_EQ(ck.failures, 0);
}

// Float32 values are machine words: a million cases take seconds. Float16
// values are big integers: fewer cases in the default run.
long random_cases(bool packed) {
  if (exhaustive()) return 4000000;
  return packed ? 150000 : 1000000;
}

TEST(FpIcpEnclosure, ArithmeticInFloat16) {
  random_arith(Fmt(5, 10), random_cases(true), 16);
}

TEST(FpIcpEnclosure, ArithmeticInFloat32) {
  random_arith(Fmt(8, 23), random_cases(false), 32);
}

// Comparison literals: every pair of values inside X and Y that satisfies
// the literal stays inside the projections onto x and onto y.
TEST(FpIcpEnclosure, ComparisonsInSmallFormat) {
  const Fmt f(3, 2);
  IcpRig rig(3, 2);
  const Term_* x = rig.var("x");
  const Term_* y = rig.var("y");
  struct Rel {
    const char* name;
    Proj arg1, arg2;
    std::function<bool(const F&, const F&)> holds;
  };
  auto same = [](const F& a, const F& b) { return qrx::fp::identical(a, b); };
  const Rel rels[] = {
      {"=", &FpIcp::proj_eq_arg1, &FpIcp::proj_eq_arg2, same},
      {"not =", &FpIcp::proj_eq_neg_arg1, &FpIcp::proj_eq_neg_arg2,
       [&](const F& a, const F& b) { return !same(a, b); }},
      {"fp.eq", &FpIcp::proj_fpeq_arg1, &FpIcp::proj_fpeq_arg2,
       [](const F& a, const F& b) { return a == b; }},
      {"not fp.eq", &FpIcp::proj_fpeq_neg_arg1, &FpIcp::proj_fpeq_neg_arg2,
       [](const F& a, const F& b) { return !(a == b); }},
      {"fp.lt", &FpIcp::proj_lt_arg1, &FpIcp::proj_lt_arg2,
       [](const F& a, const F& b) { return a < b; }},
      {"not fp.lt", &FpIcp::proj_lt_neg_arg1, &FpIcp::proj_lt_neg_arg2,
       [](const F& a, const F& b) { return !(a < b); }},
      {"fp.leq", &FpIcp::proj_le_arg1, &FpIcp::proj_le_arg2,
       [](const F& a, const F& b) { return a <= b; }},
      {"not fp.leq", &FpIcp::proj_le_neg_arg1, &FpIcp::proj_le_neg_arg2,
       [](const F& a, const F& b) { return !(a <= b); }},
  };
  const std::vector<F> pts = all_points(f);
  const std::size_t n = pts.size();
  std::mt19937_64 rng(11);
  long failures = 0;
  FpIcp::ProjData d;
  d.lhs = x;
  d.rhs = y;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a; b < n; ++b) {
      const std::size_t others = exhaustive() ? n * n : 6;
      for (std::size_t s = 0; s < others; ++s) {
        std::size_t c = a, e = b;
        if (exhaustive()) {
          c = s / n, e = s % n;
          if (e < c) continue;
        } else if (s > 0) {
          c = rng() % n;
          e = std::min(n - 1, c + (s % 2 ? rng() % n : rng() % 4));
        }
        const std::vector<F> xs = span(pts, a, b), ys = span(pts, c, e);
        for (const Rel& r : rels) {
          rig.set(x, pts[a], pts[b]);
          rig.set(y, pts[c], pts[e]);
          rig.reset();
          (rig.icp.*r.arg1)(d);
          const FpValueInterval xo = rig.cur(x);
          rig.reset();
          (rig.icp.*r.arg2)(d);
          const FpValueInterval yo = rig.cur(y);
          for (const F& xv : xs)
            for (const F& yv : ys) {
              if (!r.holds(xv, yv)) continue;
              if (inside(xv, xo) && inside(yv, yo)) continue;
              if (++failures <= 5)
                ADD_FAILURE() << r.name << " drops x=" << xv.to_str() << " y=" << yv.to_str()
                              << " from X=[" << pts[a].to_str() << ", " << pts[b].to_str()
                              << "] Y=[" << pts[c].to_str() << ", " << pts[e].to_str() << "] -> "
                              << xo.to_str() << " " << yo.to_str();
            }
        }
      }
    }
  EXPECT_EQ(failures, 0);
}

// Classification literals over every interval of the format.
TEST(FpIcpEnclosure, ClassificationInSmallFormat) {
  const Fmt f(3, 2);
  IcpRig rig(3, 2);
  const Term_* x = rig.var("x");
  struct Pred {
    const char* name;
    Proj pos, neg;
    bool (F::*holds)() const;
  };
  const Pred preds[] = {
      {"isNaN", &FpIcp::proj_isnan, &FpIcp::proj_isnan_neg, &F::is_nan},
      {"isInfinite", &FpIcp::proj_isinf, &FpIcp::proj_isinf_neg, &F::is_inf},
      {"isZero", &FpIcp::proj_iszero, &FpIcp::proj_iszero_neg, &F::is_zero},
      {"isSubnormal", &FpIcp::proj_issubnormal, &FpIcp::proj_issubnormal_neg, &F::is_subnormal},
      {"isNormal", &FpIcp::proj_isnormal, &FpIcp::proj_isnormal_neg, &F::is_normal},
  };
  const std::vector<F> pts = all_points(f);
  const std::size_t n = pts.size();
  long failures = 0;
  FpIcp::ProjData d;
  d.lhs = x;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a; b < n; ++b)
      for (const Pred& p : preds)
        for (bool negated : {false, true}) {
          rig.set(x, pts[a], pts[b]);
          rig.reset();
          (rig.icp.*(negated ? p.neg : p.pos))(d);
          const FpValueInterval out = rig.cur(x);
          for (std::size_t i = a; i <= b; ++i) {
            const bool h = pts[i].is_nan() ? p.holds == &F::is_nan : (pts[i].*p.holds)();
            if (h == negated || inside(pts[i], out)) continue;
            if (++failures <= 5)
              ADD_FAILURE() << (negated ? "not " : "") << p.name << " drops " << pts[i].to_str()
                            << " from [" << pts[a].to_str() << ", " << pts[b].to_str() << "] -> "
                            << out.to_str();
          }
        }
  EXPECT_EQ(failures, 0);
}

// Format casts (narrowing with overflow and rounding, and widening) and
// negation: every operand interval of the small format, with full, NaN-free
// and random result intervals.
TEST(FpIcpEnclosure, CastAndNegationInSmallFormat) {
  const Fmt f(3, 2);
  IcpRig rig(3, 2);
  const Term_* x = rig.var("x");
  const Term_* rms[5] = {rig.tm.make_fprounding_even(), rig.tm.make_fprounding_zero(),
                         rig.tm.make_fprounding_plus_inf(), rig.tm.make_fprounding_minus_inf(),
                         rig.rm_var("r")};
  const std::vector<F> pts = all_points(f);
  const std::size_t n = pts.size();
  std::mt19937_64 rng(5);
  long failures = 0;
  auto report = [&](const std::string& what) {
    if (++failures <= 5) ADD_FAILURE() << what;
  };
  for (const Fmt g : {Fmt(2, 2), Fmt(4, 3), Fmt(3, 2)}) {
    const std::vector<F> gpts = all_points(g);
    const std::size_t gn = gpts.size();
    const bool is_neg = g == f;
    for (int m = 0; m < (is_neg ? 1 : 5); ++m) {
      FpIcp::ProjData d;
      d.lhs = x;
      d.rm = is_neg ? nullptr : rms[m];
      d.term = is_neg ? rig.tm.make_fp_neg(x)
                      : rig.tm.make_fp_cast(g.exponent_width, g.mantissa_width, rms[m], x);
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a; b < n; ++b)
          for (int s = 0; s < 4; ++s) {
            std::size_t rl = 0, rh = gn - 1;
            if (s == 1) rl = 1;
            if (s >= 2) rl = rng() % gn, rh = std::min(gn - 1, rl + rng() % (s == 2 ? 4 : gn));
            rig.set(x, pts[a], pts[b]);
            rig.set(d.term, gpts[rl], gpts[rh]);
            FpValueInterval rin = rig.cur(d.term);
            rig.reset();
            (rig.icp.*(is_neg ? &FpIcp::proj_neg_direct : &FpIcp::proj_cast_direct))(d);
            const FpValueInterval ro = rig.cur(d.term);
            rig.reset();
            (rig.icp.*(is_neg ? &FpIcp::proj_neg_inv : &FpIcp::proj_cast_inv))(d);
            const FpValueInterval xo = rig.cur(x);
            for (const F& xv : span(pts, a, b))
              for (int mm = 0; mm < 4; ++mm) {
                if (m < 4 && mm != m) continue;
                F r = xv;
                if (is_neg) {
                  r.self_neg();
                } else {
                  r.set_rounding_mode(MODES[mm]);
                  r.set_format(g);
                }
                if (!inside(r, rin)) continue;
                const std::string where = std::string(is_neg ? "neg" : "cast") + " mode " +
                                          std::to_string(m) + " x=" + xv.to_str() +
                                          " r=" + r.to_str() + " X=[" + pts[a].to_str() + ", " +
                                          pts[b].to_str() + "] R=" + rin.to_str();
                if (!inside(r, ro)) report("direct drops " + where + " -> " + ro.to_str());
                if (!inside(xv, xo)) report("inverse drops " + where + " -> " + xo.to_str());
              }
          }
    }
  }
  EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace qrx_test
