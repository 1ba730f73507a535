// The BDD machine of the model flattened into an environment, made by hand
// as the machine builder makes it (its tests compare the two): the model
// layer committed to a Boolean and a BDD encoder, the scalar machine's
// sections evaluated into BDDs, the transition relation clustered from the
// top-level conjuncts of TRANS. Shared by the machine tests and benchmarks.
//
//   test_support::ModelMachine m(env, TRANS_TYPE_IWLS95CP);
//   bdd_ptr r = BddFsm_get_reachable_states(m.fsm);
#pragma once

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/trans/bdd/Cluster.h"
#include "tessel/core/trans/bdd/ClusterOptions.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace test_support {

class ModelMachine {
public:
  ModelMachine(TesselEnv_ptr env, TransType method) {
    SymbTable_ptr st = TesselEnv_symb_table(env);
    FlatHierarchy_ptr fh = FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    benc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    dd = BddEnc_get_dd_manager(enc);

    SexpFsm_ptr sexp = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
    init = eval(SexpFsm_get_init(sexp));
    invar = eval(SexpFsm_get_invar(sexp));
    input = eval(SexpFsm_get_input(sexp));
    trans = bdd_true(dd);
    ClusterList_ptr conjuncts = ClusterList_create(dd);
    for (node_ptr c : top_conjuncts(SexpFsm_get_trans(sexp))) {
      bdd_ptr r = eval(c);
      bdd_and_accumulate(dd, &trans, r);
      Cluster_ptr cl = Cluster_create(dd);
      Cluster_set_trans(cl, dd, r);
      ClusterList_append_cluster(conjuncts, cl);
      bdd_free(dd, r);
    }
    JusticeList_ptr justice = JusticeList_create(dd);
    for (node_ptr l = SexpFsm_get_justice(sexp); l != Nil; l = cdr(l)) {
      bdd_ptr p = eval(car(l));
      JusticeList_append_p(justice, p);
      bdd_free(dd, p);
    }
    CompassionList_ptr compassion = CompassionList_create(dd);
    for (node_ptr l = SexpFsm_get_compassion(sexp); l != Nil; l = cdr(l)) {
      bdd_ptr p = eval(car(car(l))), q = eval(cdr(car(l)));
      CompassionList_append_p_q(compassion, p, q);
      bdd_free(dd, p);
      bdd_free(dd, q);
    }
    SexpFsm_destroy(sexp);

    bdd_ptr s = BddEnc_get_state_vars_cube(enc);
    bdd_ptr i = BddEnc_get_input_vars_cube(enc);
    bdd_ptr n = BddEnc_get_next_state_vars_cube(enc);
    ClusterOptions_ptr o = ClusterOptions_create(TesselEnv_options(env));
    BddTrans_ptr t = BddTrans_create(dd, conjuncts, s, i, n, method, o);
    ClusterOptions_destroy(o);
    ClusterList_destroy(conjuncts);
    for (bdd_ptr b : {s, i, n})
      bdd_free(dd, b);
    fsm = BddFsm_create(enc, init, invar, input, t, justice, compassion);
  }
  ~ModelMachine() {
    BddFsm_destroy(fsm);
    for (bdd_ptr b : {init, invar, input, trans})
      bdd_free(dd, b);
    BddEnc_destroy(enc);
    BoolEnc_destroy(benc);
  }
  ModelMachine(const ModelMachine&) = delete;
  ModelMachine& operator=(const ModelMachine&) = delete;

  bdd_ptr eval(node_ptr e) { return e == Nil ? bdd_true(dd) : BddEnc_expr_to_bdd(enc, e, Nil); }

  // The top-level conjuncts of an expression, left to right.
  static std::vector<node_ptr> top_conjuncts(node_ptr e) {
    std::vector<node_ptr> out, todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil) continue;
      if (node_get_type(n) == AND) {
        todo.push_back(cdr(n));
        todo.push_back(car(n));
      } else {
        out.push_back(n);
      }
    }
    return out;
  }

  BoolEnc_ptr benc = nullptr;
  BddEnc_ptr enc = nullptr;
  DDMgr_ptr dd = nullptr;
  BddFsm_ptr fsm = nullptr;
  // The machine's sections, and TRANS as one BDD, for explicit checks.
  bdd_ptr init = nullptr, invar = nullptr, input = nullptr, trans = nullptr;
};

} // namespace test_support
