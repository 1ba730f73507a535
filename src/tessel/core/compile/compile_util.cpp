// Identifier atoms from text: names are interned by the environment's string
// manager (escaped for atoms) and wrapped in the node manager's unique ATOM.
#include "tessel/core/compile/compile_util.h"

#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"

node_ptr sym_intern(TesselEnv_ptr env, const char* s) {
  auto* strings = static_cast<UStringMgr_ptr>(TesselEnv_get_value(env, USTRING_MGR_KEY));
  return sym_intern_from_ustring(env, UStringMgr_escape_string_for_atom(strings, s));
}

node_ptr sym_intern_from_ustring(TesselEnv_ptr env, string_ptr s) {
  NodeMgr_ptr nodes = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
  return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(s), Nil);
}
