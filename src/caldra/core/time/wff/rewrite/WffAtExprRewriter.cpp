// The formula rewriter that removes the at-time operators before the core
// rewriting, and its package.
#include "caldra/core/time/wff/rewrite/WffAtExprRewriter.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/wff.h"

#include <vector>

namespace {

constexpr int kFirst = TESSEL_CORE_SYMBOL_FIRST;
constexpr std::size_t kCount = AT_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

// Whether an at-time operator occurs: a plain search over the walked
// children, where a node type the walker does not know has none (so that
// formulas without at-time operators never reach the walker's refusal).
bool has_at_time(node_ptr n) {
  std::vector<node_ptr> todo{n};
  while (!todo.empty()) {
    node_ptr m = todo.back();
    todo.pop_back();
    if (m == Nil) continue;
    const int type = node_get_type(m);
    if (type == AT_NEXT || type == AT_LAST) return true;
    int code = type == CONTEXT || type == CONS ? 3 : BaseNodeWalker_children_code_of_type(type);
    if (code < 0) code = 0;
    if ((code & 1) != 0) todo.push_back(car(m));
    if ((code & 2) != 0) todo.push_back(cdr(m));
  }
  return false;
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
  if (has_at_time(*expr) && AtExprRewriter_is_rewriting_needed(at_rewriter, *expr)) {
    node_ptr res = AtExprRewriter_rewrite(at_rewriter, *expr, hierarchy, layer);
    *expr = cdr(res) == Nil
                ? car(res)
                : NodeMgr_find_node(TesselEnv_nodes(environment), IMPLIES, cdr(res), car(res));
  }
  return WffRewriterCore::rewrite_formula(method, layer, hierarchy, expr, spec_type, subst);
}

bool WffAtExprRewriter::is_rewriting_needed(SymbTable_ptr st, int expected, node_ptr expr,
                                            node_ptr context) {
  if (has_at_time(expr) && AtExprRewriter_is_rewriting_needed(at_rewriter, expr)) return true;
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
