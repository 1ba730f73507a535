// The sorted set: an AVL tree over integer keys whose nodes keep their parent
// and balance in one word. Insertion retraces upward until a balance becomes
// 0 or one rotation repairs the tree; deletion replaces a node with two
// children by its in-order successor (relinking nodes, so iterators of other
// entries stay valid) and retraces upward, possibly to the root.
#include "tessel/core/utils/Sset.h"

namespace {

// Balance codes held in the two low bits of the parent link.
constexpr std::uintptr_t BAL_MASK = 3;

SsetNode* parent_of(const SsetNode* n) {
  return reinterpret_cast<SsetNode*>(n->parent_balance & ~BAL_MASK);
}
int balance_of(const SsetNode* n) {
  switch (n->parent_balance & BAL_MASK) {
  case 1:
    return 1;
  case 3:
    return -1;
  default:
    return 0;
  }
}
void set_parent(SsetNode* n, SsetNode* p) {
  n->parent_balance = reinterpret_cast<std::uintptr_t>(p) | (n->parent_balance & BAL_MASK);
}
void set_balance(SsetNode* n, int b) {
  n->parent_balance = (n->parent_balance & ~BAL_MASK) | (static_cast<std::uintptr_t>(b) & BAL_MASK);
}

int compare_keys(const Sset* s, Sset_key a, Sset_key b) {
  if (s->compare != nullptr) return s->compare(a, b);
  const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(a));
  const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Puts `child` where `old` hung under `parent` (or at the root).
void replace_child(Sset* s, SsetNode* parent, SsetNode* old, SsetNode* child) {
  if (parent == nullptr)
    s->root = child;
  else if (parent->left == old)
    parent->left = child;
  else
    parent->right = child;
  if (child != nullptr) set_parent(child, parent);
}

// x's right child z rises; z is right-heavy, or balanced (deletion only).
SsetNode* rotate_left(SsetNode* x, SsetNode* z) {
  SsetNode* t = z->left;
  x->right = t;
  if (t != nullptr) set_parent(t, x);
  z->left = x;
  set_parent(x, z);
  if (balance_of(z) == 0) {
    set_balance(x, 1);
    set_balance(z, -1);
  } else {
    set_balance(x, 0);
    set_balance(z, 0);
  }
  return z;
}

SsetNode* rotate_right(SsetNode* x, SsetNode* z) {
  SsetNode* t = z->right;
  x->left = t;
  if (t != nullptr) set_parent(t, x);
  z->right = x;
  set_parent(x, z);
  if (balance_of(z) == 0) {
    set_balance(x, -1);
    set_balance(z, 1);
  } else {
    set_balance(x, 0);
    set_balance(z, 0);
  }
  return z;
}

// x's right child z is left-heavy: z's left child y rises above both.
SsetNode* rotate_right_left(SsetNode* x, SsetNode* z) {
  SsetNode* y = z->left;
  SsetNode* t3 = y->right;
  z->left = t3;
  if (t3 != nullptr) set_parent(t3, z);
  y->right = z;
  set_parent(z, y);
  SsetNode* t2 = y->left;
  x->right = t2;
  if (t2 != nullptr) set_parent(t2, x);
  y->left = x;
  set_parent(x, y);
  const int b = balance_of(y);
  set_balance(x, b > 0 ? -1 : 0);
  set_balance(z, b < 0 ? 1 : 0);
  set_balance(y, 0);
  return y;
}

SsetNode* rotate_left_right(SsetNode* x, SsetNode* z) {
  SsetNode* y = z->right;
  SsetNode* t3 = y->left;
  z->right = t3;
  if (t3 != nullptr) set_parent(t3, z);
  y->left = z;
  set_parent(z, y);
  SsetNode* t2 = y->right;
  x->left = t2;
  if (t2 != nullptr) set_parent(t2, x);
  y->right = x;
  set_parent(x, y);
  const int b = balance_of(y);
  set_balance(x, b < 0 ? 1 : 0);
  set_balance(z, b > 0 ? -1 : 0);
  set_balance(y, 0);
  return y;
}

// The subtree under z grew by one level; z is a child of its parent.
void retrace_insert(Sset* s, SsetNode* z) {
  for (SsetNode* x = parent_of(z); x != nullptr; x = parent_of(z)) {
    SsetNode* g = parent_of(x);
    SsetNode* n;
    if (z == x->right) {
      if (balance_of(x) > 0) {
        n = balance_of(z) < 0 ? rotate_right_left(x, z) : rotate_left(x, z);
      } else {
        if (balance_of(x) < 0) {
          set_balance(x, 0);
          return;
        }
        set_balance(x, 1);
        z = x;
        continue;
      }
    } else {
      if (balance_of(x) < 0) {
        n = balance_of(z) > 0 ? rotate_left_right(x, z) : rotate_right(x, z);
      } else {
        if (balance_of(x) > 0) {
          set_balance(x, 0);
          return;
        }
        set_balance(x, -1);
        z = x;
        continue;
      }
    }
    set_parent(n, nullptr);
    if (g == nullptr) {
      s->root = n;
      set_parent(n, nullptr);
    } else {
      if (g->left == x)
        g->left = n;
      else
        g->right = n;
      set_parent(n, g);
    }
    return;
  }
}

// The subtree on one side of x (left when from_left) lost one level.
void retrace_delete(Sset* s, SsetNode* x, bool from_left) {
  while (x != nullptr) {
    SsetNode* g = parent_of(x);
    SsetNode* n;
    int b = 0;
    if (from_left) {
      if (balance_of(x) > 0) {
        SsetNode* z = x->right;
        b = balance_of(z);
        n = b < 0 ? rotate_right_left(x, z) : rotate_left(x, z);
      } else {
        if (balance_of(x) == 0) {
          set_balance(x, 1);
          return;
        }
        set_balance(x, 0); // the height fell: go on upward
        if (g != nullptr) from_left = g->left == x;
        x = g;
        continue;
      }
    } else {
      if (balance_of(x) < 0) {
        SsetNode* z = x->left;
        b = balance_of(z);
        n = b > 0 ? rotate_left_right(x, z) : rotate_right(x, z);
      } else {
        if (balance_of(x) == 0) {
          set_balance(x, -1);
          return;
        }
        set_balance(x, 0);
        if (g != nullptr) from_left = g->left == x;
        x = g;
        continue;
      }
    }
    // a rotation: n took x's place under g
    bool n_left = false;
    if (g == nullptr) {
      s->root = n;
    } else {
      n_left = g->left == x;
      if (n_left)
        g->left = n;
      else
        g->right = n;
    }
    set_parent(n, g);
    if (b == 0) return; // the rotated subtree kept its height
    from_left = n_left;
    x = g;
  }
}

SsetNode* leftmost(SsetNode* n) {
  while (n->left != nullptr)
    n = n->left;
  return n;
}
SsetNode* rightmost(SsetNode* n) {
  while (n->right != nullptr)
    n = n->right;
  return n;
}

SsetNode* copy_tree(const SsetNode* n, SsetNode* parent, void* (*func)(void*, void*), void* arg) {
  if (n == nullptr) return nullptr;
  auto* c = new SsetNode;
  c->key = n->key;
  c->element = func != nullptr ? func(n->element, arg) : n->element;
  c->parent_balance = reinterpret_cast<std::uintptr_t>(parent) | (n->parent_balance & BAL_MASK);
  c->left = copy_tree(n->left, c, func, arg);
  c->right = copy_tree(n->right, c, func, arg);
  return c;
}

} // namespace

Sset_ptr Sset_create() {
  return Sset_create_with_param(nullptr);
}

Sset_ptr Sset_create_with_param(Sset_cmp_fun compare) {
  auto* self = new Sset;
  self->root = nullptr;
  self->size = 0;
  self->compare = compare;
  return self;
}

void Sset_destroy(Sset_ptr self) {
  // frees by walking down to a leaf, detaching it and climbing back
  SsetNode* n = self->root;
  while (n != nullptr) {
    if (n->left != nullptr) {
      n = n->left;
    } else if (n->right != nullptr) {
      n = n->right;
    } else {
      SsetNode* p = parent_of(n);
      if (p != nullptr) {
        if (p->left == n)
          p->left = nullptr;
        else
          p->right = nullptr;
      }
      delete n;
      n = p;
    }
  }
  delete self;
}

Sset_ptr Sset_copy(const Sset* self) {
  return Sset_copy_func(self, nullptr, nullptr);
}

Sset_ptr Sset_copy_func(const Sset* self, void* (*func)(void*, void*), void* arg) {
  Sset_ptr c = Sset_create_with_param(self->compare);
  c->root = copy_tree(self->root, nullptr, func, arg);
  c->size = self->size;
  return c;
}

Ssiter Sset_find_insert(Sset_ptr self, Sset_key key, bool* is_found) {
  SsetNode* parent = nullptr;
  SsetNode* n = self->root;
  int cmp = 0;
  while (n != nullptr) {
    cmp = compare_keys(self, key, n->key);
    if (cmp == 0) {
      if (is_found != nullptr) *is_found = true;
      return n;
    }
    parent = n;
    n = cmp < 0 ? n->left : n->right;
  }
  auto* fresh = new SsetNode;
  fresh->key = key;
  fresh->left = fresh->right = nullptr;
  fresh->element = nullptr;
  fresh->parent_balance = reinterpret_cast<std::uintptr_t>(parent);
  if (parent == nullptr)
    self->root = fresh;
  else if (cmp < 0)
    parent->left = fresh;
  else
    parent->right = fresh;
  ++self->size;
  retrace_insert(self, fresh);
  if (is_found != nullptr) *is_found = false;
  return fresh;
}

bool Sset_insert(Sset_ptr self, Sset_key key, void* element) {
  bool found = false;
  Ssiter it = Sset_find_insert(self, key, &found);
  if (found) return false;
  it->element = element;
  return true;
}

Ssiter Sset_find(Sset_ptr self, Sset_key key) {
  SsetNode* n = self->root;
  while (n != nullptr) {
    const int cmp = compare_keys(self, key, n->key);
    if (cmp == 0) return n;
    n = cmp < 0 ? n->left : n->right;
  }
  return nullptr;
}

Ssiter Sset_find_le(Sset_ptr self, Sset_key key) {
  SsetNode* best = nullptr;
  SsetNode* n = self->root;
  while (n != nullptr) {
    const int cmp = compare_keys(self, key, n->key);
    if (cmp == 0) return n;
    if (cmp < 0) {
      n = n->left;
    } else {
      best = n;
      n = n->right;
    }
  }
  return best;
}

Ssiter Sset_find_ge(Sset_ptr self, Sset_key key) {
  SsetNode* best = nullptr;
  SsetNode* n = self->root;
  while (n != nullptr) {
    const int cmp = compare_keys(self, key, n->key);
    if (cmp == 0) return n;
    if (cmp < 0) {
      best = n;
      n = n->left;
    } else {
      n = n->right;
    }
  }
  return best;
}

void Sset_delete_iter(Sset_ptr self, Ssiter d) {
  SsetNode* parent = parent_of(d);
  if (d->left != nullptr && d->right != nullptr) {
    // the in-order successor takes d's place
    SsetNode* s = leftmost(d->right);
    SsetNode* start;
    bool from_left;
    if (s == d->right) {
      start = s;
      from_left = false;
    } else {
      start = parent_of(s);
      from_left = true;
      start->left = s->right;
      if (s->right != nullptr) set_parent(s->right, start);
      s->right = d->right;
      set_parent(s->right, s);
    }
    s->left = d->left;
    set_parent(s->left, s);
    s->parent_balance = d->parent_balance;
    replace_child(self, parent, d, s);
    retrace_delete(self, start, from_left);
  } else {
    SsetNode* child = d->left != nullptr ? d->left : d->right;
    const bool from_left = parent != nullptr && parent->left == d;
    replace_child(self, parent, d, child);
    retrace_delete(self, parent, from_left);
  }
  --self->size;
  delete d;
}

void* Sset_delete(Sset_ptr self, Sset_key key, bool* is_found) {
  Ssiter it = Sset_find(self, key);
  if (it == nullptr) {
    if (is_found != nullptr) *is_found = false;
    return nullptr;
  }
  void* element = it->element;
  Sset_delete_iter(self, it);
  if (is_found != nullptr) *is_found = true;
  return element;
}

std::uint64_t Sset_get_size(const Sset* self) {
  return self->size;
}
bool Sset_is_empty(const Sset* self) {
  return self->root == nullptr;
}

Ssiter Sset_first(const Sset* self) {
  return self->root == nullptr ? nullptr : leftmost(self->root);
}
Ssiter Sset_last(const Sset* self) {
  return self->root == nullptr ? nullptr : rightmost(self->root);
}

Ssiter Ssiter_next(Ssiter n) {
  if (n->right != nullptr) return leftmost(n->right);
  SsetNode* p = parent_of(n);
  while (p != nullptr && p->right == n) {
    n = p;
    p = parent_of(p);
  }
  return p;
}

Ssiter Ssiter_prev(Ssiter n) {
  if (n->left != nullptr) return rightmost(n->left);
  SsetNode* p = parent_of(n);
  while (p != nullptr && p->left == n) {
    n = p;
    p = parent_of(p);
  }
  return p;
}

bool Ssiter_is_valid(Ssiter iter) {
  return iter != nullptr;
}
Sset_key Ssiter_key(Ssiter iter) {
  return iter->key;
}
void* Ssiter_element(Ssiter iter) {
  return iter->element;
}
void Ssiter_set_element(Ssiter iter, void* element) {
  iter->element = element;
}
