// The SMT-LIB 1 benchmark reader. The grammar (SmtLib1Grammar.y) reads one
// benchmark and hands its attributes, declarations and terms to the
// operations below; SmtLib1Parser keeps the benchmark's sort table, logic,
// status, assumptions and formula, declares its sorts and symbols in the
// term manager and builds its terms through an SMT-LIB 1 term builder.
//
//   qrx::SmtLib1Parser p(&tm);
//   std::istringstream in("(benchmark b :extrapreds ((p)) :formula (not p))");
//   const qrx::Term_* f = p.parse(in);  // the formula and every assumption, conjoined
//   p.get_status();                     // 0 unknown, 1 unsat, 2 sat
//
// Every input error is a ParserInterface::error whose text ends with
// " (line: N)" while a parse runs; the term manager's refusal of a
// declaration passes unchanged. What was declared before an error stays
// declared. One thread at a time.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/smtlib/ParserInterface.h"
#include "qrx/smtlib/ParserMemory.h"
#include "qrx/smtlib/SmtLibTermParser.h"
#include "qrx/terms/TermManager.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qrx {

class SmtLib1Parser : public ParserInterface {
public:
  using TermList = std::vector<const Term_*>;
  using SortList = std::vector<const Type*>;

  // config as for the SMT-LIB 2 reader.
  explicit SmtLib1Parser(TermManager* tm, const Configuration* config = nullptr);
  ~SmtLib1Parser() override;
  SmtLib1Parser(const SmtLib1Parser&) = delete;
  SmtLib1Parser& operator=(const SmtLib1Parser&) = delete;

  // Reads one benchmark: its formula (true without one) conjoined with
  // each assumption in order.
  const Term_* parse(std::istream& in) override;
  std::string get_logic() override { return logic_; }
  int get_status() override { return status_; }
  // Forgets the last benchmark: formula, assumptions, logic, status and
  // the sorts it declared (its symbols stay in the term manager).
  void reset();

  // ---- operations of the grammar ----
  void handle_logic(const std::string& name);
  void handle_status(const std::string& name);
  void handle_attribute(const std::string&, const std::string&) {}
  void handle_extrasort(const std::string& name);
  void handle_declaration(const std::string& name, const Type* sort);
  const Type* make_bool_sort() { return tm_->get_bool_type(); }
  const Type* make_sort(const std::string& name);
  const Type* make_sort(const std::string& name, unsigned long width);
  const Type* make_sort(const std::string& name, unsigned long width1, unsigned long width2);
  const Type* make_sort(const SortList& sorts);
  void handle_assumption(const Term_* t);
  void handle_formula(const Term_* t);
  void push_define_namespace();
  void pop_define_namespace();
  void define_symbol(const std::string& name, const Term_* t);
  const Term_* make_term(const std::string& name);
  const Term_* make_term(const std::string& name, const TermList& args);
  const Term_* make_term(const std::string& name, const QNumber& index, const TermList& args);
  const Term_* make_term(const std::string& name, const QNumber& index1, const QNumber& index2,
                         const TermList& args);
  const Term_* make_number_term(const std::string& text);
  const Term_* make_number_term(const std::string& digits, unsigned long width, int base);
  [[noreturn]] void handle_error(const std::string& message) { raise_error(message); }
  // Throws message, with the line suffix while a parse runs.
  [[noreturn]] void raise_error(const std::string& message) const;

  // ---- semantic values and parser stacks of a running parse ----
  std::string* make_text(const char* text, std::size_t length);
  std::string* make_text(const std::string& text) { return make_text(text.data(), text.size()); }
  void release(std::string* text) { texts_.give(text); }
  TermList* make_term_list() { return term_lists_.take(); }
  void release(TermList* list) { term_lists_.give(list); }
  SortList* make_sort_list() { return sort_lists_.take(); }
  void release(SortList* list) { sort_lists_.give(list); }
  void* stack_alloc(std::size_t bytes) { return stacks_.alloc(bytes); }
  void stack_free(void* block) { stacks_.free(block); }

private:
  // Runs a forward to the term builder, reporting its failures located.
  template <class F> auto built(F&& f) -> decltype(f());
  const Term_* apply(const std::string& name, const TermList& args);
  void check_predicate(const Term_* t, const char* what) const;
  // Frees the values of the parse and closes the let scopes it left open.
  void end_parse();

  TermManager* tm_;
  hsh::HashMap<std::string, const Type*> sorts_;
  std::unique_ptr<SmtLibTermParser> builder_;
  TermList assumptions_;
  const Term_* formula_ = nullptr;
  std::string logic_;
  int status_ = 0;
  std::vector<QNumber> indices_;
  const TermList no_args_;
  void* scanner_ = nullptr;
  std::size_t open_lets_ = 0;
  ValueSlots<std::string> texts_;
  ValueSlots<TermList> term_lists_;
  ValueSlots<SortList> sort_lists_;
  ParserStacks stacks_;
};

} // namespace qrx
