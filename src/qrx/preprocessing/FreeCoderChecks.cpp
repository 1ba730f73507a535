// The per-theory conditions under which an operator over qualifying
// operands can take every value of its type, so that the free coder may
// replace the application by a proxy.
#include "qrx/preprocessing/FreeCoder.h"

namespace qrx {

namespace {

bool is_numeral(TermManager& mgr, const Term_* t, QNumber* value = nullptr) {
  return mgr.is_number(t->get_symbol(), value);
}

bool is_odd(const QNumber& v) {
  QNumber q, r;
  QNumber::floor_divmod(v, QNumber(2), q, r);
  return r == QNumber(1);
}

// The comparison's lowest and highest values of width w.
void bounds(unsigned long w, bool is_signed, QNumber& lowest, QNumber& highest) {
  QNumber top;
  BVNumber::pow2(w, top);
  if (!is_signed) {
    lowest = QNumber(0);
    highest = top - 1;
    return;
  }
  BVNumber::pow2(w - 1, lowest);
  highest = lowest - 1;
}

} // namespace

bool BVFreeCoderTest::check_multiplication(const Term_* t, bool declaring) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  const bool qa = coder_.operand_qualifies(a, t, declaring);
  const bool qb = coder_.operand_qualifies(b, t, declaring);
  QNumber v;
  if (qa && is_numeral(mgr_, b, &v) && is_odd(v)) return true;
  if (qb && is_numeral(mgr_, a, &v) && is_odd(v)) return true;
  return qa && qb && a != b;
}

// Both operands free and distinct, or one free against a numeral that
// leaves the comparison open: x <u 0 and x <=u max are constant, and a
// proxy standing for them could take the value they never have.
bool BVFreeCoderTest::check_bv_lt_operands(const Term_* t, bool declaring) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  const bool q0 = coder_.operand_qualifies(a, t, declaring);
  const bool q1 = coder_.operand_qualifies(b, t, declaring);
  if (q0 && q1) return a != b;
  const Symbol* s = t->get_symbol();
  unsigned long w = 0;
  mgr_.is_bv_type(TermManager::type_of(a), &w);
  const bool is_signed = mgr_.is_bv_slt(s) || mgr_.is_bv_sle(s);
  const bool strict = mgr_.is_bv_ult(s) || mgr_.is_bv_slt(s);
  QNumber lowest, highest, k;
  bounds(w, is_signed, lowest, highest);
  // A strict comparison is constant against the lowest value on the right
  // or the highest on the left; a non-strict one the other way round.
  if (q0 && is_numeral(mgr_, b, &k)) return k != (strict ? lowest : highest);
  if (q1 && is_numeral(mgr_, a, &k)) return k != (strict ? highest : lowest);
  return false;
}

bool BVFreeCoderTest::operator()(const Term_* t, bool declaring) {
  const SymbolTag::tag tag = mgr_.get_tag(t->get_symbol());
  if (tag < SymbolTag::BV_CONCAT || tag > SymbolTag::BV_ROR) return false;
  auto q = [&](std::uint64_t k) { return coder_.operand_qualifies(t->get_child(k), t, declaring); };
  const bool distinct = t->get_arity() < 2 || t->get_child(0) != t->get_child(1);
  switch (tag) {
  case SymbolTag::BV_EXTRACT:
  case SymbolTag::BV_NOT:
  case SymbolTag::BV_NEG:
  case SymbolTag::BV_ROL:
  case SymbolTag::BV_ROR:
    return q(0);
  case SymbolTag::BV_AND:
  case SymbolTag::BV_OR:
    return q(0) && q(1);
  case SymbolTag::BV_CONCAT:
  case SymbolTag::BV_UDIV:
  case SymbolTag::BV_SDIV:
  case SymbolTag::BV_LSHL:
  case SymbolTag::BV_LSHR:
  case SymbolTag::BV_ASHR:
    return distinct && q(0) && q(1);
  case SymbolTag::BV_XOR:
  case SymbolTag::BV_COMP:
  case SymbolTag::BV_ADD:
  case SymbolTag::BV_SUB: {
    if (!distinct) return false;
    const bool first = q(0);
    return q(1) || first;
  }
  case SymbolTag::BV_ULT:
  case SymbolTag::BV_SLT:
  case SymbolTag::BV_ULE:
  case SymbolTag::BV_SLE:
    return check_bv_lt_operands(t, declaring);
  case SymbolTag::BV_MUL:
    return check_multiplication(t, declaring);
  default:
    return false;
  }
}

bool BoolFreeCoderTest::operator()(const Term_* t, bool declaring) {
  const SymbolTag::tag tag = mgr_.get_tag(t->get_symbol());
  if (tag < SymbolTag::AND || tag > SymbolTag::ITE) return false;
  auto q = [&](std::uint64_t k) { return coder_.operand_qualifies(t->get_child(k), t, declaring); };
  switch (tag) {
  case SymbolTag::AND:
  case SymbolTag::OR: {
    const bool first = q(0);
    return q(1) && first;
  }
  case SymbolTag::NOT:
    return q(0);
  case SymbolTag::IFF:
  case SymbolTag::EQ: {
    // x = x is always true: only distinct bit-vector operands leave it open.
    if (!mgr_.is_bv_type(TermManager::type_of(t->get_child(0)))) return false;
    if (t->get_child(0) == t->get_child(1)) return false;
    const bool first = q(0);
    return q(1) || first;
  }
  case SymbolTag::ITE: {
    const int n = int(q(0)) + int(q(1)) + int(q(2));
    return n >= 2;
  }
  default:
    return false;
  }
}

bool ArrayFreeCoderTest::operator()(const Term_* t, bool declaring) {
  if (coder_.model_generation()) return false;
  const SymbolTag::tag tag = mgr_.get_tag(t->get_symbol());
  if (tag == SymbolTag::ARRAY_READ) return coder_.operand_qualifies(t->get_child(0), t, declaring);
  if (tag == SymbolTag::ARRAY_WRITE)
    return coder_.operand_qualifies(t->get_child(0), t, declaring) &&
           coder_.operand_qualifies(t->get_child(1), t, declaring);
  return false;
}

} // namespace qrx
