// Garbage collection of terms, symbols and types by mark and sweep: mark
// what the roots and the manager's standing objects reach (terms through
// their children, symbols with the closure of their types, the values of
// every surviving enumeration type), purge every cache of the rest, then
// sweep the bank, the signature and the type universe. Also the removal of
// single symbols and types on request.
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermWalk.h"

namespace qrx {

namespace {

using TypeSet = hsh::HashSet<const Type*>;

// The live sets of one collection.
struct Marks {
  std::vector<bool> terms; // bit i: the term of identifier i is reached
  TermManager::SymbolSet symbols;
  TypeSet types;

  // Adds a type with every component, each once.
  void add_type(const Type* root) {
    std::vector<const Type*> stack = {root};
    while (!stack.empty()) {
      const Type* t = stack.back();
      stack.pop_back();
      if (!types.insert(t).second) continue;
      for (const Type* c : t->get_components())
        stack.push_back(c);
    }
  }
  void add_symbol(const Symbol* s) {
    symbols.insert(s);
    add_type(s->get_type());
  }
  void add_term(const Term_* t) {
    const std::uint64_t i = t->get_id();
    if (i >= terms.size()) terms.resize(std::max<std::uint64_t>(2 * terms.size(), i + 1), false);
    terms[i] = true;
    add_symbol(t->get_symbol());
  }
};

// Erases the entries of a map or set for which keep answers false.
template <class Table, class Keep> void keep_only(Table& table, Keep keep) {
  for (auto it = table.begin(); it != table.end();) {
    if (keep(*it))
      ++it;
    else
      it = table.erase(it);
  }
}

} // namespace

void TermManager::gc(const std::vector<const Term_*>& terms,
                     const std::vector<const Symbol*>& symbols,
                     const std::vector<const Type*>& types) {
  ++collections_;
  Marks live;
  for (const Type* t :
       {bool_, real_, int_, array_, bitvec_, fprounding_, fp_, universe_->get_application_type()})
    live.types.insert(t);
  for (const Symbol* s :
       {true_sym_,  false_sym_, and_,         or_,          not_,         iff_,         rat_eq_,
        rat_leq_,   rat_plus_,  rat_times_,   rat_divide_,  int_eq_,      int_leq_,     int_plus_,
        int_times_, floor_,     rounding_[0], rounding_[1], rounding_[2], rounding_[3], pi_,
        exp_,       sin_,       log_,         pow_,         asin_})
    live.add_symbol(s);
  live.add_term(true_);
  live.add_term(false_);
  {
    std::vector<bool> visits;
    TermWalk walk(visits);
    for (const Term_* root : terms)
      walk.run(
          root,
          [&live](const Term_* t) {
            live.add_term(t);
            return true;
          },
          [](const Term_*) {});
  }
  for (const Symbol* s : symbols)
    live.add_symbol(s);
  for (const Type* t : types)
    live.add_type(t);
  // A surviving enumeration type keeps its values: the value set handed out
  // by is_enum_type must never list a freed symbol.
  for (const auto& [type, values] : enum_values_)
    if (live.types.count(type) != 0)
      for (const Symbol* v : values)
        live.add_symbol(v);

  purge_caches(live.symbols, live.types);
  bank_->remove_unseen(live.terms);
  signature_->gc(live.symbols);
  universe_->gc(live.types);
}

void TermManager::purge_caches(const SymbolSet& live_symbols, const TypeSet& live_types) {
  auto type_key = [&](const auto& entry) { return live_types.count(entry.first) != 0; };
  auto type_value = [&](const auto& entry) { return live_types.count(entry.second) != 0; };
  auto symbol_key = [&](const auto& entry) { return live_symbols.count(entry.first) != 0; };
  auto symbol_value = [&](const auto& entry) { return live_symbols.count(entry.second) != 0; };
  auto symbol = [&](const Symbol* s) { return live_symbols.count(s) != 0; };
  keep_only(width_types_, type_value);
  keep_only(type_widths_, type_key);
  keep_only(fp_width_types_, type_value);
  keep_only(fp_type_widths_, type_key);
  keep_only(simple_types_, type_value);
  keep_only(enum_values_, type_key);
  keep_only(tags_, symbol_key);
  keep_only(equality_symbols_, symbol);
  keep_only(equality_by_type_, symbol_value);
  keep_only(ite_symbols_, symbol);
  keep_only(ite_by_type_, symbol_value);
  keep_only(number_values_, symbol_key);
  number_terms_.clear();
  keep_only(congruence_by_modulus_, symbol_value);
  keep_only(modulus_by_congruence_, symbol_key);
  keep_only(symbol_params_, symbol_key);
  keep_only(param_symbols_, symbol_value);
  keep_only(forall_symbols_, symbol);
  keep_only(exists_symbols_, symbol);
  keep_only(forall_by_type_, symbol_value);
  keep_only(exists_by_type_, symbol_value);
}

void TermManager::free_symbol(const Symbol* s) {
  signature_->remove_symbol(s->get_name().c_str());
}

void TermManager::free_type(const Type* t) {
  if (t->is_simple()) {
    auto named = simple_types_.find(t->get_name());
    if (named != simple_types_.end() && named->second == t) simple_types_.erase(named);
    enum_values_.erase(t);
  }
  universe_->remove_type(t);
}

} // namespace qrx
