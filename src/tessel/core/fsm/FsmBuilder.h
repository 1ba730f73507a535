// The machine builder of the environment ("+1_fsm_builder"): it makes the
// model's machines, the scalar and Boolean expression machines of a flat
// hierarchy restricted to a set of variables (the whole model, or the cone
// of influence of a property), and the BDD machine of an expression machine,
// clustering its transition relation on the way.
//
//   FsmBuilder_ptr b = TesselEnv_fsm_builder(env);
//   SexpFsm_ptr s = FsmBuilder_create_scalar_sexp_fsm(b, fh, FlatHierarchy_get_vars(fh));
//   BddFsm_ptr m = FsmBuilder_create_bdd_fsm(b, enc, s, TRANS_TYPE_IWLS95CP);
//   BddFsm_destroy(m);
//   SexpFsm_destroy(s);
//
// Every machine returned is a new one, owned by the caller; the arguments
// stay the caller's. Variables of infinite precision, word or integer arrays
// and declared functions are refused through the error manager before any
// machine or BDD is built.
#pragma once

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/trans/bdd/ClusterList.h"
#include "tessel/core/utils/object.h"

class FsmBuilder : public EnvObject {
public:
  explicit FsmBuilder(TesselEnv_ptr env) : EnvObject(env) {}
  FsmBuilder(const FsmBuilder&) = delete;
  FsmBuilder& operator=(const FsmBuilder&) = delete;

  void finalize(void* arg) override;
};
typedef FsmBuilder* FsmBuilder_ptr;

#define FSM_BUILDER(x) (static_cast<FsmBuilder_ptr>(x))

FsmBuilder_ptr FsmBuilder_create(TesselEnv_ptr env);
void FsmBuilder_destroy(FsmBuilder_ptr self);

// The machines hold the constant constraints and the constraints and
// assignments of their own variables only. Both first have the hierarchy
// compute its per-variable constraints (which changes the hierarchy).
SexpFsm_ptr FsmBuilder_create_scalar_sexp_fsm(FsmBuilder_ptr self, FlatHierarchy_ptr hierarchy,
                                              Set_t vars);
BoolSexpFsm_ptr FsmBuilder_create_boolean_sexp_fsm(FsmBuilder_ptr self, FlatHierarchy_ptr hierarchy,
                                                   Set_t vars, BddEnc_ptr enc,
                                                   SymbLayer_ptr det_layer);

// The BDD machine of the expression machine over the encoder's current-state,
// input and next-state variables, its relation partitioned by method. The
// layers of the machine's variables are committed to the encoder first when
// they are not there yet. The relation's clusters follow the order of the
// distinct conjunct BDDs of TRANS; the machine's justice list holds the
// JUSTICE conditions in reverse order.
BddFsm_ptr FsmBuilder_create_bdd_fsm(FsmBuilder_ptr self, BddEnc_ptr enc, SexpFsm_ptr sexp_fsm,
                                     TransType method);
// The same over the cubes of the machine's own variables: those of the
// expression machine and those its init, invariants, input constraint,
// relation and fairness conditions read (not every variable of the
// encoder): the machine of a monitor among many others.
BddFsm_ptr FsmBuilder_create_bdd_fsm_of_own_vars(FsmBuilder_ptr self, BddEnc_ptr enc,
                                                 SexpFsm_ptr sexp_fsm, TransType method);
// The same with the three cubes given.
BddFsm_ptr FsmBuilder_create_bdd_fsm_of_vars(FsmBuilder_ptr self, SexpFsm_ptr sexp_fsm,
                                             TransType method, BddEnc_ptr enc, bdd_ptr state_cube,
                                             bdd_ptr input_cube, bdd_ptr next_state_cube);

// A new list with one cluster per distinct conjunct BDD of the expression,
// in the order the conjuncts are first met (one cluster TRUE when there is
// none); the caller owns it.
ClusterList_ptr FsmBuilder_clusterize_expr(FsmBuilder_ptr self, BddEnc_ptr enc, node_ptr expr);
