// How the SMT-LIB scanners fill their buffers from an input stream: what
// the stream has ready, waiting for at most one character, or for as many
// as the scanner asks when it is in the middle of a long token.
#pragma once

#include <climits>
#include <istream>

// The generated scanners rescan the token in progress from its start at
// every refill of their buffer. Without a limit of their own on a read, and
// with every read of a token longer than smtlib_long_token taking at least
// as many characters again as the token has so far, the refills of one long
// token grow geometrically and reading stays linear in the input. The macros
// are used inside the scanner's refill, where number_to_move is the length
// of the token in progress.
#define QRX_SMTLIB_READ_BUF_SIZE INT_MAX
#define QRX_SMTLIB_YY_INPUT(in, buf, result, max)                                                  \
  result = qrx::read_available(in, buf, static_cast<int>(max),                                     \
                               number_to_move >= qrx::smtlib_long_token ? number_to_move : 1)

namespace qrx {

inline constexpr int smtlib_long_token = 64;

// Takes at most max characters into buf: at least min of them (fewer only
// at the end of the input), and then what the stream has ready without
// waiting for more than one further character; 0 at the end of the input.
inline int read_available(std::istream& in, char* buf, int max, int min = 1) {
  int got = 0;
  while (got < max) {
    const std::streamsize n = in.readsome(buf + got, max - got);
    got += static_cast<int>(n);
    if (in.eof() || (n > 0 && got >= min)) return got;
    if (got >= max) return got;
    const int c = in.get();
    if (in.fail() || in.bad()) return got;
    buf[got++] = static_cast<char>(c);
  }
  return got;
}

} // namespace qrx
