// Software IEEE 754 binary32 and binary64 arithmetic on raw bit patterns,
// independent of the host's floating-point unit and its modes.
//
//   std::uint32_t one = 0x3F800000;
//   std::uint32_t r = qrx::swflt::float32_add(one, 0x33800000, 2); // 0x3F800001
//   qrx::swflt::float_exception_flags = 0;                         // callers reset
//
// Every rounding operation takes a rounding code (low 8 bits count): 0 to
// nearest even, 1 down, 2 up, 3 toward zero; any other code rounds away from
// zero. Every non-NaN result is the correctly rounded IEEE result with
// gradual underflow. Invalid operations give the NaN 0xFF800001 /
// 0xFFF0000000000001 (which itself counts as signaling). Exceptions are ORed
// into float_exception_flags (0x01 invalid, 0x04 division by zero, 0x08
// overflow, 0x10 underflow, 0x20 inexact), never cleared here. The flag
// byte is process-wide: one thread at a time.
#pragma once

#include <cstdint>

namespace qrx::swflt {

using float32 = std::uint32_t;
using float64 = std::uint64_t;

enum : std::int8_t {
  float_flag_invalid = 0x01,
  float_flag_divbyzero = 0x04,
  float_flag_overflow = 0x08,
  float_flag_underflow = 0x10,
  float_flag_inexact = 0x20,
};

// The accumulated exception flags of the calling thread, like the flags of
// a floating-point unit.
extern thread_local std::int8_t float_exception_flags;
// Tininess detection: 0 after rounding (always in force), 1 before.
inline constexpr std::int8_t float_detect_tininess = 0;

void float_raise(std::int8_t flags);

int float32_is_nan(float32 a);
int float64_is_nan(float64 a);
int float32_is_signaling_nan(float32 a);
int float64_is_signaling_nan(float64 a);

float64 float32_to_float64(float32 a);
float32 float64_to_float32(float64 a, int code);
float32 float32_round_to_int(float32 a, std::int8_t code);
float64 float64_round_to_int(float64 a, std::int8_t code);

float32 float32_add(float32 a, float32 b, int code);
float32 float32_sub(float32 a, float32 b, int code);
float32 float32_mul(float32 a, float32 b, int code);
float32 float32_div(float32 a, float32 b, int code);
float32 float32_rem(float32 a, float32 b, int code);
float32 float32_sqrt(float32 a, int code);
float64 float64_add(float64 a, float64 b, int code);
float64 float64_sub(float64 a, float64 b, int code);
float64 float64_mul(float64 a, float64 b, int code);
float64 float64_div(float64 a, float64 b, int code);
float64 float64_rem(float64 a, float64 b, int code);
float64 float64_sqrt(float64 a, int code);

// Comparisons answer 0 when a NaN is involved; -0 equals +0. eq and the
// _quiet forms raise invalid only for a signaling NaN, the others for any.
int float32_eq(float32 a, float32 b);
int float32_le(float32 a, float32 b);
int float32_lt(float32 a, float32 b);
int float32_eq_signaling(float32 a, float32 b);
int float32_le_quiet(float32 a, float32 b);
int float32_lt_quiet(float32 a, float32 b);
int float64_eq(float64 a, float64 b);
int float64_le(float64 a, float64 b);
int float64_lt(float64 a, float64 b);
int float64_eq_signaling(float64 a, float64 b);
int float64_le_quiet(float64 a, float64 b);
int float64_lt_quiet(float64 a, float64 b);

// 0xFF800001 / 0xFFF0000000000001, and positive infinity.
float32 float32_make_nan();
float64 float64_make_nan();
float32 float32_make_inf();
float64 float64_make_inf();
float32 float32_negate(float32 a);
float64 float64_negate(float64 a);
int float32_sign(float32 a);
int float64_sign(float64 a);
float32 float32_set_sign(float32 a, std::int8_t negative);
float64 float64_set_sign(float64 a, std::int8_t negative);
int float32_is_inf(float32 a);
int float64_is_inf(float64 a);
int float32_is_zero(float32 a);
int float64_is_zero(float64 a);
int float32_is_subnormal(float32 a);
int float64_is_subnormal(float64 a);

} // namespace qrx::swflt
