// The base of the term printers. A printer turns a term of a term manager
// into text whose concrete syntax a subclass supplies; the base finds the
// symbols and sorts a document must declare, walks the term's graph once in
// post-order (without recursion, so terms of any depth print) so that a
// subterm shared by several parents is written once and referred to
// afterwards, and fixes the order of the pieces of a document:
//
//   qrx::SmtLib2TermPrinter p(&tm, &config.printer, "QF_LIA", "", true, nullptr);
//   p.print_formula(out, f);   // header, declarations, definitions, (assert ...)
//   p.print_term(out, f, false);
//
// Printers are short-lived: made on the stack for one job. Every failure is
// a TermPrinter::error; what was written before it stays in the stream.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qrx {

class TermPrinter {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  // The order of the declaration sets: symbols by identifier; sorts without
  // components before composite ones, basic sorts by identifier, composite
  // ones by number of components and then component by component.
  struct sym_ty_lt {
    bool operator()(const Symbol* a, const Symbol* b) const { return a->get_id() < b->get_id(); }
    bool operator()(const Type* a, const Type* b) const;
  };
  using SymbolSet = std::set<const Symbol*, sym_ty_lt>;
  using TypeSet = std::set<const Type*, sym_ty_lt>;
  // For every subterm already processed, the text its parents refer to it by.
  using TextMap = hsh::HashMap<const Term_*, std::string>;

  // Neither pointer is owned; config may be null (built-in defaults).
  TermPrinter(TermManager* manager, const Configuration::Printer* config);
  virtual ~TermPrinter() = default;
  TermPrinter(const TermPrinter&) = delete;
  TermPrinter& operator=(const TermPrinter&) = delete;

  // The term alone, without declarations or document frame; newlines
  // selects line breaks after definitions.
  void print_term(std::ostream& out, const Term_* t, bool newlines) {
    print_single_term(out, t, newlines);
  }
  // A complete document that declares what the term needs and asserts it.
  void print_formula(std::ostream& out, const Term_* t);

  // Adds the symbols of every subterm of t (interpreted ones included) and
  // the sorts they need to the two sets; never clears them.
  static void collect_symbols_and_types(TermManager* manager, const Term_* t, SymbolSet& symbols,
                                        TypeSet& types);

protected:
  virtual void print_type_declaration(std::ostream& out, const Type* t) = 0;
  virtual void print_symbol_declaration(std::ostream& out, const Symbol* s) = 0;
  virtual void print_single_term(std::ostream& out, const Term_* t, bool newlines) = 0;
  // The label under which t is defined, or "" when t is written inline.
  virtual void get_define_label(const Term_* t, std::string& label) = 0;
  virtual void print_label_application(std::ostream& out, const std::string& label, const Term_* t,
                                       const std::vector<const Symbol*>& free_vars) = 0;
  virtual void print_term_and_children(std::ostream& out, const Term_* t,
                                       const std::vector<std::string>& children) = 0;
  virtual void print_define_section_start(std::ostream&) {}
  virtual void print_define_section_end(std::ostream&) {}
  virtual void print_define_start(std::ostream& out, const std::string& label, const Term_* t) = 0;
  virtual void print_define_end(std::ostream& out, const Term_* t) = 0;
  virtual void print_start(std::ostream&) {}
  virtual void print_end(std::ostream&) {}
  virtual void print_formula_term(std::ostream& out, const std::string& root, const Term_* t) = 0;

  // The start of a document: print_start, the sort and the symbol
  // declarations in set order, print_define_section_start.
  void print_document_start(std::ostream& out, const SymbolSet& symbols, const TypeSet& types);
  // The same with the symbols declared in the order given.
  void print_document_start(std::ostream& out, const std::vector<const Symbol*>& symbols,
                            const TypeSet& types);
  // Writes the definitions of the subterms of t not yet in texts and
  // answers the text by which t is referred to.
  std::string do_print_term(std::ostream& out, const Term_* t, TextMap& texts);
  // The bound variables free in t, in the manager's order (empty when none).
  const std::vector<const Symbol*>& free_variables(const Term_* t) const;

  TermManager* manager_;                             // borrowed
  const Configuration::Printer* config_;             // borrowed; may be null
  TermManager::FreeVariableMap free_var_map_;        // replaced by every do_print_term
  TermManager::FreeVariableSetMap free_var_set_map_; // filled only while print_atom runs

private:
  // Stores the text of one term whose children all have theirs.
  void visit(std::ostream& out, const Term_* t, TextMap& texts);

  std::vector<bool> marks_;            // two bits per term identifier, clear between walks
  std::vector<std::string> children_;  // texts of the current term's children
  std::ostringstream scratch_;         // the text of the current term
  std::vector<const Symbol*> no_vars_; // the empty free-variable list
};

} // namespace qrx
