// The API tracer that writes the calls made on an environment as a C
// program against the solver's C API: compiled against quorix.h, the
// library and GMP and run, the program repeats every call in order, prints
// the result of each check, each model value and each unsat core or set of
// unsat assumptions asked for ("(error)" when the call failed), and asserts
// that every other call succeeded.
//
//   std::ofstream out("trace.c");
//   {
//     qrx::CApiTracer tracer(&config, &tm, &out, false);  // header, start of main
//     tracer.trace_assert_formula(f);                     // qrx_term t7 = ...; qrx_assert_formula
//     tracer.trace_check();                               // status = qrx_solve(env); ...
//   }                                                     // footer: frees and returns
//
// Types, symbols and terms become variables of main (tp<n>, d<id>, t<id>),
// each written once for the tracer's lifetime. Names in the program are C
// string literals with every character C needs escaped.
#pragma once

#include "qrx/env/ApiTracer.h"
#include "qrx/infrastructure/ConfigurationSetter.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

// The text of a C string literal's contents: backslash, double quote,
// newline and tab escaped, every other control character in octal.
std::string c_string_escape(const std::string& text);

// Writes the settings of a configuration as qrx_set_option lines (or, in
// SMT-LIB form, as set-option :config lines), leaving out the options of
// the API trace itself.
class TraceConfigPrinter : public ConfigurationSetter::ConfigEntryPrinter {
public:
  explicit TraceConfigPrinter(std::string indent, bool smtlib = false)
      : indent_(std::move(indent)), smtlib_(smtlib) {}
  void print_bool(std::ostream& out, const std::string& key, bool value) const override;
  void print_int(std::ostream& out, const std::string& key, int value) const override;
  void print_unsigned(std::ostream& out, const std::string& key, unsigned int value) const override;
  void print_double(std::ostream& out, const std::string& key, double value) const override;
  void print_string(std::ostream& out, const std::string& key,
                    const std::string& value) const override;

private:
  void line(std::ostream& out, const std::string& key, const std::string& value) const;
  std::string indent_;
  bool smtlib_;
};

class CApiTracer : public ApiTracer {
public:
  CApiTracer(const Configuration* config, TermManager* tm, std::ostream* out, bool dump_config);
  ~CApiTracer() override;

  void trace_type_declaration(const Type* t) override;
  void trace_symbol_declaration(const Symbol* s) override;
  void trace_push_backtrack_point() override;
  void trace_pop_backtrack_point() override;
  void trace_assert_formula(const Term_* f) override;
  void trace_check() override;
  void trace_check_allsat(const std::vector<const Term_*>& important) override;
  void trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) override;
  void trace_reset_assertions() override;
  void trace_new_interpolation_group() override;
  void trace_set_interpolation_group(int group) override;
  void trace_get_interpolant(const std::vector<int>& groups) override;
  void trace_get_unsat_core() override;
  void trace_get_unsat_assumptions() override;
  void trace_get_model() override;
  void trace_get_model_value(const Term_* t) override;

  // The header's include lines and the statement that makes the environment.
  static std::string do_get_quorix_include();
  static std::string do_get_make_env();

protected:
  // A tracer of a richer environment: its header includes include and
  // makes the environment with make_env.
  CApiTracer(const Configuration* config, TermManager* tm, std::ostream* out, bool dump_config,
             const std::string& include, const std::string& make_env);

  void print_header(const Configuration* config, const std::string& include,
                    const std::string& make_env);
  void print_footer();
  // The variable name of a type; the declarations of it and of its
  // components not yet named are appended to the pending lines.
  const std::string& do_get_type(const Type* t);
  // Writes the statements that build t and its subterms not yet defined;
  // answers t's variable name.
  std::string do_print_formula(const Term_* t);
  void write_pending();

private:
  // The constructor call of a symbol, left open when it takes arguments;
  // may add pre-lines and pending type lines.
  std::string do_get_str(const Symbol* s);
  // The same for the operators with numbers of their own (indices, widths,
  // a modulus) or an array's type; "" for the other tags.
  std::string indexed_maker(const Symbol* s, int tag);
  std::string declaration_line(const Symbol* s, const std::string& type_name) const;

  std::vector<const Term_*> stack_;
  std::vector<std::string> pre_lines_;
  std::vector<std::pair<const Term_*, std::string>> definitions_;
  hsh::HashSet<const Symbol*> declared_;
  hsh::HashMap<const Type*, std::string> type_names_;
  int next_type_ = 1;
  std::vector<std::string> pending_;
  hsh::HashSet<const Term_*> defined_;
  std::ostringstream scratch_;
};

} // namespace qrx
