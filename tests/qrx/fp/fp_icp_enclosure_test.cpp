// Soundness of the interval projections against IEEEFloat as the oracle:
// a direct projection keeps every result of operands inside the operand
// intervals that lies in the result interval; an inverse projection keeps
// every operand that gives such a result with some other operand; the
// comparison and classification projections keep every value that
// satisfies their literal. Rounding modes are the four constants (known)
// and an unconstrained rounding-mode variable (unknown: every mode counts).
//
// The (3, 2) format is checked over every interval in its classes below and
// sampled elsewhere, every operand point of an interval through tables of
// exact results. With WARDEX_FP_EXHAUSTIVE set in the environment every pair
// of operand intervals is checked and the wide formats get 4 million cases:
// minutes per test, each operation and rounding its own test so that they
// run in parallel (run_exhaustive.sh here runs them all). Float16 and
// Float32 are checked on random intervals and random points inside them.
#include "fp_interval_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

namespace qrx_test {
namespace {

using F = IEEEFloat;
using Fmt = F::format;

const F::rounding_mode MODES[4] = {F::ROUND_NEAREST_EVEN, F::ROUND_ZERO, F::ROUND_PLUS_INF,
                                   F::ROUND_MINUS_INF};
const char* const OP_NAMES[4] = {"add", "sub", "mul", "div"};
const char* const MODE_NAMES[5] = {"rne", "rtz", "rtp", "rtn", "unknown"};
const char* const PROJ_NAMES[3] = {" direct", " inv1", " inv2"};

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
// trying the given operand values against IEEEFloat.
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
            ADD_FAILURE() << OP_NAMES[op] << PROJ_NAMES[k] << " mode " << MODE_NAMES[m]
                          << " drops x=" << xv.to_str() << " y=" << yv.to_str()
                          << " r=" << r.to_str() << " (mode " << MODE_NAMES[mm] << ") from X=["
                          << xl.to_str() << ", " << xh.to_str() << "] Y=[" << yl.to_str() << ", "
                          << yh.to_str() << "] R=[" << rl.to_str() << ", " << rh.to_str() << "] -> "
                          << show(out[k]);
          }
        }
  }
};

// ---- the small format by positions --------------------------------------------------------
//
// The (3, 2) format has 59 values (one NaN): a value is its position in the
// domain order, an interval a range of positions, a set of values a 64-bit
// mask. The results of every operand pair are computed once with IEEEFloat;
// each check then compares the projections' outputs with masks of the true
// results, operands and arguments.

using Mask = std::uint64_t;

// Positions lo..hi (none when hi < lo).
Mask range_mask(std::size_t lo, std::size_t hi) {
  if (hi < lo) return 0;
  return (~Mask(0) >> (63 - hi)) & (~Mask(0) << lo);
}
Mask bit(std::size_t i) {
  return Mask(1) << i;
}
std::size_t lowest(Mask m) {
  return static_cast<std::size_t>(__builtin_ctzll(m));
}
std::size_t highest(Mask m) {
  return static_cast<std::size_t>(63 - __builtin_clzll(m));
}

// The values of a small format in the domain order, and the position of
// every bit pattern (every NaN at position 0).
struct Points {
  explicit Points(Fmt fmt) : f(fmt), v(all_points(fmt)), n(v.size()) {
    pos.assign(std::size_t(1) << (f.exponent_width + f.mantissa_width + 1), 0);
    for (std::size_t k = 1; k < n; ++k)
      pos[bits_of(v[k])] = k;
  }
  std::size_t index(const F& x) const { return x.is_nan() ? 0 : pos[bits_of(x)]; }
  // The positions of an interval of the format (at most 64 values).
  Mask mask(const FpValueInterval& i) const { return range_mask(index(i.lo()), index(i.hi())); }
  // The interval of positions lo..hi as text.
  std::string show(Mask m) const {
    return m ? "[" + v[lowest(m)].to_str() + ", " + v[highest(m)].to_str() + "]" : "empty";
  }
  const F& operator[](std::size_t k) const { return v[k]; }

  Fmt f;
  std::vector<F> v;
  std::size_t n;
  std::vector<std::size_t> pos;
};

// The results of one operation over every pair of points: the position of
// each under each rounding, and the masks of the results under one mode or,
// for the unknown mode, all four, of single pairs and of one point against
// every point of an interval.
struct ResultTable {
  ResultTable(const Points& p, int op, int m) : n(p.n) {
    for (int mm = 0; mm < 4; ++mm) {
      res[mm].resize(n * n);
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
          res[mm][i * n + j] = p.index(apply(op, p[i], p[j], MODES[mm]));
    }
    pairs.assign(n * n, 0);
    for (int mm = 0; mm < 4; ++mm)
      if (m == 4 || mm == m)
        for (std::size_t k = 0; k < n * n; ++k)
          pairs[k] |= bit(res[mm][k]);
    rows.assign(n * n * n, 0);
    cols.assign(n * n * n, 0);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t a = 0; a < n; ++a) {
        Mask r = 0, c = 0;
        for (std::size_t b = a; b < n; ++b) {
          r |= pairs[i * n + b];
          c |= pairs[b * n + i];
          rows[(i * n + a) * n + b] = r;
          cols[(i * n + a) * n + b] = c;
        }
      }
  }
  // The results of x_i with every y in [a, b].
  Mask row(std::size_t i, std::size_t a, std::size_t b) const { return rows[(i * n + a) * n + b]; }
  // The results of every x in [a, b] with y_j.
  Mask col(std::size_t j, std::size_t a, std::size_t b) const { return cols[(j * n + a) * n + b]; }

  std::size_t n;
  std::vector<std::size_t> res[4]; // per mode: result position of (i, j) at i * n + j
  std::vector<Mask> pairs;         // results of (i, j) under the checked modes
  std::vector<Mask> rows, cols;    // at (i * n + a) * n + b
};

// The three projections of one operation under one rounding (4: unknown)
// checked by positions on operand intervals [a, b] x [c, e] against result
// intervals [rl, rh].
struct SmallArithChecker {
  SmallArithChecker(int o, int mode)
      : rig(3, 2), at(rig), p(Fmt(3, 2)), tab(p, o, mode), op(o), m(mode) {
    d.term = at.t[op][m];
    d.lhs = at.x;
    d.rhs = at.y;
    d.rm = at.rm[m];
  }

  // Sets the operand intervals and gives every result of their points.
  Mask operands(std::size_t a_, std::size_t b_, std::size_t c_, std::size_t e_) {
    a = a_, b = b_, c = c_, e = e_;
    rig.set(at.x, p[a], p[b]);
    rig.set(at.y, p[c], p[e]);
    Mask all = 0;
    for (std::size_t i = a; i <= b; ++i)
      all |= tab.row(i, c, e);
    return all;
  }

  void check(std::size_t rl, std::size_t rh) {
    rig.set(d.term, p[rl], p[rh]);
    Mask out[3];
    const Proj projs[3] = {DIRECT[op], INV1[op], INV2[op]};
    const Term_* targets[3] = {d.term, at.x, at.y};
    for (int k = 0; k < 3; ++k) {
      rig.reset();
      (rig.icp.*projs[k])(d);
      out[k] = p.mask(rig.cur(targets[k]));
    }
    // What each projection must keep: the results in R, the operands x
    // and the operands y of a pair with a result in R.
    const Mask r = range_mask(rl, rh);
    Mask keep[3] = {0, 0, 0};
    for (std::size_t i = a; i <= b; ++i) {
      const Mask w = tab.row(i, c, e) & r;
      keep[0] |= w;
      if (w) keep[1] |= bit(i);
    }
    for (std::size_t j = c; j <= e; ++j)
      if (tab.col(j, a, b) & r) keep[2] |= bit(j);
    ++cases;
    point_pairs += static_cast<long>((b - a + 1) * (e - c + 1)) * (m == 4 ? 4 : 1);
    for (int k = 0; k < 3; ++k)
      if (const Mask lost = keep[k] & ~out[k]) report(k, lowest(lost), rl, rh, out[k]);
  }

  // Names one dropped value with an operand pair and mode that gives it.
  void report(int k, std::size_t dropped, std::size_t rl, std::size_t rh, Mask out) {
    if (++failures > 5) return;
    for (std::size_t i = a; i <= b; ++i)
      for (std::size_t j = c; j <= e; ++j)
        for (int mm = 0; mm < 4; ++mm) {
          if (m < 4 && mm != m) continue;
          const std::size_t res = tab.res[mm][i * p.n + j];
          if (res < rl || res > rh) continue;
          if ((k == 0 && res != dropped) || (k == 1 && i != dropped) || (k == 2 && j != dropped))
            continue;
          ADD_FAILURE() << OP_NAMES[op] << PROJ_NAMES[k] << " mode " << MODE_NAMES[m]
                        << " drops x=" << p[i].to_str() << " y=" << p[j].to_str()
                        << " r=" << p[res].to_str() << " (mode " << MODE_NAMES[mm] << ") from X=["
                        << p[a].to_str() << ", " << p[b].to_str() << "] Y=[" << p[c].to_str()
                        << ", " << p[e].to_str() << "] R=[" << p[rl].to_str() << ", "
                        << p[rh].to_str() << "] -> " << p.show(out);
          return;
        }
  }

  IcpRig rig;
  ArithTerms at;
  Points p;
  ResultTable tab;
  int op, m;
  FpIcp::ProjData d;
  std::size_t a = 0, b = 0, c = 0, e = 0; // the operand intervals
  long failures = 0;
  long cases = 0;       // (X, Y, R) triples checked
  long point_pairs = 0; // (x, y, mode) triples inside them
};

struct OpMode {
  int op, m;
};
std::vector<OpMode> every_op_mode() {
  std::vector<OpMode> v;
  for (int op = 0; op < 4; ++op)
    for (int m = 0; m < 5; ++m)
      v.push_back({op, m});
  return v;
}

// Arithmetic in the (3, 2) format, one operation and rounding per test.
// Every operand pair is checked with its exact result, the full range and a
// random result interval. The default run then checks every operand interval
// against a few random others; the exhaustive run checks every pair of
// operand intervals, each with the full, the NaN-free, the hull of its
// results and a random result interval.
class FpIcpEnclosureArith : public testing::TestWithParam<OpMode> {};

TEST_P(FpIcpEnclosureArith, SmallFormat) {
  const auto [op, m] = GetParam();
  SmallArithChecker ck(op, m);
  const std::size_t n = ck.p.n;
  std::mt19937_64 rng(7 + static_cast<unsigned>(op * 5 + m));
  auto pick = [&](std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(0, hi)(rng);
  };
  auto random_result = [&](bool narrow) {
    const std::size_t rl = pick(n - 1);
    return std::pair{rl, std::min(n - 1, rl + pick(narrow ? 6 : n - 1))};
  };
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      ck.operands(i, i, j, j);
      const std::size_t r = ck.tab.res[m < 4 ? m : j % 4][i * n + j];
      ck.check(r, r);
      ck.check(0, n - 1);
      const auto [rl, rh] = random_result(false);
      ck.check(rl, rh);
    }
  if (exhaustive()) {
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a; b < n; ++b)
        for (std::size_t c = 0; c < n; ++c)
          for (std::size_t e = c; e < n; ++e) {
            const Mask all = ck.operands(a, b, c, e);
            ck.check(0, n - 1);
            ck.check(1, n - 1);
            ck.check(lowest(all), highest(all));
            const auto [rl, rh] = random_result((a + c) % 2 == 0);
            ck.check(rl, rh);
            if (ck.failures > 5) break;
          }
    std::printf("%s %s: %ld cases, %ld operand pairs\n", OP_NAMES[op], MODE_NAMES[m], ck.cases,
                ck.point_pairs);
  } else {
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a; b < n; ++b) {
        // A wide other operand on either side, with the full and the hull
        // results; a narrow one with the NaN-free and a random result.
        std::size_t c = pick(n - 1), e = std::min(n - 1, c + pick(n - 1));
        Mask all = ck.operands(a, b, c, e);
        ck.check(0, n - 1);
        ck.check(lowest(all), highest(all));
        all = ck.operands(c, e, a, b);
        ck.check(0, n - 1);
        ck.check(lowest(all), highest(all));
        c = pick(n - 1), e = std::min(n - 1, c + pick(4));
        ck.operands(a, b, c, e);
        ck.check(1, n - 1);
        const auto [rl, rh] = random_result(true);
        ck.check(rl, rh);
      }
  }
  EXPECT_EQ(ck.failures, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryOp, FpIcpEnclosureArith, testing::ValuesIn(every_op_mode()),
                         [](const testing::TestParamInfo<OpMode>& i) {
                           return std::string(OP_NAMES[i.param.op]) + "_" + MODE_NAMES[i.param.m];
                         });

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
  if (exhaustive())
    std::printf("(%lu, %lu): %ld cases\n", f.exponent_width, f.mantissa_width, cases);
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
// the literal stays inside the projections onto x and onto y. One relation
// per test; every X against itself and a few random Y, or every Y in the
// exhaustive run.
struct Rel {
  const char* name;
  Proj arg1, arg2;
  bool (*holds)(const F&, const F&);
};
const Rel RELS[] = {
    {"eq", &FpIcp::proj_eq_arg1, &FpIcp::proj_eq_arg2,
     [](const F& a, const F& b) { return qrx::fp::identical(a, b); }},
    {"not_eq", &FpIcp::proj_eq_neg_arg1, &FpIcp::proj_eq_neg_arg2,
     [](const F& a, const F& b) { return !qrx::fp::identical(a, b); }},
    {"fpeq", &FpIcp::proj_fpeq_arg1, &FpIcp::proj_fpeq_arg2,
     [](const F& a, const F& b) { return a == b; }},
    {"not_fpeq", &FpIcp::proj_fpeq_neg_arg1, &FpIcp::proj_fpeq_neg_arg2,
     [](const F& a, const F& b) { return !(a == b); }},
    {"lt", &FpIcp::proj_lt_arg1, &FpIcp::proj_lt_arg2,
     [](const F& a, const F& b) { return a < b; }},
    {"not_lt", &FpIcp::proj_lt_neg_arg1, &FpIcp::proj_lt_neg_arg2,
     [](const F& a, const F& b) { return !(a < b); }},
    {"leq", &FpIcp::proj_le_arg1, &FpIcp::proj_le_arg2,
     [](const F& a, const F& b) { return a <= b; }},
    {"not_leq", &FpIcp::proj_le_neg_arg1, &FpIcp::proj_le_neg_arg2,
     [](const F& a, const F& b) { return !(a <= b); }},
};

class FpIcpEnclosureCompare : public testing::TestWithParam<int> {};

TEST_P(FpIcpEnclosureCompare, SmallFormat) {
  const Rel& rel = RELS[GetParam()];
  const Points p(Fmt(3, 2));
  const std::size_t n = p.n;
  IcpRig rig(3, 2);
  const Term_* x = rig.var("x");
  const Term_* y = rig.var("y");
  // with_x[i]: the y that satisfy the relation with x_i; with_y[j]: the x
  // that satisfy it with y_j.
  std::vector<Mask> with_x(n, 0), with_y(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (rel.holds(p[i], p[j])) with_x[i] |= bit(j), with_y[j] |= bit(i);
  std::mt19937_64 rng(11 + static_cast<unsigned>(GetParam()));
  long failures = 0, cases = 0;
  FpIcp::ProjData d;
  d.lhs = x;
  d.rhs = y;
  auto check = [&](std::size_t a, std::size_t b, std::size_t c, std::size_t e) {
    rig.set(x, p[a], p[b]);
    rig.set(y, p[c], p[e]);
    rig.reset();
    (rig.icp.*rel.arg1)(d);
    const Mask xo = p.mask(rig.cur(x));
    rig.reset();
    (rig.icp.*rel.arg2)(d);
    const Mask yo = p.mask(rig.cur(y));
    const Mask xm = range_mask(a, b), ym = range_mask(c, e);
    Mask xs = 0, ys = 0;
    for (std::size_t i = a; i <= b; ++i)
      if (with_x[i] & ym) xs |= bit(i);
    for (std::size_t j = c; j <= e; ++j)
      if (with_y[j] & xm) ys |= bit(j);
    ++cases;
    if ((xs & ~xo) == 0 && (ys & ~yo) == 0) return;
    if (++failures > 5) return;
    const bool on_x = (xs & ~xo) != 0;
    const std::size_t lost = lowest(on_x ? xs & ~xo : ys & ~yo);
    const std::size_t partner = lowest(on_x ? with_x[lost] & ym : with_y[lost] & xm);
    const F& xv = p[on_x ? lost : partner];
    const F& yv = p[on_x ? partner : lost];
    ADD_FAILURE() << rel.name << " drops x=" << xv.to_str() << " y=" << yv.to_str() << " from X=["
                  << p[a].to_str() << ", " << p[b].to_str() << "] Y=[" << p[c].to_str() << ", "
                  << p[e].to_str() << "] -> " << rig.cur(on_x ? x : y).to_str();
  };
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a; b < n; ++b) {
      if (exhaustive()) {
        for (std::size_t c = 0; c < n; ++c)
          for (std::size_t e = c; e < n; ++e)
            check(a, b, c, e);
        continue;
      }
      check(a, b, a, b);
      for (std::size_t s = 1; s < 6; ++s) {
        const std::size_t c = rng() % n;
        check(a, b, c, std::min(n - 1, c + (s % 2 ? rng() % n : rng() % 4)));
      }
    }
  if (exhaustive()) std::printf("%s: %ld cases\n", rel.name, cases);
  EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryRelation, FpIcpEnclosureCompare,
                         testing::Range(0, static_cast<int>(std::size(RELS))),
                         [](const testing::TestParamInfo<int>& i) {
                           return std::string(RELS[i.param].name);
                         });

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
// negation: every operand interval of the small format, with the full, the
// NaN-free, the hull of its results and random result intervals; in the
// exhaustive run every result interval of the narrower format and of
// negation, and more random ones of the wider format.
TEST(FpIcpEnclosure, CastAndNegationInSmallFormat) {
  const Points p(Fmt(3, 2));
  const std::size_t n = p.n;
  IcpRig rig(3, 2);
  const Term_* x = rig.var("x");
  const Term_* rms[5] = {rig.tm.make_fprounding_even(), rig.tm.make_fprounding_zero(),
                         rig.tm.make_fprounding_plus_inf(), rig.tm.make_fprounding_minus_inf(),
                         rig.rm_var("r")};
  std::mt19937_64 rng(5);
  long failures = 0, cases = 0;
  for (const Fmt g : {Fmt(2, 2), Fmt(4, 3), Fmt(3, 2)}) {
    const Points gp(g);
    const std::size_t gn = gp.n;
    const bool is_neg = g == p.f;
    // The position in g of the result of x_i under each rounding.
    std::vector<std::size_t> res[4];
    for (int mm = 0; mm < 4; ++mm)
      for (std::size_t i = 0; i < n; ++i) {
        F r = p[i];
        if (is_neg) {
          r.self_neg();
        } else {
          r.set_rounding_mode(MODES[mm]);
          r.set_format(g);
        }
        res[mm].push_back(gp.index(r));
      }
    for (int m = 0; m < (is_neg ? 1 : 5); ++m) {
      FpIcp::ProjData d;
      d.lhs = x;
      d.rm = is_neg ? nullptr : rms[m];
      d.term = is_neg ? rig.tm.make_fp_neg(x)
                      : rig.tm.make_fp_cast(g.exponent_width, g.mantissa_width, rms[m], x);
      const int m_lo = m < 4 ? m : 0, m_hi = m < 4 ? m : 3; // the modes that count
      auto check = [&](std::size_t a, std::size_t b, std::size_t rl, std::size_t rh) {
        rig.set(x, p[a], p[b]);
        rig.set(d.term, gp[rl], gp[rh]);
        rig.reset();
        (rig.icp.*(is_neg ? &FpIcp::proj_neg_direct : &FpIcp::proj_cast_direct))(d);
        const FpValueInterval ro = rig.cur(d.term);
        const std::size_t ol = gp.index(ro.lo()), oh = gp.index(ro.hi());
        rig.reset();
        (rig.icp.*(is_neg ? &FpIcp::proj_neg_inv : &FpIcp::proj_cast_inv))(d);
        const FpValueInterval xo = rig.cur(x);
        const Mask xm = p.mask(xo);
        ++cases;
        for (std::size_t i = a; i <= b; ++i)
          for (int mm = m_lo; mm <= m_hi; ++mm) {
            const std::size_t r = res[mm][i];
            if (r < rl || r > rh) continue;
            const bool direct_ok = ol <= r && r <= oh, inverse_ok = (xm & bit(i)) != 0;
            if (direct_ok && inverse_ok) continue;
            if (++failures > 5) continue;
            ADD_FAILURE() << (direct_ok ? "inverse" : "direct") << " drops "
                          << (is_neg ? "neg" : "cast") << " mode " << MODE_NAMES[m]
                          << " x=" << p[i].to_str() << " r=" << gp[r].to_str() << " X=["
                          << p[a].to_str() << ", " << p[b].to_str() << "] R=[" << gp[rl].to_str()
                          << ", " << gp[rh].to_str() << "] -> "
                          << (direct_ok ? xo.to_str() : ro.to_str());
          }
      };
      const bool every_result = exhaustive() && gn <= 64;
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a; b < n; ++b) {
          if (every_result) {
            for (std::size_t rl = 0; rl < gn; ++rl)
              for (std::size_t rh = rl; rh < gn; ++rh)
                check(a, b, rl, rh);
            continue;
          }
          std::size_t hl = gn - 1, hh = 0;
          for (std::size_t i = a; i <= b; ++i)
            for (int mm = m_lo; mm <= m_hi; ++mm)
              hl = std::min(hl, res[mm][i]), hh = std::max(hh, res[mm][i]);
          check(a, b, 0, gn - 1);
          check(a, b, 1, gn - 1);
          check(a, b, hl, hh);
          const int randoms = exhaustive() ? 64 : 2;
          for (int s = 0; s < randoms; ++s) {
            const std::size_t rl = rng() % gn;
            check(a, b, rl, std::min(gn - 1, rl + rng() % (s % 2 == 0 ? 4 : gn)));
          }
        }
    }
  }
  if (exhaustive()) std::printf("casts and negation: %ld cases\n", cases);
  EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace qrx_test
