// Formula trees of core extraction: a mutable copy of an LTL formula that
// can be cut, patched with constants and put back, knows the polarity of
// every subformula (1 positive, 0 negative, 2 both) and turns back into a
// framework expression for checking.
//
//   Cnode_ptr root = property_utils_build_cformula(env, expr, map, true, false);
//   Cnode_ptr t = Cores_Cnode_create_boolean_node(env, true);
//   root = Cores_Cnode_replace(root, sub, t);        // sub is detached
//   node_ptr e = property_utils_build_sexpr(root);
//   Cores_Cnode_destroy_tree(root);
//
// Literals are atoms and dotted names; atomic nodes (comparisons, names,
// constants, case) are indivisible: no walk goes below them.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/object.h"

#include <cstdio>
#include <string>

class PolarityMap;
typedef PolarityMap* PolarityMap_ptr;

class Cnode : public EnvObject {
public:
  explicit Cnode(TesselEnv_ptr env) : EnvObject(env) {}

  Cnode* parent = nullptr;    // not owned
  Cnode* left = nullptr;      // owned by the tree
  Cnode* right = nullptr;     // owned by the tree
  string_ptr value = nullptr; // display text
  int size = 0;               // nodes of the subtree
  int negations = 0;          // negating positions above
  node_ptr original = Nil;    // the expression it was made from
  int type = 0;               // framework node type
  int polarity = 0;           // 1 positive, 0 negative, 2 both
};
typedef Cnode* Cnode_ptr;

Cnode_ptr Cnode_create(TesselEnv_ptr env);
void Cnode_destroy(Cnode_ptr self);
Cnode_ptr Cnode_get_parent(const Cnode* self);
void Cnode_set_parent(Cnode_ptr self, Cnode_ptr parent);
Cnode_ptr Cnode_get_left(const Cnode* self);
void Cnode_set_left(Cnode_ptr self, Cnode_ptr left);
Cnode_ptr Cnode_get_right(const Cnode* self);
void Cnode_set_right(Cnode_ptr self, Cnode_ptr right);
string_ptr Cnode_get_value(const Cnode* self);
void Cnode_set_value(Cnode_ptr self, const char* value);
void Cnode_set_string_value(Cnode_ptr self, string_ptr value);
int Cnode_get_size(const Cnode* self);
void Cnode_set_size(Cnode_ptr self, int size);
int Cnode_get_type(const Cnode* self);
void Cnode_set_type(Cnode_ptr self, int type);
int Cnode_get_negations(const Cnode* self);
void Cnode_set_negations(Cnode_ptr self, int negations);
node_ptr Cnode_get_original(const Cnode* self);
void Cnode_set_original(Cnode_ptr self, node_ptr original);
int Cnode_get_polarity(const Cnode* self);
// The polarity of node under parent at a position (0 root, 1 left, 2 right).
void Cnode_update_polarity(Cnode_ptr parent, Cnode_ptr node, int position);
bool Cnode_is_literal(const Cnode* self);
bool Cnode_is_atomic(const Cnode* self);
bool Cnode_is_boolean(const Cnode* self);
int Cnode_get_boolean_value(const Cnode* self);
// An equivalence for the search: <->, and xor and xnor, whose operands
// occur with both polarities.
bool Cnode_is_equivalence(const Cnode* self);

std::string Cnode_sprint(const Cnode* self);
void Cnode_print(const Cnode* self, FILE* file);

// Puts new_node in old's place under old's parent; the root, or new_node
// when old has no parent. old keeps its parent field.
Cnode_ptr Cores_Cnode_replace(Cnode_ptr root, Cnode_ptr old_node, Cnode_ptr new_node);
int Cores_Cnode_compute_tree_size(Cnode_ptr root);
void Cores_Cnode_compute_polarity(Cnode_ptr node);
void Cores_Cnode_destroy_tree(Cnode_ptr root);
Cnode_ptr Cores_Cnode_create_boolean_node(TesselEnv_ptr env, bool value);

// The counters of a tree (leaves, length, Booleans, literals, depths and one
// per operator).
struct Cnode_Cdata {
  int leafs = 0;
  int length = 0;
  int booleans = 0;
  int literals = 0;
  int min_depth = 0;
  int max_depth = 0;
  int ops[10] = {}; // OR AND NOT X U F G V IMPLIES IFF
};
typedef Cnode_Cdata* Cnode_Cdata_ptr;
Cnode_Cdata_ptr Cores_Cnode_get_tree_data(const Cnode* root);
void Cores_Cnode_print_tree_data(const Cnode_Cdata* data, FILE* file, const char* prefix);
int Cnode_Cdata_get_length(const Cnode_Cdata* d);
int Cnode_Cdata_get_literals(const Cnode_Cdata* d);
int Cnode_Cdata_get_leafs(const Cnode_Cdata* d);
int Cnode_Cdata_get_booleans(const Cnode_Cdata* d);
int Cnode_Cdata_get_min_depth(const Cnode_Cdata* d);
int Cnode_Cdata_get_max_depth(const Cnode_Cdata* d);
int Cnode_Cdata_get_operator_count(const Cnode_Cdata* d, int type);

// The tree of an expression (null after "Unhandled operator: %d\n"); every
// literal made goes to the polarity map when one is given.
Cnode_ptr property_utils_build_cformula(TesselEnv_ptr env, node_ptr expr, PolarityMap_ptr map,
                                        bool rewrite_iff, bool rewrite_impl);
node_ptr property_utils_build_sexpr(const Cnode* node);
