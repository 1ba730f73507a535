// The AVL table (see avl.h). Insertion walks down from the root (equal keys
// go right), hangs the new node as a leaf and rebalances the walked path
// bottom-up; deletion replaces a node by its in-order predecessor (or by its
// right child when it has no left subtree) and rebalances the same way.
// Paths are kept as the addresses of the links walked through, so that a
// rotation can rewrite the link that points at the rotated subtree.
#include "tessel/core/utils/avl.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The longest root-to-leaf path kept for rebalancing; an AVL tree of 2^31
// nodes is less than 46 levels high.
constexpr int kMaxPath = 50;

int height_of(const avl_node* node) {
  return node == nullptr ? -1 : node->height;
}

int computed_height(const avl_node* node) {
  return std::max(height_of(node->left), height_of(node->right)) + 1;
}

void rotate_left(avl_node** link) {
  avl_node* old_root = *link;
  avl_node* new_root = old_root->right;
  old_root->right = new_root->left;
  new_root->left = old_root;
  old_root->height = computed_height(old_root);
  new_root->height = computed_height(new_root);
  *link = new_root;
}

void rotate_right(avl_node** link) {
  avl_node* old_root = *link;
  avl_node* new_root = old_root->left;
  old_root->left = new_root->right;
  new_root->right = old_root;
  old_root->height = computed_height(old_root);
  new_root->height = computed_height(new_root);
  *link = new_root;
}

// Restores balance along a walked path, from its deepest link up to the root,
// stopping at the first node whose height is unchanged and needed no rotation.
void rebalance(avl_node*** path, int depth) {
  for (int i = depth - 1; i >= 0; --i) {
    avl_node** link = path[i];
    avl_node* node = *link;
    int left_height = height_of(node->left);
    int right_height = height_of(node->right);
    if (right_height < left_height - 1) {
      avl_node* child = node->left;
      if (height_of(child->right) > height_of(child->left)) rotate_left(&node->left);
      rotate_right(link);
    } else if (left_height < right_height - 1) {
      avl_node* child = node->right;
      if (height_of(child->left) > height_of(child->right)) rotate_right(&node->right);
      rotate_left(link);
    } else {
      int height = std::max(left_height, right_height) + 1;
      if (height == node->height) return;
      node->height = height;
    }
  }
}

avl_node* new_node(char* key, char* value) {
  return new avl_node{nullptr, nullptr, key, value, 0};
}

// Adds a leaf with the key and value and rebalances. Sets *found to whether
// a node with an equal key was met on the way, which happens exactly when
// the table already holds such a key.
avl_node* add_node(avl_tree* tree, char* key, char* value, bool* found) {
  avl_node** path[kMaxPath];
  int depth = 0;
  avl_node** link = &tree->root;
  *found = false;
  while (*link != nullptr) {
    path[depth++] = link;
    int diff = tree->compar(key, (*link)->key);
    if (diff == 0) *found = true;
    link = diff < 0 ? &(*link)->left : &(*link)->right;
  }
  avl_node* node = new_node(key, value);
  *link = node;
  rebalance(path, depth);
  ++tree->num_entries;
  tree->modified = 1;
  return node;
}

avl_node* find_node(avl_tree* tree, const char* key) {
  avl_node* node = tree->root;
  while (node != nullptr) {
    int diff = tree->compar(key, node->key);
    if (diff == 0) return node;
    node = diff < 0 ? node->left : node->right;
  }
  return nullptr;
}

// The nodes in key order (ascending for direction 0), without recursion.
std::vector<avl_node*> nodes_in_order(avl_tree* tree, int direction) {
  std::vector<avl_node*> nodes;
  nodes.reserve(static_cast<std::size_t>(tree->num_entries));
  std::vector<avl_node*> stack;
  avl_node* node = tree->root;
  bool ascending = direction == 0;
  while (node != nullptr || !stack.empty()) {
    while (node != nullptr) {
      stack.push_back(node);
      node = ascending ? node->left : node->right;
    }
    node = stack.back();
    stack.pop_back();
    nodes.push_back(node);
    node = ascending ? node->right : node->left;
  }
  return nodes;
}

void free_nodes(avl_node* node, avl_free_fn key_free, avl_free_fn value_free) {
  if (node == nullptr) return;
  free_nodes(node->left, key_free, value_free);
  free_nodes(node->right, key_free, value_free);
  if (key_free != nullptr) key_free(node->key);
  if (value_free != nullptr) value_free(node->value);
  delete node;
}

} // namespace

avl_tree* avl_init_table(avl_compare_fn compar) {
  return new avl_tree{nullptr, compar, 0, 0};
}

int avl_numcmp(const char* key1, const char* key2) {
  auto as_int = [](const char* key) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(key));
  };
  return static_cast<int>(static_cast<std::uint32_t>(as_int(key1)) -
                          static_cast<std::uint32_t>(as_int(key2)));
}

int avl_lookup(avl_tree* tree, const char* key, char** value_p) {
  avl_node* node = find_node(tree, key);
  if (node == nullptr) return 0;
  if (value_p != nullptr) *value_p = node->value;
  return 1;
}

int avl_insert(avl_tree* tree, char* key, char* value) {
  bool found;
  add_node(tree, key, value, &found);
  return found ? 1 : 0;
}

int avl_find_or_add(avl_tree* tree, char* key, char*** slot_p) {
  avl_node* node = find_node(tree, key);
  if (node != nullptr) {
    *slot_p = &node->value;
    return 1;
  }
  bool found;
  node = add_node(tree, key, nullptr, &found);
  *slot_p = &node->value;
  return 0;
}

int avl_delete(avl_tree* tree, char** key_p, char** value_p) {
  avl_node** path[kMaxPath];
  int depth = 0;
  avl_node** link = &tree->root;
  while (*link != nullptr) {
    int diff = tree->compar(*key_p, (*link)->key);
    if (diff == 0) break;
    path[depth++] = link;
    link = diff < 0 ? &(*link)->left : &(*link)->right;
  }
  avl_node* target = *link;
  if (target == nullptr) return 0;
  *key_p = target->key;
  if (value_p != nullptr) *value_p = target->value;

  if (target->left == nullptr) {
    *link = target->right;
  } else {
    // Walk to the rightmost node of the left subtree, which takes the
    // target's place; the walk continues the path below the target's link.
    int target_depth = depth;
    path[depth++] = link;
    avl_node** pred_link = &target->left;
    while ((*pred_link)->right != nullptr) {
      path[depth++] = pred_link;
      pred_link = &(*pred_link)->right;
    }
    avl_node* pred = *pred_link;
    *pred_link = pred->left;
    pred->left = target->left;
    pred->right = target->right;
    pred->height = target->height;
    *link = pred;
    // The first link below the target was the target's own left link.
    if (depth > target_depth + 1) path[target_depth + 1] = &pred->left;
  }
  delete target;
  rebalance(path, depth);
  --tree->num_entries;
  tree->modified = 1;
  return 1;
}

int avl_first(avl_tree* tree, char** key_p, char** value_p) {
  avl_node* node = tree->root;
  if (node == nullptr) return 0;
  while (node->left != nullptr)
    node = node->left;
  if (key_p != nullptr) *key_p = node->key;
  if (value_p != nullptr) *value_p = node->value;
  return 1;
}

int avl_last(avl_tree* tree, char** key_p, char** value_p) {
  avl_node* node = tree->root;
  if (node == nullptr) return 0;
  while (node->right != nullptr)
    node = node->right;
  if (key_p != nullptr) *key_p = node->key;
  if (value_p != nullptr) *value_p = node->value;
  return 1;
}

int avl_count(avl_tree* tree) {
  return tree->num_entries;
}

avl_generator* avl_init_gen(avl_tree* tree, int direction) {
  std::vector<avl_node*> nodes = nodes_in_order(tree, direction);
  avl_generator* gen = new avl_generator{tree, new avl_node*[nodes.size() + 1], 0};
  std::copy(nodes.begin(), nodes.end(), gen->nodelist);
  gen->nodelist[nodes.size()] = nullptr;
  return gen;
}

int avl_gen(avl_generator* gen, char** key_p, char** value_p) {
  avl_node* node = gen->nodelist[gen->count];
  if (node == nullptr) return 0;
  ++gen->count;
  if (key_p != nullptr) *key_p = node->key;
  if (value_p != nullptr) *value_p = node->value;
  return 1;
}

void avl_free_gen(avl_generator* gen) {
  delete[] gen->nodelist;
  delete gen;
}

void avl_foreach(avl_tree* tree, void (*func)(char* key, char* value), int direction) {
  for (avl_node* node : nodes_in_order(tree, direction))
    func(node->key, node->value);
}

void avl_free_table(avl_tree* tree, avl_free_fn key_free, avl_free_fn value_free) {
  free_nodes(tree->root, key_free, value_free);
  delete tree;
}
