// The SMT-LIB 2 reader of constrained Horn clauses. Until a script sets
// the logic "HORN" it reads like the solver's SMT-LIB 2 parser (the VMT-LIB
// reader uses it so); afterwards every Boolean function declared is a
// relation and every assertion becomes one HornClause in normal form:
// relation arguments are distinct variables (anything else is replaced by
// a fresh .x{n} and an equation in the constraint), the body is sorted,
// and the constraint is quantifier-free.
//
//   qrx::ic3::Smt2HornParser p(&tm);
//   p.parse(in);                              // errors are qrx::Exception
//   if (p.is_horn_mode()) use(p.get_clauses(), p.get_param_map());
//
// A quantifier is no solver quantifier here: (forall (v) b) becomes the
// application of a private quantifier symbol to the constant v and b, and
// only a prefix of quantifiers is stripped from an assertion. The clauses
// and the map live as long as the parser; their terms belong to tm.
#pragma once

#include "qrx/ic3/horn/HornClause.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/smtlib/SmtLib2Parser.h"

#include <sstream>
#include <string>
#include <vector>

namespace qrx::ic3 {

class Smt2HornParser : public SmtLib2Parser {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
  using TermSet = hsh::HashSet<const Term_*>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;

  explicit Smt2HornParser(TermManager* tm);

  bool is_horn_mode() const { return horn_mode_; }
  const std::vector<HornClause>& get_clauses() const { return clauses_; }
  // For each define-fun parameter's variable: the constant named after the
  // parameter, or the variable itself when that name has another sort.
  const TermMap& get_param_map() const { return param_map_; }

  void set_logic(const std::string& name) override;
  const Symbol* declare_function(const std::string& name, const Type* sort) override;
  void assert_formula(const Term_* t) override;
  void push_let_namespace(bool flag) override;
  void pop_let_namespace(bool flag) override;
  const Term_* make_fresh_variable(const Type* sort) override;
  const Term_* make_named_variable(const std::string& name, const Type* sort) override;
  const Term_* make_forall_term(const std::vector<const Term_*>& vars, const Term_* body) override;
  const Term_* make_exists_term(const std::vector<const Term_*>& vars, const Term_* body) override;
  void define_let_binding(const std::string& name, const Term_* t, bool flag) override;

private:
  const Term_* new_variable(const Type* sort, const std::string* name);
  const Term_* make_forall(const Term_* var, const Term_* body);
  const Symbol* make_forall_symbol(const Type* sort);
  void make_horn_clause(const Term_* t, HornClause& clause);
  const Term_* split_forall(const Term_* t, TermSet& vars);
  bool is_forall(const Symbol* s) const { return forall_symbols_.count(s); }
  bool is_relation(const Symbol* s) const { return relations_.count(s); }
  const Term_* make_equal(const Term_* a, const Term_* b);

  bool horn_mode_ = false;
  hsh::HashSet<const Symbol*> relations_;      // Boolean functions declared in HORN mode
  std::ostringstream name_buffer_;             // where generated names are composed
  int var_counter_ = 1;                        // number of the next fresh variable
  std::vector<HornClause> clauses_;            // one per assertion, in script order
  std::vector<const Term_*> stack_;            // clause decomposition work list
  std::vector<bool> stack_neg_;                // 1: the term of stack_ occurs negated
  TermSet clause_vars_;                        // every variable made by new_variable
  TermSet bound_vars_;                         // quantified variables of the clause's matrix
  TermSet used_args_;                          // variables already used as an argument
  hsh::HashSet<const Symbol*> forall_symbols_; // the quantifier symbols made so far
  hsh::HashMap<const Type*, const Symbol*> forall_symbol_cache_; // quantifier symbol per sort
  bool binding_params_ = false;                         // define-fun parameters being bound
  hsh::HashMap<std::string, const Term_*> param_names_; // parameter name -> its constant
  TermMap param_map_;                                   // parameter variable -> constant
};

} // namespace qrx::ic3
