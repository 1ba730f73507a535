// Bounded inlining, the preparation of the low-level algorithm: the
// expression inliner run over the normal form, each quantification's body
// keeping only the definitions the rest of it needs.
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/sexp/SexpInliner.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdint>
#include <map>

using namespace qe_structural;

namespace {

// The inliner's result for a quantifier-free expression: the inlined
// expression, its invariant and the definitions it took out.
struct Inlined {
  node_ptr expr;
  node_ptr invariant;
  std::vector<node_ptr> definitions; // EQUAL or IFF (variable, value)
};

Inlined run_inliner(StructuralContext_ptr ctx, node_ptr e) {
  SexpInliner_ptr inliner = SexpInliner_create(
      TesselEnv_symb_table(ctx->env),
      static_cast<std::uint64_t>(std::max(0, StructuralContext_get_inline_num(ctx))));
  InlineRes_ptr res = nullptr;
  const int failed = ErrorMgr_protect(TesselEnv_errors(ctx->env),
                                      [&] { res = SexpInliner_inline(inliner, e, nullptr); });
  SexpInliner_destroy(inliner);
  if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(ctx->env), 1);
  Inlined out{InlineRes_get_inlined_expr(res), InlineRes_get_invariant_expr(res), {}};
  Set_t equivs = InlineRes_get_equivalences(res);
  for (Set_Iterator_t it = Set_GetFirstIter(equivs); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    out.definitions.push_back(Set_GetMember(equivs, it));
  InlineRes_destroy(res);
  return out;
}

// The inlined body of a quantification over the variables q: the inlined
// expression and invariant, and the definitions that the rest needs. Those
// of the kept variables stay, so do the definitions that the kept ones and
// the inlined expression mention (transitively). A definition of a
// quantified variable that nothing else mentions is dropped (the variable
// is existentially quantified), unless its type bounds its values.
node_ptr inline_quantified_body(StructuralContext_ptr ctx, const std::set<node_ptr>& q,
                                node_ptr body) {
  TesselEnv_ptr env = ctx->env;
  ExprMgr_ptr em = em_of(env);
  Inlined in = run_inliner(ctx, body);
  std::map<node_ptr, node_ptr> definition_of;
  for (node_ptr d : in.definitions)
    definition_of.emplace(car(d), d);
  std::set<node_ptr> needed;
  occurring(env, in.expr, &needed);
  occurring(env, in.invariant, &needed);
  for (const auto& [var, def] : definition_of)
    if (q.count(var) == 0 || !takes_any_value(env, node_get_type(var) == NEXT ? car(var) : var))
      needed.insert(var);
  node_ptr kept = ExprMgr_true(em);
  std::set<node_ptr> done;
  std::vector<node_ptr> todo(needed.begin(), needed.end());
  while (!todo.empty()) {
    node_ptr v = todo.back();
    todo.pop_back();
    auto def = definition_of.find(v);
    if (def == definition_of.end() || !done.insert(v).second) continue;
    std::set<node_ptr> deps;
    occurring(env, def->second, &deps);
    todo.insert(todo.end(), deps.begin(), deps.end());
  }
  // In the inliner's order, so that the result does not depend on addresses.
  for (node_ptr d : in.definitions)
    if (done.count(car(d)) != 0)
      kept = ExprMgr_and(em, kept, ExprMgr_simplify(em, TesselEnv_symb_table(env), d));
  return ExprMgr_and(em, in.expr, ExprMgr_and(em, in.invariant, kept));
}

} // namespace

// The bounded inliner over the normal form: disjunctions inlined on both
// sides, conjunctions whole (their quantified conjuncts, into which no
// definition may be substituted, each on its own), quantifications over
// their body.
node_ptr qe_structural::inline_bounded(StructuralContext_ptr ctx, node_ptr e) {
  TesselEnv_ptr env = ctx->env;
  ExprMgr_ptr em = em_of(env);
  if (e == Nil) return e;
  switch (node_get_type(e)) {
  case OR: {
    node_ptr r = ExprMgr_false(em);
    for (node_ptr d : collect_operands(e, OR))
      r = ExprMgr_or(em, r, inline_bounded(ctx, d));
    return r;
  }
  case AND: {
    if (!has_exist(e)) {
      Inlined in = run_inliner(ctx, e);
      node_ptr defs = ExprMgr_true(em);
      for (node_ptr d : in.definitions)
        defs = ExprMgr_and(em, defs, d);
      return ExprMgr_and(em, in.expr, ExprMgr_and(em, defs, in.invariant));
    }
    node_ptr free_part = ExprMgr_true(em), quantified = ExprMgr_true(em);
    for (node_ptr c : collect_operands(e, AND))
      if (has_exist(c))
        quantified = ExprMgr_and(em, quantified, inline_bounded(ctx, c));
      else
        free_part = ExprMgr_and(em, free_part, c);
    return ExprMgr_and(em, inline_bounded(ctx, free_part), quantified);
  }
  case EXIST: {
    node_ptr body = cdr(e);
    std::set<node_ptr> q;
    for (node_ptr l = car(e); l != Nil; l = cdr(l))
      q.insert(car(l));
    body = has_exist(body) ? inline_bounded(ctx, body) : inline_quantified_body(ctx, q, body);
    return NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(e), body);
  }
  default:
    return e;
  }
}
