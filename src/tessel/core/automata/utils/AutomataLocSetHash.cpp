// The map from location sets to locations, keyed by the reduced decision
// tree of a set's characteristic function over the bits of a key variable.
#include "tessel/core/automata/utils/AutomataLocSetHash.h"

#include "tessel/core/automata/utils/AutomataLocSet.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns a set of locations into a single node pointer and uses that as the key of an ordinary hash
// table. Creation declares a fresh variable with values 0 to max_location, commits its layer and
// saves the variable's encoding tree. Insertion and lookup then walk that tree, replacing each
// leaf by 1 or 0 according to membership and merging equal branches. Since the nodes are
// hash-consed, equal sets arrive at the same pointer, and no set has to be stored or compared.
TesselEnv_ptr env_of(const AutomataLocSetHash* self) {
  return EnvObject_get_environment(ENV_OBJECT(self->bool_enc));
}

// The key of a set from the encoding tree, bottom-up with an explicit stack
// (the tree is as deep as the variable has bits, but the walk stays flat).
node_ptr build_key(NodeMgr_ptr nodes, node_ptr tree, AutomataLocSet_ptr set) {
  // The leaves are shared nodes, so the branch comparison below can be made on pointers.
  node_ptr one = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(1), Nil);
  node_ptr zero = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(0), Nil);
  struct Frame {
    node_ptr node;
    bool expanded;
  };
  std::vector<Frame> stack{{tree, false}};
  std::vector<node_ptr> results;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    node_ptr n = f.node;
    switch (node_get_type(n)) {
    case NUMBER:
      results.push_back(AutomataLocSet_is_member_from_id_node(set, n) ? one : zero);
      break;
    case BOOLEAN:
      results.push_back(AutomataLocSet_is_member_from_id(set, 1) ? one : zero);
      break;
    case IFTHENELSE:
      if (!f.expanded) {
        // The node goes back under its two children, so it is met again only after both have left
        // their results.
        stack.push_back({n, true});
        stack.push_back({cdr(n), false});      // else part
        stack.push_back({cdr(car(n)), false}); // then part, computed first
      } else {
        // The then part was computed first and lies deeper, so the else result comes off first.
        node_ptr ke = results.back();
        results.pop_back();
        node_ptr kt = results.back();
        results.pop_back();
        // Equal branches make the test pointless and are dropped, which gives a set one reduced
        // form. For a tree "b0 ? (b1 ? 3 : 1) : (b1 ? 2 : 0)" and the set {1, 3}, the inner tests
        // collapse to 1 and 0, leaving "b0 ? 1 : 0". An empty set collapses to the 0 node.
        results.push_back(
            kt == ke ? kt
                     : NodeMgr_find_node(nodes, IFTHENELSE,
                                         NodeMgr_find_node(nodes, COLON, car(car(n)), kt), ke));
      }
      break;
    default:
      error_unreachable_code_at("core/automata/utils/AutomataLocSetHash", __LINE__,
                                "automata_loc_set_hash_build_key_recursive");
    }
  }
  // Each leaf adds one result and each test replaces two by one, so exactly the root's result
  // remains.
  return results.back();
}

node_ptr key_of(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set) {
  return build_key(TesselEnv_nodes(env_of(self)), self->encoding, set);
}

} // namespace

AutomataLocSetHash_ptr AutomataLocSetHash_create(BoolEnc_ptr bool_enc, int max_location) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bool_enc));
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  SymbLayer_ptr layer = SymbTable_get_layer(st, AUTOMATA_LOC_HASH_LAYER_NAME);
  if (layer == nullptr)
    layer = SymbTable_create_layer(st, AUTOMATA_LOC_HASH_LAYER_NAME, SYMB_LAYER_POS_DEFAULT);

  node_ptr values = Nil;
  // Counting down while consing at the front gives an ascending list: max_location 2 yields 0, 1,
  // 2.
  for (int i = max_location; i >= 0; --i)
    values = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), Nil), values);
  SymbType_ptr type = SymbType_create(env, SYMB_TYPE_ENUM, values);

  node_ptr var = Nil;
  // Destroying a table leaves its variable declared, so a later table has to take the first suffix
  // still free: _0, then _1, and so on.
  for (int i = 0;; ++i) {
    std::string name = std::string(AUTOMATA_LOC_HASH_VAR_NAME) + "_" + std::to_string(i);
    var = NodeMgr_find_node(
        nodes, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), name.c_str())), Nil);
    if (SymbLayer_can_declare_var(layer, var)) break;
  }
  SymbLayer_declare_state_var(layer, var, type);
  // A layer still committed by a live table is committed again so that the
  // new variable gets its encoding.
  if (BaseEnc_layer_occurs(BASE_ENC(bool_enc), AUTOMATA_LOC_HASH_LAYER_NAME))
    BaseEnc_remove_layer(BASE_ENC(bool_enc), AUTOMATA_LOC_HASH_LAYER_NAME);
  // The commit follows the declaration so that it covers the new variable, and precedes the
  // request for that variable's encoding below.
  BaseEnc_commit_layer(BASE_ENC(bool_enc), AUTOMATA_LOC_HASH_LAYER_NAME);

  return new AutomataLocSetHash{max_location, BoolEnc_get_var_encoding(bool_enc, var), layer,
                                new_assoc(), bool_enc};
}

// Tables on one encoder share the layer name, so another table's destruction may have removed the
// layer already; hence the test before removal.
void AutomataLocSetHash_destroy(AutomataLocSetHash_ptr self) {
  if (BaseEnc_layer_occurs(BASE_ENC(self->bool_enc), AUTOMATA_LOC_HASH_LAYER_NAME))
    BaseEnc_remove_layer(BASE_ENC(self->bool_enc), AUTOMATA_LOC_HASH_LAYER_NAME);
  clear_assoc(self->table);
  free_assoc(self->table);
  delete self;
}

void AutomataLocSetHash_insert(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set,
                               AutomataLoc_ptr loc) {
  // Only the key node is stored, so later changes to the set do not move the entry.
  insert_assoc(self->table, key_of(self, set), reinterpret_cast<node_ptr>(loc));
}

AutomataLoc_ptr AutomataLocSetHash_find(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set) {
  // The key is rebuilt from the set's present members on each call, at the cost of a walk over the
  // encoding tree.
  return reinterpret_cast<AutomataLoc_ptr>(find_assoc(self->table, key_of(self, set)));
}

bool AutomataLocSetHash_has_key(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set) {
  // A set mapped to a null location reads as absent. Calling this and then find builds the key
  // twice.
  return AutomataLocSetHash_find(self, set) != nullptr;
}
