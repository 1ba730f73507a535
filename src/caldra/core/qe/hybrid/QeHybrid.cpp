// Hybrid elimination: the Boolean abstraction of the theory predicates, the
// options, the entry point and the BDD traversals with the solver's
// theory-consistency checker (monolithic, partitioned, backjumping).
#include "caldra/core/qe/hybrid/QeHybrid.h"

#include "caldra/core/qe/utils/QeLanguage.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// ---- Boolean abstraction ---------------------------------------------------------

class Abstractor {
public:
  // Terms and the predicates handed to the callback are built in the source
  // environment; the Boolean structure around the callback's results in the
  // destination one (both may be one environment).
  Abstractor(SymbTable_ptr st, ExprMgr_ptr em, SymbTable_ptr dst_st, Qe_Hybrid_abstraction_fun fun,
             void* data)
      : st(st), nm(TesselEnv_nodes(SymbTable_get_environment(st))), em(em), dst_st(dst_st),
        dst_nm(TesselEnv_nodes(SymbTable_get_environment(dst_st))), fun(fun), data(data) {}

  // Walks the Boolean structure and hands each theory atom to predicate(). The flag next records
  // that the walk is below a NEXT, so the operator vanishes from the structure and term() puts it
  // on the variables instead. For next(x < y) the callback receives NEXT(y) <= NEXT(x), and its
  // answer is negated.
  node_ptr formula(node_ptr f, bool next) {
    switch (node_get_type(f)) {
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
      return predicate(f, next);
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
      // An equality between two formulas is an equivalence whose sides hold predicates of their
      // own, so both are abstracted. An equality between terms is itself one predicate.
      if (qe_is_formula(env_of(), car(f))) {
        node_ptr r = ExprMgr_iff(em, formula(car(f), next), formula(cdr(f), next));
        return node_get_type(f) == NOTEQUAL ? ExprMgr_not(em, r) : r;
      }
      return predicate(f, next);
    case CASE: {
      node_ptr rest = cdr(f);
      // A FAILURE tail stands for the missing default of a case. It is no formula, and would end
      // in the unreachable default below if it were walked.
      node_ptr r = node_get_type(rest) == FAILURE ? rest : formula(rest, next);
      return ExprMgr_ite(em, formula(car(car(f)), next), formula(cdr(car(f)), next), r, dst_st);
    }
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      return NodeMgr_find_node(dst_nm, node_get_type(f), formula(car(f), next),
                               formula(cdr(f), next));
    case NOT:
      return ExprMgr_not(em, formula(car(f), next));
    case NEXT:
      // The flag is set, not counted, and SMALLINIT sets it back to false for its own operand.
      return formula(car(f), true);
    case SMALLINIT:
      return formula(car(f), false);
    default:
      error_unreachable_code();
    }
  }

private:
  SymbTable_ptr st;
  NodeMgr_ptr nm;
  // Builds in the destination environment, while nm builds the terms and predicates in the source
  // one. Swapping the two matters as soon as the environments differ.
  ExprMgr_ptr em; // of the destination
  SymbTable_ptr dst_st;
  NodeMgr_ptr dst_nm;
  Qe_Hybrid_abstraction_fun fun;
  void* data;

  TesselEnv_ptr env_of() { return SymbTable_get_environment(st); }

  // The two operands sorted by node identity, the smaller first.
  node_ptr ordered_equal(node_ptr a, node_ptr b, bool next) {
    a = term(a, next);
    b = term(b, next);
    // Sorting makes x = y and y = x the same node, so the callback meets one predicate and not
    // two. The order is that of the node pointers and has no meaning beyond this.
    if (b < a) std::swap(a, b);
    return fun(NodeMgr_find_node(nm, EQUAL, a, b), data);
  }

  node_ptr le(node_ptr a, node_ptr b, bool next) {
    return fun(NodeMgr_find_node(nm, LE, term(a, next), term(b, next)), data);
  }

  // A case-valued term inside a predicate, and whether it is under a NEXT
  // there (its conditions then speak of the next state); Nil for none.
  static node_ptr case_term(node_ptr p, bool* under_next) {
    // An explicit stack visits the tree in preorder: cdr is pushed before car, so car comes off
    // first. The case found is therefore an outermost one, and cases nested in it wait for a later
    // round of lifting. Symbols are not entered.
    std::vector<std::pair<node_ptr, bool>> todo{{p, false}};
    while (!todo.empty()) {
      auto [n, in_next] = todo.back();
      todo.pop_back();
      if (n == Nil || node_is_leaf(n) || Node_is_symbol(n)) continue;
      const int type = node_get_type(n);
      if (type == CASE || type == IFTHENELSE) {
        *under_next = in_next;
        return n;
      }
      if (type == FAILURE) continue;
      // The mark is inherited by everything below a NEXT, so a case deep inside next(...) still
      // reports it.
      const bool below = in_next || type == NEXT;
      todo.push_back({cdr(n), below});
      todo.push_back({car(n), below});
    }
    return Nil;
  }

  // The predicate with its case-valued term c lifted to a Boolean case:
  // case c1 : P[t1]; c2 : P[t2]; ... esac. The checker decides theory
  // literals only: left inside a term, the conditions would be free.
  node_ptr lift_case(node_ptr p, node_ptr c, bool under_next) {
    node_ptr cond = car(car(c)), then = cdr(car(c)), rest = cdr(c);
    node_ptr taken = replace(p, c, then);
    // Each round strips one arm. For (case a : 1; TRUE : y; esac) < 3 the first round gives case a
    // : 1 < 3, with the rest of the case still inside the second predicate. When formula() reaches
    // that one, its condition is TRUE and y < 3 is returned without a new case.
    if (node_get_type(cond) == TRUEEXP) return taken;
    // The condition leaves the term and with it the NEXT above it, so it gets a NEXT of its own.
    // Otherwise it would be read in the current state while the arm's value is read in the next
    // one.
    if (under_next) cond = NodeMgr_find_node(nm, NEXT, cond, Nil);
    // A FAILURE tail is passed on bare, not substituted into the predicate, because formula()
    // recognises the end of a case by a FAILURE in that place.
    node_ptr other = node_get_type(rest) == FAILURE ? rest : replace(p, c, rest);
    return NodeMgr_find_node(nm, CASE, NodeMgr_find_node(nm, COLON, cond, taken), other);
  }

  // The expression with the node target replaced by the value.
  node_ptr replace(node_ptr e, node_ptr target, node_ptr value) {
    // The test comes before the leaf test, so the target may be a leaf or an inner node. Nodes are
    // found by content in the manager, so equal subterms are one node and are replaced together.
    if (e == target) return value;
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e) || node_get_type(e) == FAILURE) return e;
    return NodeMgr_find_node(nm, node_get_type(e), replace(car(e), target, value),
                             replace(cdr(e), target, value));
  }

  node_ptr predicate(node_ptr p, bool next) {
    bool under_next = false;
    node_ptr c = case_term(p, &under_next);
    // Goes back to formula() because the lifted case is Boolean structure: its conditions need
    // abstracting too, and its arms may hold further cases. The recursion ends when no case is
    // left in a predicate.
    if (c != Nil) return formula(lift_case(p, c, under_next), next);
    switch (node_get_type(p)) {
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT:
      return fun(term(p, next), data);
    case FALSEEXP:
      return ExprMgr_false(em);
    case TRUEEXP:
      return ExprMgr_true(em);
    case EQUAL:
    case EQDEF:
      return ordered_equal(car(p), cdr(p), next);
    case SETIN: {
      // Membership in a single value is plain equality.
      if (node_get_type(cdr(p)) != UNION) return ordered_equal(car(p), cdr(p), next);
      // The elements of the union, breadth first.
      node_ptr r = ExprMgr_false(em);
      std::vector<node_ptr> queue{cdr(p)};
      // The loop runs by index because the queue grows while it is read. For the union of (1, 2)
      // and 3 the queue becomes [union, (1, 2), 3, 1, 2], and the disjuncts are built for 3, then
      // 1, then 2. The entry u is copied before the pushes, which may move the vector's storage.
      for (size_t i = 0; i < queue.size(); ++i) {
        node_ptr u = queue[i];
        if (node_get_type(u) == UNION) {
          queue.push_back(car(u));
          queue.push_back(cdr(u));
          continue;
        }
        r = ExprMgr_or(em, r, ordered_equal(car(p), u, next));
      }
      return r;
    }
    case NOTEQUAL:
      return ExprMgr_not(em, ordered_equal(car(p), cdr(p), next));
    case LT:
      // The four orderings are reduced to LE: a < b is !(b <= a), a > b is !(a <= b), and a >= b
      // is b <= a. So x < 3 and 3 <= x speak of one predicate with opposite signs, and the
      // callback and the refinement need to know LE alone.
      return ExprMgr_not(em, le(cdr(p), car(p), next));
    case GT:
      return ExprMgr_not(em, le(car(p), cdr(p), next));
    case LE:
      return le(car(p), cdr(p), next);
    case GE:
      return le(cdr(p), car(p), next);
    case CAST_BOOL:
      // The cast is true when its operand equals the number 1, which turns it into an ordinary
      // equality predicate.
      return ordered_equal(car(p), NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(1), Nil), next);
    default:
      error_unreachable_code();
    }
  }

  // The normal input form of a term: variables under NEXT become NEXT of
  // them, defines their bodies.
  node_ptr term(node_ptr t, bool next) {
    // Unary operators have Nil as their second child, and the generic rebuild below recurses into
    // it.
    if (t == Nil) return Nil;
    switch (node_get_type(t)) {
    case NUMBER:
    case NUMBER_BIG:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUEEXP:
    case FALSEEXP:
      return NodeMgr_find_node(nm, node_get_type(t), car(t), cdr(t));
    case FAILURE: // the default of a case without one: its children are no terms
      return t;
    case NEXT:
      return term(car(t), true);
    case SMALLINIT:
      return term(car(t), false);
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT: {
      // The symbol tests that follow need the normalized node, since they look it up in the symbol
      // table.
      node_ptr n = MasterNormalizer_normalize_node(TesselEnv_normalizer(env_of()), t);
      // Constants and functions do not depend on the state, so they take no NEXT even when the
      // flag is set.
      if (SymbTable_is_symbol_constant(st, n) || SymbTable_is_symbol_function(st, n)) return n;
      if (SymbTable_is_symbol_var(st, n)) return next ? NodeMgr_find_node(nm, NEXT, n, Nil) : n;
      if (SymbTable_is_symbol_define(st, n))
        return term(SymbTable_get_define_flatten_body(st, n), next);
      // An ARRAY or BIT that is no declared symbol is an operator applied to terms, so its
      // children are normalized one by one.
      if (node_get_type(t) == ARRAY || node_get_type(t) == BIT)
        return NodeMgr_find_node(nm, node_get_type(t), term(car(t), next), term(cdr(t), next));
      error_unreachable_code();
    }
    default:
      return NodeMgr_find_node(nm, node_get_type(t), term(car(t), next), term(cdr(t), next));
    }
  }
};

// ---- Elimination state --------------------------------------------------------------

struct HybridState {
  TesselEnv_ptr env;
  // What the projection may mention. Next-state variables are listed as NEXT nodes, so x and
  // next(x) are kept independently of each other.
  Set_t keep;
  // A memo handed to Compile_is_expr_booleanizable for each predicate. Qe_Hybrid_allsmt creates
  // and frees it.
  hash_ptr booleanizable;
  TCCQrxEnc_ptr tcc;
  std::vector<node_ptr> predicates;               // in insertion order
  std::unordered_map<node_ptr, node_ptr> var_of;  // predicate -> abstraction variable
  std::unordered_map<node_ptr, node_ptr> pred_of; // abstraction variable -> predicate
  // Holds the abstraction variables. It must exist before the first predicate is abstracted,
  // because abstract_predicate declares into it.
  SymbLayer_ptr layer;
};

// The first variable leaf of the predicate (current, next or timed) whose
// variable has finitely many values (a Boolean, a range, an enumeration);
// Nil when there is none.
node_ptr finite_leaf(TesselEnv_ptr env, node_ptr p) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Set_t vars = qe_get_variables(env, p);
  node_ptr found = Nil;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); found == Nil && !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    // The leaf is returned with its NEXT or ATTIME, since that is the node split_over_values has
    // to replace. The bare variable below it serves for the type lookup.
    node_ptr leaf = Set_GetMember(vars, it);
    node_ptr v = leaf;
    while (node_get_type(v) == NEXT || node_get_type(v) == ATTIME)
      v = car(v);
    if (!SymbTable_is_symbol_var(st, v)) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (SymbType_is_boolean(type) || SymbType_is_enum(type)) found = leaf;
  }
  // The set belongs to this function. The leaf is a node of the manager and outlives it.
  Set_ReleaseSet(vars);
  return found;
}

// The expression with every occurrence of the leaf replaced by the value.
node_ptr substitute(NodeMgr_ptr nm, node_ptr e, node_ptr leaf, node_ptr value) {
  struct Subst {
    NodeMgr_ptr nm;
    node_ptr target, value;
    // The callbacks of the walk. A node equal to the target yields the value and is not descended
    // into, so a target such as NEXT(x) is replaced as a whole. Other leaves and symbols yield
    // themselves.
    bool leaf(node_ptr n, int, node_ptr& out) {
      out = n == target ? value : n;
      return n == Nil || n == target || node_is_leaf(n) || Node_is_symbol(n);
    }
    void children(node_ptr n, int, node_ptr kids[2], int[2]) {
      kids[0] = car(n);
      kids[1] = cdr(n);
    }
    node_ptr combine(node_ptr n, int, node_ptr l, node_ptr r) {
      // An untouched subtree is returned as it is, which spares a lookup in the node manager.
      return l == car(n) && r == cdr(n) ? n : NodeMgr_find_node(nm, node_get_type(n), l, r);
    }
  } subst{nm, leaf, value};
  return PostOrderWalk<node_ptr, Subst>(subst).run(e, 0);
}

// Declared ahead because it and split_over_values call each other: splitting one variable may
// leave a predicate that has another finite variable to split.
node_ptr abstract_predicate(node_ptr p, void* data);

// A theory predicate over a finite variable (x < r with r : 0..3) is split
// over the variable's values, (r = 0 & x < 0) | (r = 1 & x < 1) | ..., so
// that the BDD decides the finite variable and the checker sees theory
// terms only: the checker is never told the values of the BDD's model
// variables on a path.
node_ptr split_over_values(HybridState* s, node_ptr p, node_ptr leaf) {
  SymbTable_ptr st = TesselEnv_symb_table(s->env);
  ExprMgr_ptr em = TesselEnv_exprs(s->env);
  node_ptr v = leaf;
  while (node_get_type(v) == NEXT || node_get_type(v) == ATTIME)
    v = car(v);
  SymbType_ptr type = SymbTable_get_var_type(st, v);
  std::vector<node_ptr> values;
  if (SymbType_is_boolean(type)) {
    values = {ExprMgr_false(em), ExprMgr_true(em)};
  } else {
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l))
      values.push_back(car(l));
  }
  node_ptr r = ExprMgr_false(em);
  for (node_ptr value : values) {
    // The result is abstracted afresh, as fixing one value may leave a predicate that is
    // booleanizable, splits again or needs its own variable. Each round removes one finite leaf,
    // so this ends, but the costs multiply: leaves with 4 and 3 values give up to 12 instances.
    node_ptr at = substitute(TesselEnv_nodes(s->env), p, leaf, value);
    node_ptr abs = Qe_Hybrid_boolean_abstraction(at, em, st, em, st, abstract_predicate, s);
    // The equality of leaf and value stays unabstracted. It is over a finite variable, so the BDD
    // encoding can represent it.
    r = ExprMgr_or(em, r, ExprMgr_and(em, ExprMgr_equal(em, leaf, value, st), abs));
  }
  return r;
}

node_ptr abstract_predicate(node_ptr p, void* data) {
  HybridState* s = static_cast<HybridState*>(data);
  SymbTable_ptr st = TesselEnv_symb_table(s->env);
  // The order of the tests matters. A predicate the BDD can express is left alone, a mixed one is
  // split, and what remains is pure theory and gets a variable.
  if (Compile_is_expr_booleanizable(st, p, false, s->booleanizable)) return p;
  node_ptr leaf = finite_leaf(s->env, p);
  if (leaf != Nil) return split_over_values(s, p, leaf);
  // The maps are keyed by the normal form, so predicates written differently but normalized alike
  // share one abstraction variable. Two variables for one predicate would add paths that the
  // checker has to refute.
  node_ptr n = QrxEnc_normalize_expr(s->tcc, p);
  auto hit = s->var_of.find(n);
  if (hit != s->var_of.end()) return hit->second;
  // The next number whose name the problem does not have (a problem may
  // declare a variable of that form).
  node_ptr v = Nil;
  // The count of predicates is a starting point, not the number itself. If the problem declares
  // number 1, the first predicate gets 0, the second skips 1 and gets 2, and the third starts at
  // 2, finds it declared and gets 3.
  for (int i = static_cast<int>(s->predicates.size()); v == Nil; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%010d", QE_HYBRID_VAR_PREFIX, i);
    node_ptr candidate = SymbTable_get_symbol_from_str(st, name);
    if (!SymbTable_is_symbol_declared(st, candidate)) v = candidate;
  }
  SymbLayer_declare_state_var(s->layer, v, SymbType_create(s->env, SYMB_TYPE_BOOLEAN, Nil));
  s->predicates.push_back(n);
  // The two maps must stay inverse to each other: var_of finds the variable during abstraction,
  // pred_of tells predicates from model variables during the traversal and the refinement.
  s->var_of[n] = v;
  s->pred_of[v] = n;
  return v;
}

// Undoes abstract_predicate for one atom. Atoms that were left to the BDD have no entry and come
// back unchanged.
node_ptr refine_atom(node_ptr atom, void* data) {
  HybridState* s = static_cast<HybridState*>(data);
  auto hit = s->pred_of.find(atom);
  return hit != s->pred_of.end() ? hit->second : atom;
}

// The BDD names a range or enumeration variable by the bits of its
// encoding: a bit is kept itself or with its variable (current or next).
bool keep_test(node_ptr name, void* data) {
  HybridState* s = static_cast<HybridState*>(data);
  if (Set_IsMember(s->keep, name)) return true; // a kept bit itself
  const bool next = node_get_type(name) == NEXT;
  node_ptr v = next ? car(name) : name;
  BoolEnc_ptr benc = TesselEnv_bool_enc(s->env);
  // A name that is neither in the set nor a bit of an encoded variable is not kept, and the
  // traversals quantify it away.
  if (!BoolEnc_is_var_bit(benc, v)) return false;
  v = BoolEnc_get_scalar_var_from_bit(benc, v);
  // The encoder knows current variables, so NEXT was stripped for the lookup and goes back on
  // here. A bit of next(r) is then tested against NEXT(r), not against r.
  if (next) v = NodeMgr_find_node(TesselEnv_nodes(s->env), NEXT, v, Nil);
  return Set_IsMember(s->keep, v);
}

bool model_var_test(node_ptr name, void* data) {
  HybridState* s = static_cast<HybridState*>(data);
  // NEXT is stripped because abstraction variables are declared as state variables, which have a
  // next-state copy in the BDD encoding. That copy must not pass for a model variable.
  node_ptr v = node_get_type(name) == NEXT ? car(name) : name;
  return s->pred_of.find(v) == s->pred_of.end();
}

node_ptr predicate_of(node_ptr name, void* data) {
  HybridState* s = static_cast<HybridState*>(data);
  auto hit = s->pred_of.find(name);
  return hit != s->pred_of.end() ? hit->second : name;
}

// ---- Traversals ---------------------------------------------------------------------

// Dynamic reordering is off for the traversal and back on afterwards.
class NoReordering {
public:
  explicit NoReordering(DDMgr_ptr dd) : dd(dd) {
    // Remembers the method in use, so that the destructor restores the same one, and does nothing
    // when reordering was off. The traversals hold levels across recursive calls, and a reordering
    // in between would make them refer to other variables.
    on = dd_reordering_status(dd, &method) != 0;
    if (on) dd_autodyn_disable(dd);
  }
  ~NoReordering() {
    if (on) dd_autodyn_enable(dd, method);
  }

private:
  DDMgr_ptr dd;
  bool on = false;
  int method = 0;
};

class Traversal {
public:
  Traversal(BddEnc_ptr enc, TCCQrxEnc_ptr tcc, Qe_Hybrid_var_test keep,
            Qe_Hybrid_var_test is_model_var, Qe_Hybrid_var_term predicate_of, bool dagostino,
            void* data)
      : enc(enc), dd(BddEnc_get_dd_manager(enc)), tcc(tcc), env(TCCQrxEnc_get_tcc_environment(tcc)),
        keep(keep), is_model_var(is_model_var), predicate_of(predicate_of), dagostino(dagostino),
        data(data) {}

  // Returns a new reference that the caller frees. The answer depends on the predicates assumed on
  // the way down, so it is valid for this path only and is not remembered per node. For f = p & b
  // with p an abstraction variable and b kept, the then-branch assumes p and yields b, the
  // else-branch is dead, and their disjunction is b.
  bdd_ptr monolithic(bdd_ptr f) {
    if (bdd_isleaf(f)) return bdd_dup(f);
    const int index = bdd_index(dd, f);
    node_ptr name = BddEnc_get_var_name_from_index(enc, index);
    bdd_ptr t = cofactor(f, true), e = cofactor(f, false);
    bdd_ptr r = Nil_bdd();
    if (is_model_var(name, data)) {
      bdd_ptr r1 = monolithic(t), r0 = monolithic(e);
      r = combine(name, index, r1, r0);
    } else {
      // The abstraction variable does not appear in the result: its two branches are joined by a
      // disjunction, which quantifies it away.
      qrx_term p = term(name);
      bdd_ptr r1 = branch(p, 1, bdd_is_false(dd, t), [&] { return monolithic(t); });
      bdd_ptr r0 = branch(p, 0, bdd_is_false(dd, e), [&] { return monolithic(e); });
      r = bdd_or(dd, r1, r0);
      bdd_free(dd, r1);
      bdd_free(dd, r0);
    }
    bdd_free(dd, t);
    bdd_free(dd, e);
    return r;
  }

  bdd_ptr list(BddArray_ptr a) {
    bdd_ptr support = BddArray_get_supportbdd(a);
    const int n = bdd_size(dd, support);
    bdd_free(dd, support);
    // Each level of list_node holds two arrays at once, hence the factor 2 in the count. An array
    // needs room for the elements of the input and for the blocking BDDs that accumulate on the
    // way down, at most one per level.
    stack = BddArrayStack_create(dd, 2 * n + 2, 2 * n + BddArray_get_size(a) + 1);
    bdd_ptr r = Nil_bdd();
    // The error is caught so that the stack, with the references in its arrays, is released before
    // the error is raised again below.
    const int failed = ErrorMgr_protect(errors(), [&] { r = list_node(a); });
    BddArrayStack_destroy(stack);
    stack = nullptr;
    if (failed != 0) ErrorMgr_tessel_exit(errors(), 1);
    return r;
  }

private:
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  TCCQrxEnc_ptr tcc;
  qrx_tcc_env env;
  Qe_Hybrid_var_test keep;
  Qe_Hybrid_var_test is_model_var;
  Qe_Hybrid_var_term predicate_of;
  bool dagostino;
  void* data;
  BddArrayStack_ptr stack = nullptr;

  static bdd_ptr Nil_bdd() { return nullptr; }
  ErrorMgr_ptr errors() { return TesselEnv_errors(dd->environment); }

  bdd_ptr cofactor(bdd_ptr f, bool then_side) {
    bdd_ptr c = then_side ? bdd_then(dd, f) : bdd_else(dd, f);
    // A complemented pointer means the negation of its node, so the sign has to move down to the
    // child. For f = !b the node's then-child is true and the cofactor is false. Either way the
    // result is a new reference.
    return bdd_iscomplement(dd, f) ? bdd_not(dd, c) : bdd_dup(c);
  }

  qrx_term term(node_ptr name) { return TCCQrxEnc_expr_to_term(tcc, predicate_of(name, data)); }

  // Consumes the references r1 and r0. A kept variable stays in the result as ite(v, r1, r0);
  // another is quantified away as r1 | r0.
  bdd_ptr combine(node_ptr name, int index, bdd_ptr r1, bdd_ptr r0) {
    bdd_ptr r;
    if (keep(name, data)) {
      bdd_ptr v = bdd_new_var_with_index(dd, index);
      r = bdd_ite(dd, v, r1, r0);
      bdd_free(dd, v);
    } else {
      r = bdd_or(dd, r1, r0);
    }
    bdd_free(dd, r1);
    bdd_free(dd, r0);
    return r;
  }

  // The branch of an abstraction variable with the predicate assumed with
  // the value: false when the cofactor is false or the checker finds the
  // path inconsistent (a failing check counts as consistent).
  template <class Go> bdd_ptr branch(qrx_term p, int value, bool dead, Go&& go) {
    ErrorMgr_poll(errors());
    // Tested before the assumption, so a branch that is already false costs no call to the
    // checker.
    if (dead) return bdd_false(dd);
    qrx_tcc_assume(env, p, value);
    qrx_term blamed = nullptr;
    // Only the answer 0 prunes. With x <= 0 assumed true and x <= 5 assumed false, the checker
    // refutes the path and the subtree is not entered. The blamed term is not used in this
    // traversal.
    bdd_ptr r = qrx_tcc_check(env, 0, &blamed) == 0 ? bdd_false(dd) : go();
    // Undone after go() has returned, so the assumptions nest like the recursion and a sibling
    // branch starts from the state its parent had.
    qrx_tcc_undo(env, p);
    return r;
  }

  bdd_ptr list_node(BddArray_ptr a) {
    // The two tests end the recursion and must come before the level is asked for, since constants
    // have no variable to branch on. An empty array counts as true.
    if (BddArray_any_zero(a)) return bdd_false(dd);
    if (BddArray_all_one(a)) return bdd_true(dd);
    const int level = BddArray_level(a);
    const int index = dd_get_index_at_level(dd, level);
    node_ptr name = BddEnc_get_var_name_from_index(enc, index);
    BddArrayStack_push(stack);
    BddArray_ptr t = BddArrayStack_top(stack);
    BddArray_then_at_level(a, t, level);
    BddArrayStack_push(stack);
    BddArray_ptr e = BddArrayStack_top(stack);
    BddArray_else_at_level(a, e, level);
    bdd_ptr r;
    if (is_model_var(name, data)) {
      bdd_ptr r1 = list_node(t);
      // Blocking is valid only for a variable that is quantified away: r1 | (r0 & !r1) equals r1 |
      // r0. For a kept variable the same assignment under v = 0 is a different solution and has to
      // be produced again.
      if (!keep(name, data) && dagostino) block(e, r1);
      bdd_ptr r0 = list_node(e);
      r = combine(name, index, r1, r0);
    } else {
      qrx_term p = term(name);
      bdd_ptr r1 = branch(p, 1, BddArray_any_zero(t), [&] { return list_node(t); });
      bdd_ptr r0 = branch(p, 0, BddArray_any_zero(e), [&] {
        // Inserted only once the else-branch is known to be consistent. If r1 is true, the
        // inserted BDD is false, and list_node returns at its first test.
        if (dagostino) block(e, r1);
        return list_node(e);
      });
      r = bdd_or(dd, r1, r0);
      bdd_free(dd, r1);
      bdd_free(dd, r0);
    }
    // The arrays are reused by later pushes, and the cofactor functions expect an empty target, so
    // each is cleared before it is popped. The order is the reverse of the pushes.
    BddArray_clear(e);
    BddArrayStack_pop(stack);
    BddArray_clear(t);
    BddArrayStack_pop(stack);
    return r;
  }

  // D'Agostino blocking: what the then-branch produced is not produced again.
  void block(BddArray_ptr e, bdd_ptr r1) {
    bdd_ptr n = bdd_not(dd, r1);
    BddArray_insert(e, n);
    // The array took a reference of its own, so the local one is released.
    bdd_free(dd, n);
  }
};

// The backjumping traversal: the concrete formula is asserted in the
// checker, every variable on the path is assumed, and a conflict answers
// false with the level of the blamed term, up to which assumptions stay.
class Backjumping {
public:
  Backjumping(BddEnc_ptr enc, TCCQrxEnc_ptr tcc, Qe_Hybrid_var_test keep,
              Qe_Hybrid_var_test is_model_var, Qe_Hybrid_var_term term_of, bool dagostino,
              void* data)
      : enc(enc), dd(BddEnc_get_dd_manager(enc)), tcc(tcc), env(TCCQrxEnc_get_tcc_environment(tcc)),
        keep(keep), is_model_var(is_model_var), term_of(term_of), dagostino(dagostino), data(data) {
  }

  bdd_ptr run(BddArray_ptr a) {
    qrx_term blamed = nullptr;
    // Only a definite refutation stops here, before a stack is allocated. Any other answer goes on
    // to the traversal.
    if (qrx_tcc_solve(env, &blamed) == 0) return bdd_false(dd);
    const int levels = dd_get_size(dd);
    // The numbers recorded start at 1, which leaves 0 free for conflict() to mean that no known
    // level is to blame.
    for (int level = 1; level < levels; ++level) {
      node_ptr name = BddEnc_get_var_name_from_index(enc, dd_get_index_at_level(dd, level));
      if (name == Nil) continue;
      // Levels are visited in ascending order, so the last assignment is the deepest kept one. It
      // stays 0 when nothing is kept.
      if (keep(name, data)) deepest_kept = level;
      // The next-state copy of an abstraction variable has no predicate: the lookup by name would
      // not find it.
      if (node_get_type(name) == NEXT && !is_model_var(name, data)) continue;
      qrx_term t = TCCQrxEnc_expr_to_term(tcc, term_of(name, data));
      if (t != nullptr) level_of[qrx_term_id(t)] = level;
    }
    bdd_ptr support = BddArray_get_supportbdd(a);
    const int n = bdd_size(dd, support);
    bdd_free(dd, support);
    stack = BddArrayStack_create(dd, 2 * n + 2, 2 * n + BddArray_get_size(a) + 2);
    Result r{nullptr, -1};
    const int failed = ErrorMgr_protect(TesselEnv_errors(dd->environment), [&] { r = node(a); });
    BddArrayStack_destroy(stack);
    // A node leaves its assumption in place when the conflict blames an earlier level, so some may
    // remain after the traversal. They are removed here, on failure as well.
    qrx_tcc_undo_all(env);
    if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(dd->environment), 1);
    return r.bdd;
  }

private:
  struct Result {
    bdd_ptr bdd;
    int level; // -1: a consistent assignment below; else the blamed level
  };
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  TCCQrxEnc_ptr tcc;
  qrx_tcc_env env;
  Qe_Hybrid_var_test keep;
  Qe_Hybrid_var_test is_model_var;
  Qe_Hybrid_var_term term_of;
  bool dagostino;
  void* data;
  BddArrayStack_ptr stack = nullptr;
  int deepest_kept = 0;
  std::unordered_map<size_t, int> level_of; // term id -> level

  Result conflict(qrx_term blamed) {
    int level = 0;
    if (blamed != nullptr) {
      auto hit = level_of.find(qrx_term_id(blamed));
      // A null or unknown term leaves level 0. It differs from the recorded levels, which start at
      // 1, so no variable on the way up takes the conflict for its own.
      if (hit != level_of.end()) level = hit->second;
    }
    return {bdd_false(dd), level};
  }

  // Returns the projection of the array under the current assumptions, as an owned BDD, together
  // with the level that tells the caller whether to withdraw its own assumption.
  Result node(BddArray_ptr a) {
    ErrorMgr_poll(TesselEnv_errors(dd->environment));
    for (int i = 0; i < BddArray_get_size(a); ++i)
      if (bdd_is_false(dd, BddArray_get_element_at_index(a, i))) return {bdd_false(dd), -1};
    qrx_term blamed = nullptr;
    if (BddArray_all_one(a)) {
      if (qrx_tcc_check(env, 0, &blamed) == 1) return {bdd_true(dd), -1};
      return conflict(blamed);
    }
    if (qrx_tcc_check(env, 0, &blamed) == 0) return conflict(blamed);
    const int level = BddArray_level(a);
    // Below the last kept variable the result can only be true or false, so one call to the solver
    // replaces the enumeration. With kept variables at levels 2 and 5, an array whose top level is
    // 6 is decided here. The solver already holds the concrete formula asserted by
    // Qe_Hybrid_allsmt.
    if (level > deepest_kept) {
      if (qrx_tcc_solve(env, &blamed) == 1) return {bdd_true(dd), -1};
      return conflict(blamed);
    }
    const int index = dd_get_index_at_level(dd, level);
    node_ptr name = BddEnc_get_var_name_from_index(enc, index);
    const bool kept = keep(name, data);
    qrx_term p = TCCQrxEnc_expr_to_term(tcc, term_of(name, data));
    bdd_ptr var = bdd_new_var_with_index(dd, index);
    // Two sources narrow the branches: what the BDDs force (1 true, 2 false, 3 nothing, 0 both)
    // and the value the checker already derives from the assumptions, with -1 when it has none.
    const int forced = BddArray_get_value(a, var);
    bdd_free(dd, var);
    const int value = qrx_tcc_get_value(env, p);
    BddArrayStack_push(stack);
    BddArray_ptr t = BddArrayStack_top(stack);
    BddArray_then_at_level(a, t, level);
    BddArrayStack_push(stack);
    BddArray_ptr e = BddArrayStack_top(stack);
    BddArray_else_at_level(a, e, level);
    // A branch that is not taken contributes nothing: false to the BDD, and -2, which lies below
    // -1 and the real levels, to the merge of levels at the end.
    Result r1{bdd_false(dd), -2}, r0{bdd_false(dd), -2};
    // The assumption made here is withdrawn when the branch ended normally (-1) or the conflict
    // names this very level. For another level it is left to the nodes further up or to run().
    auto own = [&](int l) { return l == -1 || l == level; };
    // The checker has already derived the value, so nothing is assumed and nothing has to be
    // undone. If forced is 3 and the value is 1, the else-branch is inconsistent and is skipped.
    if ((forced == 1 || forced == 3) && value == 1) {
      swap_in(r1, node(t));
    } else if ((forced == 2 || forced == 3) && value == 0) {
      swap_in(r0, node(e));
    } else if (forced == 1 && value == -1) {
      qrx_tcc_assume(env, p, 1);
      swap_in(r1, node(t));
      if (own(r1.level)) qrx_tcc_undo(env, p);
    } else if (forced == 2 && value == -1) {
      qrx_tcc_assume(env, p, 0);
      swap_in(r0, node(e));
      if (own(r0.level)) qrx_tcc_undo(env, p);
    } else if (forced == 3 && value == -1) {
      qrx_tcc_assume(env, p, 1);
      swap_in(r1, node(t));
      // Undone whatever level was blamed, because the else-branch follows at once and needs the
      // opposite value.
      qrx_tcc_undo(env, p);
      qrx_tcc_assume(env, p, 0);
      // As in Traversal::list_node, only a variable that is quantified away allows blocking.
      if (dagostino && !kept) {
        bdd_ptr n = bdd_not(dd, r1.bdd);
        BddArray_insert(e, n);
        bdd_free(dd, n);
      }
      swap_in(r0, node(e));
      if (own(r0.level)) qrx_tcc_undo(env, p);
    } else {
      // The BDDs and the checker contradict each other, for example forced 1 with value 0, or the
      // BDDs force both values. Both results stay false, and -1 keeps this from being treated as a
      // jump.
      r1.level = -1;
      r0.level = -1;
    }
    BddArray_clear(e);
    BddArrayStack_pop(stack);
    BddArray_clear(t);
    BddArrayStack_pop(stack);
    bdd_ptr r;
    if (kept) {
      bdd_ptr v = bdd_new_var_with_index(dd, index);
      r = bdd_ite(dd, v, r1.bdd, r0.bdd);
      bdd_free(dd, v);
    } else {
      r = bdd_or(dd, r1.bdd, r0.bdd);
    }
    bdd_free(dd, r1.bdd);
    bdd_free(dd, r0.bdd);
    // Takes the deeper of the two blamed levels, unless a branch that was taken ended with -1,
    // which wins. Levels 4 and 7 give 7, -2 and 4 give 4, and -1 with 7 gives -1.
    int l = r0.level;
    if (r1.level == -1)
      l = -1;
    else if (r0.level != -1 && r0.level < r1.level)
      l = r1.level;
    return {r, l};
  }

  // Takes over the reference in r and releases the placeholder. The branch has been evaluated by
  // the time this is entered, so the slot is valid throughout the recursion.
  void swap_in(Result& slot, Result r) {
    bdd_free(dd, slot.bdd);
    slot = r;
  }
};

// A model variable has no predicate and comes back as its own name. The backjumping traversal
// assumes these variables in the checker too, not just the predicates.
node_ptr term_of(node_ptr name, void* data) {
  return predicate_of(name, data);
}

} // namespace

// ---- Options ---------------------------------------------------------------------------

QeHybridOpts Qe_Hybrid_get_default(OptsHandler_ptr) {
  // Repeats the defaults registered in qe_hybrid_init_opts, so a change to one has to be made in
  // the other. The values are positional and follow the member order of QeHybridOpts.
  return QeHybridOpts{false, false, false, 300, false};
}

// Reads the options as they stand at the call. They must have been registered by
// qe_hybrid_init_opts before.
QeHybridOpts Qe_Hybrid_get_opts(OptsHandler_ptr opts) {
  QeHybridOpts o;
  o.partitioning = OptsHandler_get_bool_option_value(opts, OPT_QE_HYBRID_PARTITIONING);
  o.dagostino = OptsHandler_get_bool_option_value(opts, OPT_QE_HYBRID_DAGOSTINO);
  o.threshold_enabled = OptsHandler_get_bool_option_value(opts, OPT_QE_HYBRID_THRESHOLD_ENABLED);
  o.threshold_value = OptsHandler_get_int_option_value(opts, OPT_QE_HYBRID_THRESHOLD_VALUE);
  o.backjumping = OptsHandler_get_bool_option_value(opts, OPT_QE_HYBRID_BACKJUMPING);
  return o;
}

void qe_hybrid_init_opts(OptsHandler_ptr opts) {
  // The chain stops at the first registration that reports failure, and the options after it are
  // then not registered.
  OptsHandler_register_bool_option(opts, OPT_QE_HYBRID_PARTITIONING, false, true) &&
      OptsHandler_register_bool_option(opts, OPT_QE_HYBRID_DAGOSTINO, false, true) &&
      OptsHandler_register_bool_option(opts, OPT_QE_HYBRID_THRESHOLD_ENABLED, false, true) &&
      OptsHandler_register_int_option(opts, OPT_QE_HYBRID_THRESHOLD_VALUE, 300, true) &&
      OptsHandler_register_bool_option(opts, OPT_QE_HYBRID_BACKJUMPING, false, true);
}

void qe_hybrid_quit_opts(OptsHandler_ptr opts) {
  for (const char* name :
       {OPT_QE_HYBRID_PARTITIONING, OPT_QE_HYBRID_DAGOSTINO, OPT_QE_HYBRID_THRESHOLD_ENABLED,
        OPT_QE_HYBRID_THRESHOLD_VALUE, OPT_QE_HYBRID_BACKJUMPING})
    OptsHandler_unregister_option(opts, name);
}

// ---- Abstraction and refinement ---------------------------------------------------------

node_ptr Qe_Hybrid_boolean_abstraction(node_ptr formula, ExprMgr_ptr, SymbTable_ptr src_st,
                                       ExprMgr_ptr dst_em, SymbTable_ptr dst_st,
                                       Qe_Hybrid_abstraction_fun abstraction, void* user_data) {
  Abstractor a(src_st, dst_em, dst_st, abstraction, user_data);
  // Starts in the current state. Predicates move to the next state only below a NEXT.
  return a.formula(formula, false);
}

// The inverse of the abstraction, used to rebuild the concrete formula. It accepts the forms the
// abstraction emits: comparisons arrive as EQUAL or LE, possibly negated, so LT, GT, GE and
// NOTEQUAL have no case here.
node_ptr Qe_Hybrid_refinement(node_ptr f, ExprMgr_ptr src_em, SymbTable_ptr src_st,
                              ExprMgr_ptr dst_em, SymbTable_ptr dst_st,
                              Qe_Hybrid_abstraction_fun refine, void* user_data) {
  auto rec = [&](node_ptr g) {
    return Qe_Hybrid_refinement(g, src_em, src_st, dst_em, dst_st, refine, user_data);
  };
  switch (node_get_type(f)) {
  case ARRAY:
  case ATOM:
  case EQUAL:
  case LE:
  case SETIN:
  case DOT:
  case BIT:
    return refine(f, user_data);
  case FALSEEXP:
  case TRUEEXP:
    return f;
  case CASE: {
    node_ptr rest = cdr(f);
    return ExprMgr_ite(dst_em, rec(car(car(f))), rec(cdr(car(f))),
                       node_get_type(rest) == FAILURE ? rest : rec(rest), dst_st);
  }
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
    return NodeMgr_find_node(TesselEnv_nodes(SymbTable_get_environment(dst_st)), node_get_type(f),
                             rec(car(f)), rec(cdr(f)));
  case NOT:
    return ExprMgr_not(dst_em, rec(car(f)));
  case NEXT:
    // The operand is refined directly, without a recursive walk, and the NEXT is then put back
    // around the result.
    return ExprMgr_next(dst_em, refine(car(f), user_data), dst_st);
  default:
    error_unreachable_code();
  }
}

// ---- Traversals --------------------------------------------------------------------------

bdd_ptr Qe_Hybrid_BddThAbstract(bdd_ptr bdd, BddEnc_ptr enc, TCCQrxEnc_ptr tcc,
                                Qe_Hybrid_var_test keep, Qe_Hybrid_var_test is_model_var,
                                Qe_Hybrid_var_term predicate_of, void* user_data) {
  // Declared first, so that reordering stays off until the traversal has finished and comes back
  // when this scope is left.
  NoReordering off(BddEnc_get_dd_manager(enc));
  Traversal t(enc, tcc, keep, is_model_var, predicate_of, false, user_data);
  return t.monolithic(bdd);
}

bdd_ptr Qe_Hybrid_BddListThAbstract(BddArray_ptr array, BddEnc_ptr enc, TCCQrxEnc_ptr tcc,
                                    Qe_Hybrid_var_test keep, Qe_Hybrid_var_test is_model_var,
                                    Qe_Hybrid_var_term predicate_of, bool dagostino,
                                    void* user_data) {
  NoReordering off(BddEnc_get_dd_manager(enc));
  Traversal t(enc, tcc, keep, is_model_var, predicate_of, dagostino, user_data);
  return t.list(array);
}

bdd_ptr Qe_Hybrid_BddListThAbstract_backjumping(BddArray_ptr array, BddEnc_ptr enc,
                                                TCCQrxEnc_ptr tcc, Qe_Hybrid_var_test keep,
                                                Qe_Hybrid_var_test is_model_var,
                                                Qe_Hybrid_var_term term_of, bool dagostino,
                                                void* user_data) {
  NoReordering off(BddEnc_get_dd_manager(enc));
  Backjumping b(enc, tcc, keep, is_model_var, term_of, dagostino, user_data);
  return b.run(array);
}

bdd_ptr Qe_Hybrid_BddThAbstract_backjumping(bdd_ptr bdd, BddEnc_ptr enc, TCCQrxEnc_ptr tcc,
                                            Qe_Hybrid_var_test keep,
                                            Qe_Hybrid_var_test is_model_var,
                                            Qe_Hybrid_var_term term_of, bool dagostino,
                                            void* user_data) {
  BddArray_ptr a = BddArray_create(BddEnc_get_dd_manager(enc), 1);
  // The array holds its own reference, so the caller's BDD remains the caller's to free.
  BddArray_insert(a, bdd);
  bdd_ptr r = nullptr;
  ErrorMgr_ptr errors = TesselEnv_errors(BddEnc_get_dd_manager(enc)->environment);
  // Guards the one-element array: it is destroyed first, and then the error is raised again.
  const int failed = ErrorMgr_protect(errors, [&] {
    r = Qe_Hybrid_BddListThAbstract_backjumping(a, enc, tcc, keep, is_model_var, term_of, dagostino,
                                                user_data);
  });
  BddArray_destroy(a);
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
  return r;
}

// ---- Entry point --------------------------------------------------------------------------

bdd_ptr Qe_Hybrid_allsmt(QeHybridOpts opts, bool backjumping, TesselEnv_ptr env, Set_t keep,
                         node_ptr formula) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
  BoolEnc_ptr bool_enc = TesselEnv_bool_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  // The projection lives over finite variables: a kept theory variable
  // would be quantified away with the predicates, a wrong answer.
  qe_require_finite_keep(env, keep, "Hybrid");
  formula = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), formula);
  HybridState s{env, keep, new_assoc(), TCCQrxEnc_create(bdd_enc, backjumping ? 1 : 0),
                {},  {},   {},          nullptr};
  qe_commit_language(env, BASE_ENC(s.tcc));
  // The layers of the model the BDD encoding holds, for the theory terms.
  for (const char* name :
       std::vector<const char*>(BaseEnc_get_committed_layer_names(BASE_ENC(bool_enc))))
    if (!BoolEnc_is_bool_layer(name) && !BaseEnc_layer_occurs(BASE_ENC(s.tcc), name))
      BaseEnc_commit_layer(BASE_ENC(s.tcc), name);
  s.layer = SymbTable_create_layer(st, QE_HYBRID_LAYER, SYMB_LAYER_POS_DEFAULT);
  bdd_ptr result = nullptr;
  // Tells the cleanup whether the layer has reached the encoders. Removing it is attempted only
  // after both commits have succeeded.
  bool committed = false;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    node_ptr abs = Qe_Hybrid_boolean_abstraction(formula, em, st, em, st, abstract_predicate, &s);
    // Committed after the abstraction, when the layer holds the variables of all predicates. The
    // Boolean encoder comes before the BDD encoder, and the removal below runs in the opposite
    // order.
    BaseEnc_commit_layer(BASE_ENC(bool_enc), QE_HYBRID_LAYER);
    BaseEnc_commit_layer(BASE_ENC(bdd_enc), QE_HYBRID_LAYER);
    committed = true;
    qrx_tcc_env tcc = TCCQrxEnc_get_tcc_environment(s.tcc);
    // The parameter decides here, not opts.backjumping, and it takes effect only together with
    // partitioning. Otherwise the checker is given the predicates alone and the Boolean structure
    // stays in the BDDs.
    if (backjumping && opts.partitioning) {
      qrx_term concrete =
          TCCQrxEnc_expr_to_term(s.tcc, Qe_Hybrid_refinement(abs, em, st, em, st, refine_atom, &s));
      // A concrete formula the solver simplifies to false has no model; the
      // checker is not told so by its assertion.
      if (qrx_term_is_false(TCCQrxEnc_get_qrx_environment(s.tcc), concrete)) {
        result = bdd_false(dd);
        // Leaves the protected block only. The cleanup after it still runs.
        return;
      }
      if (qrx_tcc_assert_formula(tcc, concrete) != 0)
        ErrorMgr_rpterr(TesselEnv_errors(env),
                        "Hybrid elimination: the solver refused the formula.");
    } else {
      // The predicates are made known to the checker before the traversal starts to assume them.
      for (node_ptr p : s.predicates)
        qrx_tcc_add_constraint(tcc, TCCQrxEnc_expr_to_term(s.tcc, p));
    }
    if (opts.partitioning) {
      BddArray_ptr a = BddArray_create_from_expr(bdd_enc, abs);
      if (opts.threshold_enabled) {
        // Merging builds a new array, so the old one is destroyed here and a names the one to
        // release below.
        BddArray_ptr merged = BddArray_apply_threshold(a, opts.threshold_value);
        BddArray_destroy(a);
        a = merged;
      }
      // A second protection inside the first: it releases the array, then passes the error to the
      // outer one, which takes care of the encoders and the layer.
      const int inner = ErrorMgr_protect(TesselEnv_errors(env), [&] {
        result = backjumping
                     ? Qe_Hybrid_BddListThAbstract_backjumping(a, bdd_enc, s.tcc, keep_test,
                                                               model_var_test, term_of,
                                                               opts.dagostino, &s)
                     : Qe_Hybrid_BddListThAbstract(a, bdd_enc, s.tcc, keep_test, model_var_test,
                                                   predicate_of, opts.dagostino, &s);
      });
      BddArray_destroy(a);
      if (inner != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    } else {
      bdd_ptr b = BddEnc_expr_to_bdd(bdd_enc, abs, Nil);
      const int inner = ErrorMgr_protect(TesselEnv_errors(env), [&] {
        result =
            Qe_Hybrid_BddThAbstract(b, bdd_enc, s.tcc, keep_test, model_var_test, predicate_of, &s);
      });
      bdd_free(dd, b);
      if (inner != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
  });
  // From here on the steps run on success and on failure alike, which is why the error is raised
  // again only at the end. The encoders let go of the layer before the symbol table removes it.
  TCCQrxEnc_destroy(s.tcc);
  if (committed) {
    BaseEnc_remove_layer(BASE_ENC(bdd_enc), QE_HYBRID_LAYER);
    BaseEnc_remove_layer(BASE_ENC(bool_enc), QE_HYBRID_LAYER);
  }
  // The next call names its abstraction variables alike: what the encoder
  // remembers of these names must go with them.
  Enc_clean_evaluation_cache(env, bdd_enc);
  SymbTable_remove_layer(st, s.layer);
  free_assoc(s.booleanizable);
  if (failed != 0) {
    // The error does not return a value to the caller, so a result that was already built has to
    // be released here.
    if (result != nullptr) bdd_free(dd, result);
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  // The caller owns this reference.
  return result;
}
