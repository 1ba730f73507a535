// The abstraction manager, its abstract environment, the SMT engine that
// computes the abstract machine, and the package's start and stop.
#include "caldra/core/abstraction/AbstractionMgr.h"

#include "caldra/core/abstraction/bdd/AbstractionBdd.h"
#include "caldra/core/abstraction/hybrid/AbstractionHybrid.h"
#include "caldra/core/abstraction/qrx/qrx.h"
#include "caldra/core/abstraction/structural/AbstractionStructural.h"
#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/qe/utils/QeUtils.h"
#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/bdd/FairnessList.h"
#include "tessel/core/fsm/fsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/node/BiMap.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prob.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/trans/bdd/ClusterList.h"
#include "tessel/core/trans/bdd/ClusterOptions.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/wff.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

// Keeps predicates and mirrored variables over a concrete model and builds from them an abstract
// machine in an environment of its own. Additions declare abstract variables in the open model
// layer; a make commits that layer to the encoders, runs the chosen engine and stores the
// resulting machines. An unmake removes the machines and opens a new layer, so that the precision
// can grow before the next make. Additions therefore need an open layer: before the first make,
// after an unmake or after a failed make. The package functions at the end keep one manager per
// concrete environment, created at the first request.
struct AbstractionMgr {
  // Holds one input kind and not a combination: a make accepts exactly ABS_INPUT_SEXP or
  // ABS_INPUT_BDD.
  std::uint32_t input_mask = ABS_INPUT_SEXP;
  // Read by the make and again when the machines are destroyed, so it has to keep its value
  // between the two.
  std::uint32_t output_mask = ABS_OUTPUT_BDD | ABS_OUTPUT_SEXP | ABS_OUTPUT_BOOLSEXP;
  TesselEnv_ptr concrete = nullptr;
  // Number of layers opened so far. It gives the next layer its name and is not lowered by an
  // unmake, so names do not repeat.
  int layer_count = 0;
  // The layer that takes new declarations; null from a successful make until the next unmake.
  SymbLayer_ptr current_layer = nullptr;
  TesselEnv_ptr abstract = nullptr;
  // Maps a concrete predicate expression to its Boolean variable in the abstract environment.
  BiMap_ptr predicates = nullptr;
  // Maps a concrete variable, or a BIT node over one, to its counterpart in the abstract
  // environment.
  BiMap_ptr mirrors = nullptr;
  // Abstract expressions already computed, dropped when the precision grows.
  std::unordered_map<node_ptr, node_ptr> cache;
  // True while machines are stored; the destructor function relies on it to know whether there is
  // anything to remove.
  bool made = false;
  AbstractionMgr_make_hook make_hook = nullptr;
};

namespace {

// ---- The abstract environment ----------------------------------------------------

// The packages of a second environment, in start order; it shares the
// concrete one's error manager, streams and logger. The phase record and the
// fresh-name counter are the environment's own.
TesselEnv_ptr abstract_environment_create(TesselEnv_ptr concrete, bool share_options = false) {
  TesselEnv_ptr env = TesselEnv_create();
  init_string(env);
  // These objects are borrowed. They are put in place before the packages below start, and
  // abstract_environment_destroy takes them out again without destroying them.
  for (const char* key : {ENV_ERROR_MANAGER, ENV_STREAM_MANAGER, ENV_LOGGER})
    TesselEnv_set_value(env, key, TesselEnv_get_value(concrete, key));
  if (share_options)
    TesselEnv_set_value(env, ENV_OPTS_HANDLER, TesselEnv_get_value(concrete, ENV_OPTS_HANDLER));
  else
    Opt_Pkg_init(env);
  node_pkg_init(env);
  WordNumber_init(env);
  Quorix_init_opt(env);
  ProbPkg_init(env);
  WffPkg_init(env);
  Compile_init(env);
  CaldraCompilePkg_init(env);
  Dd_init(env);
  Enc_init_encodings(env);
  Fsm_init(env);
  TracePkg_init(env);
  McPkg_init(env);
  // The LTL checker: the CEGAR loop checks LTL properties on the abstraction.
  Ltl_init(env);
  Enc_init_bool_encoding(env);
  Enc_init_be_encoding(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  // No static order: the environment has no hierarchy to order from (a
  // shared registry gets its value back).
  const int heuristics = get_bdd_static_order_heuristics(opts);
  set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
  Enc_init_bdd_encoding(env, get_input_order_file(opts));
  if (share_options) set_bdd_static_order_heuristics(opts, heuristics);
  return env;
}

// The flag must match the one given at creation: a shared option registry is just detached, while
// a registry of the environment's own is shut down with it.
void abstract_environment_destroy(TesselEnv_ptr env, bool shared_options = false) {
  Ltl_quit(env);
  McPkg_quit(env);
  TracePkg_quit(env);
  ProbPkg_quit(env);
  Fsm_quit(env);
  Enc_quit_encodings(env);
  WffPkg_quit(env);
  CaldraCompilePkg_quit(env);
  Compile_quit(env);
  Dd_quit(env);
  WordNumber_quit(env);
  node_pkg_quit(env);
  if (shared_options)
    TesselEnv_remove_value(env, ENV_OPTS_HANDLER);
  else
    Opt_Pkg_deinit(env);
  quit_string(env);
  // Detached before the environment goes, because the concrete environment still uses these
  // objects.
  for (const char* key : {ENV_ERROR_MANAGER, ENV_STREAM_MANAGER, ENV_LOGGER})
    TesselEnv_remove_value(env, key);
  TesselEnv_destroy(env);
}

SymbTable_ptr abstract_table(AbstractionMgr_ptr self) {
  return TesselEnv_symb_table(self->abstract);
}

void open_layer(AbstractionMgr_ptr self) {
  char name[32];
  // Gives model00, model01 and so on; model99 is followed by model100. The buffer has room for the
  // largest unsigned count.
  std::snprintf(name, sizeof name, "%s%02u", "model", static_cast<unsigned>(self->layer_count));
  SymbTable_ptr st = abstract_table(self);
  self->current_layer = SymbTable_create_layer(st, name, SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, name, MODEL_LAYERS_CLASS);
  SymbTable_set_default_layers_class_name(st, MODEL_LAYERS_CLASS);
  ++self->layer_count;
}

void commit_current_layer(AbstractionMgr_ptr self) {
  const char* name = SymbLayer_get_name(self->current_layer);
  TesselEnv_ptr a = self->abstract;
  // The Boolean encoder gets the layer first, then the BE and BDD encoders; a failed make takes it
  // back in the opposite order.
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(a)), name);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_be_enc(a)), name);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(a)), name);
  TraceMgr_register_layer(TesselEnv_traces(a), name);
  // The layer is now fixed. Until another one is opened, no predicate or mirror can be declared.
  self->current_layer = nullptr;
}

// The machines of the output mask current at the call.
void destroy_machines(AbstractionMgr_ptr self) {
  TesselEnv_ptr a = self->abstract;
  // A kind dropped from the mask since the make would be passed over here and stay in the
  // environment, so change the mask only while nothing is made.
  const std::uint32_t out = self->output_mask;
  // The order matters: both expression machines were built from the flat hierarchy, so they go
  // before it, and the flattener goes last.
  if ((out & ABS_OUTPUT_BOOLSEXP) != 0 && TesselEnv_has_value(a, ENV_BOOL_FSM))
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(TesselEnv_remove_value(a, ENV_BOOL_FSM)));
  if ((out & ABS_OUTPUT_SEXP) != 0 && TesselEnv_has_value(a, ENV_SEXP_FSM))
    SexpFsm_destroy(static_cast<SexpFsm_ptr>(TesselEnv_remove_value(a, ENV_SEXP_FSM)));
  if ((out & (ABS_OUTPUT_SEXP | ABS_OUTPUT_BOOLSEXP)) != 0) {
    if (TesselEnv_has_value(a, ENV_FLAT_HIERARCHY))
      FlatHierarchy_destroy(
          static_cast<FlatHierarchy_ptr>(TesselEnv_remove_value(a, ENV_FLAT_HIERARCHY)));
    // Pairs with the start of the flattener in store_machines, which runs under the same mask
    // test. There is no check that it was started, hence the need for a preceding make.
    CompileFlatten_quit_flattener(a);
  }
  if ((out & ABS_OUTPUT_BDD) != 0 && TesselEnv_has_value(a, ENV_BDD_FSM))
    BddFsm_destroy(static_cast<BddFsm_ptr>(TesselEnv_remove_value(a, ENV_BDD_FSM)));
}

// The hierarchy of the abstract machine: the variables of the model layers
// in class and declaration order, then the machine's parts as expressions.
FlatHierarchy_ptr hierarchy_of(AbstractionMgr_ptr self, BddFsm_ptr fsm) {
  TesselEnv_ptr a = self->abstract;
  SymbTable_ptr st = abstract_table(self);
  BddEnc_ptr enc = TesselEnv_bdd_enc(a);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  // All model layers are walked, not just the newest, since variables declared before earlier
  // makes are still part of the abstract machine.
  array_t* layers = SymbTable_get_class_layer_names(st, MODEL_LAYERS_CLASS);
  for (int i = 0; layers != nullptr && i < array_n(layers); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, array_fetch(const char*, layers, i));
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, STT_VAR) {
      FlatHierarchy_add_var(fh, SymbLayer_iter_get_symbol(layer, &it));
    }
  }
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // Converts a BDD and releases it, so the argument must be a reference that the caller gives up,
  // as the getter results below are.
  auto expr = [&](bdd_ptr b) {
    node_ptr e = BddEnc_bdd_to_expr(enc, b);
    bdd_free(dd, b);
    return e;
  };
  FlatHierarchy_set_init(fh, expr(BddFsm_get_init(fsm)));
  FlatHierarchy_set_invar(fh, expr(BddFsm_get_state_constraints(fsm)));
  FlatHierarchy_set_input(fh, expr(BddFsm_get_input_constraints(fsm)));
  FlatHierarchy_set_trans(fh, expr(BddTrans_get_monolithic_bdd(BddFsm_get_trans(fsm))));
  return fh;
}

// Takes over fsm. The other machine kinds are derived from it, which is why the engines deliver a
// BDD machine even when the output mask does not ask for one.
void store_machines(AbstractionMgr_ptr self, BddFsm_ptr fsm) {
  TesselEnv_ptr a = self->abstract;
  const std::uint32_t out = self->output_mask;
  if ((out & (ABS_OUTPUT_SEXP | ABS_OUTPUT_BOOLSEXP)) != 0) {
    CompileFlatten_init_flattener(a);
    // The expressions are read out of fsm here, before the end of the function may destroy it.
    FlatHierarchy_ptr fh = hierarchy_of(self, fsm);
    if ((out & ABS_OUTPUT_SEXP) != 0)
      TesselEnv_set_value(a, ENV_SEXP_FSM, SexpFsm_create(fh, FlatHierarchy_get_vars(fh)));
    if ((out & ABS_OUTPUT_BOOLSEXP) != 0)
      TesselEnv_set_value(a, ENV_BOOL_FSM,
                          BoolSexpFsm_create(fh, FlatHierarchy_get_vars(fh), TesselEnv_bdd_enc(a),
                                             SymbTable_create_layer(abstract_table(self), nullptr,
                                                                    SYMB_LAYER_POS_DEFAULT)));
    // Both expression machines share this one hierarchy. It is stored once, under its own key, so
    // that destroy_machines frees it once.
    TesselEnv_set_value(a, ENV_FLAT_HIERARCHY, fh);
  }
  // Either the abstract environment becomes the owner of the machine or it is freed at once.
  if ((out & ABS_OUTPUT_BDD) != 0)
    TesselEnv_set_value(a, ENV_BDD_FSM, fsm);
  else
    BddFsm_destroy(fsm);
}

// Declares a Boolean variable for the predicate in the open layer and links the two. Nothing here
// looks for an earlier entry: callers should ask AbstractionMgr_has_predicate first, and the name
// must still be undeclared in the abstract table.
void add_predicate(AbstractionMgr_ptr self, node_ptr pred, const char* name, bool input) {
  SymbTable_ptr st = abstract_table(self);
  node_ptr var = abstraction_make_fresh_symbol(st, name);
  SymbType_ptr type = SymbType_create(self->abstract, SYMB_TYPE_BOOLEAN, Nil);
  if (input)
    SymbLayer_declare_input_var(self->current_layer, var, type);
  else
    SymbLayer_declare_state_var(self->current_layer, var, type);
  BiMap_put(self->predicates, pred, var);
  // Cached results were computed over fewer predicates and would be coarser than the new precision
  // allows.
  self->cache.clear();
}

// The name is drawn from the concrete table, because mirrors bring concrete names into the
// abstract one and a predicate variable must not take such a name. It is returned as text since
// nodes belong to the node manager of one environment.
std::string fresh_predicate_name(AbstractionMgr_ptr self) {
  TesselEnv_ptr c = self->concrete;
  node_ptr fresh = SymbTable_get_fresh_symbol_name(TesselEnv_symb_table(c), "_____a_p_");
  char* text = sprint_node(TesselEnv_wff_printer(c), fresh);
  std::string r = text;
  // The printed text is a C allocation that the caller has to free; the string made above holds
  // its own copy.
  std::free(text);
  return r;
}

} // namespace

// ---- Life ------------------------------------------------------------------------

AbstractionMgr_ptr AbstractionMgr_create(TesselEnv_ptr concrete) {
  auto* self = new AbstractionMgr();
  self->concrete = concrete;
  self->abstract = abstract_environment_create(concrete);
  self->predicates = BiMap_create();
  self->mirrors = BiMap_create();
  // A new manager has an open layer from the start, so predicates and mirrors can be added right
  // away.
  open_layer(self);
  return self;
}

void AbstractionMgr_destroy(AbstractionMgr_ptr self) {
  // The machines live on the encoders of the abstract environment and have to go before it.
  // Without a make there are none, and the flattener was not started either.
  if (self->made) destroy_machines(self);
  BiMap_destroy(self->predicates);
  BiMap_destroy(self->mirrors);
  abstract_environment_destroy(self->abstract);
  delete self;
}

std::uint32_t AbstractionMgr_get_input_mask(AbstractionMgr_ptr self) {
  return self->input_mask;
}
void AbstractionMgr_set_input_mask(AbstractionMgr_ptr self, std::uint32_t mask) {
  self->input_mask = mask;
}
std::uint32_t AbstractionMgr_get_output_mask(AbstractionMgr_ptr self) {
  return self->output_mask;
}
void AbstractionMgr_set_output_mask(AbstractionMgr_ptr self, std::uint32_t mask) {
  self->output_mask = mask;
}

TesselEnv_ptr AbstractionMgr_get_abstract_environment(AbstractionMgr_ptr self) {
  return self->abstract;
}
TesselEnv_ptr AbstractionMgr_get_concrete_environment(AbstractionMgr_ptr self) {
  return self->concrete;
}

// ---- Predicates and mirrors ------------------------------------------------------

bool AbstractionMgr_has_predicate(AbstractionMgr_ptr self, node_ptr pred) {
  return BiMap_domain_contains(self->predicates, pred);
}

void AbstractionMgr_add_predicate(AbstractionMgr_ptr self, node_ptr pred) {
  AbstractionMgr_add_predicate_with_name(self, pred, fresh_predicate_name(self).c_str());
}
void AbstractionMgr_add_predicate_with_name(AbstractionMgr_ptr self, node_ptr pred,
                                            const char* name) {
  add_predicate(self, pred, name, false);
}
// The variable is declared as an input, so the abstract machine treats its value as part of a
// transition and not of a state.
void AbstractionMgr_add_input_predicate(AbstractionMgr_ptr self, node_ptr pred) {
  AbstractionMgr_add_input_predicate_with_name(self, pred, fresh_predicate_name(self).c_str());
}
void AbstractionMgr_add_input_predicate_with_name(AbstractionMgr_ptr self, node_ptr pred,
                                                  const char* name) {
  add_predicate(self, pred, name, true);
}

node_ptr AbstractionMgr_get_predicate(AbstractionMgr_ptr self, node_ptr var) {
  return BiMap_inverse_get(self->predicates, var);
}

// Accepts a node from either side: the concrete variable or its abstract counterpart.
bool AbstractionMgr_has_mirror(AbstractionMgr_ptr self, node_ptr node) {
  return BiMap_domain_contains(self->mirrors, node) || BiMap_codomain_contains(self->mirrors, node);
}

// Redeclares the concrete variable in the abstract environment with the same kind. For a BIT node
// the whole variable is declared, but just the given bit is entered as a mirror.
void AbstractionMgr_add_mirror(AbstractionMgr_ptr self, node_ptr var) {
  TesselEnv_ptr c = self->concrete;
  TesselEnv_ptr a = self->abstract;
  SymbTable_ptr cst = TesselEnv_symb_table(c);
  SymbTable_ptr ast = abstract_table(self);
  const bool bit = node_get_type(var) == BIT;
  node_ptr scalar = bit ? car(var) : var;
  node_ptr name = E2E_port_node(c, a, scalar);
  // Several bits can share one variable. Mirroring bit 0 and then bit 1 of a word w declares w at
  // the first call; the second skips the declaration and still adds its own entry to the map.
  if (SymbLayer_can_declare_var(self->current_layer, name)) {
    SymbType_ptr type = bit ? E2E_port_type(c, a, SymbTable_get_var_type(cst, scalar))
                            : SymbType_create(a, SYMB_TYPE_BOOLEAN, Nil);
    // Exactly one kind is chosen, frozen first. A symbol that is neither frozen, state nor input
    // is not a variable that can be mirrored.
    if (SymbTable_is_symbol_frozen_var(cst, scalar))
      SymbLayer_declare_frozen_var(self->current_layer, name, type);
    else if (SymbTable_is_symbol_state_var(cst, scalar))
      SymbLayer_declare_state_var(self->current_layer, name, type);
    else if (SymbTable_is_symbol_input_var(cst, scalar))
      SymbLayer_declare_input_var(self->current_layer, name, type);
    else
      error_unreachable_code();
  }
  (void)ast;
  // The bit node is rebuilt in the abstract node manager over the ported name, with the same
  // index; a variable mirrored whole is its own counterpart by name.
  node_ptr counterpart = bit ? NodeMgr_find_node(TesselEnv_nodes(a), BIT, name, cdr(var)) : name;
  BiMap_put(self->mirrors, var, counterpart);
  self->cache.clear();
}

node_ptr AbstractionMgr_get_abstract_expression(AbstractionMgr_ptr self, node_ptr expr,
                                                AbsOpts opts) {
  // The key is the expression alone. A hit is returned whatever engine or options are passed now,
  // so options changed later have no effect on it until the precision grows.
  auto known = self->cache.find(expr);
  if (known != self->cache.end()) return known->second;
  // The refusal is reported and gives Nil, and it is not cached: a later call with the right
  // engine can still succeed.
  if (opts.engine != ABS_ENGINE_QRX) {
    StreamMgr_print_error(TesselEnv_streams(self->concrete),
                          "Abstraction engine '%s' cannot abstract %s.\n",
                          AbsEngine_to_string(opts.engine), "a single expression");
    return Nil;
  }
  node_ptr r =
      Abstraction_Qrx_expr_from_expr(opts.qrx, self->concrete, self->abstract, self->predicates,
                                     abstractionmgr_get_mirrors(self), expr);
  self->cache[expr] = r;
  return r;
}

// Predicates take precedence: a node registered both as a predicate and as a mirror gives its
// predicate variable.
node_ptr AbstractionMgr_get_abstract_variable(AbstractionMgr_ptr self, node_ptr node) {
  if (BiMap_domain_contains(self->predicates, node)) return BiMap_get(self->predicates, node);
  return BiMap_get(self->mirrors, node);
}

NodeList_ptr abstractionmgr_get_predicates(AbstractionMgr_ptr self) {
  return BiMap_domain(self->predicates);
}
NodeList_ptr abstractionmgr_get_mirrors(AbstractionMgr_ptr self) {
  return BiMap_domain(self->mirrors);
}

// Replays the predicates and then the mirrors into a new manager. The copy has its own abstract
// environment, new variable names, default masks and no make hook, and it has not been made.
AbstractionMgr_ptr abstractionmgr_copy(AbstractionMgr_ptr self) {
  AbstractionMgr_ptr copy = AbstractionMgr_create(self->concrete);
  NodeList_ptr preds = abstractionmgr_get_predicates(self);
  for (ListIter_ptr it = NodeList_get_first_iter(preds); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    AbstractionMgr_add_predicate(copy, NodeList_get_elem_at(preds, it));
  NodeList_ptr mirrors = abstractionmgr_get_mirrors(self);
  for (ListIter_ptr it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    AbstractionMgr_add_mirror(copy, NodeList_get_elem_at(mirrors, it));
  return copy;
}

// ---- Make and unmake -------------------------------------------------------------

int AbstractionMgr_make_from_fsm(AbstractionMgr_ptr self, SexpFsm_ptr sexp_fsm, BddFsm_ptr bdd_fsm,
                                 AbsOpts opts) {
  // Returns 0 on success and 1 on failure. A layer must be open, so a second make needs an unmake
  // in between.
  StreamMgr_ptr streams = TesselEnv_streams(self->concrete);
  if (self->input_mask != ABS_INPUT_SEXP && self->input_mask != ABS_INPUT_BDD)
    error_unreachable_code();
  const bool from_bdd = self->input_mask == ABS_INPUT_BDD;
  // The BDD engine abstracts the BDD machine, the others the expression
  // machine; no engine serves the other combinations.
  const bool served = from_bdd == (opts.engine == ABS_ENGINE_BDD);
  // With the expression input, the BDD engine is refused; with the BDD input, it is the one engine
  // accepted. The refusal comes before the commit, so the manager is left as it was.
  if (!served || (from_bdd ? bdd_fsm == nullptr : sexp_fsm == nullptr)) {
    StreamMgr_print_error(streams, "Abstraction engine '%s' cannot abstract %s.\n",
                          AbsEngine_to_string(opts.engine),
                          from_bdd ? "the BDD machine" : "the expression machine");
    return 1;
  }
  // Kept aside because the commit clears current_layer, and a failure has to put it back.
  SymbLayer_ptr layer = self->current_layer;
  // The engine works on BDDs over the abstract variables, so these must be encoded before it
  // starts.
  commit_current_layer(self);
  BddFsm_ptr abstract = nullptr;
  Qe_utils_start_timer(self->concrete, ABSTRACTION_TIMER_MAKE);
  // An error raised by an engine ends up here as a nonzero result instead of leaving the function.
  // The timer is thus stopped on both paths and the commit can be undone.
  const int failed = ErrorMgr_protect(TesselEnv_errors(self->concrete), [&] {
    NodeList_ptr mirrors = abstractionmgr_get_mirrors(self);
    if (from_bdd)
      abstract = Abstraction_Bdd_overapprox_bddfsm_from_bddfsm(self->concrete, self->abstract,
                                                               self->predicates, mirrors, bdd_fsm);
    else if (opts.engine == ABS_ENGINE_HYBRID)
      abstract = Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(
          opts.hybrid, self->concrete, self->abstract, self->predicates, mirrors, sexp_fsm);
    else if (opts.engine == ABS_ENGINE_STRUCTURAL)
      abstract = Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(
          self->concrete, self->abstract, self->predicates, mirrors, sexp_fsm, opts.structural);
    else
      abstract = Abstraction_Qrx_overapprox_bddfsm_from_sexpfsm(
          opts.qrx, self->concrete, self->abstract, self->predicates, mirrors, sexp_fsm);
  });
  Qe_utils_stop_timer(self->concrete, ABSTRACTION_TIMER_MAKE);
  if (failed != 0) {
    // Back to the state before the make: the layer is taken back from the
    // encoders and stays the current one.
    TesselEnv_ptr a = self->abstract;
    const char* name = SymbLayer_get_name(layer);
    BaseEnc_remove_layer(BASE_ENC(TesselEnv_bdd_enc(a)), name);
    BaseEnc_remove_layer(BASE_ENC(TesselEnv_be_enc(a)), name);
    BaseEnc_remove_layer(BASE_ENC(TesselEnv_bool_enc(a)), name);
    TraceMgr_unregister_layer(TesselEnv_traces(a), name);
    self->current_layer = layer;
    return 1;
  }
  store_machines(self, abstract);
  // Set after the machines are stored; from here on an unmake is needed before the precision can
  // change.
  self->made = true;
  return 0;
}

// Abstracts the machines registered in the concrete environment. The hook runs after a success and
// just for this entry point: AbstractionMgr_make_from_fsm does not call it. It receives this
// function's address and can thereby make again.
int AbstractionMgr_make(AbstractionMgr_ptr self, AbsOpts opts) {
  const int r = AbstractionMgr_make_from_fsm(self, TesselEnv_sexp_fsm(self->concrete),
                                             TesselEnv_bdd_fsm(self->concrete), opts);
  if (r == 0 && self->make_hook != nullptr) self->make_hook(self->concrete, &AbstractionMgr_make);
  return r;
}

void AbstractionMgr_set_make_hook(AbstractionMgr_ptr self, AbstractionMgr_make_hook hook) {
  self->make_hook = hook;
}

// Call it after a successful make. Predicates, mirrors and their committed layers stay, so the
// next make works with the old variables and those added to the new layer.
int AbstractionMgr_unmake(AbstractionMgr_ptr self) {
  destroy_machines(self);
  open_layer(self);
  self->made = false;
  return 0;
}

bool AbstractionMgr_has_been_made(AbstractionMgr_ptr self) {
  return self->made;
}

// ---- Helpers ---------------------------------------------------------------------

node_ptr abstraction_make_fresh_symbol(SymbTable_ptr st, const char* name) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  // Despite the name, nothing here checks that the symbol is unused; that is up to the caller. The
  // text becomes an atom of the table's own environment.
  node_ptr atom = NodeMgr_find_node(
      TesselEnv_nodes(env), ATOM,
      reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env), name)), Nil);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, atom, Nil);
  // Normalizing gives one node per name, so the result can serve as a map key and be compared by
  // address.
  return MasterNormalizer_normalize_node(TesselEnv_normalizer(env),
                                         ResolveSymbol_get_resolved_name(rs));
}

// Prefix and number are joined without a separator: "p" and 3 give p3.
node_ptr abstraction_make_fresh_indexed_symbol(SymbTable_ptr st, const char* prefix,
                                               std::uint32_t index) {
  const std::string name = std::string(prefix) + std::to_string(index);
  return abstraction_make_fresh_symbol(st, name.c_str());
}

// Builds a machine from an initial set and a single transition relation, without invariants, input
// constraints or fairness. The caller keeps its references to init and trans.
BddFsm_ptr abstraction_bddfsm_from_bdd(TesselEnv_ptr env, bdd_ptr init, bdd_ptr trans) {
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ClusterList_ptr clusters = ClusterList_create(dd);
  Cluster_ptr cluster = Cluster_create(dd);
  // The whole relation forms one cluster; how it is split further depends on the partition method
  // in the options.
  Cluster_set_trans(cluster, dd, trans);
  ClusterList_append_cluster(clusters, cluster);
  bdd_ptr state_cube = BddEnc_get_state_vars_cube(enc);
  bdd_ptr input_cube = BddEnc_get_input_vars_cube(enc);
  bdd_ptr next_cube = BddEnc_get_next_state_vars_cube(enc);
  ClusterOptions_ptr options = ClusterOptions_create(TesselEnv_options(env));
  BddTrans_ptr t = BddTrans_create(
      dd, clusters, state_cube, input_cube, next_cube,
      static_cast<TransType>(get_partition_method(TesselEnv_options(env))), options);
  // The transition object has been built, so the clusters, options and cubes that served as its
  // input are released here.
  ClusterOptions_destroy(options);
  ClusterList_destroy(clusters);
  for (bdd_ptr b : {state_cube, input_cube, next_cube})
    bdd_free(dd, b);
  // Stands for the absent state and input constraints. The machine gets a reference for each, and
  // the local one is freed below.
  bdd_ptr yes = bdd_true(dd);
  BddFsm_ptr m = BddFsm_create(enc, bdd_dup(init), bdd_dup(yes), bdd_dup(yes), t,
                               JusticeList_create(dd), CompassionList_create(dd));
  bdd_free(dd, yes);
  return m;
}

// Works on the caller's option registry and not on a new one, so option changes are seen on both
// sides. Must be ended with abstraction_test_environment_destroy, which leaves that registry
// alive.
TesselEnv_ptr abstraction_test_environment_create(TesselEnv_ptr main) {
  return abstract_environment_create(main, true);
}

void abstraction_test_environment_destroy(TesselEnv_ptr env) {
  abstract_environment_destroy(env, true);
}

// Same machine as abstraction_bddfsm_from_bdd, but init and trans are used up: the caller must not
// free them or use them afterwards.
BddFsm_ptr abstraction_bddfsm_taking_bdds(TesselEnv_ptr env, bdd_ptr init, bdd_ptr trans) {
  BddFsm_ptr m = abstraction_bddfsm_from_bdd(env, init, trans);
  DDMgr_ptr dd = BddEnc_get_dd_manager(TesselEnv_bdd_enc(env));
  bdd_free(dd, init);
  bdd_free(dd, trans);
  return m;
}

// ---- Options and package ---------------------------------------------------------

const char* AbsEngine_to_string(AbsEngine engine) {
  // The words are the same as the option values registered in Abstraction_init, so messages name
  // an engine the way a user selects it.
  switch (engine) {
  case ABS_ENGINE_QRX:
    return "qrx";
  case ABS_ENGINE_BDD:
    return "bdd";
  case ABS_ENGINE_HYBRID:
    return "hybrid";
  case ABS_ENGINE_STRUCTURAL:
    return "structural";
  default:
    error_unreachable_code();
  }
}

// The settings of the QRX, hybrid and structural engines are read whichever engine is selected, so
// a caller may change the engine field afterwards.
AbsOpts Abstraction_get_opts(OptsHandler_ptr opts) {
  AbsOpts r{};
  r.engine =
      static_cast<AbsEngine>(OptsHandler_get_enum_option_value(opts, OPT_ABSTRACTION_ENGINE));
  r.qrx = Qe_Qrx_get_opts(opts);
  r.hybrid = Qe_Hybrid_get_opts(opts);
  r.structural = Qe_Structural_get_opts(opts);
  return r;
}

namespace {

// The environment key of the hook a manager takes when it is made.
constexpr const char* kPendingMakeHookKey = "abstraction_mgr_make_hook";

// Environment values are object pointers, and a function pointer cannot portably be stored as one;
// hence this small heap object around it.
struct PendingMakeHook {
  AbstractionMgr_make_hook hook;
};

} // namespace

void Abstraction_init(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Initializing the Abstraction package...\n");
  // Static, so the table remains valid after this function returns.
  static const Opts_EnumRec engines[] = {{"qrx", ABS_ENGINE_QRX},
                                         {"bdd", ABS_ENGINE_BDD},
                                         {"hybrid", ABS_ENGINE_HYBRID},
                                         {"structural", ABS_ENGINE_STRUCTURAL}};
  OptsHandler_ptr opts = TesselEnv_options(env);
  OptsHandler_register_enum_option(opts, OPT_ABSTRACTION_ENGINE, "qrx", engines, 4, true);
  OptsHandler_register_bool_option(opts, OPT_ABSTRACTION_USE_EXPR_AS_PRED_NAME, false, true);
  Qe_utils_init_timer(env, ABSTRACTION_TIMER_MAKE);
  Qe_utils_init_mtimer_snapshot(env, ABSTRACTION_QRX_INIT_CUBES);
  Qe_utils_init_mtimer_snapshot(env, ABSTRACTION_QRX_TRANS_CUBES);
  Qe_utils_init_timer(env, ABSTRACTION_HYBRID_BA2BDD);
  Qe_utils_init_timer(env, ABSTRACTION_HYBRID_QE);
}

void Abstraction_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Quitting the Abstraction package...\n");
  OptsHandler_ptr opts = TesselEnv_options(env);
  OptsHandler_unregister_option(opts, OPT_ABSTRACTION_USE_EXPR_AS_PRED_NAME);
  OptsHandler_unregister_option(opts, OPT_ABSTRACTION_ENGINE);
  // Timers are taken down in the opposite order of their start.
  Qe_utils_quit_timer(env, ABSTRACTION_HYBRID_QE);
  Qe_utils_quit_timer(env, ABSTRACTION_HYBRID_BA2BDD);
  Qe_utils_quit_mtimer_snapshot(env, ABSTRACTION_QRX_TRANS_CUBES);
  Qe_utils_quit_mtimer_snapshot(env, ABSTRACTION_QRX_INIT_CUBES);
  Qe_utils_quit_timer(env, ABSTRACTION_TIMER_MAKE);
  // The record can still be here even if a manager has been created, because Abstraction_get_mgr
  // reads it without removing it.
  delete static_cast<PendingMakeHook*>(TesselEnv_remove_value(env, kPendingMakeHookKey));
  // The manager is made on demand, so there may be none to destroy.
  auto* mgr = static_cast<AbstractionMgr_ptr>(TesselEnv_remove_value(env, ABSTRACTION_MGR_KEY));
  if (mgr != nullptr) AbstractionMgr_destroy(mgr);
}

void Abstraction_print_benchmark(TesselEnv_ptr env, FILE* file) {
  Qe_utils_print_timer(env, ABSTRACTION_TIMER_MAKE, file);
}

void Abstraction_Qrx_print_benchmark(TesselEnv_ptr env, FILE* file) {
  Qe_utils_print_mtimer_snapshot(env, ABSTRACTION_QRX_INIT_CUBES, file);
  Qe_utils_print_mtimer_snapshot(env, ABSTRACTION_QRX_TRANS_CUBES, file);
}

void Abstraction_Hybrid_print_benchmark(TesselEnv_ptr env, FILE* file) {
  Qe_utils_print_timer(env, ABSTRACTION_HYBRID_BA2BDD, file);
  Qe_utils_print_timer(env, ABSTRACTION_HYBRID_QE, file);
}

// The first call creates the manager and stores it in the environment, which keeps it until
// Abstraction_quit. Callers share it and must not destroy it.
AbstractionMgr_ptr Abstraction_get_mgr(TesselEnv_ptr env) {
  auto* mgr = static_cast<AbstractionMgr_ptr>(TesselEnv_get_value(env, ABSTRACTION_MGR_KEY));
  if (mgr == nullptr) {
    mgr = AbstractionMgr_create(env);
    // Picks up a hook that was set before the manager existed.
    if (auto* pending =
            static_cast<PendingMakeHook*>(TesselEnv_get_value(env, kPendingMakeHookKey)))
      AbstractionMgr_set_make_hook(mgr, pending->hook);
    TesselEnv_set_value(env, ABSTRACTION_MGR_KEY, mgr);
  }
  return mgr;
}

// Works before and after the manager is created: an existing manager gets the hook at once, and
// the stored record serves one created later. A null hook clears both.
void Abstraction_set_make_hook(TesselEnv_ptr env, AbstractionMgr_make_hook hook) {
  if (auto* mgr = static_cast<AbstractionMgr_ptr>(TesselEnv_get_value(env, ABSTRACTION_MGR_KEY)))
    AbstractionMgr_set_make_hook(mgr, hook);
  // The old record is removed and freed first, so that at most one is stored under the key.
  delete static_cast<PendingMakeHook*>(TesselEnv_remove_value(env, kPendingMakeHookKey));
  if (hook != nullptr) TesselEnv_set_value(env, kPendingMakeHookKey, new PendingMakeHook{hook});
}
