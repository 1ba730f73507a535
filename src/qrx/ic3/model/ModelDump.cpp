// The model written as SMT-LIB 2 with the annotations of transition systems:
// init, trans, the first property and each state variable's next-state name.
#include "qrx/ic3/model/ModelManager.h"

#include "qrx/printer/SmtLib2TermPrinter.h"

#include <fstream>
#include <iostream>

namespace qrx::ic3 {

bool ModelManager::dump_smt2(const std::string& filename) {
  // The text names property 0 as the property to check: without one there is
  // nothing to write.
  if (properties_.empty()) return false;
  std::ofstream file;
  if (filename != "-") {
    file.open(filename, std::ios::out | std::ios::trunc);
    if (!file) return false;
  }
  std::ostream& out = filename == "-" ? std::cout : file;

  SmtLib2TermPrinter::Annotations annotations;
  std::vector<const Term_*> terms;
  auto annotate = [&](const Term_* t, const std::string& key, const std::string& value) {
    terms.push_back(t);
    annotations[t].emplace_back(key, value);
  };
  SmtLib2TermPrinter printer(tm_, nullptr, "", "", true, &annotations);
  annotate(init_, "init", "true");
  annotate(trans_, "trans", "true");
  annotate(properties_[0].term, "invar-property", "0");
  for (const Term_* v : statevars_)
    annotate(v, "next", printer.to_smtlib(next(v)->get_symbol()));
  printer.print_terms(out, terms);
  return true;
}

} // namespace qrx::ic3
