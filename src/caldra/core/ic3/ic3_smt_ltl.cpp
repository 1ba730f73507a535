// SMT IC3 checks of LTL properties: the tableau of the negated property with
// one justice condition, the live signal the engine proves to hold forever
// eventually, and the release of the tableau layer. The tableau comes from
// the framework's single-justice translator (ltl2smv.h); the monitor
// variables of next and input subformulas from the master formula rewriter.
#include "caldra/core/ic3/ic3_smt.h"

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"
#include "tessel/core/wff/wff.h"

namespace {

// Reduces an LTL check to one signal in two calls and takes the tableau variables out again in a
// third. The first call flattens the formula, weakens it by the machine's justice constraints,
// passes it through the rewriter and fills a hierarchy with the tableau of its negation. The
// second call reads that hierarchy's justice condition and builds the product machine. The layer
// links the three: rewriter and tableau share it, the encodings know it by name, and the symbol
// table gives it up last.
bool verbose_above(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(OptsHandler_get_instance(env), level);
}

// At verbosity above 0, the formula on the error stream under its title.
void show(TesselEnv_ptr env, const char* fmt, node_ptr e) {
  if (!verbose_above(env, 0)) return;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (StreamMgr_get_error_stream(streams) == nullptr) return;
  StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env), fmt, e);
}

} // namespace

void Ic3_smt_ltl2livesignal(QrxEnc_ptr enc, Prop_ptr prop, FlatHierarchy_ptr* fh_out,
                            SymbLayer_ptr* layer_out) {
  TesselEnv_ptr env = enc->environment;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);

  SymbLayer_ptr layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
  const char* name = SymbLayer_get_name(layer);
  SymbTable_layer_add_to_class(st, name, ARTIFACTS_LAYERS_CLASS);
  *layer_out = layer;

  node_ptr phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), Nil);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  node_ptr context = Nil;
  bool has_context = false;
  // The context is peeled off so that the implications below wrap the formula itself and not its
  // CONTEXT node.
  if (phi != Nil && node_get_type(phi) == CONTEXT) {
    has_context = true;
    context = car(phi);
    phi = cdr(phi);
  }
  // With constraints j1, j2 the loop yields G F j2 -> (G F j1 -> φ), so a counterexample must meet
  // both infinitely often. They have to be in the formula because ic3_smt_make_live_property looks
  // at the tableau's justice and not at the machine's. An empty list leaves φ as it is.
  for (node_ptr l = SexpFsm_get_justice(fsm); l != Nil; l = cdr(l))
    phi = Wff_make_implies(nm, Wff_make_globally(nm, Wff_make_eventually(nm, car(l))), phi);
  show(env, "The new LTL formula is:\n%N\n", phi);
  if (has_context) phi = NodeMgr_find_node(nm, CONTEXT, context, phi);

  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // An error inside comes back as a nonzero result instead of unwinding past this function, which
  // gives the code below its chance to destroy fh.
  const int failed = ErrorMgr_protect(errors, [&] {
    MasterWffRewriter_ptr mwr = MasterWffRewriter_create(env);
    Pair_ptr result = MasterWffRewriter_rewrite_formula(mwr, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                                        WFF_REWRITER_REWRITE_INPUT_NEXT, layer, fh,
                                                        phi, LTLSPEC, true, false);
    MasterWffRewriter_destroy(mwr);
    node_ptr rewritten = static_cast<node_ptr>(Pair_get_first(result));
    Pair_destroy(result);
    node_ptr ctx = context;
    // The rewriter's result may carry a context of its own, which then replaces the earlier one;
    // otherwise the context peeled off above is used, Nil if there was none.
    if (rewritten != Nil && node_get_type(rewritten) == CONTEXT) {
      ctx = car(rewritten);
      rewritten = cdr(rewritten);
    }
    Ltl_spec_to_hierarchy(env, ExprMgr_not(exprs, rewritten), ctx, ltl2smv_single_justice, layer,
                          fh);
  });
  if (failed != 0) {
    // The hierarchy was never handed out: it goes with the error.
    FlatHierarchy_destroy(fh);
    ErrorMgr_tessel_exit(errors, 1);
  }

  *fh_out = fh;
  // The SMT encoding is a client of the Boolean one, so the Boolean encoding learns the layer
  // first. ic3_smt_remove_ltl_layer goes through the three in reverse.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), name);
  BaseEnc_commit_layer(BASE_ENC(QrxEnc_get_bdd_enc(enc)), name);
  BaseEnc_commit_layer(BASE_ENC(enc), name);
}

Prop_ptr ic3_smt_make_live_property(QrxEnc_ptr enc, SexpFsm_ptr prop_fsm, FlatHierarchy_ptr fh) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  SexpFsm_ptr fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  SexpFsm_apply_synchronous_product(fsm, prop_fsm);

  // For a justice condition j the signal is ¬(true ∧ j). If it holds forever from some point on, j
  // occurs finitely often, no fair path satisfies the negated formula, and the property holds.
  // Reading just the first list element relies on the single-justice translator. Without justice
  // the signal is false in every state.
  node_ptr a = ExprMgr_true(exprs);
  node_ptr justice = FlatHierarchy_get_justice(fh);
  if (justice != Nil) a = ExprMgr_and(exprs, ExprMgr_true(exprs), car(justice));
  node_ptr signal = ExprMgr_not(exprs, a);
  show(env, "The live signal is:\n%N\n", signal);

  // The property is typed as an invariant although it is proved as a liveness property; that
  // choice is the kind passed to ic3_smt_build_engine.
  Prop_ptr live = Prop_create_partial(env, signal, Prop_Invar);
  Prop_set_scalar_sexp_fsm(live, fsm);
  SexpFsm_destroy(fsm);
  return live;
}

void ic3_smt_remove_ltl_layer(QrxEnc_ptr enc, Prop_ptr prop, SymbLayer_ptr layer) {
  TesselEnv_ptr env = enc->environment;
  const char* name = SymbLayer_get_name(layer);
  Logger_ptr logger = TesselEnv_logger(env);
  if (verbose_above(env, 4))
    Logger_log(logger, "[ic3_smt_remove_ltl_layer] removing %s from 3 layers.\n", name);
  // The occurrence test matters after a failed set-up: an error during tableau building arrives
  // here with the layer created but not yet committed to any encoding.
  for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(QrxEnc_get_bdd_enc(enc)),
                        BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)))})
    if (BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
  if (verbose_above(env, 4))
    Logger_log(logger, "[ic3_smt_remove_ltl_layer] removed %s from 3 layers.\n", name);
  // Comes last because the loop and the messages above still use the name obtained from the layer.
  SymbTable_remove_layer(SexpFsm_get_symb_table(Prop_get_scalar_sexp_fsm(prop)), layer);
}
