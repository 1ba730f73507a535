// Identifier atoms: text escaped and interned by the environment's string
// manager, then hash-consed as an ATOM; and the comparison of names, which
// loops down the left (context) side of DOT and ARRAY chains.
#include "tessel/core/node/symbols.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <cstring>

// Equal texts escape to the same interned string, and that pointer is what makes the two calls end
// in one ATOM.
node_ptr sym_intern(TesselEnv_ptr env, const char* s) {
  auto* strings = TesselEnv_strings(env);
  return sym_intern_from_ustring(env, UStringMgr_escape_string_for_atom(strings, s));
}

// The string pointer sits in the left child under a cast, so code that reads an ATOM must cast car
// back to string_ptr and not walk it as a node.
node_ptr sym_intern_from_ustring(TesselEnv_ptr env, string_ptr s) {
  return NodeMgr_find_node(TesselEnv_nodes(env), ATOM, reinterpret_cast<node_ptr>(s), Nil);
}

bool sym_names_are_equal(TesselEnv_ptr env, node_ptr name1, node_ptr name2) {
  // Iterates down the left (context) side of DOT/ARRAY chains.
  while (true) {
    // Two Nils are equal here, so the next test only sees the case where one side is missing.
    if (name1 == name2) return true;
    if (name1 == Nil || name2 == Nil) return false;
    const int t = node_get_type(name1);
    if (t != node_get_type(name2)) return false;
    switch (t) {
    case ATOM: {
      auto s1 = reinterpret_cast<string_ptr>(car(name1));
      auto s2 = reinterpret_cast<string_ptr>(car(name2));
      return s1 == s2 ||
             std::strcmp(UStringMgr_get_string_text(s1), UStringMgr_get_string_text(s2)) == 0;
    }
    case NUMBER:
      return node_get_int(name1) == node_get_int(name2);
    case DOT:
    case ARRAY:
      // The right side is compared by recursion and the left by the loop. For a.b.c held as
      // DOT(DOT(a, b), c), c is compared first, then b, then a.
      if (!sym_names_are_equal(env, cdr(name1), cdr(name2))) return false;
      break;
    case BIT:
      // The right side of a BIT is compared by node identity, without descending into it.
      if (cdr(name1) != cdr(name2)) return false;
      break;
    default:
      ErrorMgr_internal_error(TesselEnv_errors(env), "Invalid case %d in sym_names_are_equal", t);
    }
    name1 = car(name1);
    name2 = car(name2);
  }
}

node_ptr OptsHandler_get_enum_option_values_as_node(OptsHandler_ptr self, TesselEnv_ptr env,
                                                    const char* name, int* num_values) {
  char** values = nullptr;
  OptsHandler_get_enum_option_values(self, name, &values, num_values);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr result = Nil;
  // Consing adds at the front, so the walk runs from the last index down to keep list order; with
  // zero values the result stays Nil.
  for (int i = *num_values - 1; i >= 0; --i) {
    result = NodeMgr_cons(nodes, sym_intern(env, values[i]), result);
    // The ATOM does not keep this text, so each name can be freed as soon as it is interned.
    std::free(values[i]);
  }
  std::free(values);
  return result;
}
