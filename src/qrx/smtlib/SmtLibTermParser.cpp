// The term builder: name resolution, definitions and their expansion by
// substitution, let scopes, bound variables, the fresh-variable pool and
// numerals.
#include "qrx/smtlib/SmtLibTermParser.h"

#include <gmp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace qrx {

// The handler table comes first, then the constants, which are kept as definitions. An SMT-LIB 1
// builder returns early: it gets the two one-bit constants but no rounding modes, no pi and no
// list of unsupported names.
SmtLibTermParser::SmtLibTermParser(TermManager* tm, bool smtlib1, const Configuration* config)
    : tm_(tm), config_(config) {
  init_symbol_handlers(smtlib1);
  if (smtlib1) {
    add_builtin_constant("bit0", tm_->make_bv_number(0, 1));
    add_builtin_constant("bit1", tm_->make_bv_number(1, 1));
    return;
  }
  add_builtin_constant("roundNearestTiesToEven", tm_->make_fprounding_even());
  add_builtin_constant("RNE", tm_->make_fprounding_even());
  add_builtin_constant("roundTowardZero", tm_->make_fprounding_zero());
  add_builtin_constant("RTZ", tm_->make_fprounding_zero());
  add_builtin_constant("roundTowardPositive", tm_->make_fprounding_plus_inf());
  add_builtin_constant("RTP", tm_->make_fprounding_plus_inf());
  add_builtin_constant("roundTowardNegative", tm_->make_fprounding_minus_inf());
  add_builtin_constant("RTN", tm_->make_fprounding_minus_inf());
  // pi, which no SMT-LIB theory has, yields to a script's symbol of that
  // name: one declared before this builder was made, or later.
  if (tm_->get_signature()->get_symbol("pi") == nullptr) {
    add_builtin_constant("pi", tm_->make_pi());
    yielding_constants_.insert("pi");
  }
  // These names only change the error text: unknown() consults the set after resolution has
  // failed. check_undefined ignores it, so a script can still declare a symbol with one of these
  // names.
  for (const char* name : {"RNA", "roundNearestTiesToAway", "fp.rem", "fp.fma", "fp.to_real"})
    unsupported_.insert(name);
}

SmtLibTermParser::~SmtLibTermParser() = default;

// Built-in constants are definitions with an empty parameter list. They
// are made even where the term manager already has a symbol of that name
// (declared through another front end), so that a builder can always be
// made; the built-in then hides that symbol for this builder's names.
void SmtLibTermParser::add_builtin_constant(const char* name, const Term_* term) {
  // With has_params set and no parameters, definition() reports a non-null but empty list, so
  // apply_binding takes its substitution path for these constants.
  Definition& d = definitions_[name];
  d.body = term;
  d.has_params = true;
}

// Asks the handler table alone; being entered through add_builtin_constant does not make a name
// count as built in here.
bool SmtLibTermParser::is_builtin(const std::string& name) const {
  return handlers_.find(name) != handlers_.end();
}

// Must run before check_undefined sees the name, since the built-in definition would count as a
// clash. Only the first call for a name removes anything: the name leaves yielding_constants_ with
// it, so a second call for pi cannot erase the definition a script has made meanwhile.
void SmtLibTermParser::yield_builtin_constant(const std::string& name) {
  if (yielding_constants_.erase(name) > 0) definitions_.erase(name);
}

void SmtLibTermParser::already_defined(const std::string& name) {
  throw ParserInterface::error("symbol `") << shown_text(name) << "' already defined";
}

void SmtLibTermParser::raise_error(const std::string& message) {
  throw ParserInterface::error(message);
}

// A name is taken if the signature, an open let or a definition holds it. Bound variables are not
// consulted.
void SmtLibTermParser::check_undefined(const std::string& name) const {
  if (tm_->get_signature()->get_symbol(name.c_str()) != nullptr ||
      lets_.find(name) != lets_.end() || definitions_.find(name) != definitions_.end())
    already_defined(name);
}

void SmtLibTermParser::define_binding(const std::string& name, const Term_* term) {
  check_undefined(name);
  definitions_[name].body = term;
}

void SmtLibTermParser::define_binding(const std::string& name,
                                      const std::vector<const Term_*>& params, const Term_* body) {
  check_undefined(name);
  // Filled aside and moved in last: if copying the parameters throws, definitions_ has gained no
  // half-made entry under the name.
  Definition d;
  d.body = body;
  d.has_params = true;
  d.params = params;
  definitions_[name] = std::move(d);
}

void SmtLibTermParser::undefine_binding(const std::string& name) {
  if (definitions_.erase(name) == 0)
    throw ParserInterface::error("symbol `") << name << "' is not defined";
}

// Lets hide definitions here, and a let never yields a parameter list. Bound variables play no
// part; make_term is where their age is weighed against that of the lets.
const Term_* SmtLibTermParser::do_get_binding(const std::string& name,
                                              const std::vector<const Term_*>** params) const {
  if (params != nullptr) *params = nullptr;
  if (const LetBinding* let = newest_let(name)) return let->term;
  return definition(name, params);
}

const SmtLibTermParser::LetBinding* SmtLibTermParser::newest_let(const std::string& name) const {
  // Spares hashing the name when no let is open. The back() below relies on entries being erased
  // as soon as their list of bindings runs empty.
  if (lets_.empty()) return nullptr;
  auto let = lets_.find(name);
  return let == lets_.end() ? nullptr : &let->second.back();
}

const Term_* SmtLibTermParser::definition(const std::string& name,
                                          const std::vector<const Term_*>** params) const {
  if (params != nullptr) *params = nullptr;
  auto def = definitions_.find(name);
  if (def == definitions_.end()) return nullptr;
  // The pointer handed out refers into definitions_, so use it before the table changes. Null
  // means a plain binding that takes no arguments, while an empty list still means a definition
  // with parameters.
  if (params != nullptr && def->second.has_params) *params = &def->second.params;
  return def->second.body;
}

// ---- let scopes ------------------------------------------------------------

void SmtLibTermParser::push_let_namespace(bool) {
  // An empty element marks the start of a scope, and the names bound in it follow. Two nested lets
  // binding x, y and then x give [-, x, y, -, x] with open_scopes_ at 2.
  scopes_.emplace_back();
  ++open_scopes_;
}

void SmtLibTermParser::define_let_binding(const std::string& name, const Term_* term, bool) {
  if (scopes_.empty()) raise_error("parse error");
  // Only a repeat within the same scope is an error. In a nested let, an outer x has scope 1 while
  // open_scopes_ is 2, so the new x is accepted and shadows it; two x in one let both carry scope
  // 1 and clash.
  if (auto it = lets_.find(name); it != lets_.end() && it->second.back().scope == open_scopes_)
    already_defined(name);
  lets_[name].push_back({term, open_scopes_, ++serial_});
  // lets_ and scopes_ must stay in step, because pop_let_namespace finds the bindings to remove by
  // the names in scopes_. If the name cannot be recorded, the binding just added is taken back.
  try {
    scopes_.emplace_back(name);
  } catch (...) {
    auto it = lets_.find(name);
    it->second.pop_back();
    if (it->second.empty()) lets_.erase(it);
    throw;
  }
}

void SmtLibTermParser::pop_let_namespace(bool flag) {
  // Without an open scope there is nothing to close: the grammar pairs the
  // calls, and an unpaired one is refused like a binding outside a scope.
  if (scopes_.empty()) raise_error("parse error");
  // Unwinds the names down to the scope's marker. The loop cannot run off the bottom: a binding is
  // refused without an open scope, so the lowest element is a marker.
  while (scopes_.back().has_value()) {
    auto it = lets_.find(*scopes_.back());
    const Term_* t = it->second.back().term;
    it->second.pop_back();
    if (it->second.empty()) lets_.erase(it);
    scopes_.pop_back();
    // With flag set, a fresh variable that was let-bound returns to the pool for
    // make_fresh_variable to hand out again. The quote test is a cheap filter that avoids most
    // lookups; membership in fresh_vars_ decides.
    if (flag && t->get_symbol()->get_name().starts_with('\'') && !fresh_vars_.empty() &&
        fresh_vars_.find(t) != fresh_vars_.end())
      fresh_pool_.push_back(t);
  }
  scopes_.pop_back();
  --open_scopes_;
}

// ---- bound variables and fresh variables ------------------------------------

void SmtLibTermParser::push_bound_variable(const std::string& name, const Term_* term) {
  // bound_index_ maps a name to its positions in bound_vars_, newest last. Pushing x, y, x gives
  // x: [0, 2] and y: [1]. The serial comes from the same counter as the lets', which makes the two
  // comparable.
  bound_vars_.push_back({name, term, ++serial_});
  try {
    bound_index_[name].push_back(bound_vars_.size() - 1);
  } catch (...) {
    bound_vars_.pop_back();
    throw;
  }
}

void SmtLibTermParser::pop_bound_variables(std::size_t count) {
  // Checked before anything is removed, so a count that is too large leaves the variables as they
  // were.
  if (count > bound_vars_.size()) raise_error("pop_bound_variables: not enough variables to pop");
  for (; count > 0; --count) {
    auto it = bound_index_.find(bound_vars_.back().name);
    // The last variable is also the last position listed for its name, since both are pushed and
    // popped together. After x, y, x, one pop drops position 2 and x means position 0 again.
    it->second.pop_back();
    if (it->second.empty()) bound_index_.erase(it);
    bound_vars_.pop_back();
  }
}

const SmtLibTermParser::BoundVariable*
SmtLibTermParser::newest_bound(const std::string& name) const {
  if (bound_vars_.empty()) return nullptr;
  auto it = bound_index_.find(name);
  return it == bound_index_.end() ? nullptr : &bound_vars_[it->second.back()];
}

// Null has two meanings: no such variable, or one pushed with a null term. make_term needs the
// difference and so calls newest_bound.
const Term_* SmtLibTermParser::get_bound_variable(const std::string& name) const {
  const BoundVariable* entry = newest_bound(name);
  return entry == nullptr ? nullptr : entry->term;
}

const Term_* SmtLibTermParser::make_fresh_variable(const Type* type) {
  for (std::size_t i = 0; i < fresh_pool_.size(); ++i) {
    const Term_* v = fresh_pool_[i];
    if (TermManager::type_of(v) != type) continue;
    // The last element fills the gap, so removal does not shift the rest: taking a from [a, b, c]
    // leaves [c, b]. The variable stays in fresh_vars_ and can be pooled again later.
    fresh_pool_[i] = fresh_pool_.back();
    fresh_pool_.pop_back();
    return v;
  }
  const Term_* v = tm_->make_fresh_variable(type);
  fresh_vars_.insert(v);
  return v;
}

const Term_* SmtLibTermParser::make_named_variable(const std::string& name, const Type* type) {
  return tm_->make_named_variable(name, type);
}

// ---- terms -------------------------------------------------------------------

namespace {
[[noreturn]] void bad_type(const std::string& name) {
  throw ParserInterface::error("bad type requested for symbol `") << shown_text(name) << "'";
}
[[noreturn]] void wrong_arguments(const std::string& name) {
  throw ParserInterface::error("wrong number of arguments for symbol `") << shown_text(name) << "'";
}
[[noreturn]] void width_out_of_range(const std::string& width) {
  throw ParserInterface::error("bit-vector width out of range: ") << shown_text(width);
}
} // namespace

void SmtLibTermParser::unknown(const char* what, const std::string& name) const {
  if (!unsupported_.empty() && unsupported_.find(name) != unsupported_.end())
    throw ParserInterface::error("unsupported: ") << name;
  throw ParserInterface::error(what) << shown_text(name);
}

const Term_* SmtLibTermParser::apply_binding(const std::string& name, const Type* type,
                                             const Term_* b,
                                             const std::vector<const Term_*>* params,
                                             const std::vector<const Term_*>& args) {
  // Sorts are compared by pointer, and against the unexpanded body.
  if (type != nullptr && TermManager::type_of(b) != type) bad_type(name);
  if (params != nullptr) {
    // Cached results hold for one set of arguments only. The guard empties the cache after the
    // call too, even when substitute throws, so nothing leaks into the next expansion.
    subst_cache_.clear();
    struct ClearCache {
      TermManager::TermMap& cache;
      ~ClearCache() { cache.clear(); }
    } clear{subst_cache_};
    return tm_->substitute(b, *params, args, subst_cache_, subst_marks_);
  }
  if (!args.empty()) wrong_arguments(name);
  return b;
}

const Term_* SmtLibTermParser::make_term(const std::string& name, const Type* type,
                                         const std::vector<QNumber>& indices,
                                         const std::vector<const Term_*>& args) {
  // An indexed name goes straight to the handlers: lets, bound variables, definitions and declared
  // symbols are not looked at.
  if (!indices.empty()) {
    auto h = handlers_.find(name);
    if (h != handlers_.end()) {
      const Term_* t = nullptr;
      try {
        t = h->second->apply_indexed(*tm_, name, type, indices, args);
      } catch (const TermManager::width_error& e) {
        width_out_of_range(e.width);
      }
      if (t == nullptr) unknown("unknown indexed symbol: ", name);
      return checked_width(t);
    }
    // (_ bvN w): the w-bit numeral N.
    if (indices.size() == 1 && args.empty() && name.size() > 2 && name.starts_with("bv") &&
        std::all_of(name.begin() + 2, name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
      // For (_ bv10 8) this leaves "10", read as a decimal numeral of width 8.
      number_text_.assign(name, 2);
      return make_number_term(number_text_, width_index(indices[0]), 10);
    }
    unknown("unknown indexed symbol: ", name);
  }

  // The innermost of the let bindings and bound variables of the name
  // decides; a bound variable of null leaves the name to the signature.
  // Without either, a definition comes before the signature.
  const LetBinding* let = newest_let(name);
  const BoundVariable* bound = newest_bound(name);
  // The higher serial is the inner binding. A let with serial 4 loses to a bound variable with
  // serial 7, which in turn loses to a let with serial 9 opened inside it.
  if (bound != nullptr && (let == nullptr || bound->serial > let->serial)) {
    if (bound->term != nullptr) {
      // A bound variable is never a function: arguments are refused
      // instead of being dropped.
      if (!args.empty()) wrong_arguments(name);
      return bound->term;
    }
  } else if (let != nullptr) {
    return apply_binding(name, type, let->term, nullptr, args);
  } else {
    const std::vector<const Term_*>* params = nullptr;
    if (const Term_* b = definition(name, &params))
      return apply_binding(name, type, b, params, args);
  }

  const Symbol* s = tm_->get_signature()->get_symbol(name.c_str());
  if (s != nullptr && type != nullptr && s->get_output_type() != type) bad_type(name);
  if (args.empty()) {
    if (s != nullptr) {
      if (s->get_arity() != 0)
        throw ParserInterface::error("symbol `") << shown_text(name) << "' has non-zero arity";
      return tm_->make_constant(s);
    }
    // An empty conjunction is true and an empty disjunction is false. This is reached only when no
    // binding, definition or declared symbol has claimed the name.
    if (name == "true" || name == "and") return tm_->get_true_term();
    if (name == "false" || name == "or") return tm_->get_false_term();
    unknown("unknown symbol: ", name);
  }
  // A declared symbol wins over a handler of the same name.
  if (s != nullptr) return tm_->make_uninterpreted_function(s, args);
  auto h = handlers_.find(name);
  const Term_* t = nullptr;
  try {
    if (h != handlers_.end()) t = h->second->apply(*tm_, name, type, args);
  } catch (const TermManager::width_error& e) {
    width_out_of_range(e.width);
  }
  if (t == nullptr) unknown("unknown symbol: ", name);
  return checked_width(t);
}

const Term_* SmtLibTermParser::checked_width(const Term_* t) const {
  unsigned long w = 0;
  // Operands within the limit can still give a result beyond it: concatenating two vectors of 2^30
  // bits needs 2147483648, one more than the largest width allowed. Hence the check on the
  // finished term.
  if (tm_->is_bv_type(TermManager::type_of(t), &w) && (w == 0 || w > max_bv_width))
    width_out_of_range(std::to_string(w));
  return t;
}

unsigned long SmtLibTermParser::width_index(const QNumber& index) {
  static_assert(max_bv_width == INT32_MAX, "a width is a positive 32-bit int");
  int w = 0;
  if (!index.is_int32(&w) || w <= 0) width_out_of_range(index.to_str());
  return static_cast<unsigned long>(w);
}

std::pair<unsigned long, unsigned long> SmtLibTermParser::fp_format(const QNumber& e,
                                                                    const QNumber& s) {
  int ew = 0, sw = 0;
  // Both values are widened before the addition, as their sum can overflow an int.
  if (!e.is_int32(&ew) || !s.is_int32(&sw) || ew < 2 || sw < 3 ||
      static_cast<unsigned long>(ew) + static_cast<unsigned long>(sw) > max_bv_width)
    throw ParserInterface::error("floating-point format out of range: ")
        << shown_text(e.to_str()) << " " << shown_text(s.to_str());
  // The script's second index counts the hidden bit and the returned one does not: (8, 24) becomes
  // {8, 23}.
  return {static_cast<unsigned long>(ew), static_cast<unsigned long>(sw - 1)};
}

// ---- numerals ------------------------------------------------------------------

const Term_* SmtLibTermParser::make_number_term(const std::string& text, int base) {
  if (base != 10) raise_error("only base-10 numbers implemented");
  return tm_->make_number(QNumber::from_str(text));
}

namespace {
// The value of a text of base 2 or 16 digits (0 for no digit); false for
// any other character.
bool digits_value(const std::string& text, int base, QNumber& value) {
  // Every character is checked first because GMP skips white space and reports a bad digit only
  // through a return value, which is not read below.
  for (char c : text) {
    const bool ok =
        base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c == '0' || c == '1');
    if (!ok) return false;
  }
  if (text.empty()) {
    value = QNumber(0);
    return true;
  }
  mpz_t num, den;
  mpz_init_set_str(num, text.c_str(), base);
  mpz_init_set_ui(den, 1);
  value = QNumber(num, den);
  mpz_clear(num);
  mpz_clear(den);
  return true;
}
} // namespace

const Term_* SmtLibTermParser::make_number_term(const std::string& text, unsigned long width,
                                                int base) {
  if (width == 0 || width > max_bv_width) width_out_of_range(std::to_string(width));
  QNumber value;
  if (base == 10) {
    value = QNumber::from_str(text);
  } else if (base == 16 || base == 2) {
    if (!digits_value(text, base, value))
      throw ParserInterface::error("bad value for number in base ")
          << base << ": " << shown_text(text);
  } else {
    throw ParserInterface::error("unsupported base for number: ") << base;
  }
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  value.get_mpz(num, den);
  // The sign is tested first, as mpz_sizeinbase ignores it. In base 2 the size is exact: 255 takes
  // 8 bits and fits width 8, 256 takes 9 and does not. Zero counts as one bit and so fits every
  // width.
  const bool fits = mpz_sgn(num) >= 0 && mpz_sizeinbase(num, 2) <= width;
  // Released before the throw below, since an mpz_t has no destructor to do it.
  mpz_clear(num);
  mpz_clear(den);
  if (!fits)
    throw ParserInterface::error("the number ")
        << shown_text(base == 10 ? text : value.to_str()) << " doesn't fit in " << width << " bits";
  return tm_->make_bv_number(value, width);
}

// The list can hold duplicates: a pooled variable is also in fresh_vars_, and so appears twice.
void SmtLibTermParser::collect_terms_to_keep(std::vector<const Term_*>& out) const {
  for (const Term_* v : fresh_vars_)
    out.push_back(v);
  for (const Term_* v : fresh_pool_)
    out.push_back(v);
  for (const auto& entry : lets_)
    for (const LetBinding& b : entry.second)
      out.push_back(b.term);
  for (const auto& entry : definitions_)
    out.push_back(entry.second.body);
  // Parameters are listed separately because a definition need not use all of them in its body,
  // yet apply_binding passes every one to substitute.
  for (const auto& entry : definitions_)
    for (const Term_* p : entry.second.params)
      out.push_back(p);
}

} // namespace qrx
