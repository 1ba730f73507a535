// Stream buffers over C streams: reads go through getc, writes through the C
// stream's own buffer, which sync flushes.
#include "qrx/infrastructure/FileBuf.h"

namespace qrx {

file_inbuf::int_type file_inbuf::underflow() {
  const int c = std::getc(file_);
  if (c == EOF) return traits_type::eof();
  ch_ = static_cast<char>(c);
  setg(&ch_, &ch_, &ch_ + 1);
  return traits_type::to_int_type(ch_);
}

file_outbuf::int_type file_outbuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
}

std::streamsize file_outbuf::xsputn(const char* s, std::streamsize n) {
  return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), file_));
}

int file_outbuf::sync() {
  return std::fflush(file_) == 0 ? 0 : -1;
}

} // namespace qrx
