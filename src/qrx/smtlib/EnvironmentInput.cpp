// The environment's SMT-LIB 2 input: terms and scripts read by a reader
// over the environment's term manager. It lives with the readers, which
// stand above the environment.
#include "qrx/env/Environment.h"
#include "qrx/env/Streams.h"
#include "qrx/smtlib/SmtLib2Parser.h"

#include <sstream>

namespace qrx {

const Term_* Environment::from_smt2(const char* text) {
  return from_smt2(std::string(text));
}

const Term_* Environment::from_smt2(const std::string& text) {
  std::istringstream in(text);
  return from_smt2(in);
}

const Term_* Environment::from_smt2(std::istream& in) {
  std::istringstream head("(.internal-parse-terms (");
  std::istringstream tail("))");
  multi_istream all;
  all.add(head);
  all.add(in);
  all.add(tail);
  SmtLib2Parser reader(get_term_manager(), false, &config_);
  return reader.parse(all);
}

const Term_* Environment::from_smt2_script(std::istream& in) {
  SmtLib2Parser reader(get_term_manager(), false, &config_);
  return reader.parse(in);
}

void Environment::from_smt2_script(std::istream& in, std::vector<const Term_*>& terms,
                                   std::vector<Annotation>& annotations) {
  SmtLib2Parser reader(get_term_manager(), true, &config_);
  reader.parse(in);
  std::vector<const Term_*> annotated;
  reader.get_annotated_terms(annotated);
  terms.clear();
  annotations.clear();
  for (const Term_* t : annotated) {
    for (const auto& [key, value] : *reader.get_annotations(t)) {
      terms.push_back(t);
      annotations.emplace_back(key.substr(1), value);
    }
  }
}

} // namespace qrx
