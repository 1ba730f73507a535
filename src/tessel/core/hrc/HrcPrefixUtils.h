// Contexts and prefixed names for code that works on the module hierarchy. A
// flattened name is a chain of DOT nodes whose left spine is its context and
// ends in nil at the root; every result here is hash-consed.
//
//   node_ptr ab = hrc_prefix_utils_concat_context(env, a, b);      // a.b
//   node_ptr c = hrc_prefix_utils_remove_context(nm, abc, a);      // b.c
//   node_ptr e = hrc_prefix_utils_contextualize_expr(env, x, ab);  // CONTEXT(a.b, x)
//   node_ptr m = hrc_prefix_utils_assign_module_name(node, suffix); // counter_3
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;

// The name appended to the context (CompileFlatten_concat_contexts).
node_ptr hrc_prefix_utils_concat_context(TesselEnv_ptr env, node_ptr context, node_ptr name);
// The context of a name without its last component (CompileFlatten_pop_context).
node_ptr hrc_prefix_utils_pop_context(TesselEnv_ptr env, node_ptr name);
// Nil for nil; CONTEXT(context.c, e) for CONTEXT(c, e); else CONTEXT(context, expr).
node_ptr hrc_prefix_utils_contextualize_expr(TesselEnv_ptr env, node_ptr expr, node_ptr context);
// The name rebuilt over the context: a DOT or CONTEXT name has its left part
// rebuilt over the context first; the result is DOT(rebuilt, last component).
node_ptr hrc_prefix_utils_add_context(NodeMgr_ptr nodemgr, node_ptr context, node_ptr name);
// The name with the prefix context taken off (b.c for a.b.c and a); a name
// without the prefix comes back rebuilt unchanged; nil for nil.
node_ptr hrc_prefix_utils_remove_context(NodeMgr_ptr nodemgr, node_ptr name, node_ptr context);
// Whether prefix is the name or a node of its left spine (a nil prefix
// matches every name whose spine ends in nil).
bool hrc_prefix_utils_is_subprefix(node_ptr prefix, node_ptr name);
// Down the left spine from the name (itself included), the left part of the
// first CONTEXT or DOT node; nil when there is none.
node_ptr hrc_prefix_utils_get_first_subcontext(node_ptr name);
// A new set of the members of the set (nil members skipped) whose contexts
// include the prefix, in set order.
Set_t hrc_prefix_utils_get_prefix_symbols(Set_t set, node_ptr prefix);
// An ATOM naming a module derived from the node's module: the printed
// module name, "_" and the printed suffix when there is one, with double
// quotes and full stops turned into underscores (a name that began with a
// double quote is quoted again as a whole).
node_ptr hrc_prefix_utils_assign_module_name(HrcNode_ptr node, node_ptr suffix);
