// What SMT SBMC declares and keeps outside the tableau: the record of the
// SBMC variables of one check (the framework's `sbmc_state_vars`, numbered
// by a counter of its own per environment), the symbol layer in which every
// SBMC variable is declared, the naming of fresh variables, the variables
// the formula and the simple-path constraints cover, and the formula that a
// check refutes.
//
//   qrx_sbmc_state_vars* vars = qrx_sbmc_state_vars_create(env);  // id 0, 1, ...
//   node_ptr f = qrx_sbmc_make_boolean_formula(env, prop);         // NNF of !phi & G F J
//   hash_ptr info = nullptr;
//   node_ptr sp = Nil;
//   Qrx_Sbmc_inc_setup_layer(fsm, enc, "LTL translation vars", vars, f, true, 0, false, &sp,
//                            &info);                                // "<id>_#LTL_l", ...
//   qrx_sbmc_find_relevant_vars(env, vars, fsm, f);
//   ...
//   Qrx_Sbmc_inc_shutdown_layer(fsm, enc, "LTL translation vars", &info);
//   qrx_sbmc_state_vars_destroy(vars);
//
// Failures are internal errors of the error manager ("Compassion not
// handled", "Unknown variable type (nor state nor input nor frozen)") or
// its redefinition error for a name already declared.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/bmc/sbmc/sbmcUtils.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/prob/prop/Prop.h"

// The environment key of the counter that numbers SMT SBMC checks.
#define ENV_QRX_SBMC_UNIQUE_ID "eqrxsbmcuid"
// The layer and the base name of the global loop variable.
#define QRX_SBMC_LOOPVAR_LAYER_NAME "QRX SBMC LOOP var"
#define QRX_SBMC_LOOPVAR_BASE_NAME "#QRX_SBMC_LTL_l"

typedef sbmc_state_vars qrx_sbmc_state_vars;
typedef sbmc_node_info qrx_sbmc_node_info;

// The unique identifier: -1 until the first record; a record advances it.
int qrx_sbmc_get_unique_id(TesselEnv_ptr env);
void qrx_sbmc_reset_unique_id(TesselEnv_ptr env);
void qrx_sbmc_increment_unique_id(TesselEnv_ptr env);

// A new record (the identifier advanced): seven empty lists, three null
// variables. Destroying frees the lists, not the variables; null is ignored.
qrx_sbmc_state_vars* qrx_sbmc_state_vars_create(TesselEnv_ptr env);
void qrx_sbmc_state_vars_destroy(qrx_sbmc_state_vars* vars);
// The ten lines of the record on the stream.
void qrx_sbmc_state_vars_print(qrx_sbmc_state_vars* vars, FILE* out);

// The Boolean state variable "<id>_<name>" declared in the layer.
node_ptr qrx_sbmc_add_new_state_variable(TesselEnv_ptr env, SymbLayer_ptr layer, const char* name);
// "<id>_#LTL_t<counter>", the counter then advanced.
node_ptr qrx_sbmc_1_fresh_state_var(TesselEnv_ptr env, SymbLayer_ptr layer, unsigned* counter);
// n fresh variables, in order.
array_t* qrx_sbmc_n_fresh_state_vars(TesselEnv_ptr env, SymbLayer_ptr layer, int n,
                                     unsigned* counter);
// pd + 1 fresh variables for the subformula: depth 0 prepended to pd0,
// depths 1..pd in turn to pdx.
void qrx_sbmc_allocate_trans_vars(TesselEnv_ptr env, qrx_sbmc_node_info* info, SymbLayer_ptr layer,
                                  lsList pd0, lsList pdx, unsigned* counter);

// The negation normal form of NOT phi AND G F J for every propositional
// justice constraint J of the property's scalar machine; the others are
// dropped with the fairness filter's warning; compassion is refused.
node_ptr qrx_sbmc_make_boolean_formula(TesselEnv_ptr env, Prop_ptr prop);
// A new list of the variables the formula depends on (logged at level 5).
lsList qrx_sbmc_find_formula_vars(TesselEnv_ptr env, SymbTable_ptr st, node_ptr formula);
// Fills the formula's state and input variables and the simple-path
// variables (transition, formula state, formula input, each once).
void qrx_sbmc_find_relevant_vars(TesselEnv_ptr env, qrx_sbmc_state_vars* vars, SexpFsm_ptr fsm,
                                 node_ptr formula);

// Creates the layer (shutting the old one down first when *info is not
// null), declares "#LTL_l", "#LTL_LoopExists", "#LTL_ass_SimplePath" and
// "#LTL_LastState", builds the subformula records, adds the layer to
// "Artifacts Class" and commits it to the Boolean and the SMT encodings.
// `ignored` is not read. Returns the records, also stored in *info.
hash_ptr Qrx_Sbmc_inc_setup_layer(SexpFsm_ptr fsm, QrxEnc_ptr enc, const char* layer_name,
                                  qrx_sbmc_state_vars* vars, node_ptr formula,
                                  bool virtual_unrolling, int ignored, bool force_state_vars,
                                  node_ptr* simple_path_var, hash_ptr* info);
// Frees the records (*info becomes null) and removes the layer from the
// encodings, its class and the symbol table; a missing layer is skipped.
void Qrx_Sbmc_inc_shutdown_layer(SexpFsm_ptr fsm, QrxEnc_ptr enc, const char* layer_name,
                                 hash_ptr* info);

// The global loop variable "#QRX_SBMC_LTL_l" in its own layer, committed to
// the Boolean and SMT encodings (a layer made before is removed first).
void qrx_sbmc_add_loop_variable(SexpFsm_ptr fsm, QrxEnc_ptr enc);
void qrx_sbmc_remove_loop_variable(SexpFsm_ptr fsm, QrxEnc_ptr enc);
node_ptr qrx_sbmc_loop_var_name_get(TesselEnv_ptr env);
void qrx_sbmc_loop_var_name_set(TesselEnv_ptr env, node_ptr name);
