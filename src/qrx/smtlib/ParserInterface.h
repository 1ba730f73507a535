// The interface of the SMT-LIB readers: a reader turns one text into one
// term of its term manager and remembers the logic and status the text
// declares. Every input error of a reader, and of the term builder it uses,
// is thrown as ParserInterface::error; an error met while a reader reads
// its input reaches the reader's caller as a located_error, its text ending
// with " (line: N)".
//
//   try {
//     const qrx::Term_* f = reader.parse(in);
//   } catch (const qrx::ParserInterface::error& e) {
//     std::cerr << e.what();
//   }
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace qrx {

// The readers accept bit-vectors up to max_bv_width (TermManager.h), which
// also bounds the total width of a floating-point format and the result of
// every bit-vector operation they read; a width of 0 or above it is refused
// with "bit-vector width out of range: <width>".

// The most parameters a declared sort may take ("sort arity out of range").
inline constexpr unsigned long max_sort_arity = 65536;

// A token of the input as a message quotes it: whole when short, else its
// first characters and "...", so that a message stays short whatever the
// input.
inline std::string shown_text(const std::string& text) {
  constexpr std::size_t shown = 32;
  return text.size() <= shown + 8 ? text : text.substr(0, shown) + "...";
}

class ParserInterface {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
  // An error of the input whose text already ends with its line,
  // " (line: N)".
  class located_error : public error {
  public:
    using error::error;
  };
  // An error whose text is complete without a line: passed on as it is.
  class unlocated_error : public located_error {
  public:
    using located_error::located_error;
  };

  // Runs read, then end whether read succeeds or fails. An error of read
  // reaches the caller as a located_error: one that has its line as it is,
  // any other qrx::Exception with " (line: " line() ")" appended.
  template <class Read, class Line, class End>
  static void read_located(Read&& read, Line&& line, End&& end) {
    try {
      read();
    } catch (const located_error&) {
      end();
      throw;
    } catch (const Exception& e) {
      located_error located(e.get_message());
      located << " (line: " << line() << ")";
      end();
      throw located;
    } catch (...) {
      end();
      throw;
    }
    end();
  }

  virtual ~ParserInterface() = default;
  // The whole input read into one formula.
  virtual const Term_* parse(std::istream& in) = 0;
  // The logic the input names ("" when none).
  virtual std::string get_logic() = 0;
  // The status the input declares.
  virtual int get_status() = 0;
};

} // namespace qrx
