// The Boolean expression machine: the scalar machine with INIT, INVAR, TRANS,
// JUSTICE and COMPASSION rewritten over the Boolean encoding of the
// variables (the per-variable and constant parts keep their scalar form).
// INVAR carries the masks of the state variables' valid encodings and TRANS
// those of the input variables.
//
//   BoolSexpFsm_ptr b = BoolSexpFsm_create_from_scalar_fsm(scalar, enc, det_layer);
//   node_ptr init = SexpFsm_get_init(SEXP_FSM(b));   // over Boolean variables and bits
//   BoolSexpFsm_destroy(b);
//
// Variables created while a non-deterministic scalar expression is made
// Boolean are declared in det_layer.
#pragma once

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"

class BoolSexpFsm : public SexpFsm {
public:
  explicit BoolSexpFsm(const SexpFsm& scalar) : SexpFsm(scalar) {}
  Object_ptr copy() const override;

  BddEnc_ptr enc = nullptr;          // borrowed
  SymbLayer_ptr det_layer = nullptr; // borrowed
};
typedef BoolSexpFsm* BoolSexpFsm_ptr;

#define BOOL_SEXP_FSM(x) (static_cast<BoolSexpFsm_ptr>(x))

// Refuses (through the error manager) variables of infinite precision, word
// or integer arrays, and symbol tables with functions.
BoolSexpFsm_ptr BoolSexpFsm_create(FlatHierarchy_ptr hierarchy, Set_t vars, BddEnc_ptr enc,
                                   SymbLayer_ptr det_layer);
// A copy when the machine is already Boolean; else the Boolean machine of
// its hierarchy and variables.
BoolSexpFsm_ptr BoolSexpFsm_create_from_scalar_fsm(SexpFsm_ptr scalar, BddEnc_ptr enc,
                                                   SymbLayer_ptr det_layer);
BoolSexpFsm_ptr BoolSexpFsm_copy(const BoolSexpFsm* self);
void BoolSexpFsm_destroy(BoolSexpFsm_ptr self);
BoolEnc_ptr BoolSexpFsm_get_bool_enc(const BoolSexpFsm* self);
