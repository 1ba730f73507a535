// The entry points of structural elimination: a fresh context over the
// environment's layers, the algorithm the options select (the phases stand
// in the package's other files), and the result turned into an expression
// or into the BDD of the projection.
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "caldra/core/qe/utils/QeLanguage.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

using namespace qe_structural;

namespace {

// Runs the algorithm the options select in a fresh context and hands its
// result, which may hold BDD leaves, to finish while the context (which
// holds the leaves' references) still lives.
template <typename Finish>
auto eliminate_in_context(TesselEnv_ptr env, node_ptr formula, QeStructuralOpts opts,
                          Finish&& finish) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  array_t* layers = qe_get_layer_names(env);
  StructuralContext_ptr ctx =
      StructuralContext_create(TesselEnv_bdd_enc(env), layers, nullptr, nullptr,
                               !ExprMgr_is_timed(em_of(env), formula, nullptr), opts);
  decltype(finish(ctx, formula)) out{};
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const int failed = ErrorMgr_protect(errors, [&] {
    node_ptr r = opts.low_level ? Structural_LowLevel_QuantElim(ctx, st, formula)
                                : Structural_EliminateQuantifiers(ctx, st, formula);
    out = finish(ctx, r);
  });
  StructuralContext_destroy(ctx);
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
  return out;
}

} // namespace

node_ptr Qe_Structural_quantifier_elimination(TesselEnv_ptr env, node_ptr formula,
                                              QeStructuralOpts opts) {
  return eliminate_in_context(env, formula, opts, remove_bdd_leaves);
}

bdd_ptr Qe_Structural_allsmt(TesselEnv_ptr env, Set_t keep, node_ptr formula,
                             QeStructuralOpts opts) {
  Set_t all = qe_get_variables(env, formula);
  node_ptr list = Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  for (Set_Iterator_t it = Set_GetFirstIter(all); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (!Set_IsMember(keep, Set_GetMember(all, it)))
      list = NodeMgr_find_node(nm, CONS, Set_GetMember(all, it), list);
  Set_ReleaseSet(all);
  node_ptr q = list == Nil ? formula : NodeMgr_find_node(nm, EXIST, list, formula);
  return eliminate_in_context(env, q, opts, expr_to_bdd);
}
