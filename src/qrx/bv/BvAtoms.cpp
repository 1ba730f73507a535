/*
 * Sorts terms for the bit-vector engines by the tag of their top symbol, looking at types only
 * where the tag does not settle the answer. Both tests share one list of connectives, so the flag
 * accepts them as atoms and stops them being alien together.
 */
#include "qrx/bv/BvAtoms.h"

#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

namespace qrx::bv {

namespace {

bool is_connective(SymbolTag::tag tag) {
  return tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT ||
         tag == SymbolTag::IFF;
}

} // namespace

bool is_bv_atom(const TermManager* tm, const Term_* t, bool connectives) {
  const SymbolTag::tag tag = tm->get_tag(t->get_symbol());
  switch (tag) {
  case SymbolTag::BV_ULT:
  case SymbolTag::BV_SLT:
  case SymbolTag::BV_ULE:
  case SymbolTag::BV_SLE:
    return true;
  case SymbolTag::EQ:
    // Both sides of an equality have the same type, so the first child decides.
    return tm->is_bv_type(TermManager::type_of(t->get_child(0)));
  case SymbolTag::TRUE:
  case SymbolTag::FALSE:
    return connectives;
  default:
    return connectives && is_connective(tag);
  }
}

bool is_alien_to_bv(const TermManager* tm, const Term_* t, bool connectives) {
  const SymbolTag::tag tag = tm->get_tag(t->get_symbol());
  if (tag == SymbolTag::EQ)
    return is_alien_to_bv(tm, t->get_child(0), connectives) ||
           is_alien_to_bv(tm, t->get_child(1), connectives);
  // The range test relies on the declaration order of SymbolTag: any tag placed between these two
  // counts as not alien.
  if ((tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) || tag == SymbolTag::FP_TO_SBV ||
      tag == SymbolTag::FP_TO_UBV || tag == SymbolTag::FP_AS_IEEEBV || tag == SymbolTag::INT_TO_BV)
    return false;
  // Must precede the type test, which would call these Boolean terms alien whatever the flag says.
  if (is_connective(tag)) return !connectives;
  if (!tm->is_bv_type(TermManager::type_of(t))) return true;
  const Symbol* s = t->get_symbol();
  return !(tm->is_constant(s) || tm->is_term_ite(s) || tm->is_number(s));
}

} // namespace qrx::bv
