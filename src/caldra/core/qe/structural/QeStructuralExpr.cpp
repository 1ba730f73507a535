// The expression helpers of structural elimination: free variables,
// quantifier tests and rebuilding that every phase walks with, and the
// public utilities (terminals, copies that keep BDD leaves referenced, the
// rational constants of solver terms, the simplifying connectives).
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <string>

namespace qe_structural {

ExprMgr_ptr em_of(TesselEnv_ptr env) {
  return TesselEnv_exprs(env);
}

bool is_var(TesselEnv_ptr env, node_ptr n) {
  if (n != Nil && node_get_type(n) == NEXT) n = car(n);
  return n != Nil && SymbTable_is_symbol_var(TesselEnv_symb_table(env), n);
}

bool is_boolean(TesselEnv_ptr env, node_ptr e) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
  return t != nullptr && SymbType_is_boolean(t);
}

// The variables occurring in an expression (NEXT of a variable is its own).
void occurring(TesselEnv_ptr env, node_ptr e, std::set<node_ptr>* out) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    if (node_is_terminal(n)) {
      if (is_var(env, n)) out->insert(n);
      continue;
    }
    if (is_bdd_leaf(n)) {
      todo.push_back(BddEnc_bdd_to_expr(TesselEnv_bdd_enc(env), leaf_bdd(n)));
      continue;
    }
    if (node_get_type(n) == EXIST) {
      // The bound variables of a nested quantification are not free in it.
      std::set<node_ptr> inner;
      occurring(env, cdr(n), &inner);
      for (node_ptr l = car(n); l != Nil; l = cdr(l))
        inner.erase(car(l));
      out->insert(inner.begin(), inner.end());
      continue;
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
}

bool mentions(TesselEnv_ptr env, node_ptr e, const std::set<node_ptr>& vars) {
  std::set<node_ptr> occ;
  occurring(env, e, &occ);
  for (node_ptr v : occ)
    if (vars.count(v) != 0) return true;
  return false;
}

bool has_exist(node_ptr e) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || walk_stops(n)) continue;
    if (node_get_type(n) == EXIST) return true;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

node_ptr rebuild(TesselEnv_ptr env, node_ptr n, node_ptr l, node_ptr r) {
  if (l == car(n) && r == cdr(n)) return n;
  return ExprMgr_resolve(em_of(env), TesselEnv_symb_table(env), node_get_type(n), l, r);
}

std::vector<node_ptr> collect_operands(node_ptr e, int kind) {
  std::vector<node_ptr> out, todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (node_get_type(n) == kind) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}

// Whether a quantified variable of this type can take the value of any
// expression of the same kind: true for Booleans, integers and reals, false
// for finite ranges and words, whose definitions also bound their values.
bool takes_any_value(TesselEnv_ptr env, node_ptr var) {
  SymbType_ptr t = SymbTable_get_var_type(TesselEnv_symb_table(env), var);
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) ||
                          SymbType_is_continuous(t));
}

} // namespace qe_structural

using namespace qe_structural;

bool node_is_terminal(node_ptr n) {
  switch (node_get_type(n)) {
  case ATTIME:
  case FAILURE:
  case ARRAY:
  case BDD:
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case NEXT:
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

namespace {

bool is_bounded_temporal(node_ptr n) {
  switch (node_get_type(n)) {
  case EBU:
  case ABU:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
    return true;
  default:
    return false;
  }
}

// The copy of an expression rebuilt through the expression manager; the
// range of a bounded temporal operator is kept as it is.
struct ExprCopier {
  ExprMgr_ptr em;
  SymbTable_ptr st;
  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil || walk_stops(e)) {
      out = e;
      return true;
    }
    return false;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = is_bounded_temporal(e) ? Nil : cdr(e);
  }
  node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
    if (is_bounded_temporal(e)) r = cdr(e);
    return ExprMgr_resolve(em, st, node_get_type(e), l, r);
  }
};

// The distinct BDD leaves of an expression.
std::vector<node_ptr> bdd_leaves_of(node_ptr e) {
  std::vector<node_ptr> leaves;
  std::set<node_ptr> seen;
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_terminal(n) || !seen.insert(n).second) continue;
    if (is_bdd_leaf(n)) {
      leaves.push_back(n);
      continue;
    }
    todo.push_back(car(n));
    if (!is_bounded_temporal(n)) todo.push_back(cdr(n));
  }
  return leaves;
}

} // namespace

node_ptr Structural_expr_dup(SymbTable_ptr st, node_ptr e) {
  if (e == Nil || node_is_terminal(e)) return e;
  ExprCopier copier{TesselEnv_exprs(SymbTable_get_environment(st)), st};
  node_ptr copy = PostOrderWalk<node_ptr, ExprCopier>(copier).run(e, 0);
  // Each leaf of the copy holds a reference of its own: leaves are shared
  // nodes, so a leaf that the simplifications dropped takes none.
  for (node_ptr l : bdd_leaves_of(copy))
    bdd_ref(leaf_bdd(l));
  return copy;
}

void Structural_expr_free(DDMgr_ptr dd, node_ptr e) {
  for (node_ptr l : bdd_leaves_of(e))
    bdd_free(dd, leaf_bdd(l));
}

node_ptr real_constant_term_to_node(TesselEnv_ptr env, qrx_term term) {
  char* repr = qrx_term_repr(term);
  std::string text = repr != nullptr ? repr : "";
  qrx_free(repr);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  text = "f'" + text;
  if (text.find('/') == std::string::npos) text += "/1";
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr n = NodeMgr_find_numeral(nm, NUMBER_FRAC, text.c_str());
  return negative ? NodeMgr_find_node(nm, UMINUS, n, Nil) : n;
}

namespace {

// How a BDD leaf takes part in a connective: its BDD is the connective's
// absorbing constant, its neutral one, or neither.
enum class LeafRole { Absorbs, Neutral, Other };

LeafRole leaf_role(DDMgr_ptr dd, node_ptr n, bool conjunction) {
  if (!is_bdd_leaf(n)) return LeafRole::Other;
  if (bdd_is_false(dd, leaf_bdd(n))) return conjunction ? LeafRole::Absorbs : LeafRole::Neutral;
  if (bdd_is_true(dd, leaf_bdd(n))) return conjunction ? LeafRole::Neutral : LeafRole::Absorbs;
  return LeafRole::Other;
}

bool complementary_leaves(DDMgr_ptr dd, node_ptr a, node_ptr b) {
  if (!is_bdd_leaf(a) || !is_bdd_leaf(b)) return false;
  bdd_ptr na = bdd_not(dd, leaf_bdd(a));
  const bool r = na == leaf_bdd(b);
  bdd_free(dd, na);
  return r;
}

// The simplifying conjunction (conjunction true) or disjunction of a and b.
node_ptr structural_mk_connective(TesselEnv_ptr env, node_ptr a, node_ptr b, bool conjunction) {
  ExprMgr_ptr em = em_of(env);
  const int neutral = conjunction ? TRUEEXP : FALSEEXP;
  const int absorbing = conjunction ? FALSEEXP : TRUEEXP;
  if (a == b || a == Nil || node_get_type(a) == neutral) return b;
  if (b == Nil || node_get_type(b) == neutral || node_get_type(a) == absorbing) return a;
  if (node_get_type(b) == absorbing) return b;
  node_ptr absorbed = conjunction ? ExprMgr_false(em) : ExprMgr_true(em);
  if (!is_bdd_leaf(a) && !is_bdd_leaf(b) && ExprMgr_not(em, b) == a && is_boolean(env, a))
    return absorbed;
  DDMgr_ptr dd = BddEnc_get_dd_manager(TesselEnv_bdd_enc(env));
  // A constant leaf gives itself or the other operand; Nil otherwise.
  auto by_leaf = [&](node_ptr leaf, node_ptr other) {
    const LeafRole role = leaf_role(dd, leaf, conjunction);
    return role == LeafRole::Absorbs ? leaf : role == LeafRole::Neutral ? other : Nil;
  };
  if (node_ptr r = by_leaf(a, b); r != Nil) return r;
  if (node_ptr r = by_leaf(b, a); r != Nil) return r;
  if (complementary_leaves(dd, a, b)) return absorbed;
  return NodeMgr_find_node(TesselEnv_nodes(env), conjunction ? AND : OR, a, b);
}

} // namespace

node_ptr structural_mk_and(TesselEnv_ptr env, node_ptr a, node_ptr b) {
  return structural_mk_connective(env, a, b, true);
}

node_ptr structural_mk_or(TesselEnv_ptr env, node_ptr a, node_ptr b) {
  return structural_mk_connective(env, a, b, false);
}
