// Stream buffers over C files: output in blocks of 1024 characters, input
// through the file's descriptor (or fgetc for a FILE without one).
#include "qrx/infrastructure/FileBuf.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qrx {

file_outbuf::file_outbuf(FILE* file) : file_(file), buffer_(new char[1024]), size_(1024) {
  setp(buffer_, buffer_ + size_);
}

file_outbuf::~file_outbuf() {
  sync(); // a write failure cannot be reported from here
  delete[] buffer_;
}

int file_outbuf::sync() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  if (pending == 0) return 0;
  // Without a file nothing can be written: the characters stay pending.
  if (file_ == nullptr || std::fwrite(pbase(), 1, pending, file_) < pending) return -1;
  // The characters now belong to the FILE: they leave the buffer whether or
  // not the FILE manages to pass them on, and a failure there is reported.
  setp(buffer_, buffer_ + size_);
  return std::fflush(file_) == 0 ? 0 : -1;
}

file_outbuf::int_type file_outbuf::overflow(int_type c) {
  if (sync() != 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

file_inbuf::file_inbuf(FILE* file) : file_(file) {
  setg(buffer_, buffer_, buffer_);
}

file_inbuf::int_type file_inbuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (file_ == nullptr) return traits_type::eof();
  const int fd = fileno(file_);
  if (fd == -1) {
    int c;
    // An interrupted fgetc leaves the error indicator set with EINTR: clear it
    // and read again, as for a descriptor.
    while ((c = std::fgetc(file_)) == EOF && std::ferror(file_)) {
      if (errno != EINTR) throw error("read error: ") << std::strerror(errno);
      std::clearerr(file_);
    }
    if (c == EOF) return traits_type::eof();
    buffer_[0] = static_cast<char>(c);
    setg(buffer_, buffer_, buffer_ + 1);
  } else {
    ssize_t n;
    // A read interrupted by a signal has read nothing: try again. Any other
    // error is no end of the text and must not be taken for one.
    while ((n = ::read(fd, buffer_, size_)) < 0) {
      if (errno != EINTR) throw error("read error: ") << std::strerror(errno);
    }
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
  }
  return traits_type::to_int_type(*gptr());
}

} // namespace qrx
