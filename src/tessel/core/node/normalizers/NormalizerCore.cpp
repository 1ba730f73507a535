// The core and PSL normalisers: a tree is rebuilt bottom-up through the node
// manager's hash-consing. The rebuild walks the tree with an explicit stack
// (post-order), so spines of any length never deepen the call stack;
// children of another walker's range go through the master, and every
// result lands in the master's cache.
#include "tessel/core/node/normalizers/NormalizerCore.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/NormalizerPsl.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <vector>

namespace {

// Whether a core node is a leaf: its children are kept as they are.
bool is_leaf(int type) {
  switch (type) {
  case FAILURE:
  case BOOLEAN:
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case BIT:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return true;
  default:
    return false;
  }
}

// Rebuilds the tree under a node with an explicit post-order walk. `leaf`
// says whether a node this walker handles is rebuilt without visiting its
// children; `rebuild_leaf` makes its unique node. Interior nodes become the
// shared node over their normalised children.
template <class IsLeaf, class RebuildLeaf>
node_ptr normalize_iteratively(NormalizerBase_ptr self, node_ptr root, IsLeaf leaf,
                               RebuildLeaf rebuild_leaf) {
  auto* master = MASTER_NORMALIZER(self->master);
  auto* nodemgr = TesselEnv_nodes(self->environment);

  // The normalised form of a child: cached, of another walker (through the
  // master), or null when it still has to be computed here.
  auto ready = [&](node_ptr child, node_ptr& out) {
    if (child == Nil) {
      out = Nil;
      return true;
    }
    if (!NodeWalker_can_handle(self, child)) {
      out = master_normalizer_normalize_node(master, child);
      return true;
    }
    out = MasterNormalizer_lookup_cache(master, child);
    return out != Nil;
  };

  // A node is rebuilt once both its children are ready; until then they
  // are pushed above it. Readiness is asked again at every visit, so the
  // walk stays right even when a nested top-level call empties the cache.
  std::vector<node_ptr> stack{root};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    if (MasterNormalizer_lookup_cache(master, n) != Nil) {
      stack.pop_back();
      continue;
    }
    const int type = node_get_type(n);
    if (leaf(type)) {
      MasterNormalizer_insert_cache(master, n, rebuild_leaf(nodemgr, n));
      stack.pop_back();
      continue;
    }
    node_ptr l, r;
    const bool l_ready = ready(car(n), l);
    const bool r_ready = ready(cdr(n), r);
    if (!l_ready || !r_ready) {
      if (!r_ready) stack.push_back(cdr(n));
      if (!l_ready) stack.push_back(car(n));
      continue;
    }
    {
      // The shared node made of a parsed one keeps its line.
      ParserLineScope line(node_get_lineno(n));
      MasterNormalizer_insert_cache(master, n, NodeMgr_find_node(nodemgr, type, l, r));
    }
    stack.pop_back();
  }
  return MasterNormalizer_lookup_cache(master, root);
}

} // namespace

NormalizerCore::NormalizerCore(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                               bool handle_null)
    : NormalizerBase(env, name, low, num, handle_null) {}

node_ptr NormalizerCore::normalize_node(node_ptr n) {
  if (n == Nil) return Nil;
  auto* words = TesselEnv_words(environment);
  return normalize_iteratively(this, n, is_leaf, [&](NodeMgr_ptr nodemgr, node_ptr leaf) {
    const int type = node_get_type(leaf);
    if (type == NUMBER_UNSIGNED_WORD || type == NUMBER_SIGNED_WORD) {
      auto* w =
          WordNumberMgr_normalize_word_number(words, reinterpret_cast<WordNumber_ptr>(car(leaf)));
      return NodeMgr_find_node(nodemgr, type, reinterpret_cast<node_ptr>(w), Nil);
    }
    return NodeMgr_find_atom(nodemgr, leaf);
  });
}

Object_ptr NormalizerCore::copy() const {
  auto* c = new NormalizerCore(this);
  node_walker_copy_aux(this, c);
  return c;
}

NormalizerCore_ptr NormalizerCore_create(TesselEnv_ptr env, const char* name) {
  return new NormalizerCore(env, name, TESSEL_CORE_SYMBOL_FIRST,
                            TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1, true);
}

NormalizerPsl::NormalizerPsl(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                             bool handle_null)
    : NormalizerBase(env, name, low, num, handle_null) {}

node_ptr NormalizerPsl::normalize_node(node_ptr n) {
  if (n == Nil) return Nil;
  return normalize_iteratively(
      this, n, [](int) { return false; }, [](NodeMgr_ptr, node_ptr leaf) { return leaf; });
}

Object_ptr NormalizerPsl::copy() const {
  auto* c = new NormalizerPsl(this);
  node_walker_copy_aux(this, c);
  return c;
}

NormalizerPsl_ptr NormalizerPsl_create(TesselEnv_ptr env, const char* name) {
  return new NormalizerPsl(env, name, TESSEL_PSL_SYMBOL_FIRST,
                           TESSEL_PSL_SYMBOL_LAST - TESSEL_PSL_SYMBOL_FIRST, true);
}
