// How the SMT-LIB scanners fill their buffers from an input stream: what
// the stream has ready, waiting for at most one character.
#pragma once

#include <istream>

namespace qrx {

// Takes at most max characters into buf without waiting for more than
// one; 0 at the end of the input.
inline int read_available(std::istream& in, char* buf, int max) {
  int got = 0;
  while (got < max) {
    std::streamsize n = in.readsome(buf + got, max - got);
    if (n > 0 || in.eof()) return got + static_cast<int>(n);
    int c = in.get();
    if (in.fail() || in.bad()) return got;
    buf[got++] = static_cast<char>(c);
  }
  return got;
}

} // namespace qrx
