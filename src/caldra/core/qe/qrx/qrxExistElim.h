// The solver's existential elimination of a set of variables from a
// quantifier-free formula, and the options record of the solver-based
// engine.
//
//   Set_t vars = Set_MakeSingleton(x);
//   node_ptr r = Qe_Qrx_untimed_exist_elim(enc, x_plus_y_gt_0, vars, opts);
//
// A variable is taken at its own time: an ATTIME node at its time, a NEXT
// node at time 1, any other at time 0. The formula is converted back timed
// or untimed as the function's name says.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

enum QeQrxEngine : int { QE_QRX_FM = 0, QE_QRX_LW = 1, QE_QRX_ALLSMT = 2 };

struct QeQrxOpts {
  QeQrxEngine engine;                // "qe.qrx.engine"
  bool toplevel_propagation;         // "qe.qrx.toplevel_propagation_enabled"
  bool boolean_simplifications;      // "qe.qrx.boolean_simplifications_enabled"
  bool remove_redundant_constraints; // "qe.qrx.remove_redundant_constraints_enabled"
};

// The engine must be Fourier-Motzkin or Loos-Weispfenning.
node_ptr Qe_Qrx_untimed_exist_elim(QrxEnc_ptr enc, node_ptr formula, Set_t vars, QeQrxOpts opts);
node_ptr Qe_Qrx_timed_exist_elim(QrxEnc_ptr enc, node_ptr formula, Set_t vars, QeQrxOpts opts);

// The answer of an elimination of the formula, written over the range and
// enumeration variables where it names the bits of their encoding (unless
// the formula names such bits itself).
node_ptr Qe_Qrx_scalar_form(QrxEnc_ptr enc, node_ptr formula, node_ptr answer);
// The same over the global Boolean encoding, for answers made from its
// BDDs.
node_ptr Qe_scalar_form(TesselEnv_ptr env, node_ptr formula, node_ptr answer);
