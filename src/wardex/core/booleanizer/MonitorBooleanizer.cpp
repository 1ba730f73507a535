// The monitor booleanizer (see the header): the rebuild of the environment's
// model over fresh Boolean variables, with its restoring failure path, and
// the translation of heartbeats into and out of the Boolean model. The
// consistent assignments of the fresh variables come from the all-SMT
// enumeration of the solver-based quantifier elimination.
#include "wardex/core/booleanizer/MonitorBooleanizer.h"

#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/quorix.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/BiMap.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <unordered_map>
#include <unordered_set>

struct MonitorBooleanizer {
  TesselEnv_ptr env;
  SexpFsm_ptr fsm;                  // the scalar machine before booleanization, owned
  SymbTable_ptr old_symb_table;     // the model before booleanization (owned once replaced)
  SymbTable_ptr bool_symb_table;    // without the infinite-precision variables
  bool owns_old_symb_table = false; // set once the environment holds bool_symb_table
  std::unordered_map<node_ptr, MonitorBooleanizer_IpVars> ip_vars; // replaced expr -> its ip vars
  BiMap_ptr bool_map;           // fresh variable -> expression it stands for
  std::vector<node_ptr> fresh;  // the fresh variables of bool_map, in creation order
  Set_t observed_vars;          // every variable of a replaced expression
  QrxEnc_ptr qrx_enc = nullptr; // the encoders of the model before booleanization, owned
  BddEnc_ptr bdd_enc = nullptr;
  BeEnc_ptr be_enc = nullptr; // may be null
  BoolEnc_ptr bool_enc = nullptr;
};

namespace {

constexpr const char* MODEL_LAYER = "model";
constexpr const char* BOOL_LAYER = "bool_layer";

// The environment's replacement of the enumeration, when a test put one in.
constexpr const char* ENUMERATION_KEY = "monitor_booleanizer_enumeration";
struct EnumerationChoice {
  MonitorBooleanizer_enumerate_fn fn;
};

MonitorBooleanizer_enumerate_fn enumeration_of(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, ENUMERATION_KEY)) return Qe_Qrx_untimed_allsmt;
  return static_cast<EnumerationChoice*>(TesselEnv_get_value(env, ENUMERATION_KEY))->fn;
}

bool is_identifier(node_ptr e) {
  return e != Nil && (node_get_type(e) == ATOM || node_get_type(e) == DOT ||
                      node_get_type(e) == ARRAY || node_get_type(e) == BIT);
}

bool is_ip_var(SymbTable_ptr st, node_ptr name) {
  if (!SymbTable_is_symbol_var(st, name)) return false;
  SymbType_ptr type = SymbTable_get_var_type(st, name);
  return type != nullptr && SymbType_is_infinite_precision(type);
}

// Whether the expression mentions an infinite-precision variable (through
// defines and parameters too).
bool mentions_ip_var(SymbTable_ptr st, node_ptr e, node_ptr context) {
  Set_t deps = Formula_GetDependencies(st, e, context);
  bool found = false;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !found && !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    found = is_ip_var(st, static_cast<node_ptr>(Set_GetMember(deps, it)));
  Set_ReleaseSet(deps);
  return found;
}

// Whether a next operator applies to an infinite-precision expression in e,
// looking into the bodies of the defines and array defines it names.
bool has_ip_next(SymbTable_ptr st, node_ptr root) {
  std::vector<node_ptr> todo{root};
  std::unordered_set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil || !seen.insert(e).second) continue;
    const int t = node_get_type(e);
    // Constants, and the failure node that ends a case, hold no expression.
    if (node_is_leaf(e)) continue;
    if (t == NEXT) {
      if (mentions_ip_var(st, car(e), Nil)) return true;
      continue;
    }
    if (is_identifier(e)) {
      if (SymbTable_is_symbol_define(st, e))
        todo.push_back(SymbTable_get_define_flatten_body(st, e));
      else if (SymbTable_is_symbol_array_define(st, e))
        todo.push_back(SymbTable_get_array_define_flatten_body(st, e));
      else if (SymbTable_is_symbol_parameter(st, e))
        todo.push_back(SymbTable_get_flatten_actual_parameter(st, e));
      if (t == ATOM || t == DOT) continue;
    }
    if (t == CONTEXT) {
      todo.push_back(Compile_FlattenSexp(st, cdr(e), car(e)));
      continue;
    }
    todo.push_back(car(e));
    todo.push_back(cdr(e));
  }
  return false;
}

// The assignments of the flat hierarchy as constraints, which the rebuilt
// model keeps: init(v) := e in the initial formula, next(v) := e in the
// transition and v := e in the invariant. A set of values ({a, b}, a
// range) or a case is written out as Boolean connectives over equalities
// of the assigned variable (an equivalence for a Boolean one), so that
// each atom is replaced alone and a choice stays the variable's own.
struct AssignConstraints {
  node_ptr init = Nil, trans = Nil, invar = Nil;
};

class AssignLowering {
public:
  explicit AssignLowering(SymbTable_ptr st)
      : st_(st), env_(SymbTable_get_environment(st)), em_(TesselEnv_exprs(env_)),
        nm_(TesselEnv_nodes(env_)) {}

  AssignConstraints lower(node_ptr assigns) {
    AssignConstraints out;
    for (node_ptr l = assigns; l != Nil; l = cdr(l)) {
      std::vector<node_ptr> todo{cdr(car(l))};
      while (!todo.empty()) {
        node_ptr n = todo.back();
        todo.pop_back();
        if (n == Nil) continue;
        if (node_get_type(n) == AND) {
          todo.push_back(cdr(n));
          todo.push_back(car(n));
          continue;
        }
        if (node_get_type(n) != EQDEF) continue;
        node_ptr lhs = car(n);
        node_ptr value = Compile_FlattenSexpExpandDefine(st_, cdr(n), Nil);
        const int kind = node_get_type(lhs);
        node_ptr var = kind == SMALLINIT || kind == NEXT ? car(lhs) : lhs;
        node_ptr target = kind == SMALLINIT ? var : lhs;
        node_ptr c = constraint(var, target, value);
        node_ptr& slot = kind == SMALLINIT ? out.init : kind == NEXT ? out.trans : out.invar;
        slot = slot == Nil ? c : ExprMgr_and(em_, slot, c);
      }
    }
    return out;
  }

private:
  // target (the variable, or next of it) takes one of the values.
  node_ptr constraint(node_ptr var, node_ptr target, node_ptr value) {
    if (value == Nil) return ExprMgr_true(em_);
    switch (node_get_type(value)) {
    case CASE:
    case IFTHENELSE: {
      node_ptr rest = cdr(value);
      node_ptr cond = car(car(value));
      node_ptr then = constraint(var, target, cdr(car(value)));
      // A final branch after which the case fails is taken unconditionally,
      // as the SMT encoding takes it.
      if (rest == Nil || node_get_type(rest) == FAILURE) return then;
      return ExprMgr_or(em_, ExprMgr_and(em_, cond, then),
                        ExprMgr_and(em_, ExprMgr_not(em_, cond), constraint(var, target, rest)));
    }
    case UNION:
      return ExprMgr_or(em_, constraint(var, target, car(value)),
                        constraint(var, target, cdr(value)));
    case TWODOTS: {
      node_ptr r = ExprMgr_false(em_);
      node_ptr low = CompileFlatten_resolve_number(st_, car(value), Nil);
      node_ptr high = CompileFlatten_resolve_number(st_, cdr(value), Nil);
      if (low == Nil || high == Nil || node_get_type(low) != NUMBER ||
          node_get_type(high) != NUMBER)
        ErrorMgr_rpterr_node(TesselEnv_errors(env_), value, "A range of constants is expected: ");
      const int lo = node_get_int(low), hi = node_get_int(high);
      for (int k = hi; k >= lo; --k)
        r = ExprMgr_or(em_, NodeMgr_find_node(nm_, EQUAL, target, ExprMgr_number(em_, k)), r);
      return r;
    }
    default:
      break;
    }
    SymbType_ptr type = SymbTable_get_var_type(st_, var);
    if (type != nullptr && SymbType_is_boolean(type))
      return NodeMgr_find_node(nm_, IFF, target, value);
    return NodeMgr_find_node(nm_, EQUAL, target, value);
  }

  SymbTable_ptr st_;
  TesselEnv_ptr env_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nm_;
};

// Whether an atom of e (what the booleanizer replaces by one fresh state
// variable) both mentions an infinite-precision variable and reads a next
// state: no state variable can stand for it.
bool has_mixed_atom(SymbTable_ptr st, node_ptr e);

// The operators whose operands are replaced one by one: the Boolean
// connectives, next and the temporal operators.
bool is_structural(int t) {
  switch (t) {
  case CONS:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case NOT:
  case NEXT:
    return true;
  default:
    return QrxEnc_is_temporal_operator(t);
  }
}

// Whether a next operator occurs in the (define-free) expression.
bool reads_next(node_ptr root) {
  std::vector<node_ptr> todo{root};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil || node_is_leaf(e) || node_get_type(e) == ATOM) continue;
    if (node_get_type(e) == NEXT) return true;
    todo.push_back(car(e));
    todo.push_back(cdr(e));
  }
  return false;
}

bool has_mixed_atom(SymbTable_ptr st, node_ptr root) {
  std::vector<node_ptr> todo{root};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil || node_is_leaf(e)) continue;
    const int t = node_get_type(e);
    if (is_structural(t)) {
      todo.push_back(car(e));
      todo.push_back(cdr(e));
      continue;
    }
    node_ptr flat = Compile_FlattenSexpExpandDefine(st, e, Nil);
    if (reads_next(flat) && mentions_ip_var(st, flat, Nil)) return true;
  }
  return false;
}

// Replacement of atoms by fresh variables over one model (see Booleanize).
class Replacer {
public:
  explicit Replacer(MonitorBooleanizer_ptr b) : b_(b), nm_(TesselEnv_nodes(b->env)) {}

  node_ptr replace(node_ptr e) {
    if (e == Nil) return Nil;
    const int t = node_get_type(e);
    // Specifications keep their names; a context is flattened away so that
    // the fresh variables stand at the top level.
    if (t == LTLSPEC) return NodeMgr_find_node(nm_, t, replace(car(e)), cdr(e));
    if (t == CONTEXT)
      return NodeMgr_find_node(nm_, t, Nil,
                               replace(Compile_FlattenSexp(b_->old_symb_table, cdr(e), car(e))));
    if (t == BOUNDED_SINCE || t == BOUNDED_UNTIL)
      return NodeMgr_find_node(nm_, t, replace(car(e)), cdr(e));
    if (is_structural(t)) return NodeMgr_find_node(nm_, t, replace(car(e)), replace(cdr(e)));
    return atom(e);
  }

private:
  node_ptr atom(node_ptr e) {
    TesselEnv_ptr env = b_->env;
    node_ptr norm = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), e);
    if (node_ptr var = BiMap_inverse_get(b_->bool_map, norm)) return var;
    SymbTable_ptr st = b_->old_symb_table;
    Set_t deps = Formula_GetDependencies(st, norm, Nil);
    MonitorBooleanizer_IpVars ips;
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
      if (is_ip_var(st, v)) ips.emplace_back(v, SymbTable_get_var_type(st, v));
    }
    if (ips.empty()) {
      Set_ReleaseSet(deps);
      return norm;
    }
    node_ptr var = SymbTable_get_fresh_symbol_name(b_->bool_symb_table, "bool_fsm_var");
    SymbLayer_declare_state_var(SymbTable_get_layer(b_->bool_symb_table, MODEL_LAYER), var,
                                SymbTablePkg_boolean_type(env));
    auto& list = b_->ip_vars[norm];
    list.insert(list.end(), ips.begin(), ips.end());
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      b_->observed_vars = Set_AddMember(b_->observed_vars, Set_GetMember(deps, it));
    Set_ReleaseSet(deps);
    if (!BiMap_domain_contains(b_->bool_map, var) && !BiMap_codomain_contains(b_->bool_map, norm)) {
      BiMap_put(b_->bool_map, var, norm);
      b_->fresh.push_back(var);
    }
    return var;
  }

  MonitorBooleanizer_ptr b_;
  NodeMgr_ptr nm_;
};

// What the environment held before the rebuild, put back when it fails.
struct SavedModel {
  SymbTable_ptr symb_table = nullptr;
  FlatHierarchy_ptr hierarchy = nullptr;
  void* bool_fsm = nullptr;
  void* bdd_fsm = nullptr;
  void* be_fsm = nullptr;
  std::vector<std::pair<Prop_ptr, node_ptr>> props; // property -> its former formula
};

template <typename T> T* take(TesselEnv_ptr env, const char* key) {
  return static_cast<T*>(TesselEnv_remove_value(env, key));
}

void put(TesselEnv_ptr env, const char* key, void* value) {
  if (value != nullptr) TesselEnv_set_or_replace_value(env, key, value);
}

// Destroys what the failed rebuild stored in the environment and gives it
// back the model of before.
void restore(MonitorBooleanizer_ptr self, SavedModel& saved) {
  TesselEnv_ptr env = self->env;
  if (auto* q = take<QrxEnc>(env, ENV_QRX_ENCODER)) QrxEnc_destroy(q);
  if (auto* f = take<BddFsm>(env, ENV_BDD_FSM)) BddFsm_destroy(f);
  if (auto* e = take<BeEnc>(env, ENV_BE_ENCODER)) BeEnc_destroy(e);
  if (auto* e = take<BddEnc>(env, ENV_BDD_ENCODER)) BddEnc_destroy(e);
  if (auto* e = take<BoolEnc>(env, ENV_BOOL_ENCODER)) BoolEnc_destroy(e);
  if (TesselEnv_sexp_fsm(env) != self->fsm) {
    if (auto* f = take<SexpFsm>(env, ENV_SEXP_FSM)) SexpFsm_destroy(f);
  }
  if (saved.hierarchy != nullptr) {
    if (auto* fh = take<FlatHierarchy>(env, ENV_FLAT_HIERARCHY)) FlatHierarchy_destroy(fh);
    put(env, ENV_FLAT_HIERARCHY, saved.hierarchy);
  }
  if (saved.symb_table != nullptr)
    TesselEnv_set_or_replace_value(env, ENV_SYMB_TABLE, saved.symb_table);
  put(env, ENV_SEXP_FSM, self->fsm);
  self->fsm = nullptr;
  put(env, ENV_BOOL_ENCODER, self->bool_enc);
  put(env, ENV_BDD_ENCODER, self->bdd_enc);
  put(env, ENV_BE_ENCODER, self->be_enc);
  put(env, ENV_QRX_ENCODER, self->qrx_enc);
  self->qrx_enc = nullptr;
  self->bdd_enc = nullptr;
  self->be_enc = nullptr;
  self->bool_enc = nullptr;
  put(env, ENV_BOOL_FSM, saved.bool_fsm);
  put(env, ENV_BDD_FSM, saved.bdd_fsm);
  put(env, ENV_BE_FSM, saved.be_fsm);
  for (auto& [prop, expr] : saved.props)
    prop->expr = expr;
  self->owns_old_symb_table = false;
}

// The disjunction of the consistent truth assignments of the fresh
// variables, computed in the SMT encoding of the model before booleanization.
node_ptr fresh_vars_invariant(MonitorBooleanizer_ptr self) {
  TesselEnv_ptr env = self->env;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = self->old_symb_table;
  if (self->fresh.empty()) return ExprMgr_true(em);
  SymbLayer_ptr layer = SymbTable_create_layer(st, BOOL_LAYER, SYMB_LAYER_POS_BOTTOM);
  for (node_ptr v : self->fresh)
    SymbLayer_declare_state_var(layer, v, SymbTablePkg_boolean_type(env));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(self->bdd_enc);
  QrxEnc_ptr enc = self->qrx_enc;
  BaseEnc_commit_layer(BASE_ENC(bool_enc), BOOL_LAYER);
  BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), BOOL_LAYER);
  BaseEnc_commit_layer(BASE_ENC(enc), BOOL_LAYER);
  QrxEnc_push_backtrack_point(enc);
  // The layer leaves the encoders and the table however the enumeration ends.
  struct LayerGuard {
    MonitorBooleanizer_ptr b;
    QrxEnc_ptr enc;
    BoolEnc_ptr bool_enc;
    SymbTable_ptr st;
    SymbLayer_ptr layer;
    ~LayerGuard() {
      QrxEnc_pop_backtrack_point(enc);
      QrxEnc_reset_assertions(enc);
      BaseEnc_remove_layer(BASE_ENC(enc), BOOL_LAYER);
      BaseEnc_remove_layer(BASE_ENC(b->bdd_enc), BOOL_LAYER);
      BaseEnc_remove_layer(BASE_ENC(bool_enc), BOOL_LAYER);
      SymbTable_remove_layer(st, layer);
    }
  } guard{self, enc, bool_enc, st, layer};
  Set_t keep = Set_MakeEmpty();
  for (node_ptr v : self->fresh) {
    keep = Set_AddMember(keep, v);
    QrxEnc_assert_expr(enc, ExprMgr_iff(em, BiMap_get(self->bool_map, v), v));
  }
  struct SetGuard {
    Set_t s;
    ~SetGuard() { Set_ReleaseSet(s); }
  } keep_guard{keep};
  return enumeration_of(env)(enc, keep);
}

void rebuild(MonitorBooleanizer_ptr self, SavedModel& saved, node_ptr init, node_ptr trans,
             node_ptr invar, node_ptr ltlspec,
             const std::vector<std::pair<Prop_ptr, node_ptr>>& props) {
  TesselEnv_ptr env = self->env;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  // Step 3: the encoders of the model before booleanization.
  self->bdd_enc = take<BddEnc>(env, ENV_BDD_ENCODER);
  self->be_enc = take<BeEnc>(env, ENV_BE_ENCODER);
  self->bool_enc = take<BoolEnc>(env, ENV_BOOL_ENCODER);
  self->qrx_enc = take<QrxEnc>(env, ENV_QRX_ENCODER);
  saved.bool_fsm = TesselEnv_remove_value(env, ENV_BOOL_FSM);
  saved.bdd_fsm = TesselEnv_remove_value(env, ENV_BDD_FSM);
  saved.be_fsm = TesselEnv_remove_value(env, ENV_BE_FSM);
  try {
    // Steps 4 and 5.
    node_ptr new_invar = ExprMgr_and(em, invar, fresh_vars_invariant(self));
    // Step 6.
    saved.symb_table = static_cast<SymbTable_ptr>(
        TesselEnv_set_or_replace_value(env, ENV_SYMB_TABLE, self->bool_symb_table));
    self->owns_old_symb_table = true;
    FlatHierarchy_ptr fh = FlatHierarchy_create(self->bool_symb_table);
    SymbLayer_ptr model = SymbTable_get_layer(self->bool_symb_table, MODEL_LAYER);
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(model, it, STT_VAR) {
      FlatHierarchy_add_var(fh, SymbLayer_iter_get_symbol(model, &it));
    }
    FlatHierarchy_set_init(fh, init);
    FlatHierarchy_set_trans(fh, trans);
    FlatHierarchy_set_invar(fh, new_invar);
    FlatHierarchy_set_ltlspec(fh, ltlspec);
    saved.hierarchy =
        static_cast<FlatHierarchy_ptr>(TesselEnv_set_or_replace_value(env, ENV_FLAT_HIERARCHY, fh));
    // Step 7.
    TesselEnv_remove_value(env, ENV_SEXP_FSM);
    Compile_create_flat_model(env);
    Compile_encode_variables(env, nullptr, false);
    Qrx_init_qrx_encoding(env);
    if (Compile_build_model(env, -1) != 0)
      ErrorMgr_rpterr(TesselEnv_errors(env), "The booleanized model could not be built.\n");
    // The LTL properties now speak of the Boolean model.
    for (auto& [p, expr] : props) {
      saved.props.emplace_back(p, p->expr);
      p->expr = expr;
      Prop_set_scalar_sexp_fsm(p, nullptr);
      Prop_set_bool_sexp_fsm(p, nullptr);
      Prop_set_bdd_fsm(p, nullptr);
      Prop_set_be_fsm(p, nullptr);
    }
  } catch (...) {
    restore(self, saved);
    throw;
  }
  if (saved.hierarchy != nullptr) FlatHierarchy_destroy(saved.hierarchy);
  if (saved.bool_fsm != nullptr) BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(saved.bool_fsm));
  if (saved.bdd_fsm != nullptr) BddFsm_destroy(static_cast<BddFsm_ptr>(saved.bdd_fsm));
  if (saved.be_fsm != nullptr) BeFsm_destroy(static_cast<BeFsm_ptr>(saved.be_fsm));
}

// The table of the equalities "name = value" of an expression's conjunctions.
void collect_assignments(SymbTable_ptr st, node_ptr e,
                         std::unordered_map<node_ptr, node_ptr>& out) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    const int t = node_get_type(n);
    if (t == AND) {
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    } else if ((t == EQUAL || t == EQDEF) && is_identifier(car(n))) {
      node_ptr name = car(n);
      if (SymbTable_is_symbol_var(st, name)) out.emplace(name, cdr(n));
    }
  }
}

// Rebuilds e bottom-up with leaves mapped by leaf (identifiers and
// equalities, which may be replaced whole).
template <typename F> node_ptr map_expr(NodeMgr_ptr nm, node_ptr e, F&& leaf) {
  if (e == Nil) return Nil;
  if (node_ptr r = leaf(e)) return r;
  const int t = node_get_type(e);
  if (is_identifier(e) || t == NUMBER || t == TRUEEXP || t == FALSEEXP) return e;
  return NodeMgr_find_node(nm, t, map_expr(nm, car(e), leaf), map_expr(nm, cdr(e), leaf));
}

// e with every equality whose left side is an infinite-precision variable replaced by TRUE.
node_ptr without_ip_assigns(MonitorBooleanizer_ptr self, node_ptr e) {
  TesselEnv_ptr env = self->env;
  node_ptr truth = ExprMgr_true(TesselEnv_exprs(env));
  return map_expr(TesselEnv_nodes(env), e, [&](node_ptr n) -> node_ptr {
    const int t = node_get_type(n);
    if ((t == EQUAL || t == EQDEF) && is_identifier(car(n)) &&
        is_ip_var(self->old_symb_table, car(n)))
      return truth;
    return Nil;
  });
}

} // namespace

bool is_fsm_booleanizable(void*, SexpFsm_ptr fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  TesselEnv_ptr env = SymbTable_get_environment(st);
  for (node_ptr e : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm)})
    if (has_ip_next(st, e)) return false;
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  if (fh != nullptr) {
    if (has_ip_next(st, FlatHierarchy_get_assign(fh))) return false;
    for (node_ptr l = FlatHierarchy_get_ltlspec(fh); l != Nil; l = cdr(l))
      if (has_ip_next(st, car(car(l)))) return false;
    const AssignConstraints assigns = AssignLowering(st).lower(FlatHierarchy_get_assign(fh));
    for (node_ptr e : {FlatHierarchy_get_init(fh), FlatHierarchy_get_trans(fh),
                       FlatHierarchy_get_invar(fh), assigns.init, assigns.trans, assigns.invar})
      if (has_mixed_atom(st, e)) return false;
  }
  return true;
}

MonitorBooleanizer_ptr MonitorBooleanizer_create(SexpFsm_ptr fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  TesselEnv_ptr env = SymbTable_get_environment(st);
  auto* self = new MonitorBooleanizer{.env = env,
                                      .fsm = fsm,
                                      .old_symb_table = st,
                                      .bool_symb_table = nullptr,
                                      .ip_vars = {},
                                      .bool_map = BiMap_create(),
                                      .fresh = {},
                                      .observed_vars = Set_MakeEmpty()};
  MonitorBooleanizer_quit(env);
  TesselEnv_set_value(env, RV_BOOLEANIZER_KEY, self);
  return self;
}

int MonitorBooleanizer_BooleanizeMonitor(MonitorBooleanizer_ptr self) {
  TesselEnv_ptr env = self->env;
  SymbTable_ptr st = self->old_symb_table;
  // Step 1.
  Set_ReleaseSet(self->observed_vars);
  self->observed_vars = Set_MakeEmpty();
  Set_t ip = Set_MakeEmpty();
  if (SymbLayer_ptr model = SymbTable_get_layer(st, MODEL_LAYER)) {
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(model, it, STT_VAR) {
      node_ptr v = SymbLayer_iter_get_symbol(model, &it);
      if (is_ip_var(st, v)) ip = Set_AddMember(ip, v);
    }
    // A define over an infinite-precision variable names what the Boolean
    // model no longer has: its uses become fresh variables, and it leaves
    // with the variables.
    SYMB_LAYER_FOREACH(model, it, STT_DEFINE) {
      node_ptr d = SymbLayer_iter_get_symbol(model, &it);
      if (mentions_ip_var(st, d, Nil)) ip = Set_AddMember(ip, d);
    }
  }
  self->bool_symb_table = SymbTable_copy(st, ip);
  Set_ReleaseSet(ip);
  // Step 2.
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // The assignments become constraints of the rebuilt model.
  ExprMgr_ptr em = TesselEnv_exprs(env);
  const AssignConstraints assigns = AssignLowering(st).lower(FlatHierarchy_get_assign(fh));
  auto with = [em](node_ptr a, node_ptr b) {
    return a == Nil ? b : b == Nil ? a : ExprMgr_and(em, a, b);
  };
  Replacer r(self);
  node_ptr init = r.replace(with(FlatHierarchy_get_init(fh), assigns.init));
  node_ptr trans = r.replace(with(FlatHierarchy_get_trans(fh), assigns.trans));
  node_ptr invar = r.replace(with(FlatHierarchy_get_invar(fh), assigns.invar));
  node_ptr ltlspec = Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  std::vector<node_ptr> specs;
  for (node_ptr l = FlatHierarchy_get_ltlspec(fh); l != Nil; l = cdr(l))
    specs.push_back(car(l));
  for (auto it = specs.rbegin(); it != specs.rend(); ++it)
    ltlspec = NodeMgr_cons(nm, r.replace(*it), ltlspec);
  // The properties of the database are replaced alike (before the
  // enumeration, which must see every fresh variable).
  std::vector<std::pair<Prop_ptr, node_ptr>> props;
  for (Prop_ptr p : PropDbAccessor_get_props_of_type(TesselEnv_prop_db(env), Prop_Ltl))
    props.emplace_back(p, r.replace(p->expr));
  SavedModel saved;
  rebuild(self, saved, init, trans, invar, ltlspec, props);
  return 0;
}

int Booleanize_Monitor(TesselEnv_ptr env) {
  if (MonitorBooleanizer_get(env) != nullptr) return 0;
  // The enumeration and the heartbeat translation need the SMT model.
  if (Quorix_check_if_model_was_built(env, StreamMgr_get_error_stream(TesselEnv_streams(env))) != 0)
    return 1;
  SexpFsm_ptr fsm = static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
  if (!is_fsm_booleanizable(nullptr, fsm)) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Error: next expression detected (SMV model must not contain the next "
                          "operator if user wants to booleanize).\n");
    return 1;
  }
  MonitorBooleanizer_ptr self = MonitorBooleanizer_create(fsm);
  try {
    MonitorBooleanizer_BooleanizeMonitor(self);
  } catch (...) {
    MonitorBooleanizer_quit(env);
    throw;
  }
  return 0;
}

void MonitorBooleanizer_destroy(MonitorBooleanizer_ptr self) {
  if (self == nullptr) return;
  BiMap_destroy(self->bool_map);
  Set_ReleaseSet(self->observed_vars);
  if (self->qrx_enc != nullptr) QrxEnc_destroy(self->qrx_enc);
  if (self->be_enc != nullptr) BeEnc_destroy(self->be_enc);
  if (self->bdd_enc != nullptr) BddEnc_destroy(self->bdd_enc);
  if (self->bool_enc != nullptr) BoolEnc_destroy(self->bool_enc);
  // Once booleanized the machine and the old table are the booleanizer's;
  // otherwise the environment still holds them.
  if (self->owns_old_symb_table) {
    if (self->fsm != nullptr) SexpFsm_destroy(self->fsm);
    SymbTable_destroy(self->old_symb_table);
  } else if (self->bool_symb_table != nullptr) {
    SymbTable_destroy(self->bool_symb_table);
  }
  delete self;
}

void MonitorBooleanizer_quit(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, RV_BOOLEANIZER_KEY)) return;
  MonitorBooleanizer_destroy(
      static_cast<MonitorBooleanizer_ptr>(TesselEnv_remove_value(env, RV_BOOLEANIZER_KEY)));
}

MonitorBooleanizer_ptr MonitorBooleanizer_get(TesselEnv_ptr env) {
  return TesselEnv_has_value(env, RV_BOOLEANIZER_KEY)
             ? static_cast<MonitorBooleanizer_ptr>(TesselEnv_get_value(env, RV_BOOLEANIZER_KEY))
             : nullptr;
}

const MonitorBooleanizer_IpVars* MonitorBooleanizer_get_ip_var(MonitorBooleanizer_ptr self,
                                                               node_ptr expr) {
  auto it = self->ip_vars.find(expr);
  return it == self->ip_vars.end() ? nullptr : &it->second;
}

node_ptr MonitorBooleanizer_get_mapped_expr(MonitorBooleanizer_ptr self, node_ptr var) {
  return BiMap_get(self->bool_map, var);
}

node_ptr MonitorBooleanizer_get_mapped_var(MonitorBooleanizer_ptr self, node_ptr expr) {
  return BiMap_inverse_get(self->bool_map, expr);
}

std::vector<node_ptr> MonitorBooleanizer_get_fresh_vars(MonitorBooleanizer_ptr self) {
  return self->fresh;
}

Set_t MonitorBooleanizer_get_observed_vars(MonitorBooleanizer_ptr self) {
  return self->observed_vars;
}

node_ptr MonitorBooleanizer_get_expr_without_ip_assigns(MonitorBooleanizer_ptr self,
                                                        node_ptr expr) {
  return ExprMgr_simplify(TesselEnv_exprs(self->env), self->bool_symb_table,
                          without_ip_assigns(self, expr));
}

SymbTable_ptr MonitorBooleanizer_get_old_symb_table(MonitorBooleanizer_ptr self) {
  return self->old_symb_table;
}

bool check_heartbeat(void*, SymbTable_ptr st, Set_t vars, node_ptr expr) {
  std::unordered_map<node_ptr, node_ptr> assigned;
  collect_assignments(st, expr, assigned);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (assigned.count(static_cast<node_ptr>(Set_GetMember(vars, it))) == 0) return false;
  return true;
}

node_ptr MonitorBooleanizer_booleanize_bexpr(MonitorBooleanizer_ptr self, node_ptr expr) {
  TesselEnv_ptr env = self->env;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  std::unordered_map<node_ptr, node_ptr> values;
  collect_assignments(self->old_symb_table, expr, values);
  if (!check_heartbeat(nullptr, self->old_symb_table, self->observed_vars, expr)) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Input expression does not contain assignment for all observables.\n");
    return Nil;
  }
  node_ptr result = without_ip_assigns(self, expr);
  const bool log = opt_verbose_level_gt(TesselEnv_options(env), 0);
  for (node_ptr var : self->fresh) {
    node_ptr assigned = map_expr(nm, BiMap_get(self->bool_map, var), [&](node_ptr n) -> node_ptr {
      if (!is_identifier(n)) return Nil;
      auto it = values.find(n);
      return it == values.end() ? Nil : it->second;
    });
    if (log)
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "Assigned bexpr: %N\n",
                  assigned);
    node_ptr value = QrxEnc_normalize_expr(self->qrx_enc, assigned);
    result = ExprMgr_and(em, result, NodeMgr_find_node(nm, EQUAL, var, value));
  }
  return result;
}

node_ptr Booleanize_Heartbeat(TesselEnv_ptr env, const char* text) {
  MonitorBooleanizer_ptr self = MonitorBooleanizer_get(env);
  if (self == nullptr) return Nil;
  node_ptr expr = Compile_compile_simpwff_from_string(env, self->old_symb_table, text);
  if (expr == Nil) return Nil;
  return MonitorBooleanizer_booleanize_bexpr(self,
                                             Compile_FlattenSexp(self->old_symb_table, expr, Nil));
}

node_ptr MonitorBooleanizer_debooleanize_expr(MonitorBooleanizer_ptr self, NodeMgr_ptr nodes,
                                              node_ptr expr) {
  node_ptr back = map_expr(nodes, expr, [&](node_ptr n) -> node_ptr {
    return is_identifier(n) ? BiMap_get(self->bool_map, n) : Nil;
  });
  return ExprMgr_simplify(TesselEnv_exprs(self->env), self->old_symb_table, back);
}

node_ptr Debooleanize_Heartbeat(TesselEnv_ptr env, const char* text) {
  MonitorBooleanizer_ptr self = MonitorBooleanizer_get(env);
  if (self == nullptr) return Nil;
  node_ptr expr = Compile_compile_simpwff_from_string(env, self->bool_symb_table, text);
  if (expr == Nil) return Nil;
  return MonitorBooleanizer_debooleanize_expr(
      self, TesselEnv_nodes(env), Compile_FlattenSexp(self->bool_symb_table, expr, Nil));
}

void MonitorBooleanizer_set_enumeration(TesselEnv_ptr env, MonitorBooleanizer_enumerate_fn fn) {
  if (TesselEnv_has_value(env, ENUMERATION_KEY))
    delete static_cast<EnumerationChoice*>(TesselEnv_remove_value(env, ENUMERATION_KEY));
  if (fn != nullptr) TesselEnv_set_value(env, ENUMERATION_KEY, new EnumerationChoice{fn});
}
