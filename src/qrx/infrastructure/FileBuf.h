// The solver's stream buffers over C streams, so that a std::istream or
// std::ostream built on one can be told apart from the standard library's
// streams and asked whether it is a terminal (is_terminal, os.h).
//
//   qrx::file_outbuf buf(stdout);
//   std::ostream out(&buf);
//   out << "text";               // written to stdout, flushed on out.flush()
//
// The buffers do not own their C stream.
#pragma once

#include <cstdio>
#include <streambuf>

namespace qrx {

// Reads characters from a C stream, one at a time.
class file_inbuf : public std::streambuf {
public:
  explicit file_inbuf(FILE* f) : file_(f) {}
  FILE* file() const { return file_; }

protected:
  int_type underflow() override;

private:
  FILE* file_; // the C stream read from; not owned
  char ch_;    // the one buffered character
};

// Writes characters to a C stream and flushes it on synchronisation.
class file_outbuf : public std::streambuf {
public:
  explicit file_outbuf(FILE* f) : file_(f) {}
  FILE* file() const { return file_; }

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

private:
  FILE* file_; // the C stream written to; not owned
};

} // namespace qrx
