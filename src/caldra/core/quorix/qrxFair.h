// FAIR: whether a machine has a fair path (an infinite path from an initial
// state meeting every justice condition infinitely often), by guessing
// skeletons with an SMT query and confirming them by reachability.
//
//   int r = QrxFair_GenSolve(env, fsm, Qrx_get_qrx_encoding(env), 1, 10,
//                            QRX_FAIR_INTERPOLANTS);
//   // 1 a fair path exists, 0 none, 2 undecided, -1 an engine failed
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/prob/prop/Prop.h"

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

// The reachability engines.
enum { QRX_FAIR_INTERPOLANTS = 1, QRX_FAIR_FORWARD = 2 };

// K: the half-width of a skeleton segment (>= 0); k: the bound of the
// reachability engine.
int QrxFair_GenSolve(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc, int K, int k,
                     int algorithm);
// An LTL property checked through a fair path of its tableau's product.
int QrxFair_GenSolveLtl(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int algorithm, int K,
                        int k);
