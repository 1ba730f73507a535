// The Horn-clause reader: the SMT-LIB 2 parser with its declaration,
// variable, quantifier, let and assertion hooks replaced once a script sets
// the logic "HORN". Each assertion is split into its relation applications
// and its constraint (make_horn_clause), and its relation arguments are made
// distinct variables.
#include "qrx/ic3/horn/Smt2HornParser.h"

#include <algorithm>

namespace qrx::ic3 {

// Sorts the parts of an assertion by polarity: negated relation applications form the body, the
// positive one the head, and everything else is negated into the constraint. The parser's hooks
// fire first and fill the tables this needs: declarations fill relations_, quantifiers fill
// forall_symbols_, and variables fill clause_vars_. assert_formula then hands the finished term to
// make_horn_clause, which reads those tables. The logic must therefore be set before the relations
// are declared, since a function declared earlier is not entered in relations_. Outside HORN mode
// each hook does just what the base parser does.
Smt2HornParser::Smt2HornParser(TermManager* tm) : SmtLib2Parser(tm, true) {}

void Smt2HornParser::set_logic(const std::string& name) {
  SmtLib2Parser::set_logic(name);
  // The flag is set here and not taken back: a later set-logic with another name leaves HORN mode
  // on.
  if (name == "HORN") horn_mode_ = true;
}

const Symbol* Smt2HornParser::declare_function(const std::string& name, const Type* sort) {
  const Symbol* s = SmtLib2Parser::declare_function(name, sort);
  if (!horn_mode_) return s;
  // The result sort decides: a function from Int to Bool is accepted as a relation, one from Int
  // to Int is refused.
  if (s->get_output_type() != get_term_manager()->get_bool_type())
    throw ParserInterface::unlocated_error("non-Boolean function declared: " + name);
  relations_.insert(s);
  return s;
}

const Term_* Smt2HornParser::make_fresh_variable(const Type* sort) {
  if (!horn_mode_) return SmtLib2Parser::make_fresh_variable(sort);
  return new_variable(sort, nullptr);
}

const Term_* Smt2HornParser::make_named_variable(const std::string& name, const Type* sort) {
  if (!horn_mode_) return SmtLib2Parser::make_named_variable(name, sort);
  return new_variable(sort, &name);
}

// A null name asks for a generated one: .x{1}, then .x{2}, and so on. The counter runs on across
// assertions, so generated names do not repeat between clauses.
const Term_* Smt2HornParser::new_variable(const Type* sort, const std::string* name) {
  TermManager* tm = get_term_manager();
  std::string text;
  if (name != nullptr) {
    text = *name;
  } else {
    // The buffer is shared by all calls; unless emptied, the second name would come out as
    // .x{1}.x{2}.
    name_buffer_.str("");
    name_buffer_ << ".x{" << var_counter_++ << "}";
    text = name_buffer_.str();
  }
  const Term_* v = tm->make_constant(tm->make_symbol(text, sort));
  // Registration is what lets make_horn_clause keep this term as a relation argument instead of
  // replacing it.
  clause_vars_.insert(v);
  return v;
}

// The sort is part of the symbol's type, (sort, Bool) to Bool, so each sort needs its own symbol.
// The cache finds it by sort; forall_symbols_ recognises it again in a term, so both must be
// updated together.
const Symbol* Smt2HornParser::make_forall_symbol(const Type* sort) {
  auto it = forall_symbol_cache_.find(sort);
  if (it != forall_symbol_cache_.end()) return it->second;
  TermManager* tm = get_term_manager();
  const Type* b = tm->get_bool_type();
  const Symbol* s =
      tm->make_symbol(".{forall}_" + sort->to_str(), tm->get_function_type({sort, b}, b));
  forall_symbol_cache_[sort] = s;
  forall_symbols_.insert(s);
  return s;
}

const Term_* Smt2HornParser::make_forall(const Term_* var, const Term_* body) {
  return get_term_manager()->make_term(make_forall_symbol(TermManager::type_of(var)), {var, body});
}

const Term_* Smt2HornParser::make_forall_term(const std::vector<const Term_*>& vars,
                                              const Term_* body) {
  if (!horn_mode_) return SmtLib2Parser::make_forall_term(vars, body);
  const Term_* t = body;
  // Wrapping runs from the last variable to the first, which leaves the first outermost: (forall
  // (x y) b) becomes F(x, F(y, b)). An empty list returns the body as it is.
  for (std::size_t i = vars.size(); i-- > 0;) {
    clause_vars_.insert(vars[i]);
    t = make_forall(vars[i], t);
  }
  pop_bound_variables(vars.size());
  return t;
}

const Term_* Smt2HornParser::make_exists_term(const std::vector<const Term_*>& vars,
                                              const Term_* body) {
  if (!horn_mode_) return SmtLib2Parser::make_exists_term(vars, body);
  TermManager* tm = get_term_manager();
  // Uses exists v. b = not forall v. not b. The nested make_forall_term already pops the bound
  // variables, so popping here as well would remove them twice. The result starts with a negation,
  // so split_forall does not strip it as a prefix.
  return tm->make_not(make_forall_term(vars, tm->make_not(body)));
}

void Smt2HornParser::push_let_namespace(bool flag) {
  // A plain let opened inside a function body passes false, which keeps its names out of
  // param_map_.
  if (horn_mode_) binding_params_ = flag;
  SmtLib2Parser::push_let_namespace(flag);
}

void Smt2HornParser::pop_let_namespace(bool flag) {
  if (horn_mode_ && flag) binding_params_ = false;
  SmtLib2Parser::pop_let_namespace(flag);
}

// param_names_ outlives the namespace, so definitions share constants: with f(x Int) and then g(x
// Int), both variables map to one constant x, while the variable of a later h(x Real) maps to
// itself. The base parser still binds the name to t, so the map does not alter the parsed terms.
void Smt2HornParser::define_let_binding(const std::string& name, const Term_* t, bool flag) {
  if (horn_mode_ && binding_params_) {
    auto it = param_names_.find(name);
    if (it != param_names_.end()) {
      const Term_* c = it->second;
      param_map_[t] = TermManager::type_of(c) == TermManager::type_of(t) ? c : t;
    } else {
      TermManager* tm = get_term_manager();
      const Term_* c = tm->make_constant(tm->make_symbol(name, TermManager::type_of(t)));
      param_names_[name] = c;
      param_map_[t] = c;
    }
  }
  SmtLib2Parser::define_let_binding(name, t, flag);
}

void Smt2HornParser::assert_formula(const Term_* t) {
  if (!horn_mode_) {
    SmtLib2Parser::assert_formula(t);
    return;
  }
  clauses_.emplace_back();
  make_horn_clause(t, clauses_.back());
}

const Term_* Smt2HornParser::make_equal(const Term_* a, const Term_* b) {
  TermManager* tm = get_term_manager();
  return TermManager::type_of(a) == tm->get_bool_type() ? tm->make_iff(a, b) : tm->make_equal(a, b);
}

// Returns the matrix below the quantifier prefix and leaves in vars just the prefix variables that
// occur in it: for forall x, y. p(x) that is {x}. The walk marks visited terms, so shared subterms
// are expanded once.
const Term_* Smt2HornParser::split_forall(const Term_* t, TermSet& vars) {
  while (!forall_symbols_.empty() && is_forall(t->get_symbol())) {
    vars.insert(t->get_child(0));
    t = t->get_child(1);
  }
  TermSet seen, found;
  std::vector<const Term_*> work{t};
  while (!work.empty()) {
    const Term_* u = work.back();
    work.pop_back();
    if (!seen.insert(u).second) continue;
    if (u->get_arity() == 0) {
      if (vars.count(u)) found.insert(u);
      continue;
    }
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      work.push_back(u->get_child(i));
  }
  vars.clear();
  for (const Term_* v : found)
    vars.insert(v);
  return t;
}

// Works on the clause as a disjunction. For (or (not (and p(x) (> x 0))) q(x)), q(x) is positive
// and becomes the head, p(x) is negated and joins the body, and not (> x 0) is a plain literal
// whose negation, x > 0, goes to the constraint.
void Smt2HornParser::make_horn_clause(const Term_* t, HornClause& clause) {
  TermManager* tm = get_term_manager();
  if (TermManager::type_of(t) != tm->get_bool_type())
    raise(ParserInterface::error("make_horn_clause: term is not of Bool type"));
  bound_vars_.clear();
  const Term_* matrix = split_forall(t, bound_vars_);

  stack_.clear();
  stack_neg_.clear();
  const SymbolTag::tag top = tm->get_tag(matrix->get_symbol());
  if (top == SymbolTag::NOT) {
    stack_.push_back(matrix->get_child(0));
    stack_neg_.push_back(true);
  } else {
    stack_.push_back(matrix);
    stack_neg_.push_back(false);
  }
  clause.constraint = tm->get_true_term();
  // Stays null when no relation occurs positively, as in a clause that only forbids its body.
  clause.head = nullptr;
  clause.body.clear();
  while (!stack_.empty()) {
    const Term_* u = stack_.back();
    const bool neg = stack_neg_.back();
    stack_.pop_back();
    stack_neg_.pop_back();
    const SymbolTag::tag tag = tm->get_tag(u->get_symbol());
    // A positive OR and a negated AND are both disjunctions, so their children are literals of the
    // same clause. A positive AND is not split and falls through to the last branch as one
    // literal.
    if ((!neg && tag == SymbolTag::OR) || (neg && tag == SymbolTag::AND)) {
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) {
        stack_.push_back(u->get_child(i));
        stack_neg_.push_back(neg);
      }
    } else if (tag == SymbolTag::NOT) {
      stack_.push_back(u->get_child(0));
      stack_neg_.push_back(!neg);
    } else if (!relations_.empty() && is_relation(u->get_symbol())) {
      if (neg) {
        clause.body.push_back(u);
      } else {
        if (clause.head != nullptr)
          raise(ParserInterface::error("make_horn_clause: clause is not horn"));
        clause.head = u;
      }
    } else {
      clause.body.push_back(neg ? tm->make_not(u) : u);
    }
  }

  // The constraint takes what is no relation application.
  std::vector<const Term_*> apps;
  // The literals l1, l2 of a disjunction with head h read as (not l1 and not l2) implies h, hence
  // the negation on the way into the constraint.
  for (const Term_* e : clause.body) {
    if (!relations_.empty() && is_relation(e->get_symbol()))
      apps.push_back(e);
    else
      clause.constraint = tm->make_and(clause.constraint, tm->make_not(e));
  }
  clause.body = std::move(apps);

  // Relation arguments become distinct variables.
  used_args_.clear();
  // An argument stays only if it is a known variable not yet used in this clause. p(x, x) becomes
  // p(x, .x{1}) with .x{1} = x, and q(x + 1) becomes q(.x{2}) with .x{2} = x + 1. used_args_ spans
  // all applications of the clause, so it is cleared before the first.
  const auto distinct_args = [&](const Term_* app) {
    if (app->get_arity() == 0) return app;
    std::vector<const Term_*> args;
    bool replaced = false;
    for (std::uint64_t i = 0; i < app->get_arity(); ++i) {
      const Term_* a = app->get_child(i);
      if (clause_vars_.count(a) && used_args_.insert(a).second) {
        args.push_back(a);
        continue;
      }
      const Term_* v = new_variable(TermManager::type_of(a), nullptr);
      clause.constraint = tm->make_and(clause.constraint, make_equal(v, a));
      args.push_back(v);
      replaced = true;
    }
    return replaced ? tm->make_term(app->get_symbol(), args) : app;
  };
  // The body goes first and so keeps the original variables: p(x) implies q(x) turns into p(x) and
  // .x{1} = x implies q(.x{1}).
  for (const Term_*& b : clause.body)
    b = distinct_args(b);
  if (clause.head != nullptr) clause.head = distinct_args(clause.head);

  // Sorting waits until the arguments are replaced, because a rebuilt application is another term
  // with its own id. Applications of one relation end up side by side.
  std::stable_sort(clause.body.begin(), clause.body.end(), [](const Term_* a, const Term_* b) {
    if (a->get_symbol()->get_id() != b->get_symbol()->get_id())
      return a->get_symbol()->get_id() < b->get_symbol()->get_id();
    return a->get_id() < b->get_id();
  });

  // A quantifier or a relation left inside the constraint has no meaning
  // there: the first is refused as such, the second makes the clause no
  // Horn clause (a conjunction of relations as conclusion, a relation
  // under ite or an equation).
  TermSet seen;
  // The scan comes last so that it also covers the equations added for arguments, such as a
  // relation inside p(ite(q(y), 1, 2)).
  std::vector<const Term_*> work{clause.constraint};
  bool relation_inside = false;
  while (!work.empty()) {
    const Term_* u = work.back();
    work.pop_back();
    if (!seen.insert(u).second) continue;
    if (is_forall(u->get_symbol()))
      throw ParserInterface::unlocated_error(
          "quantifiers found in the constraint part of a clause");
    // Only noted here and raised after the walk, so a quantifier found anywhere in the constraint
    // is reported first.
    if (is_relation(u->get_symbol())) relation_inside = true;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      work.push_back(u->get_child(i));
  }
  if (relation_inside) raise(ParserInterface::error("make_horn_clause: clause is not horn"));
}

} // namespace qrx::ic3
