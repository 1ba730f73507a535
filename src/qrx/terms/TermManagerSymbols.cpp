// Interpreted symbols made per sort on demand (equality, term if-then-else,
// quantifiers) and per modulus (integer congruence), user symbols and unused
// names, and the classification of symbols by kind.
#include "qrx/terms/TermManager.h"

namespace qrx {

namespace {
bool name_starts_with(const Symbol* s, char c) {
  return c != '\0' && s->first_char() == c;
}
} // namespace

// The cache answers repeated requests for a sort, while the set lets the is_ predicates recognise
// the symbol later. Both are filled together; a symbol missing from the set would not be
// classified as its kind.
const Symbol* TermManager::make_per_type_symbol(const char* prefix, SymbolTag::tag tag,
                                                const Type* t,
                                                std::initializer_list<const Type*> sig,
                                                SymbolSet& set,
                                                hsh::HashMap<const Type*, const Symbol*>& cache) {
  auto it = cache.find(t);
  if (it != cache.end()) return it->second;
  const std::string name = prefix + type_part(t);
  // The application type takes component 0, so arguments start at 1 and the result comes last.
  // Equality over t has the components (application, t, t, Bool), which is why is_equality reads
  // component 1.
  std::vector<const Type*> components = {universe_->get_application_type()};
  components.insert(components.end(), sig);
  const Symbol* s = make_interpreted_symbol(name.c_str(), universe_->make_type(components), tag);
  set.insert(s);
  cache.insert({t, s});
  return s;
}

const Symbol* TermManager::make_equality_symbol(const Type* t) {
  if (t == bool_) throw error("Equality arguments can't be Boolean");
  return make_per_type_symbol("=_", SymbolTag::EQ, t, {t, t, bool_}, equality_symbols_,
                              equality_by_type_);
}

// The signature is condition, two branches, result. Component 1 is therefore Bool, and is_term_ite
// has to read component 2 to get the branch type.
const Symbol* TermManager::make_term_ite_symbol(const Type* t) {
  if (t == bool_) throw error("Term-ITE arguments can't be Boolean");
  return make_per_type_symbol("ite_", SymbolTag::ITE, t, {bool_, t, t, t}, ite_symbols_,
                              ite_by_type_);
}

// Any kind other than FORALL is treated as EXISTS, here and in is_quantifier, so callers must pass
// one of these two tags.
const Symbol* TermManager::make_quantifier_symbol(SymbolTag::tag kind, const Type* var_type) {
  if (kind == SymbolTag::FORALL)
    return make_per_type_symbol("forall_", SymbolTag::FORALL, var_type, {var_type, bool_, bool_},
                                forall_symbols_, forall_by_type_);
  return make_per_type_symbol("exists_", SymbolTag::EXISTS, var_type, {var_type, bool_, bool_},
                              exists_symbols_, exists_by_type_);
}

const Symbol* TermManager::make_int_modular_congruence_symbol(const QNumber& modulus) {
  // The lookup can precede the validity test because only validated moduli are ever inserted.
  auto it = congruence_by_modulus_.find(modulus);
  if (it != congruence_by_modulus_.end()) return it->second;
  // The modulus must be a positive integer: 0, -3 and 1/2 are all rejected, while 5 gives the name
  // int_mod_congr_5.
  if (!modulus.is_integer() || modulus.sign() <= 0)
    throw error("invalid modulus in make_int_modular_congruence_symbol: ") << modulus;
  const std::string name = "int_mod_congr_" + modulus.to_str();
  const Type* type = universe_->make_type({universe_->get_application_type(), int_, int_, bool_});
  const Symbol* s = make_interpreted_symbol(name.c_str(), type, SymbolTag::INT_MOD_CONGR);
  // The two maps are inverse to each other and must be extended together: this one finds the
  // symbol to reuse, the other lets is_int_modular_congruence recover the modulus.
  congruence_by_modulus_.insert({modulus, s});
  modulus_by_congruence_.insert({s, modulus});
  return s;
}

const Symbol* TermManager::make_symbol(const std::string& name, const Type* t) {
  if (name.empty()) throw error("Empty name for symbol");
  // The classification below goes by the first character: a backquote marks interpreted symbols
  // and a quote marks variables. A user symbol starting with either would be taken for one of
  // those.
  if (name[0] == '`' || name[0] == '\'')
    throw error("Symbols can't start with the \"") << name[0] << "\" character";
  return signature_->add_symbol(name.c_str(), t);
}

// The suffix never changes the first character, so the base name must itself satisfy the rules of
// make_symbol.
const Symbol* TermManager::make_unique_symbol(const std::string& base, const Type* t) {
  return make_symbol(get_unused_symbol_name(base), t);
}

// The name is found but not reserved: two calls with no symbol added in between return the same
// name. With x and x_0 taken, the answer is x_1.
std::string TermManager::get_unused_symbol_name(const std::string& base) const {
  if (signature_->get_symbol(base.c_str()) == nullptr) return base;
  for (unsigned long i = 0;; ++i) {
    std::string candidate = base + "_" + std::to_string(i);
    if (signature_->get_symbol(candidate.c_str()) == nullptr) return candidate;
  }
}

namespace {
// Whether s is in set; then *out (when given) receives component k of its type.
bool member_with_component(const TermManager::SymbolSet& set, const Symbol* s, std::size_t k,
                           const Type** out) {
  // The out parameter is written only on a match, so a caller's variable keeps its value when the
  // answer is false.
  if (set.empty() || set.find(s) == set.end()) return false;
  if (out != nullptr) *out = s->get_type()->get_component(k);
  return true;
}
} // namespace

bool TermManager::is_equality(const Symbol* s, const Type** arg_type) const {
  return member_with_component(equality_symbols_, s, 1, arg_type);
}

bool TermManager::is_term_ite(const Symbol* s, const Type** branch_type) const {
  return member_with_component(ite_symbols_, s, 2, branch_type);
}

bool TermManager::is_forall(const Symbol* s, const Type** var_type) const {
  return member_with_component(forall_symbols_, s, 1, var_type);
}

bool TermManager::is_exists(const Symbol* s, const Type** var_type) const {
  return member_with_component(exists_symbols_, s, 1, var_type);
}

bool TermManager::is_quantifier(SymbolTag::tag kind, const Symbol* s, const Type** var_type) const {
  return kind == SymbolTag::FORALL ? is_forall(s, var_type) : is_exists(s, var_type);
}

// At most the matching test writes var_type, since a failed is_forall leaves it alone before
// is_exists is tried.
bool TermManager::is_quantifier(const Symbol* s, const Type** var_type) const {
  return is_forall(s, var_type) || is_exists(s, var_type);
}

bool TermManager::is_int_modular_congruence(const Symbol* s, QNumber* modulus) const {
  auto it = modulus_by_congruence_.find(s);
  if (it == modulus_by_congruence_.end()) return false;
  if (modulus != nullptr) *modulus = it->second;
  return true;
}

// Having an enumeration type is not enough: a constant of that type shares it with the values, so
// the symbol must also be in the type's value set.
bool TermManager::is_enum_value(const Symbol* s) const {
  auto it = enum_values_.find(s->get_type());
  return it != enum_values_.end() && !it->second.empty() && it->second.find(s) != it->second.end();
}

bool TermManager::is_bool_connective(const Symbol* s) const {
  // The connectives are the manager's own symbols: no tag lookup needed.
  return s == and_ || s == or_ || s == not_ || s == iff_ || s == true_sym_ || s == false_sym_;
}

bool TermManager::is_transcendental(const Symbol* s) const {
  switch (get_tag(s)) {
  case SymbolTag::PI:
  case SymbolTag::EXP:
  case SymbolTag::SIN:
  case SymbolTag::LOG:
  case SymbolTag::POW:
  case SymbolTag::ASIN:
    return true;
  default:
    return false;
  }
}

// Numbers and enumeration values count as interpreted without a backquote in their name, so they
// need their own test before the prefix is looked at.
bool TermManager::is_interpreted(const Symbol* s) const {
  if (s->get_arity() == 0 && (is_number(s) || is_enum_value(s))) return true;
  return name_starts_with(s, '`');
}

bool TermManager::is_uninterpreted_function(const Symbol* s) const {
  return s->get_arity() > 0 && !name_starts_with(s, '`');
}

// A constant is what remains of the symbols without arguments once numbers, enumeration values,
// variables and backquoted names are excluded: x is a constant, 'x a variable.
bool TermManager::is_constant(const Symbol* s) const {
  if (s->get_arity() != 0 || is_number(s) || is_enum_value(s)) return false;
  const char c = s->first_char();
  return c != '\'' && c != '`';
}

bool TermManager::is_variable(const Symbol* s) const {
  return s->get_arity() == 0 && name_starts_with(s, '\'');
}

} // namespace qrx
