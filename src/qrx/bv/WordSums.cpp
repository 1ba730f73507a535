/*
 * Flattens a tree of bit-vector additions, subtractions, negations, numeral products and numeral
 * shifts into one linear sum modulo 2^width. is_sum_node decides which operators can be read
 * through, and read_sum walks them from the root, pushing coefficients down from parents to
 * arguments until they land on leaves or in the constant. coefficient_digits then splits a
 * coefficient into signed powers of two, the form in which sum_circuit adds shifted copies of a
 * leaf. All arithmetic is done in 64-bit unsigned integers and masked to the width, so wrap-around
 * is harmless as long as the width is at most kMaxSumWidth.
 */
#include "qrx/bv/WordSums.h"

#include "qrx/bv/BlastFrame.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOrder.h"

#include <algorithm>
#include <unordered_map>

namespace qrx::bv {

namespace {

// The width stays 0 for a term is_bv_type does not fill in; is_sum_node relies on that to turn
// such terms away.
unsigned long width_of(const TermManager& tm, const Term_* t) {
  unsigned long w = 0;
  tm.is_bv_type(TermManager::type_of(t), &w);
  return w;
}

// Shifting a 64-bit value by 64 is undefined, hence the separate case; width 3 gives 7.
std::uint64_t width_mask(unsigned long w) {
  return w >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << w) - 1;
}

bool is_numeral(const TermManager& tm, const Term_* t) {
  return t->get_arity() == 0 && tm.is_number(t->get_symbol());
}

// Bits from position 64 on are dropped.
std::uint64_t numeral_value(const TermManager& tm, const Term_* t) {
  std::uint64_t v = 0;
  const std::vector<bool> bits = numeral_bits(tm, t);
  for (std::size_t i = 0; i < bits.size() && i < 64; ++i)
    if (bits[i]) v |= std::uint64_t(1) << i;
  return v;
}

} // namespace

bool is_sum_node(const TermManager& tm, const Term_* t) {
  const unsigned long w = width_of(tm, t);
  if (w == 0 || w > kMaxSumWidth || t->get_arity() == 0) return false;
  switch (tm.get_tag(t->get_symbol())) {
  case SymbolTag::BV_ADD:
  case SymbolTag::BV_SUB:
  case SymbolTag::BV_NEG:
    return true;
  case SymbolTag::BV_MUL:
    return t->get_arity() == 2 &&
           (is_numeral(tm, t->get_child(0)) || is_numeral(tm, t->get_child(1)));
  case SymbolTag::BV_LSHL:
    return t->get_arity() == 2 && is_numeral(tm, t->get_child(1));
  default:
    return false;
  }
}

LinearSum read_sum(const TermManager& tm, const Term_* t,
                   const std::function<bool(const Term_*)>& is_leaf,
                   const std::function<const Term_*(const Term_*)>& canon) {
  LinearSum s;
  s.width = width_of(tm, t);
  const std::uint64_t mask = width_mask(s.width);
  // The operator nodes read through, parents before their arguments
  // (reverse post order), so that a shared node has its whole coefficient
  // before it hands it on.
  std::vector<const Term_*> order;
  std::unordered_map<const Term_*, bool> seen; // true once finished
  std::vector<std::pair<const Term_*, unsigned long>> stack{{t, 0}};
  seen.emplace(t, false);
  const auto inner = [&](const Term_* u) {
    // The root is read through even when is_leaf holds for it, since its own operator is what is
    // being built. Once kMaxSumNodes nodes are in seen, every further node becomes a leaf.
    return u == t || (seen.size() < kMaxSumNodes && is_sum_node(tm, u) && !is_leaf(u));
  };
  while (!stack.empty()) {
    auto& [u, i] = stack.back();
    if (i == u->get_arity()) {
      seen[u] = true;
      order.push_back(u);
      stack.pop_back();
      continue;
    }
    // u and i refer into the stack, so i must advance before emplace_back below, which may move
    // the elements.
    const Term_* a = u->get_child(i++);
    if (seen.count(a) == 0 && inner(a)) {
      seen.emplace(a, false);
      stack.emplace_back(a, 0);
    }
  }
  std::reverse(order.begin(), order.end());
  std::unordered_map<const Term_*, std::uint64_t> coefficient{{t, 1}};
  std::unordered_map<const Term_*, std::uint64_t> leaves;
  // Routes c copies of a to the constant, to an inner node's coefficient or to a leaf. Adding to
  // an inner node is right only while that node is still ahead in order, which the parents-first
  // order ensures.
  const auto give = [&](const Term_* a, std::uint64_t c) {
    c &= mask;
    if (c == 0) return;
    if (is_numeral(tm, a))
      s.constant = (s.constant + c * numeral_value(tm, a)) & mask;
    else if (seen.count(a) != 0)
      coefficient[a] = (coefficient[a] + c) & mask;
    else {
      // Leaves with the same canonical term share one entry, so their coefficients add up or
      // cancel.
      std::uint64_t& sum = leaves[canon(a)];
      sum = (sum + c) & mask;
    }
  };
  for (const Term_* u : order) {
    const std::uint64_t c = coefficient[u];
    // A shared node can cancel out: in u - u it receives 1 and then -1, so nothing below it
    // contributes.
    if (c == 0) continue;
    switch (tm.get_tag(u->get_symbol())) {
    case SymbolTag::BV_ADD:
      for (unsigned long i = 0; i < u->get_arity(); ++i)
        give(u->get_child(i), c);
      break;
    case SymbolTag::BV_SUB:
      give(u->get_child(0), c);
      // ~c + 1 is -c modulo 2^64, and give masks it to the width: at width 4, c = 3 becomes 13.
      for (unsigned long i = 1; i < u->get_arity(); ++i)
        give(u->get_child(i), ~c + 1);
      break;
    case SymbolTag::BV_NEG:
      give(u->get_child(0), ~c + 1);
      break;
    case SymbolTag::BV_LSHL: { // x << k = x * 2^k, all shifted out from the width on
      const std::uint64_t k = numeral_value(tm, u->get_child(1));
      // The test also keeps the shift count below 64, where the C++ shift is defined.
      if (k < s.width) give(u->get_child(0), c << k);
      break;
    }
    default: { // a product with a numeral: the numeral scales the other factor
      std::uint64_t k = c;
      // With two numeral factors rest stays empty and the whole product joins the constant;
      // otherwise it holds the one other factor.
      std::vector<const Term_*> rest;
      for (unsigned long i = 0; i < u->get_arity(); ++i) {
        const Term_* a = u->get_child(i);
        if (is_numeral(tm, a))
          k = (k * numeral_value(tm, a)) & mask;
        else
          rest.push_back(a);
      }
      if (rest.empty())
        s.constant = (s.constant + k) & mask;
      else
        give(rest[0], k);
    }
    }
  }
  for (const auto& [leaf, c] : leaves)
    if (c != 0) s.terms.emplace_back(leaf, c);
  // The hash map yields leaves in no fixed order; sorting is what gives equal sums the same
  // operand sequence.
  std::sort(s.terms.begin(), s.terms.end(),
            [](const auto& a, const auto& b) { return term_lt(a.first, b.first); });
  return s;
}

std::vector<SumDigit> coefficient_digits(std::uint64_t c, unsigned long width) {
  const std::uint64_t mask = width_mask(width);
  c &= mask;
  std::vector<SumDigit> binary, naf;
  for (unsigned k = 0; k < width; ++k)
    if ((c >> k) & 1) binary.push_back({k, false});
  // The non-adjacent form: a run of ones 0111 becomes 1000 - 0001; digits
  // at or above the width vanish modulo 2^width.
  std::uint64_t n = c;
  // For c = 7 at width 4 this gives -1 at 0 and +1 at 3, two digits against three in binary. For c
  // = 15 the carry leaves the width and only -1 at 0 remains.
  for (unsigned k = 0; k < width && n != 0; ++k, n >>= 1) {
    if ((n & 1) == 0) continue;
    if ((n & 3) == 3) {
      naf.push_back({k, true});
      n += 1; // the borrowed one carries upwards
    } else {
      naf.push_back({k, false});
      n -= 1;
    }
  }
  // A tie keeps the binary form, which needs no complemented operands: c = 3 at width 4 stays 1 +
  // 2.
  return naf.size() < binary.size() ? naf : binary;
}

} // namespace qrx::bv
