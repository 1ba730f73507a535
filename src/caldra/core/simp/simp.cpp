// Hierarchy clean-up, expansion and range invariants.
#include "caldra/core/simp/simp.h"

#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"
#include "caldra/core/simp/range_red/RangeRed.h"
#include "caldra/core/simp/range_red/VarDomain.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/compileDag.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/OrdGroups.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/node/printers/NodeText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The sections of a hierarchy and its property lists, in the order the
// services walk them.
struct Section {
  node_ptr (*get)(const FlatHierarchy*);
  void (*set)(FlatHierarchy_ptr, node_ptr);
};
const Section kSections[] = {
    {FlatHierarchy_get_trans, FlatHierarchy_set_trans},
    {FlatHierarchy_get_init, FlatHierarchy_set_init},
    {FlatHierarchy_get_invar, FlatHierarchy_set_invar},
    {FlatHierarchy_get_compassion, FlatHierarchy_set_compassion},
    {FlatHierarchy_get_justice, FlatHierarchy_set_justice},
    {FlatHierarchy_get_input, FlatHierarchy_set_input},
};
const Section kPropertyLists[] = {
    {FlatHierarchy_get_spec, FlatHierarchy_set_spec},
    {FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec},
    {FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec},
    {FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec},
    {FlatHierarchy_get_compute, FlatHierarchy_set_compute},
};

bool is_specification(node_ptr n) {
  switch (node_get_type(n)) {
  case SPEC:
  case LTLSPEC:
  case INVARSPEC:
  case PSLSPEC:
  case COMPUTE:
    return true;
  default:
    return false;
  }
}

// Calls fn(v, name, assignment) for each assignment to next(v), init(v)
// and v of each state variable v of the set, frozen ones included (their
// init assignments are part of the model too).
template <typename Fn> void for_each_state_assignment(FlatHierarchy_ptr fh, Set_t vars, Fn fn) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  NodeMgr_ptr nm = TesselEnv_nodes(FlatHierarchy_get_environment(fh));
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    if (!SymbTable_is_symbol_state_var(st, v) && !SymbTable_is_symbol_frozen_var(st, v)) continue;
    for (node_ptr name :
         {NodeMgr_find_node(nm, NEXT, v, Nil), NodeMgr_find_node(nm, SMALLINIT, v, Nil), v}) {
      node_ptr assign = FlatHierarchy_lookup_assign(fh, name);
      if (assign != Nil) fn(v, name, assign);
    }
  }
}

void drop_dependencies(SymbTable_ptr st, Set_t* candidates, node_ptr expr) {
  if (expr == Nil || Set_IsEmpty(*candidates)) return;
  Set_t deps = Formula_GetDependencies(st, expr, Nil);
  *candidates = Set_Difference(*candidates, deps);
  Set_ReleaseSet(deps);
}

} // namespace

void simp_cleanup_hierarchy(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy,
                            bool remove_from_layers) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Starting hierarchy cleanup...\n");

  Set_t vars = Set_Copy(FlatHierarchy_get_vars(hierarchy));
  Set_t candidates = Set_Copy(vars);
  for_each_state_assignment(hierarchy, vars, [&](node_ptr v, node_ptr, node_ptr assign) {
    drop_dependencies(st, &candidates, assign);
    candidates = Set_RemoveMember(candidates, v);
  });
  for (const Section& s : kSections)
    drop_dependencies(st, &candidates, s.get(hierarchy));
  for (const Section& s : kPropertyLists) {
    for (node_ptr l = s.get(hierarchy); l != Nil; l = cdr(l)) {
      if (node_get_type(l) != CONS || !is_specification(car(l))) {
        ErrorMgr_internal_error(TesselEnv_errors(env),
                                "Unable to determine the dependencies of the properties "
                                "obtained from FlatHierarchy.");
      }
      drop_dependencies(st, &candidates, car(car(l)));
    }
  }

  // The DEFINEs over a variable about to go.
  std::vector<node_ptr> defines;
  if (!Set_IsEmpty(candidates)) {
    SymbTableIter iter;
    for (SymbTable_gen_iter(st, &iter, STT_DEFINE); !SymbTable_iter_is_end(st, &iter);
         SymbTable_iter_next(st, &iter)) {
      node_ptr d = SymbTable_iter_get_symbol(st, &iter);
      Set_t deps = Formula_GetDependencies(st, SymbTable_get_define_flatten_body(st, d), Nil);
      if (Set_Intersects(deps, candidates)) defines.push_back(d);
      Set_ReleaseSet(deps);
    }
  }

  StreamMgr_ptr streams = TesselEnv_streams(env);
  for (Set_Iterator_t it = Set_GetFirstIter(candidates); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(candidates, it);
    if (SymbTable_is_symbol_state_var(st, v)) {
      StreamMgr_nprint_error(streams, wff, "%s%N%s", "WARNING! I'm going to remove '", v,
                             "' variable because it is not used any more!\n");
      StreamMgr_print_error(streams, "This could be a problem for future integration ");
      StreamMgr_print_error(streams, "between old and new model!\n");
    }
    if (remove_from_layers) SymbLayer_remove_var(SymbTable_variable_get_layer(st, v), v);
    FlatHierarchy_remove_var(hierarchy, v);
    if (opt_verbose_level_gt(opts, 1)) {
      Logger_nlog(logger, wff, "Removed '%N' variable because it is not used any more.\n", v);
    }
  }
  for (node_ptr d : defines) {
    if (!remove_from_layers) continue;
    SymbLayer_remove_define(SymbTable_define_get_layer(st, d), d);
    if (opt_verbose_level_gt(opts, 1)) {
      Logger_nlog(logger, wff, "Removed '%N' define because it is not used any more.\n", d);
    }
  }
  Set_ReleaseSet(candidates);
  Set_ReleaseSet(vars);
}

FlatHierarchy_ptr simp_expand_hierarcy(FlatHierarchy_ptr hierarchy) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  TesselEnv_ptr env = FlatHierarchy_get_environment(hierarchy);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  FlatHierarchy_ptr result = FlatHierarchy_create(st);

  Set_t vars = FlatHierarchy_get_vars(hierarchy);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(result, Set_GetMember(vars, it));
  }
  for_each_state_assignment(hierarchy, vars, [&](node_ptr, node_ptr name, node_ptr assign) {
    FlatHierarchy_insert_assign(result, name,
                                MasterCompilePredicateNormaliser_normalise_expr(pn, assign, true));
  });
  for (const Section& s : kSections) {
    node_ptr e = s.get(hierarchy);
    if (e != Nil) s.set(result, MasterCompilePredicateNormaliser_normalise_expr(pn, e, true));
  }
  for (const Section& s : kPropertyLists) {
    node_ptr list = Nil;
    for (node_ptr l = s.get(hierarchy); l != Nil; l = cdr(l)) {
      node_ptr spec = car(l);
      node_ptr body = MasterCompilePredicateNormaliser_normalise_specification(pn, car(spec));
      list = NodeMgr_cons(nm, NodeMgr_find_node(nm, node_get_type(spec), body, Nil), list);
    }
    s.set(result, list);
  }
  MasterCompilePredicateNormaliser_destroy(pn);
  return result;
}

void Simp_init(TesselEnv_ptr env) {
  (void)env;
}

void Simp_quit(TesselEnv_ptr env) {
  (void)env;
}

void Simp_normalize_predicate(TesselEnv_ptr env, SexpFsm_ptr fsm, FILE* out, bool module, bool dag,
                              node_ptr expr) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  if (out == nullptr) out = StreamMgr_get_output_stream(TesselEnv_streams(env));
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  node_ptr e =
      MasterCompilePredicateNormaliser_normalise_expr(pn, Compile_FlattenSexp(st, expr, Nil), true);
  MasterCompilePredicateNormaliser_destroy(pn);
  if (module) {
    std::fprintf(out, "MODULE main\n\n");
    NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
    for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(vars, it);
      const char* kind = SymbTable_is_symbol_frozen_var(st, v)  ? "FROZENVAR "
                         : SymbTable_is_symbol_state_var(st, v) ? "VAR "
                         : SymbTable_is_symbol_input_var(st, v) ? "IVAR "
                                                                : nullptr;
      if (kind == nullptr) continue;
      std::fprintf(out, "%s%s : ", kind, Node_wff_text(env, v).c_str());
      SymbType_print(SymbTable_get_var_type(st, v), wff, out);
      std::fprintf(out, ";\n");
    }
    std::fprintf(out, "\n\nTRANS ");
  }
  if (dag) {
    hash_ptr occurrences = new_assoc();
    hash_ptr defines = new_assoc();
    Compile_make_dag_info(env, e, occurrences);
    node_ptr d = Compile_convert_to_dag(env, st, e, occurrences, defines);
    std::fprintf(out, "%s;\n\n", Node_wff_text(env, d).c_str());
    Compile_write_dag_defines(env, out, defines);
    Compile_destroy_dag_info(env, occurrences, defines);
    free_assoc(occurrences);
    free_assoc(defines);
  } else {
    std::fprintf(out, "%s;\n", Node_wff_text(env, e).c_str());
  }
}

ModelSimplifierExpr_ptr Simp_write_simplified_model_expr(TesselEnv_ptr env, Olist_ptr assumptions,
                                                         Olist_ptr properties, bool no_inlining,
                                                         bool no_defines, bool no_rewriting) {
  ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(TesselEnv_sexp_fsm(env));
  if (no_defines) ModelSimplifierExpr_disable_defines(ms);
  if (no_inlining) ModelSimplifierExpr_disable_defines_inlining(ms);
  if (no_rewriting) {
    ModelSimplifierExpr_disable_property_rewriting(ms);
  } else {
    ModelSimplifierExpr_enable_property_rewriting(ms);
  }
  ModelSimplifierExpr_prepare(ms);
  if (assumptions != nullptr) {
    for (Oiter i = Olist_first(assumptions); !Oiter_is_end(i); i = Oiter_next(i))
      ModelSimplifierExpr_add_assumption(ms, static_cast<node_ptr>(Oiter_element(i)));
    Olist_destroy(assumptions);
  }
  if (properties != nullptr) {
    for (Oiter i = Olist_first(properties); !Oiter_is_end(i); i = Oiter_next(i))
      ModelSimplifierExpr_add_property(ms, static_cast<Prop_ptr>(Oiter_element(i)));
    Olist_destroy(properties);
  }
  ModelSimplifierExpr_simplify_model(ms);
  return ms;
}

namespace {

SexpFsm_ptr simp_fsm_do_simplifications(TesselEnv_ptr env, const std::vector<int>& steps) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  SexpFsm_ptr mine = TesselEnv_sexp_fsm(env);
  SexpFsm_ptr fsm = mine;
  int number = 0;
  for (int step : steps) {
    ++number;
    SexpFsm_ptr next = nullptr;
    if (step == 1) {
      if (opt_verbose_level_gt(opts, 0))
        Logger_log(logger, "Step %d: Applying model simplification... ", number);
      next = ModelSimplifierExpr_SimplifyModel(fsm);
    } else if (step == 0) {
      if (opt_verbose_level_gt(opts, 0))
        Logger_log(logger, "Step %d: Applying range reduction... ", number);
      next = Simp_RangeRed_reduce_ranges(fsm);
    } else {
      error_unreachable_code_at("caldra/core/simp/simp", __LINE__, __func__);
    }
    if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "done.\n");
    if (fsm != mine) SexpFsm_destroy(fsm);
    fsm = next;
  }
  return fsm;
}

} // namespace

int Simp_check_ltlspec(TesselEnv_ptr env, Prop_ptr prop, const std::vector<int>& steps) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  SexpFsm_ptr mine = TesselEnv_sexp_fsm(env);
  SexpFsm_ptr fsm = simp_fsm_do_simplifications(env, steps);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);

  BoolEnc_ptr benc = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(benc), "model");
  const char* order = get_input_order_file(opts);
  OrdGroups_ptr groups = order != nullptr && order[0] != '\0'
                             ? enc_utils_parse_ordering_file(env, order, benc)
                             : nullptr;
  BddEnc_ptr enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), groups);
  BaseEnc_commit_layer(BASE_ENC(enc), "model");
  const auto method = static_cast<TransType>(get_partition_method(opts));
  BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), enc, fsm, method);
  BddFsm_ptr env_bdd = TesselEnv_has_value(env, ENV_BDD_FSM) ? TesselEnv_bdd_fsm(env) : nullptr;

  auto check = [&](Prop_ptr p) {
    Prop_set_scalar_sexp_fsm(p, fsm);
    Prop_set_bdd_fsm(p, bdd);
    Ltl_CheckLtlSpec(env, p);
    if (fsm != mine) Prop_set_scalar_sexp_fsm(p, nullptr);
    if (bdd != env_bdd) Prop_set_bdd_fsm(p, nullptr);
  };
  if (prop != nullptr) {
    check(prop);
  } else {
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
      if (Prop_get_type(p) == Prop_Ltl && Prop_get_status(p) == Prop_Unchecked) check(p);
    }
  }

  if (bdd != env_bdd) BddFsm_destroy(bdd);
  BaseEnc_remove_layer(BASE_ENC(enc), "model");
  BaseEnc_remove_layer(BASE_ENC(benc), "model");
  BddEnc_destroy(enc);
  BoolEnc_destroy(benc);
  if (fsm != mine) {
    SexpFsm_destroy(fsm);
    SymbTable_destroy(st);
  }
  return 0;
}

int Simp_simplify_property(TesselEnv_ptr env, PropDbAccessor_ptr dba, Olist_ptr assumptions,
                           Olist_ptr properties) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(TesselEnv_sexp_fsm(env));
  ModelSimplifierExpr_prepare(ms);
  if (assumptions != nullptr) {
    for (Oiter i = Olist_first(assumptions); !Oiter_is_end(i); i = Oiter_next(i)) {
      node_ptr a = static_cast<node_ptr>(Oiter_element(i));
      if (opt_verbose_level_gt(opts, 0)) Logger_nlog(logger, wff, "Adding invariant %N ... \n", a);
      ModelSimplifierExpr_add_assumption(ms, a);
    }
  }
  ModelSimplifierExpr_simplify_model(ms);
  SymbTable_ptr nst = ModelSimplifierExpr_get_simplified_symbol_table(ms);
  if (properties != nullptr) {
    for (Oiter i = Olist_first(properties); !Oiter_is_end(i); i = Oiter_next(i)) {
      Prop_ptr p = static_cast<Prop_ptr>(Oiter_element(i));
      node_ptr core = Prop_get_expr_core(p);
      if (opt_verbose_level_gt(opts, 0)) {
        if (PropDbAccessor_is_prop_registered(dba, p)) {
          Logger_nlog(logger, wff,
                      "Simplifying database property '%N' ... \nregistered at %d index\n", core,
                      Prop_get_index(p));
        } else {
          Logger_nlog(logger, wff, "Simplifying user %s property '%N' ... \n",
                      Prop_get_type_as_string(p), core);
        }
      }
      bool changed = false;
      node_ptr simple = ModelSimplifierExpr_simplify_expression(ms, core, &changed);
      const int index = PropDbAccessor_prop_create_and_add(dba, nst, simple, Prop_get_type(p));
      if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "registered at %d index\n", index);
    }
  }
  ModelSimplifierExpr_clean(ms);
  ModelSimplifierExpr_destroy(ms);
  return 0;
}
