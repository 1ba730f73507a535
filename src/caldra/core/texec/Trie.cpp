// The trace-executor writer's two containers: the trie of words, walked
// depth first in character order with an explicit stack, and the interval
// tree of integers as disjoint closed intervals that merge when they meet.
#include "caldra/core/texec/Trie.h"

#include "tessel/core/node/NodeType.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct TrieNode {
  std::map<char, std::unique_ptr<TrieNode>> children;
  char* word = nullptr;
};

} // namespace

struct Trie {
  std::unique_ptr<TrieNode> root;
};

Trie_ptr Trie_create() {
  return new Trie();
}

void Trie_insert(Trie_ptr self, char* word) {
  if (word == nullptr || *word == '\0') return;
  if (!self->root) self->root = std::make_unique<TrieNode>();
  TrieNode* node = self->root.get();
  for (const char* p = word; *p != '\0'; ++p) {
    std::unique_ptr<TrieNode>& child = node->children[*p];
    if (!child) child = std::make_unique<TrieNode>();
    node = child.get();
  }
  node->word = word;
}

bool Trie_contains(Trie_ptr self, const char* word) {
  if (!self->root || word == nullptr || *word == '\0') return false;
  const TrieNode* node = self->root.get();
  for (const char* p = word; *p != '\0'; ++p) {
    auto it = node->children.find(*p);
    if (it == node->children.end()) return false;
    node = it->second.get();
  }
  return node->word != nullptr;
}

namespace {

// Visits the nodes below root depth first, with pre before and post after
// the children of each; an explicit stack, since names may be long.
template <typename Pre, typename Post> void walk(TrieNode* root, Pre&& pre, Post&& post) {
  struct Frame {
    TrieNode* node;
    char c;
    std::map<char, std::unique_ptr<TrieNode>>::iterator next;
  };
  std::vector<Frame> stack;
  stack.push_back({root, '\0', root->children.begin()});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.node->children.end()) {
      TrieNode* done = top.node;
      const char c = top.c;
      stack.pop_back();
      if (!stack.empty()) post(c, static_cast<int>(stack.size()) - 1, done);
      continue;
    }
    const char c = top.next->first;
    TrieNode* child = top.next->second.get();
    ++top.next;
    pre(c, static_cast<int>(stack.size()) - 1, child);
    stack.push_back({child, c, child->children.begin()});
  }
}

} // namespace

void Trie_callback_iterate(Trie_ptr self, const Trie_callback& pre, const Trie_callback& post) {
  if (!self->root) return;
  auto call = [](const Trie_callback& cb) {
    return [&cb](char c, int depth, TrieNode* n) {
      if (cb) cb(c, depth, n->word != nullptr, n->word);
    };
  };
  walk(self->root.get(), call(pre), call(post));
}

void Trie_destroy(Trie_ptr self, bool free_words) {
  if (self->root) {
    std::vector<std::unique_ptr<TrieNode>> pending;
    pending.push_back(std::move(self->root));
    // Frees node by node: the default destructor would recurse once per
    // character of the longest word.
    while (!pending.empty()) {
      std::unique_ptr<TrieNode> node = std::move(pending.back());
      pending.pop_back();
      for (auto& [c, child] : node->children)
        pending.push_back(std::move(child));
      if (free_words) std::free(node->word);
    }
  }
  delete self;
}

struct IntervalTreeNode {
  int low;
  int high;
  IntervalTreeNode* left = nullptr;
  IntervalTreeNode* right = nullptr;
};

namespace {

// The link that holds the node containing n, or the null link where a
// search for n ends.
IntervalTreeNode** find_link(IntervalTreeNode** link, int n) {
  while (*link != nullptr) {
    IntervalTreeNode* node = *link;
    if (n < node->low)
      link = &node->left;
    else if (n > node->high)
      link = &node->right;
    else
      break;
  }
  return link;
}

// Unlinks the node at *link from the search tree and frees it.
void remove_at(IntervalTreeNode** link) {
  IntervalTreeNode* node = *link;
  if (node->left == nullptr) {
    *link = node->right;
  } else if (node->right == nullptr) {
    *link = node->left;
  } else {
    IntervalTreeNode** succ = &node->right;
    while ((*succ)->left != nullptr)
      succ = &(*succ)->left;
    IntervalTreeNode* s = *succ;
    *succ = s->right;
    s->left = node->left;
    s->right = node->right;
    *link = s;
  }
  delete node;
}

} // namespace

IntervalTree_ptr IntervalTree_create() {
  return new IntervalTreeNode{0, 0};
}

// The root never changes: a merge removes the interval above n, which is
// not the root when the root holds n - 1, and the root is copied into place
// when it is the one removed.
void IntervalTree_insert(IntervalTree_ptr self, int n) {
  IntervalTreeNode* root = self;
  if (*find_link(&root, n) != nullptr) return;
  IntervalTreeNode* below = n > INT_MIN ? *find_link(&root, n - 1) : nullptr;
  IntervalTreeNode** above_link = n < INT_MAX ? find_link(&root, n + 1) : nullptr;
  IntervalTreeNode* above = above_link != nullptr ? *above_link : nullptr;
  if (below != nullptr && above != nullptr) {
    below->high = above->high;
    if (above == self) {
      // Keep the root's storage: move the lower interval's bounds into the
      // root and remove the lower node instead.
      IntervalTreeNode** below_link = find_link(&root, n - 1);
      self->low = (*below_link)->low;
      remove_at(below_link);
    } else {
      remove_at(above_link);
    }
  } else if (below != nullptr) {
    below->high = n;
  } else if (above != nullptr) {
    above->low = n;
  } else {
    *find_link(&root, n) = new IntervalTreeNode{n, n};
  }
}

int IntervalTree_get_next_not_included_number(IntervalTree_ptr self, int n) {
  IntervalTreeNode* root = self;
  IntervalTreeNode* node = *find_link(&root, n);
  return node != nullptr ? node->high + 1 : n;
}

void IntervalTree_for_each_interval(IntervalTree_ptr self,
                                    const std::function<void(int low, int high)>& visit) {
  std::vector<IntervalTreeNode*> stack{self};
  while (!stack.empty()) {
    IntervalTreeNode* node = stack.back();
    stack.pop_back();
    visit(node->low, node->high);
    if (node->right != nullptr) stack.push_back(node->right);
    if (node->left != nullptr) stack.push_back(node->left);
  }
}

NodeList_ptr IntervalTree_get_intervals(IntervalTree_ptr self, NodeMgr_ptr nodes) {
  NodeList_ptr list = NodeList_create();
  IntervalTree_for_each_interval(self, [&](int low, int high) {
    NodeList_append(list,
                    NodeMgr_find_node(nodes, TWODOTS,
                                      NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(low), Nil),
                                      NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(high), Nil)));
  });
  return list;
}

void IntervalTree_destroy(IntervalTree_ptr self) {
  std::vector<IntervalTreeNode*> stack{self};
  while (!stack.empty()) {
    IntervalTreeNode* node = stack.back();
    stack.pop_back();
    if (node->left != nullptr) stack.push_back(node->left);
    if (node->right != nullptr) stack.push_back(node->right);
    delete node;
  }
}
