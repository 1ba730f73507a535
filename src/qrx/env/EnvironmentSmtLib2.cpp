// The environment's SMT-LIB 2 output: a term alone or a whole script, each
// through a printer made for the one call from the printer settings.
#include "qrx/env/Environment.h"
#include "qrx/printer/SmtLib2TermPrinter.h"

#include <sstream>

namespace qrx {

std::ostream& operator<<(std::ostream& out, const Environment::outsmt2term& p) {
  SmtLib2TermPrinter printer(p.env->get_term_manager(), &p.env->get_config().printer, "", "", true,
                             nullptr);
  printer.print_atom(out, p.term, true);
  return out;
}

std::ostream& operator<<(std::ostream& out, const Environment::outsmt2script& p) {
  SmtLib2TermPrinter printer(p.env->get_term_manager(), &p.env->get_config().printer, p.logic, "",
                             p.use_defines, nullptr);
  printer.print_formula(out, p.formula);
  out.flush();
  return out;
}

std::string Environment::to_smt2_string(const Term_* t) const {
  std::ostringstream out;
  out << outsmt2term{this, t};
  return out.str();
}

} // namespace qrx
