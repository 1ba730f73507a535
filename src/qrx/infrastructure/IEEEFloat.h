// Floating-point values of any IEEE 754 binary format (exponent width e,
// stored fraction width m), each with the rounding mode its arithmetic
// uses. Every result is the correctly rounded IEEE result in its format.
//
//   using F = qrx::IEEEFloat;
//   F third = F::from_number(qrx::QNumber(1) / 3, F::format(5, 10), F::ROUND_NEAREST_EVEN);
//   third.get_bits();                 // 0x3555
//   third += F::from_number(1, third.get_format(), F::ROUND_NEAREST_EVEN);
//   third.to_float_str();             // shortest decimal that reads back to it
//
// binary32 (8, 23) and binary64 (11, 52) are held as machine words and run
// on the software routines of swflt.h; every other format holds its packed
// bit pattern as an integer QNumber, computes exactly and rounds once.
// Binary operations require both operands to have the same format. Every
// NaN produced is the canonical one: sign set, exponent all ones, fraction 1.
// Failures throw IEEEFloat::error (messages in the .cpp); a failed in-place
// operation leaves its target destructible with unspecified content. Values
// share process-wide scratch state (the swflt flag byte): one thread at a time.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/QNumber.h"

#include <cstdint>
#include <new>
#include <string>

namespace qrx {

class IEEEFloat {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  struct format {
    format(unsigned long e = 0, unsigned long m = 0) : exponent_width(e), mantissa_width(m) {}
    QNumber bias() const;         // 2^(e-1) - 1
    QNumber max_exponent() const; // 2^e - 1
    QNumber max_mantissa() const; // 2^m - 1
    friend bool operator==(const format& a, const format& b) = default;

    unsigned long exponent_width; // e, bits of the exponent field
    unsigned long mantissa_width; // m, bits of the stored fraction (no hidden bit)
  };

  enum rounding_mode : unsigned {
    ROUND_NEAREST_EVEN = 0,
    ROUND_ZERO = 1,
    ROUND_PLUS_INF = 2,
    ROUND_MINUS_INF = 3,
  };
  enum Repr : unsigned { REPR_FLOAT32 = 0, REPR_FLOAT64 = 1, REPR_PACKED = 2 };

  // Format (0, 0): only assigned to, destroyed or printed.
  IEEEFloat();
  // +0 in the given representation.
  IEEEFloat(format f, Repr r, rounding_mode mode);
  // +0 in the best representation of the format.
  IEEEFloat(format f, rounding_mode mode);
  IEEEFloat(const IEEEFloat& other);
  IEEEFloat& operator=(const IEEEFloat& other);
  ~IEEEFloat();

  // REPR_FLOAT32 for (8, 23), REPR_FLOAT64 for (11, 52), else REPR_PACKED.
  static Repr get_best_repr(format f);
  // Moves a REPR_PACKED value into the given representation.
  void self_specialize_repr(Repr r);

  format get_format() const { return fmt_; }
  rounding_mode get_rounding_mode() const { return static_cast<rounding_mode>(mode_); }
  // The mode of the operations that take this value as their target.
  void set_rounding_mode(rounding_mode mode) { mode_ = mode; }
  Repr get_repr() const { return static_cast<Repr>(repr_); }

  bool get_sign() const;
  void set_sign(bool negative);
  // Flips the sign; a NaN stays unchanged.
  void self_neg();
  bool is_inf() const;
  bool is_nan() const;
  bool is_zero() const;
  bool is_subnormal() const;
  bool is_normal() const;
  void self_nan();
  void self_inf(bool negative);
  void self_zero(bool negative);

  // The value whose packed bits are bits (0 <= bits < 2^(e+m+1)), mode
  // nearest-even; a NaN pattern becomes the canonical NaN.
  static IEEEFloat from_bits(const QNumber& bits, format f);
  // The packed bits as a non-negative integer.
  QNumber get_bits() const;
  // The packed bits of a format narrower than 62 bits, without making a
  // number; false for wider formats.
  bool small_bits(std::uint64_t& out) const {
    if (fmt_.exponent_width + fmt_.mantissa_width >= 62) return false;
    if (repr_ == REPR_FLOAT32) {
      out = v_.f32;
      return true;
    }
    const QNumber& q = pk();
    if (!q.is_small() || q.small_den() != 1) return false;
    out = static_cast<std::uint64_t>(q.small_num());
    return true;
  }
  // Converts in place to another format, rounding with the value's mode.
  void set_format(format f);
  // The exact value; throws for NaN and infinities.
  QNumber to_number() const;
  // The largest finite positive value of (e, m), mode nearest-even.
  static IEEEFloat largest_finite(unsigned long e, unsigned long m);
  // The largest positive subnormal (exponent field 0, fraction all ones) and
  // the smallest positive normal value of (e, m), mode nearest-even.
  static IEEEFloat largest_subnormal(unsigned long e, unsigned long m);
  static IEEEFloat smallest_normal(unsigned long e, unsigned long m);

  // The left operand changes in place; the right one must have the same format.
  IEEEFloat& operator+=(const IEEEFloat& b);
  IEEEFloat& operator-=(const IEEEFloat& b);
  IEEEFloat& operator*=(const IEEEFloat& b);
  IEEEFloat& operator/=(const IEEEFloat& b);
  IEEEFloat& sqrt();
  // The neighbour toward +inf (up) or -inf, skipping the other zero.
  IEEEFloat& next_representable(bool up);
  // The neighbouring packed pattern in IEEE total order (-0 and +0 distinct).
  IEEEFloat& packed_next(bool up);

  // The value rounded to an integer with its mode; for w > 0 the magnitude
  // keeps its low w bits. NaN and infinities give 0.
  QNumber to_integer(unsigned long w) const;
  // "[e:m]" then the value and the bits, e.g. "[8:23]1{0_01111111_000...}".
  std::string to_str() const;
  // The shortest decimal strictly inside the value's rounding interval,
  // without exponent notation; throws for NaN and infinities.
  std::string to_float_str() const;
  // The value of the format nearest to q under the mode (correctly rounded).
  static IEEEFloat from_number(const QNumber& q, format f, rounding_mode mode);

private:
  friend bool operator<(const IEEEFloat& a, const IEEEFloat& b);
  friend bool operator<=(const IEEEFloat& a, const IEEEFloat& b);
  friend bool operator==(const IEEEFloat& a, const IEEEFloat& b);
  int sw_code() const;
  // this op= b for op 0 add, 1 sub, 2 mul, 3 div, on the value's representation.
  IEEEFloat& apply_binary(const IEEEFloat& b, int op);
  void release();

  format fmt_;         // the widths
  unsigned mode_ : 30; // the rounding mode of operations with this value as target
  unsigned repr_ : 2;  // which member of v_ is live
  union {
    std::uint32_t f32; // REPR_FLOAT32: the binary32 pattern
    std::uint64_t f64; // REPR_FLOAT64: the binary64 pattern
    // REPR_PACKED: the packed bits, a QNumber built in place (a small
    // pattern then needs no allocation).
    alignas(QNumber) unsigned char packed[sizeof(QNumber)];
  } v_;
  QNumber& pk() { return *std::launder(reinterpret_cast<QNumber*>(v_.packed)); }
  const QNumber& pk() const { return *std::launder(reinterpret_cast<const QNumber*>(v_.packed)); }
};

// IEEE comparisons: false when a NaN is involved; -0 equals +0.
bool operator<(const IEEEFloat& a, const IEEEFloat& b);
bool operator<=(const IEEEFloat& a, const IEEEFloat& b);
bool operator==(const IEEEFloat& a, const IEEEFloat& b);
// -1 less, 1 greater, 0 equal, -2 unordered.
int ieee_cmp(const IEEEFloat& a, const IEEEFloat& b);
// x rounded to an integral value with its own mode, in its format.
IEEEFloat round(const IEEEFloat& x);

} // namespace qrx
