// The SMT property rewriter: the rewriting over the scalar machine, the
// commit of the monitor layer to the SMT encodings and its removal.
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"

#include <string>

namespace {

// Rewrites an LTL or invariant property so that monitor variables carry what the SMT encoder
// cannot unroll. rewrite() lets the base class build the monitor layer, commits it to the Boolean,
// BDD and SMT encodings in that order, and joins the monitor to the property's scalar machine; a
// property that needs no monitor is only copied. The result stays in rewritten, so a second call
// returns it without new work. Teardown runs the other way: the destructor takes the layer out of
// the encodings, then QrxPropRewriter_destroy drops it from the symbol table.
bool verbose_at_least(TesselEnv_ptr env, int level) {
  return opt_verbose_level_ge(OptsHandler_get_instance(env), level);
}

void log_property(TesselEnv_ptr env, const char* what, Prop_ptr prop) {
  if (!verbose_at_least(env, 3)) return;
  Logger_ptr logger = TesselEnv_logger(env);
  Logger_log(logger, "%s: ", "qrx_prop_rewriter_rewrite");
  Logger_nlog(logger, TesselEnv_wff_printer(env), "%s\n%N\n", what, Prop_get_expr(prop));
}

// Kind 1 answers true without looking at the property. Both rewrite() and QrxPropRewriter_destroy
// ask this, so the two must keep using the same test.
bool needs_layer(const QrxPropRewriter* self) {
  return self->kind == 1 || Prop_needs_rewriting(self->symb_table, self->original);
}

// A null encoding, or one that never got the layer, is passed over, so teardown also works after a
// rewrite that stopped between two commits.
void remove_layer_from(BaseEnc_ptr enc, const char* name) {
  if (enc != nullptr && BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
}

BaseEnc_ptr bool_enc_of(BoolEncClient_ptr client) {
  return BASE_ENC(BoolEncClient_get_bool_enc(client));
}

// At verbose level 5, the flat machine of the model and monitor layers.
void write_machine(QrxPropRewriter_ptr self) {
  if (!verbose_at_least(self->environment, 5)) return;
  SymbTable_ptr st = self->symb_table;
  array_t* names = array_alloc(const char*, 0);
  if (SymbTable_has_layer(st, "model")) array_insert_last(const char*, names, "model");
  if (self->layer != nullptr)
    array_insert_last(const char*, names, SymbLayer_get_name(self->layer));
  // Without a scalar machine on the rewritten property, the monitor's own hierarchy is written
  // instead.
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(self->rewritten);
  Compile_WriteFlattenFsm(self->environment, Logger_get_stream(TesselEnv_logger(self->environment)),
                          st, names, "MODULE main",
                          fsm != nullptr ? SexpFsm_get_hierarchy(fsm) : self->flat_hierarchy, true);
  array_free(names);
}

} // namespace

QrxPropRewriter::QrxPropRewriter(TesselEnv_ptr env, Prop_ptr prop, int method_, int kind_,
                                 QrxEnc_ptr enc_, QrxEnc_ptr enc2_)
    : Prop_Rewriter(env, prop, method_, kind_, FSM_TYPE_SEXP, QrxEnc_get_bdd_enc(enc_), nullptr) {
  qrx_prop_rewriter_init(this, enc_, enc2_);
}

QrxPropRewriter::~QrxPropRewriter() {
  qrx_prop_rewriter_deinit(this);
}

void qrx_prop_rewriter_init(QrxPropRewriter_ptr self, QrxEnc_ptr enc, QrxEnc_ptr enc2) {
  self->qrx_enc = enc;
  self->qrx_enc2 = enc2;
}

void qrx_prop_rewriter_deinit(QrxPropRewriter_ptr self) {
  // With no layer there is nothing to take out, and only the two encoding pointers are cleared.
  const char* name = self->layer != nullptr ? SymbLayer_get_name(self->layer) : nullptr;
  if (name != nullptr) {
    // The SMT encodings lose the layer before the Boolean one does: QrxEnc::remove_layer asks the
    // Boolean encoding for the bits of the layer's variables.
    remove_layer_from(BASE_ENC(self->qrx_enc), name);
    if (self->qrx_enc2 != nullptr) remove_layer_from(BASE_ENC(self->qrx_enc2), name);
    remove_layer_from(BASE_ENC(self->enc), name);
    remove_layer_from(bool_enc_of(BOOL_ENC_CLIENT(self->qrx_enc)), name);
    remove_layer_from(bool_enc_of(BOOL_ENC_CLIENT(self->enc)), name);
  }
  self->qrx_enc = nullptr;
  self->qrx_enc2 = nullptr;
}

QrxPropRewriter_ptr QrxPropRewriter_create(TesselEnv_ptr env, Prop_ptr prop, int method, int kind,
                                           QrxEnc_ptr enc, QrxEnc_ptr enc2) {
  return new QrxPropRewriter(env, prop, method, kind, enc, enc2);
}

void QrxPropRewriter_destroy(QrxPropRewriter_ptr self) {
  if (self->layer == nullptr) {
    delete self;
    return;
  }
  // The name, the table and the answer of needs_layer are taken before the delete, because self
  // cannot be read after it.
  const std::string name =
      SymbLayer_get_name(self->layer) != nullptr ? SymbLayer_get_name(self->layer) : "";
  SymbTable_ptr st = self->symb_table;
  const bool made = needs_layer(self);
  delete self;
  // The table is asked by name again, so a layer that has already left it is not removed a second
  // time.
  if (made && !name.empty() && SymbTable_has_layer(st, name.c_str()))
    SymbTable_remove_layer(st, SymbTable_get_layer(st, name.c_str()));
}

Prop_ptr QrxPropRewriter::rewrite() {
  if (rewritten != nullptr) return rewritten;
  TesselEnv_ptr env = environment;
  log_property(env, "Input property", original);
  const Prop_Type type = Prop_get_type(original);
  if (!((type == Prop_Ltl || type == Prop_Invar) && needs_layer(this))) {
    rewritten = Prop_copy(original);
    Prop_set_index(rewritten, -1);
    return rewritten;
  }

  // The steps below read what this base call leaves in layer, flat_hierarchy and rewritten.
  prop_rewriter_rewrite_formula(this);
  const char* name = SymbLayer_get_name(layer);
  // The Boolean encoding must come first, since the SMT commit looks up there the bits of the
  // layer's scalar variables.
  BaseEnc_commit_layer(bool_enc_of(BOOL_ENC_CLIENT(enc)), name);
  BaseEnc_commit_layer(BASE_ENC(enc), name);
  BaseEnc_commit_layer(BASE_ENC(qrx_enc), name);
  if (qrx_enc2 != nullptr) BaseEnc_commit_layer(BASE_ENC(qrx_enc2), name);

  // The product starts from the monitor's hierarchy and then takes in the original machine, if the
  // property has one; without it the monitor alone becomes the machine.
  SexpFsm_ptr product = SexpFsm_create(flat_hierarchy, FlatHierarchy_get_vars(flat_hierarchy));
  if (SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(original))
    SexpFsm_apply_synchronous_product(product, scalar);
  Prop_set_scalar_sexp_fsm(rewritten, product);
  SexpFsm_destroy(product);

  // An empty cone on the original leaves the rewritten property's cone untouched.
  if (!Set_IsEmpty(Prop_get_cone(original)))
    Prop_set_cone(rewritten, FlatHierarchy_get_vars(flat_hierarchy));
  log_property(env, "Output property", rewritten);
  write_machine(this);
  return rewritten;
}
