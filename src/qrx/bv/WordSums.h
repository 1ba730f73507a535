// Word-level normal form of sums for both bit-blasters. A tree of
// additions, subtractions, negations, products with a numeral and left
// shifts by a numeral reads as one sum of leaves with coefficients modulo
// 2^width plus a constant; the leaves come in term order, so sums equal up
// to associativity, commutativity and constant folding get one circuit,
// built as a carry-save adder tree over the leaves' shifted (and
// complemented) copies. The circuit computes the same function as the tree
// of two-operand circuits it replaces.
//
//   const LinearSum s = read_sum(tm, t, has_bits, [](const Term_* u) { return u; });
//   for (const auto& [leaf, coefficient] : s.terms) ...   // leaves needing bits
//   bits = sum_circuit(circuits, s, [&](const Term_* u) -> const V& { return bits_.at(u); });
#pragma once

#include "qrx/bv/Circuits.h"
#include "qrx/terms/TermBank.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qrx {
class TermManager;
namespace bv {

// Sums wider than this are built as written: coefficients are kept in 64
// bits.
constexpr unsigned long kMaxSumWidth = 64;
// At most this many operator nodes are read through into one sum; deeper
// ones are leaves, so a long chain of sums that atoms share costs a
// bounded amount per atom.
constexpr std::size_t kMaxSumNodes = 128;

struct LinearSum {
  unsigned long width = 0;
  // Leaves in term order with their coefficients modulo 2^width, none 0.
  std::vector<std::pair<const Term_*, std::uint64_t>> terms;
  std::uint64_t constant = 0;
};

// Whether t is an operator read through into a sum: a bit-vector
// addition, subtraction, negation, product with a numeral or left shift by
// a numeral, of at most kMaxSumWidth bits.
bool is_sum_node(const TermManager& tm, const Term_* t);

// The sum t (a sum node) stands for. Nodes below t for which is_leaf
// holds (those that already have bits) are leaves even when they are sum
// nodes; each leaf stands as canon(leaf), a term with the same bits.
LinearSum read_sum(const TermManager& tm, const Term_* t,
                   const std::function<bool(const Term_*)>& is_leaf,
                   const std::function<const Term_*(const Term_*)>& canon);

// The operands of the sum as signed shifts of its leaves: coefficient c is
// written in whichever of its binary and non-adjacent forms has fewer
// nonzero digits; digit +-1 at position k stands for +-(leaf << k).
struct SumDigit {
  unsigned shift;
  bool negative;
};
std::vector<SumDigit> coefficient_digits(std::uint64_t c, unsigned long width);

// The circuit of s, given the bits of its leaves.
template <class G, class LeafBits>
typename Circuits<G>::V sum_circuit(Circuits<G>& c, const LinearSum& s, LeafBits leaf_bits) {
  using V = typename Circuits<G>::V;
  const std::size_t w = s.width;
  const std::uint64_t mask = w >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << w) - 1;
  std::vector<V> ops;
  std::uint64_t constant = s.constant;
  for (const auto& [leaf, coefficient] : s.terms) {
    const V& x = leaf_bits(leaf);
    for (const SumDigit d : coefficient_digits(coefficient, w)) {
      // -(x << k) = (~x << k) + 2^k.
      V op(w, c.g.f());
      for (std::size_t i = d.shift; i < w; ++i)
        op[i] = d.negative ? c.g.not_(x[i - d.shift]) : x[i - d.shift];
      if (d.negative) constant = (constant + (std::uint64_t(1) << d.shift)) & mask;
      ops.push_back(std::move(op));
    }
  }
  // An odd constant is the carry into the last adder.
  const bool carry = (constant & 1) != 0 && !ops.empty();
  if (carry) constant -= 1;
  if (constant != 0 || ops.empty()) ops.push_back(c.constant((long long)constant, w));
  return c.sum(std::move(ops), carry ? c.g.t() : c.g.f());
}

} // namespace bv
} // namespace qrx
