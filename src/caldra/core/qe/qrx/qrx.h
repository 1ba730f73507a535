// Solver-based quantifier elimination: all-SMT projection onto kept
// variables, and the solver's own existential elimination (Fourier-Motzkin
// or Loos-Weispfenning) over linear arithmetic and Booleans.
//
//   QeQrxOpts o = Qe_Qrx_get_opts(TesselEnv_options(env));
//   o.engine = QE_QRX_LW;
//   node_ptr r = Qe_Qrx_quantifier_elimination_extended(o, env, enc, exist_formula);
//
// A formula is timed when it names variables at explicit times (ATTIME);
// otherwise it speaks of the current and next state, and results come back
// over current variables and NEXT nodes. Without an encoding a fresh one is
// made over the global BDD encoding and destroyed; a given encoding keeps
// what was asserted into it. A failed elimination in the solver leaves
// through the error manager with "Quantifier elimination failed: <the
// solver's message>" (status 1).
#pragma once

#include "caldra/core/qe/qrx/qrxExistElim.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

#include <cstdio>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
struct DdNode;
typedef DdNode* bdd_ptr;

// The environment key of the multi-lap timer of the all-SMT cubes.
#define QE_QRX_MTIMER_CUBES "qe_qrx_mtimer_cubes"

#define OPT_QE_QRX_ENGINE "qe.qrx.engine"
#define OPT_QE_QRX_TOPLEVEL_PROPAGATION "qe.qrx.toplevel_propagation_enabled"
#define OPT_QE_QRX_BOOLEAN_SIMPLIFICATIONS "qe.qrx.boolean_simplifications_enabled"
#define OPT_QE_QRX_REMOVE_REDUNDANT "qe.qrx.remove_redundant_constraints_enabled"

// The quantifier-free expression equal to the EXIST formula.
node_ptr Qe_Qrx_quantifier_elimination(QeQrxOpts opts, TesselEnv_ptr env, node_ptr formula);
// The same in the given encoding (null: a fresh one); the all-SMT engine
// leaves the body asserted in a given encoding.
node_ptr Qe_Qrx_quantifier_elimination_extended(QeQrxOpts opts, TesselEnv_ptr env, QrxEnc_ptr enc,
                                                node_ptr formula);
// The projection of the formula onto the kept variables, as a BDD of the
// global BDD encoding (the caller frees it).
bdd_ptr Qe_Qrx_allsmt(QeQrxOpts opts, TesselEnv_ptr env, Set_t keep, node_ptr formula);
// The disjunction of the model cubes over the kept variables of what is
// asserted in the encoding (TRUE or FALSE for an empty kept set).
node_ptr Qe_Qrx_timed_allsmt(QrxEnc_ptr enc, Set_t keep);
node_ptr Qe_Qrx_untimed_allsmt(QrxEnc_ptr enc, Set_t keep);

QeQrxOpts Qe_Qrx_get_opts(OptsHandler_ptr opts);

// {allsmt, false, false, false}.
QeQrxOpts Qe_Qrx_get_default(OptsHandler_ptr opts);
// Prints the timer "qe_qrx_mtimer_cubes".
void Qe_Qrx_print_benchmark(TesselEnv_ptr env, FILE* file);

// Register (unregister) the four qe.qrx options.
void qe_qrx_init_opts(OptsHandler_ptr opts);
void qe_qrx_quit_opts(OptsHandler_ptr opts);
// Create (destroy) the timer "qe_qrx_mtimer_cubes".
void qe_qrx_init_benchmark(TesselEnv_ptr env);
void qe_qrx_quit_benchmark(TesselEnv_ptr env);
