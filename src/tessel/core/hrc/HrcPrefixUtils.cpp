// Contexts and prefixed names of the module hierarchy. Names can be as deep
// as the hierarchy, so every walk down a name's left spine is a loop.
#include "tessel/core/hrc/HrcPrefixUtils.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Nodes whose left child continues a qualified name.
bool on_spine(node_ptr n) {
  // Nil is answered before the type is read, so the walks below can pass the end of a spine
  // without a check of their own.
  if (n == Nil) return false;
  switch (node_get_type(n)) {
  case DOT:
  case ARRAY:
  case CONTEXT:
  case BIT:
    return true;
  default:
    return false;
  }
}

} // namespace

node_ptr hrc_prefix_utils_concat_context(TesselEnv_ptr env, node_ptr context, node_ptr name) {
  return CompileFlatten_concat_contexts(env, context, name);
}

node_ptr hrc_prefix_utils_pop_context(TesselEnv_ptr env, node_ptr name) {
  return CompileFlatten_pop_context(env, name);
}

node_ptr hrc_prefix_utils_contextualize_expr(TesselEnv_ptr env, node_ptr expr, node_ptr context) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // Contexts are merged so that the result carries one CONTEXT at the top: context a and
  // CONTEXT(b, x) give CONTEXT(a.b, x), not a CONTEXT nested in another.
  if (node_get_type(expr) == CONTEXT)
    return NodeMgr_find_node(nm, CONTEXT, CompileFlatten_concat_contexts(env, context, car(expr)),
                             cdr(expr));
  return NodeMgr_find_node(nm, CONTEXT, context, expr);
}

node_ptr hrc_prefix_utils_add_context(NodeMgr_ptr nodemgr, node_ptr context, node_ptr name) {
  // The last components from the outside in, then the innermost name.
  std::vector<node_ptr> components;
  node_ptr n = name;
  // An ARRAY or BIT node ends this walk and is then taken whole as the innermost component. For
  // a.b, stored as DOT(DOT(nil, a), b), the walk collects b, then a, and stops at nil.
  while (n != Nil && (node_get_type(n) == DOT || node_get_type(n) == CONTEXT)) {
    components.push_back(cdr(n));
    n = car(n);
  }
  // A spine that ended in nil is re-rooted by putting the context in nil's place, so a nil name
  // gives the context itself. Any other innermost node becomes the first component under the
  // context.
  node_ptr result =
      n == Nil ? context : NodeMgr_find_node(nodemgr, DOT, context, NodeMgr_find_atom(nodemgr, n));
  // Components were collected outermost first, so going backwards rebuilds from the root: context
  // m and a.b give DOT(m, a), then DOT(DOT(m, a), b).
  for (auto c = components.rbegin(); c != components.rend(); ++c)
    result = NodeMgr_find_node(nodemgr, DOT, result, NodeMgr_find_atom(nodemgr, *c));
  return result;
}

node_ptr hrc_prefix_utils_remove_context(NodeMgr_ptr nodemgr, node_ptr name, node_ptr context) {
  std::vector<node_ptr> outer; // the nodes rebuilt around what the prefix leaves
  node_ptr n = name;
  node_ptr base = Nil;
  while (true) {
    if (n == Nil) break;
    if (!on_spine(n)) { // an innermost name without the prefix
      base = n;
      break;
    }
    // Contexts are compared by pointer, which relies on both being hash-consed. The left part is
    // tested, not the node itself, so a name equal to the context is not stripped. For a.b.c and
    // a, the c node is kept aside, then the left part of a.b matches and b becomes the base.
    if (car(n) == context) {
      base = cdr(n);
      break;
    }
    outer.push_back(n);
    n = car(n);
  }
  // Each kept node is rebuilt with its own type and right part, so array indices and bit
  // selections survive.
  for (auto o = outer.rbegin(); o != outer.rend(); ++o)
    base = NodeMgr_find_node(nodemgr, node_get_type(*o), base, cdr(*o));
  return base;
}

bool hrc_prefix_utils_is_subprefix(node_ptr prefix, node_ptr name) {
  for (node_ptr n = name;; n = car(n)) {
    // Equality is tested before the spine check, so a prefix that is nil or a plain leaf can still
    // match where the walk ends.
    if (n == prefix) return true;
    if (!on_spine(n)) return false;
  }
}

node_ptr hrc_prefix_utils_get_first_subcontext(node_ptr name) {
  for (node_ptr n = name; on_spine(n); n = car(n)) {
    // ARRAY and BIT nodes are passed over: for a.b[3] the walk skips the ARRAY node and returns a,
    // the left part of a.b.
    if (node_get_type(n) == CONTEXT || node_get_type(n) == DOT) return car(n);
  }
  return Nil;
}

Set_t hrc_prefix_utils_get_prefix_symbols(Set_t set, node_ptr prefix) {
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr member = static_cast<node_ptr>(Set_GetMember(set, it));
    if (member == Nil || !on_spine(member)) continue;
    // The test starts at the member's left part, so a member equal to the prefix is left out:
    // prefix a.b selects a.b.c but not a.b.
    if (hrc_prefix_utils_is_subprefix(prefix, car(member)))
      result = Set_AddMember(result, static_cast<Set_Element_t>(member));
  }
  return result;
}

node_ptr hrc_prefix_utils_assign_module_name(HrcNode_ptr node, node_ptr suffix) {
  TesselEnv_ptr env = EnvObject_get_environment(node);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  auto printed = [&](node_ptr n) {
    char* s = sprint_node(printer, n);
    std::string r = s;
    std::free(s);
    return r;
  };
  std::string text = printed(HrcNode_get_name(node));
  if (suffix != Nil) text += "_" + printed(suffix);
  // The opening quote must be noted before the loop overwrites it. The name "a.b" with suffix 3 is
  // first "a.b"_3, then _a_b__3, and finally "_a_b__3" with quotes around the whole.
  const bool quoted = !text.empty() && text[0] == '"';
  for (char& c : text)
    if (c == '"' || c == '.') c = '_';
  if (quoted) text = "\"" + text + "\"";
  string_ptr interned = UStringMgr_find_string(TesselEnv_strings(env), text.c_str());
  return NodeMgr_find_node(TesselEnv_nodes(env), ATOM, NODE_PTR(interned), Nil);
}
