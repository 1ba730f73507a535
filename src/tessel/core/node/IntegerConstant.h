// Integer constants of any size. The model's integers are unbounded: a value
// that fits a signed 32-bit integer is the shared NUMBER node holding it, a
// larger one the shared NUMBER_BIG leaf holding its decimal text, so each
// value has exactly one node and constants compare by address.
//
//   mpz_class v;
//   if (Node_integer_value(e, &v)) {              // NUMBER or NUMBER_BIG
//     node_ptr next = NodeMgr_find_integer(nm, v + 1);  // 2147483648: NUMBER_BIG
//   }
#pragma once

#include "tessel/core/node/node.h"

#include <gmpxx.h>
#include <string>

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

// The shared constant of the value: NUMBER when it fits 32 bits, otherwise
// NUMBER_BIG (its text interned as NodeMgr_find_numeral interns numerals).
node_ptr NodeMgr_find_integer(NodeMgr_ptr self, const mpz_class& value);
// The same from decimal text (digits, an optional leading minus); null when
// the text is not an integer.
node_ptr NodeMgr_find_integer_text(NodeMgr_ptr self, const char* text);

// Whether the node is an integer constant (NUMBER or NUMBER_BIG).
bool Node_is_integer_constant(node_ptr n);
// Whether the node is a NUMBER_BIG.
bool Node_is_big_integer(node_ptr n);
// Stores the value of an integer constant, or of the negation (UMINUS) of
// one, and returns true; false for any other node (value unchanged).
bool Node_integer_value(node_ptr n, mpz_class* value);
// The decimal text of a NUMBER or NUMBER_BIG.
std::string Node_integer_text(node_ptr n);

// The quotient and remainder of the model's "/" and "mod" (b nonzero):
// truncated toward zero, or floored (the option use_ansi_c_div_op unset,
// -old_div_op). Z is std::int64_t or mpz_class.
template <typename Z> void Integer_divide(const Z& a, const Z& b, bool floored, Z* q, Z* r) {
  *q = a / b;
  *r = a % b;
  if (floored && *r < 0) {
    *q -= 1;
    *r += b;
  }
}
