// The finite-state monitor's record and its construction from a property,
// and the package that keeps monitors of either kind in the environment.
#include "wardex-lite/core/rvsynth/rv.h"

#include "wardex-lite/core/rvsynth/rvFsmView.h"
#include "wardex-lite/core/rvsynth/rvFsm_private.h"

#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "libs/dd/cudd/cudd.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/compile/ExprMgr.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// "RVMonitorDB": the monitors by the property they were built for.
typedef std::unordered_map<Prop_ptr, RV_monitor_ptr> RV_MonitorDB;

// Turns one property into a finite-state monitor and keeps an environment's monitors in a table
// keyed by property. RV_build_monitor_from_props checks its arguments, replaces the property's
// former monitor, then works in a fixed order: preparation, stage 1 of the observables,
// build_tableau, and compute_cubes, which ends in stage 2 because the unobserved cube needs the
// tableau's variables. These steps share the RV_fsm_monitor record, whose diagrams
// RV_monitor_deinit frees. RV_observation_start and RV_observation_end bracket the work on an
// observation and bound what it leaves in memory. RVsynth_init creates the table, so it must run
// before a build.
RV_MonitorDB* monitor_db(TesselEnv_ptr env) {
  return static_cast<RV_MonitorDB*>(TesselEnv_get_value(env, RV_MONITOR_DB_KEY));
}

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 0);
}

DDMgr_ptr dd_of(RV_fsm_monitor_ptr self) {
  return BddEnc_get_dd_manager(self->bdd_enc);
}

// Accepts a null diagram and leaves null behind, so a field can be freed again or refilled without
// a second release of the same reference.
void free_bdd(DDMgr_ptr dd, bdd_ptr& b) {
  if (b != nullptr) bdd_free(dd, b);
  b = nullptr;
}

void destroy_list(NodeList_ptr& l) {
  if (l != nullptr) NodeList_destroy(l);
  l = nullptr;
}

BoolEnc_ptr bool_enc_of(BddEnc_ptr enc) {
  return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
}

// The BDD of a Boolean variable or bit.
bdd_ptr var_bdd(RV_fsm_monitor_ptr self, node_ptr var) {
  // The result is a reference the caller must account for: it is either stored in obs_bdds or
  // var_bdds, which RV_monitor_deinit frees, or freed right after use.
  return BddEnc_expr_to_bdd(self->bdd_enc, var, Nil);
}

// Appends the bit to the observables: BDD and name (the cube is made once
// all are in, see observables_cube).
void add_observable_bit(RV_fsm_monitor_ptr self, node_ptr bit) {
  // The two vectors are parallel: position i of obs_names names the bit whose diagram is at
  // position i of obs_bdds. Append to both or to neither.
  bdd_ptr b = var_bdd(self, bit);
  self->obs_bdds.push_back(b);
  self->obs_names.push_back(bit);
}

// Whether the BDD is a conjunction of un-negated variables (true included).
bool positive_cube(DDMgr_ptr dd, bdd_ptr cube) {
  // The support of a diagram is the positive cube of the variables it depends on, and equal
  // diagrams are the same node, so comparing pointers is enough. For a & !b the support is a & b,
  // another node, hence false; the support of true is true itself.
  bdd_ptr support = bdd_support(dd, cube);
  const bool positive = support == cube;
  bdd_free(dd, support);
  return positive;
}

// The cube of the observable bits from the given position on.
bdd_ptr observables_cube(RV_fsm_monitor_ptr self, std::size_t first) {
  // Bits from earlier calls of stage 1 stay in obs_bdds, so the position selects those of the
  // current call: with 3 bits held before and 2 added, first is 3 and the cube covers the last 2.
  return bdd_cube_of_vars(dd_of(self), self->obs_bdds.data() + first,
                          self->obs_bdds.size() - first);
}

void remove_from(NodeList_ptr list, node_ptr element) {
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    if (NodeList_get_elem_at(list, it) == element) {
      // The iterator may not be used after its element is removed, hence the immediate return;
      // only the first occurrence goes.
      NodeList_remove_elem_at(list, it);
      return;
    }
  }
}

// A variable's BDD (Boolean) or the BDDs of its bits, each through fn.
template <typename Fn> void for_each_bit(RV_fsm_monitor_ptr self, node_ptr var, Fn&& fn) {
  // A Boolean variable is its own single bit. Other variables have no diagram of their own as a
  // Boolean, so fn gets the bits of their Boolean encoding; the list of bits belongs to this
  // function and is freed after the last call.
  if (SymbTable_is_symbol_bool_var(self->symb_table, var)) {
    fn(var);
    return;
  }
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc_of(self->bdd_enc), var);
  for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    fn(NodeList_get_elem_at(bits, it));
  NodeList_destroy(bits);
}

Set_t set_of(NodeList_ptr list) {
  Set_t set = Set_MakeEmpty();
  // A null list counts as an empty one.
  if (list == nullptr) return set;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    set = Set_AddMember(set, NodeList_get_elem_at(list, it));
  return set;
}

// The variables of a tableau list, resolved to their full names, with their
// BDDs appended to var_bdds; returns their cube.
bdd_ptr tableau_cube(RV_fsm_monitor_ptr self, NodeList_ptr vars, const char* message, bool past) {
  // With past set, the function also narrows self->past_init, which the caller must have set to
  // true beforehand. The returned cube is the caller's to free.
  DDMgr_ptr dd = dd_of(self);
  Set_t set = Set_MakeEmpty();
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr name = NodeList_get_elem_at(vars, it);
    // The tableau's lists hold names as the generator wrote them, while the encoder is asked by
    // resolved name. Collecting them in a set also drops duplicates, so a variable enters var_bdds
    // once per call.
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(self->symb_table, name, Nil);
    set = Set_AddMember(set, ResolveSymbol_get_resolved_name(rs));
  }
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr var = Set_GetMember(set, it);
    bdd_ptr b = var_bdd(self, var);
    if (past) {
      // Each past variable adds its negation, so past_init ends as the state in which all of them
      // are false: for p and q it is !p & !q.
      bdd_ptr nb = bdd_not(dd, b);
      bdd_and_accumulate(dd, &self->past_init, nb);
      bdd_free(dd, nb);
    }
    // The reference moves into var_bdds here, so b is not freed in this loop.
    self->var_bdds.push_back(b);
    if (verbose(self->environment))
      Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment),
                  message, var);
  }
  bdd_ptr cube =
      BddEnc_get_vars_cube(self->bdd_enc, set, BDD_ENC_CURRENT | BDD_ENC_INPUT | BDD_ENC_FROZEN);
  Set_ReleaseSet(set);
  return cube;
}

// Runs after build_tableau, whose rewriter and lists of past and future variables it reads. It
// first collects the diagram of every model bit, then the rewriter's and the tableau's variables,
// and from these makes the cubes that the belief states are quantified over.
void compute_cubes(RV_fsm_monitor_ptr self) {
  TesselEnv_ptr env = self->environment;
  DDMgr_ptr dd = dd_of(self);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  for (ListIter_ptr it = NodeList_get_first_iter(self->model_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(self->model_vars, it);
    if (SymbTable_is_symbol_bool_var(self->symb_table, var)) {
      self->var_bdds.push_back(var_bdd(self, var));
      if (verbose(env))
        Logger_nlog(logger, printer, "[compute_cubes] added one Boolean variable: %N\n", var);
      continue;
    }
    if (verbose(env))
      Logger_nlog(logger, printer, "[compute_cubes] adding one scalar variable: %N, encoding: %N\n",
                  var, BoolEnc_get_var_encoding(bool_enc_of(self->bdd_enc), var));
    for_each_bit(self, var, [&](node_ptr bit) {
      self->var_bdds.push_back(var_bdd(self, bit));
      if (verbose(env)) Logger_nlog(logger, printer, "[compute_cubes] added one bit: %N\n", bit);
    });
  }
  // The rewriter's monitor variables (an input read at a state becomes a
  // state variable) belong to the belief states without being observed.
  std::vector<bdd_ptr> monitor_vars;
  if (self->rewriter != nullptr && self->rewriter->layer != nullptr) {
    SymbLayer_ptr layer = self->rewriter->layer;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, STT_VAR) {
      node_ptr var = SymbLayer_iter_get_symbol(layer, &it);
      for_each_bit(self, var, [&](node_ptr bit) { monitor_vars.push_back(var_bdd(self, bit)); });
    }
  }
  // Both vectors need a reference of their own: the one in var_bdds lives until RV_monitor_deinit,
  // the one in monitor_vars is freed at the end of this method.
  for (bdd_ptr b : monitor_vars)
    self->var_bdds.push_back(bdd_dup(b));
  // True is the neutral start for the conjunction that tableau_cube builds up for the past
  // variables, so this must come before that call.
  self->past_init = bdd_true(dd);
  self->past_cube =
      tableau_cube(self, self->past_vars, "[compute_cubes] added one past var: %N\n", true);
  self->future_cube =
      tableau_cube(self, self->future_vars, "[compute_cubes] added one future var: %N\n", false);
  Set_t model = set_of(self->model_vars);
  self->all_vars_cube =
      BddEnc_get_vars_cube(self->bdd_enc, model, BDD_ENC_CURRENT | BDD_ENC_INPUT | BDD_ENC_FROZEN);
  Set_ReleaseSet(model);
  // The cube of the model's variables grows by the tableau's here, and by the new observable bits
  // in stage 2, which therefore has to find it already made.
  bdd_and_accumulate(dd, &self->all_vars_cube, self->past_cube);
  bdd_and_accumulate(dd, &self->all_vars_cube, self->future_cube);
  // Stage 2 rebuilds unobs_cube from nothing, so the rewriter's variables can be added to that
  // cube only after it; added earlier they would be lost.
  RV_monitor_reset_observables_stage2(self);
  for (bdd_ptr b : monitor_vars) {
    bdd_and_accumulate(dd, &self->unobs_cube, b);
    bdd_free(dd, b);
  }
}

// The tableau of the property joined to the model: the two product machines.
void build_tableau(RV_fsm_monitor_ptr self) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  (void)exprs;
  self->rewriter = Prop_Rewriter_create(env, self->property, 0, 0, FSM_TYPE_BDD, self->bdd_enc);
  Prop_Rewriter_make_monitor_vars_visible(self->rewriter);
  // From here self->property is what the rewriter returned, which may be another object than the
  // property the monitor was asked for. The table of monitors is keyed by the latter, so look a
  // monitor up with the original property.
  self->property = Prop_Rewriter_rewrite(self->rewriter);

  node_ptr spec =
      Compile_FlattenSexpExpandDefine(self->symb_table, Prop_get_expr_core(self->property), Nil);
  node_ptr context = Nil;
  // A formula from inside a module instance comes wrapped in a CONTEXT node, with the context on
  // the left and the formula on the right. The two are split because the tableau generator takes
  // the bare formula and the flattening takes the context.
  if (spec != Nil && node_get_type(spec) == CONTEXT) {
    context = car(spec);
    spec = cdr(spec);
  }
  Prop_Rewriter_update_original_property(self->rewriter);

  FlatHierarchy_ptr fh = FlatHierarchy_create(Prop_get_symb_table(self->property));
  // Frees the hierarchy on each way out, including an error raised while the tableau or the
  // machines are built.
  struct HierarchyHolder {
    FlatHierarchy_ptr fh;
    ~HierarchyHolder() { FlatHierarchy_destroy(fh); }
  } holder{fh};

  // The environment keeps the number as uid + 3 and it is read back less 2, so each tableau gets
  // the next one: the first uses 0 and stores 3, the second reads 3 - 2 = 1 and stores 4. The
  // number goes into the module's name, which must not repeat, and the stored value stays
  // non-null.
  unsigned uid = 0;
  if (TesselEnv_has_value(env, RV_LTL_SPEC_COUNTER_KEY))
    uid = static_cast<unsigned>(
        reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, RV_LTL_SPEC_COUNTER_KEY)) - 2);
  RV_ltl_spec_to_hierarchy(env, spec, context, self->prop_layer, fh, uid, &self->future_vars,
                           &self->past_vars);
  TesselEnv_set_or_replace_value(env, RV_LTL_SPEC_COUNTER_KEY,
                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(uid) + 3));
  if (verbose(env)) {
    Logger_ptr logger = TesselEnv_logger(env);
    MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
    for (NodeList_ptr l : {self->future_vars, self->past_vars}) {
      const char* what = l == self->future_vars ? "found future-var: %N\n" : "found past-var: %N\n";
      for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
           it = ListIter_get_next(it))
        Logger_nlog(logger, printer, what, NodeList_get_elem_at(l, it));
    }
  }

  const char* layer = SymbLayer_get_name(self->prop_layer);
  // The Boolean encoder comes first because the BDD encoder builds on the bits it defines. Both
  // must know the layer before a machine over the tableau's variables is made below.
  BaseEnc_commit_layer(BASE_ENC(bool_enc_of(self->bdd_enc)), layer);
  BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), layer);
  BddFsm_ptr prop_fsm = Prop_compute_ground_bdd_fsm(env, self->property);

  // A property without a machine of its own uses the environment's.
  SexpFsm_ptr model = Prop_get_scalar_sexp_fsm(self->property);
  if (model == nullptr) model = TesselEnv_sexp_fsm(env);
  // The model's variables join the hierarchy before the tableau's machine is created, so that its
  // variable set covers both sides of the product.
  Set_t model_vars = SexpFsm_get_vars(model);
  for (Set_Iterator_t it = Set_GetFirstIter(model_vars); !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    FlatHierarchy_add_var(fh, Set_GetMember(model_vars, it));
  SexpFsm_ptr tableau = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  const TransType method = GenericTrans_get_type(BddFsm_get_trans(prop_fsm));
  // Over the tableau's and the model's variables only: the other monitors'
  // variables stay out of its cubes.
  self->fsm_pos = FsmBuilder_create_bdd_fsm_of_own_vars(TesselEnv_fsm_builder(env), self->bdd_enc,
                                                        tableau, method);
  SexpFsm_destroy(tableau);
  // The tableau's machine is extended in place by the property's own, so fsm_pos is the product
  // from here on and has to be complete before it is copied.
  BddFsm_apply_synchronous_product_extended(self->fsm_pos, prop_fsm, false);

  DDMgr_ptr dd = dd_of(self);
  self->fsm_neg = BddFsm_copy(self->fsm_pos);
  bdd_ptr init = BddFsm_get_init(self->fsm_pos);
  bdd_ptr negated = bdd_not(dd, init);
  BddFsm_set_init(self->fsm_neg, negated);
  bdd_free(dd, negated);
  bdd_free(dd, init);
}

} // namespace

// ---- The record --------------------------------------------------------------

RV_fsm_monitor::RV_fsm_monitor(TesselEnv_ptr env, Prop_ptr prop, std::vector<Prop_ptr> props)
    : RV_monitor(env), RV_MonitorBasis(prop, std::move(props)),
      automata_mgr(AutomataManager_create(env)) {}

void RV_fsm_monitor::finalize(void*) {
  RV_monitor_deinit(this);
  delete this;
}

// Hands out a new reference, which the caller must free; null while no observables have been set.
bdd_ptr RV_fsm_monitor::observables_cube() const {
  return obs_cube != nullptr ? bdd_dup(obs_cube) : nullptr;
}

// Tells the two kinds of monitor apart: null for one that is not finite-state, and for a null
// pointer.
RV_fsm_monitor_ptr RV_fsm_of(RV_monitor_ptr monitor) {
  return dynamic_cast<RV_fsm_monitor_ptr>(monitor);
}

// A monitor that is not finite-state yields an empty view with no cube and no automaton, so
// callers can read it without asking for the kind first. The empty tables are static and therefore
// outlive the call.
RV_FsmView RV_fsm_view(RV_monitor_ptr monitor) {
  static const std::vector<bdd_ptr> no_bits;
  static const std::vector<node_ptr> no_names;
  static const std::unordered_map<node_ptr, node_ptr> no_exprs;
  if (RV_fsm_monitor_ptr m = RV_fsm_of(monitor))
    return {m->obs_given,   m->obs_cube,    m->obs_bdds,         m->obs_names,
            m->bit_to_expr, m->expr_to_bit, m->monitor_automaton};
  return {false, nullptr, no_bits, no_names, no_exprs, no_exprs, nullptr};
}

RV_fsm_monitor_ptr RV_monitor_create(TesselEnv_ptr env, Prop_ptr property,
                                     std::vector<Prop_ptr> properties) {
  return new RV_fsm_monitor(env, property, std::move(properties));
}

void RV_monitor_destroy(RV_monitor_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// Takes apart a monitor in any state of construction, since an error during the build ends here
// too; hence the null tests. The layers, the automata and both machines go first, then the
// diagrams.
void RV_monitor_deinit(RV_fsm_monitor_ptr self) {
  RV_monitor_remove_layers(self->environment, self);
  RV_monitor_reset_automata(self);
  if (self->fsm_pos != nullptr) BddFsm_destroy(self->fsm_pos);
  if (self->fsm_neg != nullptr) BddFsm_destroy(self->fsm_neg);
  self->fsm_pos = self->fsm_neg = nullptr;
  // The diagram manager is reached through bdd_enc, so without an encoder there is nothing that
  // could be freed here.
  if (self->bdd_enc != nullptr) {
    DDMgr_ptr dd = dd_of(self);
    for (bdd_ptr* b : {&self->belief_pos, &self->belief_neg, &self->past_cube, &self->past_init,
                       &self->future_cube, &self->all_vars_cube, &self->obs_cube, &self->unobs_cube,
                       &self->obs_equations})
      free_bdd(dd, *b);
    for (bdd_ptr b : self->obs_bdds)
      bdd_free(dd, b);
    for (bdd_ptr b : self->var_bdds)
      bdd_free(dd, b);
    self->obs_bdds.clear();
    self->var_bdds.clear();
    free_bdd(dd, self->last_observation.bdd);
  }
  self->bit_to_expr.clear();
  self->expr_to_bit.clear();
  self->obs_names.clear();
  if (self->automata_mgr != nullptr) AutomataManager_destroy(self->automata_mgr);
  self->automata_mgr = nullptr;
  for (NodeList_ptr* l : {&self->new_bits, &self->unobservables})
    destroy_list(*l);
  RV_monitor_basis_release(self);
}

// Decides what is observed. A Boolean variable is its own bit; another variable contributes its
// encoding bits; a Boolean expression gets a new input bit tied to it by an equation. Without
// with_new_bits only the Boolean variables are taken and other entries are passed over. An empty
// or null list observes all model variables.
void RV_monitor_reset_observables_stage1(RV_fsm_monitor_ptr self, NodeList_ptr observables,
                                         bool with_new_bits) {
  TesselEnv_ptr env = self->environment;
  DDMgr_ptr dd = dd_of(self);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  const bool all = observables == nullptr || NodeList_get_length(observables) == 0;
  // The copy is made before the old list is destroyed, so a caller may pass the monitor's own
  // observables.
  NodeList_ptr list = all ? NodeList_copy(self->model_vars) : NodeList_copy(observables);
  destroy_list(self->observables);
  self->observables = list; // the monitor's from now on, also when an error unwinds
  destroy_list(self->unobservables);
  destroy_list(self->new_bits);
  // Starts as all model variables and loses each one that turns out to be observed. A variable
  // that occurs only inside an observed expression stays in the list, because its own value is not
  // seen.
  self->unobservables = NodeList_copy(self->model_vars);
  self->new_bits = NodeList_create();
  free_bdd(dd, self->obs_cube);
  // A valid placeholder while the loop runs; the real cube can be made only once the new bits have
  // diagrams.
  self->obs_cube = bdd_true(dd);
  const std::size_t first_bit = self->obs_bdds.size();
  node_ptr equations = Nil;

  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr entry = NodeList_get_elem_at(list, it);
    if (verbose(env))
      Logger_nlog(logger, printer, "[reset_observable_new] processing new observable: %N\n", entry);
    if (SymbTable_is_symbol_bool_var(self->symb_table, entry)) {
      if (verbose(env))
        Logger_nlog(logger, printer, "[reset_observable_new] added one observable: %N\n", entry);
      add_observable_bit(self, entry);
      remove_from(self->unobservables, entry);
    } else if (with_new_bits && SymbTable_is_symbol_var(self->symb_table, entry)) {
      if (verbose(env))
        Logger_nlog(logger, printer, "[reset_observable_new] adding one scalar observable: %N\n",
                    entry);
      for_each_bit(self, entry, [&](node_ptr bit) {
        if (verbose(env))
          Logger_nlog(logger, printer, "[reset_observable_new] added one observable bit: %N\n",
                      bit);
        add_observable_bit(self, bit);
      });
      remove_from(self->unobservables, entry);
    } else if (with_new_bits) {
      // Declared as a flat name, like every variable of the model; names
      // other monitors' bits (or the model) hold are passed over.
      node_ptr bit = Nil;
      // The counter moves on at each try, so a rejected name is not tried again: if
      // __RV_OBSERVABLE__0 is taken, the next candidate is __RV_OBSERVABLE__1. Once the name is
      // declared in obs_layer, later monitors pass it over in turn.
      do {
        const std::string name = "__RV_OBSERVABLE__" + std::to_string(self->obs_bit_count++);
        bit = NodeMgr_find_node(nodes, DOT, Nil, sym_intern(env, name.c_str()));
      } while (!SymbLayer_can_declare_var(self->obs_layer, bit));
      SymbLayer_declare_input_var(self->obs_layer, bit,
                                  SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
      if (verbose(env))
        Logger_nlog(logger, printer, "[reset_observable_new] added one new bit: %N (for %N)\n", bit,
                    entry);
      // The two maps are inverse to each other and must be changed together. The bit gets no
      // diagram yet, because its layer is committed only after the loop.
      self->expr_to_bit[entry] = bit;
      self->bit_to_expr[bit] = entry;
      equations = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, IFF, bit, entry), equations);
      NodeList_append(self->new_bits, bit);
    }
  }

  free_bdd(dd, self->obs_equations);
  // True constrains nothing, which is the right value when no expression is observed. With
  // observed expressions p > 3 and q it becomes (b0 <-> p > 3) & (b1 <-> q) if q is itself no
  // variable.
  self->obs_equations = bdd_true(dd);
  if (with_new_bits) {
    const char* layer = SymbLayer_get_name(self->obs_layer);
    // Committing the layer gives the new bits their encoding; asking for their diagrams or for
    // those of the equations before this would fail.
    BaseEnc_commit_layer(BASE_ENC(bool_enc_of(self->bdd_enc)), layer);
    BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), layer);
    for (ListIter_ptr it = NodeList_get_first_iter(self->new_bits); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      add_observable_bit(self, NodeList_get_elem_at(self->new_bits, it));
    // Consing put the last equation first; reversing restores the order in which the observables
    // were given.
    equations = reverse(equations);
    for (node_ptr l = equations; l != Nil; l = cdr(l)) {
      if (verbose(env))
        Logger_nlog(logger, printer, "[reset_observable_new] adding one equation: %N\n", car(l));
      bdd_ptr eq = BddEnc_expr_to_bdd(self->bdd_enc, car(l), Nil);
      bdd_and_accumulate(dd, &self->obs_equations, eq);
      bdd_free(dd, eq);
    }
  }
  free_list(nodes, equations);
  free_bdd(dd, self->obs_cube);
  self->obs_cube = observables_cube(self, first_bit);
}

// Completes the cubes once the tableau is known: all_vars_cube, past_cube and future_cube must
// exist already. The two lists left by stage 1 are used up here, so a repeated call does not add
// the same bits again.
void RV_monitor_reset_observables_stage2(RV_fsm_monitor_ptr self) {
  TesselEnv_ptr env = self->environment;
  DDMgr_ptr dd = dd_of(self);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  if (self->new_bits != nullptr) {
    for (ListIter_ptr it = NodeList_get_first_iter(self->new_bits); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      bdd_ptr b = var_bdd(self, NodeList_get_elem_at(self->new_bits, it));
      bdd_and_accumulate(dd, &self->all_vars_cube, b);
      // No free here: var_bdds takes over the reference.
      self->var_bdds.push_back(b);
    }
  }
  free_bdd(dd, self->unobs_cube);
  // The tableau's variables are internal to the monitor and so are unobserved from the start; the
  // loop adds the model variables that stage 1 left over.
  self->unobs_cube = bdd_and(dd, self->past_cube, self->future_cube);
  if (self->unobservables != nullptr) {
    for (ListIter_ptr it = NodeList_get_first_iter(self->unobservables); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr var = NodeList_get_elem_at(self->unobservables, it);
      const bool boolean = SymbTable_is_symbol_bool_var(self->symb_table, var);
      for_each_bit(self, var, [&](node_ptr bit) {
        if (verbose(env))
          Logger_nlog(logger, printer,
                      boolean ? "[reset_observable_new] added one non-observable: %N\n"
                              : "[reset_observable_new] added one non-observable bit: %N\n",
                      bit);
        bdd_ptr b = var_bdd(self, bit);
        bdd_and_accumulate(dd, &self->unobs_cube, b);
        bdd_free(dd, b);
      });
    }
  }
  destroy_list(self->new_bits);
  destroy_list(self->unobservables);
}

int RV_output_value(const RV_monitor* self) {
  return static_cast<int>(self->current_verdict());
}

// ---- Construction ------------------------------------------------------------

RV_monitor_ptr RV_find_monitor(TesselEnv_ptr env, Prop_ptr property) {
  RV_MonitorDB* db = monitor_db(env);
  // Null means either that there is no table or that the property has no monitor.
  if (db == nullptr) return nullptr;
  auto it = db->find(property);
  return it == db->end() ? nullptr : it->second;
}

void RV_register_monitor(TesselEnv_ptr env, Prop_ptr property, RV_monitor_ptr monitor) {
  RV_MonitorDB* db = monitor_db(env);
  auto old = db->find(property);
  // Registering the same monitor twice must not destroy it, hence the second test. A different one
  // is taken out of the table before it is destroyed, so the table never points at a dead monitor.
  if (old != db->end() && old->second != monitor) {
    RV_monitor_ptr previous = old->second;
    db->erase(old);
    RV_monitor_destroy(previous);
  }
  (*db)[property] = monitor;
}

bool RV_observable_is_valid(TesselEnv_ptr env, node_ptr observable) {
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, observable, Nil);
  // Any variable will do, whatever its type, since its encoding bits can be observed. Other
  // expressions must be Boolean to fit in one bit: with an integer variable x, both x and x > 3
  // are accepted, x + 3 is not.
  if (!ResolveSymbol_is_error(rs) &&
      SymbTable_is_symbol_var(st, ResolveSymbol_get_resolved_name(rs)))
    return true;
  TypeChecker_ptr tc = BaseEnc_get_type_checker(BASE_ENC(enc));
  bool boolean = false;
  // An error raised by the type checker ends the protected block with boolean still false, so a
  // malformed expression is answered with a plain no.
  ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (!TypeChecker_is_expression_wellformed(tc, observable, Nil)) return;
    SymbType_ptr type = TypeChecker_get_expression_type(tc, observable, Nil);
    boolean = type != nullptr && SymbType_is_boolean(type);
  });
  return boolean;
}

RV_monitor_ptr RV_build_monitor_from_props(TesselEnv_ptr env,
                                           const std::vector<Prop_ptr>& properties, bool,
                                           bdd_ptr observable_cube, NodeList_ptr observables) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (properties.size() != 1) {
    // A monitor watches one formula: a list of several (or none) has no
    // tableau to build from.
    StreamMgr_print_error(streams,
                          "Error: a monitor is built for exactly one property, but %d were "
                          "given; select one with -n, -P or -p.\n",
                          static_cast<int>(properties.size()));
    return nullptr;
  }
  // The observables cube names variables: a literal with a value (a negated
  // bit, a scalar equal to a constant) names none, and is refused before
  // the property's current monitor is replaced.
  if (observable_cube != nullptr && !positive_cube(TesselEnv_dd(env), observable_cube)) {
    StreamMgr_print_error(streams, "Error: the observables cube must be a conjunction of Boolean "
                                   "variables, none negated and none compared with a value.\n");
    return nullptr;
  }
  // An observable that is neither a variable nor a Boolean expression
  // would have no bit to stand for it.
  if (observables != nullptr) {
    for (ListIter_ptr it = NodeList_get_first_iter(observables); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr observable = NodeList_get_elem_at(observables, it);
      if (RV_observable_is_valid(env, observable)) continue;
      StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env),
                             "Error: the observable \"%N\" is neither a variable nor a Boolean "
                             "expression.\n",
                             observable);
      return nullptr;
    }
  }
  Prop_ptr prop = properties.front();
  RV_MonitorDB* db = monitor_db(env);
  auto old = db->find(prop);
  if (old != db->end()) {
    RV_monitor_ptr previous = old->second;
    db->erase(old);
    RV_monitor_destroy(previous);
  }
  // The slot for a monitor that is not in the table is emptied as well, so a build also ends that
  // monitor, whatever property it was made for.
  if (TesselEnv_has_value(env, RV_MONITOR_UN_KEY))
    RV_monitor_destroy(static_cast<RV_monitor_ptr>(TesselEnv_remove_value(env, RV_MONITOR_UN_KEY)));

  RV_fsm_monitor_ptr self = RV_monitor_create(env, prop, properties);
  // An error before the monitor is registered must not leave it behind. A
  // failure of that clean-up itself (memory running out while the
  // monitor's layers are removed) cannot be reported on the way out of the
  // first and is dropped.
  struct Pending {
    RV_fsm_monitor_ptr monitor;
    ~Pending() {
      if (monitor == nullptr) return;
      try {
        RV_monitor_destroy(monitor);
      } catch (...) {
      }
    }
  } pending{self};
  // The prepared list is a working copy; the holder frees it on return and on an error alike, and
  // stage 1 takes its own copy.
  struct ListHolder {
    NodeList_ptr list;
    ~ListHolder() { NodeList_destroy(list); }
  } prepared_holder{RV_monitor_prepare(env, self, observables, true)};
  NodeList_ptr prepared = prepared_holder.list;
  self->obs_given = observables != nullptr && NodeList_get_length(observables) > 0;
  if (observable_cube != nullptr) {
    NodeList_ptr in_cube =
        BddEnc_get_vars_in_cube_NodeList(self->bdd_enc, observable_cube, self->model_vars, false);
    // Variables named by the cube join those of the list before stage 1 reads it. The union is
    // without repeats, so a variable given both ways is not observed twice.
    NodeList_concat_unique(prepared, in_cube);
    NodeList_destroy(in_cube);
  }
  RV_monitor_reset_observables_stage1(self, prepared, true);

  if (verbose(env)) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, "Monitoring ");
    Prop_print(prop, Logger_get_ostream(logger),
               static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
    Logger_log(logger, "\n");
  }
  // Errors in the construction are caught here so that a message can be printed before the program
  // is asked to exit.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] { build_tableau(self); });
  if (status != 0) {
    StreamMgr_print_error(streams, "An error occured during tableau construction.\n");
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  compute_cubes(self);
  // Ownership passes to the table. Were the pointer kept, the holder would destroy the monitor on
  // return and leave the table with a dead entry.
  pending.monitor = nullptr;
  (*db)[prop] = self;
  return self;
}

// Generates the tableau module for the formula, flattens it into the given layer and merges it
// into the hierarchy. Each list pointer that is not null receives a list, possibly empty but never
// null, which the caller owns.
void RV_ltl_spec_to_hierarchy(TesselEnv_ptr env, node_ptr formula, node_ptr context,
                              SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, unsigned uid,
                              NodeList_ptr* future_vars, NodeList_ptr* past_vars) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  // A missing or constantly true formula needs no tableau: the hierarchy is left as it is, and the
  // empty lists keep the callers' loops valid.
  if (formula == Nil || ExprMgr_is_true(TesselEnv_exprs(env), formula)) {
    if (future_vars != nullptr) *future_vars = NodeList_create();
    if (past_vars != nullptr) *past_vars = NodeList_create();
    return;
  }
  // The module's name grows with the number, so a long-running monitor
  // service can build any number of tableaux.
  const std::string module_name = "ltl_spec_" + std::to_string(uid);
  Ltl2smvOutput output;
  node_ptr module = ltl2smv_core_extended(st, uid, formula, nullptr,
                                          LTL2SMV_RETURN_VARS | LTL2SMV_NO_PAST_INIT, &output);
  // The module must be hashed before the flattening, which looks it up by name. That name is made
  // from uid here and by the generator, so the same uid has to reach both.
  CompileFlatten_hash_module(env, module);
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Flattening the generated tableau....");
  FlatHierarchy_ptr tableau = Compile_FlattenHierarchy(
      env, st, layer, sym_intern(env, module_name.c_str()), context, Nil, false, true, nullptr);
  FlatHierarchy_mergeinto(hierarchy, tableau);
  FlatHierarchy_destroy(tableau);
  // A list the caller does not ask for is destroyed here, since nobody else would free it.
  if (future_vars != nullptr)
    *future_vars = output.future_vars != nullptr ? output.future_vars : NodeList_create();
  else if (output.future_vars != nullptr)
    NodeList_destroy(output.future_vars);
  if (past_vars != nullptr)
    *past_vars = output.past_vars != nullptr ? output.past_vars : NodeList_create();
  else if (output.past_vars != nullptr)
    NodeList_destroy(output.past_vars);
}

bdd_ptr Simulate_get_constraints_from_string(TesselEnv_ptr env, const char* text, BddEnc_ptr enc,
                                             bool allow_nexts, bool allow_inputs) {
  return simulate_get_constraints_from_string(env, text, enc, allow_nexts, allow_inputs);
}

namespace {

TypeChecker_ptr observation_checker(BddEnc_ptr enc) {
  return SymbTable_get_type_checker(BaseEnc_get_symb_table(BASE_ENC(enc)));
}

} // namespace

// Opens the bracket that RV_observation_end closes: what the encoder, the type checker and the
// node manager store in between is marked as belonging to an observation and can be dropped later.
void RV_observation_start(TesselEnv_ptr env, BddEnc_ptr enc) {
  BddEnc_start_transient_evaluation(enc);
  TypeChecker_start_transient(observation_checker(enc));
  NodeMgr_start_transient(TesselEnv_nodes(env));
}

void RV_observation_end(TesselEnv_ptr env, BddEnc_ptr enc, std::size_t keep) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  NodeMgr_end_transient(nodes);
  // The nodes of past observations add up until they exceed the limit. Then keep is forced to 0,
  // so the caches below are emptied rather than trimmed, and the nodes themselves are released at
  // the end.
  const bool release = NodeMgr_transient_size(nodes) > RV_OBSERVATION_NODES;
  if (release) keep = 0;
  BddEnc_end_transient_evaluation(enc, keep);
  TypeChecker_end_transient(observation_checker(enc), keep);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // The bound follows keep: 100 entries kept in the other caches allow 400 here, and a release
  // allows none. The memo is touched only if the environment has one.
  if (TesselEnv_has_value(env, ENV_DEPENDENCY))
    FormulaDependency_bound_memo(TesselEnv_dependency(env), st, 4 * keep);
  if (release) RV_release_transient(env, enc);
}

// Frees the observations' nodes in three phases: the monitors report what they still need, the
// caches that refer to the rest are emptied, and only then are the nodes released. A cache cleared
// after the release would be left with pointers to freed nodes.
void RV_release_transient(TesselEnv_ptr env, BddEnc_ptr enc) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // What the monitors still hold (an SMT monitor's beliefs and pending
  // observations) stays; they let go of every encoder and memo of their
  // own that may hold the others.
  std::vector<node_ptr> held;
  // The node manager is shared by all monitors, so those in the table and the one in the separate
  // slot must both be asked; a monitor left out would lose nodes it still uses.
  std::vector<RV_monitor_ptr> monitors;
  if (RV_MonitorDB* db = monitor_db(env))
    for (auto& entry : *db)
      monitors.push_back(entry.second);
  if (TesselEnv_has_value(env, RV_MONITOR_UN_KEY))
    monitors.push_back(static_cast<RV_monitor_ptr>(TesselEnv_get_value(env, RV_MONITOR_UN_KEY)));
  for (RV_monitor_ptr m : monitors)
    m->before_transient_release(&held);
  // The observations' entries in the encoder's cache and the type checker's
  // memo, then every memo of the symbol table and the environment's
  // normal forms; nothing holds the transient nodes any more once the
  // diagrams that died with the encoder's entries (whose leaves name nodes)
  // are collected, with the operation cache that names them.
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BddEnc_end_transient_evaluation(enc, 0);
  TypeChecker_end_transient(observation_checker(enc), 0);
  if (TesselEnv_has_value(env, ENV_DEPENDENCY))
    FormulaDependency_bound_memo(TesselEnv_dependency(env), st, 0);
  SymbTable_clear_memos(st);
  clear_assoc(TesselEnv_get_handled_hash_ptr(env, WFF2NNF_HASH));
  DdManager* dd = DDMgr_get_dd_manager(BddEnc_get_dd_manager(enc));
  Cudd_GarbageCollect(dd);
  NodeMgr_release_transient_except(nodes, held);
  // The second call comes when the nodes are gone, so whatever a monitor sets up again here cannot
  // pick up one that is about to be freed.
  for (RV_monitor_ptr m : monitors)
    m->after_transient_release();
}

// ---- The package ---------------------------------------------------------------

namespace {

void destroy_all(RV_MonitorDB* db) {
  // The entries point at destroyed monitors until the table is cleared, so nothing may look a
  // monitor up in between.
  for (auto& [prop, monitor] : *db)
    RV_monitor_destroy(monitor);
  db->clear();
}

void drop_unregistered(TesselEnv_ptr env) {
  // The value is taken out of the environment first, so the key no longer leads to the monitor
  // while it is being destroyed.
  if (TesselEnv_has_value(env, RV_MONITOR_UN_KEY))
    RV_monitor_destroy(static_cast<RV_monitor_ptr>(TesselEnv_remove_value(env, RV_MONITOR_UN_KEY)));
}

} // namespace

void RVsynth_init(TesselEnv_ptr env) {
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Initializing the rvsynth package... \n");
  // A repeated call destroys the monitors but keeps the table object, so the package starts empty
  // again without a second table.
  if (TesselEnv_has_value(env, RV_MONITOR_DB_KEY))
    destroy_all(monitor_db(env));
  else
    TesselEnv_set_value(env, RV_MONITOR_DB_KEY, new RV_MonitorDB());
  drop_unregistered(env);
}

void RVsynth_quit(TesselEnv_ptr env) {
  // Without a table there is nothing to delete, so quitting twice or without initialising is
  // harmless. Removing the key lets a later RVsynth_init create a new table.
  if (TesselEnv_has_value(env, RV_MONITOR_DB_KEY)) {
    RV_MonitorDB* db = monitor_db(env);
    destroy_all(db);
    delete db;
    TesselEnv_remove_value(env, RV_MONITOR_DB_KEY);
  }
  drop_unregistered(env);
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Quitting the rvsynth package... \n");
}
