// The SMT abstraction engine. The definitions p <-> a of the predicates tie
// each concrete predicate to a Boolean variable of the concrete layer
// "abstraction_qrx_alayer" (named as its abstract variable); the concrete
// model and the definitions are then projected onto those variables and the
// mirrors, and the projections are ported into the abstract environment.
#include "caldra/core/abstraction/qrx/qrx.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/qe/hybrid/QeHybrid.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/qe/utils/QeLanguage.h"
#include "caldra/core/qe/utils/QeUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/BiMap.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"

#include <utility>
#include <vector>

namespace {

// One run of the engine over the concrete environment.
struct QrxAbstraction {
  // The environment pointers are borrowed: clean_up takes back what set_up adds to the concrete
  // environment but destroys neither environment.
  QrxAbstraction(TesselEnv_ptr c, TesselEnv_ptr a) : concrete(c), abstract(a) {}
  TesselEnv_ptr concrete;
  TesselEnv_ptr abstract;
  // Stays null until set_up creates it; clean_up destroys it, so nothing may use it outside
  // with_engine's body.
  QrxEnc_ptr enc = nullptr;
  // (concrete predicate, its variable in the concrete layer), in order.
  std::vector<std::pair<node_ptr, node_ptr>> predicates;
  // Variables that survive a projection. init_keep has current-state forms only, while trans_keep
  // also has the next-state forms. Set_AddMember returns the set to go on with, so each addition
  // must be assigned back.
  Set_t init_keep = Set_MakeEmpty();
  Set_t trans_keep = Set_MakeEmpty();
};

ExprMgr_ptr exprs(const QrxAbstraction& q) {
  return TesselEnv_exprs(q.concrete);
}
SymbTable_ptr table(const QrxAbstraction& q) {
  return TesselEnv_symb_table(q.concrete);
}

void log_verbose(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

// Must finish before assertions or projections run: it creates the solver encoder, declares one
// Boolean variable per predicate and fills both keep sets. Each encoder it commits the predicate
// layer to has a matching removal in clean_up, so a change here needs its counterpart there.
void set_up(QrxAbstraction& q, BiMap_ptr predicates, NodeList_ptr mirrors) {
  TesselEnv_ptr c = q.concrete;
  SymbTable_ptr st = table(q);
  q.enc = QrxEnc_create(TesselEnv_bdd_enc(c), true);
  // The array may be null when the class has no layers; the loop then does nothing. The predicate
  // layer does not come from this list and is committed on its own below.
  array_t* model = SymbTable_get_class_layer_names(st, MODEL_LAYERS_CLASS);
  for (int i = 0; model != nullptr && i < array_n(model); ++i)
    BaseEnc_commit_layer(BASE_ENC(q.enc), array_fetch(const char*, model, i));
  SymbLayer_ptr layer = SymbTable_create_layer(st, ABSTRACTION_QRX_LAYER, SYMB_LAYER_POS_TOP);
  BiMapIter it;
  for (BiMap_gen_iter(predicates, &it); !BiMap_iter_is_end(predicates, &it);
       BiMap_iter_next(predicates, &it)) {
    // The map runs from concrete predicate (domain) to abstract variable (codomain). The variable
    // node belongs to the abstract environment, so it is rebuilt in the concrete one before it can
    // be declared there.
    node_ptr var = E2E_port_node(q.abstract, c, BiMap_iter_get_codomain_element(predicates, &it));
    SymbLayer_declare_state_var(layer, var, SymbType_create(c, SYMB_TYPE_BOOLEAN, Nil));
    q.predicates.push_back({BiMap_iter_get_domain_element(predicates, &it), var});
  }
  // The Boolean encoder gets the layer first, then the BDD encoder, then the solver encoder;
  // clean_up removes it in the opposite order.
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(c)), ABSTRACTION_QRX_LAYER);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(c)), ABSTRACTION_QRX_LAYER);
  BaseEnc_commit_layer(BASE_ENC(q.enc), ABSTRACTION_QRX_LAYER);
  ExprMgr_ptr em = exprs(q);
  // The mirrors, then the predicate variables; the transition relation
  // keeps their next-state forms too (an input's only in its current form).
  for (ListIter_ptr i = NodeList_get_first_iter(mirrors); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr m = NodeList_get_elem_at(mirrors, i);
    // A mirror may be a single bit of a scalar. The symbol table is asked about the scalar, but
    // the bit itself goes into the keep sets: for a mirrored bit b of a state variable x,
    // trans_keep gets b and next(b), and x stays out.
    node_ptr scalar = node_get_type(m) == BIT ? car(m) : m;
    q.init_keep = Set_AddMember(q.init_keep, m);
    q.trans_keep = Set_AddMember(q.trans_keep, m);
    if (SymbTable_is_symbol_state_frozen_var(st, scalar))
      q.trans_keep = Set_AddMember(q.trans_keep, ExprMgr_next(em, m, st));
  }
  for (const auto& [pred, var] : q.predicates) {
    (void)pred;
    q.init_keep = Set_AddMember(q.init_keep, var);
    q.trans_keep = Set_AddMember(q.trans_keep, var);
    q.trans_keep = Set_AddMember(q.trans_keep, ExprMgr_next(em, var, st));
  }
}

// Undoes set_up in reverse. The layer leaves all three encoders before the symbol table drops it,
// and the solver encoder is destroyed last because the first removal still needs it. Expressions
// over the predicate variables must have been ported to the abstract environment by then.
void clean_up(QrxAbstraction& q) {
  TesselEnv_ptr c = q.concrete;
  SymbTable_ptr st = table(q);
  Set_ReleaseSet(q.init_keep);
  Set_ReleaseSet(q.trans_keep);
  BaseEnc_remove_layer(BASE_ENC(q.enc), ABSTRACTION_QRX_LAYER);
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bdd_enc(c)), ABSTRACTION_QRX_LAYER);
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bool_enc(c)), ABSTRACTION_QRX_LAYER);
  SymbTable_remove_layer(st, SymbTable_get_layer(st, ABSTRACTION_QRX_LAYER));
  QrxEnc_destroy(q.enc);
}

// The conjunction of the definitions p <-> a, in predicate order.
node_ptr definitions(const QrxAbstraction& q) {
  ExprMgr_ptr em = exprs(q);
  // Starting from true keeps the result an expression even with no predicates, so callers need no
  // Nil case. With the pairs (x > 0, p) and (y = 1, r) it conjoins x > 0 <-> p first and y = 1 <->
  // r second.
  node_ptr d = ExprMgr_true(em);
  for (const auto& [pred, var] : q.predicates)
    d = ExprMgr_and(em, d, ExprMgr_iff(em, pred, var));
  return d;
}

// The next-state copy of a formula, with the operator pushed down to the variables: next(x > 0)
// becomes next(x) > 0. Nil stands for an absent constraint and stays Nil.
node_ptr next_of(const QrxAbstraction& q, node_ptr e) {
  if (e == Nil) return Nil;
  return ExprMgr_move_next_to_leaves(exprs(q), table(q), ExprMgr_next(exprs(q), e, table(q)));
}

void assert_if(const QrxAbstraction& q, node_ptr e) {
  // An absent part of the machine arrives as Nil and adds no constraint to the solver.
  if (e != Nil) QrxEnc_assert_expr(q.enc, e);
}

// The abstract BDD of a concrete projection.
bdd_ptr to_abstract_bdd(const QrxAbstraction& q, node_ptr projection) {
  // The projection speaks of predicate variables in the concrete layer. Porting maps them to the
  // abstract variables of the same name, which the abstract encoder can turn into a BDD.
  return BddEnc_expr_to_bdd(TesselEnv_bdd_enc(q.abstract),
                            E2E_port_node(q.concrete, q.abstract, projection), Nil);
}

// The variables of the formula with finite scalars replaced by their bits
// (next-state scalars by the next-state forms of their bits).
Set_t expanded_variables(const QrxAbstraction& q, node_ptr formula) {
  SymbTable_ptr st = table(q);
  ExprMgr_ptr em = exprs(q);
  BoolEnc_ptr be = TesselEnv_bool_enc(q.concrete);
  Set_t vars = qe_get_variables(q.concrete, formula);
  Set_t r = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    // The next operator is taken off for the symbol table queries and put back on each bit
    // afterwards. For a scalar x with bits b0 and b1, next(x) yields next(b0) and next(b1).
    const bool next = node_get_type(v) == NEXT;
    node_ptr base = next ? car(v) : v;
    SymbType_ptr type =
        SymbTable_is_symbol_var(st, base) ? SymbTable_get_var_type(st, base) : nullptr;
    // Booleans, variables with an infinite range and anything the symbol table does not list as a
    // variable stay whole. Only finite non-Boolean scalars are split, so that a keep set can hold
    // one bit of a scalar while its other bits are eliminated.
    if (type == nullptr || SymbType_is_boolean(type) || !SymbTable_is_var_finite(st, base)) {
      r = Set_AddMember(r, v);
      continue;
    }
    NodeList_ptr bits = BoolEnc_get_var_bits(be, base);
    for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
         b = ListIter_get_next(b)) {
      node_ptr bit = NodeList_get_elem_at(bits, b);
      r = Set_AddMember(r, next ? ExprMgr_next(em, bit, st) : bit);
    }
    NodeList_destroy(bits);
  }
  Set_ReleaseSet(vars);
  // The caller owns the returned set and releases it.
  return r;
}

// Projects by elimination: whatever occurs in the formula and is not in keep gets quantified away.
// With variables {x, next(x), p} and keep {p, next(p)}, the set to eliminate is {x, next(x)}; a
// kept variable that does not occur has no effect.
node_ptr eliminate(const QrxAbstraction& q, QeQrxOpts opts, node_ptr formula, Set_t keep) {
  Set_t vars = expanded_variables(q, formula);
  Set_t elim = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (!Set_IsMember(keep, Set_GetMember(vars, it)))
      elim = Set_AddMember(elim, Set_GetMember(vars, it));
  node_ptr r = Qe_Qrx_untimed_exist_elim(q.enc, formula, elim, opts);
  Set_ReleaseSet(elim);
  Set_ReleaseSet(vars);
  return r;
}

// Expands defines and flattens before normalising, so that the variables collected by eliminate
// are those of the full formula. Nil passes through as an absent part.
node_ptr normalised(const QrxAbstraction& q, node_ptr e) {
  if (e == Nil) return Nil;
  return MasterNormalizer_normalize_node(TesselEnv_normalizer(q.concrete),
                                         Compile_FlattenSexpExpandDefine(table(q), e, Nil));
}

std::pair<node_ptr, node_ptr> project_allsmt(QrxAbstraction& q, SexpFsm_ptr fsm) {
  node_ptr invar = SexpFsm_get_invar(fsm);
  // The definitions and the invariants are asserted below both backtrack points, because the
  // initial and the transition query both need them on the current state.
  assert_if(q, definitions(q));
  assert_if(q, invar);
  TesselEnv_ptr c = q.concrete;
  Qe_utils_reset_mtimer(c, QE_QRX_MTIMER_CUBES);
  QrxEnc_push_backtrack_point(q.enc);
  assert_if(q, SexpFsm_get_init(fsm));
  node_ptr init = Qe_Qrx_untimed_allsmt(q.enc, q.init_keep);
  // Drops the initial condition before the second query; left in place, it would limit the
  // transitions to those that start in an initial state.
  QrxEnc_pop_backtrack_point(q.enc);
  Qe_utils_take_mtimer_snapshot(c, QE_QRX_MTIMER_CUBES, ABSTRACTION_QRX_INIT_CUBES);
  Qe_utils_reset_mtimer(c, QE_QRX_MTIMER_CUBES);
  QrxEnc_push_backtrack_point(q.enc);
  // Ties each next(p) to its predicate on the next state. Without it the next-state predicate
  // variables would be unconstrained, and the abstract relation would allow any value for them.
  assert_if(q, next_of(q, definitions(q)));
  assert_if(q, SexpFsm_get_input(fsm));
  assert_if(q, next_of(q, invar));
  assert_if(q, SexpFsm_get_trans(fsm));
  node_ptr trans = Qe_Qrx_untimed_allsmt(q.enc, q.trans_keep);
  QrxEnc_pop_backtrack_point(q.enc);
  Qe_utils_take_mtimer_snapshot(c, QE_QRX_MTIMER_CUBES, ABSTRACTION_QRX_TRANS_CUBES);
  return {init, trans};
}

// The initial and transition formulas over the concrete variables and the
// predicate variables: (init & invar) & D, and the transition relation with
// the invariants, D and D' and the input constraint, next at the leaves.
std::pair<node_ptr, node_ptr> formulas(QrxAbstraction& q, SexpFsm_ptr fsm) {
  ExprMgr_ptr em = exprs(q);
  node_ptr init = normalised(q, SexpFsm_get_init(fsm));
  node_ptr input = normalised(q, SexpFsm_get_input(fsm));
  node_ptr trans = normalised(q, SexpFsm_get_trans(fsm));
  node_ptr invar = normalised(q, SexpFsm_get_invar(fsm));
  // next_of works on the already normalised invariant and its result is normalised again, since
  // pushing next to the leaves builds new nodes. The definitions get the same treatment below.
  node_ptr next_invar = normalised(q, next_of(q, invar));
  node_ptr d = normalised(q, definitions(q));
  node_ptr next_d = normalised(q, next_of(q, d));
  node_ptr i = ExprMgr_and_nil(em, ExprMgr_and_nil(em, init, invar), d);
  node_ptr t = ExprMgr_and_nil(em, trans, invar);
  t = ExprMgr_and_nil(em, t, d);
  t = ExprMgr_and_nil(em, t, next_invar);
  t = ExprMgr_and_nil(em, t, next_d);
  t = ExprMgr_and_nil(em, t, input);
  return {i, ExprMgr_move_next_to_leaves(em, table(q), t)};
}

std::pair<node_ptr, node_ptr> project_elimination(QrxAbstraction& q, QeQrxOpts opts,
                                                  SexpFsm_ptr fsm) {
  const auto [i, t] = formulas(q, fsm);
  log_verbose(q.concrete, "Computing abstract INIT\n");
  // The initial formula has no next-state part, so the smaller keep set is enough; the transition
  // formula below needs trans_keep to retain next-state predicates and mirrors.
  node_ptr ai = eliminate(q, opts, i, q.init_keep);
  log_verbose(q.concrete, "Computation of abstract INIT done\n");
  log_verbose(q.concrete, "Computing abstract TRANS\n");
  node_ptr at = eliminate(q, opts, t, q.trans_keep);
  log_verbose(q.concrete, "Computation of abstract TRANS done\n");
  return {ai, at};
}

// Runs body between set-up and clean-up; an error raised inside cleans up
// and leaves through the error manager.
template <typename Body>
void with_engine(QrxAbstraction& q, BiMap_ptr predicates, NodeList_ptr mirrors, Body&& body) {
  set_up(q, predicates, mirrors);
  ErrorMgr_ptr errors = TesselEnv_errors(q.concrete);
  // The failure code is held back until clean_up has run, so the layer and the encoder go away on
  // both paths. The body must port its results itself, as the variables they mention are gone once
  // this function returns.
  const int failed = ErrorMgr_protect(errors, [&] { body(); });
  clean_up(q);
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
}

} // namespace

BddFsm_ptr Abstraction_Qrx_overapprox_bddfsm_from_sexpfsm(QeQrxOpts opts, TesselEnv_ptr concrete,
                                                          TesselEnv_ptr abstract,
                                                          BiMap_ptr predicates,
                                                          NodeList_ptr mirrors, SexpFsm_ptr fsm) {
  QrxAbstraction q(concrete, abstract);
  bdd_ptr init = nullptr;
  bdd_ptr trans = nullptr;
  with_engine(q, predicates, mirrors, [&] {
    std::pair<node_ptr, node_ptr> r;
    switch (opts.engine) {
    case QE_QRX_ALLSMT:
      r = project_allsmt(q, fsm);
      break;
    // Both methods share one path; opts carries the choice on to the elimination call.
    case QE_QRX_FM:
    case QE_QRX_LW:
      r = project_elimination(q, opts, fsm);
      break;
    default:
      error_unreachable_code();
    }
    // The conversion happens inside the protected body, while the concrete predicate layer still
    // exists. An error in it is therefore also followed by clean_up.
    init = to_abstract_bdd(q, r.first);
    trans = to_abstract_bdd(q, r.second);
  });
  // Reached only when the body succeeded, so both BDDs are set. They are handed over here and not
  // freed.
  return abstraction_bddfsm_taking_bdds(abstract, init, trans);
}

node_ptr Abstraction_Qrx_expr_from_expr(QeQrxOpts opts, TesselEnv_ptr concrete,
                                        TesselEnv_ptr abstract, BiMap_ptr predicates,
                                        NodeList_ptr mirrors, node_ptr expr) {
  QrxAbstraction q(concrete, abstract);
  node_ptr r = Nil;
  with_engine(q, predicates, mirrors, [&] {
    ExprMgr_ptr em = exprs(q);
    node_ptr e = normalised(q, expr);
    // No backtrack point is needed, as this encoder serves a single query and is then destroyed.
    // Only init_keep is used, so the result ranges over current-state forms. Every engine other
    // than all-SMT takes the elimination branch.
    if (opts.engine == QE_QRX_ALLSMT) {
      assert_if(q, e);
      assert_if(q, definitions(q));
      r = Qe_Qrx_untimed_allsmt(q.enc, q.init_keep);
    } else {
      log_verbose(concrete, "Computing abstract expression\n");
      r = eliminate(q, opts, ExprMgr_and_nil(em, e, normalised(q, definitions(q))), q.init_keep);
      log_verbose(concrete, "Computation of abstract expression done\n");
    }
    // Ported before clean_up removes the concrete variables that the result is written over.
    r = E2E_port_node(concrete, abstract, r);
  });
  return r;
}
