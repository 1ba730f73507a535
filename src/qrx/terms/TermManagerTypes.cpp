// The solver's sorts on the type universe's two shapes: bit-vector types by
// width, floating-point types by format, array, function and compound types
// with their restrictions, simple and enumeration types by name, finite
// domains, and the supertype of two types.
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx {

// A width is itself a simple type named by its decimal digits, such as "8". Both maps are filled
// here, and get_width_from_type recognises only types that were registered this way.
const Type* TermManager::get_type_from_width(unsigned long width) {
  auto it = width_types_.find(width);
  if (it != width_types_.end()) return it->second;
  const Type* t = universe_->make_type(std::to_string(width));
  width_types_.insert({width, t});
  type_widths_.insert({t, width});
  return t;
}

// The sum is formed in QNumber because a + b may exceed unsigned long; the error message would
// then show a small wrapped number.
std::string TermManager::width_sum(unsigned long a, unsigned long b) {
  return (QNumber::from_str(std::to_string(a)) + QNumber::from_str(std::to_string(b))).to_str();
}

const Type* TermManager::get_bv_type(unsigned long width) {
  // Testing first keeps a rejected width out of the universe and of both width maps.
  if (width > max_bv_width) throw width_error(std::to_string(width));
  const Type* w = get_type_from_width(width);
  scratch_types_.assign({bitvec_, w});
  return universe_->make_type(scratch_types_);
}

// Expects the width component, not the bit-vector type around it: for the type made from bitvec_
// and "8", pass "8" to get 8.
unsigned long TermManager::get_width_from_type(const Type* t) const {
  auto it = type_widths_.find(t);
  if (it == type_widths_.end()) throw error(t->to_str() + " is not a bit-vector width type");
  return it->second;
}

const Type* TermManager::get_fp_type(unsigned long e, unsigned long s) {
  if (typecheck_ && (e <= 1 || s <= 1))
    throw error("too small exponent and/or mantissa width for FP numbers: ")
        << e << ", " << s << " (min is 2, 2)";
  // The first test protects the second: with e above max_bv_width the unsigned subtraction would
  // wrap to a huge value. Comparing s with the remainder also avoids computing e + s, which could
  // overflow.
  if (e > max_bv_width || s > max_bv_width - e) throw width_error(width_sum(e, s));
  const WidthPair key(e, s);
  auto it = fp_width_types_.find(key);
  const Type* format;
  if (it != fp_width_types_.end()) {
    format = it->second;
  } else {
    // The colon keeps formats apart: without it (2, 12) and (21, 2) would both be named "212" and
    // share one type.
    format = universe_->make_type(std::to_string(e) + ":" + std::to_string(s));
    fp_width_types_.insert({key, format});
    fp_type_widths_.insert({format, key});
  }
  scratch_types_.assign({fp_, format});
  return universe_->make_type(scratch_types_);
}

const Type* TermManager::get_array_type(const Type* index, const Type* element) {
  // The Bool restriction depends on a switch, whereas function types are refused in either
  // setting.
  if (bool_args_restricted_ && (index == bool_ || element == bool_))
    throw error("Arrays with Bool as argument are not supported");
  if (is_function_type(index) || is_function_type(element))
    throw error("Arrays with functions as arguments are not supported");
  scratch_types_.assign({array_, index, element});
  return universe_->make_type(scratch_types_);
}

bool TermManager::is_function_type(const Type* t, std::vector<const Type*>* args,
                                   const Type** result) const {
  const std::vector<const Type*>& c = t->get_components();
  // The size test comes first because a simple type has no components to index. Three is the
  // minimum: application type, one argument, result. From (application, a, b, r) the arguments are
  // {a, b} and the result is r.
  if (c.size() < 3 || c[0] != universe_->get_application_type()) return false;
  if (args != nullptr) args->assign(c.begin() + 1, c.end() - 1);
  if (result != nullptr) *result = c.back();
  return true;
}

const Type* TermManager::get_function_type(const std::vector<const Type*>& args,
                                           const Type* result) {
  // scratch_types_ is shared by the type makers, so nothing called between this line and make_type
  // may refill it. Each user starts with assign, so leftovers from a call that threw do no harm.
  scratch_types_.assign(1, universe_->get_application_type());
  for (const Type* a : args) {
    if (is_function_type(a)) throw error("Higher-order functions not supported");
    if (bool_args_restricted_ && a == bool_)
      throw error("Functions with Bool arguments not supported");
    scratch_types_.push_back(a);
  }
  // A Bool result is accepted even when Bool arguments are restricted, so predicates can be typed.
  // With no arguments the type has two components, and is_function_type answers false for it.
  if (is_function_type(result)) throw error("Higher-order functions not supported");
  scratch_types_.push_back(result);
  return universe_->make_type(scratch_types_);
}

const Type* TermManager::get_compound_type(const std::vector<const Type*>& components) {
  for (const Type* c : components)
    if (is_function_type(c) || (bool_args_restricted_ && c == bool_))
      throw error("Higher-order compound types not supported");
  return universe_->make_type(components);
}

const Type* TermManager::get_simple_type(const std::string& name, bool lookup_only) {
  auto it = simple_types_.find(name);
  if (it != simple_types_.end()) return it->second;
  if (lookup_only) return nullptr;
  const Type* t = universe_->make_type(name);
  simple_types_.insert({name, t});
  return t;
}

// Declaring a known enumeration again returns the existing type if the value count agrees and each
// name is a symbol of that type. Order is irrelevant: {red, green} and then {green, red} give the
// same type, but {red, blue} throws.
const Type* TermManager::get_enum_type(const std::string& name,
                                       const std::vector<std::string>& values) {
  auto known = simple_types_.find(name);
  if (known != simple_types_.end()) {
    const Type* t = known->second;
    auto values_of = enum_values_.find(t);
    // The name already belongs to a simple type that is not an enumeration.
    if (values_of == enum_values_.end()) throw error("type `") << name << "' already declared";
    bool same = values.size() == values_of->second.size();
    for (std::size_t i = 0; same && i < values.size(); ++i) {
      const Symbol* s = signature_->get_symbol(values[i].c_str());
      same = s != nullptr && s->get_type() == t;
    }
    if (!same)
      throw error("enum type `") << name << "' already declared, but with different domain";
    return t;
  }
  const Type* t = get_simple_type(name);
  // The entry is created even for an empty value list, so such a type still counts as an
  // enumeration, with size 0.
  SymbolSet& set = enum_values_[t];
  for (const std::string& v : values) {
    // This also catches a name repeated within values, since its first occurrence is in the
    // signature by then.
    if (signature_->get_symbol(v.c_str()) != nullptr)
      throw error("symbol `") << v << "' already declared";
    set.insert(signature_->add_symbol(v.c_str(), t));
  }
  return t;
}

bool TermManager::is_enum_type(const Type* t, std::vector<const Symbol*>* values) const {
  auto it = enum_values_.find(t);
  if (it == enum_values_.end()) return false;
  if (values != nullptr) {
    values->assign(it->second.begin(), it->second.end());
    // Sorting by identifier makes the result independent of the set's iteration order.
    std::sort(values->begin(), values->end(),
              [](const Symbol* a, const Symbol* b) { return a->get_id() < b->get_id(); });
  }
  return true;
}

// Sizes are QNumbers because powers of two soon outgrow a machine word. A bit-vector of width 3
// gives 8, and a format with e = 3 and s = 4 gives 2^8 = 256. Other types, arrays included, answer
// false and leave size untouched.
bool TermManager::is_finite_domain_type(const Type* t, QNumber* size) const {
  QNumber n;
  unsigned long w = 0, e = 0, s = 0;
  auto values = enum_values_.find(t);
  if (t == bool_) {
    n = 2;
  } else if (t == fprounding_) {
    n = 4;
  } else if (is_bv_type(t, &w)) {
    BVNumber::pow2(w, n);
  } else if (is_fp_type(t, &e, &s)) {
    BVNumber::pow2(e + s + 1, n);
  } else if (values != enum_values_.end()) {
    n = static_cast<long>(values->second.size());
  } else {
    return false;
  }
  if (size != nullptr) *size = n;
  return true;
}

// The answer is always one of the two arguments. Two unrelated types below a common third one
// throw, as no shared ancestor is searched for.
const Type* TermManager::get_supertype(const Type* a, const Type* b) const {
  if (is_subtype(a, b)) return b;
  if (is_subtype(b, a)) return a;
  throw error("unrelated types: ") << a->to_str() << " and " << b->to_str();
}

} // namespace qrx
