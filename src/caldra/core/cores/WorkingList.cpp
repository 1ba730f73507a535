// The working list, the polarity map and the three optimisations of core
// extraction (WorkingList.h).
#include "caldra/core/cores/WorkingList.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <deque>

namespace {

// The SMALL and BIG policies keep their entries in by_size and sizes, the other two in items.
// Every operation has to branch on this, since the container of the other kind stays empty.
bool uses_sizes(const WorkingList* self) {
  return self->policy == 3 || self->policy == 4;
}

// Removes the first occurrence only; a node queued twice keeps its second entry.
bool erase_from(std::list<Cnode_ptr>& l, Cnode_ptr node) {
  auto it = std::find(l.begin(), l.end(), node);
  if (it == l.end()) return false;
  l.erase(it);
  return true;
}

void replace_in_tree(Cnode_ptr* root, Cnode_ptr old_node, Cnode_ptr new_node) {
  *root = Cores_Cnode_replace(*root, old_node, new_node);
}

// Strict test along the parent fields: a node is not below itself. A replaced node keeps its
// parent field, so the test also works from inside a cut-out part.
bool is_below(const Cnode* node, const Cnode* ancestor) {
  for (const Cnode* n = node->parent; n != nullptr; n = n->parent)
    if (n == ancestor) return true;
  return false;
}

} // namespace

WorkingList_ptr WorkingList_create(int policy) {
  // The command passes 1 to 4 only: another policy is our own fault.
  if (policy < 1 || policy > 4) error_unreachable_code();
  auto* self = new WorkingList;
  self->policy = policy;
  return self;
}

void WorkingList_destroy(WorkingList_ptr self) {
  // The nodes belong to the formula tree or to the detached subtrees, so only the containers go
  // here.
  delete self;
}

// WorkingList_choose takes from the front, so the end used here sets the order. After adding a and
// then b, policy 1 (LAST) yields b first and policy 2 (FIRST) yields a.
void WorkingList_add(WorkingList_ptr self, Cnode_ptr node) {
  switch (self->policy) {
  case 1:
    self->items.push_front(node);
    break;
  case 2:
    self->items.push_back(node);
    break;
  default:
    self->by_size[node->size].push_back(node);
    // The size at the time of adding is remembered, because node->size may be recomputed while the
    // node waits, and the bucket could then no longer be found from it.
    self->sizes[node] = node->size;
  }
}

bool WorkingList_remove(WorkingList_ptr self, Cnode_ptr node) {
  if (!uses_sizes(self)) return erase_from(self->items, node);
  auto s = self->sizes.find(node);
  if (s == self->sizes.end()) return false;
  auto bucket = self->by_size.find(s->second);
  bool found = bucket != self->by_size.end() && erase_from(bucket->second, node);
  // Empty buckets must not stay behind: is_empty looks only at by_size, and choose takes the front
  // of a bucket without testing it.
  if (found && bucket->second.empty()) self->by_size.erase(bucket);
  self->sizes.erase(s);
  return found;
}

Cnode_ptr WorkingList_choose(WorkingList_ptr self) {
  if (!uses_sizes(self)) {
    if (self->items.empty()) return nullptr;
    Cnode_ptr n = self->items.front();
    self->items.pop_front();
    return n;
  }
  if (self->by_size.empty()) return nullptr;
  // The buckets are ordered by size. With sizes 1, 3 and 7 queued, SMALL takes from bucket 1 and
  // BIG from bucket 7; within a bucket the oldest entry goes first.
  auto bucket = self->policy == 3 ? self->by_size.begin() : std::prev(self->by_size.end());
  Cnode_ptr n = bucket->second.front();
  bucket->second.pop_front();
  if (bucket->second.empty()) self->by_size.erase(bucket);
  self->sizes.erase(n);
  return n;
}

bool WorkingList_is_empty(const WorkingList* self) {
  return uses_sizes(self) ? self->by_size.empty() : self->items.empty();
}

int WorkingList_get_size(const WorkingList* self) {
  if (!uses_sizes(self)) return static_cast<int>(self->items.size());
  return static_cast<int>(self->sizes.size());
}

void WorkingList_replace(WorkingList_ptr self, Cnode_ptr old_node, Cnode_ptr new_node) {
  if (!uses_sizes(self)) {
    std::replace(self->items.begin(), self->items.end(), old_node, new_node);
    return;
  }
  auto s = self->sizes.find(old_node);
  if (s == self->sizes.end()) return;
  // A node of another size moves to the end of its new bucket, whereas one of equal size takes
  // over the exact place of the old one. A missing old node leaves the list unchanged.
  if (s->second != new_node->size) {
    WorkingList_remove(self, old_node);
    WorkingList_add(self, new_node);
    return;
  }
  std::list<Cnode_ptr>& bucket = self->by_size[s->second];
  std::replace(bucket.begin(), bucket.end(), old_node, new_node);
  // The size is copied out first, since erasing the entry ends the life of s.
  const int size = s->second;
  self->sizes.erase(s);
  self->sizes[new_node] = size;
}

int WorkingList_replace_all(WorkingList_ptr self,
                            const std::vector<std::pair<Cnode_ptr, Cnode_ptr>>& table) {
  int replaced = 0;
  for (const auto& [old_node, new_node] : table) {
    // Membership is looked up again for each pair, so pairs can build on each other: with a to b
    // and then b to c, a queued a ends up as c and counts twice.
    const std::vector<Cnode_ptr> now = WorkingList_elements(self);
    if (std::find(now.begin(), now.end(), old_node) == now.end()) continue;
    WorkingList_replace(self, old_node, new_node);
    ++replaced;
  }
  return replaced;
}

// Returns a copy, so a caller may change the list while walking the result. With the size policies
// the order is ascending by size, also for BIG, which chooses from the other end.
std::vector<Cnode_ptr> WorkingList_elements(const WorkingList* self) {
  if (!uses_sizes(self)) return {self->items.begin(), self->items.end()};
  std::vector<Cnode_ptr> r;
  for (const auto& [size, bucket] : self->by_size)
    r.insert(r.end(), bucket.begin(), bucket.end());
  return r;
}

void WorkingList_print(const WorkingList* self, FILE* file) {
  std::fprintf(file, "=> Working List (size: %d) <=\n", WorkingList_get_size(self));
  int i = 1;
  for (Cnode_ptr n : WorkingList_elements(self))
    std::fprintf(file, "\t%d => %s\n", i++, Cnode_sprint(n).c_str());
  std::fprintf(file, "=> End of Working List <=\n\n");
}

// ---- Polarity map --------------------------------------------------------------

PolarityMap_ptr PolarityMap_create() {
  return new PolarityMap;
}

void PolarityMap_destroy(PolarityMap_ptr self) {
  delete self;
}

// Files an occurrence under its text, so all occurrences of one name share an entry. keys notes
// each name once, in the order first seen. Polarity 2 goes into both lists, which keeps such a
// name from ever counting as pure.
void PolarityMap_add(PolarityMap_ptr self, Cnode_ptr node) {
  auto hit = self->sets.find(node->value);
  if (hit == self->sets.end()) {
    self->keys.push_back(node->value);
    hit = self->sets.emplace(node->value, PolaritySets{}).first;
  }
  if (node->polarity == 1 || node->polarity == 2) hit->second.positive.push_back(node);
  if (node->polarity == 0 || node->polarity == 2) hit->second.negative.push_back(node);
}

void PolarityMap_key_remove_all(PolarityMap_ptr self, string_ptr key) {
  // keys and sets hold the same names, so after a successful erase the search in keys finds its
  // entry. An unknown key ends here.
  if (self->sets.erase(key) == 0) return;
  self->keys.erase(std::find(self->keys.begin(), self->keys.end(), key));
}

void PolarityMap_remove(PolarityMap_ptr self, Cnode_ptr node) {
  auto hit = self->sets.find(node->value);
  if (hit == self->sets.end()) return;
  for (std::vector<Cnode_ptr>* l : {&hit->second.positive, &hit->second.negative})
    l->erase(std::remove(l->begin(), l->end(), node), l->end());
  // A name without occurrences is dropped from both containers, so no entry with two empty lists
  // remains after a removal.
  if (hit->second.positive.empty() && hit->second.negative.empty())
    PolarityMap_key_remove_all(self, node->value);
}

void PolarityMap_remove_all(PolarityMap_ptr self, Cnode_ptr node) {
  PolarityMap_key_remove_all(self, node->value);
}

const PolaritySets* PolarityMap_get_polarity_sets(const PolarityMap* self, Cnode_ptr node) {
  auto hit = self->sets.find(node->value);
  // The pointer leads into the map and is valid only until the entry is removed or the map is
  // rebuilt.
  return hit == self->sets.end() ? nullptr : &hit->second;
}

// Starts from nothing, because the old lists may point at nodes that were cut out or whose
// polarity has changed. The polarities of the tree must be up to date before this is called.
void PolarityMap_rebuild(PolarityMap_ptr self, Cnode_ptr root) {
  self->keys.clear();
  self->sets.clear();
  std::vector<Cnode_ptr> stack;
  if (root != nullptr) stack.push_back(root);
  while (!stack.empty()) {
    Cnode_ptr n = stack.back();
    stack.pop_back();
    // Literals are atomic themselves, so they have to be added before the test below skips atomic
    // nodes.
    if (Cnode_is_literal(n)) PolarityMap_add(self, n);
    if (Cnode_is_atomic(n)) continue;
    // The right side is pushed first, so the left one is visited first and literals are filed from
    // left to right without recursion.
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
}

// ---- Optimisations -------------------------------------------------------------

Cnode_ptr Cnode_Opt_pure_literal_optimization(TesselEnv_ptr env, Cnode_ptr formula,
                                              PolarityMap_ptr map, CnodeReplacements* replaced) {
  // The root is tracked separately, since the formula may be a single pure literal and then
  // becomes the constant itself.
  Cnode_ptr root = formula;
  const std::vector<string_ptr> keys = map->keys; // entries are dropped while walking
  for (string_ptr key : keys) {
    auto hit = map->sets.find(key);
    if (hit == map->sets.end()) continue;
    const PolaritySets sets = hit->second;
    // A literal is pure when all its occurrences have one polarity. A p that is only positive
    // becomes TRUE everywhere; a q that occurs only as !q becomes FALSE, which makes each !q true.
    // A literal with both polarities is left alone.
    const bool positive = !sets.positive.empty() && sets.negative.empty();
    const bool negative = sets.positive.empty() && !sets.negative.empty();
    if (!positive && !negative) continue;
    for (Cnode_ptr occurrence : positive ? sets.positive : sets.negative) {
      Cnode_ptr constant = Cores_Cnode_create_boolean_node(env, positive);
      replace_in_tree(&root, occurrence, constant);
      Cores_Cnode_compute_polarity(constant);
      if (replaced != nullptr) replaced->emplace_back(occurrence, constant);
    }
    PolarityMap_key_remove_all(map, key);
  }
  return root;
}

// Folds constants upwards in one pass and returns the node now standing in place of the given one.
// changed_out is only ever set to true, so the caller must clear it before the call; null and
// atomic input come straight back.
Cnode_ptr Cnode_Opt_simplify_formula(TesselEnv_ptr env, Cnode_ptr node, CnodeReplacements* replaced,
                                     bool drop_below, bool* changed_out) {
  if (node == nullptr || Cnode_is_atomic(node)) return node;
  // Post-order over the non-atomic nodes of the subtree.
  std::vector<Cnode_ptr> order;
  std::vector<Cnode_ptr> stack{node};
  while (!stack.empty()) {
    Cnode_ptr n = stack.back();
    stack.pop_back();
    if (Cnode_is_atomic(n)) continue;
    order.push_back(n);
    if (n->left != nullptr) stack.push_back(n->left);
    if (n->right != nullptr) stack.push_back(n->right);
  }
  Cnode_ptr result = node;
  // The order was collected parent first, so walking it backwards handles operands before their
  // operator. In G (p | TRUE) the disjunction becomes TRUE first, and G then sees a constant
  // operand and becomes TRUE as well.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Cnode_ptr n = *it;
    auto boolean = [](const Cnode* c, int* v) {
      if (c == nullptr || !Cnode_is_boolean(c)) return false;
      *v = Cnode_get_boolean_value(c);
      return true;
    };
    // The value -1 means that the node cannot be folded and stays as it is.
    int a = 0, b = 0, value = -1;
    const bool has_a = boolean(n->left, &a);
    const bool has_b = boolean(n->right, &b);
    switch (n->type) {
    case OR:
      // Only a deciding operand folds the node: p | TRUE becomes TRUE, while p | FALSE stays in
      // full and is not cut down to p.
      if ((has_a && a == 1) || (has_b && b == 1)) value = 1;
      break;
    case AND:
      if ((has_a && a == 0) || (has_b && b == 0))
        value = 0;
      else if (has_a && has_b && a == 1 && b == 1)
        value = 1;
      break;
    case UNTIL:
    case RELEASES:
      // A constant on the right decides both operators: p U TRUE is TRUE and p U FALSE is FALSE,
      // and the same goes for release. A constant on the left does not, since TRUE U q still
      // depends on q.
      if (has_b) value = b;
      break;
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
      // A constant has the same value in every state, so next, globally and finally pass it
      // through.
      if (has_a) value = a;
      break;
    case NOT:
      if (has_a) value = 1 - a;
      break;
    default:
      break;
    }
    if (value < 0) continue;
    Cnode_ptr constant = Cores_Cnode_create_boolean_node(env, value == 1);
    if (replaced != nullptr) {
      if (drop_below) {
        // What was replaced below this node goes with it: those sources are
        // detached and named by nothing else.
        auto below = std::stable_partition(replaced->begin(), replaced->end(),
                                           [&](const auto& p) { return !is_below(p.second, n); });
        for (auto it = below; it != replaced->end(); ++it)
          Cores_Cnode_destroy_tree(it->first);
        replaced->erase(below, replaced->end());
      }
      replaced->emplace_back(n, constant);
    }
    // A node without a parent has no place to patch. Its constant reaches the caller only as the
    // result, and the caller has to install it as the new root.
    if (n->parent != nullptr) {
      Cores_Cnode_replace(n, n, constant);
      Cores_Cnode_compute_polarity(constant);
    }
    if (n == node) result = constant;
    if (changed_out != nullptr) *changed_out = true;
  }
  return result;
}

// Queues only candidates that can still bring something new once the given node cannot be replaced
// itself. Where putting the constant for an operand would make the whole operator constant, the
// trial would equal the one on the operator, so the walk goes on into that operand without
// queueing it.
void Cnode_Opt_constrained_add_nodes(Cnode_ptr node, WorkingList_ptr list, int algorithm) {
  const bool weak = algorithm == 1;
  std::deque<Cnode_ptr> queue{node};
  while (!queue.empty()) {
    Cnode_ptr n = queue.front();
    queue.pop_front();
    if (n == nullptr) continue;
    const int p = n->polarity;
    // When weakening, a positive a | b turns TRUE as soon as a or b does, and a positive
    // implication does so through either side. For strengthening the same holds at negative
    // polarity, and for AND the roles are swapped.
    const bool split_or = (n->type == OR || n->type == IMPLIES) && p == (weak ? 1 : 0);
    const bool split_and = n->type == AND && p == (weak ? 0 : 1);
    if (split_or || split_and) {
      // Example: weakening (a | b) & c queues a | b and c. If a | b is rejected, a and b are only
      // walked into; being atomic, they add nothing, which saves two oracle calls.
      queue.push_back(n->left);
      queue.push_back(n->right);
    } else if (n->type == NOT || n->type == OP_NEXT || n->type == OP_GLOBAL ||
               n->type == OP_FUTURE) {
      queue.push_back(n->left);
      if (n->right != nullptr) WorkingList_add(list, n->right);
    } else if (n->type == UNTIL || n->type == RELEASES) {
      // A constant right operand fixes the value of the whole operator, so it is only walked into.
      // A constant on the left leaves a real formula, which makes the left operand a candidate of
      // its own.
      queue.push_back(n->right);
      if (n->left != nullptr) WorkingList_add(list, n->left);
    } else if (!Cnode_is_atomic(n) && !Cnode_is_equivalence(n)) {
      // Here one constant operand does not settle the node, as in a positive conjunction under
      // weakening, so both operands are worth a trial.
      if (n->left != nullptr) WorkingList_add(list, n->left);
      if (n->right != nullptr) WorkingList_add(list, n->right);
    }
  }
}
