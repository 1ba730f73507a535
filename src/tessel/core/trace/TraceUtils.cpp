// One trace step as a BDD, a circuit or an expression.
#include "tessel/core/trace/TraceUtils.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

// Folds the symbol and value pairs of a step into one conjunction of equalities, in four output
// forms. Each function walks the pairs with TRACE_STEP_FOREACH, builds an equality for each and
// joins it to a running result. They differ in the starting value, TRUE or Nil, and in whether the
// equality is simplified, encoded or left as it is. The environment is reached through the trace's
// own symbol table.
bdd_ptr TraceUtils_fetch_as_bdd(Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                                BddEnc_ptr bdd_enc) {
  ExprMgr_ptr exprs = TesselEnv_exprs(SymbTable_get_environment(Trace_get_symb_table(trace)));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  bdd_ptr result = bdd_true(dd);
  TraceStepIter it;
  node_ptr sym;
  node_ptr val;
  TRACE_STEP_FOREACH(trace, step, mask, it, sym, val) {
    bdd_ptr b = BddEnc_expr_to_bdd(bdd_enc, ExprMgr_equal(exprs, sym, val, st), Nil);
    bdd_and_accumulate(dd, &result, b);
    bdd_free(dd, b);
  }
  return result;
}

// Each equality goes through two conversions: the BDD encoding turns it into a boolean expression,
// and the BE encoding turns that into a circuit. With no assignments the loop does not run and the
// result is the true circuit.
be_ptr TraceUtils_fetch_as_be(Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                              BeEnc_ptr be_enc, BddEnc_ptr bdd_enc) {
  ExprMgr_ptr exprs = TesselEnv_exprs(SymbTable_get_environment(Trace_get_symb_table(trace)));
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  be_ptr result = Be_Truth(be);
  TraceStepIter it;
  node_ptr sym;
  node_ptr val;
  TRACE_STEP_FOREACH(trace, step, mask, it, sym, val) {
    node_ptr bexp = Compile_detexpr2bexpr(bdd_enc, ExprMgr_equal(exprs, sym, val, nullptr));
    result = Be_And(be, result, Bmc_Conv_Bexp2Be(be_enc, bexp));
  }
  return result;
}

node_ptr TraceUtils_fetch_as_sexp(Trace_ptr trace, TraceIter step, TraceIteratorType mask) {
  ExprMgr_ptr exprs = TesselEnv_exprs(SymbTable_get_environment(Trace_get_symb_table(trace)));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  node_ptr result = ExprMgr_true(exprs);
  TraceStepIter it;
  node_ptr sym;
  node_ptr val;
  TRACE_STEP_FOREACH(trace, step, mask, it, sym, val) {
    result = ExprMgr_and(exprs, ExprMgr_equal(exprs, sym, val, st), result);
  }
  return result;
}

// The first equality is the result by itself, so no TRUE constant appears in it. Pairs a=1, b=2,
// c=3 give (c=3) AND ((b=2) AND (a=1)).
node_ptr TraceUtils_fetch_as_big_and(Trace_ptr trace, TraceIter step, TraceIteratorType mask) {
  NodeMgr_ptr nodes = TesselEnv_nodes(SymbTable_get_environment(Trace_get_symb_table(trace)));
  node_ptr result = Nil;
  TraceStepIter it;
  node_ptr sym;
  node_ptr val;
  TRACE_STEP_FOREACH(trace, step, mask, it, sym, val) {
    node_ptr eq = NodeMgr_find_node(nodes, EQUAL, sym, val);
    result = result == Nil ? eq : NodeMgr_find_node(nodes, AND, eq, result);
  }
  return result;
}
