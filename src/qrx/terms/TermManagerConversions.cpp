// Conversions between integers and bit-vectors, the quantifier symbols by
// kind, the free bound variables of every subterm, and the lookup of a
// term by its identifier.
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermWalk.h"

namespace qrx {

// The width is the symbol's single number, so every width has its own symbol: 8 gives int2bv_8 of
// type (Int) -> bv(8).
const Symbol* TermManager::make_int_to_bv_symbol(unsigned long w) {
  return make_param_symbol(SymbolTag::INT_TO_BV, {w});
}

const Symbol* TermManager::make_int_from_sbv_symbol(unsigned long w) {
  return make_param_symbol(SymbolTag::INT_FROM_SBV, {w});
}

const Symbol* TermManager::make_int_from_ubv_symbol(unsigned long w) {
  return make_param_symbol(SymbolTag::INT_FROM_UBV, {w});
}

// Writes w only when s is the conversion symbol of this tag; a null w is accepted and asks for the
// answer alone.
bool TermManager::is_int_to_bv(const Symbol* s, unsigned long* w) const {
  return is_param_symbol(SymbolTag::INT_TO_BV, s, {w});
}

bool TermManager::is_int_from_sbv(const Symbol* s, unsigned long* w) const {
  return is_param_symbol(SymbolTag::INT_FROM_SBV, s, {w});
}

bool TermManager::is_int_from_ubv(const Symbol* s, unsigned long* w) const {
  return is_param_symbol(SymbolTag::INT_FROM_UBV, s, {w});
}

const Term_* TermManager::make_int_to_bv(unsigned long w, const Term_* a) {
  return make_app("make_int_to_bv", make_int_to_bv_symbol(w), {a});
}

// The integer result says nothing about the width, so it is read from the operand's type. An
// operand that is no bit vector throws before a symbol is made.
const Term_* TermManager::make_int_from_sbv(const Term_* a) {
  unsigned long w = 0;
  if (!is_bv_term(a, &w))
    throw error("type error. term ") << a->to_shallow_str() << " is not a bit vector";
  return make_app("make_int_fromsbv", make_int_from_sbv_symbol(w), {a});
}

const Term_* TermManager::make_int_from_ubv(const Term_* a) {
  unsigned long w = 0;
  if (!is_bv_term(a, &w))
    throw error("type error. term ") << a->to_shallow_str() << " is not a bit vector";
  return make_app("make_int_fromubv", make_int_from_ubv_symbol(w), {a});
}

const Symbol* TermManager::make_forall_symbol(const Type* var_type) {
  return make_quantifier_symbol(SymbolTag::FORALL, var_type);
}

const Symbol* TermManager::make_exists_symbol(const Type* var_type) {
  return make_quantifier_symbol(SymbolTag::EXISTS, var_type);
}

// Subterms without free variables get no entry, so a caller must read a missing key as the empty
// set.
TermManager::FreeVariableSetMap TermManager::get_free_variable_set_map(const Term_* t) {
  FreeVariableSetMap result;
  std::vector<bool> marks;
  TermWalk walk(marks);
  SymbolSet set;
  auto add_set_of = [&](const Term_* c, const Symbol* except) {
    auto it = result.find(c);
    if (it == result.end()) return;
    for (const Symbol* v : it->second)
      if (v != except) set.insert(v);
  };
  walk.run(
      t, [](const Term_*) { return true; },
      [&](const Term_* s) {
        // One buffer serves the whole walk: it is emptied for each term and copied into the result
        // at the end.
        set.clear();
        const Symbol* f = s->get_symbol();
        if (is_variable(f)) {
          set.insert(f);
        } else if (is_quantifier(f)) {
          // Child 0 is the bound variable and child 1 the body. With a body p(x, y) holding {x,
          // y}, a quantifier over x holds {y}. The sets are read from result, so children must be
          // finished before their parent.
          add_set_of(s->get_child(1), s->get_child(0)->get_symbol());
        } else {
          for (std::uint64_t i = 0; i < s->get_arity(); ++i)
            add_set_of(s->get_child(i), nullptr);
        }
        if (!set.empty()) result.insert({s, set});
      });
  return result;
}

TermManager::FreeVariableMap TermManager::get_free_variable_map(const Term_* t) {
  FreeVariableMap result;
  // Each vector follows the iteration order of its set, which is not sorted here.
  for (const auto& [term, set] : get_free_variable_set_map(t))
    result.insert({term, std::vector<const Symbol*>(set.begin(), set.end())});
  return result;
}

const Term_* TermManager::debug_get_term(std::uint64_t id) const {
  // A linear scan of the whole bank; an identifier that no term in it carries gives nullptr.
  for (const Term_* t : *bank_)
    if (t->get_id() == id) return t;
  return nullptr;
}

} // namespace qrx
