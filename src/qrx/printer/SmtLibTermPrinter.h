// The SMT-LIB term printer of both language versions: version 1 (the
// benchmark format, :extrafuns declarations, let/flet bindings, operators
// indexed with brackets) and version 2 (declare-fun, let, indexed operators
// with "_"). It names symbols, sorts, user names and numerals of every sort
// in the configured number formats, writes documents whose compound
// subterms are bound once by let, and writes single atoms compactly:
//
//   qrx::SmtLibTermPrinter p(false, &tm, &config.printer, "QF_UF", "sat");
//   p.print_formula(out, f);     // (set-logic QF_UF) ... (assert (let ...))
//   p.print_atom(out, f, true);  // (let ((.def_7 (f x))) (and (= .def_7 1) ...))
//   p.to_smtlib(tm.get_bv_type(8));  // "(_ BitVec 8)"
#pragma once

#include "qrx/printer/TermPrinter.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qrx {

class SmtLibTermPrinter : public TermPrinter {
public:
  SmtLibTermPrinter(bool smtlib1, TermManager* manager, const Configuration::Printer* config,
                    const std::string& logic, const std::string& status);

  // The SMT-LIB texts of a symbol, a sort, a user name and a rational
  // number (the number is replaced by its absolute value).
  std::string to_smtlib(const Symbol* s);
  std::string to_smtlib(const Type* t);
  std::string to_smtlib(const std::string& name) const;
  std::string to_smtlib(QNumber& q) const;
  // "#b" and w binary digits; "#x" and w/4 lower-case hexadecimal digits.
  static std::string to_smtlib_bin(const QNumber& q, unsigned long w);
  static std::string to_smtlib_hex(const QNumber& q, unsigned long w);
  bool is_interpreted(const Symbol* s) const { return manager_->is_interpreted(s); }
  // Numbers the labels of definitions 1, 2, ... in the order they are first
  // written instead of by term identifier, and writes each equality's
  // arguments oldest first: the text then reads back to terms that write
  // the same text.
  void number_labels_in_order() { number_in_order_ = true; }

  // One term as compact text: arguments inline and, with share, the
  // subterms used several times bound by let.
  void print_atom(std::ostream& out, const Term_* t, bool share);

  void print_type_declaration(std::ostream& out, const Type* t) override;
  void print_symbol_declaration(std::ostream& out, const Symbol* s) override;
  void print_single_term(std::ostream& out, const Term_* t, bool newlines) override;
  void get_define_label(const Term_* t, std::string& label) override;
  void print_label_application(std::ostream& out, const std::string& label, const Term_* t,
                               const std::vector<const Symbol*>& free_vars) override;
  void print_term_and_children(std::ostream& out, const Term_* t,
                               const std::vector<std::string>& children) override;
  void print_define_section_start(std::ostream& out) override;
  void print_define_start(std::ostream& out, const std::string& label, const Term_* t) override;
  void print_define_end(std::ostream& out, const Term_* t) override;
  void print_start(std::ostream& out) override;
  void print_end(std::ostream& out) override;
  void print_formula_term(std::ostream& out, const std::string& root, const Term_* t) override;

protected:
  // Writes t in full, its arguments by their labels in texts when they
  // have one (without recursion: terms of any depth print).
  void do_print_atom(const Term_* t, std::ostream& out, TextMap& texts);
  // Whether argument i of t is an integer at a rational position (written
  // "(to_real ...)" in version 2).
  bool needs_to_real(const Term_* t, std::uint64_t i) const;
  // The label prefix before the identifier.
  std::string define_prefix() const;
  // The number in t's label: its identifier, or its place in the order of
  // labelling under number_labels_in_order.
  std::uint64_t label_number(const Term_* t);

  bool smtlib1_;
  std::string logic_;
  std::string status_;
  int open_lets_ = 0;
  hsh::HashMap<const Symbol*, std::string> symbol_names_;
  hsh::HashMap<int, std::string> tag_names_;
  hsh::HashMap<const Type*, std::string> type_names_;
  bool term_only_ = false;
  bool newlines_ = true;
  bool number_in_order_ = false;
  hsh::HashMap<const Term_*, std::uint64_t> label_numbers_;

private:
  std::string numeral_text(const Symbol* s, const QNumber& value);
  [[noreturn]] void unprintable(const Symbol* s) const;
};

// The version 1 printer of the C API's SMT-LIB 1 output and of debug dumps.
class SmtLib1TermPrinter : public SmtLibTermPrinter {
public:
  SmtLib1TermPrinter(TermManager* manager, const Configuration::Printer* config,
                     const std::string& logic, const std::string& status)
      : SmtLibTermPrinter(true, manager, config, logic, status) {}
};

} // namespace qrx
