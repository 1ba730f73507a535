// The module hierarchy node: one module instance of a parsed model with
// everything its module declares, kept unflattened. The flatten_hierarchy
// step builds the tree; dumpers, the hierarchy flattener and the extended
// checker's hierarchy tools read and rewrite it. Each node also records which
// kinds of assignment (init, next, plain, urgent) every assigned name has, so
// that conflicting assignments can be refused before they are added.
#include "tessel/core/hrc/HrcNode.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

// Two names are equal when their normalised nodes are the same pointer, which lets the name
// lookups and the assignment table compare pointers.
node_ptr normalize(const HrcNode* self, node_ptr n) {
  auto* norm = TesselEnv_normalizer(self->environment);
  return MasterNormalizer_normalize_node(norm, n);
}

// Lists whose entries were made for the node and are released by it.
bool is_owned(int kind) {
  // Freeing, replacing and copying all follow this answer. Adding a kind here means its entries
  // must be nodes made for one HrcNode alone; an entry shared with another owner would be freed
  // twice.
  switch (kind) {
  case HrcNode::FORMAL_PARAMS:
  case HrcNode::ACTUAL_PARAMS:
  case HrcNode::STATE_VARS:
  case HrcNode::INPUT_VARS:
  case HrcNode::FROZEN_VARS:
  case HrcNode::FUNCTIONS:
  case HrcNode::FROZEN_FUNCTIONS:
  case HrcNode::DEFINES:
  case HrcNode::ARRAY_DEFINES:
  case HrcNode::INIT_ASSIGNS:
  case HrcNode::INVAR_ASSIGNS:
  case HrcNode::NEXT_ASSIGNS:
  case HrcNode::URGENT_ASSIGNS:
  case HrcNode::COMPASSION_EXPRS:
    return true;
  default:
    return false;
  }
}

// The list is left full of dangling pointers, so callers destroy it straight afterwards.
void free_entries(HrcNode* self, Olist_ptr list) {
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i))
    NodeMgr_free_node(nodes, static_cast<node_ptr>(Oiter_element(i)));
}

// The records are cons nodes made for this node and are freed one by one; the keys are shared
// normalised names and are left alone.
void free_assign_records(HrcNode* self) {
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  for (auto& [name, record] : self->assigns)
    NodeMgr_free_node(nodes, record);
  self->assigns.clear();
  self->surplus_assigns.clear();
}

// Releases the owned entries of every list and the lists themselves.
void free_lists(HrcNode* self) {
  for (int k = 0; k < HrcNode::LIST_KIND_COUNT; ++k) {
    if (is_owned(k)) free_entries(self, self->lists[k]);
    Olist_destroy(self->lists[k]);
    self->lists[k] = nullptr;
    // The cached set is recognised by list address and size. Without the reset, a new list at a
    // recycled address with the same size could be taken for the old one.
    self->members[k] = HrcNode::Members();
  }
}

int kind_of(node_ptr record_field) {
  return NODE_TO_INT(record_field);
}

// Creates a (0, 0) pair for a new name. The caller increments it at once, and clear_assign erases
// a pair that falls back to zero, so an entry in the map means at least one surplus assignment.
std::pair<int, int>& surplus_of(HrcNode* self, node_ptr name) {
  return self->surplus_assigns[name];
}

// The first count is for plain assignments and the second for urgent ones. Any kind other than
// INVAR selects the second, so callers pass just these two.
int& surplus_count(std::pair<int, int>& s, int kind) {
  return kind == INVAR ? s.first : s.second;
}

// Records an assignment of the kind to the name in the assignment table.
// Names are keyed in their shared (normalised) form: the model reader makes
// a fresh node for every occurrence of a name.
void record_assign(HrcNode* self, node_ptr name, int kind) {
  name = normalize(self, name);
  auto it = self->assigns.find(name);
  if (it == self->assigns.end()) {
    // A record is a cons of one or two kinds, stored as integers in the node fields. The first
    // assignment fills the left field and Nil on the right means there is no second.
    self->assigns.emplace(
        name, NodeMgr_cons(TesselEnv_nodes(self->environment), NODE_FROM_INT(kind), Nil));
    return;
  }
  switch (kind) {
  case NEXT:
  case SMALLINIT:
    // After init(x) and next(x) the record is (SMALLINIT . NEXT); the other order gives (NEXT .
    // SMALLINIT).
    setcdr(it->second, NODE_FROM_INT(kind));
    break;
  case INVAR:
  case URGENT:
    // The record cannot hold a second plain or urgent assignment: it is
    // counted aside so that the model's checks report the conflict.
    ++surplus_count(surplus_of(self, name), kind);
    break;
  default:
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "HrcNode: %d is not a valid assignment type!", kind);
  }
}

// Withdraws one assignment of the kind to the name from the table.
void clear_assign(HrcNode* self, node_ptr name, int kind) {
  name = normalize(self, name);
  // Surplus assignments go before the record. With x := a and x := b the record is (INVAR . Nil)
  // and the surplus (1, 0): the first withdrawal brings the surplus to zero, the second removes
  // the record.
  if (kind == INVAR || kind == URGENT) {
    auto s = self->surplus_assigns.find(name);
    if (s != self->surplus_assigns.end() && surplus_count(s->second, kind) > 0) {
      --surplus_count(s->second, kind);
      if (s->second.first == 0 && s->second.second == 0) self->surplus_assigns.erase(s);
      return;
    }
  }
  auto it = self->assigns.find(name);
  if (it == self->assigns.end()) return;
  node_ptr record = it->second;
  // The left field holds another kind, so the right one is emptied: withdrawing NEXT from
  // (SMALLINIT . NEXT) leaves (SMALLINIT . Nil).
  if (kind_of(car(record)) != kind) {
    setcdr(record, Nil);
    return;
  }
  if (cdr(record) != Nil) {
    // The second kind moves to the left, as a record in the table must have its left field filled:
    // (SMALLINIT . NEXT) without SMALLINIT becomes (NEXT . Nil).
    setcar(record, cdr(record));
    setcdr(record, Nil);
    return;
  }
  // The last recorded assignment goes; a surplus one of another kind, if
  // any, takes its place so that every listed assignment stays recorded.
  auto s = self->surplus_assigns.find(name);
  if (s != self->surplus_assigns.end()) {
    // A pair in the map has a positive count, so if the plain one is zero the urgent one is not.
    // With record (INVAR . Nil) and surplus (0, 1), withdrawing INVAR leaves (URGENT . Nil) and no
    // surplus.
    const int other = s->second.first > 0 ? INVAR : URGENT;
    --surplus_count(s->second, other);
    if (s->second.first == 0 && s->second.second == 0) self->surplus_assigns.erase(s);
    setcar(record, NODE_FROM_INT(other));
    return;
  }
  NodeMgr_free_node(TesselEnv_nodes(self->environment), record);
  self->assigns.erase(it);
}

// Takes over the new list. The old one is destroyed, along with its entries for owned kinds, so
// the new list must be a different object and must not reuse those entries.
void replace_list(HrcNode* self, int kind, Olist_ptr list) {
  Olist_ptr old = self->lists[kind];
  if (is_owned(kind)) free_entries(self, old);
  Olist_destroy(old);
  self->lists[kind] = list;
  self->members[kind] = HrcNode::Members();
}

void replace_assign_list(HrcNode* self, int list_kind, int assign_kind, Olist_ptr list) {
  Olist_ptr old = self->lists[list_kind];
  // An empty list stands in while the old entries are released, so the node does not point at a
  // list that is being taken apart.
  self->lists[list_kind] = Olist_create();
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  for (Oiter i = Olist_first(old); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto entry = static_cast<node_ptr>(Oiter_element(i));
    // The name is read from the entry, so the record has to be withdrawn before the entry is
    // freed.
    clear_assign(self, car(entry), assign_kind);
    NodeMgr_free_node(nodes, entry);
  }
  Olist_destroy(old);
  // Recording starts once all old assignments are withdrawn. Replacing x := a by x := b thus
  // leaves one plain assignment for x and no surplus; two entries for x in the new list would
  // count as a conflict.
  for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i))
    record_assign(self, car(static_cast<node_ptr>(Oiter_element(i))), assign_kind);
  Olist_destroy(self->lists[list_kind]);
  self->lists[list_kind] = list;
  self->members[list_kind] = HrcNode::Members();
}

// The set of the entries of the list of the kind, rebuilt when the list was
// replaced or changed behind it.
HrcNode::Members& members_of(HrcNode* self, int kind) {
  HrcNode::Members& m = self->members[kind];
  Olist_ptr list = self->lists[kind];
  const auto size = static_cast<std::size_t>(Olist_get_size(list));
  // A different address reveals a replaced list, and a different size reveals entries added or
  // removed directly, as the remove functions do. Code that changes entries but keeps both must
  // reset the set itself.
  if (m.list != list || m.size != size) {
    m.entries.clear();
    for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i))
      m.entries.insert(Oiter_element(i));
    m.list = list;
    m.size = size;
  }
  return m;
}

// Membership goes by pointer: two separately built nodes with equal contents count as different
// entries.
bool list_contains(HrcNode* self, int kind, node_ptr entry) {
  return members_of(self, kind).entries.count(entry) != 0;
}

// Appends the entry to the list of the kind and to its set.
void append_member(HrcNode* self, int kind, node_ptr entry) {
  // The set is brought up to date before the append. Adding the entry and raising the size by one
  // then keeps it matched to the list, so a series of additions needs no rebuild.
  HrcNode::Members& m = members_of(self, kind);
  Olist_append(self->lists[kind], entry);
  m.entries.insert(entry);
  ++m.size;
}

// An entry already listed is dropped without notice. For the owned compassion entries this also
// ensures that one node is not listed twice and freed twice.
void add_unique(HrcNode* self, int kind, node_ptr entry) {
  if (!list_contains(self, kind, entry)) append_member(self, kind, entry);
}

void add_assign(HrcNode* self, int list_kind, int assign_kind, node_ptr entry) {
  // This test must precede the recording: adding the same entry again would otherwise count as a
  // second assignment to the name. A different entry for the same name is recorded and listed even
  // if it conflicts.
  if (list_contains(self, list_kind, entry)) return;
  record_assign(self, car(entry), assign_kind);
  append_member(self, list_kind, entry);
}

// The first entry of the list whose name (left child), normalised, is the
// normalised search name.
node_ptr find_by_name(HrcNode* self, int kind, node_ptr name) {
  // Both sides are normalised because the stored entries may carry names in unshared form. The
  // scan is linear, the earliest match wins, and Nil means there is none.
  node_ptr wanted = normalize(self, name);
  for (Oiter i = Olist_first(self->lists[kind]); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto entry = static_cast<node_ptr>(Oiter_element(i));
    if (normalize(self, car(entry)) == wanted) return entry;
  }
  return Nil;
}

// The children in iteration order.
std::vector<HrcNode_ptr> children_of(HrcNode_ptr self) {
  // The vector is a snapshot, so callers may destroy children or change the list while they go
  // through it.
  std::vector<HrcNode_ptr> out;
  for (Siter i = Slist_first(self->children); !Siter_is_end(i); i = Siter_next(i))
    out.push_back(static_cast<HrcNode_ptr>(Siter_element(i)));
  return out;
}

// Depth-first pre-order walk (children in list order) with an explicit
// stack, so deep hierarchies do not exhaust the call stack. visit answers
// whether to descend into the node's children.
template <typename Visit> void walk_preorder(HrcNode_ptr root, Visit visit) {
  // Children are pushed in reverse so that the first is popped first: with children a and b, the
  // whole subtree of a is visited before b.
  std::vector<HrcNode_ptr> stack{root};
  while (!stack.empty()) {
    HrcNode_ptr n = stack.back();
    stack.pop_back();
    // A false answer cuts off this node's subtree and nothing else; nodes already on the stack are
    // still visited.
    if (!visit(n)) continue;
    std::vector<HrcNode_ptr> kids = children_of(n);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      stack.push_back(*it);
  }
}

} // namespace

// Every list exists from construction on, so the accessors and size functions can use them without
// a null test.
HrcNode::HrcNode(TesselEnv_ptr env) : EnvObject(env) {
  for (auto& l : lists)
    l = Olist_create();
  children = Slist_create();
}

// Copies one node without its surroundings: no parent and an empty child list. The membership sets
// are not copied either and are built when first needed.
HrcNode::HrcNode(const HrcNode& other)
    : EnvObject(other), st(other.st), lineno(other.lineno), name(other.name),
      instance_name(other.instance_name), parent(nullptr), undef(other.undef) {
  NodeMgr_ptr nodes = TesselEnv_nodes(other.environment);
  for (int k = 0; k < LIST_KIND_COUNT; ++k) {
    // Entries of these kinds are not released by the node, so original and copy may share them; a
    // copied list is enough.
    if (!is_owned(k)) {
      lists[k] = Olist_copy(other.lists[k]);
      continue;
    }
    lists[k] = Olist_create();
    for (Oiter i = Olist_first(other.lists[k]); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto e = static_cast<node_ptr>(Oiter_element(i));
      // Owned entries get a new top node with the same children and line number, since each
      // HrcNode frees its own entries. Changes to such an entry do not reach the original.
      Olist_append(lists[k], NodeMgr_new_lined_node(nodes, node_get_type(e), car(e), cdr(e),
                                                    node_get_lineno(e)));
    }
  }
  children = Slist_create();
  // The cons records are changed in place and freed by their node, so they are duplicated; the
  // normalised names serve both tables as keys.
  for (const auto& [key, record] : other.assigns)
    assigns.emplace(key, NodeMgr_cons(nodes, car(record), cdr(record)));
  surplus_assigns = other.surplus_assigns;
}

// Child nodes survive; just the list of them goes. A parent that still lists this node keeps a
// stale pointer, so unlink first or use HrcNode_destroy_recur on the whole tree.
HrcNode::~HrcNode() {
  free_lists(this);
  free_assign_records(this);
  Slist_destroy(children);
}

void HrcNode::finalize(void*) {
  delete this;
}

Object_ptr HrcNode::copy() const {
  return new HrcNode(*this);
}

HrcNode_ptr HrcNode_create(TesselEnv_ptr env) {
  return new HrcNode(env);
}

void HrcNode_destroy(HrcNode_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void HrcNode_destroy_recur(HrcNode_ptr self) {
  // Post-order with an explicit stack: every child before its parent.
  std::vector<std::pair<HrcNode_ptr, bool>> stack{{self, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    if (expanded) {
      stack.pop_back();
      HrcNode_destroy(n);
      continue;
    }
    // A node stays on the stack, marked, until its children are gone. For a root with children a
    // and b the order is a, b, root. The mark is set before the pushes, after which back() is
    // another element.
    stack.back().second = true;
    std::vector<HrcNode_ptr> kids = children_of(n);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      stack.push_back({*it, false});
  }
}

// Returns the node to the state of a new one but keeps its environment, which the freeing steps
// need. The children are destroyed with their subtrees, so pointers to them become invalid.
void HrcNode_cleanup(HrcNode_ptr self) {
  self->st = nullptr;
  self->name = Nil;
  self->instance_name = Nil;
  self->parent = nullptr;
  self->lineno = 0;
  self->undef = nullptr;
  free_lists(self);
  // free_lists has left null pointers, and the accessors expect real lists.
  for (auto& l : self->lists)
    l = Olist_create();
  free_assign_records(self);
  // The children are destroyed first and the list is then cleared of their stale pointers.
  for (HrcNode_ptr child : children_of(self))
    HrcNode_destroy_recur(child);
  Slist_clear(self->children);
}

HrcNode_ptr HrcNode_copy(HrcNode_ptr self) {
  return HRC_NODE(Object_copy(OBJECT(self)));
}

HrcNode_ptr HrcNode_copy_rename(HrcNode_ptr self, node_ptr name) {
  HrcNode_ptr copy = HrcNode_copy(self);
  HrcNode_set_name(copy, name);
  return copy;
}

// The result is a separate tree whose top has no parent, even when self sits inside a larger
// hierarchy. The explicit list of pairs spares the call stack on deep trees.
HrcNode_ptr HrcNode_recursive_copy(HrcNode_ptr self) {
  HrcNode_ptr top = HrcNode_copy(self);
  // (original, copy) pairs whose children still have to be copied.
  std::vector<std::pair<HrcNode_ptr, HrcNode_ptr>> todo{{self, top}};
  while (!todo.empty()) {
    auto [orig, copy] = todo.back();
    todo.pop_back();
    std::vector<HrcNode_ptr> kids = children_of(orig);
    // Pushed last-iterated first, so the copy iterates in the same order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      HrcNode_ptr child_copy = HrcNode_copy(*it);
      // HrcNode_copy leaves the parent null and adding a child does not set it, so both directions
      // of the link are made here.
      HrcNode_set_parent(child_copy, copy);
      HrcNode_add_child_hrc_node(copy, child_copy);
      todo.push_back({*it, child_copy});
    }
  }
  return top;
}

void HrcNode_set_symbol_table(HrcNode_ptr self, SymbTable_ptr st) {
  self->st = st;
}
SymbTable_ptr HrcNode_get_symbol_table(HrcNode_ptr self) {
  return self->st;
}
void HrcNode_set_lineno(HrcNode_ptr self, int lineno) {
  self->lineno = lineno;
}
int HrcNode_get_lineno(HrcNode_ptr self) {
  return self->lineno;
}
void HrcNode_set_name(HrcNode_ptr self, node_ptr name) {
  self->name = name;
}
// Gives the shared atom for the name, so that results can be compared by pointer, as the searches
// by module type do. HrcNode_get_crude_name returns the node as it was stored.
node_ptr HrcNode_get_name(HrcNode_ptr self) {
  return NodeMgr_find_atom(TesselEnv_nodes(self->environment), self->name);
}
node_ptr HrcNode_get_crude_name(HrcNode_ptr self) {
  return self->name;
}
void HrcNode_set_instance_name(HrcNode_ptr self, node_ptr name) {
  self->instance_name = name;
}
node_ptr HrcNode_get_instance_name(HrcNode_ptr self) {
  return self->instance_name;
}
void HrcNode_set_parent(HrcNode_ptr self, HrcNode_ptr parent) {
  self->parent = parent;
}
HrcNode_ptr HrcNode_get_parent(HrcNode_ptr self) {
  return self->parent;
}
bool HrcNode_is_root(HrcNode_ptr self) {
  return self->parent == nullptr;
}

// Follows the parent pointers, so they must not form a cycle; a node without a parent is its own
// root.
HrcNode_ptr HrcNode_get_root(HrcNode_ptr self) {
  while (self->parent != nullptr)
    self = self->parent;
  return self;
}

void HrcNode_set_undef(HrcNode_ptr self, void* undef) {
  self->undef = undef;
}
void* HrcNode_get_undef(HrcNode_ptr self) {
  return self->undef;
}

node_ptr HrcNode_get_flattened_instance_name(HrcNode_ptr self) {
  std::vector<node_ptr> names;
  // Names are gathered from the inside out and joined from the outside in. For an unnamed root
  // holding a, which holds b, the vector is b, a and the result is a.b. Nodes without an instance
  // name add nothing.
  for (HrcNode_ptr n = self; n != nullptr; n = n->parent)
    if (n->instance_name != Nil) names.push_back(n->instance_name);
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  node_ptr result = Nil;
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    result =
        CompileFlatten_concat_contexts(self->environment, result, NodeMgr_find_atom(nodes, *it));
  return result;
}

Slist_ptr HrcNode_get_child_hrc_nodes(HrcNode_ptr self) {
  return self->children;
}

// Takes over the list. The previous list is destroyed but its nodes are not, and the parent
// pointers of the new children stay as they are, so the caller has to keep them consistent.
void HrcNode_set_child_hrc_nodes(HrcNode_ptr self, Slist_ptr list) {
  Slist_destroy(self->children);
  self->children = list;
}

// Sets the downward link alone; HrcNode_link_nodes sets both.
void HrcNode_add_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child) {
  Slist_push(self->children, child);
}

void HrcNode_link_nodes(HrcNode_ptr parent, HrcNode_ptr child) {
  child->parent = parent;
  Slist_push(parent->children, child);
}

// The child survives as a root of its own, with its subtree intact, and the caller must see to its
// release. Its instance name and actual parameters describe the place it had in the parent, so
// they are dropped.
void HrcNode_unlink_nodes(HrcNode_ptr parent, HrcNode_ptr child) {
  child->instance_name = Nil;
  child->parent = nullptr;
  Slist_remove(parent->children, child);
  if (!Olist_is_empty(child->lists[HrcNode::ACTUAL_PARAMS]))
    replace_list(child, HrcNode::ACTUAL_PARAMS, Olist_create());
}

bool HrcNode_is_leaf(HrcNode_ptr self) {
  return Slist_is_empty(self->children);
}

// Looks at self first, then at the subtrees in child order. The name is compared by pointer, so
// module_name must be the shared atom.
HrcNode_ptr HrcNode_find_hrc_node_by_mod_type(HrcNode_ptr self, node_ptr module_name) {
  HrcNode_ptr found = nullptr;
  walk_preorder(self, [&](HrcNode_ptr n) {
    // The walk cannot be stopped from the visitor, so after a hit the nodes still on the stack are
    // turned down here and cannot replace it.
    if (found != nullptr) return false;
    if (HrcNode_get_name(n) == module_name) {
      found = n;
      return false;
    }
    return true;
  });
  return found;
}

// The search does not go below a match, so the result holds the outermost instances on each
// branch. The list is created here for the caller, and it is empty when nothing matches.
Olist_ptr HrcNode_find_hrc_nodes_by_mod_type(HrcNode_ptr self, node_ptr module_name) {
  Olist_ptr found = Olist_create();
  walk_preorder(self, [&](HrcNode_ptr n) {
    if (HrcNode_get_name(n) != module_name) return true;
    Olist_append(found, n);
    return false;
  });
  return found;
}

// Compares the node's own instance name, not the flattened path, so with equal names in different
// places the first in pre-order is returned.
HrcNode_ptr HrcNode_find_hrc_node_by_instance_name(HrcNode_ptr self, node_ptr name) {
  node_ptr wanted = normalize(self, name);
  HrcNode_ptr found = nullptr;
  walk_preorder(self, [&](HrcNode_ptr n) {
    if (found != nullptr) return false;
    if (normalize(n, n->instance_name) == wanted) {
      found = n;
      return false;
    }
    return true;
  });
  return found;
}

node_ptr HrcNode_find_var(HrcNode_ptr self, node_ptr name, int kind) {
  switch (kind) {
  case VAR:
    return find_by_name(self, HrcNode::STATE_VARS, name);
  case FROZENVAR:
    return find_by_name(self, HrcNode::FROZEN_VARS, name);
  case IVAR:
    return find_by_name(self, HrcNode::INPUT_VARS, name);
  case FUN:
    return find_by_name(self, HrcNode::FROZEN_FUNCTIONS, name);
  default:
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "HrcNode: %d is not a valid variable type!", kind);
  }
}

node_ptr HrcNode_find_var_all(HrcNode_ptr self, node_ptr name) {
  // The order decides when a name occurs in several lists: state variables come before frozen
  // ones, then inputs, then functions.
  for (int kind : {VAR, FROZENVAR, IVAR, FUN}) {
    node_ptr hit = HrcNode_find_var(self, name, kind);
    if (hit != Nil) return hit;
  }
  return Nil;
}

node_ptr HrcNode_find_formal_parameter(HrcNode_ptr self, node_ptr name) {
  return find_by_name(self, HrcNode::FORMAL_PARAMS, name);
}

node_ptr HrcNode_find_define(HrcNode_ptr self, node_ptr name) {
  return find_by_name(self, HrcNode::DEFINES, name);
}

// Takes the entry out of the list without freeing the node, although the list owned it; releasing
// it falls to the caller. The other remove functions work the same way.
bool HrcNode_remove_state_variable(HrcNode_ptr self, node_ptr entry) {
  return Olist_remove(self->lists[HrcNode::STATE_VARS], entry);
}
bool HrcNode_remove_frozen_variable(HrcNode_ptr self, node_ptr entry) {
  return Olist_remove(self->lists[HrcNode::FROZEN_VARS], entry);
}
bool HrcNode_remove_input_variable(HrcNode_ptr self, node_ptr entry) {
  return Olist_remove(self->lists[HrcNode::INPUT_VARS], entry);
}
bool HrcNode_remove_frozen_function(HrcNode_ptr self, node_ptr entry) {
  return Olist_remove(self->lists[HrcNode::FROZEN_FUNCTIONS], entry);
}

void HrcNode_replace_formal_parameters(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::FORMAL_PARAMS, list);
}
Oiter HrcNode_get_formal_parameters_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::FORMAL_PARAMS]);
}
// The list takes the entry over and does not look for repeats, so the entry must be a node of its
// own that is not already listed. This holds for the variable, function and define additions too.
void HrcNode_add_formal_parameter(HrcNode_ptr self, node_ptr entry) {
  Olist_append(self->lists[HrcNode::FORMAL_PARAMS], entry);
}

void HrcNode_replace_actual_parameters(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::ACTUAL_PARAMS, list);
}
Oiter HrcNode_get_actual_parameters_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::ACTUAL_PARAMS]);
}
void HrcNode_add_actual_parameter(HrcNode_ptr self, node_ptr entry) {
  Olist_append(self->lists[HrcNode::ACTUAL_PARAMS], entry);
}

void HrcNode_replace_state_variables(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::STATE_VARS, list);
}
Oiter HrcNode_get_state_variables_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::STATE_VARS]);
}
void HrcNode_add_state_variable(HrcNode_ptr self, node_ptr entry) {
  Olist_append(self->lists[HrcNode::STATE_VARS], entry);
}

void HrcNode_replace_input_variables(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::INPUT_VARS, list);
}
Oiter HrcNode_get_input_variables_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::INPUT_VARS]);
}
void HrcNode_add_input_variable(HrcNode_ptr self, node_ptr entry) {
  Olist_append(self->lists[HrcNode::INPUT_VARS], entry);
}

void HrcNode_replace_frozen_variables(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::FROZEN_VARS, list);
}
Oiter HrcNode_get_frozen_variables_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::FROZEN_VARS]);
}
void HrcNode_add_frozen_variable(HrcNode_ptr self, node_ptr entry) {
  Olist_append(self->lists[HrcNode::FROZEN_VARS], entry);
}

void HrcNode_replace_frozen_functions(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::FROZEN_FUNCTIONS, list);
}
Oiter HrcNode_get_frozen_functions_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::FROZEN_FUNCTIONS]);
}
void HrcNode_add_frozen_function(HrcNode_ptr self, node_ptr entry) {
  Olist_append(self->lists[HrcNode::FROZEN_FUNCTIONS], entry);
}

void HrcNode_replace_defines(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::DEFINES, list);
}
Oiter HrcNode_get_defines_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::DEFINES]);
}
void HrcNode_add_define(HrcNode_ptr self, node_ptr entry) {
  Olist_append(self->lists[HrcNode::DEFINES], entry);
}

void HrcNode_replace_array_defines(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::ARRAY_DEFINES, list);
}
Oiter HrcNode_get_array_defines_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::ARRAY_DEFINES]);
}
void HrcNode_add_array_define(HrcNode_ptr self, node_ptr entry) {
  Olist_append(self->lists[HrcNode::ARRAY_DEFINES], entry);
}

void HrcNode_replace_init_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::INIT_EXPRS, list);
}
Oiter HrcNode_get_init_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::INIT_EXPRS]);
}
void HrcNode_add_init_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::INIT_EXPRS, entry);
}

// Goes through the assignment table as well as the list; a plain list replacement would leave the
// old init assignments recorded, and HrcNode_can_declare_assign would answer from them.
void HrcNode_replace_init_assign_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_assign_list(self, HrcNode::INIT_ASSIGNS, SMALLINIT, list);
}
Oiter HrcNode_get_init_assign_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::INIT_ASSIGNS]);
}
void HrcNode_add_init_assign_expr(HrcNode_ptr self, node_ptr entry) {
  add_assign(self, HrcNode::INIT_ASSIGNS, SMALLINIT, entry);
}

void HrcNode_replace_invar_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::INVAR_EXPRS, list);
}
Oiter HrcNode_get_invar_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::INVAR_EXPRS]);
}
void HrcNode_add_invar_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::INVAR_EXPRS, entry);
}

void HrcNode_replace_invar_assign_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_assign_list(self, HrcNode::INVAR_ASSIGNS, INVAR, list);
}
Oiter HrcNode_get_invar_assign_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::INVAR_ASSIGNS]);
}
void HrcNode_add_invar_assign_expr(HrcNode_ptr self, node_ptr entry) {
  // Plain assignments are recorded under INVAR. A second one for the same name enters the surplus
  // count instead of the record.
  add_assign(self, HrcNode::INVAR_ASSIGNS, INVAR, entry);
}

void HrcNode_replace_trans_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::TRANS_EXPRS, list);
}
Oiter HrcNode_get_trans_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::TRANS_EXPRS]);
}
void HrcNode_add_trans_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::TRANS_EXPRS, entry);
}

void HrcNode_replace_next_assign_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_assign_list(self, HrcNode::NEXT_ASSIGNS, NEXT, list);
}
Oiter HrcNode_get_next_assign_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::NEXT_ASSIGNS]);
}
void HrcNode_add_next_assign_expr(HrcNode_ptr self, node_ptr entry) {
  add_assign(self, HrcNode::NEXT_ASSIGNS, NEXT, entry);
}

void HrcNode_replace_urgent_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::URGENT_EXPRS, list);
}
Oiter HrcNode_get_urgent_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::URGENT_EXPRS]);
}
void HrcNode_add_urgent_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::URGENT_EXPRS, entry);
}

void HrcNode_replace_urgent_assign_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_assign_list(self, HrcNode::URGENT_ASSIGNS, URGENT, list);
}
Oiter HrcNode_get_urgent_assign_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::URGENT_ASSIGNS]);
}
void HrcNode_add_urgent_assign_expr(HrcNode_ptr self, node_ptr entry) {
  add_assign(self, HrcNode::URGENT_ASSIGNS, URGENT, entry);
}

void HrcNode_replace_justice_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::JUSTICE_EXPRS, list);
}
Oiter HrcNode_get_justice_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::JUSTICE_EXPRS]);
}
void HrcNode_add_justice_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::JUSTICE_EXPRS, entry);
}

void HrcNode_replace_compassion_exprs(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::COMPASSION_EXPRS, list);
}
Oiter HrcNode_get_compassion_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::COMPASSION_EXPRS]);
}
// Compassion entries are owned, unlike those of the other expression lists. An entry that is newly
// listed will be freed by the node.
void HrcNode_add_compassion_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::COMPASSION_EXPRS, entry);
}

void HrcNode_replace_constants(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::CONSTANTS, list);
}
Oiter HrcNode_get_constants_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::CONSTANTS]);
}

void HrcNode_replace_predicates(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::PREDICATES, list);
}
Oiter HrcNode_get_predicate_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::PREDICATES]);
}
void HrcNode_add_predicate(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::PREDICATES, entry);
}

void HrcNode_replace_mirrors(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::MIRRORS, list);
}
Oiter HrcNode_get_mirror_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::MIRRORS]);
}
void HrcNode_add_mirror(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::MIRRORS, entry);
}

void HrcNode_replace_ctl_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::CTL_PROPS, list);
}
Oiter HrcNode_get_ctl_properties_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::CTL_PROPS]);
}
void HrcNode_add_ctl_property_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::CTL_PROPS, entry);
}

void HrcNode_replace_ltl_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::LTL_PROPS, list);
}
Oiter HrcNode_get_ltl_properties_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::LTL_PROPS]);
}
void HrcNode_add_ltl_property_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::LTL_PROPS, entry);
}

void HrcNode_replace_psl_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::PSL_PROPS, list);
}
Oiter HrcNode_get_psl_properties_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::PSL_PROPS]);
}
void HrcNode_add_psl_property_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::PSL_PROPS, entry);
}

void HrcNode_replace_invar_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::INVAR_PROPS, list);
}
Oiter HrcNode_get_invar_properties_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::INVAR_PROPS]);
}
void HrcNode_add_invar_property_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::INVAR_PROPS, entry);
}

void HrcNode_replace_compute_properties(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::COMPUTE_PROPS, list);
}
Oiter HrcNode_get_compute_properties_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::COMPUTE_PROPS]);
}
void HrcNode_add_compute_property_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::COMPUTE_PROPS, entry);
}

void HrcNode_replace_psynth_problems(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::PSYNTH_PROBS, list);
}
Oiter HrcNode_get_psynth_problems_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::PSYNTH_PROBS]);
}
void HrcNode_add_psynth_problem(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::PSYNTH_PROBS, entry);
}

void HrcNode_replace_kltl_problems(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::KLTL_PROBS, list);
}
Oiter HrcNode_get_kltl_problems_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::KLTL_PROBS]);
}
void HrcNode_add_kltl_problem(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::KLTL_PROBS, entry);
}

void HrcNode_replace_property_pattern_expr(HrcNode_ptr self, Olist_ptr list) {
  replace_list(self, HrcNode::PROPERTY_PATTERNS, list);
}
Oiter HrcNode_get_property_pattern_exprs_iter(HrcNode_ptr self) {
  return Olist_first(self->lists[HrcNode::PROPERTY_PATTERNS]);
}
void HrcNode_add_property_pattern_expr(HrcNode_ptr self, node_ptr entry) {
  add_unique(self, HrcNode::PROPERTY_PATTERNS, entry);
}

void HrcNode_add_constants(HrcNode_ptr self, node_ptr constants) {
  // Walks a cons list and adds the constants not yet listed; Nil adds nothing. The list cells are
  // not kept, just the elements.
  for (node_ptr l = constants; l != Nil; l = cdr(l))
    add_unique(self, HrcNode::CONSTANTS, car(l));
}

int HrcNode_get_formal_parameters_length(HrcNode_ptr self) {
  return Olist_get_size(self->lists[HrcNode::FORMAL_PARAMS]);
}
int HrcNode_get_actual_parameters_length(HrcNode_ptr self) {
  return Olist_get_size(self->lists[HrcNode::ACTUAL_PARAMS]);
}

namespace {
int size_of(HrcNode_ptr self, int kind) {
  return Olist_get_size(self->lists[kind]);
}
} // namespace

int HrcNode_get_state_vars_num(HrcNode_ptr self) {
  return size_of(self, HrcNode::STATE_VARS);
}
int HrcNode_get_input_vars_num(HrcNode_ptr self) {
  return size_of(self, HrcNode::INPUT_VARS);
}
int HrcNode_get_frozen_vars_num(HrcNode_ptr self) {
  return size_of(self, HrcNode::FROZEN_VARS);
}
int HrcNode_get_vars_num(HrcNode_ptr self) {
  return HrcNode_get_state_vars_num(self) + HrcNode_get_input_vars_num(self) +
         HrcNode_get_frozen_vars_num(self);
}
int HrcNode_get_constants_num(HrcNode_ptr self) {
  return size_of(self, HrcNode::CONSTANTS);
}
int HrcNode_get_defines_num(HrcNode_ptr self) {
  return size_of(self, HrcNode::DEFINES);
}
int HrcNode_get_array_defines_num(HrcNode_ptr self) {
  return size_of(self, HrcNode::ARRAY_DEFINES);
}
// Counts formal parameters alone; actual ones belong to the instance and do not add symbols to the
// module.
int HrcNode_get_parameters_num(HrcNode_ptr self) {
  return size_of(self, HrcNode::FORMAL_PARAMS);
}
int HrcNode_get_functions_num(HrcNode_ptr self) {
  return size_of(self, HrcNode::FUNCTIONS) + size_of(self, HrcNode::FROZEN_FUNCTIONS);
}
int HrcNode_get_symbols_num(HrcNode_ptr self) {
  return HrcNode_get_vars_num(self) + HrcNode_get_constants_num(self) +
         HrcNode_get_defines_num(self) + HrcNode_get_array_defines_num(self) +
         HrcNode_get_parameters_num(self) + HrcNode_get_functions_num(self);
}

// A query that records nothing, and add_assign does not call it, so callers must ask before
// adding. An unassigned name accepts any kind.
bool HrcNode_can_declare_assign(HrcNode_ptr self, node_ptr name, int kind) {
  name = normalize(self, name);
  auto it = self->assigns.find(name);
  if (it == self->assigns.end()) return true;
  node_ptr record = it->second;
  // A plain assignment tolerates no other, and a record with both fields filled has no room left.
  if (kind == INVAR || cdr(record) != Nil) return false;
  if (self->surplus_assigns.count(name) != 0) return false; // already conflicting
  const int first = NODE_TO_INT(car(record));
  // With init(x) recorded, next(x) is accepted and a second init(x) refused; after x := a every
  // further kind is refused.
  return first != INVAR && first != kind;
}
