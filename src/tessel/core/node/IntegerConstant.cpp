// Integer constants of any size: the one node of each value, and its value.
#include "tessel/core/node/IntegerConstant.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/UStringMgr.h"

#include <climits>
#include <cstring>

// Maps integers to their shared nodes and back, choosing the node type by size: 2147483647 becomes
// a NUMBER, 2147483648 a NUMBER_BIG. The text entry point checks its input and then comes through
// here, so both routes give the same node.
node_ptr NodeMgr_find_integer(NodeMgr_ptr self, const mpz_class& value) {
  if (value >= INT_MIN && value <= INT_MAX)
    return NodeMgr_find_node(self, NUMBER, NODE_FROM_INT(value.get_si()), Nil);
  return NodeMgr_find_numeral(self, NUMBER_BIG, value.get_str(10).c_str());
}

node_ptr NodeMgr_find_integer_text(NodeMgr_ptr self, const char* text) {
  if (text == nullptr) return Nil;
  const char* digits = *text == '-' ? text + 1 : text;
  // Refuses "", "-", "+5" and "1 2" before GMP sees them, as the mpz_class constructor throws on
  // malformed text.
  if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits)) return Nil;
  return NodeMgr_find_integer(self, mpz_class(text, 10));
}

bool Node_is_integer_constant(node_ptr n) {
  return n != Nil && (node_get_type(n) == NUMBER || node_get_type(n) == NUMBER_BIG);
}

bool Node_is_big_integer(node_ptr n) {
  return n != Nil && node_get_type(n) == NUMBER_BIG;
}

bool Node_integer_value(node_ptr n, mpz_class* value) {
  if (n == Nil) return false;
  // One minus is looked through: UMINUS of 5 gives -5, but a doubled UMINUS returns false.
  const bool negated = node_get_type(n) == UMINUS;
  if (negated) n = car(n);
  if (!Node_is_integer_constant(n)) return false;
  if (node_get_type(n) == NUMBER) {
    *value = node_get_int(n);
  } else {
    value->set_str(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))), 10);
  }
  if (negated) *value = -*value;
  return true;
}

std::string Node_integer_text(node_ptr n) {
  if (node_get_type(n) == NUMBER) return std::to_string(node_get_int(n));
  return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
}
