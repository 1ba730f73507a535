// Formulas, problems and traces of abstract BMC.
#include "caldra/core/absbmc/absbmcGen.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/error_stops.h"

#define ABSBMC_GEN_FILE "caldra/core/absbmc/absbmcGen"

namespace {

ExprMgr_ptr em_of(TesselEnv_ptr env) {
  return TesselEnv_exprs(env);
}

node_ptr at(TesselEnv_ptr env, node_ptr e, int t) {
  return QrxBmc_untimed_expr_to_time(em_of(env), e, t);
}

BoolEncClient_ptr client(QrxEnc_ptr enc) {
  return BOOL_ENC_CLIENT(enc);
}

// (masks & INVAR) at t.
node_ptr invar(QrxEnc_ptr enc, SexpFsm_ptr fsm, int t) {
  return QrxBmc_Model_GetInvarAtTime(client(enc), fsm, t);
}

// INVAR[t] & TRANS[t] & INVAR[t+1], with the code masks.
node_ptr step(QrxEnc_ptr enc, SexpFsm_ptr fsm, int t) {
  return QrxBmc_Model_GetUnrolling(client(enc), fsm, t, t + 1);
}

node_ptr conj(QrxEnc_ptr enc, node_ptr a, node_ptr b) {
  return ExprMgr_and(em_of(enc->environment), a, b);
}

// The abstraction of the machine's declared predicates, without mirrors.
struct DeclaredAbstraction {
  DeclaredAbstraction(QrxEnc_ptr enc, SexpFsm_ptr fsm)
      : abs(AbsBmc_Abstraction_new_from_fsm(enc->environment, fsm, -1)) {}
  ~DeclaredAbstraction() { AbsBmc_Abstraction_destroy(abs); }
  DeclaredAbstraction(const DeclaredAbstraction&) = delete;
  DeclaredAbstraction& operator=(const DeclaredAbstraction&) = delete;
  AbsBmc_Abstraction_ptr abs;
};

bool verbose_above(TesselEnv_ptr env, int level) {
  return get_verbose_level(TesselEnv_options(env)) > level;
}

} // namespace

// ---- abstraction equalities ------------------------------------------------------

node_ptr Qrx_AbsBmc_Gen_EqAbs_From_Ref_Count(AbsBmc_Abstraction_ptr abs, int a, int b, int index) {
  TesselEnv_ptr env = abs->environment;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr em = em_of(env);
  node_ptr res = ExprMgr_true(em);
  AbsBmcAbstractionIter it;
  for (AbsBmc_Abstraction_gen_iter(abs, &it, ABSBMC_ITER_ALL, index);
       !AbsBmc_Abstraction_iter_is_end(abs, &it); AbsBmc_Abstraction_iter_next(abs, &it)) {
    node_ptr element = AbsBmc_Abstraction_iter_get_element(abs, &it);
    if (node_get_type(element) == MIRROR) {
      node_ptr v = car(element);
      res = ExprMgr_and(em, res, NodeMgr_find_node(nm, EQUAL, at(env, v, a), at(env, v, b)));
    } else if (node_get_type(element) == PRED) {
      if (pred_get_time(element) > abs->refinement_count) continue;
      node_ptr e = pred_get_expr(element);
      res = ExprMgr_and(em, res, NodeMgr_find_node(nm, IFF, at(env, e, a), at(env, e, b)));
    } else {
      error_unreachable_code_at(ABSBMC_GEN_FILE, __LINE__, __func__);
    }
  }
  return res;
}

node_ptr Qrx_AbsBmc_Gen_EqAbs(AbsBmc_Abstraction_ptr abs, int a, int b) {
  return Qrx_AbsBmc_Gen_EqAbs_From_Ref_Count(abs, a, b, 0);
}

node_ptr Qrx_AbsBmc_Gen_EqAbs_From_Pred_Expr(TesselEnv_ptr env, node_ptr e, int a, int b) {
  return ExprMgr_iff(em_of(env), at(env, e, a), at(env, e, b));
}

node_ptr Qrx_AbsBmc_Gen_EqAbs_From_List(TesselEnv_ptr env, NodeList_ptr exprs, int a, int b) {
  node_ptr res = ExprMgr_true(em_of(env));
  for (ListIter_ptr it = NodeList_get_first_iter(exprs); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    res = ExprMgr_and(
        em_of(env), res,
        Qrx_AbsBmc_Gen_EqAbs_From_Pred_Expr(env, NodeList_get_elem_at(exprs, it), a, b));
  return res;
}

// ---- concrete equalities -----------------------------------------------------------

node_ptr Qrx_AbsBmc_Gen_EqConc(QrxEnc_ptr enc, SexpFsm_ptr fsm, int a, int b) {
  NodeList_ptr vars = Qrx_Bmc_Model_GetStateVars(client(enc), fsm);
  node_ptr res = QrxBmc_GetLoopCondition(SexpFsm_get_symb_table(fsm), vars, a, b);
  NodeList_destroy(vars);
  return res;
}

node_ptr Qrx_AbsBmc_Gen_SimulationCondition(QrxEnc_ptr enc, SexpFsm_ptr fsm, int i) {
  return Qrx_AbsBmc_Gen_EqConc(enc, fsm, 2 * i, 2 * i + 1);
}

// ---- conditions of the refinement loop -----------------------------------------------

node_ptr Qrx_AbsBmc_Gen_TransitionConc(QrxEnc_ptr enc, SexpFsm_ptr fsm, int i) {
  return step(enc, fsm, 2 * i - 1);
}

node_ptr Qrx_AbsBmc_Gen_TargetCondConc(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int J) {
  return conj(enc, invar(enc, fsm, 2 * J + 1), at(enc->environment, e, 2 * J + 1));
}

node_ptr Qrx_AbsBmc_Gen_SimplePathCondition(AbsBmc_Abstraction_ptr abs, int n) {
  ExprMgr_ptr em = em_of(abs->environment);
  node_ptr res = ExprMgr_true(em);
  for (int i = 1; i <= n; ++i)
    for (int j = 0; j <= 2 * i - 2; j += 2)
      res = ExprMgr_and(em, res, ExprMgr_not(em, Qrx_AbsBmc_Gen_EqAbs(abs, j, 2 * i)));
  return res;
}

node_ptr Qrx_AbsBmc_Gen_TargetCondition(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int i,
                                        AbsBmc_Abstraction_ptr abs) {
  return conj(enc, Qrx_AbsBmc_Gen_EqAbs(abs, 2 * i, 2 * i + 1),
              Qrx_AbsBmc_Gen_TargetCondConc(enc, fsm, e, i));
}

node_ptr Qrx_AbsBmc_Gen_TransitionCondition(QrxEnc_ptr enc, SexpFsm_ptr fsm, int i,
                                            AbsBmc_Abstraction_ptr abs) {
  return conj(enc, Qrx_AbsBmc_Gen_EqAbs(abs, 2 * i, 2 * i + 1), step(enc, fsm, 2 * i + 1));
}

node_ptr Qrx_AbsBmc_Gen_EqAbsTrans(QrxEnc_ptr enc, SexpFsm_ptr fsm, int i,
                                   AbsBmc_Abstraction_ptr abs) {
  return conj(
      enc, conj(enc, invar(enc, fsm, 2 * i - 3), Qrx_AbsBmc_Gen_EqAbs(abs, 2 * i - 3, 2 * i - 2)),
      step(enc, fsm, 2 * i - 2));
}

node_ptr Qrx_AbsBmc_Gen_NewPredsCondition(AbsBmc_Abstraction_ptr abs, int n) {
  ExprMgr_ptr em = em_of(abs->environment);
  node_ptr res = ExprMgr_true(em);
  for (int j = 0; j < n; ++j)
    res = ExprMgr_and(em, res, Qrx_AbsBmc_Gen_EqAbs(abs, 2 * j, 2 * j + 1));
  return res;
}

// ---- problems of the checks without refinement ------------------------------------------

namespace {

// Init0 & EqAbs(0,1) & for i = 1..k: Tr[2i-1] & INVAR[2i] & EqAbs(2i, 2i+1).
node_ptr abstract_path(QrxEnc_ptr enc, SexpFsm_ptr fsm, AbsBmc_Abstraction_ptr abs, int k) {
  node_ptr res =
      conj(enc, QrxBmc_Model_GetInit0(client(enc), fsm), Qrx_AbsBmc_Gen_EqAbs(abs, 0, 1));
  for (int i = 1; i <= k; ++i)
    res = conj(enc, res,
               conj(enc, step(enc, fsm, 2 * i - 1), Qrx_AbsBmc_Gen_EqAbs(abs, 2 * i, 2 * i + 1)));
  return res;
}

} // namespace

node_ptr AbsBmc_GenAbsInvarBmcProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = em_of(env);
  DeclaredAbstraction d(enc, fsm);
  node_ptr res = abstract_path(enc, fsm, d.abs, k);
  res =
      conj(enc, res, conj(enc, at(env, ExprMgr_not(em, e), 2 * k + 1), invar(enc, fsm, 2 * k + 1)));
  if (verbose_above(env, 2))
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                           "\nEncoding for abstract invar bmc:\n%N\n\n", res);
  return res;
}

node_ptr AbsBmc_GenAbsInvarBmcLoopProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = em_of(env);
  if (k <= 0) return ExprMgr_false(em);
  DeclaredAbstraction d(enc, fsm);
  node_ptr base = abstract_path(enc, fsm, d.abs, k);
  node_ptr bad = ExprMgr_false(em);
  for (int i = 0; i < k; ++i)
    bad = ExprMgr_or(em, bad, at(env, ExprMgr_not(em, e), 2 * i + 1));
  node_ptr loop = ExprMgr_false(em);
  for (int l = 0; l < k; ++l) {
    node_ptr fair = ExprMgr_true(em);
    for (node_ptr j = SexpFsm_get_justice(fsm); j != Nil; j = cdr(j)) {
      node_ptr some = ExprMgr_false(em);
      for (int t = l; t < k; ++t)
        some = ExprMgr_or(em, some, at(env, car(j), 2 * t + 1));
      fair = ExprMgr_and(em, fair, some);
    }
    loop = ExprMgr_or(em, loop,
                      ExprMgr_and(em, fair, Qrx_AbsBmc_Gen_EqAbs(d.abs, 2 * l + 1, 2 * k + 1)));
  }
  return conj(enc, conj(enc, base, bad), conj(enc, loop, invar(enc, fsm, 2 * k + 1)));
}

node_ptr AbsBmc_GenAbsKIndFwProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = em_of(env);
  DeclaredAbstraction d(enc, fsm);
  node_ptr res = conj(enc, at(env, e, 0), invar(enc, fsm, 0));
  for (int i = 1; i <= k; ++i) {
    res = conj(enc, res, Qrx_AbsBmc_Gen_EqAbs(d.abs, 2 * i - 2, 2 * i - 1));
    res = conj(enc, res, step(enc, fsm, 2 * i - 1));
    for (int j = 1; j <= 2 * i - 1; j += 2)
      res = conj(enc, res, ExprMgr_not(em, Qrx_AbsBmc_Gen_EqAbs(d.abs, j, 2 * i)));
  }
  return res;
}

node_ptr AbsBmc_GenAbsKIndBwProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = em_of(env);
  DeclaredAbstraction d(enc, fsm);
  node_ptr res = ExprMgr_true(em);
  for (int i = 0; i < k; ++i) {
    // The transition of step i+1 leaves the state at 2i; its copy is 2i+1.
    res = conj(enc, res, step(enc, fsm, 2 * i));
    res = conj(enc, res, Qrx_AbsBmc_Gen_EqAbs(d.abs, 2 * i + 1, 2 * i + 2));
    for (int j = 0; j <= 2 * i; j += 2)
      res = conj(enc, res, ExprMgr_not(em, Qrx_AbsBmc_Gen_EqAbs(d.abs, j, 2 * i + 2)));
  }
  return conj(enc, res, conj(enc, invar(enc, fsm, 2 * k), at(env, e, 2 * k)));
}

node_ptr AbsBmc_GenInvarBmcProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k) {
  ExprMgr_ptr em = em_of(enc->environment);
  return conj(enc,
              conj(enc, QrxBmc_Model_GetInit0(client(enc), fsm),
                   QrxBmc_Model_GetPathNoInit(client(enc), fsm, k)),
              at(enc->environment, ExprMgr_not(em, e), k));
}

node_ptr AbsBmc_GenKIndFwProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr, int k) {
  ExprMgr_ptr em = em_of(enc->environment);
  node_ptr res = conj(enc, QrxBmc_Model_GetInit0(client(enc), fsm), invar(enc, fsm, 0));
  for (int i = 1; i <= k; ++i) {
    res = conj(enc, res, step(enc, fsm, i - 1));
    for (int j = 0; j < i; ++j)
      res = conj(enc, res, ExprMgr_not(em, Qrx_AbsBmc_Gen_EqConc(enc, fsm, j, i)));
  }
  return res;
}

node_ptr AbsBmc_GenKIndBwProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k) {
  ExprMgr_ptr em = em_of(enc->environment);
  node_ptr res = ExprMgr_true(em);
  for (int a = 0; a < k; ++a) {
    res = conj(enc, res, step(enc, fsm, a));
    for (int i = 0; i <= a; ++i)
      res = conj(enc, res, ExprMgr_not(em, Qrx_AbsBmc_Gen_EqConc(enc, fsm, i, a + 1)));
  }
  return conj(enc, res, conj(enc, at(enc->environment, ExprMgr_not(em, e), k), invar(enc, fsm, k)));
}

// ---- traces -------------------------------------------------------------------------------

Trace_ptr Qrx_AbsBmc_create_trace_from_qrx_model(QrxEnc_ptr enc, NodeList_ptr symbols, int k) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  NodeList_ptr vars = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    if (SymbTable_is_symbol_var(st, s)) NodeList_append(vars, s);
  }
  Trace_ptr trace = Trace_create(st, "Quorix CTX", TRACE_TYPE_COUNTEREXAMPLE, vars, false);
  NodeList_destroy(vars);
  return Qrx_AbsBmc_fill_trace_from_qrx_model(enc, k, trace);
}

Trace_ptr Qrx_AbsBmc_fill_trace_from_qrx_model(QrxEnc_ptr enc, int k, Trace_ptr trace) {
  if (k < 0)
    ErrorMgr_internal_error(TesselEnv_errors(enc->environment),
                            "%s:%d:%s: Negative counter-example length not allowed (%d)",
                            ABSBMC_GEN_FILE, __LINE__, __func__, k);
  // State and frozen values at 2i, inputs at the copy 2i+1 leading into
  // step i+1.
  return Qrx_fill_trace_from_qrx_model_strided(enc, 0, 2, 1, k, trace, false);
}

void Qrx_print_preds_value_from_qrx_model(QrxEnc_ptr enc, NodeList_ptr preds, int k) {
  TesselEnv_ptr env = enc->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  StreamMgr_print_output(streams, "\nTrace based on predicates\n");
  if (k < 0) return;
  for (int t = 0; t <= k; t += 2) {
    StreamMgr_print_output(streams, "State %d\n", t);
    for (ListIter_ptr it = NodeList_get_first_iter(preds); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr e = pred_get_expr(NodeList_get_elem_at(preds, it));
      StreamMgr_nprint_output(streams, printer, "%N = %N\n", e,
                              Qrx_model_extract_predicate_value(enc, e, t));
    }
  }
}
