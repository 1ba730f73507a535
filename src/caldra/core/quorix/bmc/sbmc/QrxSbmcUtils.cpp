// The SBMC variables of SMT checks: the per-environment counter that keeps
// the names of different checks apart, the record, fresh variables, the
// layer "LTL translation vars" and its tear-down, the formula to refute and
// the variables it covers, and the global loop variable.
#include "caldra/core/quorix/bmc/sbmc/QrxSbmcUtils.h"

#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/bmc/sbmc/QrxSbmcTableauInc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>

namespace {

// Names this source in the compassion error below.
constexpr const char* kSource = "caldra/core/quorix/bmc/sbmc/QrxSbmcUtils.cpp";
// Key of the loop variable's node. Whether that entry may be read is a separate flag, kHasLoopVar,
// and whether the variable's layer is in place is a third entry, kLoopLayerAdded.
constexpr const char* kLoopVar = "eqrxsbmclv";
constexpr const char* kLoopLayerAdded = "eqrxsbmclovaad";
constexpr const char* kHasLoopVar = "eqrxsbmchlv";

// The Boolean encoding that the SMT encoder works over; a layer is committed to both.
BaseEnc_ptr bool_enc_of(QrxEnc_ptr enc) {
  return BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
}

// Removes the layer from the encoder when it is committed there.
void remove_if_committed(BaseEnc_ptr enc, const char* layer_name) {
  // The test lets shutdown run on a layer that reached only some of the encodings.
  if (BaseEnc_layer_occurs(enc, layer_name)) BaseEnc_remove_layer(enc, layer_name);
}

} // namespace

int qrx_sbmc_get_unique_id(TesselEnv_ptr env) {
  return sbmc_get_unique_id_at(env, ENV_QRX_SBMC_UNIQUE_ID);
}

// Starts the numbering over, so names can repeat; variables of an earlier check that are still
// declared would then meet the redefinition error.
void qrx_sbmc_reset_unique_id(TesselEnv_ptr env) {
  sbmc_reset_unique_id_at(env, ENV_QRX_SBMC_UNIQUE_ID);
}

void qrx_sbmc_increment_unique_id(TesselEnv_ptr env) {
  sbmc_increment_unique_id_at(env, ENV_QRX_SBMC_UNIQUE_ID);
}

// The identifier advances before anything is declared, so the variables declared next carry the
// number of this record: the first check gets "0_#LTL_l", the next one "1_#LTL_l".
qrx_sbmc_state_vars* qrx_sbmc_state_vars_create(TesselEnv_ptr env) {
  qrx_sbmc_increment_unique_id(env);
  return sbmc_state_vars_alloc(env);
}

void qrx_sbmc_state_vars_destroy(qrx_sbmc_state_vars* vars) {
  if (vars != nullptr) sbmc_state_vars_destroy(vars);
}

void qrx_sbmc_state_vars_print(qrx_sbmc_state_vars* vars, FILE* out) {
  sbmc_state_vars_print(vars, out);
}

// The identifier is read at the moment of the call, not from a record, so advancing it in the
// middle of a check changes the prefix of the variables that follow.
node_ptr qrx_sbmc_add_new_state_variable(TesselEnv_ptr env, SymbLayer_ptr layer, const char* name) {
  return sbmc_add_new_state_variable_with_id(env, layer, name, qrx_sbmc_get_unique_id(env));
}

// The caller owns the counter and must carry it through the whole check: under one identifier, a
// repeated value would give a repeated name. With identifier 0 and counter 4 it declares
// "0_#LTL_t4" and leaves 5.
node_ptr qrx_sbmc_1_fresh_state_var(TesselEnv_ptr env, SymbLayer_ptr layer, unsigned* counter) {
  const std::string name = "#LTL_t" + std::to_string(*counter);
  ++*counter;
  return qrx_sbmc_add_new_state_variable(env, layer, name.c_str());
}

array_t* qrx_sbmc_n_fresh_state_vars(TesselEnv_ptr env, SymbLayer_ptr layer, int n,
                                     unsigned* counter) {
  array_t* vars = array_alloc(node_ptr, n);
  for (int i = 0; i < n; ++i)
    array_insert(node_ptr, vars, i, qrx_sbmc_1_fresh_state_var(env, layer, counter));
  return vars;
}

// The array index is the past depth, and the array is handed over to the record. With past depth 2
// and counter 4 the variables are t4, t5 and t6: t4 goes to the front of pd0, and pdx then begins
// t6, t5.
void qrx_sbmc_allocate_trans_vars(TesselEnv_ptr env, qrx_sbmc_node_info* info, SymbLayer_ptr layer,
                                  lsList pd0, lsList pdx, unsigned* counter) {
  const int d = sbmc_node_info_get_past_depth(info);
  array_t* vars = qrx_sbmc_n_fresh_state_vars(env, layer, d + 1, counter);
  sbmc_node_info_set_past_trans_vars(info, vars);
  lsNewBegin(pd0, array_fetch(node_ptr, vars, 0), nullptr);
  for (int i = 1; i <= d; ++i)
    lsNewBegin(pdx, array_fetch(node_ptr, vars, i), nullptr);
}

// A model of the result is a counterexample to the property. For the property G p with justice q,
// the formula is !(G p) & G F q, which normalises to F !p & G F q.
node_ptr qrx_sbmc_make_boolean_formula(TesselEnv_ptr env, Prop_ptr prop) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr f = ExprMgr_not(em, Prop_get_flattened_expr(prop, st));
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  // With no justice left the formula is just the negated property.
  for (node_ptr it = justice; it != Nil; it = cdr(it))
    f = ExprMgr_and(em, f,
                    NodeMgr_find_node(nodes, OP_GLOBAL,
                                      NodeMgr_find_node(nodes, OP_FUTURE, car(it), Nil), Nil));
  // Drops the cells of the filtered list; the constraints themselves live on inside f.
  free_list(nodes, justice);
  // Leaving compassion out would weaken the formula and admit counterexamples that are not fair,
  // so the check stops instead.
  if (SexpFsm_get_compassion(fsm) != Nil)
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d: Compassion not handled", kSource,
                            __LINE__);
  // Normalised last, over the whole conjunction, because the tableau rules take only formulas in
  // negation normal form.
  return qrx_bmc_make_nnf(st, f);
}

// The variables come from a set, so each occurs once. They are copied into the list before the set
// is released.
lsList qrx_sbmc_find_formula_vars(TesselEnv_ptr env, SymbTable_ptr st, node_ptr formula) {
  if (opt_verbose_level_ge(TesselEnv_options(env), 5))
    Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "Finding vars occurring in %N\n",
                formula);
  Set_t deps = Formula_GetDependencies(st, formula, Nil);
  lsList result = lsCreate();
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    lsNewEnd(result, static_cast<node_ptr>(Set_GetMember(deps, it)), LS_NH);
  Set_ReleaseSet(deps);
  return result;
}

// Run it after the layer is set up: the simple-path variables take in the translation variables,
// which exist only from then on.
void qrx_sbmc_find_relevant_vars(TesselEnv_ptr env, qrx_sbmc_state_vars* vars, SexpFsm_ptr fsm,
                                 node_ptr formula) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  sbmc_sort_relevant_vars(vars, st, qrx_sbmc_find_formula_vars(env, st, formula));
}

// The order matters: all variables are declared, those of the subformula records included, before
// the layer is committed, so the encodings receive a complete layer. *info has to be null or hold
// live records on entry, because a value that is not null triggers a shutdown of the old layer,
// whose name is about to be used again.
hash_ptr Qrx_Sbmc_inc_setup_layer(SexpFsm_ptr fsm, QrxEnc_ptr enc, const char* layer_name,
                                  qrx_sbmc_state_vars* vars, node_ptr formula,
                                  bool virtual_unrolling, int, bool force_state_vars,
                                  node_ptr* simple_path_var, hash_ptr* info) {
  TesselEnv_ptr env = vars->env;
  if (*info != nullptr) Qrx_Sbmc_inc_shutdown_layer(fsm, enc, layer_name, info);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  SymbLayer_ptr layer = SymbTable_create_layer(st, layer_name, SYMB_LAYER_POS_DEFAULT);
  vars->l_var = qrx_sbmc_add_new_state_variable(env, layer, "#LTL_l");
  vars->LoopExists_var = qrx_sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists");
  *simple_path_var = qrx_sbmc_add_new_state_variable(env, layer, "#LTL_ass_SimplePath");
  vars->LastState_var = qrx_sbmc_add_new_state_variable(env, layer, "#LTL_LastState");
  *info = qrx_sbmc_init_LTL_info(env, layer, formula, vars->translation_vars_pd0,
                                 vars->translation_vars_pdx, vars->translation_vars_aux,
                                 force_state_vars, virtual_unrolling);
  SymbTable_layer_add_to_class(st, layer_name, ARTIFACTS_LAYERS_CLASS);
  // The Boolean encoding comes first, since the SMT encoding is built over it; shutdown removes
  // the layer in the opposite order.
  BaseEnc_commit_layer(bool_enc_of(enc), layer_name);
  BaseEnc_commit_layer(BASE_ENC(enc), layer_name);
  return *info;
}

// Undoes the setup from the outside in: records, encodings, class, symbol table. The layer leaves
// the symbol table last because the steps before it still refer to it by name.
void Qrx_Sbmc_inc_shutdown_layer(SexpFsm_ptr fsm, QrxEnc_ptr enc, const char* layer_name,
                                 hash_ptr* info) {
  if (*info != nullptr) sbmc_node_info_assoc_free(info);
  *info = nullptr;
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  // Makes a second call harmless, as well as one made before any layer existed.
  if (layer == nullptr) return;
  remove_if_committed(BASE_ENC(enc), layer_name);
  // Setup does not commit to the BDD encoding; this covers a layer that was committed there in the
  // meantime.
  remove_if_committed(BASE_ENC(QrxEnc_get_bdd_enc(enc)), layer_name);
  remove_if_committed(bool_enc_of(enc), layer_name);
  if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, layer_name, ARTIFACTS_LAYERS_CLASS);
  SymbTable_remove_layer(st, layer);
}

// Uses up an identifier of its own, so a check that follows gets the next number: if this variable
// is number 0, the next record is 1.
void qrx_sbmc_add_loop_variable(SexpFsm_ptr fsm, QrxEnc_ptr enc) {
  TesselEnv_ptr env = enc->environment;
  // Without this the layer name would still be taken when it is created again below.
  if (TesselEnv_get_flag(env, kLoopLayerAdded)) qrx_sbmc_remove_loop_variable(fsm, enc);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  SymbLayer_ptr layer =
      SymbTable_create_layer(st, QRX_SBMC_LOOPVAR_LAYER_NAME, SYMB_LAYER_POS_DEFAULT);
  qrx_sbmc_increment_unique_id(env);
  qrx_sbmc_loop_var_name_set(
      env, qrx_sbmc_add_new_state_variable(env, layer, QRX_SBMC_LOOPVAR_BASE_NAME));
  SymbTable_layer_add_to_class(st, QRX_SBMC_LOOPVAR_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
  BaseEnc_commit_layer(bool_enc_of(enc), QRX_SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(enc), QRX_SBMC_LOOPVAR_LAYER_NAME);
  TesselEnv_set_flag(env, kLoopLayerAdded, true);
}

void qrx_sbmc_remove_loop_variable(SexpFsm_ptr fsm, QrxEnc_ptr enc) {
  TesselEnv_ptr env = enc->environment;
  // The layer leaves the symbol table too, so that it can be made again.
  hash_ptr none = nullptr;
  // This layer has no subformula records, so a null table is passed and only the layer is taken
  // down.
  Qrx_Sbmc_inc_shutdown_layer(fsm, enc, QRX_SBMC_LOOPVAR_LAYER_NAME, &none);
  qrx_sbmc_loop_var_name_set(env, Nil);
  TesselEnv_set_flag(env, kLoopLayerAdded, false);
}

node_ptr qrx_sbmc_loop_var_name_get(TesselEnv_ptr env) {
  // The flag is asked first so that the value is not looked up before a name was stored or after
  // it was cleared.
  if (!TesselEnv_get_flag(env, kHasLoopVar)) return Nil;
  return static_cast<node_ptr>(TesselEnv_get_value(env, kLoopVar));
}

// Setting Nil clears the name: the entry is replaced and the flag drops, so the getter returns Nil
// again.
void qrx_sbmc_loop_var_name_set(TesselEnv_ptr env, node_ptr name) {
  TesselEnv_set_or_replace_value(env, kLoopVar, name);
  TesselEnv_set_flag(env, kHasLoopVar, name != Nil);
}
