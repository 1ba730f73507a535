// Small tests and builders shared by the simplification functors.
#pragma once

#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermManager.h"

#include <utility>
#include <vector>

namespace qrx::termsimpl {

// True when t is a numeral (rational, bit-vector or floating-point); its
// value goes to *v when v is given.
inline bool is_numeral(const TermManager& mgr, const Term_* t, QNumber* v = nullptr) {
  return t->get_arity() == 0 && mgr.is_number(t->get_symbol(), v);
}

// The plain term of s over args[0] and args[1] after putting the argument
// of smaller identifier first.
inline const Term_* plain_ordered(TermManager& mgr, const Symbol* s,
                                  std::vector<const Term_*>& args) {
  if (args[1]->get_id() < args[0]->get_id()) std::swap(args[0], args[1]);
  return mgr.do_make_term(s, args);
}

// True when the root symbols of a and b differ and one is the negation of
// the other.
inline bool complementary(const TermManager& mgr, const Term_* a, const Term_* b) {
  if (a->get_symbol() == b->get_symbol()) return false;
  return (mgr.get_tag(a->get_symbol()) == SymbolTag::NOT && a->get_child(0) == b) ||
         (mgr.get_tag(b->get_symbol()) == SymbolTag::NOT && b->get_child(0) == a);
}

// True when the supertype of the sorts of a and b is Int.
inline bool int_supertype(const TermManager& mgr, const Term_* a, const Term_* b) {
  return mgr.get_supertype(TermManager::type_of(a), TermManager::type_of(b)) == mgr.get_int_type();
}

// The equality of two indices or elements; Booleans (arrays over Booleans
// exist where Boolean arguments are allowed) by iff.
inline const Term_* equal_or_iff(TermManager& mgr, const Term_* a, const Term_* b) {
  return TermManager::type_of(a) == mgr.get_bool_type() ? mgr.make_iff(a, b) : mgr.make_equal(a, b);
}

// If c then a else b; for Booleans (elements of arrays over Booleans) the
// connective form, as a term-level if-then-else takes no Boolean branches.
inline const Term_* ite_or_connective(TermManager& mgr, const Term_* c, const Term_* a,
                                      const Term_* b) {
  if (TermManager::type_of(a) != mgr.get_bool_type()) return mgr.make_term_ite(c, a, b);
  return mgr.make_or(mgr.make_and(c, a), mgr.make_and(mgr.make_not(c), b));
}

} // namespace qrx::termsimpl
