// The base of formula-rewriter walkers and the calls through which a
// rewriter reaches its own operations or, for node types it does not
// handle, the master rewriter.
#include "tessel/core/wff/rewriters/WffRewriterBase.h"

#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"

// Dispatches formula rewriting by node type between single walkers and the master that holds them.
// The plain calls go straight to a walker's virtual operations, while the throw variants first
// test whether the walker handles the node and otherwise pass it to the master, which uses its
// first walker that does.
WffRewriterBase::WffRewriterBase(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                                 bool handle_null)
    : NodeWalker(env, name, low, num, handle_null) {}

// A concrete rewriter must override this, as the base body only stops with an error.
int WffRewriterBase::rewrite_formula(int, SymbLayer_ptr, FlatHierarchy_ptr, node_ptr*, short,
                                     NodeList_ptr) {
  error_unreachable_code();
}

bool WffRewriterBase::is_rewriting_needed(SymbTable_ptr, int, node_ptr, node_ptr) {
  error_unreachable_code();
}

void wff_rewriter_base_copy_aux(const WffRewriterBase* self, WffRewriterBase_ptr copy) {
  node_walker_copy_aux(self, copy);
}

// A walker registered with a master belongs to it and must not also be destroyed here.
void WffRewriterBase_destroy(WffRewriterBase_ptr self) {
  delete self;
}

// Does not test the node type; the caller checks NodeWalker_can_handle first, as the master does.
int WffRewriterBase_rewrite_formula(WffRewriterBase_ptr self, int method, SymbLayer_ptr layer,
                                    FlatHierarchy_ptr hierarchy, node_ptr* expr, short spec_type,
                                    NodeList_ptr subst) {
  return self->rewrite_formula(method, layer, hierarchy, expr, spec_type, subst);
}

bool WffRewriterBase_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st, int expected,
                                         node_ptr expr, node_ptr context) {
  return self->is_rewriting_needed(st, expected, expr, context);
}

int wff_rewriter_base_throw_rewrite_formula(WffRewriterBase_ptr self, int method,
                                            SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                            node_ptr* expr, short spec_type, NodeList_ptr subst) {
  if (NodeWalker_can_handle(self, *expr))
    return self->rewrite_formula(method, layer, hierarchy, expr, spec_type, subst);
  // The cast is unchecked, so the walker must already be registered with a MasterWffRewriter. If
  // no walker there handles the node, the master prints it and exits.
  return master_wff_rewriter_rewrite(MASTER_WFF_REWRITER(self->master), method, layer, hierarchy,
                                     expr, spec_type, subst);
}

bool wff_rewriter_base_throw_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st,
                                                 int expected, node_ptr expr, node_ptr context) {
  if (NodeWalker_can_handle(self, expr))
    return self->is_rewriting_needed(st, expected, expr, context);
  // Here an unhandled node yields false instead of an error, except that WFF_REWRITER_LTL_2_INVAR
  // yields true before any walker is asked.
  return MasterWffRewriter_is_rewriting_needed(MASTER_WFF_REWRITER(self->master), st, expected,
                                               expr, context);
}
