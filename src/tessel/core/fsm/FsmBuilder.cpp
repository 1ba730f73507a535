// The machine builder: expression machines restricted to a set of
// variables, and BDD machines with their relation clustered from the
// distinct conjuncts of TRANS. Walks over conjunction spines keep their own
// stacks.
#include "tessel/core/fsm/FsmBuilder.h"

#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/sexp/ConjunctSimplifier.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/idlist/ParserIdList.h"
#include "tessel/core/trans/bdd/ClusterOptions.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdio>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool not_finite(SymbTable_ptr st, node_ptr var) {
  SymbType_ptr t = SymbTable_get_var_type(st, var);
  return SymbType_is_infinite_precision(t) || SymbType_is_wordarray(t) || SymbType_is_intarray(t);
}

// Refuses what a BDD cannot hold: a variable of the set that is not finite,
// or declared functions.
void refuse_infinite(SymbTable_ptr st, Set_t vars, const char* kind) {
  ErrorMgr_ptr err = TesselEnv_errors(SymbTable_get_environment(st));
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (not_finite(st, Set_GetMember(vars, it)))
      ErrorMgr_rpterr(err, "Impossible to build a %s FSM with infinite precision variables", kind);
  }
  if (SymbTable_get_functions_num(st) > 0)
    ErrorMgr_rpterr(err, "Impossible to build a %s FSM with uninterpreted functions", kind);
}

// The hierarchy with its per-variable constraints computed and a copy of it
// without INIT, INVAR, TRANS and INPUT, so that a machine receives only the
// constant constraints and those of its own variables.
FlatHierarchy_ptr emptied_copy(FlatHierarchy_ptr hierarchy) {
  FlatHierarchy_get_filed_constraints(hierarchy);
  FlatHierarchy_ptr copy = FlatHierarchy_copy(hierarchy);
  FlatHierarchy_set_init(copy, Nil);
  FlatHierarchy_set_invar(copy, Nil);
  FlatHierarchy_set_trans(copy, Nil);
  FlatHierarchy_set_input(copy, Nil);
  return copy;
}

// Commits to the encoder (and to its Boolean encoder, which the BDD
// encoder's layers stand on) every layer holding a variable of the set.
void commit_layers(BddEnc_ptr enc, SymbTable_ptr st, Set_t vars) {
  BaseEnc_ptr base = BASE_ENC(enc);
  BaseEnc_ptr bool_base = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    SymbLayer_ptr layer = SymbTable_variable_get_layer(st, Set_GetMember(vars, it));
    if (layer == nullptr) continue;
    const char* name = SymbLayer_get_name(layer);
    if (BaseEnc_layer_occurs(base, name)) continue;
    if (!BaseEnc_layer_occurs(bool_base, name)) BaseEnc_commit_layer(bool_base, name);
    BaseEnc_commit_layer(base, name);
  }
}

// The names in the order the relation is built: read from the trans
// ordering file when the option names one, else the machine's variables in
// the encoder's current order (the encoder's other variables are not read).
NodeList_ptr trans_order(TesselEnv_ptr env, BddEnc_ptr enc, NodeList_ptr vars) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr log = TesselEnv_logger(env);
  if (!opt_trans_order_file(opts)) {
    Logger_vlog(log, opts, 2, "Reading the trans variable ordering from the BDD encoder\n");
    return BddEnc_get_var_ordering_of(enc, vars);
  }
  const char* path = get_trans_order_file(opts);
  Logger_vlog(log, opts, 2, "Reading the trans variable ordering from file '%s'\n", path);
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "While opening the specified trans ordering file:\n");
    ErrorMgr_error_file_not_found(TesselEnv_errors(env), path);
  }
  ParserIdList_ptr parser = ParserIdList_create(env);
  // A parse error unwinds to the caller's recovery point: close on the way.
  struct Cleanup {
    FILE* f;
    ParserIdList_ptr p;
    ~Cleanup() {
      std::fclose(f);
      ParserIdList_destroy(p);
    }
  } cleanup{f, parser};
  ParserIdList_parse_from_file(parser, f);
  NodeList_ptr ids = ParserIdList_get_id_list(parser);
  NodeList_ptr order = NodeList_create();
  for (ListIter_ptr i = NodeList_get_first_iter(ids); !ListIter_is_end(i); i = ListIter_get_next(i))
    NodeList_append(order, NodeList_get_elem_at(ids, i));
  return order;
}

// The clusters of the distinct conjunct BDDs of an expression, in the order
// the conjuncts are first met; TRUE inside a conjunction makes none.
class Clusterizer {
public:
  Clusterizer(TesselEnv_ptr env, BddEnc_ptr enc)
      : env_(env), enc_(enc), dd_(BddEnc_get_dd_manager(enc)), list_(ClusterList_create(dd_)) {}
  ~Clusterizer() {
    for (bdd_ptr b : used_)
      bdd_free(dd_, b);
    if (list_ != nullptr) ClusterList_destroy(list_);
  }
  Clusterizer(const Clusterizer&) = delete;
  Clusterizer& operator=(const Clusterizer&) = delete;

  void add(node_ptr root) {
    if (root == Nil) return;
    const bool top_conjunction = node_get_type(root) == AND;
    std::vector<node_ptr> todo{root};
    while (!todo.empty()) {
      node_ptr e = todo.back();
      todo.pop_back();
      if (e == Nil) continue;
      if (node_get_type(e) == AND) {
        todo.push_back(cdr(e));
        todo.push_back(car(e));
      } else {
        leaf(e, top_conjunction);
      }
    }
  }

  // The list, after one cluster TRUE when nothing made a cluster.
  ClusterList_ptr take() {
    if (ClusterList_length(list_) == 0) {
      bdd_ptr t = bdd_true(dd_);
      append(t);
      bdd_free(dd_, t);
      Logger_vlog(TesselEnv_logger(env_), TesselEnv_options(env_), 3,
                  "FsmBuilder: created cluster for expression: True\n");
    }
    ClusterList_ptr r = list_;
    list_ = nullptr;
    return r;
  }

private:
  void leaf(node_ptr e, bool in_conjunction) {
    bdd_ptr b;
    {
      ParserLineScope line(node_get_lineno(e));
      b = BddEnc_expr_to_bdd(enc_, e, Nil);
    }
    if (!used_.insert(b).second) {
      bdd_free(dd_, b);
      return;
    }
    if (in_conjunction && bdd_is_true(dd_, b)) return;
    append(b);
    OptsHandler_ptr opts = TesselEnv_options(env_);
    if (opt_verbose_level_gt(opts, 3)) {
      Logger_ptr log = TesselEnv_logger(env_);
      Logger_log(log, "FsmBuilder: created cluster for expression");
      if (opt_verbose_level_gt(opts, 5)) Logger_nlog(log, TesselEnv_wff_printer(env_), ": %N", e);
      Logger_log(log, "\n");
    }
  }

  void append(bdd_ptr b) {
    Cluster_ptr c = Cluster_create(dd_);
    Cluster_set_trans(c, dd_, b);
    ClusterList_append_cluster(list_, c);
  }

  TesselEnv_ptr env_;
  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  ClusterList_ptr list_;
  std::unordered_set<bdd_ptr> used_; // one reference each
};

// The BDD of an expression; TRUE for an absent one.
bdd_ptr to_bdd(BddEnc_ptr enc, node_ptr e) {
  if (e == Nil) return bdd_true(BddEnc_get_dd_manager(enc));
  return BddEnc_expr_to_bdd(enc, e, Nil);
}

// The BDD of a conjunction of constraints (a machine's initial condition or
// invariant), its operands evaluated one by one and conjoined here: the
// encoder would also keep the value of each partial conjunction, and a
// left-nested chain of n constraints has n of them whose dependencies add up
// to n^2/2, each indexed when a layer is removed. The operands are evaluated
// as the encoder would: an AND whose right operand is FALSE is FALSE, and a
// right operand is not evaluated when the left one is FALSE.
bdd_ptr conjunction_to_bdd(BddEnc_ptr enc, node_ptr e) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = TesselEnv_exprs(EnvObject_get_environment(ENV_OBJECT(enc)));
  auto unwrap = [](node_ptr n) {
    while (n != Nil && node_get_type(n) == CONS && cdr(n) == Nil)
      n = car(n);
    return n;
  };
  auto is_conjunction = [](node_ptr n) {
    return n != Nil && (node_get_type(n) == AND || node_get_type(n) == CONS);
  };
  struct Frame {
    node_ptr e;
    bdd_ptr left; // the left operand's value, once the right one is under way
  };
  std::vector<Frame> stack;
  try {
    node_ptr todo = unwrap(e);
    for (;;) {
      bdd_ptr value = nullptr;
      if (!is_conjunction(todo)) {
        value = to_bdd(enc, todo);
      } else if (ExprMgr_is_false(exprs, cdr(todo))) {
        value = bdd_false(dd);
      } else {
        stack.push_back({todo, nullptr});
        todo = unwrap(car(todo));
        continue;
      }
      // Hands the value up to the conjunctions waiting for it.
      todo = Nil;
      while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.left == nullptr && !bdd_is_false(dd, value)) {
          f.left = value;
          todo = unwrap(cdr(f.e));
          break;
        }
        if (f.left != nullptr) {
          bdd_and_accumulate(dd, &f.left, value);
          bdd_free(dd, value);
          value = f.left;
        }
        stack.pop_back();
      }
      if (stack.empty() && todo == Nil) return value;
    }
  } catch (...) {
    for (Frame& f : stack)
      if (f.left != nullptr) bdd_free(dd, f.left);
    throw;
  }
}

} // namespace

void FsmBuilder::finalize(void* arg) {
  (void)arg;
  delete this;
}

FsmBuilder_ptr FsmBuilder_create(TesselEnv_ptr env) {
  return new FsmBuilder(env);
}

void FsmBuilder_destroy(FsmBuilder_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

SexpFsm_ptr FsmBuilder_create_scalar_sexp_fsm(FsmBuilder_ptr self, FlatHierarchy_ptr hierarchy,
                                              Set_t vars) {
  (void)self;
  FlatHierarchy_ptr copy = emptied_copy(hierarchy);
  SexpFsm_ptr fsm = nullptr;
  try {
    fsm = SexpFsm_create(copy, vars);
  } catch (...) {
    FlatHierarchy_destroy(copy);
    throw;
  }
  FlatHierarchy_destroy(copy);
  return fsm;
}

BoolSexpFsm_ptr FsmBuilder_create_boolean_sexp_fsm(FsmBuilder_ptr self, FlatHierarchy_ptr hierarchy,
                                                   Set_t vars, BddEnc_ptr enc,
                                                   SymbLayer_ptr det_layer) {
  (void)self;
  refuse_infinite(FlatHierarchy_get_symb_table(hierarchy), vars, "boolean");
  FlatHierarchy_ptr copy = emptied_copy(hierarchy);
  BoolSexpFsm_ptr fsm = nullptr;
  try {
    fsm = BoolSexpFsm_create(copy, vars, enc, det_layer);
  } catch (...) {
    FlatHierarchy_destroy(copy);
    throw;
  }
  FlatHierarchy_destroy(copy);
  return fsm;
}

namespace {

// The state, input and next-state cubes of a machine being built, freed on
// the way out.
struct HeldCubes {
  DDMgr_ptr dd;
  bdd_ptr s, i, n;
  ~HeldCubes() {
    for (bdd_ptr b : {s, i, n})
      bdd_free(dd, b);
  }
};

} // namespace

BddFsm_ptr FsmBuilder_create_bdd_fsm(FsmBuilder_ptr self, BddEnc_ptr enc, SexpFsm_ptr sexp_fsm,
                                     TransType method) {
  SymbTable_ptr st = SexpFsm_get_symb_table(sexp_fsm);
  refuse_infinite(st, SexpFsm_get_vars(sexp_fsm), "BDD");
  commit_layers(enc, st, SexpFsm_get_vars(sexp_fsm));
  const HeldCubes cubes{BddEnc_get_dd_manager(enc), BddEnc_get_state_vars_cube(enc),
                        BddEnc_get_input_vars_cube(enc), BddEnc_get_next_state_vars_cube(enc)};
  return FsmBuilder_create_bdd_fsm_of_vars(self, sexp_fsm, method, enc, cubes.s, cubes.i, cubes.n);
}

BddFsm_ptr FsmBuilder_create_bdd_fsm_of_own_vars(FsmBuilder_ptr self, BddEnc_ptr enc,
                                                 SexpFsm_ptr sexp_fsm, TransType method) {
  SymbTable_ptr st = SexpFsm_get_symb_table(sexp_fsm);
  refuse_infinite(st, SexpFsm_get_vars(sexp_fsm), "BDD");
  commit_layers(enc, st, SexpFsm_get_vars(sexp_fsm));
  Set_t vars = Set_Union(Set_MakeEmpty(), SexpFsm_get_vars(sexp_fsm));
  auto read = [&](node_ptr e) {
    Set_t deps = Formula_GetDependencies(st, e, Nil);
    vars = Set_Union(vars, deps);
    Set_ReleaseSet(deps);
  };
  for (node_ptr e : {SexpFsm_get_init(sexp_fsm), SexpFsm_get_invar(sexp_fsm),
                     SexpFsm_get_input(sexp_fsm), SexpFsm_get_trans(sexp_fsm)})
    read(e);
  for (node_ptr l = SexpFsm_get_justice(sexp_fsm); l != Nil; l = cdr(l))
    read(car(l));
  for (node_ptr l = SexpFsm_get_compassion(sexp_fsm); l != Nil; l = cdr(l)) {
    read(car(car(l)));
    read(cdr(car(l)));
  }
  NodeList_ptr own = SexpFsm_get_vars_list(sexp_fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(own); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    read(SexpFsm_get_var_trans(sexp_fsm, NodeList_get_elem_at(own, it)));
  Set_t machine_vars = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    if (SymbTable_is_symbol_var(st, v)) machine_vars = Set_AddMember(machine_vars, v);
  }
  Set_ReleaseSet(vars);
  const HeldCubes cubes{BddEnc_get_dd_manager(enc),
                        BddEnc_get_vars_cube(enc, machine_vars, BDD_ENC_CURRENT),
                        BddEnc_get_vars_cube(enc, machine_vars, BDD_ENC_INPUT),
                        BddEnc_get_vars_cube(enc, machine_vars, BDD_ENC_NEXT)};
  Set_ReleaseSet(machine_vars);
  return FsmBuilder_create_bdd_fsm_of_vars(self, sexp_fsm, method, enc, cubes.s, cubes.i, cubes.n);
}

BddFsm_ptr FsmBuilder_create_bdd_fsm_of_vars(FsmBuilder_ptr self, SexpFsm_ptr sexp_fsm,
                                             TransType method, BddEnc_ptr enc, bdd_ptr state_cube,
                                             bdd_ptr input_cube, bdd_ptr next_state_cube) {
  TesselEnv_ptr env = EnvObject_get_environment(self);
  SymbTable_ptr st = SexpFsm_get_symb_table(sexp_fsm);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  refuse_infinite(st, SexpFsm_get_vars(sexp_fsm), "BDD");
  commit_layers(enc, st, SexpFsm_get_vars(sexp_fsm));

  // The relation: TRANS, then each variable's own TRANS part in the order.
  NodeList_ptr order = trans_order(env, enc, SexpFsm_get_vars_list(sexp_fsm));
  Set_t sorted =
      Compile_make_sorted_vars_list_from_order(st, SexpFsm_get_vars_list(sexp_fsm), order);
  NodeList_destroy(order);
  node_ptr relation = SexpFsm_get_trans(sexp_fsm);
  for (Set_Iterator_t it = Set_GetFirstIter(sorted); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    relation =
        ExprMgr_and(exprs, relation, SexpFsm_get_var_trans(sexp_fsm, Set_GetMember(sorted, it)));
  Set_ReleaseSet(sorted);

  Set_t deps = Formula_GetDependencies(st, relation, Nil);
  bool finite = true;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it) && finite;
       it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(deps, it);
    finite = !SymbTable_is_symbol_var(st, v) || !not_finite(st, v);
  }
  Set_ReleaseSet(deps);
  if (!finite) {
    ErrorMgr_rpterr(TesselEnv_errors(env),
                    "Impossible to build a BDD FSM with infinite precision variables");
  }

  ClusterList_ptr clusters;
  {
    Clusterizer c(env, enc);
    c.add(relation);
    clusters = c.take();
  }
  ClusterOptions_ptr options = ClusterOptions_create(TesselEnv_options(env));
  BddTrans_ptr trans = nullptr;
  try {
    trans = BddTrans_create(dd, clusters, state_cube, input_cube, next_state_cube, method, options);
  } catch (...) {
    ClusterOptions_destroy(options);
    ClusterList_destroy(clusters);
    throw;
  }
  ClusterOptions_destroy(options);
  ClusterList_destroy(clusters);

  JusticeList_ptr justice = JusticeList_create(dd);
  CompassionList_ptr compassion = CompassionList_create(dd);
  bdd_ptr init = nullptr, invar = nullptr, input = nullptr;
  try {
    for (node_ptr l = SexpFsm_get_justice(sexp_fsm); l != Nil; l = cdr(l)) {
      bdd_ptr p = to_bdd(enc, car(l));
      JusticeList_append_p(justice, p);
      bdd_free(dd, p);
    }
    for (node_ptr l = SexpFsm_get_compassion(sexp_fsm); l != Nil; l = cdr(l)) {
      bdd_ptr p = to_bdd(enc, car(car(l)));
      bdd_ptr q = to_bdd(enc, cdr(car(l)));
      CompassionList_append_p_q(compassion, p, q);
      bdd_free(dd, p);
      bdd_free(dd, q);
    }
    init = conjunction_to_bdd(enc, SexpFsm_get_init(sexp_fsm));
    invar = conjunction_to_bdd(enc, SexpFsm_get_invar(sexp_fsm));
    input = conjunction_to_bdd(enc, SexpFsm_get_input(sexp_fsm));
  } catch (...) {
    for (bdd_ptr b : {init, invar, input})
      if (b != nullptr) bdd_free(dd, b);
    Object_destroy(OBJECT(justice), nullptr);
    Object_destroy(OBJECT(compassion), nullptr);
    Object_destroy(OBJECT(trans), nullptr);
    throw;
  }
  BddFsm_ptr fsm = BddFsm_create(enc, init, invar, input, trans, justice, compassion);
  for (bdd_ptr b : {init, invar, input})
    bdd_free(dd, b);
  return fsm;
}

ClusterList_ptr FsmBuilder_clusterize_expr(FsmBuilder_ptr self, BddEnc_ptr enc, node_ptr expr) {
  TesselEnv_ptr env = EnvObject_get_environment(self);
  ConjunctSimplifier simplify(TesselEnv_exprs(env));
  node_ptr simplified = simplify.run(expr, 0);
  Clusterizer c(env, enc);
  c.add(simplified);
  return c.take();
}
