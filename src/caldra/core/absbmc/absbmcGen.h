// The formulas of abstract BMC, as timed expressions (e[t], QrxBmcModel.h)
// over the model's scalar machine and an abstraction. Step i of an abstract
// path owns time 2i (the state) and 2i+1 (its abstract copy, equal to the
// state on every predicate and mirror but otherwise free); the transition
// of step i goes from the copy at 2i-1 to the state at 2i. INVAR and TRANS
// at a time carry the code masks of the finite scalar variables, as every
// SMT unrolling does. Also: the problems of the checks without refinement,
// the trace of an abstract path and predicate values along a model.
//
//   node_ptr eq = Qrx_AbsBmc_Gen_EqAbs(abs, 4, 5);        // state 2 ~ its copy
//   node_ptr pb = AbsBmc_GenAbsInvarBmcProblem(enc, fsm, P, 3);
//   Trace_ptr t = Qrx_AbsBmc_create_trace_from_qrx_model(enc, symbols, 3);
#pragma once

#include "caldra/core/absbmc/absbmcAbstraction.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/trace/Trace.h"

// ---- abstraction equalities ------------------------------------------------------
// The predicates of refinements index..count (time not above the count) as
// e[a] IFF e[b], and the mirrors as v[a] = v[b]; true for none.
node_ptr Qrx_AbsBmc_Gen_EqAbs_From_Ref_Count(AbsBmc_Abstraction_ptr abs, int a, int b, int index);
node_ptr Qrx_AbsBmc_Gen_EqAbs(AbsBmc_Abstraction_ptr abs, int a, int b);
node_ptr Qrx_AbsBmc_Gen_EqAbs_From_Pred_Expr(TesselEnv_ptr env, node_ptr e, int a, int b);
node_ptr Qrx_AbsBmc_Gen_EqAbs_From_List(TesselEnv_ptr env, NodeList_ptr exprs, int a, int b);

// ---- concrete equalities -----------------------------------------------------------
// v[a] = v[b] over the machine's state variables.
node_ptr Qrx_AbsBmc_Gen_EqConc(QrxEnc_ptr enc, SexpFsm_ptr fsm, int a, int b);
// EqConc(2i, 2i+1): the copy of step i is the state itself.
node_ptr Qrx_AbsBmc_Gen_SimulationCondition(QrxEnc_ptr enc, SexpFsm_ptr fsm, int i);

// ---- conditions of the refinement loop -----------------------------------------------
// INVAR[2i-1] & TRANS[2i-1] & INVAR[2i].
node_ptr Qrx_AbsBmc_Gen_TransitionConc(QrxEnc_ptr enc, SexpFsm_ptr fsm, int i);
// INVAR[2J+1] & e[2J+1].
node_ptr Qrx_AbsBmc_Gen_TargetCondConc(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int J);
// NOT EqAbs(j, 2i) for i = 1..n and j = 0, 2, .., 2i-2.
node_ptr Qrx_AbsBmc_Gen_SimplePathCondition(AbsBmc_Abstraction_ptr abs, int n);
// EqAbs(2i, 2i+1) & INVAR[2i+1] & e[2i+1].
node_ptr Qrx_AbsBmc_Gen_TargetCondition(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int i,
                                        AbsBmc_Abstraction_ptr abs);
// EqAbs(2i, 2i+1) & INVAR[2i+1] & TRANS[2i+1] & INVAR[2i+2].
node_ptr Qrx_AbsBmc_Gen_TransitionCondition(QrxEnc_ptr enc, SexpFsm_ptr fsm, int i,
                                            AbsBmc_Abstraction_ptr abs);
// INVAR[2i-3] & EqAbs(2i-3, 2i-2) & INVAR[2i-2] & TRANS[2i-2].
node_ptr Qrx_AbsBmc_Gen_EqAbsTrans(QrxEnc_ptr enc, SexpFsm_ptr fsm, int i,
                                   AbsBmc_Abstraction_ptr abs);
// EqAbs(2j, 2j+1) for j = 0..n-1.
node_ptr Qrx_AbsBmc_Gen_NewPredsCondition(AbsBmc_Abstraction_ptr abs, int n);

// ---- problems of the checks without refinement ------------------------------------------
// Each takes the encoding, the machine, an expression and a bound. The
// abstract ones use the machine's declared predicates without mirrors.
typedef node_ptr (*AbsBmcProblemGen)(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k);
// An abstract path of k steps from the initial states into NOT e.
node_ptr AbsBmc_GenAbsInvarBmcProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k);
// An abstract fair lasso of k steps meeting NOT e in a copy; false for k <= 0.
node_ptr AbsBmc_GenAbsInvarBmcLoopProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k);
// An abstractly simple path of k steps from e (the initial condition).
node_ptr AbsBmc_GenAbsKIndFwProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k);
// An abstractly simple path of k steps into e (the negated invariant).
node_ptr AbsBmc_GenAbsKIndBwProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k);
// A concrete path of k steps from the initial states into NOT e.
node_ptr AbsBmc_GenInvarBmcProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k);
// A concretely simple path of k steps from the initial states (e unused).
node_ptr AbsBmc_GenKIndFwProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k);
// A concretely simple path of k steps whose last state satisfies NOT e
// (callers pass the negated invariant).
node_ptr AbsBmc_GenKIndBwProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k);

// ---- traces -------------------------------------------------------------------------------
// A new trace "Quorix CTX" over the variables among the symbols, with steps
// 0..k of the abstract path in the solver's model (the copies not shown).
Trace_ptr Qrx_AbsBmc_create_trace_from_qrx_model(QrxEnc_ptr enc, NodeList_ptr symbols, int k);
Trace_ptr Qrx_AbsBmc_fill_trace_from_qrx_model(QrxEnc_ptr enc, int k, Trace_ptr trace);
// The values of the predicate records at the even times up to k.
void Qrx_print_preds_value_from_qrx_model(QrxEnc_ptr enc, NodeList_ptr preds, int k);
