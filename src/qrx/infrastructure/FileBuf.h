// The solver's stream buffers over a caller's C `FILE`, so that a std::istream
// or std::ostream built on one can be told apart from the standard library's
// streams and asked whether it is a terminal (is_terminal, os.h).
//
//   qrx::file_outbuf buf(stdout);
//   std::ostream out(&buf);
//   out << "text";      // reaches stdout when 1024 characters are pending,
//                       // on out.flush() or when buf is destroyed
//
// The buffers neither open nor close their `FILE`. A read error (other than
// an interruption by a signal, which is retried) is raised as
// file_inbuf::error rather than taken for the end of the text.
#pragma once

#include "qrx/infrastructure/Exception.h"

#include <cstddef>
#include <cstdio>
#include <streambuf>
#include <string>

namespace qrx {

// Writes to a `FILE` in blocks: nothing is written until 1024 characters are
// pending, the buffer is synchronised or it is destroyed.
class file_outbuf : public std::streambuf {
public:
  explicit file_outbuf(FILE* file);
  FILE* file() const { return file_; }
  ~file_outbuf() override;
  file_outbuf(const file_outbuf&) = delete;
  file_outbuf& operator=(const file_outbuf&) = delete;

protected:
  int sync() override;
  int_type overflow(int_type c) override;

private:
  FILE* file_;
  char* buffer_;
  std::size_t size_;
};

// Reads a `FILE` through its descriptor, up to 1024 bytes at a time, bypassing
// the `FILE`'s own buffer; a `FILE` without descriptor is read one character
// at a time with fgetc.
class file_inbuf : public std::streambuf {
public:
  struct error : Exception {
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  explicit file_inbuf(FILE* file);
  FILE* file() const { return file_; }
  file_inbuf(const file_inbuf&) = delete;
  file_inbuf& operator=(const file_inbuf&) = delete;

protected:
  int_type underflow() override;

private:
  static constexpr std::size_t buffer_size = 1024;
  FILE* file_;
  char buffer_[buffer_size];
  std::size_t size_ = buffer_size;
};

} // namespace qrx
