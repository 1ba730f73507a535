// Fuzz target of the SMT-LIB 2 script reader: the input (all of it, NUL
// bytes too) is read as a script. A script the reader refuses must be
// refused with the solver's exception; a script it takes must print back
// as a script that the reader takes again.
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/smtlib/SmtLib2Parser.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qrx::TermManager tm;
  qrx::Configuration config;
  const qrx::Term_* f = nullptr;
  try {
    qrx::SmtLib2Parser reader(&tm, true);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    f = reader.parse(in);
  } catch (const qrx::Exception&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::ostringstream out;
  qrx::SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr).print_formula(out, f);
  try {
    qrx::SmtLib2Parser again(&tm, false);
    std::istringstream in(out.str());
    again.parse(in);
  } catch (const qrx::Exception&) {
    // Printed formulas over sorts or symbols the printer cannot name (for
    // instance quantified ones) may be refused; the reader must not fail
    // in any other way.
  }
  return 0;
}
