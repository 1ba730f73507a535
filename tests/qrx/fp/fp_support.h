// Test-only rigs for the floating-point encoder: encoding constant inputs
// into a manager whose simplifier folds every circuit to a numeral.
#pragma once

#include "fp_oracle.h"

#include "qrx/fp/FpBvEncoder.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {

using qrx::Term_;
using qrx::TermManager;
using qrx::fp::FpBvEncoder;

inline const Term_* rounding_term(TermManager& tm, Mode m) {
  switch (m) {
  case IEEEFloat::ROUND_ZERO:
    return tm.make_fprounding_zero();
  case IEEEFloat::ROUND_PLUS_INF:
    return tm.make_fprounding_plus_inf();
  case IEEEFloat::ROUND_MINUS_INF:
    return tm.make_fprounding_minus_inf();
  default:
    return tm.make_fprounding_even();
  }
}

inline std::string hex(const QNumber& q) {
  return q.to_str();
}

// Inputs in one manager; encodings folded in a second one. With single set,
// one manager serves both (the conversions to bit-vectors are encoded only
// there): inputs are made with folding off and encoded with it on.
struct FoldRig {
  explicit FoldRig(bool single = false) {
    bv.set_simplifier(&simpl);
    bv.set_simplification(true);
    if (single) {
      enc = std::make_unique<FpBvEncoder>(&bv, &config.theory.fp);
      in = &bv;
      bv.set_simplification(false);
    } else {
      enc = std::make_unique<FpBvEncoder>(&fp, &bv, &config.theory.fp);
      in = &fp;
    }
  }

  const Term_* num(const QNumber& bits, Fmt f) {
    return in->make_fp_bits_number(bits, f.exponent_width, f.mantissa_width);
  }
  const Term_* rm(Mode m) { return rounding_term(*in, m); }

  // The encoding of t, which must fold to a constant without side
  // constraints.
  const Term_* encode(const Term_* t) {
    std::vector<const Term_*> side;
    const bool was = bv.get_simplification();
    bv.set_simplification(true);
    const Term_* r = enc->get_bv_encoding(t, &side);
    bv.set_simplification(was);
    EXPECT_TRUE(side.empty()) << "side constraints for " << t->to_str();
    return r;
  }
  // The folded bit-vector value of t.
  QNumber value(const Term_* t) {
    const Term_* r = encode(t);
    QNumber v(-1);
    if (!bv.is_number(r->get_symbol(), &v)) ADD_FAILURE() << "not folded: " << t->to_str();
    return v;
  }
  // The folded truth value of a Boolean t.
  bool truth(const Term_* t) {
    const Term_* r = encode(t);
    if (r != bv.get_true_term() && r != bv.get_false_term())
      ADD_FAILURE() << "not folded: " << t->to_str();
    return r == bv.get_true_term();
  }

  qrx::Configuration config;
  TermManager fp;
  TermManager bv;
  qrx::StdTermSimplifier simpl{bv};
  TermManager* in = nullptr;
  std::unique_ptr<FpBvEncoder> enc;
};

// Collects mismatches and reports the first few.
struct Mismatches {
  int count = 0;
  void check(const QNumber& got, const QNumber& want, const std::string& what) {
    if (got == want) return;
    if (++count <= 10) ADD_FAILURE() << what << ": got " << hex(got) << " want " << hex(want);
  }
  void check(bool got, bool want, const std::string& what) {
    check(QNumber(long(got)), QNumber(long(want)), what);
  }
};

// Random bit patterns biased to the values where circuits go wrong: zeros,
// subnormals, the normal range's edges, infinities, NaN, one, and random
// exponents and fractions with runs of zeros and ones.
class PatternSource {
public:
  PatternSource(Fmt f, unsigned seed) : f_(f), rng_(seed) {}

  QNumber next() {
    const unsigned long e = f_.exponent_width, s = f_.mantissa_width;
    const QNumber maxexp = f_.max_exponent();
    QNumber ex, frac;
    switch (pick(10)) {
    case 0: // zero, or a special value
      ex = pick(2) ? QNumber(0) : maxexp;
      frac = pick(2) ? QNumber(0) : QNumber(long(1 + pick(3)));
      break;
    case 1: // subnormal
      ex = 0;
      frac = fraction(s);
      break;
    case 2: // edges of the normal range
      ex = pick(2) ? QNumber(long(1 + pick(2))) : maxexp - QNumber(long(1 + pick(2)));
      frac = fraction(s);
      break;
    case 3: // near one
      ex = f_.bias() + QNumber(long(pick(5)) - 2);
      frac = fraction(s);
      break;
    default:
      ex = random_bits(e);
      frac = fraction(s);
      break;
    }
    if (ex == maxexp && !frac.is_zero()) frac = 1; // NaN patterns are canonical
    QNumber bits = ex * pow2(long(s)) + frac;
    if (pick(2)) bits += pow2(long(e + s));
    if (ex == maxexp && !frac.is_zero()) return nan_bits(f_);
    return bits;
  }

  // A random fraction: all zeros, all ones, one bit, or random bits.
  QNumber fraction(unsigned long s) {
    switch (pick(6)) {
    case 0:
      return 0;
    case 1:
      return pow2(long(s)) - QNumber(1);
    case 2:
      return pow2(long(pick(unsigned(s))));
    case 3:
      return QNumber(1);
    default:
      return random_bits(s);
    }
  }
  QNumber random_bits(unsigned long w) {
    QNumber v;
    for (unsigned long i = 0; i < w; ++i)
      v = v * QNumber(2) + QNumber(long(rng_() & 1));
    return v;
  }
  unsigned pick(unsigned n) { return unsigned(rng_() % n); }
  std::mt19937_64& rng() { return rng_; }

private:
  Fmt f_;
  std::mt19937_64 rng_;
};

inline std::string describe(const char* op, Fmt f, Mode m, const QNumber& a,
                            const QNumber& b = QNumber(-1)) {
  std::string d = std::string(op) + " (" + std::to_string(f.exponent_width) + "," +
                  std::to_string(f.mantissa_width) + ") mode " + std::to_string(int(m)) + " " +
                  hex(a);
  if (!(b == QNumber(-1))) d += " " + hex(b);
  return d;
}

} // namespace qrx_test
