// Fuzz target of the SMT-LIB 1 benchmark reader: the input (all of it, NUL
// bytes too) is read as a benchmark. A benchmark the reader refuses must be
// refused with the solver's exception; a benchmark it takes must print
// back as a benchmark that the reader takes again (names the printer has
// to rewrite, such as a-b, may make it another formula of the same shape).
#include "qrx/printer/SmtLibTermPrinter.h"
#include "qrx/smtlib/SmtLib1Parser.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qrx::TermManager tm;
  qrx::Configuration config;
  const qrx::Term_* f = nullptr;
  try {
    qrx::SmtLib1Parser reader(&tm);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    f = reader.parse(in);
  } catch (const qrx::Exception&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::ostringstream out;
  try {
    qrx::SmtLib1TermPrinter(&tm, &config.printer, "", "").print_formula(out, f);
  } catch (const qrx::Exception&) {
    // Terms without a version 1 text (for instance over sorts that only
    // a QF_AX benchmark names) are refused by the printer.
    return 0;
  }
  try {
    qrx::SmtLib1Parser again(&tm);
    std::istringstream in(out.str());
    again.parse(in);
  } catch (const qrx::Exception&) {
    std::abort();
  }
  return 0;
}
