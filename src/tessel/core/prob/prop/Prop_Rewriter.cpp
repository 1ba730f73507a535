// The property rewriter: monitor variables for the input variables and next
// values of a property, the product machines of the rewritten property, the
// copy of the verdict back to the original, and the conversion of properties
// of the database into invariants.
#include "tessel/core/prob/prop/Prop_Rewriter.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"

#include <cstdint>
#include <string>

namespace {

bool verbose_at_least(TesselEnv_ptr env, int level) {
  return opt_verbose_level_ge(OptsHandler_get_instance(env), level);
}

// Does nothing below verbosity 3. The formula goes through Logger_nlog because %N needs a node
// printer, while the plain prefix needs none.
void log_property(Prop_Rewriter_ptr self, const char* what, Prop_ptr prop) {
  if (!verbose_at_least(self->environment, 3)) return;
  Logger_ptr logger = TesselEnv_logger(self->environment);
  Logger_log(logger, "%s: ", "prop_rewriter_rewrite");
  Logger_nlog(logger, TesselEnv_wff_printer(self->environment), "%s\n%N\n", what,
              Prop_get_expr(prop));
}

// The BDD encoder is a client of the Boolean encoder, so the rewriter stores only the former and
// reaches the latter through it.
BoolEnc_ptr bool_enc_of(BddEnc_ptr enc) {
  return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
}

// Null when the property has no BE machine; the steps that commit and remove the layer then pass
// over the BE encoder.
BeEnc_ptr be_enc_of(Prop_ptr prop) {
  BeFsm_ptr be = Prop_get_be_fsm(prop);
  return be != nullptr ? BeFsm_get_be_encoding(be) : nullptr;
}

// A PSL property of the LTL subset is checked as its LTL core: its input
// variables and next values need the monitor variables an LTL property gets,
// else a tableau reads an input inside X at the step before.
bool psl_core_needs_rewriting(Prop_Rewriter_ptr self) {
  // A PSL property outside the LTL subset, or one asked for with another kind of rewriting,
  // answers false here, and rewrite() then hands out a plain copy of it.
  if (self->kind != WFF_REWRITER_REWRITE_INPUT_NEXT || !Prop_is_psl_ltl(self->original))
    return false;
  MasterWffRewriter_ptr mwr = MasterWffRewriter_create(self->environment);
  // The question is put to the core formula, the same form that prop_rewriter_rewrite_formula
  // later rewrites, so the decision and the rewriting see the same expression.
  const bool needed =
      MasterWffRewriter_is_rewriting_needed(mwr, self->symb_table, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                            Prop_get_expr_core(self->original), Nil);
  MasterWffRewriter_destroy(mwr);
  return needed;
}

// Whether the rewriter made (or would make) a layer of monitor variables.
bool rewrites(Prop_Rewriter_ptr self) {
  if (Prop_get_type(self->original) == Prop_Psl) return psl_core_needs_rewriting(self);
  // For types other than PSL, a kind other than input/next rewriting is carried out
  // unconditionally; only the input/next kind first looks at whether the formula needs it.
  return self->kind != WFF_REWRITER_REWRITE_INPUT_NEXT ||
         Prop_needs_rewriting(self->symb_table, self->original);
}

// Accepts a null encoder and a layer that was not committed, so cleanup works after a rewriting
// that stopped between two commits, and also when it runs a second time.
void remove_layer_from(BaseEnc_ptr enc, const char* name) {
  if (enc != nullptr && BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
}

// The machines of the rewritten property: the monitor variables' scalar
// machine in product with the original's, and what the bits ask for above it.
void build_machines(Prop_Rewriter_ptr self) {
  TesselEnv_ptr env = self->environment;
  FsmBuilder_ptr builder = TesselEnv_fsm_builder(env);
  SexpFsm_ptr original_scalar = Prop_get_scalar_sexp_fsm(self->original);
  const int bits = self->fsm_types;
  Set_t vars = FlatHierarchy_get_vars(self->flat_hierarchy);

  SexpFsm_ptr product = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  // Without a scalar machine on the original there is no product, and the Boolean and BDD steps
  // below are skipped. The product is applied in place: it starts as the machine of the monitor
  // variables and takes in the original's.
  if (original_scalar != nullptr) {
    product = SexpFsm_create(self->flat_hierarchy, vars);
    SexpFsm_apply_synchronous_product(product, original_scalar);
  }
  if ((bits & FSM_TYPE_BOOL_SEXP) != 0 && product != nullptr)
    bool_fsm = BoolSexpFsm_create_from_scalar_fsm(product, self->enc, self->layer);
  if ((bits & FSM_TYPE_BDD) != 0 && product != nullptr) {
    const auto method = static_cast<TransType>(get_partition_method(OptsHandler_get_instance(env)));
    // The setter stores a copy, so the local machine must be destroyed here. The scalar, BE and
    // Boolean machines below follow the same pattern.
    BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(builder, self->enc, product, method);
    Prop_set_bdd_fsm(self->rewritten, bdd);
    BddFsm_destroy(bdd);
  }
  if (product != nullptr) Prop_set_scalar_sexp_fsm(self->rewritten, product);

  if ((bits & FSM_TYPE_BE) != 0) {
    BeEnc_ptr be_enc = be_enc_of(self->original);
    BeFsm_ptr be = nullptr;
    // When the Boolean machine of the whole product exists, the BE machine comes straight from it
    // and already covers the original. Example: with the Boolean and BE bits set and a scalar
    // machine present, this branch runs and no separate BE product is needed.
    if (bool_fsm != nullptr) {
      be = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
    } else {
      // Here the Boolean machine covers the monitor variables alone, so the original's BE machine
      // has to be joined in by a product. Example: with only the BE bit set, bool_fsm is still
      // null and this branch runs.
      BoolSexpFsm_ptr own = FsmBuilder_create_boolean_sexp_fsm(builder, self->flat_hierarchy, vars,
                                                               self->enc, self->layer);
      be = BeFsm_create_from_sexp_fsm(be_enc, own);
      BeFsm_apply_synchronous_product(be, Prop_get_be_fsm(self->original));
      // Leaves exactly one Boolean machine in bool_fsm for the common code below. Either it is
      // built from the product and own is released, or own itself moves into bool_fsm and must not
      // be destroyed here.
      if (product != nullptr) {
        bool_fsm = BoolSexpFsm_create_from_scalar_fsm(product, self->enc, self->layer);
        BoolSexpFsm_destroy(own);
      } else {
        bool_fsm = own;
      }
    }
    Prop_set_be_fsm(self->rewritten, be);
    BeFsm_destroy(be);
  }
  // The rewritten property gets a Boolean machine even when only the BE bit was set, because the
  // BE step leaves one in bool_fsm.
  if (bool_fsm != nullptr) {
    Prop_set_bool_sexp_fsm(self->rewritten, bool_fsm);
    BoolSexpFsm_destroy(bool_fsm);
  }
  // Released last, since the BDD, scalar and Boolean steps above all read it.
  if (product != nullptr) SexpFsm_destroy(product);
}

} // namespace

// ---- Life ------------------------------------------------------------------

Prop_Rewriter::Prop_Rewriter(TesselEnv_ptr env, Prop_ptr prop, int method_, int kind_,
                             int fsm_types_, BddEnc_ptr enc_, SymbLayer_ptr layer_)
    : EnvObject(env), original(prop), method(method_), kind(kind_), enc(enc_),
      fsm_types(fsm_types_) {
  prop_rewriter_init(this, env, prop, method_, kind_, fsm_types_, enc_, layer_);
}

Prop_Rewriter::~Prop_Rewriter() {
  prop_rewriter_deinit(this);
}

// Makes sure the original property carries the machines that fsm_types asks for, then picks the
// symbol table. A machine already stored in the property is kept; a missing one comes from the
// cone of influence when that option is on, else from the environment if it holds one.
void prop_rewriter_init(Prop_Rewriter_ptr self, TesselEnv_ptr env, Prop_ptr prop, int method,
                        int kind, int fsm_types, BddEnc_ptr enc, SymbLayer_ptr layer) {
  self->original = prop;
  self->method = method;
  self->kind = kind;
  self->fsm_types = fsm_types;
  self->enc = enc;
  self->layer = layer;
  // Remembers whether the caller brought the layer, because self->layer is also filled in later
  // when the rewriter creates its own.
  self->layer_given = layer != nullptr;
  const bool coi = opt_cone_of_influence(OptsHandler_get_instance(env));

  // Any bit asks for the scalar machine, as build_machines forms its product from it.
  if (fsm_types != 0 && Prop_get_scalar_sexp_fsm(prop) == nullptr) {
    if (coi) {
      Prop_apply_coi_for_scalar(env, prop);
    } else if (TesselEnv_has_value(env, ENV_SEXP_FSM)) {
      Prop_set_scalar_sexp_fsm(prop, TesselEnv_sexp_fsm(env));
    }
  }
  // The BE bit also asks for the Boolean machine. With the cone option on, Prop_apply_coi_for_bmc
  // makes the Boolean and BE machines together, so the BE step further down then finds its machine
  // in place.
  if ((fsm_types & (FSM_TYPE_BOOL_SEXP | FSM_TYPE_BE)) != 0 &&
      Prop_get_bool_sexp_fsm(prop) == nullptr) {
    if (coi) {
      Prop_apply_coi_for_bmc(env, prop);
    } else if (TesselEnv_has_value(env, ENV_BOOL_FSM)) {
      Prop_set_bool_sexp_fsm(prop, TesselEnv_bool_fsm(env));
    }
  }
  if ((fsm_types & FSM_TYPE_BDD) != 0 && Prop_get_bdd_fsm(prop) == nullptr) {
    if (coi) {
      Prop_apply_coi_for_bdd(env, prop);
    } else if (TesselEnv_has_value(env, ENV_BDD_FSM)) {
      Prop_set_bdd_fsm(prop, TesselEnv_bdd_fsm(env));
    }
  }
  if ((fsm_types & FSM_TYPE_BE) != 0 && Prop_get_be_fsm(prop) == nullptr &&
      TesselEnv_has_value(env, ENV_BE_FSM))
    Prop_set_be_fsm(prop, TesselEnv_be_fsm(env));

  // The symbol table comes from the first machine found, in the order BDD, BE, scalar. With
  // fsm_types 0 nothing is fetched above, so the property must already carry one of these three.
  if (BddFsm_ptr bdd = Prop_get_bdd_fsm(prop)) {
    self->symb_table = BaseEnc_get_symb_table(BASE_ENC(BddFsm_get_bdd_encoding(bdd)));
  } else if (BeFsm_ptr be = Prop_get_be_fsm(prop)) {
    self->symb_table = BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(be)));
  } else if (SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(prop)) {
    self->symb_table = SexpFsm_get_symb_table(scalar);
  } else {
    StreamMgr_print_error(TesselEnv_streams(env), "At least one FSM built is assumed\n");
    error_unreachable_code();
  }
}

// Can run twice on one rewriter: Prop_Rewriter_destroy calls it and the destructor calls it again.
// The pointers are therefore reset to null after release, and the layer removal checks for the
// layer's presence.
void prop_rewriter_deinit(Prop_Rewriter_ptr self) {
  // A rewriter destroyed without copying back (a check that ended in an
  // error or an interrupt) leaves the original property as it was. Whether
  // it rewrote is remembered, not asked of the property again: the property
  // of a build that failed may no longer be examined.
  if (self->layer != nullptr && self->rewrote) {
    const char* name = SymbLayer_get_name(self->layer);
    if ((self->fsm_types & FSM_TYPE_BE) != 0) {
      BeEnc_ptr be_enc = be_enc_of(self->original);
      if (be_enc != nullptr) remove_layer_from(BASE_ENC(be_enc), name);
    }
    // Removal goes in the reverse order of the commits in rewrite(): BE, then BDD, then the
    // Boolean encoder that the BDD encoder is a client of.
    remove_layer_from(BASE_ENC(self->enc), name);
    remove_layer_from(BASE_ENC(bool_enc_of(self->enc)), name);
  }
  if (self->rewritten != nullptr) Prop_destroy(self->rewritten);
  self->rewritten = nullptr;
  if (self->flat_hierarchy != nullptr) FlatHierarchy_destroy(self->flat_hierarchy);
  self->flat_hierarchy = nullptr;
}

Prop_Rewriter_ptr Prop_Rewriter_create(TesselEnv_ptr env, Prop_ptr prop, int method, int kind,
                                       int fsm_types, BddEnc_ptr enc) {
  return new Prop_Rewriter(env, prop, method, kind, fsm_types, enc, nullptr);
}

Prop_Rewriter_ptr Prop_Rewriter_create_extended(TesselEnv_ptr env, Prop_ptr prop, int method,
                                                int kind, int fsm_types, BddEnc_ptr enc,
                                                SymbLayer_ptr layer) {
  return new Prop_Rewriter(env, prop, method, kind, fsm_types, enc, layer);
}

void Prop_Rewriter_destroy(Prop_Rewriter_ptr self) {
  if (self->layer_given) return;
  SymbTable_ptr st = self->symb_table;
  const bool made_layer = self->layer != nullptr && self->rewrote;
  // The name is copied into a string because it is needed after the rewriter is deleted; the null
  // check is there because a std::string cannot be built from a null pointer.
  const std::string name = self->layer != nullptr && SymbLayer_get_name(self->layer) != nullptr
                               ? SymbLayer_get_name(self->layer)
                               : "";
  // The layers go before the rewriter: their removal may run out of memory,
  // which must leave here as an exception, not from a destructor.
  prop_rewriter_deinit(self);
  delete self;
  // The symbol table gives up the layer only after the encoders have released it and the rewriter
  // is gone, since the destructor still reads the layer's name.
  if (made_layer && SymbTable_has_layer(st, name.c_str()))
    SymbTable_remove_layer(st, SymbTable_get_layer(st, name.c_str()));
}

// ---- Rewriting -------------------------------------------------------------

Prop_ptr Prop_Rewriter::rewrite() {
  // A second call answers the same property. It belongs to the rewriter, which destroys it in
  // prop_rewriter_deinit, so callers must not destroy it.
  if (rewritten != nullptr) return rewritten;
  log_property(this, "Input property", original);
  const Prop_Type type = Prop_get_type(original);
  // Only LTL, invariant and PSL properties can be rewritten. A CTL property, for example, takes
  // this branch: it gets no layer and no flat hierarchy, and the caller receives a copy with its
  // machines.
  if (!((type == Prop_Ltl || type == Prop_Invar || type == Prop_Psl) && rewrites(this))) {
    rewritten = Prop_copy(original);
    // The copy would otherwise carry the original's database index; -1 is also what
    // Prop_create_partial gives a rewritten formula.
    Prop_set_index(rewritten, -1);
    return rewritten;
  }

  prop_rewriter_rewrite_formula(this);
  const char* name = SymbLayer_get_name(layer);
  // The Boolean encoder must know the layer before the BDD encoder, its client, can encode the
  // monitor variables. All commits come before build_machines, which makes machines over those
  // variables.
  BaseEnc_commit_layer(BASE_ENC(bool_enc_of(enc)), name);
  BaseEnc_commit_layer(BASE_ENC(enc), name);
  if ((fsm_types & FSM_TYPE_BE) != 0) {
    if (BeEnc_ptr be_enc = be_enc_of(original)) BaseEnc_commit_layer(BASE_ENC(be_enc), name);
  }
  build_machines(this);

  Set_t cone = Prop_get_cone(original);
  if (!Set_IsEmpty(cone)) Prop_set_cone(rewritten, FlatHierarchy_get_vars(flat_hierarchy));
  log_property(this, "Output property", rewritten);
  return rewritten;
}

void prop_rewriter_rewrite_formula(Prop_Rewriter_ptr self) {
  // Set before any step that can fail, so that cleanup after an error still looks for a layer to
  // remove.
  self->rewrote = true;
  if (self->layer == nullptr) {
    self->layer = SymbTable_create_layer(self->symb_table, nullptr, SYMB_LAYER_POS_DEFAULT);
    // The layer's class is chosen only here and only for a layer the rewriter creates, so the
    // visibility setters must be called before rewriting and do not affect a layer given by the
    // caller.
    SymbTable_layer_add_to_class(self->symb_table, SymbLayer_get_name(self->layer),
                                 self->monitor_vars_visible ? MODEL_LAYERS_CLASS
                                                            : ARTIFACTS_LAYERS_CLASS);
  }
  self->flat_hierarchy = FlatHierarchy_create(self->symb_table);
  MasterWffRewriter_ptr mwr = MasterWffRewriter_create(self->environment);
  Pair_ptr result = MasterWffRewriter_rewrite_formula(
      mwr, self->method, self->kind, self->layer, self->flat_hierarchy,
      Prop_get_expr_core(self->original),
      static_cast<short>(Prop_get_type(self->original) == Prop_Psl
                             ? LTLSPEC
                             : PropType_to_node_type(Prop_get_type(self->original))),
      self->init_monitor_vars_true, self->ltl2invar_negate);
  MasterWffRewriter_destroy(mwr);
  node_ptr formula = static_cast<node_ptr>(Pair_get_first(result));
  // The second element of the pair is a node type stored as an integer in a pointer, not an
  // address. It can differ from the type passed in: an LTL property that comes back as INVARSPEC
  // becomes an invariant.
  const auto spec_type = static_cast<int>(reinterpret_cast<std::intptr_t>(Pair_get_second(result)));
  Pair_destroy(result);
  self->rewritten = Prop_create_partial(self->environment, formula,
                                        spec_type == INVARSPEC ? Prop_Invar : Prop_Ltl);
}

Prop_ptr Prop_Rewriter_rewrite(Prop_Rewriter_ptr self) {
  return self->rewrite();
}

// Copies back the trace and the status only; the original keeps its own expression, index and
// machines. It needs the property made by rewrite(), and must run before the rewriter is
// destroyed, which releases that property.
void Prop_Rewriter_update_original_property(Prop_Rewriter_ptr self) {
  Prop_set_trace(self->original, Prop_get_trace(self->rewritten));
  Prop_set_status(self->original, Prop_get_status(self->rewritten));
  self->updated = true;
}

Prop_ptr Prop_Rewriter_get_original_property(const Prop_Rewriter* self) {
  return self->original;
}

FlatHierarchy_ptr Prop_Rewriter_get_flat_hierarchy(const Prop_Rewriter* self) {
  return self->flat_hierarchy;
}

void Prop_Rewriter_make_monitor_vars_visible(Prop_Rewriter_ptr self) {
  self->monitor_vars_visible = true;
}

void Prop_Rewriter_make_monitor_vars_invisible(Prop_Rewriter_ptr self) {
  self->monitor_vars_visible = false;
}

// Read only while the formula is being rewritten, as is the negation flag below; changing either
// after rewrite() has no effect on the property already made.
void Prop_Rewriter_initialize_monitor_vars_to_true(Prop_Rewriter_ptr self) {
  self->init_monitor_vars_true = true;
}

void Prop_Rewriter_initialize_monitor_vars_to_false(Prop_Rewriter_ptr self) {
  self->init_monitor_vars_true = false;
}

void Prop_Rewriter_ltl2invar_negate_property_to_true(Prop_Rewriter_ptr self) {
  self->ltl2invar_negate = true;
}

void Prop_Rewriter_ltl2invar_negate_property_to_false(Prop_Rewriter_ptr self) {
  self->ltl2invar_negate = false;
}

// ---- Conversion to invariants ------------------------------------------------

NodeList_ptr Prop_convert_props_to_invar(PropDbAccessor_ptr dba, NodeList_ptr props) {
  NodeList_ptr indices = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    auto prop = reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(props, it));
    Prop_ptr invar = Prop_convert_to_invar(prop);
    // Properties without an invariant form are left out, so the result can be shorter than props
    // and its positions need not match. Example: three properties of which the second has no such
    // form give two indices.
    if (invar == nullptr) continue;
    NodeList_append(indices, NODE_FROM_INT(PropDbAccessor_add(dba, invar)));
  }
  return indices;
}

void Prop_RewriterGiveBack::give_back() {
  Prop_Rewriter_ptr rw = rw_;
  // Cleared before the work starts, so that a later call, or the destructor after a call that
  // threw, does not give the same rewriter back twice.
  rw_ = nullptr;
  if (rw == nullptr) return;
  Prop_Rewriter_update_original_property(rw);
  Prop_Rewriter_destroy(rw);
}

// Destructors are noexcept by default; noexcept(false) lets an error from give_back reach the
// caller when no new exception is in flight.
Prop_RewriterGiveBack::~Prop_RewriterGiveBack() noexcept(false) {
  if (std::uncaught_exceptions() <= unwinding_) {
    give_back();
    return;
  }
  // Another exception is already unwinding the stack here, and a second one leaving the destructor
  // would end the program, so it is dropped and the first one carries on.
  try {
    give_back();
  } catch (...) {
  }
}
