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

void Environment::to_smt2_script(std::ostream& out, const std::vector<const Term_*>& terms,
                                 const std::vector<Annotation>& annotations) const {
  if (terms.size() != annotations.size())
    throw error("terms and annotations must have the same size");
  SmtLib2TermPrinter::Annotations map;
  for (std::size_t i = 0; i < terms.size(); ++i)
    map[terms[i]].push_back(annotations[i]);
  SmtLib2TermPrinter printer(get_term_manager(), &get_config().printer, "", "", true, &map);
  printer.print_terms(out, terms);
}

std::string Environment::to_smt2(const Type* type) const {
  SmtLib2TermPrinter printer(get_term_manager(), &get_config().printer, "", "", true, nullptr);
  return printer.to_smtlib(type);
}

std::string Environment::to_smt2(const Symbol* symbol) const {
  SmtLib2TermPrinter printer(get_term_manager(), &get_config().printer, "", "", true, nullptr);
  return printer.to_smtlib(symbol);
}

} // namespace qrx
