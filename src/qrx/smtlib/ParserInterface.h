// The interface of the SMT-LIB readers: a reader turns one text into one
// term of its term manager and remembers the logic and status the text
// declares. Every input error of a reader, and of the term builder it uses,
// is thrown as ParserInterface::error.
//
//   try {
//     const qrx::Term_* f = reader.parse(in);
//   } catch (const qrx::ParserInterface::error& e) {
//     std::cerr << e.what();
//   }
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/terms/TermBank.h"

#include <iosfwd>
#include <string>

namespace qrx {

class ParserInterface {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  virtual ~ParserInterface() = default;
  // The whole input read into one formula.
  virtual const Term_* parse(std::istream& in) = 0;
  // The logic the input names ("" when none).
  virtual std::string get_logic() = 0;
  // The status the input declares.
  virtual int get_status() = 0;
};

} // namespace qrx
