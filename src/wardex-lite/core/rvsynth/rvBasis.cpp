// What both kinds of monitor build alike (see the header).
#include "wardex-lite/core/rvsynth/rvBasis.h"

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"

#include <utility>

namespace {

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 0);
}

BoolEnc_ptr bool_enc_of(BddEnc_ptr enc) {
  return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
}

// Takes one layer out of everything this monitor put it into. A null layer is skipped, which
// covers an observables layer that was never asked for. Each encoder is asked first whether it
// holds the layer, so a layer that was created but never encoded is handled too.
void remove_layer(RV_MonitorBasis* self, SymbLayer_ptr layer) {
  if (layer == nullptr) return;
  // The name is copied into a string because the lookups below still need it while the layer is
  // being taken apart.
  const std::string name = SymbLayer_get_name(layer);
  BaseEnc_ptr bdd = BASE_ENC(self->bdd_enc);
  BaseEnc_ptr boolean = BASE_ENC(bool_enc_of(self->bdd_enc));
  if (BaseEnc_layer_occurs(bdd, name.c_str())) BaseEnc_remove_layer(bdd, name.c_str());
  if (BaseEnc_layer_occurs(boolean, name.c_str())) BaseEnc_remove_layer(boolean, name.c_str());
  // Any other encoding that took the layer (an SMT encoding built after this
  // monitor) is left by the symbol table's removal.
  if (SymbTable_layer_class_exists(self->symb_table, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(self->symb_table, name.c_str(), ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(self->symb_table, name.c_str(), ARTIFACTS_LAYERS_CLASS);
  // Comes last: the encoders and the class are addressed by the layer's name, so they let go of it
  // while the table still knows it.
  SymbTable_remove_layer(self->symb_table, layer);
}

// Takes the pointer by reference so that the caller's own field becomes null; a second call on the
// same field then does nothing.
void destroy_list(NodeList_ptr& l) {
  if (l != nullptr) NodeList_destroy(l);
  l = nullptr;
}

} // namespace

// Only stores the properties. The encoder and symbol table stay null until RV_monitor_prepare
// fills them in, and RV_monitor_remove_layers relies on that null.
RV_MonitorBasis::RV_MonitorBasis(Prop_ptr prop, std::vector<Prop_ptr> props)
    : properties(std::move(props)), property(prop) {}

// Must run before the other functions that use the encoder or the symbol table. The returned list
// belongs to the caller; it keeps the order and any duplicates of the extra list, one entry for
// each name.
NodeList_ptr RV_monitor_prepare(TesselEnv_ptr env, RV_MonitorBasis* self, NodeList_ptr extra,
                                bool with_obs_layer) {
  self->bdd_enc = TesselEnv_bdd_enc(env);
  self->symb_table = BaseEnc_get_symb_table(BASE_ENC(self->bdd_enc));

  self->prop_layer = SymbTable_create_layer_extended(self->symb_table, "__RV_PROPTY_LAYER_",
                                                     SYMB_LAYER_POS_DEFAULT, true);
  // Membership in this class is also what the filter on the model's layers below tests, so the
  // monitor's own layers can't count as model variables.
  SymbTable_layer_add_to_class(self->symb_table, SymbLayer_get_name(self->prop_layer),
                               ARTIFACTS_LAYERS_CLASS);
  if (with_obs_layer) {
    self->obs_layer = SymbTable_create_layer_extended(self->symb_table, "__RV_OBSERV_LAYER_",
                                                      SYMB_LAYER_POS_DEFAULT, true);
    SymbTable_layer_add_to_class(self->symb_table, SymbLayer_get_name(self->obs_layer),
                                 ARTIFACTS_LAYERS_CLASS);
  }
  // The model's variables: layers of generated symbols that also joined the
  // model's class (the determinisation variables of the Boolean model) are
  // no part of what a monitor observes.
  array_t* model_layers = SymbTable_get_class_layer_names(self->symb_table, MODEL_LAYERS_CLASS);
  // Holds the same name pointers as the class list, not copies, so only the array itself is freed
  // afterwards.
  array_t* observed_layers = array_alloc(char*, 0);
  for (int i = 0; model_layers != nullptr && i < array_n(model_layers); ++i) {
    char* name = array_fetch(char*, model_layers, i);
    if (!SymbTable_is_layer_in_class(self->symb_table, name, ARTIFACTS_LAYERS_CLASS))
      array_insert_last(char*, observed_layers, name);
  }
  self->model_vars = SymbTable_get_layers_sf_i_vars(self->symb_table, observed_layers);
  array_free(observed_layers);

  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  NodeList_ptr result = NodeList_create();
  // No extra list gives an empty result, which RV_monitor_set_observables reads as a request for
  // every model variable.
  if (extra == nullptr) return result;
  for (ListIter_ptr it = NodeList_get_first_iter(extra); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr name = NodeList_get_elem_at(extra, it);
    if (verbose(env))
      Logger_nlog(logger, printer, "[RV_synthesize] add extra observable (before): %N\n", name);
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(self->symb_table, name, Nil);
    // A name that does not resolve to a symbol is kept as it was written instead of being dropped
    // or stopping the build.
    if (ResolveSymbol_is_error(rs)) {
      NodeList_append(result, name);
      continue;
    }
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    NodeList_append(result, resolved);
    if (verbose(env))
      Logger_nlog(logger, printer, "[RV_synthesize] add extra observable (after): %N\n", resolved);
  }
  return result;
}

// Needs the encoder, symbol table and model variables set by RV_monitor_prepare. The caller keeps
// its own list, since a copy is stored.
void RV_monitor_set_observables(TesselEnv_ptr env, RV_MonitorBasis* self,
                                NodeList_ptr observables) {
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  const bool all = observables == nullptr || NodeList_get_length(observables) == 0;
  // The copy is made before the old list is destroyed, so passing self->observables itself works.
  NodeList_ptr list = all ? NodeList_copy(self->model_vars) : NodeList_copy(observables);
  destroy_list(self->observables);
  self->observables = list;
  DDMgr_ptr dd = BddEnc_get_dd_manager(self->bdd_enc);
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr entry = NodeList_get_elem_at(list, it);
    if (verbose(env))
      Logger_nlog(logger, printer, "[reset_observable_new] processing new observable: %N\n", entry);
    // Other entries stay in the observables list; they just get no encoding here. With a Boolean a
    // and an integer n, both are listed and only a is encoded.
    if (!SymbTable_is_symbol_bool_var(self->symb_table, entry)) continue;
    // A Boolean observable is a variable of the encoder from the build on:
    // the bits a generated monitor packs its inputs over
    // (RV_boolean_observables_cube) are there before it is written.
    bdd_free(dd, BddEnc_expr_to_bdd(self->bdd_enc, entry, Nil));
    if (verbose(env))
      Logger_nlog(logger, printer, "[reset_observable_new] added one observable: %N\n", entry);
  }
}

void RV_monitor_remove_layers(TesselEnv_ptr env, RV_MonitorBasis* self) {
  // A null symbol table means RV_monitor_prepare never ran, so there are no layers to remove.
  if (self->layers_removed || self->symb_table == nullptr) return;
  if (verbose(env))
    Logger_log(TesselEnv_logger(env), "Removing newly created symbol table layers... ");
  remove_layer(self, self->prop_layer);
  remove_layer(self, self->obs_layer);
  // The layer pointers are not cleared, so this flag alone keeps a second call from removing them
  // again.
  self->layers_removed = true;
}

void RV_monitor_basis_release(RV_MonitorBasis* self) {
  // Iterates over the addresses of the fields, so that destroy_list resets the fields themselves
  // and not copies.
  for (NodeList_ptr* l :
       {&self->past_vars, &self->future_vars, &self->model_vars, &self->observables})
    destroy_list(*l);
  if (self->rewriter != nullptr) Prop_Rewriter_destroy(self->rewriter);
  self->rewriter = nullptr;
}

void RV_monitor_basis_deinit(TesselEnv_ptr env, RV_MonitorBasis* self) {
  RV_monitor_remove_layers(env, self);
  RV_monitor_basis_release(self);
}

// The scope borrows the encoder, lists and layers from the monitor and takes no ownership of them.
// Its source is the first property of the list built from, while property may by then be the
// rewritten one; with an empty list both are the same.
RV_Scope RV_monitor_basis_scope(const RV_MonitorBasis& self) {
  RV_Scope scope;
  scope.property = self.property;
  scope.source = self.properties.empty() ? self.property : self.properties.front();
  scope.bdd_enc = self.bdd_enc;
  scope.symb_table = self.symb_table;
  scope.model_vars = self.model_vars;
  scope.observables = self.observables;
  for (SymbLayer_ptr layer :
       {self.prop_layer, self.obs_layer, self.rewriter != nullptr ? self.rewriter->layer : nullptr})
    if (layer != nullptr) scope.layers.push_back(layer);
  return scope;
}

// With observables a, n and b, of which only a and b are Boolean variables, the result is the cube
// of a and b. The caller frees it.
bdd_ptr RV_boolean_observables_cube(const RV_MonitorBasis& self) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(self.bdd_enc);
  std::vector<bdd_ptr> bits;
  if (self.observables != nullptr) {
    for (ListIter_ptr it = NodeList_get_first_iter(self.observables); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr entry = NodeList_get_elem_at(self.observables, it);
      if (SymbTable_is_symbol_bool_var(self.symb_table, entry))
        bits.push_back(BddEnc_expr_to_bdd(self.bdd_enc, entry, Nil));
    }
  }
  bdd_ptr cube = bdd_cube_of_vars(dd, bits.data(), bits.size());
  // Each conversion above returned a reference of its own; the cube does not depend on them.
  for (bdd_ptr b : bits)
    bdd_free(dd, b);
  return cube;
}

// For number 3 and the reasons "p" and "q" the message is "observation 3: p; q". The verdict and
// the count of observations taken are left as they were.
void RV_refuse_observation(TesselEnv_ptr env, RV_MonitorBasis* self, unsigned number,
                           const std::vector<std::string>& reasons) {
  std::string message = "observation " + std::to_string(number) + ": ";
  for (std::size_t i = 0; i < reasons.size(); ++i)
    message += (i == 0 ? "" : "; ") + reasons[i];
  self->diagnostic = message;
  // The message goes through "%s" because a percent sign in a reason would otherwise be read as a
  // format directive.
  StreamMgr_print_error(TesselEnv_streams(env), "%s\n", message.c_str());
}
