// The signature: live symbols by name, withdrawn ones that the same
// declaration revives, retired ones waiting for the next collection; and
// the names of the symbol tags.
#include "qrx/terms/Signature.h"

#include <algorithm>
#include <memory>

namespace qrx {

// Owns each symbol and its name buffer from creation until it is freed. Shown code keeps a symbol
// in one of three places: names_ while it is live, removed_ after remove_symbol, and retired_ once
// a different declaration has taken over its name. add_symbol can bring a symbol back from
// removed_, but not from retired_. gc_removed empties the last two, and gc also sweeps names_ and
// resets the id counter, so a Symbol pointer is good only until a collection frees it.
Signature::Signature(const TypeUniverse* universe) : universe_(universe) {}

Signature::~Signature() {
  gc_removed();
  for (auto& entry : names_)
    free_symbol(entry.second);
}

// The name was allocated with new[] in add_symbol and is released separately, before the symbol
// that holds the pointer to it. The caller must drop the symbol from its container, or be about to
// clear it.
void Signature::free_symbol(Symbol* s) {
  delete[] s->name_;
  delete s;
}

// Two components of an application type are not counted as arguments: the leading marker and one
// more. Four components give arity 2, two give 0. A type without the marker has arity 0, like a
// constant.
unsigned long Signature::compute_arity(const Type* type) const {
  const auto& c = type->get_components();
  if (c.size() >= 2 && c[0] == universe_->get_application_type()) return c.size() - 2;
  return 0;
}

// Declaring the same name and type again returns the existing symbol, while another type for a
// live name throws. Types are compared by pointer, so equal types must be the same object to
// match.
Symbol* Signature::add_symbol(const char* name, const Type* type) {
  const unsigned long arity = compute_arity(type);
  auto live = names_.find(name);
  if (live != names_.end()) {
    Symbol* s = live->second;
    if (s->type_ == type && s->arity_ == arity) return s;
    throw error(std::string("A symbol with name `") + name +
                "' already exists, with type: " + s->type_->to_str());
  }
  auto withdrawn = removed_.find(name);
  if (withdrawn != removed_.end()) {
    Symbol* s = withdrawn->second;
    if (s->type_ == type && s->arity_ == arity) {
      // Revival keeps the pointer and the id, so whatever still refers to the withdrawn symbol
      // matches the new declaration.
      names_.insert({s->name_, s});
      removed_.erase(s->name_);
      return s;
    }
    // The type differs, so the old symbol gives up its name but stays allocated, as its pointer
    // may still be in use until the next collection.
    retired_.push_back(s);
    removed_.erase(s->name_);
  }
  const std::size_t length = std::strlen(name);
  std::unique_ptr<char[]> buffer(new char[length + 1]);
  std::memcpy(buffer.get(), name, length + 1);
  // Both allocations stay under unique_ptr until the map insertion has succeeded, so an exception
  // leaks neither. The id advances only after that, so a failed attempt uses none up.
  auto symbol = std::make_unique<Symbol>(next_id_, buffer.get(), arity, type);
  names_.insert({buffer.get(), symbol.get()});
  buffer.release();
  ++next_id_;
  return symbol.release();
}

Symbol* Signature::get_symbol(const char* name) const {
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

// Withdraws the symbol without freeing it: pointers to it stay good until the next collection, and
// add_symbol can revive it until then. An unknown or already withdrawn name throws.
void Signature::remove_symbol(const char* name) {
  auto it = names_.find(name);
  if (it == names_.end()) throw error(std::string("No symbol with name `") + name + "' is present");
  Symbol* s = it->second;
  names_.erase(it);
  if (removed_.find(s->name_) != removed_.end())
    retired_.push_back(s);
  else
    removed_.insert({s->name_, s});
}

unsigned long Signature::gc_removed() {
  // Counted first, because both containers are empty by the time the result is returned.
  unsigned long freed = removed_.size() + retired_.size();
  for (auto& entry : removed_)
    free_symbol(entry.second);
  removed_.clear();
  for (Symbol* s : retired_)
    free_symbol(s);
  retired_.clear();
  return freed;
}

// Frees the live symbols that are not in keep and returns the total freed, including withdrawn and
// retired ones, for which keep is not consulted.
unsigned long Signature::gc(const hsh::HashSet<const Symbol*>& keep) {
  unsigned long freed = gc_removed();
  std::uint64_t largest = 0;
  for (auto it = names_.begin(); it != names_.end();) {
    Symbol* s = it->second;
    if (keep.find(s) != keep.end()) {
      largest = std::max(largest, s->id_);
      ++it;
      continue;
    }
    it = names_.erase(it);
    free_symbol(s);
    ++freed;
  }
  // Ids above the largest survivor are handed out again. With live ids 1, 2, 5 and 7 and keep
  // holding 2 and 5, the next id is 6; with no survivors it is 1. This cannot clash with a
  // withdrawn symbol's id, since gc_removed has already run.
  next_id_ = largest + 1;
  return freed;
}

std::string SymbolTag::to_str(int t) {
  static const char* const names[] = {"UNKNOWN",
                                      "TRUE",
                                      "FALSE",
                                      "AND",
                                      "OR",
                                      "NOT",
                                      "IFF",
                                      "PLUS",
                                      "TIMES",
                                      "DIVIDE",
                                      "FLOOR",
                                      "LEQ",
                                      "EQ",
                                      "ITE",
                                      "INT_MOD_CONGR",
                                      "BV_CONCAT",
                                      "BV_EXTRACT",
                                      "BV_NOT",
                                      "BV_AND",
                                      "BV_OR",
                                      "BV_XOR",
                                      "BV_ULT",
                                      "BV_SLT",
                                      "BV_ULE",
                                      "BV_SLE",
                                      "BV_COMP",
                                      "BV_NEG",
                                      "BV_ADD",
                                      "BV_SUB",
                                      "BV_MUL",
                                      "BV_UDIV",
                                      "BV_SDIV",
                                      "BV_UREM",
                                      "BV_SREM",
                                      "BV_LSHL",
                                      "BV_LSHR",
                                      "BV_ASHR",
                                      "BV_ROL",
                                      "BV_ROR",
                                      "BV_ZEXT",
                                      "BV_SEXT",
                                      "ARRAY_READ",
                                      "ARRAY_WRITE",
                                      "ARRAY_CONST",
                                      "FP_EQ",
                                      "FP_LT",
                                      "FP_LE",
                                      "FP_NEG",
                                      "FP_ADD",
                                      "FP_SUB",
                                      "FP_MUL",
                                      "FP_DIV",
                                      "FP_SQRT",
                                      "FP_ABS",
                                      "FP_MIN",
                                      "FP_MAX",
                                      "FP_CAST",
                                      "FP_ROUND_TO_INT",
                                      "FP_FROM_SBV",
                                      "FP_FROM_UBV",
                                      "FP_TO_SBV",
                                      "FP_TO_UBV",
                                      "FP_AS_IEEEBV",
                                      "FP_ISNAN",
                                      "FP_ISINF",
                                      "FP_ISZERO",
                                      "FP_ISSUBNORMAL",
                                      "FP_ISNORMAL",
                                      "FP_ISNEG",
                                      "FP_ISPOS",
                                      "FP_FROM_IEEEBV",
                                      "INT_FROM_UBV",
                                      "INT_FROM_SBV",
                                      "INT_TO_BV",
                                      "PI",
                                      "EXP",
                                      "SIN",
                                      "LOG",
                                      "POW",
                                      "ASIN",
                                      "FORALL",
                                      "EXISTS"};
  // This checks the number of names, not their order, so a new tag needs its name at the same
  // position as in the enum, and EXISTS must stay last.
  static_assert(sizeof(names) / sizeof(names[0]) == EXISTS + 1, "one name per tag");
  // An out-of-range tag gives an empty string; 3 gives "SymbolTag::AND".
  if (t < 0 || t > EXISTS) return "";
  return std::string("SymbolTag::") + names[t];
}

} // namespace qrx
