// The quantifier-elimination language: the formula predicates, the free-variable collector and the
// walk over the variable leaves of an expression. Every walk keeps its own stack, so deep
// expression spines do not grow the call stack.
#include "caldra/core/qe/utils/QeLanguage.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"

#include <vector>

namespace {

bool leaf_is_variable(TesselEnv_ptr env, node_ptr leaf) {
  switch (node_get_type(leaf)) {
  case ATTIME:
  case ARRAY:
  case NEXT:
  case SMALLINIT:
  case BIT:
    return true;
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return false;
  case ATOM:
  case DOT:
    return SymbTable_is_symbol_var(TesselEnv_symb_table(env), leaf);
  default:
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                           "[leaf_is_variable] unhandled node %N (type: %d)\n", leaf,
                           node_get_type(leaf));
    error_unreachable_code();
  }
}

bool is_leaf(int type) {
  switch (type) {
  case ATTIME:
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case NEXT:
  case SMALLINIT:
  case DOT:
  case BIT:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return true;
  default:
    return false;
  }
}

// Leaves are visited left to right.
template <typename Visit>
void walk_variable_leaves(TesselEnv_ptr env, node_ptr expr, Visit&& visit) {
  std::vector<node_ptr> stack{expr};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    const int type = node_get_type(n);
    if (is_leaf(type)) {
      if (leaf_is_variable(env, n)) visit(n);
    } else if (type == CASE) {
      if (cdr(n) != Nil && node_get_type(cdr(n)) != FAILURE) stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else if (type == NFUNCTION) {
      stack.push_back(cdr(n));
    } else if (type != FAILURE) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    }
  }
}

Set_t add_leaves(TesselEnv_ptr env, node_ptr expr, Set_t set) {
  walk_variable_leaves(env, expr, [&set](node_ptr leaf) { set = Set_AddMember(set, leaf); });
  return set;
}

} // namespace

// ---- formula predicates ------------------------------------------------------

bool qe_is_formula(TesselEnv_ptr env, node_ptr expr) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  for (node_ptr e = expr; e != Nil;) {
    switch (node_get_type(e)) {
    case ATTIME:
    case NEXT:
    case SMALLINIT:
      e = car(e);
      break;
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT:
      if (SymbTable_is_symbol_var(st, e)) return SymbTable_is_symbol_bool_var(st, e);
      if (!SymbTable_is_symbol_define(st, e)) return false;
      e = SymbTable_get_define_flatten_body(st, e);
      break;
    case EQDEF:
    case FALSEEXP:
    case TRUEEXP:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case NOT:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case CAST_BOOL:
    case EXIST:
      return true;
    case CASE:
      if (node_get_type(car(e)) == FAILURE) return true;
      e = cdr(car(e));
      break;
    default:
      return false;
    }
  }
  return false;
}

bool qe_is_quantifier_free_formula(TesselEnv_ptr env, node_ptr formula) {
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    switch (node_get_type(n)) {
    case ATTIME:
    case NOT:
    case NEXT:
    case SMALLINIT:
      stack.push_back(car(n));
      break;
    case ARRAY:
    case FALSEEXP:
    case TRUEEXP:
    case ATOM:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case CAST_BOOL:
      break;
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
      if (!qe_is_formula(env, car(n))) break;
      [[fallthrough]];
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      stack.push_back(cdr(n));
      stack.push_back(car(n));
      break;
    case CASE:
      stack.push_back(car(car(n)));
      stack.push_back(cdr(car(n)));
      if (node_get_type(cdr(n)) != FAILURE) stack.push_back(cdr(n));
      break;
    case EXIST:
      return false;
    default:
      error_unreachable_code();
    }
  }
  return true;
}

// ---- variable collectors -----------------------------------------------------

Set_t qe_extract_free_variables(TesselEnv_ptr env, node_ptr formula, Set_t set) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    switch (node_get_type(n)) {
    case ARRAY:
    case NEXT:
    case DOT:
    case BIT:
      set = Set_AddMember(set, n);
      break;
    case ATOM:
      if (SymbTable_is_symbol_var(st, n)) set = Set_AddMember(set, n);
      break;
    case ATTIME:
      // A variable at a time is a variable of its own.
      set = add_leaves(env, n, set);
      break;
    case FALSEEXP:
    case TRUEEXP:
    case FAILURE:
      break;
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
      if (!qe_is_formula(env, car(n))) {
        set = add_leaves(env, car(n), set);
        set = add_leaves(env, cdr(n), set);
        break;
      }
      [[fallthrough]];
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      stack.push_back(cdr(n));
      stack.push_back(car(n));
      break;
    case NOT:
      stack.push_back(car(n));
      break;
    case CASE:
      if (node_get_type(car(n)) == FAILURE) break;
      stack.push_back(cdr(n));
      stack.push_back(cdr(car(n)));
      stack.push_back(car(car(n)));
      break;
    case LT:
    case GT:
    case LE:
    case GE:
      set = add_leaves(env, car(n), set);
      set = add_leaves(env, cdr(n), set);
      break;
    case SETIN:
    case CAST_BOOL:
      set = add_leaves(env, car(n), set);
      break;
    case EXIST: {
      Set_t body = qe_extract_free_variables(env, cdr(n), Set_MakeEmpty());
      for (node_ptr l = car(n); l != Nil; l = cdr(l))
        body = Set_RemoveMember(body, car(l));
      set = Set_Union(set, body);
      Set_ReleaseSet(body);
      break;
    }
    default:
      error_unreachable_code();
    }
  }
  return set;
}

Set_t qe_get_free_variables(TesselEnv_ptr env, node_ptr formula) {
  return qe_extract_free_variables(env, formula, Set_MakeEmpty());
}

Set_t qe_get_variables(TesselEnv_ptr env, node_ptr expr) {
  return add_leaves(env, expr, Set_MakeEmpty());
}

void qe_visit_variables(TesselEnv_ptr env, node_ptr expr, qe_variable_visitor visit,
                        void* user_data) {
  walk_variable_leaves(env, expr, [&](node_ptr leaf) { visit(user_data, leaf); });
}

// ---- layers --------------------------------------------------------------------

array_t* qe_get_layer_names(TesselEnv_ptr env) {
  return SymbTable_get_class_layer_names(TesselEnv_symb_table(env), QE_LAYER_CLASS);
}

void qe_commit_language(TesselEnv_ptr env, BaseEnc_ptr enc) {
  array_t* names = qe_get_layer_names(env);
  if (names == nullptr) return;
  // A client of the Boolean encoder takes only layers that encoder holds.
  auto* client = dynamic_cast<BoolEncClient*>(enc);
  for (int i = 0; i < array_n(names); ++i) {
    const char* name = array_fetch(char*, names, i);
    if (BaseEnc_layer_occurs(enc, name)) continue;
    if (client != nullptr && !BaseEnc_layer_occurs(BASE_ENC(client->bool_enc), name))
      BaseEnc_commit_layer(BASE_ENC(client->bool_enc), name);
    BaseEnc_commit_layer(enc, name);
  }
}

void qe_require_finite_keep(TesselEnv_ptr env, Set_t keep, const char* engine) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  for (Set_Iterator_t it = Set_GetFirstIter(keep); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(keep, it);
    // A variable at a time or in the next state has the variable's type.
    while (node_get_type(v) == NEXT || node_get_type(v) == ATTIME)
      v = car(v);
    if (!Compile_is_expr_booleanizable(st, v, false, nullptr))
      ErrorMgr_rpterr_node(TesselEnv_errors(env), v,
                           "%s elimination keeps finite variables only, not ", engine);
  }
}

node_ptr set2node(NodeMgr_ptr nodemgr, Set_t set) {
  std::vector<node_ptr> members;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    members.push_back(Set_GetMember(set, it));
  node_ptr list = Nil;
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    list = NodeMgr_find_node(nodemgr, CONS, *it, list);
  return list;
}
