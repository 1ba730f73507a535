// The structural abstraction engine. The concrete model is copied into the
// abstract environment; an atom that speaks of a scalar with mirrored bits is
// rewritten into its bit-level form, so that the bits can be kept while the
// rest of the scalar is projected away.
#include "caldra/core/abstraction/structural/AbstractionStructural.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/utils/QeLanguage.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/BiMap.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// EQDEF as EQUAL (SETIN for a set-typed right side), SMALLINIT dropped.
struct Preparer {
  TesselEnv_ptr env;
  // Returning true ends the descent with out as the result. Nil, constants, names, bits, array
  // references and failures are kept whole; every other node is rebuilt from its two children by
  // combine.
  bool leaf(node_ptr n, int, node_ptr& out) {
    if (n != Nil) {
      const int type = node_get_type(n);
      if (!NodeType_is_constant(type) && type != ATOM && type != DOT && type != BIT &&
          type != ARRAY && type != FAILURE)
        return false;
    }
    out = n;
    return true;
  }
  void children(node_ptr n, int, node_ptr kids[2], int[2]) {
    kids[0] = car(n);
    kids[1] = cdr(n);
  }
  node_ptr combine(node_ptr n, int, node_ptr l, node_ptr r) {
    const int type = node_get_type(n);
    // Replaces the wrapper by its rewritten operand, which also happens on the left of an EQDEF
    // because children are combined first.
    if (type == SMALLINIT) return l;
    NodeMgr_ptr nm = TesselEnv_nodes(env);
    if (type != EQDEF) return NodeMgr_find_node(nm, type, l, r);
    TypeChecker_ptr tc = SymbTable_get_type_checker(TesselEnv_symb_table(env));
    // The type is taken from the original right side, not the rewritten one. An assignment of 1 to
    // x becomes x = 1, while one whose right side has a set type becomes a membership test; an
    // unknown type counts as not a set.
    SymbType_ptr t = TypeChecker_get_expression_type(tc, cdr(n), Nil);
    return NodeMgr_find_node(nm, t != nullptr && SymbType_is_set(t) ? SETIN : EQUAL, l, r);
  }
};

node_ptr prepare(TesselEnv_ptr env, node_ptr e) {
  Preparer p{env};
  return PostOrderWalk<node_ptr, Preparer>(p).run(e, 0);
}

struct Structural {
  TesselEnv_ptr concrete;
  TesselEnv_ptr abstract;
  QeStructuralOpts opts;
  // Holds nodes of the abstract environment: predicate variables and mirrors with the next-state
  // forms that must survive. One set serves both projections.
  Set_t keep = Set_MakeEmpty();
  // The scalar variables (abstract) with mirrored bits.
  std::unordered_map<node_ptr, bool> marked{};
  // Answers about finite encodings, shared by all the atoms of one run. The entry function
  // allocates it before the first rewriting and frees it afterwards.
  hash_ptr booleanizable = nullptr;
};

// Whether the expression mentions a scalar with mirrored bits.
bool mentions(const Structural& s, node_ptr e) {
  // With no mirrored bits there is nothing to find, so the walk is skipped. Otherwise an explicit
  // stack replaces recursion, and seen stops shared subexpressions from being visited again.
  if (s.marked.empty()) return false;
  std::vector<node_ptr> todo{e};
  std::unordered_map<node_ptr, bool> seen;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || seen.count(n) != 0) continue;
    seen[n] = true;
    // This test must come before the cut below: the marked scalars are symbols themselves and
    // would otherwise be skipped without being recognised.
    if (s.marked.count(n) != 0) return true;
    if (node_is_leaf(n) || Node_is_symbol(n)) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

// An order relation, a set membership, a Boolean cast, or an equality or
// disequality between non-Boolean operands.
bool is_theory_atom(SymbTable_ptr st, node_ptr n) {
  const int type = node_get_type(n);
  if (type == SETIN || type == CAST_BOOL) return true;
  if (type != EQDEF && !Node_is_relation(n)) return false;
  if (type != EQDEF && type != EQUAL && type != NOTEQUAL) return true;
  // Equality between Booleans is a connective, so the walk goes on into its operands; x = 3 over
  // an integer x is an atom. Only the left operand is typed, and an unknown type counts as an
  // atom.
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), car(n), Nil);
  return t == nullptr || !SymbType_is_boolean(t);
}

// Atoms over scalars with mirrored bits in their bit-level form (when the
// whole atom has a finite encoding); everything else unchanged.
struct BitLevel {
  Structural* s;
  using Value = node_ptr;
  bool leaf(node_ptr n, int, node_ptr& out) {
    out = n;
    if (n == Nil || node_is_leaf(n) || Node_is_symbol(n)) return true;
    SymbTable_ptr st = TesselEnv_symb_table(s->abstract);
    // Connectives are walked through, but an atom ends the descent whether or not it is rewritten.
    // In x < 4 & y = 0 with only x marked, x < 4 is turned into a formula over bits and y = 0 is
    // returned as it stands.
    if (!is_theory_atom(st, n)) return false;
    if (mentions(*s, n) && Compile_is_expr_booleanizable(st, n, false, s->booleanizable))
      out = Compile_detexpr2bexpr(TesselEnv_bdd_enc(s->abstract), n);
    return true;
  }
  void children(node_ptr n, int, node_ptr kids[2], int[2]) {
    kids[0] = car(n);
    kids[1] = cdr(n);
  }
  node_ptr combine(node_ptr n, int, node_ptr l, node_ptr r) {
    return NodeMgr_find_node(TesselEnv_nodes(s->abstract), node_get_type(n), l, r);
  }
};

node_ptr bit_level(Structural& s, node_ptr e) {
  if (e == Nil || s.marked.empty()) return e;
  BitLevel b{&s};
  return PostOrderWalk<node_ptr, BitLevel>(b).run(e, 0);
}

// Brings one part of the concrete machine into the abstract environment. Typing, define expansion,
// normalising and simplifying use the concrete symbol table, so porting comes last. An absent part
// gives Nil, which the caller must handle.
node_ptr concrete_part(const Structural& s, node_ptr e) {
  TesselEnv_ptr c = s.concrete;
  SymbTable_ptr st = TesselEnv_symb_table(c);
  e = prepare(c, e);
  if (e == Nil) return Nil;
  e = Compile_FlattenSexpExpandDefine(st, e, Nil);
  e = MasterNormalizer_normalize_node(TesselEnv_normalizer(c), e);
  e = ExprMgr_simplify(TesselEnv_exprs(c), st, e);
  return E2E_port_node(c, s.abstract, e);
}

// The projection of a under the context b, a disjunction piece by piece.
bdd_ptr project(const Structural& s, node_ptr a, node_ptr b) {
  TesselEnv_ptr env = s.abstract;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bdd_ptr result = bdd_false(dd);
  node_ptr rest = a;
  // Only the right spine is split: A | (B | C) gives the pieces A, B and C, whereas a disjunction
  // on the left stays one piece. A formula that is no disjunction skips the loop and is projected
  // in one call.
  while (rest != Nil && node_get_type(rest) == OR) {
    bdd_ptr r = Qe_Structural_allsmt(env, s.keep, ExprMgr_and(em, car(rest), b), s.opts);
    bdd_or_accumulate(dd, &result, r);
    // Later pieces need not find again what is already in the result. As r is over kept variables
    // only, excluding it drops just the assignments already collected, and the union stays the
    // same.
    b = ExprMgr_and(em, b, ExprMgr_not(em, BddEnc_bdd_to_expr(enc, r)));
    bdd_free(dd, r);
    rest = cdr(rest);
  }
  // The last piece, or the whole formula when nothing was split. The caller owns the BDD that is
  // returned.
  bdd_ptr r = Qe_Structural_allsmt(env, s.keep, ExprMgr_and_nil(em, rest, b), s.opts);
  bdd_or_accumulate(dd, &result, r);
  bdd_free(dd, r);
  return result;
}

} // namespace

BddFsm_ptr Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(
    TesselEnv_ptr concrete, TesselEnv_ptr abstract, BiMap_ptr predicates, NodeList_ptr mirrors,
    SexpFsm_ptr fsm, QeStructuralOpts opts) {
  ErrorMgr_ptr errors = TesselEnv_errors(concrete);
  SymbTable_ptr ast = TesselEnv_symb_table(abstract);
  SymbTable_ptr cst = TesselEnv_symb_table(concrete);
  ExprMgr_ptr em = TesselEnv_exprs(abstract);
  SymbLayer_ptr layer =
      SymbTable_create_layer(ast, ABSTRACTION_STRUCTURAL_LAYER, SYMB_LAYER_POS_DEFAULT);
  // The concrete variables must exist in the abstract environment before predicates, mirrors or
  // parts of the machine are ported, since the ported expressions refer to them.
  E2E_declare_from_layer_class(cst, MODEL_LAYERS_CLASS, ast, layer);
  if (!SymbTable_layer_class_exists(ast, QE_LAYER_CLASS))
    SymbTable_create_layer_class(ast, QE_LAYER_CLASS);
  SymbTable_layer_add_to_class(ast, ABSTRACTION_STRUCTURAL_LAYER, QE_LAYER_CLASS);
  // Records only the layers this call puts into the class, so that the clean-up leaves alone those
  // that were members before.
  std::vector<std::string> added;
  array_t* model = SymbTable_get_class_layer_names(ast, MODEL_LAYERS_CLASS);
  for (int i = 0; model != nullptr && i < array_n(model); ++i) {
    const std::string name = array_fetch(const char*, model, i);
    // Each model layer is taken together with its Boolean companion, if there is one: for a layer
    // named model, both model and model_bool are looked up.
    for (const std::string& n : {name, name + "_bool"})
      if (SymbTable_has_layer(ast, n.c_str()) &&
          !SymbTable_is_layer_in_class(ast, n.c_str(), QE_LAYER_CLASS)) {
        SymbTable_layer_add_to_class(ast, n.c_str(), QE_LAYER_CLASS);
        added.push_back(n);
      }
  }
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(abstract)), ABSTRACTION_STRUCTURAL_LAYER);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(abstract)), ABSTRACTION_STRUCTURAL_LAYER);
  Structural s{concrete, abstract, opts};
  node_ptr defs = ExprMgr_true(em);
  BiMapIter bit;
  for (BiMap_gen_iter(predicates, &bit); !BiMap_iter_is_end(predicates, &bit);
       BiMap_iter_next(predicates, &bit)) {
    node_ptr a = BiMap_iter_get_codomain_element(predicates, &bit);
    s.keep = Set_AddMember(s.keep, a);
    s.keep = Set_AddMember(s.keep, ExprMgr_next(em, a, ast));
    // Written wholly in the abstract environment: the variable is already there, and the predicate
    // is ported from the concrete one. With no predicates this stays true.
    defs = ExprMgr_and(em, defs,
                       ExprMgr_iff(em, a,
                                   E2E_port_node(concrete, abstract,
                                                 BiMap_iter_get_domain_element(predicates, &bit))));
  }
  for (ListIter_ptr it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr m = E2E_port_node(concrete, abstract, NodeList_get_elem_at(mirrors, it));
    node_ptr var = node_get_type(m) == BIT ? car(m) : m;
    // var differs from m only for a mirrored bit. The scalar is then marked, which makes bit_level
    // rewrite the atoms over it; a mirror that is a whole variable needs no rewriting.
    if (var != m) s.marked[var] = true;
    s.keep = Set_AddMember(s.keep, m);
    // An input has no next-state form to keep. The question is put to the whole variable, even
    // when the mirror is one of its bits.
    if (SymbTable_is_symbol_state_frozen_var(ast, var))
      s.keep = Set_AddMember(s.keep, ExprMgr_next(em, m, ast));
  }
  s.booleanizable = new_assoc();
  Qe_init(abstract);
  bdd_ptr init = nullptr;
  bdd_ptr trans = nullptr;
  // Errors are caught here so that everything registered in the abstract environment can be
  // withdrawn before they are passed on.
  const int failed = ErrorMgr_protect(errors, [&] {
    node_ptr i = bit_level(s, concrete_part(s, SexpFsm_get_init(fsm)));
    node_ptr invar = concrete_part(s, SexpFsm_get_invar(fsm));
    node_ptr t = bit_level(s, concrete_part(s, SexpFsm_get_trans(fsm)));
    // The context for one state: predicate definitions and invariants. It is never Nil, because
    // defs starts from true.
    node_ptr p = ExprMgr_and_nil(em, bit_level(s, defs), bit_level(s, invar));
    // A transition needs that context at both ends, so q joins p with its next-state copy. This
    // links next(a) to its predicate on the next state and applies the invariants there too.
    node_ptr q = ExprMgr_and(
        em, p, bit_level(s, ExprMgr_move_next_to_leaves(em, ast, ExprMgr_next(em, p, ast))));
    // A missing initial condition or transition relation is replaced by true, so the projection
    // then yields what the context alone allows.
    init = project(s, i == Nil ? ExprMgr_true(em) : i, p);
    trans = project(s, t == Nil ? ExprMgr_true(em) : t, q);
  });
  Qe_quit(abstract);
  free_assoc(s.booleanizable);
  Set_ReleaseSet(s.keep);
  // Both encoders give up the layer before it leaves the class and the symbol table, in the
  // reverse of the order in which it was set up.
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bdd_enc(abstract)), ABSTRACTION_STRUCTURAL_LAYER);
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bool_enc(abstract)), ABSTRACTION_STRUCTURAL_LAYER);
  for (const std::string& n : added)
    SymbTable_layer_remove_from_class(ast, n.c_str(), QE_LAYER_CLASS);
  SymbTable_layer_remove_from_class(ast, ABSTRACTION_STRUCTURAL_LAYER, QE_LAYER_CLASS);
  SymbTable_remove_layer(ast, layer);
  // Raised only after the abstract environment has its former layers and class members back; past
  // this point both BDDs are set.
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
  return abstraction_bddfsm_taking_bdds(abstract, init, trans);
}
