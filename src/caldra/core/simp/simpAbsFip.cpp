// Free-input propagation: a variable that occurs once, under an operator
// that then reaches every value of its type whatever its other operands
// are, makes that application free; freedom climbs through nodes that occur
// once, and the maximal free sub-expressions become fresh inputs.
#include "caldra/core/simp/simp.h"
#include "caldra/core/simp/simpAbs.h"

#include "caldra/core/simp/fsm/simpFsmNodes.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"

#include <bit>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Node -> the nodes that have it as a direct operand, one entry per edge.
using ParentMap = std::unordered_map<node_ptr, std::vector<node_ptr>>;

bool is_ite(int type) {
  return type == CASE || type == IFTHENELSE;
}

// Names stand for themselves: they are not walked into.
bool is_atom(int type) {
  return type == ATOM || type == DOT || type == ARRAY;
}

bool is_leaf(int type) {
  return simp_is_constant_leaf(type);
}

// A CONTEXT operand stands for its body flattened in its context.
node_ptr resolve_context(SymbTable_ptr st, node_ptr n) {
  if (n == Nil || node_get_type(n) != CONTEXT) return n;
  TesselEnv_ptr env = SymbTable_get_environment(st);
  return MasterNormalizer_normalize_node(TesselEnv_normalizer(env),
                                         Compile_FlattenSexp(st, cdr(n), car(n)));
}

// The operands a node is parent of (up to three), init(x) as x.
int operands_of(SymbTable_ptr st, node_ptr n, node_ptr ops[3]) {
  const int t = node_get_type(n);
  if (is_ite(t)) {
    ops[0] = resolve_context(st, car(car(n)));
    ops[1] = resolve_context(st, cdr(car(n)));
    ops[2] = resolve_context(st, cdr(n));
    return 3;
  }
  node_ptr first = car(n);
  if (first != Nil && node_get_type(first) == SMALLINIT) first = car(first);
  ops[0] = resolve_context(st, first);
  ops[1] = resolve_context(st, cdr(n));
  return 2;
}

class Propagation {
public:
  explicit Propagation(SymbTable_ptr st)
      : st_(st), env_(SymbTable_get_environment(st)), nm_(TesselEnv_nodes(env_)),
        tc_(SymbTable_get_type_checker(st)) {}

  void collect(node_ptr expr, ParentMap& map) {
    std::vector<node_ptr> stack{resolve_context(st_, expr)};
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == Nil || visited_.count(n) != 0) continue;
      const int t = node_get_type(n);
      if (is_leaf(t)) continue;
      visited_.insert(n);
      if (is_atom(t) || t == NEXT) continue;
      node_ptr ops[3] = {Nil, Nil, Nil};
      const int k = operands_of(st_, n, ops);
      for (int i = 0; i < k; ++i) {
        if (ops[i] == Nil) continue;
        map[ops[i]].push_back(n);
        stack.push_back(ops[i]);
      }
    }
  }

  std::size_t occurrences(node_ptr n) const {
    std::size_t c = 0;
    for (const ParentMap* m : {&trans_, &init_}) {
      auto it = m->find(n);
      if (it != m->end()) c += it->second.size();
    }
    return c;
  }
  // A variable counts its next(v) in the transition map too.
  std::size_t var_occurrences(node_ptr v) const {
    std::size_t c = occurrences(v);
    auto it = trans_.find(NodeMgr_find_node(nm_, NEXT, v, Nil));
    if (it != trans_.end()) c += it->second.size();
    return c;
  }
  node_ptr only_parent(node_ptr n) const {
    for (const ParentMap* m : {&trans_, &init_}) {
      auto it = m->find(n);
      if (it != m->end() && !it->second.empty()) return it->second.front();
    }
    return Nil;
  }
  node_ptr only_var_parent(node_ptr v) const {
    node_ptr p = only_parent(v);
    if (p != Nil) return p;
    return only_parent(NodeMgr_find_node(nm_, NEXT, v, Nil));
  }

  bool is_free(node_ptr n) const {
    if (n == Nil) return false;
    if (node_get_type(n) == NEXT) n = car(n);
    return free_.count(n) != 0;
  }

  void propagate(Set_t candidates) {
    std::vector<node_ptr> stack;
    for (Set_Iterator_t it = Set_GetFirstIter(candidates); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      node_ptr v = Set_GetMember(candidates, it);
      if (var_occurrences(v) != 1) continue;
      free_.insert(v);
      stack.push_back(only_var_parent(v));
    }
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == Nil || free_.count(n) != 0) continue;
      if (!becomes_free(n)) continue;
      free_.insert(n);
      if (occurrences(n) == 1) stack.push_back(only_parent(n));
      node_ptr ops[3] = {Nil, Nil, Nil};
      const int k = operands_of(st_, n, ops);
      for (int i = 0; i < k; ++i) {
        if (ops[i] == Nil) continue;
        drop_parent(ops[i], n);
        node_ptr v = node_get_type(ops[i]) == NEXT ? car(ops[i]) : ops[i];
        if (!SymbTable_is_symbol_var(st_, v) || free_.count(v) != 0) continue;
        if (var_occurrences(v) == 1) {
          free_.insert(v);
          stack.push_back(only_var_parent(v));
        }
      }
    }
  }

  // The rewritten expression: each maximal free node that is neither a
  // variable nor of an enumeration type becomes a fresh input.
  node_ptr replace(node_ptr n) {
    if (n == Nil) return Nil;
    const int t = node_get_type(n);
    if (is_leaf(t) || is_atom(t)) return n;
    auto hit = memo_.find(n);
    if (hit != memo_.end()) return hit->second;
    node_ptr r = Nil;
    if (free_.count(n) != 0 && !SymbTable_is_symbol_var(st_, n)) {
      SymbType_ptr type = TypeChecker_get_expression_type(tc_, n, Nil);
      if (SymbType_is_enum(type)) {
        StreamMgr_print_error(TesselEnv_streams(env_),
                              "WARNING: unable to substitute enumeratives values!\n");
        r = rebuild(n);
      } else {
        r = SymbTable_get_fresh_symbol_name(st_, "__UP_");
        node_ptr info = NodeMgr_cons(nm_, r, NODE_PTR(SymbType_copy(type)));
        records_.push_back(NodeMgr_cons(nm_, info, n));
      }
    } else {
      r = rebuild(n);
    }
    memo_[n] = r;
    return r;
  }

  ParentMap trans_;
  ParentMap init_;
  std::vector<node_ptr> records_;

private:
  enum class Rule { None, Two, Any, One };

  node_ptr rebuild(node_ptr n) {
    const int t = node_get_type(n);
    if (t == CONTEXT) return replace(resolve_context(st_, n));
    if (is_ite(t)) {
      ExprMgr_ptr em = TesselEnv_exprs(env_);
      return ExprMgr_ite(em, replace(car(car(n))), replace(cdr(car(n))), replace(cdr(n)), st_);
    }
    return NodeMgr_find_node(nm_, t, replace(car(n)), replace(cdr(n)));
  }

  void drop_parent(node_ptr child, node_ptr parent) {
    for (ParentMap* m : {&trans_, &init_}) {
      auto it = m->find(child);
      if (it == m->end()) continue;
      auto& list = it->second;
      for (auto p = list.begin(); p != list.end(); ++p) {
        if (*p == parent) {
          list.erase(p);
          return;
        }
      }
    }
  }

  SymbType_ptr type_of(node_ptr e) { return TypeChecker_get_expression_type(tc_, e, Nil); }
  bool is_bool(node_ptr e) { return SymbType_is_boolean(type_of(e)); }

  Rule rule_of(node_ptr n) {
    const int t = node_get_type(n);
    if (is_leaf(t) || is_atom(t) || is_ite(t)) return Rule::Two;
    node_ptr a = car(n);
    node_ptr b = cdr(n);
    if (a != Nil) {
      SymbType_ptr ta = type_of(a);
      if ((SymbType_is_enum(ta) || SymbType_is_array(ta)) && !SymbType_is_boolean(ta))
        return Rule::None;
      if (b != Nil && !is_bool(b) && (SymbType_is_enum(type_of(b)) || SymbType_is_integer(ta)))
        return Rule::None;
    }
    switch (t) {
    case EQDEF:
    case UNION:
    case SETIN:
    case UMINUS:
    case BIT:
    case BIT_SELECTION:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case FLOOR:
      return Rule::None;
    case IMPLIES:
    case OR:
    case XNOR:
    case AND:
    case LT:
    case GT:
    case LE:
    case GE:
    case LSHIFT:
    case RSHIFT:
    case CONCATENATION:
      return Rule::Two;
    case IFF:
    case XOR:
    case NOT:
    case EQUAL:
    case NOTEQUAL:
      return Rule::Any;
    case MOD:
    case TIMES:
    case DIVIDE:
      return (a != Nil && is_bool(a)) || (b != Nil && is_bool(b)) ? Rule::None : Rule::Two;
    case PLUS:
    case MINUS:
      return (a != Nil && is_bool(a)) || (b != Nil && is_bool(b)) ? Rule::None : Rule::Any;
    case LROTATE:
    case RROTATE:
      return Rule::One;
    default:
      ErrorMgr_rpterr(TesselEnv_errors(env_), "Unhandled operator in free input propagation!");
    }
  }

  bool becomes_free(node_ptr n) {
    const int t = node_get_type(n);
    int mask = 0;
    int arity = 2;
    if (is_leaf(t) || is_atom(t)) {
      arity = 0;
    } else if (is_ite(t)) {
      arity = 3;
      node_ptr ops[3] = {Nil, Nil, Nil};
      operands_of(st_, n, ops);
      if (is_free(ops[0])) mask |= 4;
      if (is_free(ops[1]) && ops[1] != ops[0]) mask |= 2;
      if (is_free(ops[2]) && ops[2] != ops[0] && ops[2] != ops[1]) mask |= 1;
    } else {
      node_ptr ops[3] = {Nil, Nil, Nil};
      operands_of(st_, n, ops);
      if (is_free(ops[0])) mask |= 2;
      if (is_free(ops[1]) && ops[1] != ops[0]) mask |= 1;
    }
    const int bits = std::popcount(static_cast<unsigned>(mask));
    switch (rule_of(n)) {
    case Rule::Any:
      return mask != 0;
    case Rule::Two:
      return bits >= 2 && bits <= arity;
    case Rule::One:
      // A rotation is a bijection of the rotated value.
      return (mask & 2) != 0;
    default:
      return false;
    }
  }

  SymbTable_ptr st_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  TypeChecker_ptr tc_;
  std::unordered_set<node_ptr> visited_;
  std::unordered_set<node_ptr> free_;
  std::unordered_map<node_ptr, node_ptr> memo_;
};

node_ptr conjoin(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  if (a == Nil) return b;
  if (b == Nil) return a;
  return NodeMgr_find_node(nm, AND, a, b);
}

Set_t records_set(const std::vector<node_ptr>& records) {
  Set_t s = Set_MakeEmpty();
  for (node_ptr r : records)
    s = Set_AddMember(s, r);
  return s;
}

// The sections rewritten, and whether a free sub-expression in them may
// become an input: the reader refuses inputs in INIT, INVAR, the fairness
// constraints and CTL properties, so there free sub-expressions stay.
const struct {
  node_ptr (*get)(const FlatHierarchy*);
  void (*set)(FlatHierarchy_ptr, node_ptr);
  bool is_list;
  bool takes_inputs;
} kRewritten[] = {
    {FlatHierarchy_get_trans, FlatHierarchy_set_trans, false, true},
    {FlatHierarchy_get_init, FlatHierarchy_set_init, false, false},
    {FlatHierarchy_get_invar, FlatHierarchy_set_invar, false, false},
    {FlatHierarchy_get_justice, FlatHierarchy_set_justice, false, false},
    {FlatHierarchy_get_compassion, FlatHierarchy_set_compassion, false, false},
    {FlatHierarchy_get_input, FlatHierarchy_set_input, false, true},
    {FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec, true, true},
    {FlatHierarchy_get_spec, FlatHierarchy_set_spec, true, false},
    {FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec, true, true},
    {FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec, true, true},
    {FlatHierarchy_get_compute, FlatHierarchy_set_compute, true, false},
};

} // namespace

FlatHierarchy_ptr Simp_Abs_fsm_unconstrained_propagation(TesselEnv_ptr env,
                                                         FlatHierarchy_ptr hierarchy,
                                                         Set_t* records) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  FlatHierarchy_ptr e = simp_expand_hierarcy(hierarchy);

  Set_t defines = Set_MakeEmpty();
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_DEFINE) {
    defines = Set_AddMember(defines, SymbTable_iter_get_symbol(st, &iter));
  }
  SymbTable_ptr copy = SymbTable_copy(st, defines);
  Set_ReleaseSet(defines);
  FlatHierarchy_ptr r = FlatHierarchy_create(copy);

  // The transition and initial expressions with every assignment.
  Set_t vars = FlatHierarchy_get_vars(e);
  node_ptr trans = FlatHierarchy_get_invar(e);
  if (FlatHierarchy_get_trans(e) != Nil) trans = conjoin(nm, trans, FlatHierarchy_get_trans(e));
  node_ptr init = FlatHierarchy_get_init(e);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    for (node_ptr name : {v, NodeMgr_find_node(nm, NEXT, v, Nil)}) {
      node_ptr a = FlatHierarchy_lookup_assign(e, name);
      if (a != Nil) trans = conjoin(nm, trans, NodeMgr_find_node(nm, EQDEF, name, a));
    }
    node_ptr iname = NodeMgr_find_node(nm, SMALLINIT, v, Nil);
    node_ptr a = FlatHierarchy_lookup_assign(e, iname);
    if (a != Nil) init = conjoin(nm, init, NodeMgr_find_node(nm, EQDEF, iname, a));
  }

  // Inputs, and state variables read by the properties only.
  Set_t used = Set_MakeEmpty();
  for (node_ptr section : {FlatHierarchy_get_invar(e), FlatHierarchy_get_init(e),
                           FlatHierarchy_get_input(e), FlatHierarchy_get_trans(e),
                           FlatHierarchy_get_compassion(e), FlatHierarchy_get_justice(e)}) {
    if (section == Nil) continue;
    Set_t deps = Formula_GetDependencies(st, section, Nil);
    used = Set_Union(used, deps);
    Set_ReleaseSet(deps);
  }
  Set_t candidates = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    if (SymbTable_is_symbol_input_var(st, v)) {
      candidates = Set_AddMember(candidates, v);
    } else if (SymbTable_is_symbol_state_var(st, v) && !Set_IsMember(used, v) &&
               FlatHierarchy_lookup_assign(e, v) == Nil &&
               FlatHierarchy_lookup_assign(e, NodeMgr_find_node(nm, NEXT, v, Nil)) == Nil &&
               FlatHierarchy_lookup_assign(e, NodeMgr_find_node(nm, SMALLINIT, v, Nil)) == Nil) {
      candidates = Set_AddMember(candidates, v);
    }
  }
  Set_ReleaseSet(used);

  Propagation p(st);
  // E's sections and assignments are normalised already; the assignment
  // nodes over them are walked as they are, so that the rewriting below
  // meets the very nodes counted here.
  p.collect(trans, p.trans_);
  for (node_ptr section :
       {FlatHierarchy_get_justice(e), FlatHierarchy_get_compassion(e), FlatHierarchy_get_input(e),
        FlatHierarchy_get_invarspec(e), FlatHierarchy_get_ltlspec(e), FlatHierarchy_get_pslspec(e),
        FlatHierarchy_get_spec(e), FlatHierarchy_get_compute(e)}) {
    p.collect(section, p.trans_);
  }
  p.collect(init, p.init_);
  p.propagate(candidates);
  Set_ReleaseSet(candidates);

  for (const auto& s : kRewritten) {
    node_ptr section = s.get(e);
    if (section == Nil) continue;
    s.set(r, s.takes_inputs ? p.replace(section) : section);
  }
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    for (node_ptr name :
         {v, NodeMgr_find_node(nm, NEXT, v, Nil), NodeMgr_find_node(nm, SMALLINIT, v, Nil)}) {
      node_ptr a = FlatHierarchy_lookup_assign(e, name);
      if (a == Nil) continue;
      node_ptr assign = NodeMgr_find_node(nm, EQDEF, name, a);
      // Only a next assignment may read inputs.
      if (node_get_type(name) == NEXT) assign = p.replace(assign);
      FlatHierarchy_insert_assign(r, name, cdr(assign));
    }
  }

  SymbLayer_ptr layer = SymbTable_create_layer(copy, "free_input_propagation", SYMB_LAYER_POS_TOP);
  SymbTable_layer_add_to_class(copy, "free_input_propagation",
                               SymbTable_get_default_layers_class_name(copy));
  for (node_ptr rec : p.records_) {
    node_ptr var = car(car(rec));
    SymbLayer_declare_input_var(layer, var,
                                SymbType_copy(reinterpret_cast<SymbType_ptr>(cdr(car(rec)))));
    FlatHierarchy_add_var(r, var);
  }
  if (records != nullptr) {
    *records = records_set(p.records_);
  } else {
    Simp_Abs_free_replacement_records(env, records_set(p.records_));
  }

  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(r, Set_GetMember(vars, it));
  }
  simp_cleanup_hierarchy(env, r, true);
  FlatHierarchy_destroy(e);
  return r;
}

node_ptr Simp_Abs_unconstrained_propagation(SymbTable_ptr st, Set_t candidates, node_ptr expr,
                                            Set_t* records) {
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  node_ptr n = MasterCompilePredicateNormaliser_normalise_expr(pn, expr, true);
  MasterCompilePredicateNormaliser_destroy(pn);
  Propagation p(st);
  p.collect(n, p.trans_);
  p.propagate(candidates);
  node_ptr r = p.replace(n);
  Set_t recs = records_set(p.records_);
  if (records != nullptr) {
    *records = recs;
  } else {
    Simp_Abs_free_replacement_records(SymbTable_get_environment(st), recs);
  }
  return r;
}

void Simp_Abs_free_replacement_records(TesselEnv_ptr env, Set_t records) {
  (void)env;
  for (Set_Iterator_t it = Set_GetFirstIter(records); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    SymbType_destroy(reinterpret_cast<SymbType_ptr>(cdr(car(Set_GetMember(records, it)))));
  }
  Set_ReleaseSet(records);
}
