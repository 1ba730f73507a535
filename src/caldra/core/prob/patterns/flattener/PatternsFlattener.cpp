// The flattener of the pattern kinds.
#include "caldra/core/prob/patterns/flattener/PatternsFlattener.h"

#include "caldra/core/compile/CaldraNesting.h"
#include "caldra/core/prob/patterns/patterns.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdio>

// Rebuilds a pattern node with its operands flattened, under the same node type. The constructor
// claims the pattern range without the base class's sharing of results. Each operand goes back
// through the base dispatch with the same context and mode, so a delayed event used as a bound is
// flattened in its turn.
PatternsFlattener::PatternsFlattener(TesselEnv_ptr env, const char* name)
    : FlattenerBase(env, name, PATTERNS_FIRST, PATTERNS_COUNT, false) {}

node_ptr PatternsFlattener::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr,
                                    node_ptr context, int mode) {
  if (expr == Nil) return Nil;
  const int kind = node_get_type(expr);
  // The registered range also includes 10000, which has no keyword and is stopped here.
  if (Pattern_keyword(kind) == nullptr) {
    std::printf("unknown Pattern node type: %d", kind);
    error_unreachable_code();
  }
  NodeMgr_ptr nm = TesselEnv_nodes(environment);
  ParserLineScope line(node_get_lineno(expr));
  CaldraNestingGuard guard(environment, expr);
  auto sub = [&](node_ptr e) {
    return flattener_base_throw_flatten(this, st, def_hash, e, context, mode);
  };
  // The pairs of formulas and of bounds are flattened member by member.
  auto child = [&](node_ptr e) {
    // A CONS here only groups two operands. The car of INITIALLY_HOLDS is P itself and goes
    // straight to sub, while the car of ALWAYS_HOLDS_AFTER is the pair (P, S).
    if (e != Nil && node_get_type(e) == CONS)
      return NodeMgr_new_node(nm, CONS, sub(car(e)), sub(cdr(e)));
    return sub(e);
  };
  return NodeMgr_new_node(nm, kind, child(car(expr)), child(cdr(expr)));
}

Object_ptr PatternsFlattener::copy() const {
  auto* c = new PatternsFlattener(environment, name);
  node_walker_copy_aux(this, c);
  return c;
}

FlattenerBase_ptr PatternsFlattener_create(TesselEnv_ptr env, const char* name) {
  return new PatternsFlattener(env, name);
}
