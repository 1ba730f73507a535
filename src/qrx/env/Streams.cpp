#include "qrx/env/Streams.h"

namespace qrx {

file_ostream::file_ostream(FILE* file) : std::ostream(nullptr), buf_(file) {
  rdbuf(&buf_);
}

file_istream::file_istream(FILE* file) : std::istream(nullptr), buf_(file) {
  rdbuf(&buf_);
  exceptions(std::ios_base::badbit);
}

// Empty, with nothing to put back before the first character.
multi_inbuf::multi_inbuf() {
  setg(&last_, &last_, &last_);
}

void multi_inbuf::add(std::streambuf* source) {
  sources_.push_back(source);
}

multi_inbuf::int_type multi_inbuf::underflow() {
  while (current_ < sources_.size()) {
    std::streambuf* b = sources_[current_];
    // sbumpc takes the current character and advances past it, refilling
    // through b's underflow (or its uflow when it keeps no get area).
    const int_type c = b->sbumpc();
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      ++current_;
      continue;
    }
    // Refill b at once if its get area has just run out. A read error here
    // is left for the next request, which reads again and raises it then, so
    // that the character taken is still delivered.
    try {
      b->sgetc();
    } catch (...) {
    }
    last_ = traits_type::to_char_type(c);
    setg(&last_, &last_, &last_ + 1);
    return traits_type::to_int_type(last_);
  }
  return traits_type::eof();
}

multi_istream::multi_istream() : std::istream(nullptr) {
  rdbuf(&buf_);
  exceptions(std::ios_base::badbit);
}

void multi_istream::add(std::istream& in) {
  buf_.add(in.rdbuf());
}

} // namespace qrx
