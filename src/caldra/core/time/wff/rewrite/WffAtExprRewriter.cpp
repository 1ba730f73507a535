// The formula rewriter that removes the at-time operators before the core
// rewriting, and its package.
#include "caldra/core/time/wff/rewrite/WffAtExprRewriter.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/wff.h"

#include <unordered_map>
#include <vector>

namespace {

constexpr int kFirst = TESSEL_CORE_SYMBOL_FIRST;
constexpr std::size_t kCount = AT_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

// Whether an at-time operator occurs: a search over the walked children,
// where a node type the walker does not know has none (so that formulas
// without at-time operators never reach the walker's refusal). The answers
// of the nodes met are kept in known, so that asking it of every node of a
// formula's walk costs the formula's size once.
bool has_at_time(node_ptr n, std::unordered_map<node_ptr, bool>& known) {
  struct Item {
    node_ptr n;
    bool expanded;
  };
  auto code_of = [](node_ptr m) {
    const int type = node_get_type(m);
    const int code =
        type == CONTEXT || type == CONS ? 3 : BaseNodeWalker_children_code_of_type(type);
    return code < 0 ? 0 : code;
  };
  auto answer = [&](node_ptr m) { return m == Nil ? false : known.at(m); };
  std::vector<Item> todo{{n, false}};
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    node_ptr m = it.n;
    if (m == Nil || (!it.expanded && known.count(m) != 0)) continue;
    const int type = node_get_type(m);
    const int code = code_of(m);
    if (it.expanded) {
      known[m] = ((code & 1) != 0 && answer(car(m))) || ((code & 2) != 0 && answer(cdr(m)));
      continue;
    }
    if (type == AT_NEXT || type == AT_LAST) {
      known[m] = true;
      continue;
    }
    todo.push_back({m, true});
    if ((code & 2) != 0) todo.push_back({cdr(m), false});
    if ((code & 1) != 0) todo.push_back({car(m), false});
  }
  return answer(n);
}

} // namespace

WffAtExprRewriter::WffAtExprRewriter(TesselEnv_ptr env)
    : WffRewriterCore(env, WFF_AT_EXPR_REWRITER_NAME, kFirst, kCount, true),
      at_rewriter(AtExprRewriter_create(env)) {}

WffAtExprRewriter::~WffAtExprRewriter() {
  AtExprRewriter_destroy(at_rewriter);
}

int WffAtExprRewriter::rewrite_formula(int method, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                       node_ptr* expr, short spec_type, NodeList_ptr subst) {
  // The answers of has_at_time hold for one walk.
  at_time_known.clear();
  const int res =
      WffRewriterCore::rewrite_formula(method, layer, hierarchy, expr, spec_type, subst);
  at_time_known.clear();
  return res;
}

void WffAtExprRewriter::rewrite_first(SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                      node_ptr* expr) {
  if (has_at_time(*expr, at_time_known) && AtExprRewriter_is_rewriting_needed(at_rewriter, *expr)) {
    node_ptr res = AtExprRewriter_rewrite(at_rewriter, *expr, hierarchy, layer);
    *expr = cdr(res) == Nil
                ? car(res)
                : NodeMgr_find_node(TesselEnv_nodes(environment), IMPLIES, cdr(res), car(res));
  }
}

bool WffAtExprRewriter::is_rewriting_needed(SymbTable_ptr st, int expected, node_ptr expr,
                                            node_ptr context) {
  std::unordered_map<node_ptr, bool> known;
  if (has_at_time(expr, known) && AtExprRewriter_is_rewriting_needed(at_rewriter, expr))
    return true;
  return WffRewriterCore::is_rewriting_needed(st, expected, expr, context);
}

Object_ptr WffAtExprRewriter::copy() const {
  auto* c = new WffAtExprRewriter(environment);
  wff_rewriter_core_copy_aux(this, c);
  return c;
}

NodeWalker_ptr WffAtExprRewriter_create(TesselEnv_ptr env) {
  return new WffAtExprRewriter(env);
}

void WffAtExprRewriter_destroy(WffAtExprRewriter_ptr self) {
  delete self;
}

void WffAtExprRewriterPkg_init(TesselEnv_ptr env) {
  (void)WffPkg_unregister_rewriter(env, WffRewriterCore_create);
  (void)WffPkg_unregister_rewriter(env, WffAtExprRewriter_create);
  WffPkg_register_rewriter(env, WffAtExprRewriter_create);
}

void WffAtExprRewriterPkg_quit(TesselEnv_ptr) {}
