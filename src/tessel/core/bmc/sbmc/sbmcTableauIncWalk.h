// What the builders of the incremental SBMC encoding share: the operands of
// a formula node, the post-order visit of every subformula once (an explicit
// stack, so formulas of any depth are walked without recursion), and the
// access to a subformula's record and state vectors.
#pragma once

#include "tessel/core/bmc/sbmc/sbmcUtils.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace sbmc_inc {

// The kinds of node the incremental tableau knows.
enum class Shape { Leaf, Unary, Binary, Unknown };

// The shape of a node of an LTL formula in negation normal form: operands
// as the node-type table places them; a leaf for an atom (as the encoding
// defines atoms) or a constant; Unknown for any node that is not an atom, a
// constant, a Boolean connective or a temporal operator.
template <typename IsAtom> Shape shape_of(node_ptr n, IsAtom is_atom) {
  static constexpr int kBinary[] = {IMPLIES, IFF,   OR,    XOR,       XNOR,
                                    AND,     SINCE, UNTIL, TRIGGERED, RELEASES};
  const int t = node_get_type(n);
  if (t == TRUEEXP || t == FALSEEXP || is_atom(n)) return Shape::Leaf;
  const NodeShape s = NodeType_operand_shape(t);
  if ((s == NodeShape::Unary || s == NodeShape::Bounded) &&
      (t == NOT || (t >= OP_NEXT && t <= OP_ONCE)))
    return Shape::Unary;
  if (s == NodeShape::Binary &&
      std::find(std::begin(kBinary), std::end(kBinary), t) != std::end(kBinary))
    return Shape::Binary;
  return Shape::Unknown;
}

inline bool is_variable(node_ptr n) {
  return NodeType_operand_shape(node_get_type(n)) == NodeShape::Name;
}

// Calls visit(node) once for every subformula, operands before the node
// that holds them; unknown(node) is called for a node of no known shape (it
// must not return).
template <typename Visit, typename Unknown, typename IsAtom>
void post_order(node_ptr formula, Visit visit, Unknown unknown, IsAtom is_atom) {
  // the walks run per bound and builder: a flat set, no allocation a node
  PtrMap<PtrMapMember> done;
  std::vector<std::pair<node_ptr, bool>> stack{{formula, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    if (done.find(n) != nullptr) {
      stack.pop_back();
      continue;
    }
    const Shape s = shape_of(n, is_atom);
    if (s == Shape::Unknown) unknown(n);
    if (!expanded && s != Shape::Leaf) {
      stack.back().second = true;
      if (s == Shape::Binary) stack.emplace_back(cdr(n), false);
      stack.emplace_back(car(n), false);
      continue;
    }
    stack.pop_back();
    done.insert_or_assign(n, {});
    visit(n);
  }
}

// The atoms of an algebra (sbmcTableauIncRules.h) as a predicate.
template <class A> auto is_atom_of(const A& a) {
  return [&a](node_ptr n) { return a.is_atom(n); };
}

inline sbmc_node_info* info_of(hash_ptr info, node_ptr n) {
  return reinterpret_cast<sbmc_node_info*>(find_assoc(info, n));
}

// The state vector of a subformula at a state index; null when not made.
inline array_t* vector_at(sbmc_node_info* ni, int state) {
  array_t* bes = sbmc_node_info_get_trans_bes(ni);
  if (bes == nullptr || state >= array_n(bes)) return nullptr;
  return array_fetch(array_t*, bes, state);
}

} // namespace sbmc_inc
