// The proof obligation of one node of a proof graph and its check. The
// objective Phi (G of an invariant's formula) is to hold on the model under
// the node's assumptions: the zero-delay ones that do not lead back to the
// objective (Gamma) constrain the machine; the unit-delay ones and the
// zero-delay ones in a loop with it (Delta, of which Theta is the looping
// part) enter the formula:
//   Theta and Delta TRUE:  Phi
//   Theta TRUE:            !(Delta U !phi)          (phi: the operand of G)
//   otherwise:             !(Delta U (Theta & !phi))
// The machine is the model's cone of influence of Phi at a depth that starts
// at 0 and grows by one at each counterexample that is not a run of the
// whole model, in product with the machine of Gamma's constraints (initial,
// invariant, transition, fairness; the tableau of Gamma's temporal
// remainder joins it too).
//
//   CrmcData_ptr d = CrmcData_create(env, prop, graph);   // logs the sub-goal
//   if (CrmcData_get_status(d) == 0) {
//     CrmcData_set_bdd_enc(d, bdd_enc);
//     Crmc_check_node(d, CRMC_TECHNIQUE_BDD);   // prop: True, False (+ trace) or Unchecked
//   }
//   CrmcData_destroy(d);                        // its layers leave the encoders
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct node;
typedef node* node_ptr;
class Prop;
typedef Prop* Prop_ptr;
class ProofGraph;
typedef ProofGraph* ProofGraph_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BeEnc;
typedef BeEnc* BeEnc_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
struct BeFsm;
typedef BeFsm* BeFsm_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;

class CrmcData;
typedef CrmcData* CrmcData_ptr;

enum { CRMC_TECHNIQUE_BDD = 0, CRMC_TECHNIQUE_BMC = 1, CRMC_TECHNIQUE_SMT = 2 };

// Status codes: 0 generated; -1 neither LTL nor invariant; -2 already True or
// False; -3 no name; -4 not a node of the graph; -5 an assumption; -6 an LTL
// objective without a top-level G that assumes a property in a loop with it
// (its obligation is not defined).
enum {
  CRMC_GENERATED = 0,
  CRMC_NOT_LTL_OR_INVAR = -1,
  CRMC_ALREADY_DECIDED = -2,
  CRMC_NO_NAME = -3,
  CRMC_NOT_A_NODE = -4,
  CRMC_ASSUMPTION = -5,
  CRMC_UNDEFINED = -6,
};

CrmcData_ptr CrmcData_create(TesselEnv_ptr env, Prop_ptr prop, ProofGraph_ptr graph);
void CrmcData_destroy(CrmcData_ptr data);

TesselEnv_ptr CrmcData_get_environment(const CrmcData* data);
Prop_ptr CrmcData_get_prop(const CrmcData* data);
node_ptr CrmcData_get_Phi(const CrmcData* data);
node_ptr CrmcData_get_Gamma(const CrmcData* data);
node_ptr CrmcData_get_Delta(const CrmcData* data);
node_ptr CrmcData_get_Theta(const CrmcData* data);
node_ptr CrmcData_get_problem_expression(const CrmcData* data);
int CrmcData_get_status(const CrmcData* data);
int CrmcData_get_coi_depth(const CrmcData* data);
bool CrmcData_get_coi_fp_reached(const CrmcData* data);
int CrmcData_get_bmc_bound(const CrmcData* data);
BddEnc_ptr CrmcData_get_bdd_enc(const CrmcData* data);
void CrmcData_set_bmc_bound(CrmcData_ptr data, int bound);
void CrmcData_set_bdd_enc(CrmcData_ptr data, BddEnc_ptr enc);
void CrmcData_set_be_enc(CrmcData_ptr data, BeEnc_ptr enc);
bool CrmcData_is_assumption(const CrmcData* data);

void CrmcData_create_sexp_fsm_for_problem(CrmcData_ptr data);
SexpFsm_ptr CrmcData_get_sexp_fsm_for_problem(CrmcData_ptr data);
void CrmcData_create_be_fsm_for_problem(CrmcData_ptr data);
BeFsm_ptr CrmcData_get_be_fsm_for_problem(CrmcData_ptr data);
BoolSexpFsm_ptr CrmcData_get_bool_fsm_for_problem(CrmcData_ptr data);
void CrmcData_create_bdd_fsm_for_problem(CrmcData_ptr data);
BddFsm_ptr CrmcData_get_bdd_fsm_for_problem(CrmcData_ptr data);
// One step deeper, unless the cone is at its fixpoint; the machines are made
// again on the next request.
void CrmcData_increment_coi_depth(CrmcData_ptr data);
// The sub-goal as a model with one LTL specification.
void CrmcData_print_smv_model_for_problem(CrmcData_ptr data, FILE* out);

// Checks the sub-goal with the technique; the node's property ends True,
// False (with the counterexample's number when one was built) or Unchecked.
void Crmc_check_node(CrmcData_ptr data, int technique);
