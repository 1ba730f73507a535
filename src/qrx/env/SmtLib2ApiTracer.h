// The API tracer that writes the calls made on an environment as an
// SMT-LIB 2 script. With global declarations every subterm of a traced
// formula becomes a named definition once and commands name formulas by
// their labels; with scoped declarations formulas are written whole and
// the record of what is declared follows push, pop and reset as the
// script's reader does:
//
//   qrx::SmtLib2ApiTracer tracer(&config, &tm, &out, true, false);
//   tracer.trace_assert_formula(f);   // (declare-fun ...) (define-fun .7 () Bool ...) (assert .7)
//   tracer.trace_check();             // (check-sat)
#pragma once

#include "qrx/env/ApiTracer.h"
#include "qrx/printer/SmtLib2TermPrinter.h"

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class SmtLib2ApiTracer : public ApiTracer {
public:
  // config is required: the label prefix and the printer settings come from it.
  SmtLib2ApiTracer(const Configuration* config, TermManager* tm, std::ostream* out,
                   bool global_decls, bool dump_config);

  void trace_type_declaration(const Type* t) override;
  void trace_symbol_declaration(const Symbol* s) override;
  void trace_push_backtrack_point() override;
  void trace_pop_backtrack_point() override;
  void trace_assert_formula(const Term_* f) override;
  void trace_check() override;
  void trace_check_allsat(const std::vector<const Term_*>& terms) override;
  void trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) override;
  void trace_reset_assertions() override;
  void trace_new_interpolation_group() override {}
  void trace_set_interpolation_group(int group) override;
  void trace_get_interpolant(const std::vector<int>& groups) override;
  void trace_get_unsat_core() override;
  void trace_get_unsat_assumptions() override;
  void trace_get_model() override;
  void trace_get_model_value(const Term_* t) override;

protected:
  void do_print_config(const Configuration* config);
  // Declares the sorts and symbols of t not yet declared.
  void do_print_new_declarations(const Term_* t);
  void find_symbols_and_types_to_declare(const Term_* t, TermPrinter::SymbolSet& symbols,
                                         TermPrinter::TypeSet& types);
  void collect_types_to_declare(const Type* t, TermPrinter::TypeSet& types);
  // Global mode: the definitions of t and of its subterms not yet defined.
  void do_print_formula(const Term_* t);
  std::ostream& outlabel(const Term_* t, std::ostream* out = nullptr);
  // t's label (global mode) or its whole text.
  std::string term_text(const Term_* t);
  SmtLib2TermPrinter& printer() { return printer_; }

private:
  // Forgets the scope entries above marker position keep of both stacks.
  void drop_scopes(std::size_t keep_symbols, std::size_t keep_types);

  SmtLib2TermPrinter printer_;
  TermPrinter::SymbolSet declared_symbols_;
  TermPrinter::TypeSet declared_types_;
  std::vector<const Symbol*> symbol_scopes_; // null marks a push
  std::vector<const Type*> type_scopes_;     // null marks a push
  TermPrinter::SymbolSet symbols_to_declare_;
  TermPrinter::TypeSet types_to_declare_;
  int group_ = -1;
  bool global_;
  hsh::HashSet<const Term_*> defined_;
  std::vector<const Term_*> stack_;
  std::ostringstream scratch_;
  std::vector<std::pair<const Term_*, std::string>> definitions_;
  std::vector<bool> marks_;
  std::string prefix_;
};

// An interpolation query as an SMT-LIB 2 script written by the tracer
// under the default settings: the formulas of a in interpolation group 1,
// those of b in group 2, a check and the request of group 1's interpolant.
// Every environment installs it as the interval interpolator's query
// printer.
void print_interpolation_query(std::ostream& out, TermManager* tm,
                               const std::vector<const Term_*>& a,
                               const std::vector<const Term_*>& b);

} // namespace qrx
