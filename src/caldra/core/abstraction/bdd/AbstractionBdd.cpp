// The BDD abstraction engine.
#include "caldra/core/abstraction/bdd/AbstractionBdd.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/abstraction/utils/e2e/e2e.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/BiMap.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/trans/bdd/Cluster.h"
#include "tessel/core/trans/bdd/ClusterList.h"
#include "tessel/core/trans/bdd/ClusterOptions.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

// Appends a cluster holding a copy of the BDD.
void append(ClusterList_ptr list, DDMgr_ptr dd, bdd_ptr b) {
  // The list gets its own copy, so the caller still owns the BDD it passed in and has to free it,
  // as append_all does after each call.
  Cluster_ptr c = Cluster_create(dd);
  Cluster_set_trans(c, dd, b);
  ClusterList_append_cluster(list, c);
}

// Copies the clusters of one list to the end of another and leaves the source list untouched, so
// the same definitions can go into both the initial and the transition product. The BDD fetched
// from a cluster is a reference of its own, released once append has made its copy.
void append_all(ClusterList_ptr list, DDMgr_ptr dd, const ClusterList* from) {
  for (ClusterListIterator_ptr it = ClusterList_begin(from); !ClusterListIterator_is_end(it);
       it = ClusterListIterator_next(it)) {
    bdd_ptr b = Cluster_get_trans(ClusterList_get_cluster(from, it));
    append(list, dd, b);
    bdd_free(dd, b);
  }
}

// The product of the clusters with q quantified as early as possible.
bdd_ptr project(TesselEnv_ptr env, ClusterList_ptr clusters, bdd_ptr q) {
  DDMgr_ptr dd = ClusterList_get_dd_manager(clusters);
  ClusterOptions_ptr options = ClusterOptions_create(TesselEnv_options(env));
  // The regrouped clusters form a new list that is destroyed below; the caller's list stays its
  // own to destroy.
  ClusterList_ptr parts = ClusterList_apply_threshold(clusters, options);
  ClusterOptions_destroy(options);
  // The constant true serves twice: as an empty cube for the schedule and as an unconstrained
  // state set for the image. The result is therefore just the product of the clusters with q
  // quantified out.
  bdd_ptr none = bdd_true(dd);
  ClusterList_build_schedule(parts, q, none);
  bdd_ptr r = ClusterList_get_image_state(parts, none);
  bdd_free(dd, none);
  ClusterList_destroy(parts);
  return r;
}

} // namespace

// Works in three stages: build the cube to quantify and the definitions in the concrete
// environment, project the initial states and the transition relation, then port both results.
// Errors are held back until the temporary layer is gone.
BddFsm_ptr Abstraction_Bdd_overapprox_bddfsm_from_bddfsm(TesselEnv_ptr concrete,
                                                         TesselEnv_ptr abstract,
                                                         BiMap_ptr predicates, NodeList_ptr mirrors,
                                                         BddFsm_ptr fsm) {
  SymbTable_ptr st = TesselEnv_symb_table(concrete);
  BddEnc_ptr enc = TesselEnv_bdd_enc(concrete);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr em = TesselEnv_exprs(concrete);
  // Every concrete variable but the mirrors, in all its copies, taken
  // before the predicate variables are encoded.
  bdd_ptr sn = BddEnc_get_state_next_state_frozen_vars_cube(enc);
  bdd_ptr in = BddEnc_get_input_vars_cube(enc);
  bdd_ptr all = bdd_cube_union(dd, sn, in);
  Set_t mirror_set = Set_MakeEmpty();
  for (ListIter_ptr it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    mirror_set = Set_AddMember(mirror_set, NodeList_get_elem_at(mirrors, it));
  // A mirror is kept in all its forms, because the abstract transition relation needs both x and
  // next(x). With state variables x and y, an input i and the mirror x, q ends up holding y,
  // next(y) and i.
  bdd_ptr kept =
      BddEnc_get_vars_cube(enc, mirror_set, VFT_CURRENT | VFT_NEXT | VFT_INPUT | VFT_FROZEN);
  Set_ReleaseSet(mirror_set);
  bdd_ptr q = bdd_cube_diff(dd, all, kept);
  for (bdd_ptr b : {sn, in, all, kept})
    bdd_free(dd, b);

  SymbLayer_ptr layer = SymbTable_create_layer(st, ABSTRACTION_BDD_LAYER, SYMB_LAYER_POS_DEFAULT);
  // Starting from true makes an empty predicate map yield definitions that constrain nothing.
  node_ptr defs = ExprMgr_true(em);
  BiMapIter bit;
  for (BiMap_gen_iter(predicates, &bit); !BiMap_iter_is_end(predicates, &bit);
       BiMap_iter_next(predicates, &bit)) {
    // The map's second element belongs to the abstract environment, while the definition is built
    // from concrete nodes, so the variable is ported first.
    node_ptr var =
        E2E_port_node(abstract, concrete, BiMap_iter_get_codomain_element(predicates, &bit));
    SymbLayer_declare_state_var(layer, var, SymbType_create(concrete, SYMB_TYPE_BOOLEAN, Nil));
    defs = ExprMgr_and(em, ExprMgr_iff(em, BiMap_iter_get_domain_element(predicates, &bit), var),
                       defs);
  }
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(concrete)), ABSTRACTION_BDD_LAYER);
  BaseEnc_commit_layer(BASE_ENC(enc), ABSTRACTION_BDD_LAYER);
  bdd_ptr init = nullptr;
  bdd_ptr trans = nullptr;
  ErrorMgr_ptr errors = TesselEnv_errors(concrete);
  // An error raised in here must not skip the layer removal below, hence the protected call.
  const int failed = ErrorMgr_protect(errors, [&] {
    FsmBuilder_ptr builder = TesselEnv_fsm_builder(concrete);
    ClusterList_ptr d = FsmBuilder_clusterize_expr(builder, enc, defs);
    // Next is pushed down to the variables, so that x + y > 3 becomes next(x) + next(y) > 3, which
    // constrains the next-state copies and ties next(a) to the predicate's next value.
    ClusterList_ptr d_next = FsmBuilder_clusterize_expr(
        builder, enc, ExprMgr_move_next_to_leaves(em, st, ExprMgr_next(em, defs, st)));
    bdd_ptr invar = BddFsm_get_state_constraints(fsm);
    bdd_ptr invar_next = BddEnc_state_var_to_next_state_var(enc, invar);
    bdd_ptr input = BddFsm_get_input_constraints(fsm);
    bdd_ptr fsm_init = BddFsm_get_init(fsm);

    ClusterList_ptr i = ClusterList_create(dd);
    append(i, dd, fsm_init);
    append(i, dd, invar);
    append_all(i, dd, d);
    init = project(concrete, i, q);
    ClusterList_destroy(i);

    // The machine's own cluster list is copied, since the appends below would otherwise add
    // constraints to the concrete machine.
    ClusterList_ptr t = ClusterList_copy(BddTrans_get_clusterlist(BddFsm_get_trans(fsm)));
    append(t, dd, invar);
    append(t, dd, invar_next);
    append(t, dd, input);
    // Both sets of definitions are needed to relate a to next(a). For x in 0..7, next(x) = x + 1
    // and the predicate x > 3, x = 2 gives the pair (0, 0), x = 3 gives (0, 1) and x = 4 gives (1,
    // 1); no x gives (1, 0).
    append_all(t, dd, d);
    append_all(t, dd, d_next);
    trans = project(concrete, t, q);
    ClusterList_destroy(t);
    for (bdd_ptr b : {invar, invar_next, input, fsm_init})
      bdd_free(dd, b);
    ClusterList_destroy(d);
    ClusterList_destroy(d_next);
  });
  bdd_ptr ainit = nullptr;
  bdd_ptr atrans = nullptr;
  // A failed projection leaves nothing to port, so its failure is simply carried over.
  const int port_failed = failed != 0 ? 1 : ErrorMgr_protect(errors, [&] {
    ainit = E2E_port_bdd(concrete, abstract, init);
    atrans = E2E_port_bdd(concrete, abstract, trans);
  });
  // The projected BDDs range over the temporary predicate variables, so they are freed before the
  // layer leaves the encoders. After an error, init or trans can still be null.
  for (bdd_ptr b : {init, trans, q})
    if (b != nullptr) bdd_free(dd, b);
  // Removal mirrors the commits: BDD encoder, Boolean encoder, then the symbol table.
  BaseEnc_remove_layer(BASE_ENC(enc), ABSTRACTION_BDD_LAYER);
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bool_enc(concrete)), ABSTRACTION_BDD_LAYER);
  SymbTable_remove_layer(st, layer);
  if (port_failed != 0) ErrorMgr_tessel_exit(errors, 1);
  return abstraction_bddfsm_taking_bdds(abstract, ainit, atrans);
}
