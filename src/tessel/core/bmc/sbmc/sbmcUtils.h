// What every SBMC engine shares: state indices, the counter that keeps the
// names of SBMC variables of different runs apart, the creation of those
// variables in a symbol layer, the loop variable of the non-incremental
// check, and printing.
//
// State indices: an SBMC unrolling has the times 0..k and two extra states,
// L (the state the loop returns to, index 0) and E (the copy of the last
// state, index 1); time t has index t + 2. The timed variables of the BE
// encoder are addressed by state index.
//
//   sbmc_increment_unique_id(env);                     // once per run
//   node_ptr v = sbmc_add_new_state_variable(env, layer, "#LTL_t0");  // "<id>_#LTL_t0"
//   be_ptr x = BeEnc_name_to_timed(enc, v, sbmc_real_k(t));
//   char* s = sbmc_real_k_string(i);  ... free(s);      // "L", "E" or the time
#pragma once

#include "tessel/core/bmc/sbmc/sbmcStructs.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/sat/SatIncSolver.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/Slist.h"

#include <cstdio>

// The environment entries: the unique-id counter, the loop variable's
// name, and the flags that the loop layer is in place and that a loop
// variable is known.
#define ENV_SBMC_UNIQUE_ID "esbmcuid"
#define ENV_SBMC_LOOP_VAR "esbmclv"
#define ENV_SBMC_LOOP_LAYER_ADDED "esbmclovaad"
#define ENV_SBMC_HAS_LOOP_VAR "esbmchlv"

// The layer and the base name of the non-incremental check's loop variable.
#define SBMC_LOOPVAR_LAYER_NAME "SBMC LOOP var"
#define SBMC_LOOPVAR_BASE_NAME "#SBMC_LTL_l"

// The current id (the stored counter less 2; the counter starts at 1).
int sbmc_get_unique_id(TesselEnv_ptr env);
void sbmc_reset_unique_id(TesselEnv_ptr env);
void sbmc_increment_unique_id(TesselEnv_ptr env);
// The same over the counter kept under another environment key, for the
// SBMC engines over other encodings (each numbers its own runs).
int sbmc_get_unique_id_at(TesselEnv_ptr env, const char* key);
void sbmc_reset_unique_id_at(TesselEnv_ptr env, const char* key);
void sbmc_increment_unique_id_at(TesselEnv_ptr env, const char* key);

// Declares the Boolean state variable "<id>_<name>" in the layer and
// returns its identifier; a name the layer cannot declare is the
// redefinition error.
node_ptr sbmc_add_new_state_variable(TesselEnv_ptr env, SymbLayer_ptr layer, const char* name);
// The same with the given id in place of the current one.
node_ptr sbmc_add_new_state_variable_with_id(TesselEnv_ptr env, SymbLayer_ptr layer,
                                             const char* name, int id);
// A variable named "#LTL_t<n>" with n the counter's value, which is then
// incremented.
node_ptr sbmc_1_fresh_state_var(TesselEnv_ptr env, SymbLayer_ptr layer, unsigned int* counter);
// n such variables, in creation order.
array_t* sbmc_n_fresh_state_vars(TesselEnv_ptr env, SymbLayer_ptr layer, int n,
                                 unsigned int* counter);
// Gives the info d + 1 fresh variables (d its past depth); variable 0 goes
// to the front of pd0_list, variables 1..d in turn to the front of pdx_list.
void sbmc_allocate_trans_vars(TesselEnv_ptr env, sbmc_node_info* info, SymbLayer_ptr layer,
                              lsList pd0_list, lsList pdx_list, unsigned int* counter);

int sbmc_real_k(int k);
unsigned int sbmc_model_k(int k);
int sbmc_L_state();
int sbmc_E_state();
// "L", "E" or the model time of a state index; the caller frees the string.
char* sbmc_real_k_string(unsigned int k_real);

// Adds the layer "SBMC LOOP var" with a fresh loop variable, committed to
// the Boolean, BE and BDD encoders (a layer already there is removed
// first); removes it again.
void sbmc_add_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr be_fsm);
void sbmc_remove_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr be_fsm);
// The loop variable's name, or null when none is known.
node_ptr sbmc_loop_var_name_get(TesselEnv_ptr env);
// Null forgets it.
void sbmc_loop_var_name_set(TesselEnv_ptr env, node_ptr name);

// prefix (when given), the node, suffix (when given).
void sbmc_print_node(TesselEnv_ptr env, FILE* out, const char* prefix, node_ptr node,
                     const char* suffix);
// The nodes of the list separated by ",".
void sbmc_print_node_list(TesselEnv_ptr env, FILE* out, lsList list);
// At verbose level 2 or more, logged (not written to the file):
// "[[f]]^d = var;" for each copy, "<<G f>> = aux;", "<<F f>> = aux;".
void sbmc_print_varmap(TesselEnv_ptr env, FILE* out, node_ptr node, sbmc_node_info* info);
void sbmc_print_Gvarmap(TesselEnv_ptr env, FILE* out, node_ptr aux, node_ptr node);
void sbmc_print_Fvarmap(TesselEnv_ptr env, FILE* out, node_ptr aux, node_ptr node);

// ---- What the SBMC solvers share ----

// The formula SBMC looks for a witness of: the negated property, conjoined
// with G F j for each propositional justice constraint of the property's
// Boolean machine, in negation normal form. Compassion is refused.
node_ptr sbmc_make_boolean_formula(BddEnc_ptr bdd_enc, Prop_ptr prop);
// A new list of the variables (DOT, ATOM, BIT, ARRAY nodes) of a formula.
lsList sbmc_find_formula_vars(TesselEnv_ptr env, node_ptr wff);
// Fills the formula's state and input variables and the simple-path
// variables (transition, then formula state, then formula input variables,
// each once) of the record.
void sbmc_find_relevant_vars(sbmc_state_vars* vars, BeFsm_ptr be_fsm, node_ptr wff);
// The same from the formula's variables as found (a list that it destroys).
void sbmc_sort_relevant_vars(sbmc_state_vars* vars, SymbTable_ptr st, lsList found);

// The incremental solver of one SBMC run with its permanent group and one
// volatile group that constraints go to in turn.
struct sbmc_MS_struct {
  BeEnc_ptr be_enc;
  int current; // 0 the permanent group, 1 the volatile group
  SatIncSolver_ptr solver;
  SatSolverGroup groups[2];
};
typedef sbmc_MS_struct* sbmc_MS;

// Null (after the message) when the solver named by sat_solver is missing.
sbmc_MS sbmc_MS_create(BeEnc_ptr be_enc);
void sbmc_MS_destroy(sbmc_MS ms);
// A new volatile group, made current; its destruction (its clauses become
// permanently inactive), the permanent group current again.
void sbmc_MS_goto_volatile_group(sbmc_MS ms);
void sbmc_MS_goto_permanent_group(sbmc_MS ms);
SatSolverGroup sbmc_MS_create_volatile_group(sbmc_MS ms);
void sbmc_MS_destroy_volatile_group(sbmc_MS ms);
void sbmc_MS_switch_to_permanent_group(sbmc_MS ms);
void sbmc_MS_switch_to_volatile_group(sbmc_MS ms);
// Asserts the circuit (every circuit of the list) in the current group.
void sbmc_MS_force_true(sbmc_MS ms, be_ptr be, Rbc_2CnfAlgorithm cnf_alg);
void sbmc_MS_force_constraint_list(sbmc_MS ms, lsList list, Rbc_2CnfAlgorithm cnf_alg);
SatSolverResult sbmc_MS_solve(sbmc_MS ms);
SatSolverResult sbmc_MS_solve_assume(sbmc_MS ms, Slist_ptr assumptions);
SatIncSolver_ptr sbmc_MS_get_solver(sbmc_MS ms);
Slist_ptr sbmc_MS_get_model(sbmc_MS ms);
Slist_ptr sbmc_MS_get_conflicts(sbmc_MS ms);

// The counterexample of the solver's model for an SBMC unrolling of bound
// k (time t at the encoder's time t + 2): the trace with its loopback, where
// l_var true at time t means that the state of time t - 1 equals that of
// time k. The first also announces, registers and prints it.
Trace_ptr Sbmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr trace_mgr,
                                                   sbmc_MS ms, node_ptr l_var, int k,
                                                   const char* description, NodeList_ptr symbols);
Trace_ptr Sbmc_Utils_generate_cntexample(BeEnc_ptr be_enc, sbmc_MS ms, node_ptr l_var, int k,
                                         const char* description, NodeList_ptr symbols);
// Fills a fresh (one-step) trace.
Trace_ptr Sbmc_Utils_fill_cntexample(BeEnc_ptr be_enc, sbmc_MS ms, node_ptr l_var, int k,
                                     Trace_ptr trace);
