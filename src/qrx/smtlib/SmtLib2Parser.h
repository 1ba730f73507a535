// The SMT-LIB 2 script reader. The grammar (SmtLib2Grammar.y) reads one
// command per call and hands every phrase to an operation of
// SmtLib2AbstractParser; SmtLib2Parser implements them over one term
// manager: it keeps the logic, the asserted formulas, the declared sorts
// and functions, every annotation of a `!` term and, on request, the
// `:named` terms. It solves nothing: the query commands, get-option and
// echo do nothing, and push, pop, the optimisation commands and every other
// command without an operation of its own fail with "unsupported command:
// <name>". A let binds all its names at once, each to a term read outside
// the let. A script may declare or define its own pi.
//
//   qrx::SmtLib2Parser p(&tm, false);
//   std::istringstream in("(declare-fun p () Bool) (assert p)");
//   const qrx::Term_* f = p.parse(in);       // the conjunction of the asserts
//
// Every input error is a qrx::Exception; while a parse runs its text ends
// with " (line: N)". The reader stays usable after an error: what was
// declared stays declared. Derived readers override single operations.
// One thread at a time.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/smtlib/OptAttributes.h"
#include "qrx/smtlib/ParserMemory.h"
#include "qrx/smtlib/ParserInterface.h"
#include "qrx/smtlib/SmtLibTermParser.h"
#include "qrx/terms/TermManager.h"

#include <cstddef>
#include <deque>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class SmtLib2AbstractParser {
public:
  using StringPair = std::pair<std::string, std::string>;
  // The bindings of one let, in order.
  using LetList = std::vector<std::pair<std::string, const Term_*>>;

  // A sort with parameters: a template over placeholder sorts, rebuilt
  // with the placeholders replaced; an alias when the arity is 0.
  class ParametricType {
  public:
    ParametricType() = default;
    ParametricType(TermManager* tm, const Type* tmpl, std::uint64_t arity)
        : tm_(tm), template_(tmpl), arity_(arity) {}
    const Type* get_template() const { return template_; }
    std::uint64_t get_arity() const { return arity_; }
    // The template with every key of subst replaced by its image.
    const Type* instantiate(const hsh::HashMap<const Type*, const Type*>& subst) const;

  private:
    TermManager* tm_ = nullptr;
    const Type* template_ = nullptr;
    std::uint64_t arity_ = 0;
  };

  // An identifier of a term: its name, its indices (or none) and its `as`
  // sort (or null).
  struct TermSymbol {
    std::string name;
    std::vector<QNumber>* indices = nullptr;
    const Type* sort = nullptr;
  };

  // The semantic values of one command. The grammar takes every text, list
  // and record it builds from here; all of them are released together when
  // the command ends, by success or by an exception.
  class ValuePool {
  public:
    template <class T, class... A> T* make(A&&... args) {
      return &store<T>().emplace_back(std::forward<A>(args)...);
    }
    void clear();

  private:
    template <class T> std::deque<T>& store();
    std::deque<std::string> texts_;
    std::deque<TermSymbol> symbols_;
    std::deque<std::vector<const Term_*>> terms_;
    std::deque<std::vector<const Type*>> sorts_;
    std::deque<std::vector<QNumber>> numbers_;
    std::deque<LetList> let_lists_;
    std::deque<std::vector<std::string>> text_lists_;
    std::deque<StringPair> attributes_;
    std::deque<std::vector<StringPair>> attribute_lists_;
    std::deque<opt::OptAttributes> objectives_;
  };

  SmtLib2AbstractParser() = default;
  virtual ~SmtLib2AbstractParser();
  SmtLib2AbstractParser(const SmtLib2AbstractParser&) = delete;
  SmtLib2AbstractParser& operator=(const SmtLib2AbstractParser&) = delete;

  virtual void set_logic(const std::string& name) = 0;
  virtual void declare_sort(const std::string& name, int arity) = 0;
  virtual void declare_enum_sort(const std::string& name,
                                 const std::vector<std::string>& values) = 0;
  virtual void define_sort(const std::string& name, const std::vector<const Type*>& params,
                           const Type* body) = 0;
  virtual const Symbol* declare_function(const std::string& name, const Type* sort) = 0;
  virtual void define_function(const std::string& name, const Type* sort, const Term_* t) = 0;
  virtual void define_function(const std::string& name, const std::vector<const Term_*>& params,
                               const Type* sort, const Term_* body) = 0;
  virtual void push(int n) = 0;
  virtual void pop(int n) = 0;
  virtual void assert_formula(const Term_* t) = 0;
  virtual void check_sat() = 0;
  virtual void get_assertions() = 0;
  virtual void get_unsat_core() = 0;
  virtual void get_proof() = 0;
  virtual void set_option(const std::string& key, const std::string& value) = 0;
  virtual void set_option(const std::string& key, int value) = 0;
  virtual void set_option(const std::string& key, double value) = 0;
  virtual void get_info(const std::string& key) = 0;
  virtual void set_info(const std::string& key, const std::string& value) = 0;
  virtual void get_assignment() = 0;
  virtual void get_model() = 0;
  virtual void get_value(const std::vector<std::string>& texts) = 0;
  virtual void exit() = 0;
  virtual void get_interpolant(const std::vector<std::string>& groups) = 0;
  virtual void check_allsat(const std::vector<const Term_*>& terms) = 0;
  virtual void check_sat_assumptions(const std::vector<const Term_*>& terms) = 0;
  virtual void get_unsat_assumptions() = 0;
  virtual void reset_assertions() = 0;
  virtual void generic_command(const std::string& name) = 0;
  virtual void generic_command(const std::string& name, const std::vector<std::string>& args) = 0;
  [[noreturn]] virtual void handle_error(const std::string& message) = 0;
  virtual void push_let_namespace(bool flag) = 0;
  virtual void pop_let_namespace(bool flag) = 0;
  virtual void push_bound_variable(const std::string& name, const Term_* t) = 0;
  virtual void pop_bound_variables(std::size_t count) = 0;
  virtual const Term_* make_term(const std::string& name, const Type* sort) = 0;
  virtual const Term_* make_term(const std::string& name, const Type* sort,
                                 const std::vector<QNumber>& indices) = 0;
  virtual const Term_* make_term(const std::string& name, const Type* sort,
                                 const std::vector<const Term_*>& args) = 0;
  virtual const Term_* make_term(const std::string& name, const Type* sort,
                                 const std::vector<QNumber>& indices,
                                 const std::vector<const Term_*>& args) = 0;
  virtual const Term_* make_number_term(const std::string& text) = 0;
  virtual const Term_* make_number_term(const std::string& text, unsigned long width, int base) = 0;
  virtual const Term_* make_fresh_variable(const Type* sort) = 0;
  virtual const Term_* make_named_variable(const std::string& name, const Type* sort) = 0;
  virtual const Term_* make_forall_term(const std::vector<const Term_*>& vars,
                                        const Term_* body) = 0;
  virtual const Term_* make_exists_term(const std::vector<const Term_*>& vars,
                                        const Term_* body) = 0;
  virtual void annotate_term(const Term_* t, const std::vector<StringPair>& attributes) = 0;
  virtual void define_let_binding(const std::string& name, const Term_* t, bool flag) = 0;
  virtual const Type* make_sort(const std::string& name) = 0;
  virtual const Type* make_sort(const std::string& name, const std::vector<QNumber>& indices) = 0;
  virtual const Type* make_parametric_sort(const std::string& name,
                                           const std::vector<const Type*>& args) = 0;
  virtual const Type* make_function_sort(const std::vector<const Type*>& sorts) = 0;
  // The sort that a parameter of define-sort stands for while its body is
  // read.
  virtual const Type* make_sort_parameter(const std::string& name) = 0;
  virtual void internal_set_parsed_terms(const std::vector<const Term_*>& terms) = 0;
  virtual void push_minimize(const Term_* t, const opt::OptAttributes& attrs) = 0;
  virtual void push_maximize(const Term_* t, const opt::OptAttributes& attrs) = 0;
  virtual void push_minmax(const std::vector<const Term_*>& terms,
                           const opt::OptAttributes& attrs) = 0;
  virtual void push_maxmin(const std::vector<const Term_*>& terms,
                           const opt::OptAttributes& attrs) = 0;
  virtual void assert_soft_formula(const Term_* t, const opt::OptAttributes& attrs) = 0;
  virtual void get_objectives() = 0;
  virtual void load_objective_model(const std::string& text) = 0;

  ValuePool& values() { return values_; }
  // The parser stack's memory: blocks still held when a parse ends by an
  // exception are freed by release_stacks.
  void* stack_alloc(std::size_t bytes) { return stacks_.alloc(bytes); }
  void stack_free(void* block) { stacks_.free(block); }
  void release_stacks() { stacks_.release(); }

private:
  ValuePool values_;
  ParserStacks stacks_;
};

class SmtLib2Parser : public SmtLib2AbstractParser, public ParserInterface {
public:
  using Annotations = std::vector<StringPair>;
  using NamedTerms = std::vector<std::pair<std::string, const Term_*>>;

  // config, when given, selects the meaning of the operators it has a say
  // in (division by zero: theory.na.div_by_zero_mode).
  SmtLib2Parser(TermManager* tm, bool collect_named, const Configuration* config = nullptr);
  ~SmtLib2Parser() override;

  // Reads the script; the assertions it made, in order.
  const std::vector<const Term_*>& parse_list(std::istream& in);
  // The conjunction of the script's assertions (true for none).
  const Term_* parse(std::istream& in) override;
  const NamedTerms& parse_named(std::istream& in);
  const Annotations* get_annotations(const Term_* t) const;
  // Every annotated term, by increasing id.
  void get_annotated_terms(std::vector<const Term_*>& out) const;
  std::string get_logic() override { return logic_; }
  int get_status() override { return 0; }

  // Throws e's text with the line suffix while a parse runs, else e.
  [[noreturn]] void raise(const ParserInterface::error& e) const;
  [[noreturn]] void unsupported(const std::string& command) const;

  void set_logic(const std::string& name) override;
  void declare_sort(const std::string& name, int arity) override;
  void declare_enum_sort(const std::string& name, const std::vector<std::string>& values) override;
  void define_sort(const std::string& name, const std::vector<const Type*>& params,
                   const Type* body) override;
  const Symbol* declare_function(const std::string& name, const Type* sort) override;
  void define_function(const std::string& name, const Type* sort, const Term_* t) override;
  void define_function(const std::string& name, const std::vector<const Term_*>& params,
                       const Type* sort, const Term_* body) override;
  void push(int n) override;
  void pop(int n) override;
  void assert_formula(const Term_* t) override { assertions_.push_back(t); }
  void check_sat() override {}
  void get_assertions() override {}
  void get_unsat_core() override {}
  void get_proof() override {}
  void set_option(const std::string&, const std::string&) override {}
  void set_option(const std::string&, int) override {}
  void set_option(const std::string&, double) override {}
  void get_info(const std::string&) override {}
  void set_info(const std::string&, const std::string&) override {}
  void get_assignment() override {}
  void get_model() override {}
  void get_value(const std::vector<std::string>&) override {}
  void exit() override { exit_ = true; }
  void get_interpolant(const std::vector<std::string>&) override {}
  void check_allsat(const std::vector<const Term_*>&) override {}
  void check_sat_assumptions(const std::vector<const Term_*>&) override {}
  void get_unsat_assumptions() override {}
  void reset_assertions() override {}
  void generic_command(const std::string& name) override;
  void generic_command(const std::string& name, const std::vector<std::string>& args) override;
  [[noreturn]] void handle_error(const std::string& message) override;
  void push_let_namespace(bool flag) override;
  void pop_let_namespace(bool flag) override;
  void push_bound_variable(const std::string& name, const Term_* t) override;
  void pop_bound_variables(std::size_t count) override;
  const Term_* make_term(const std::string& name, const Type* sort) override;
  const Term_* make_term(const std::string& name, const Type* sort,
                         const std::vector<QNumber>& indices) override;
  const Term_* make_term(const std::string& name, const Type* sort,
                         const std::vector<const Term_*>& args) override;
  const Term_* make_term(const std::string& name, const Type* sort,
                         const std::vector<QNumber>& indices,
                         const std::vector<const Term_*>& args) override;
  const Term_* make_number_term(const std::string& text) override;
  const Term_* make_number_term(const std::string& text, unsigned long width, int base) override;
  const Term_* make_fresh_variable(const Type* sort) override;
  const Term_* make_named_variable(const std::string& name, const Type* sort) override;
  const Term_* make_forall_term(const std::vector<const Term_*>& vars, const Term_* body) override;
  const Term_* make_exists_term(const std::vector<const Term_*>& vars, const Term_* body) override;
  void annotate_term(const Term_* t, const std::vector<StringPair>& attributes) override;
  void define_let_binding(const std::string& name, const Term_* t, bool flag) override;
  const Type* make_sort(const std::string& name) override;
  const Type* make_sort(const std::string& name, const std::vector<QNumber>& indices) override;
  const Type* make_parametric_sort(const std::string& name,
                                   const std::vector<const Type*>& args) override;
  const Type* make_function_sort(const std::vector<const Type*>& sorts) override;
  const Type* make_sort_parameter(const std::string& name) override;
  void internal_set_parsed_terms(const std::vector<const Term_*>& terms) override;
  void push_minimize(const Term_*, const opt::OptAttributes&) override;
  void push_maximize(const Term_*, const opt::OptAttributes&) override;
  void push_minmax(const std::vector<const Term_*>&, const opt::OptAttributes&) override;
  void push_maxmin(const std::vector<const Term_*>&, const opt::OptAttributes&) override;
  void assert_soft_formula(const Term_*, const opt::OptAttributes&) override;
  void get_objectives() override;
  void load_objective_model(const std::string&) override;

protected:
  TermManager* get_term_manager() const { return tm_; }
  SmtLibTermParser& get_builder() { return builder_; }

private:
  const Term_* make_quantifier_term(const std::string& quantifier,
                                    const std::vector<const Term_*>& vars, const Term_* body);
  [[noreturn]] void fail(const std::string& message) const;
  // The placeholder sort of parameter position i (from 1): a sort no name
  // of a script can reach.
  const Type* placeholder(std::size_t i, bool lookup_only);
  void end_sort_parameters();
  // Closes the scopes a failed command left open.
  void close_open_scopes();

  TermManager* tm_;
  SmtLibTermParser builder_;
  hsh::HashMap<std::string, const Type*> builtin_sorts_;
  bool collect_named_;
  bool exit_ = false;
  bool logic_allowed_ = true;
  std::string logic_;
  std::vector<const Term_*> assertions_;
  NamedTerms named_;
  hsh::HashMap<std::string, ParametricType> parametric_sorts_;
  hsh::HashMap<const Term_*, Annotations> annotations_;
  std::vector<QNumber> index_scratch_;
  std::vector<const Term_*> arg_scratch_;
  std::ostringstream number_stream_;
  // The parameters of the define-sort being read, each a private sort.
  std::vector<std::pair<std::string, const Type*>> sort_params_;
  // The flags of the let scopes open in the builder, and the number of
  // bound variables it holds, while a command is read.
  std::vector<bool> open_lets_;
  std::size_t open_bound_ = 0;
  void* scanner_ = nullptr;
};

// Fills table with the sorts every script knows by name.
void init_builtin_sorts(hsh::HashMap<std::string, const Type*>& table, TermManager* tm);

} // namespace qrx
