// The LTL-to-invariant converter: the safety pre-check over the negation
// normal form, the tableau of the (negated) formula in its own layer, the
// invariant property over the product of tableau and property machines, and
// the release of the layer from every encoder it was committed to. The
// tableau comes from the framework's translators (ltl2smv.h).
#include "caldra/core/ltl2invar/Ltl2Invar.h"

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/w2w.h"

#include <vector>

namespace {

// Whether the formula, in negation normal form, holds no until and no
// eventually: only then is its negation's tableau a safety automaton.
// Leaves and symbols are not entered.
bool is_safety_nnf(node_ptr f) {
  std::vector<node_ptr> todo{f};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_leaf(n) || Node_is_symbol(n)) continue;
    const int type = node_get_type(n);
    if (type == UNTIL || type == OP_FUTURE) return false;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return true;
}

BaseEnc_ptr bool_enc_of(QrxEnc_ptr enc) {
  return BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
}

// Takes the held tableau layer out of the SMT, BDD and Boolean encoders, the
// artifacts class and the symbol table.
void release_layer(Ltl2Invar_ptr self) {
  if (self->tableau_layer == nullptr) return;
  const char* name = SymbLayer_get_name(self->tableau_layer);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->enc));
  for (BaseEnc_ptr e :
       {BASE_ENC(self->enc), BASE_ENC(QrxEnc_get_bdd_enc(self->enc)), bool_enc_of(self->enc)})
    if (BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
  if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(st, name, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, name, ARTIFACTS_LAYERS_CLASS);
  SymbTable_remove_layer(st, self->tableau_layer);
  self->tableau_layer = nullptr;
}

} // namespace

// ---- Life ------------------------------------------------------------------

Ltl2Invar::Ltl2Invar(TesselEnv_ptr env, QrxEnc_ptr enc_, Prop_ptr prop, unsigned char safety_,
                     unsigned char negate_)
    : EnvObject(env) {
  ltl2invar_init(this, env, enc_, prop, safety_, negate_);
}

Ltl2Invar::~Ltl2Invar() {
  ltl2invar_deinit(this);
}

void Ltl2Invar::finalize(void*) {
  delete this;
}

void ltl2invar_init(Ltl2Invar_ptr self, TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                    unsigned char safety, unsigned char negate) {
  self->environment = env;
  self->enc = enc;
  self->owns_enc = false;
  self->tableau_layer = nullptr;
  self->safety = safety;
  self->negate = negate;
  self->ltl_prop = prop;
  self->invar_prop = nullptr;
}

void ltl2invar_deinit(Ltl2Invar_ptr self) {
  release_layer(self);
  if (self->owns_enc && self->enc != nullptr) QrxEnc_destroy(self->enc);
  self->enc = nullptr;
  self->owns_enc = false;
  if (self->invar_prop != nullptr) Prop_destroy(self->invar_prop);
  self->invar_prop = nullptr;
  self->ltl_prop = nullptr;
}

Ltl2Invar_ptr Ltl2Invar_create(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                               unsigned char safety, unsigned char negate) {
  return new Ltl2Invar(env, enc, prop, safety, negate);
}

void Ltl2Invar_destroy(Ltl2Invar_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void Ltl2Invar_generate_inner_menc(Ltl2Invar_ptr self, BddEnc_ptr bdd_enc) {
  if (self->owns_enc && self->enc != nullptr) QrxEnc_destroy(self->enc);
  self->enc = QrxEnc_create(bdd_enc, false);
  self->owns_enc = true;
}

// ---- Conversion ------------------------------------------------------------

Prop_ptr Ltl2Invar_ltl2invar(Ltl2Invar_ptr self) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  QrxEnc_ptr enc = self->enc;
  BaseEnc_ptr bool_enc = bool_enc_of(enc);
  BddEnc_ptr bdd_enc = QrxEnc_get_bdd_enc(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));

  node_ptr formula = Prop_get_flattened_expr(self->ltl_prop, st);
  // Refused before anything is made: the converter stays as it was.
  if (self->safety == 1 && !is_safety_nnf(Wff2Nnf(env, formula))) return self->ltl_prop;

  // The layer of an earlier conversion goes first: the new one has its name.
  release_layer(self);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  SymbLayer_ptr layer =
      SymbTable_create_layer(st, LTL2INVAR_TABLEAU_LAYER_NAME, SYMB_LAYER_POS_DEFAULT);
  self->tableau_layer = layer;
  if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_add_to_class(st, LTL2INVAR_TABLEAU_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);

  if (self->negate == 1) formula = ExprMgr_not(exprs, formula);
  Ltl_spec_to_hierarchy(env, formula, Nil, self->safety != 0 ? safetyltl2smv : ltlf2smv, layer, fh);
  // A formula that is the constant TRUE has no tableau: every path reaches
  // its end, so the invariant is violated at once.
  node_ptr specs = FlatHierarchy_get_invarspec(fh);
  node_ptr invar = specs != Nil ? car(specs) : ExprMgr_false(exprs);
  // An entry is the specification node over the formula in its context.
  while (invar != Nil && (node_get_type(invar) == INVARSPEC || node_get_type(invar) == CONS))
    invar = car(invar);
  FlatHierarchy_set_invarspec(fh, Nil);

  BaseEnc_commit_layer(bool_enc, LTL2INVAR_TABLEAU_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), LTL2INVAR_TABLEAU_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(enc), LTL2INVAR_TABLEAU_LAYER_NAME);

  if (self->invar_prop != nullptr) Prop_destroy(self->invar_prop);
  self->invar_prop = Prop_create_partial(env, invar, Prop_Invar);

  SexpFsm_ptr fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  SexpFsm_apply_synchronous_product(fsm, Prop_get_scalar_sexp_fsm(self->ltl_prop));
  FlatHierarchy_destroy(fh);
  Prop_set_scalar_sexp_fsm(self->invar_prop, fsm);
  if (Prop_get_bool_sexp_fsm(self->ltl_prop) != nullptr) {
    BoolSexpFsm_ptr bool_fsm = BoolSexpFsm_create_from_scalar_fsm(fsm, bdd_enc, layer);
    Prop_set_bool_sexp_fsm(self->invar_prop, bool_fsm);
    BoolSexpFsm_destroy(bool_fsm);
  }
  SexpFsm_destroy(fsm);
  return self->invar_prop;
}

void Ltl2Invar_update_original_property(Ltl2Invar_ptr self) {
  Prop_set_status(self->ltl_prop, Prop_get_status(self->invar_prop));
  Prop_set_trace(self->ltl_prop, Prop_get_trace(self->invar_prop));
}
