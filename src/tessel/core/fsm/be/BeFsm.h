// The BE machine: the model as untimed Boolean expressions of the circuit
// layer over the variables of a Boolean-expression encoder, what bounded
// model checking unrolls in time.
//
//   BeFsm_ptr m = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
//   be_ptr t3 = BeEnc_untimed_expr_to_timed(be_enc, BeFsm_get_trans(m), 3);
//   BeFsm_destroy(m);
//
// The expressions belong to the encoder's BE manager, not to the machine; a
// copy shares them and the fairness list with the machine it was copied
// from, and destroying a machine frees its record only.
#pragma once

#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"

struct BeFsm {
  BeEnc_ptr be_enc; // borrowed
  be_ptr init;
  be_ptr invar;
  be_ptr trans;
  node_ptr fairness_list; // CONS list of be_ptr, one per justice condition
};
typedef BeFsm* BeFsm_ptr;

// The machine of a Boolean expression machine: INIT, INVAR and TRANS
// converted, and the justice conditions without temporal operators (the
// others are dropped with a warning); compassion is not used.
BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc_ptr be_enc, BoolSexpFsm_ptr bfsm);
// Stores the parts as they are.
BeFsm_ptr BeFsm_create(BeEnc_ptr be_enc, be_ptr init, be_ptr invar, be_ptr trans,
                       node_ptr fairness_list);
BeFsm_ptr BeFsm_copy(const BeFsm* self);
void BeFsm_destroy(BeFsm_ptr self);

BeEnc_ptr BeFsm_get_be_encoding(const BeFsm* self);
be_ptr BeFsm_get_init(const BeFsm* self);
be_ptr BeFsm_get_invar(const BeFsm* self);
be_ptr BeFsm_get_trans(const BeFsm* self);
node_ptr BeFsm_get_fairness_list(const BeFsm* self);

// The other machine's fairness conditions go in front of this machine's (in
// reverse order); INIT, INVAR and TRANS become the conjunctions of both.
void BeFsm_apply_synchronous_product(BeFsm_ptr self, const BeFsm* other);

// A new list (fresh cells) of the fairness conditions that the logic
// recogniser finds propositional, in list order. At verbose level above 0
// the 0-based indexes of the dropped ones are logged with a warning.
node_ptr Bmc_CheckFairnessListForPropositionalFormulae(TesselEnv_ptr env, node_ptr list);
