// Node kinds the model simplifiers treat alike.
#pragma once

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"

#include <vector>

// Numbers of every kind and the truth values.
inline bool simp_is_number_or_truth(int type) {
  return type == NUMBER || type == NUMBER_UNSIGNED_WORD || type == NUMBER_SIGNED_WORD ||
         type == NUMBER_FRAC || type == NUMBER_REAL || type == NUMBER_EXP || type == TRUEEXP ||
         type == FALSEEXP;
}

// Names: atoms, qualified names, array accesses and bit selections.
inline bool simp_is_name(int type) {
  return type == ATOM || type == DOT || type == ARRAY || type == BIT;
}

// Leaves that stand for themselves: numbers, truth values, word constants
// and FAILURE.
inline bool simp_is_constant_leaf(int type) {
  return simp_is_number_or_truth(type) || type == UWCONST || type == SWCONST || type == FAILURE;
}

// The conjuncts of an AND spine, left to right, without recursion (a
// spine may hold 10^5 conjuncts).
inline std::vector<node_ptr> simp_conjuncts(node_ptr e) {
  std::vector<node_ptr> out;
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n != Nil && node_get_type(n) == AND) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}
