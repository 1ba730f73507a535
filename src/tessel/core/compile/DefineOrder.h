// Defines computed bottom-up without call depth. A walker that computes
// something of a define from its body (the flattener's expanded body, the
// dependency analysis's variables) meets the defines that body refers to
// and would recurse once per define: a chain `d1 := d0; d2 := d1; ...` of
// 10^5 defines would overflow the stack. Before it computes an uncached
// define, such a walker hands it to DefineOrder_run, which enters the
// defines its body refers to first, depth first over an explicit stack, and
// computes each one after those it refers to, so that the walker then finds
// each of them in its cache.
//
//   class Defines : public DefineOrder {
//     State state(node_ptr name) override;   // from the walker's cache
//     void enter(node_ptr name) override;    // mark in progress
//     void compute(node_ptr name) override;  // walk the body, cache the result
//     void abandon(node_ptr name) override;  // an error unwinds: unmark
//   };
//   Defines d(...);
//   DefineOrder_run(d, st, name);   // name: a define the cache lacks
//
// The references are found by resolving the names of the body in the
// define's context; a reference that the walker would not meet is never
// entered, and one that is missed costs only call depth. A reference in
// progress (by the walker's mark or on this run's stack) is a cycle: the
// references after it are not entered, and the walker meets the cycle when
// it computes the define.
#pragma once

#include "tessel/core/node/node.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class DefineOrder {
public:
  enum class State { todo, in_progress, done };

  virtual ~DefineOrder() = default;
  // Where the define stands in the walker's cache.
  virtual State state(node_ptr name) = 0;
  // Marks the define in progress; called before its references are entered.
  virtual void enter(node_ptr name) = 0;
  // Computes the entered define, its references done or left to the walker,
  // caches the result and clears the progress mark.
  virtual void compute(node_ptr name) = 0;
  // An error unwinds through the entered define: called for each define
  // under way, the innermost first; the exception is then rethrown.
  virtual void abandon(node_ptr name) = 0;
};

// Enters the define `root` (whose state is todo) and computes it, with the
// defines it refers to that are todo computed first.
void DefineOrder_run(DefineOrder& order, SymbTable_ptr st, node_ptr root);

// The defines that walking `expr` in `context` meets, each once, in the
// order met (left operand first), appended to `out`; the list stops before
// the first name that does not resolve (and false is returned). Node types
// other than the expression operators are not looked into. With a limit,
// the walk also stops (false) once it has visited that many nodes.
bool DefineOrder_referenced_defines(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                    std::vector<node_ptr>& out,
                                    std::size_t limit = static_cast<std::size_t>(-1));

// What DefineOrder_names_define found for each (expression, context) it
// walked: 0 no define passes, 1 one does, 2 a name does not resolve.
typedef std::map<std::pair<node_ptr, node_ptr>, signed char> DefineOrderKnown;

// Whether a define that DefineOrder_referenced_defines would list for
// `expr` in `context` passes `test`, computed once per (node, context) for
// all the calls that share `known`; nullopt when the walk meets a name that
// does not resolve (the list stops there: the caller then looks at the list
// itself).
std::optional<bool> DefineOrder_names_define(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                             DefineOrderKnown& known,
                                             const std::function<bool(node_ptr)>& test);
