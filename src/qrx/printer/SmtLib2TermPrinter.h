// The SMT-LIB 2 printer the rest of the solver uses: documents whose
// compound subterms become define-fun commands (or let bindings), terms
// with annotations, lists of terms sharing one set of declarations and
// definitions, and assertions written one by one into an API trace where a
// definition written once serves every later assertion:
//
//   qrx::SmtLib2TermPrinter p(&tm, &config.printer, "QF_LIA", "", true, nullptr);
//   p.print_formula(out, f);        // (define-fun .def_12 () Int (+ x 1)) ... (assert .def_13)
//   p.print_terms(out, {f, g});     // each term under its label; ends with (assert true)
//   p.apitracer_print_term(out, f, ":interpolation-group .g1");
#pragma once

#include "qrx/printer/SmtLibTermPrinter.h"

#include <string>
#include <utility>
#include <vector>

namespace qrx {

class SmtLib2TermPrinter : public SmtLibTermPrinter {
public:
  using Annotations = hsh::HashMap<const Term_*, std::vector<std::pair<std::string, std::string>>>;

  // annotations is borrowed and may be null.
  SmtLib2TermPrinter(TermManager* manager, const Configuration::Printer* config,
                     const std::string& logic, const std::string& status, bool use_defines,
                     const Annotations* annotations);

  // One asserted term of an API trace, with an annotation text (or "").
  void apitracer_print_term(std::ostream& out, const Term_* t, const std::string& annotation);
  // One document for several terms, each defined under its label.
  void print_terms(std::ostream& out, const std::vector<const Term_*>& terms);
  // "(x Int) (y Real)": the parameters of a definition over free variables.
  void print_free_variable_list(std::ostream& out, const Term_* t,
                                const std::vector<const Symbol*>& free_vars);
  void get_define_label(const Term_* t, std::string& label) override;
  void print_label_application(std::ostream& out, const std::string& label, const Term_* t,
                               const std::vector<const Symbol*>& free_vars) override;
  void print_term_and_children(std::ostream& out, const Term_* t,
                               const std::vector<std::string>& children) override;
  void print_define_section_start(std::ostream& out) override;
  void print_define_start(std::ostream& out, const std::string& label, const Term_* t) override;
  void print_define_end(std::ostream& out, const Term_* t) override;
  void print_end(std::ostream& out) override;
  void print_formula_term(std::ostream& out, const std::string& root, const Term_* t) override;

private:
  bool define_mode() const { return use_defines_ && (!term_only_ || tracer_mode_); }
  bool framed() const { return !term_only_ || tracer_mode_; }

  bool use_defines_;
  bool tracer_mode_ = false;
  std::string annotation_;
  TextMap trace_texts_;
  const Annotations* annotations_;
};

} // namespace qrx
