// Formula trees of core extraction (Cnode.h): the node record, polarity and
// size, text, tree data, and the ways from an expression to a tree (with
// the optional rewriting of implications and equivalences) and back.
#include "caldra/core/cores/Cnode.h"

#include "caldra/core/cores/WorkingList.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// Nesting beyond which the tree walks stop with a user error.
constexpr int MAX_NESTING = 20000;

// Bounds the recursion of build and sexpr, whose depth starts at 0: level 20000 still passes and
// level 20001 is reported as an error.
void check_depth(TesselEnv_ptr env, int depth) {
  if (depth > MAX_NESTING) {
    ErrorMgr_rpterr(TesselEnv_errors(env),
                    "formula nested too deeply for core extraction (more than %d levels)",
                    MAX_NESTING);
  }
}

string_ptr intern(TesselEnv_ptr env, const char* s) {
  return UStringMgr_find_string(TesselEnv_strings(env), s);
}

// A null value reads as empty text, so printing and number conversion need no null test of their
// own.
const char* text_of(string_ptr s) {
  return s != nullptr ? UStringMgr_get_string_text(s) : "";
}

struct OpName {
  int type;
  const char* value;
  int arity; // 1: left only, 2: both
};

// The text becomes the value of the tree node, and the arity tells build whether to follow the
// right operand. A type that is neither listed here nor handled by a case of build makes the whole
// build fail. A new entry also needs a decision in Cnode_is_atomic, which controls how far several
// walks descend.
constexpr OpName OPERATORS[] = {
    {ARRAY, "[]", 2},   {CASE, "case", 2},   {COLON, ":", 2},     {IFTHENELSE, "?", 2},
    {IMPLIES, "->", 2}, {IFF, "<->", 2},     {OR, "|", 2},        {XOR, "xor", 2},
    {XNOR, "xnor", 2},  {AND, "&", 2},       {NOT, "!", 1},       {UNTIL, "U", 2},
    {RELEASES, "V", 2}, {OP_NEXT, "X", 1},   {OP_GLOBAL, "G", 1}, {OP_FUTURE, "F", 1},
    {EQUAL, "=", 2},    {NOTEQUAL, "!=", 2}, {LT, "<", 2},        {GT, ">", 2},
    {LE, "<=", 2},      {GE, ">=", 2},       {DOT, ".", 2},       {LSHIFT, "<<", 2},
    {RSHIFT, ">>", 2},
};

const OpName* operator_of(int type) {
  for (const OpName& o : OPERATORS)
    if (o.type == type) return &o;
  return nullptr;
}

// The operators the tree data counts, in the order of its counters.
constexpr int COUNTED_OPERATORS[10] = {OR,        AND,       NOT,      OP_NEXT, UNTIL,
                                       OP_FUTURE, OP_GLOBAL, RELEASES, IMPLIES, IFF};

// None of these types is in OPERATORS; testing for them first gives the user a specific error
// instead of the unhandled-operator message of build.
bool is_past(int type) {
  return type == SINCE || type == TRIGGERED || type == OP_PREC || type == OP_NOTPRECNOT ||
         type == OP_HISTORICAL || type == OP_ONCE;
}

class Builder {
public:
  Builder(TesselEnv_ptr env, PolarityMap_ptr map, bool iff, bool impl)
      : env_(env), map_(map), iff_(iff), impl_(impl) {}

  // Position is 0 for the root, 1 for a left child and 2 for a right child. The below_atomic flag
  // tells that some ancestor is atomic, which keeps the literals underneath out of the polarity
  // map.
  Cnode_ptr build(node_ptr e, Cnode_ptr parent, int position, bool below_atomic, int depth);
  // Once set, every further call of build returns null at once, so the recursion winds down
  // without making more nodes through it.
  bool failed = false;

private:
  Cnode_ptr make(node_ptr e, int type, const char* value, Cnode_ptr parent, int position) {
    Cnode_ptr n = Cnode_create(env_);
    n->type = type;
    n->original = e;
    n->value = intern(env_, value);
    n->parent = parent;
    // The polarity of a node is derived from its parent's type, negations and polarity, so nodes
    // are made from the top down and the type is set before any child is built.
    Cnode_update_polarity(parent, n, position);
    return n;
  }
  Cnode_ptr implication(node_ptr e, node_ptr a, node_ptr b, Cnode_ptr parent, int position,
                        int depth);
  void finish(Cnode_ptr n) {
    // Reads the sizes of the children, so it must run after both are built. A literal counts 1
    // even when it is a DOT with children; a & b gives 1 + 1 + 1 = 3.
    n->size = Cnode_is_literal(n) ? 1
                                  : 1 + (n->left != nullptr ? n->left->size : 0) +
                                        (n->right != nullptr ? n->right->size : 0);
  }

  TesselEnv_ptr env_;
  PolarityMap_ptr map_;
  bool iff_;
  bool impl_;
};

// Builds a -> b either as it stands (size 3 for two atoms) or as (! a) | b (size 4). The left
// operand gets one more negation either way, from position 1 of IMPLIES or from the NOT node, so
// its polarity does not depend on the rewriting.
Cnode_ptr Builder::implication(node_ptr e, node_ptr a, node_ptr b, Cnode_ptr parent, int position,
                               int depth) {
  if (!impl_) {
    Cnode_ptr n = make(e, IMPLIES, "->", parent, position);
    n->left = build(a, n, 1, false, depth + 1);
    n->right = build(b, n, 2, false, depth + 1);
    finish(n);
    return n;
  }
  Cnode_ptr orn = make(e, OR, "|", parent, position);
  // The added NOT keeps the whole implication as its original, as the OR does, because no
  // expression of its own exists for it.
  Cnode_ptr notn = make(e, NOT, "!", orn, 1);
  orn->left = notn;
  notn->left = build(a, notn, 1, false, depth + 1);
  // The NOT node needs its size before the OR node adds it up below.
  finish(notn);
  orn->right = build(b, orn, 2, false, depth + 1);
  finish(orn);
  return orn;
}

Cnode_ptr Builder::build(node_ptr e, Cnode_ptr parent, int position, bool below_atomic, int depth) {
  // A Nil operand becomes a null child, which the walks over the tree accept.
  if (e == Nil || failed) return nullptr;
  check_depth(env_, depth);
  // The context wrapper leaves no node behind: its body takes the wrapper's place under the same
  // parent and position, and the context itself is dropped.
  if (node_get_type(e) == CONTEXT) return build(cdr(e), parent, position, below_atomic, depth);
  const int t = node_get_type(e);
  Cnode_ptr n = nullptr;
  switch (t) {
  case FALSEEXP:
    n = make(e, t, "FALSE", parent, position);
    break;
  case TRUEEXP:
    n = make(e, t, "TRUE", parent, position);
    break;
  case ATOM:
    n = make(e, t, UStringMgr_get_string_text(static_cast<string_ptr>(e->left.strtype)), parent,
             position);
    break;
  case NUMBER:
    n = make(e, t, std::to_string(node_get_int(e)).c_str(), parent, position);
    break;
  case IMPLIES:
    return implication(e, car(e), cdr(e), parent, position, depth);
  case IFF:
    // Turns a <-> b into (a -> b) & (b -> a), so each operand is built twice, as separate nodes.
    // For two atoms the size is 3 + 3 + 1 = 7, or 9 when implications are rewritten too.
    // Equivalences nested k deep give 2^k copies of the innermost operands. In return each copy
    // has a definite polarity under a definite parent, where a kept IFF gives its operands
    // polarity 2.
    if (iff_) {
      n = make(e, AND, "&", parent, position);
      n->left = implication(e, car(e), cdr(e), n, 1, depth + 1);
      n->right = implication(e, cdr(e), car(e), n, 2, depth + 1);
      finish(n);
      return n;
    }
    [[fallthrough]];
  default: {
    const OpName* op = operator_of(t);
    if (op == nullptr) {
      // The nodes already made stay linked to their parents, so the caller can free the partial
      // tree from its root.
      StreamMgr_print_error(TesselEnv_streams(env_), "Unhandled operator: %d\n", t);
      failed = true;
      return nullptr;
    }
    n = make(e, t, op->value, parent, position);
    // Atomicity passes down to all descendants: in x = y neither x nor y reaches the polarity map,
    // and for a DOT the map gets the DOT itself but not its parts.
    const bool atomic = below_atomic || Cnode_is_atomic(n);
    n->left = build(car(e), n, 1, atomic, depth + 1);
    if (op->arity == 2) n->right = build(cdr(e), n, 2, atomic, depth + 1);
  }
  }
  if (map_ != nullptr && !below_atomic && Cnode_is_literal(n)) PolarityMap_add(map_, n);
  finish(n);
  return n;
}

// Writes operators fully parenthesised, with the operator between two operands or before a single
// one: !a & b becomes "((! a) & b)". An array access is written as a[i], without outer
// parentheses.
void sprint_into(const Cnode* n, std::string& out, int depth) {
  if (n == nullptr) return;
  if (n->type == ARRAY) {
    sprint_into(n->left, out, depth + 1);
    out += "[";
    sprint_into(n->right, out, depth + 1);
    out += "]";
    return;
  }
  if (n->left != nullptr && n->right != nullptr) {
    out += "(";
    sprint_into(n->left, out, depth + 1);
    out += " ";
    out += text_of(n->value);
    out += " ";
    sprint_into(n->right, out, depth + 1);
    out += ")";
  } else if (n->left != nullptr || n->right != nullptr) {
    out += "(";
    out += text_of(n->value);
    out += " ";
    sprint_into(n->left != nullptr ? n->left : n->right, out, depth + 1);
    out += ")";
  } else {
    out += text_of(n->value);
  }
}

// Puts each visited node in one of three groups: literals, Boolean constants, or the rest, which
// make up the length and the operator counts. For a & !b this gives 2 literals, length 2, one AND
// and one NOT.
void tree_data(const Cnode* n, Cnode_Cdata* d, int depth) {
  if (n == nullptr) return;
  if (Cnode_is_literal(n)) {
    ++d->literals;
  } else if (Cnode_is_boolean(n)) {
    ++d->booleans;
  } else {
    ++d->length;
    for (int i = 0; i < 10; ++i)
      if (COUNTED_OPERATORS[i] == n->type) ++d->ops[i];
  }
  if (n->left == nullptr && n->right == nullptr && !Cnode_is_atomic(n)) {
    ++d->leafs;
    if (d->min_depth == 0 || depth < d->min_depth) d->min_depth = depth;
    d->max_depth = std::max(d->max_depth, depth);
  }
  // A comparison such as x = 1 adds one to the length, and its operands are not counted.
  if (Cnode_is_atomic(n)) return;
  tree_data(n->left, d, depth + 1);
  tree_data(n->right, d, depth + 1);
}

// Rebuilds an expression from the tree's types and values, not from the stored originals, so
// rewritten implications come back in their rewritten form.
node_ptr sexpr(const Cnode* n, int depth) {
  if (n == nullptr) return Nil;
  TesselEnv_ptr env = n->environment;
  check_depth(env, depth);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  switch (n->type) {
  case FALSEEXP:
    return ExprMgr_false(em);
  case TRUEEXP:
    return ExprMgr_true(em);
  case ATOM:
    // The left field of an ATOM holds its string, not a node, hence the cast.
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(n->value), Nil);
  case NUMBER:
    // The text of a number built from an expression came from std::to_string, so atoi reads the
    // same number back.
    return ExprMgr_number(em, std::atoi(text_of(n->value)));
  default:
    break;
  }
  node_ptr a = sexpr(n->left, depth + 1);
  node_ptr b = sexpr(n->right, depth + 1);
  switch (n->type) {
  case IMPLIES:
    return ExprMgr_implies(em, a, b);
  case IFF:
    return ExprMgr_iff(em, a, b);
  case OR:
    return ExprMgr_or(em, a, b);
  case AND:
    return ExprMgr_and(em, a, b);
  case NOT:
    return ExprMgr_not(em, a);
  case EQUAL:
    return ExprMgr_equal(em, a, b, nullptr);
  case NOTEQUAL:
    return ExprMgr_notequal(em, a, b, nullptr);
  case LT:
    return ExprMgr_lt(em, a, b);
  case GT:
    return ExprMgr_gt(em, a, b);
  case LE:
    return ExprMgr_le(em, a, b, nullptr);
  case GE:
    return ExprMgr_ge(em, a, b, nullptr);
  default:
    // Covers temporal operators, arrays, DOT, shifts and the rest; a one-operand type has a null
    // right child, which arrives here as Nil.
    return NodeMgr_find_node(nodes, n->type, a, b);
  }
}

} // namespace

Cnode_ptr Cnode_create(TesselEnv_ptr env) {
  return new Cnode(env);
}
// Frees the one node and leaves its children and its parent's link alone; Cores_Cnode_destroy_tree
// frees a whole tree.
void Cnode_destroy(Cnode_ptr self) {
  delete self;
}
Cnode_ptr Cnode_get_parent(const Cnode* self) {
  return self->parent;
}
void Cnode_set_parent(Cnode_ptr self, Cnode_ptr parent) {
  self->parent = parent;
}
Cnode_ptr Cnode_get_left(const Cnode* self) {
  return self->left;
}
// Sets one direction of the link: the child's parent field stays as it was and has to be set
// separately, since the polarity walk reads it.
void Cnode_set_left(Cnode_ptr self, Cnode_ptr left) {
  self->left = left;
}
Cnode_ptr Cnode_get_right(const Cnode* self) {
  return self->right;
}
void Cnode_set_right(Cnode_ptr self, Cnode_ptr right) {
  self->right = right;
}
string_ptr Cnode_get_value(const Cnode* self) {
  return self->value;
}
void Cnode_set_value(Cnode_ptr self, const char* value) {
  self->value = intern(self->environment, value);
}
// Stores the string as given, whereas Cnode_set_value looks its text up in the environment's
// string manager.
void Cnode_set_string_value(Cnode_ptr self, string_ptr value) {
  self->value = value;
}
int Cnode_get_size(const Cnode* self) {
  return self->size;
}
void Cnode_set_size(Cnode_ptr self, int size) {
  self->size = size;
}
int Cnode_get_type(const Cnode* self) {
  return self->type;
}
void Cnode_set_type(Cnode_ptr self, int type) {
  self->type = type;
}
int Cnode_get_negations(const Cnode* self) {
  return self->negations;
}
void Cnode_set_negations(Cnode_ptr self, int negations) {
  self->negations = negations;
}
node_ptr Cnode_get_original(const Cnode* self) {
  return self->original;
}
void Cnode_set_original(Cnode_ptr self, node_ptr original) {
  self->original = original;
}
int Cnode_get_polarity(const Cnode* self) {
  return self->polarity;
}

// Operands of these operators count both positively and negatively, which is why they get polarity
// 2.
bool Cnode_is_equivalence(const Cnode* self) {
  return self->type == IFF || self->type == XOR || self->type == XNOR;
}

// Polarity is 1 for an even number of negations above the node, 0 for an odd number and 2 for
// both. In !(a -> b) the implication has 1 negation and polarity 0, a has 2 and polarity 1, and b
// has 1 and polarity 0. The parent must be up to date first.
void Cnode_update_polarity(Cnode_ptr parent, Cnode_ptr node, int position) {
  if (parent == nullptr) {
    node->negations = 0;
    if (node->polarity != 2) node->polarity = 1;
    return;
  }
  const bool negating = parent->type == NOT || (parent->type == IMPLIES && position == 1);
  node->negations = parent->negations + (negating ? 1 : 0);
  // Polarity 2 is sticky: it spreads to the children, and a node that has it keeps it in later
  // updates, even under another parent.
  if (node->polarity == 2 || parent->polarity == 2 || Cnode_is_equivalence(parent)) {
    node->polarity = 2;
    return;
  }
  node->polarity = node->negations % 2 == 0 ? 1 : 0;
}

// A literal is not always a leaf, since a DOT has children; size and tree data treat it as one
// unit all the same.
bool Cnode_is_literal(const Cnode* self) {
  return self->type == ATOM || self->type == DOT;
}

// Names the types at which the polarity recomputation and the tree data stop descending. Literals,
// constants, comparisons, arrays and shifts are here; Boolean connectives and temporal operators
// are not.
bool Cnode_is_atomic(const Cnode* self) {
  static constexpr int ATOMIC[] = {ARRAY, FALSEEXP, TRUEEXP, CASE,     COLON, IFTHENELSE,
                                   ATOM,  NUMBER,   EQUAL,   NOTEQUAL, LT,    GT,
                                   LE,    GE,       DOT,     LSHIFT,   RSHIFT};
  return std::find(std::begin(ATOMIC), std::end(ATOMIC), self->type) != std::end(ATOMIC);
}

bool Cnode_is_boolean(const Cnode* self) {
  if (self->type == FALSEEXP || self->type == TRUEEXP) return true;
  if (self->type != NUMBER) return false;
  const std::string v = text_of(self->value);
  return v == "0" || v == "1";
}

// Anything that is not FALSE or the text "0" gives 1, an atom included, so the answer has a
// meaning only after Cnode_is_boolean has said yes.
int Cnode_get_boolean_value(const Cnode* self) {
  if (self->type == TRUEEXP) return 1;
  if (self->type == FALSEEXP) return 0;
  return std::string(text_of(self->value)) == "0" ? 0 : 1;
}

std::string Cnode_sprint(const Cnode* self) {
  std::string out;
  sprint_into(self, out, 0);
  return out;
}

void Cnode_print(const Cnode* self, FILE* file) {
  std::fputs(Cnode_sprint(self).c_str(), file);
}

// Returns the root to use from now on, which is the new node when the old one had no parent. The
// old node is neither freed nor detached from its parent field, and sizes and polarities are left
// for the caller to recompute.
Cnode_ptr Cores_Cnode_replace(Cnode_ptr root, Cnode_ptr old_node, Cnode_ptr new_node) {
  Cnode_ptr parent = old_node->parent;
  new_node->parent = parent;
  if (parent == nullptr) return new_node;
  if (parent->left == old_node)
    parent->left = new_node;
  else if (parent->right == old_node)
    parent->right = new_node;
  return root;
}

int Cores_Cnode_compute_tree_size(Cnode_ptr root) {
  if (root == nullptr) return 0;
  // Bottom-up over an explicit post-order.
  std::vector<std::pair<Cnode_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (Cnode_is_literal(n)) {
      n->size = 1;
      continue;
    }
    // Each inner node is pushed twice: the second visit comes after both subtrees have been
    // popped, when their sizes are final. An explicit stack keeps deep trees off the call stack.
    if (!expanded) {
      stack.emplace_back(n, true);
      if (n->right != nullptr) stack.emplace_back(n->right, false);
      if (n->left != nullptr) stack.emplace_back(n->left, false);
      continue;
    }
    n->size =
        1 + (n->left != nullptr ? n->left->size : 0) + (n->right != nullptr ? n->right->size : 0);
  }
  return root->size;
}

// Works on a whole tree or on a subtree; for a subtree the parent's negations and polarity are
// taken as they are, so they must already be right.
void Cores_Cnode_compute_polarity(Cnode_ptr node) {
  if (node == nullptr) return;
  std::vector<std::pair<Cnode_ptr, int>> stack;
  int position = 0;
  if (node->parent != nullptr) position = node->parent->right == node ? 2 : 1;
  stack.emplace_back(node, position);
  while (!stack.empty()) {
    auto [n, pos] = stack.back();
    stack.pop_back();
    // A node is updated before its children are pushed, because they read its new values.
    Cnode_update_polarity(n->parent, n, pos);
    if (Cnode_is_atomic(n)) continue;
    if (n->right != nullptr) stack.emplace_back(n->right, 2);
    if (n->left != nullptr) stack.emplace_back(n->left, 1);
  }
}

void Cores_Cnode_destroy_tree(Cnode_ptr root) {
  std::vector<Cnode_ptr> stack;
  if (root != nullptr) stack.push_back(root);
  while (!stack.empty()) {
    Cnode_ptr n = stack.back();
    stack.pop_back();
    // The children are read before the node is deleted. A node reachable by two paths would be
    // deleted twice, so the structure must be a true tree.
    if (n->left != nullptr) stack.push_back(n->left);
    if (n->right != nullptr) stack.push_back(n->right);
    Cnode_destroy(n);
  }
}

// Leaves the parent and the polarity for the caller; Cores_Cnode_replace can link the node into a
// tree.
Cnode_ptr Cores_Cnode_create_boolean_node(TesselEnv_ptr env, bool value) {
  Cnode_ptr n = Cnode_create(env);
  n->value = intern(env, value ? "TRUE" : "FALSE");
  n->type = value ? TRUEEXP : FALSEEXP;
  n->size = 1;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  n->original = value ? ExprMgr_true(em) : ExprMgr_false(em);
  return n;
}

// The record is allocated here and passes to the caller.
Cnode_Cdata_ptr Cores_Cnode_get_tree_data(const Cnode* root) {
  auto* d = new Cnode_Cdata;
  tree_data(root, d, 1);
  return d;
}

void Cores_Cnode_print_tree_data(const Cnode_Cdata* d, FILE* file, const char* prefix) {
  std::fprintf(file, "%s formula length: %d\n", prefix, d->length);
  std::fprintf(file, "%s formula literals: %d\n", prefix, d->literals);
  std::fprintf(file, "%s formula leafs: %d\n", prefix, d->leafs);
  std::fprintf(file, "%s formula booleans: %d\n", prefix, d->booleans);
  std::fprintf(file, "%s formula max depth: %d\n", prefix, d->max_depth);
  std::fprintf(file, "%s formula min depth: %d\n", prefix, d->min_depth);
  // These labels follow the order of COUNTED_OPERATORS, since both index the same counters; a
  // change to one needs the same change to the other.
  static constexpr const char* NAMES[10] = {"OR",     "AND",    "NOT",      "NEXT",    "UNTIL",
                                            "FUTURE", "GLOBAL", "RELEASES", "IMPLIES", "IFF"};
  for (int i = 0; i < 10; ++i)
    std::fprintf(file, "%s formula %s: %d\n", prefix, NAMES[i], d->ops[i]);
}

int Cnode_Cdata_get_length(const Cnode_Cdata* d) {
  return d->length;
}
int Cnode_Cdata_get_literals(const Cnode_Cdata* d) {
  return d->literals;
}
int Cnode_Cdata_get_leafs(const Cnode_Cdata* d) {
  return d->leafs;
}
int Cnode_Cdata_get_booleans(const Cnode_Cdata* d) {
  return d->booleans;
}
int Cnode_Cdata_get_min_depth(const Cnode_Cdata* d) {
  return d->min_depth;
}
int Cnode_Cdata_get_max_depth(const Cnode_Cdata* d) {
  return d->max_depth;
}
// An uncounted type such as XOR gives 0, just like a counted one that does not occur.
int Cnode_Cdata_get_operator_count(const Cnode_Cdata* d, int type) {
  for (int i = 0; i < 10; ++i)
    if (COUNTED_OPERATORS[i] == type) return d->ops[i];
  return 0;
}

Cnode_ptr property_utils_build_cformula(TesselEnv_ptr env, node_ptr expr, PolarityMap_ptr map,
                                        bool rewrite_iff, bool rewrite_impl) {
  // Past operators are refused before any node is made (the error unwinds).
  std::vector<node_ptr> stack{expr};
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    // The left field of an ATOM is a string and leaves hold plain values, so following car or cdr
    // there would treat them as nodes.
    if (e == Nil || node_get_type(e) == ATOM || node_is_leaf(e)) continue;
    if (is_past(node_get_type(e)))
      ErrorMgr_rpterr(TesselEnv_errors(env), "Past operators not handled\n");
    stack.push_back(car(e));
    stack.push_back(cdr(e));
  }
  Builder b(env, map, rewrite_iff, rewrite_impl);
  Cnode_ptr root = b.build(expr, nullptr, 0, false, 0);
  // A null result covers two cases: an unhandled operator, already reported by build, and a Nil
  // expression, which yields an empty tree without a message.
  if (b.failed) {
    Cores_Cnode_destroy_tree(root);
    return nullptr;
  }
  return root;
}

node_ptr property_utils_build_sexpr(const Cnode* node) {
  return sexpr(node, 0);
}
