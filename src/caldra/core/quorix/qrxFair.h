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

#include <functional>

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

// The option bounding the skeletons one run by interpolants guesses (0: no
// bound): a run that reaches it answers 2 (undecided). Infinite-state
// machines can have skeletons without end, none of which reaches itself.
#define QRX_FAIR_MAX_SKELETONS "qrx_fair_max_skeletons"
#define QRX_FAIR_DEFAULT_MAX_SKELETONS 20

// The reachability engines.
enum { QRX_FAIR_INTERPOLANTS = 1, QRX_FAIR_FORWARD = 2 };

// Told of each proof of unreachability that a run keeps as an invariant or a
// barrier, with the machine on which it is inductive.
typedef std::function<void(node_ptr proof, SexpFsm_ptr machine)> QrxFairProofHook;

// K: the half-width of a skeleton segment (>= 0); k: the bound of the
// reachability engine.
int QrxFair_GenSolve(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc, int K, int k,
                     int algorithm, const QrxFairProofHook& accepted = nullptr);
// An LTL property checked through a fair path of the product of its machine
// with the tableau of the property's negation: 1 (a violating fair run, the
// property False), 0 (none, True), 2 (undecided, left Unchecked), -1 (an
// engine failed).
int QrxFair_GenSolveLtl(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int algorithm, int K,
                        int k);
