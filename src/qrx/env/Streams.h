// Standard streams over a caller's C `FILE`, and one input stream that reads
// several sources one after the other as a single text.
//
//   qrx::file_ostream out(stdout);   // written in blocks of 1024 characters
//   out << "(check-sat)\n";          // reaches stdout when full, flushed or gone
//   qrx::file_istream in(file);      // reads file's descriptor directly
//   qrx::multi_istream all;
//   std::istringstream head("(("), tail("))");
//   all.add(head); all.add(in); all.add(tail);   // "((" file "))"
//
// None of them opens or closes a file: the `FILE` and its descriptor belong
// to the caller and outlive the stream. A read error of a file (other than an
// interruption by a signal, which is retried) is raised as
// file_inbuf::error; the input streams let it through rather than taking it
// for the end of the text.
#pragma once

#include "qrx/infrastructure/FileBuf.h"

#include <cstddef>
#include <cstdio>
#include <istream>
#include <ostream>
#include <streambuf>
#include <vector>

namespace qrx {

class file_ostream : public std::ostream {
public:
  explicit file_ostream(FILE* file);
  // Destroying the buffer writes and flushes what is pending.
  ~file_ostream() override = default;

private:
  file_outbuf buf_;
};

// The streams below let an exception of their buffer through (badbit is in
// their exception mask), so a read error is never taken for the end of input.
class file_istream : public std::istream {
public:
  explicit file_istream(FILE* file);

private:
  file_inbuf buf_;
};

// Delivers the characters of its sources in the order they were added; the
// get area holds the one character delivered last.
class multi_inbuf : public std::streambuf {
public:
  multi_inbuf();
  multi_inbuf(const multi_inbuf&) = delete;
  multi_inbuf& operator=(const multi_inbuf&) = delete;
  // Appends a source (not owned); the first one added becomes the current one.
  void add(std::streambuf* source);

protected:
  int_type underflow() override;

private:
  std::vector<std::streambuf*> sources_;
  std::size_t current_ = 0;
  char last_ = 0;
};

class multi_istream : public std::istream {
public:
  multi_istream();
  // Appends in's buffer as the next source; in's buffer must outlive this
  // stream. Sources are added before reading starts.
  void add(std::istream& in);

private:
  multi_inbuf buf_;
};

} // namespace qrx
