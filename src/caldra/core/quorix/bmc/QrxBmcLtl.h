// SMT bounded model checking of LTL properties (a counterexample of growing
// bound, with no loop, one loopback or any loopback), of SERE properties (a
// witness path the SERE matches) and of the model's fair paths (a reachable
// loop through every justice constraint). Entry points return 0 when the
// check ran (the verdict is in the property's status and trace) and 1 on an
// error or a refused property.
//
//   Quorix_bmc_check_ltl(env, prop, 10, Bmc_Utils_GetAllLoopbacks(), 0, false, false,
//                        QRX_BMC_DUMP_NONE, nullptr);
//   // "-- no counterexample found with bound 0" ... or "-- specification ... is false"
//
// A dump template (see QrxBmcUtils.h) writes each bound's problem in
// SMT-LIB form before it is solved.
#pragma once

#include "caldra/core/quorix/bmc/QrxBmcTableau.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "tessel/core/prob/prop/Prop.h"

// ---- LTL -----------------------------------------------------------------------
// Checks prop up to bound k. loopback as the framework reads it (absolute,
// relative to the bound when negative, or one of the markers); max_span > 0
// prints the theory lemmas after each solver call; finite asks for
// finite-trace semantics.
int Quorix_bmc_check_ltl(TesselEnv_ptr env, Prop_ptr prop, int k, int loopback, int max_span,
                         bool no_solve, bool finite, QrxBmcDumpFormat dump_format,
                         const char* dump_file);
// The same for each property of the list in order; the first non-zero
// result at once.
int Quorix_bmc_check_ltl_props(TesselEnv_ptr env, NodeList_ptr props, int k, int loopback,
                               int max_span, bool no_solve, bool finite,
                               QrxBmcDumpFormat dump_format, const char* dump_file);
// The search over bounds (from 0 or k alone) on the encoder given.
int QrxBmc_GenSolveLtl(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k, int loopback,
                       bool from_zero, bool solve, int max_span, const char* dump_file,
                       QrxBmcDumpFormat dump_format);
// The tableau of f for bound k and loopback l (of the lassos alone when
// asked: QrxBmcTableau.h) and the path from an initial state; the tableau
// alone; the unrolling's step t (Init at 0).
node_ptr Qrx_Bmc_Gen_LtlProblem(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l,
                                bool lassos_only);
node_ptr Qrx_Bmc_Gen_LtlProblem_nopath(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l);
node_ptr Qrx_Bmc_Gen_LtlProblem_unrolling_step(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr ignored,
                                               int t);

// ---- SERE ----------------------------------------------------------------------
int Quorix_bmc_check_sere(TesselEnv_ptr env, Prop_ptr prop, int k, int max_span, bool no_solve,
                          QrxBmcDumpFormat dump_format, const char* dump_file);
int Quorix_bmc_check_sere_props(TesselEnv_ptr env, NodeList_ptr props, int k, int max_span,
                                bool no_solve, QrxBmcDumpFormat dump_format, const char* dump_file);
// The witness search over bounds 0 .. k: 1 when the SERE cannot be encoded.
int QrxBmc_GenSolveSere(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k, bool solve,
                        int max_span, const char* dump_file, QrxBmcDumpFormat dump_format);

// ---- fair paths ------------------------------------------------------------------
// out = a path of k steps from an initial state that loops back to some
// i < k with every justice constraint on the loop.
void QrxBmc_Gen_FP(SexpFsm_ptr fsm, QrxEnc_ptr enc, int k, node_ptr* out);
// The search over lengths 0 .. k on the environment's scalar machine.
int QrxBmc_GenSolveFP(TesselEnv_ptr env, QrxEnc_ptr enc, int k, bool solve, const char* dump_file,
                      QrxBmcDumpFormat dump_format);
// The same for length k alone.
int QrxBmc_GenSolveFPOnePb(TesselEnv_ptr env, QrxEnc_ptr enc, int k, bool solve,
                           const char* dump_file, QrxBmcDumpFormat dump_format);
