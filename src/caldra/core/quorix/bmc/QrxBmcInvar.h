// SMT bounded model checking of invariants. One entry point chooses among
// seven algorithms: classic one-step induction, Een-Sorensson k-induction,
// falsification (plain or incremental, with a step size), Dual, ZigZag,
// interpolation sequences and McMillan's interpolation fixpoint. Each
// algorithm skips a property that is not Unchecked, rewrites it for the SMT
// encoder, unrolls its scalar machine in time (QrxBmcModel.h), sets status
// and trace on the rewritten property and copies them back at the end.
//
//   // Dual up to bound 10: "-- ... is true", "... is false, a counter-example
//   // of size %d exists" or one "no proof or counter-example" line per bound.
//   Quorix_bmc_check_invar(env, prop, 10, 1, QRX_BMC_INVAR_DUAL, false, false, false,
//                          QRX_BMC_DUMP_NONE, nullptr);
//   Prop_get_status(prop);   // Prop_True, Prop_False or Prop_Unchecked
//
// The algorithms print their verdicts and progress on the output stream;
// the options read are "qrx BMC show trace option" (true when it is not
// registered), counter_examples and verbose_level. The encoders are the
// caller's (one per check, made with qrx_bmc_new_encoder or
// qrx_bmc_new_encoder_ext); the entry points make and destroy them.
#pragma once

#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "tessel/core/node/node.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class NodeList;
typedef NodeList* NodeList_ptr;

// The invariant algorithms (the names the SMT BMC command maps to them).
typedef int QrxBmcInvarAlgorithm;
enum {
  QRX_BMC_INVAR_CLASSIC = 1,       // "classic"
  QRX_BMC_INVAR_EEN_SORENSSON = 2, // "een-sorensson"
  QRX_BMC_INVAR_FALSIFICATION = 3, // "falsification"
  QRX_BMC_INVAR_DUAL = 4,          // "dual"
  QRX_BMC_INVAR_ZIGZAG = 5,        // "zigzag"
  QRX_BMC_INVAR_INTERP_SEQ = 6,    // "interp_seq"
  QRX_BMC_INVAR_INTERPOLANTS = 7,  // "interpolants"
};

// The option of the SMT BMC commands that shows counterexample traces.
#define QRX_BMC_SHOW_TRACE_OPTION "qrx BMC show trace option"

// ---- entry points ------------------------------------------------------------
// Checks the property with the algorithm up to bound k (step: the window
// of falsification, at least 1; no_solve: only generate and dump; extra: the
// extra step of Een-Sorensson; dump_file: a file-name template or null).
// 0 when the check ran (the verdict is in the property), 1 when an error
// stopped it. A code outside 1..7 is our own bug (the unreachable stop).
int Quorix_bmc_check_invar(TesselEnv_ptr env, Prop_ptr prop, int k, int step,
                           QrxBmcInvarAlgorithm algorithm, bool incremental, bool no_solve,
                           bool extra, QrxBmcDumpFormat dump_format, const char* dump_file);
// The properties of the list in order; the first non-zero result at once.
int Quorix_bmc_check_invar_props(TesselEnv_ptr env, NodeList_ptr props, int k, int step,
                                 QrxBmcInvarAlgorithm algorithm, bool incremental, bool no_solve,
                                 bool extra, QrxBmcDumpFormat dump_format, const char* dump_file);
// Dual on two fresh encoders over bdd_enc, for the incremental
// cone-of-influence checker: the final status; with status False and
// counter_examples on, the registered trace in *trace. An error inside is
// reported as "BMC invariant checking failed!" (status 1).
Prop_Status QrxBmc_SolveInvar(TesselEnv_ptr env, Prop_ptr prop, BddEnc_ptr bdd_enc, int k,
                              Trace_ptr* trace);
// One bound t of incremental falsification on an encoder the caller keeps
// between calls (bounds 0, 1, 2, ... in order): the counterexample of size
// t (not registered), or null.
Trace_ptr QrxBmc_SolveInvar_falsification_incremental_step(TesselEnv_ptr env, QrxEnc_ptr enc,
                                                           Prop_ptr prop, int t);

// ---- the algorithms (each returns 0; the interpolation ones 1 when the
// model fails the theory check) ------------------------------------------------------
int QrxBmc_GenSolveInvar(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, bool solve,
                         const char* dump_file, QrxBmcDumpFormat dump_format);
int QrxBmc_GenSolveInvar_EenSorensson(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                                      bool solve, bool extra, const char* dump_file,
                                      QrxBmcDumpFormat dump_format);
int QrxBmc_GenSolveInvar_falsification(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                                       int step, bool solve, const char* dump_file,
                                       QrxBmcDumpFormat dump_format);
int QrxBmc_SolveInvar_falsification_incremental(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                                                int k, int step);
int QrxBmc_SolveInvar_Dual(TesselEnv_ptr env, QrxEnc_ptr base_enc, QrxEnc_ptr step_enc,
                           Prop_ptr prop, int k);
int QrxBmc_SolveInvar_ZigZag(TesselEnv_ptr env, Prop_ptr prop, QrxEnc_ptr enc, int k);
int QrxBmc_SolveInvar_interpolation_sequence(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                                             int k);
int QrxBmc_SolveInvar_interpolants(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k);
// McMillan's method; when the property is proved *invariant (when not null)
// receives an untimed inductive invariant that implies it.
int QrxBmc_SolveInvar_interpolants_proof(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                                         node_ptr* invariant, bool base_check);
// One bounded run of McMillan's method at bound k: 0 no conclusion, 1
// counterexample (its trace, unregistered, in *trace when given), 2 proved
// (the invariant in *invariant).
int qrx_bmc_solve_interpolants_finite_run(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int k,
                                          Trace_ptr* trace, node_ptr* invariant, bool base_check);

// ---- problem builders (P is the flattened invariant) ----------------------------------
node_ptr QrxBmc_Gen_InvarBaseStep(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P);
node_ptr QrxBmc_Gen_InvarInductStep(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P);
node_ptr QrxBmc_Gen_InvarProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P);
// The base, step and (when extra is not null) extra-step problems of bound n.
void QrxBmc_Gen_InvarProblem_EenSorensson(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr P, int n,
                                          node_ptr* base, node_ptr* step, node_ptr* extra);
node_ptr Qrx_Bmc_Gen_InvarProblem_Falsification(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int lo,
                                                int hi);
node_ptr Qrx_Bmc_Gen_InvarProblem_Falsification_incremental(QrxEnc_ptr enc, SexpFsm_ptr fsm,
                                                            node_ptr P, int t);
node_ptr Qrx_Bmc_Gen_unrolling_fragment(QrxEnc_ptr enc, SexpFsm_ptr fsm, int t);
node_ptr Qrx_Bmc_Gen_InvarProblem_Dual_base(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int t);
node_ptr Qrx_Bmc_Gen_InvarProblem_Dual_step(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int t);
node_ptr Qrx_Bmc_Gen_InvarProblem_Zigzag_uniqueness(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P,
                                                    int t);
node_ptr Qrx_Bmc_Gen_InvarProblem_Zigzag_base_init(QrxEnc_ptr enc, SexpFsm_ptr fsm);
node_ptr Qrx_Bmc_Gen_InvarProblem_Zigzag_common(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int t);
