/*
 * Stateless helpers that classify terminal terms and decode numerals and rounding constants.
 */
#include "qrx/bv/BlastFrame.h"

#include "qrx/terms/TermManager.h"

namespace qrx::bv {

bool is_terminal_term(const TermManager& tm, const Term_* t) {
  if (t->get_arity() == 0) return true;
  // An if-then-else counts as terminal here even when a bit-blaster has a handler for it.
  switch (tm.get_tag(t->get_symbol())) {
  case SymbolTag::ITE:
  case SymbolTag::ARRAY_READ:
  case SymbolTag::ARRAY_WRITE:
    return true;
  case SymbolTag::UNKNOWN:
    return tm.is_uninterpreted_function(t->get_symbol());
  default:
    return false;
  }
}

std::vector<bool> numeral_bits(const TermManager& tm, const Term_* t) {
  QNumber value(0);
  tm.is_number(t->get_symbol(), &value);
  const Type* type = TermManager::type_of(t);
  unsigned long w = 1, e = 0, m = 0;
  if (!tm.is_bv_type(type, &w)) w = tm.is_fp_type(type, &e, &m) ? e + m + 1 : 1;
  std::vector<bool> bits(w);
  const QNumber two(2);
  // Floor division makes negative values two's complement: -3 over four bits leaves the remainders
  // 1, 0, 1, 1, which read as 13. Bits beyond the width are dropped.
  for (unsigned long i = 0; i < w; ++i) {
    QNumber q, r;
    QNumber::floor_divmod(value, two, q, r);
    bits[i] = !r.is_zero();
    value = q;
  }
  return bits;
}

// Callers must test for -1 before they use the code as an unsigned mode.
int rounding_code(const TermManager& tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (tm.is_fprounding_even(s)) return 0;
  if (tm.is_fprounding_zero(s)) return 1;
  if (tm.is_fprounding_plus_inf(s)) return 2;
  if (tm.is_fprounding_minus_inf(s)) return 3;
  return -1;
}

} // namespace qrx::bv
