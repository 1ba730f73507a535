// The EBR check on a trace: the monitor automaton is built into a layer of
// its own, and its state is carried from step to step as the solver's values
// of its variables.
#include "caldra/core/ebrmc/Ebrmc.h"

#include "caldra/core/ebr/Ebr.h"
#include "caldra/core/invmc/Invmc.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"

#include <string>

namespace {

// The monitor's layer and hierarchy; the layer leaves the encodings, its
// class and the symbol table with its owner.
class MonitorLayer {
public:
  // The order of the field declarations matters here: name_ is read from layer_, so layer_ must be
  // initialised first. The encoders are stored SMT first, then BDD, then Boolean, and both commit
  // and the destructor depend on that order. Nothing enters an encoding until commit is called.
  MonitorLayer(QrxEnc_ptr enc, SymbTable_ptr st)
      : st_(st), layer_(SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT)),
        name_(SymbLayer_get_name(layer_)), fh_(FlatHierarchy_create(st)) {
    BddEnc_ptr bdd = QrxEnc_get_bdd_enc(enc);
    encoders_[0] = BASE_ENC(enc);
    encoders_[1] = BASE_ENC(bdd);
    encoders_[2] = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd)));
  }
  // Undoes the set-up from the outside in: the SMT encoding lets go of the layer first and the
  // Boolean one last, the reverse of commit, and the symbol table drops it only once no encoding
  // or class holds it. The occurrence tests and in_class_ let this work when the check stops
  // before commit or before the class was joined.
  ~MonitorLayer() {
    FlatHierarchy_destroy(fh_);
    for (BaseEnc_ptr e : encoders_)
      if (BaseEnc_layer_occurs(e, name_.c_str())) BaseEnc_remove_layer(e, name_.c_str());
    if (in_class_) SymbTable_layer_remove_from_class(st_, name_.c_str(), MODEL_LAYERS_CLASS);
    SymbTable_remove_layer(st_, layer_);
  }
  MonitorLayer(const MonitorLayer&) = delete;
  MonitorLayer& operator=(const MonitorLayer&) = delete;

  SymbLayer_ptr layer() const { return layer_; }
  FlatHierarchy_ptr hierarchy() const { return fh_; }
  void add_to_model_class() {
    SymbTable_layer_add_to_class(st_, name_.c_str(), MODEL_LAYERS_CLASS);
    in_class_ = true;
  }
  // Boolean, BDD, then SMT encoding.
  void commit() {
    for (int i = 2; i >= 0; --i)
      BaseEnc_commit_layer(encoders_[i], name_.c_str());
  }

private:
  SymbTable_ptr st_;
  SymbLayer_ptr layer_;
  std::string name_;
  FlatHierarchy_ptr fh_;
  BaseEnc_ptr encoders_[3] = {};
  bool in_class_ = false;
};

// Declared after the monitor in check, so the machine is destroyed before the hierarchy it was
// built from.
struct FsmOwner {
  SexpFsm_ptr fsm;
  ~FsmOwner() { SexpFsm_destroy(fsm); }
};
struct ListOwner {
  NodeList_ptr list;
  ~ListOwner() { NodeList_destroy(list); }
};

// Keeps one concrete monitor state M and advances it once per trace step with two queries: one
// computes the successor, the other asks whether that successor breaks the invariant. One state is
// enough because the monitor is deterministic.
int check(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr trace) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Declared before the monitor, so it outlives it: the monitor's destructor still has to take its
  // layer out of this encoding.
  InvmcEncoding encoding(TesselEnv_bdd_enc(env));
  QrxEnc_ptr enc = encoding.get();
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  MonitorLayer monitor(enc, st);

  MasterWffRewriter_ptr mwr = MasterWffRewriter_create(env);
  // The rewriter works on the monitor's own layer and hierarchy, so what it adds there disappears
  // with the monitor.
  Pair_ptr res = MasterWffRewriter_rewrite_formula(
      mwr, WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT, monitor.layer(),
      monitor.hierarchy(), Prop_get_flattened_expr(prop, st), LTLSPEC, true, false);
  MasterWffRewriter_destroy(mwr);
  node_ptr formula = static_cast<node_ptr>(Pair_get_first(res));
  Pair_destroy(res);
  node_ptr context = Nil;
  if (formula != Nil && node_get_type(formula) == CONTEXT) {
    context = car(formula);
    formula = cdr(formula);
  }

  monitor.add_to_model_class();
  Ltl_spec_to_hierarchy(env, formula, context, Ebr2FSmv_build_automaton_for_hierarchy,
                        monitor.layer(), monitor.hierarchy());
  // Has to follow the translation, which fills the layer with the monitor's variables, and precede
  // the first assertion that uses them.
  monitor.commit();
  FlatHierarchy_ptr fh = monitor.hierarchy();
  FsmOwner fsm{SexpFsm_create(fh, FlatHierarchy_get_vars(fh))};
  node_ptr specs = FlatHierarchy_get_invarspec(fh);
  // Only the first invariant is taken, and the loop strips its list and INVARSPEC wrappers.
  // Without one, ok is TRUE, its negation is unsatisfiable and no step can be reported as
  // violated.
  node_ptr ok = specs != Nil ? car(specs) : ExprMgr_true(em);
  while (ok != Nil && (node_get_type(ok) == INVARSPEC || node_get_type(ok) == CONS))
    ok = car(ok);

  NodeList_ptr vars = SexpFsm_get_vars_list(fsm.fsm);
  ListOwner next_vars{NodeList_create()};
  // The same variables wrapped in NEXT, in order to read the successor's values from the solver
  // after a transition.
  for (ListIter_ptr i = NodeList_get_first_iter(vars); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    NodeList_append(next_vars.list,
                    NodeMgr_find_node(nm, NEXT, NodeList_get_elem_at(vars, i), Nil));

  QrxEnc_assert_expr(enc, SexpFsm_get_init(fsm.fsm));
  if (QrxEnc_solve(enc) != 1) return 1;
  node_ptr M = _Qrx_get_assign(enc, vars);
  // The initial condition must not stay asserted, since it would also constrain every later step.
  QrxEnc_reset_assertions(enc);

  // Frozen variables and functions keep their values along the trace, so their formula is built
  // once and joined to each step.
  node_ptr fixed = ExprMgr_and(em, Trace_get_initial_frozenvars_formula(env, trace),
                               Trace_get_initial_functions_formula(env, trace));
  node_ptr trans = SexpFsm_get_trans(fsm.fsm);
  int position = 1;
  TraceIter last = Trace_last_iter(trace);
  TRACE_FOREACH(trace, step) {
    node_ptr O = ExprMgr_and(em, fixed, Invmc_step_formula(env, trace, step, TRACE_ITER_S_VARS));
    // The last step has no successor to take inputs from, so there the inputs stay free.
    if (step != last)
      O = ExprMgr_and(em, O,
                      Invmc_step_formula(env, trace, TraceIter_get_next(step), TRACE_ITER_I_VARS));
    QrxEnc_assert_expr(enc, ExprMgr_and(em, trans, ExprMgr_and(em, M, O)));
    if (QrxEnc_solve(enc) != 1) return 1;
    // The successor's values are renamed from next(v) to v, which makes them the current state for
    // both the invariant query and the next round.
    M = ExprMgr_remove_next(em, st, _Qrx_get_assign(enc, next_vars.list));
    QrxEnc_reset_assertions(enc);
    // M fixes the monitor's variables, so a satisfiable answer means this very state violates the
    // invariant. The transition was reset beforehand and plays no part.
    QrxEnc_assert_expr(enc, ExprMgr_and(em, M, ExprMgr_not(em, ok)));
    const int r = QrxEnc_solve(enc);
    QrxEnc_reset_assertions(enc);
    if (r == 1) {
      StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env),
                              "The property %N is violated on trace \"%d\" at state \"%d\".\n",
                              Prop_get_expr_core(prop), Trace_get_id(trace), position);
      return 1;
    }
    ++position;
  }
  // position has already moved past the last step: after three steps it is 4, and 3 is printed.
  StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env),
                          "The property %N is not violated on trace \"%d\" within \"%d\" states.\n",
                          Prop_get_expr_core(prop), Trace_get_id(trace), position - 1);
  return 0;
}

} // namespace

int Ebrmc_check_ltlebr_on_trace(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr trace) {
  int result = -1;
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] { result = check(env, prop, trace); }) != 0)
    return -1;
  return result;
}
