// A model read from text and built up to its BE machine (Boolean encoder,
// BDD encoder, Boolean machine, BE encoder and machine), with a SAT check of
// circuits, for the tests of bounded model checking.
#pragma once

#include "../compile/model_fixture.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/sat/sat.h"

// Holds the chain of encoders and machines a test needs. build() fills the pointers in order of
// dependence and the destructor releases them; until build() succeeds they stay null.
class BeModelTest : public ModelTest {
protected:
  // Returns false before creating anything if the text can't be read. Use it once per test, since
  // a second call would overwrite the pointers.
  bool build(const char* text) {
    if (!read_model(text)) return false;
    benc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    det = SymbTable_create_layer(st, "det", SYMB_LAYER_POS_BOTTOM);
    FlatHierarchy_calculate_vars_constraints(fh);
    scalar = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
    bfsm = BoolSexpFsm_create_from_scalar_fsm(scalar, enc, det);
    // The determinization layer can be committed only now, because creating the Boolean machine
    // above is what fills it. The BE encoder then needs both layers before its machine is built.
    BaseEnc_commit_layer(BASE_ENC(benc), "det");
    BaseEnc_commit_layer(BASE_ENC(enc), "det");
    be_enc = BeEnc_create(st, benc);
    BaseEnc_commit_layer(BASE_ENC(be_enc), "model");
    BaseEnc_commit_layer(BASE_ENC(be_enc), "det");
    fsm = BeFsm_create_from_sexp_fsm(be_enc, bfsm);
    be = BeEnc_get_be_manager(be_enc);
    return true;
  }
  // Machines go before encoders, and the Boolean encoder goes last because the other two were
  // built on it. be belongs to be_enc and is not released here.
  ~BeModelTest() override {
    if (fsm != nullptr) BeFsm_destroy(fsm);
    if (bfsm != nullptr) BoolSexpFsm_destroy(bfsm);
    if (scalar != nullptr) SexpFsm_destroy(scalar);
    if (be_enc != nullptr) BeEnc_destroy(be_enc);
    if (enc != nullptr) BddEnc_destroy(enc);
    if (benc != nullptr) BoolEnc_destroy(benc);
  }

  // Uses a new solver for each call, so no clauses carry over. An outcome other than SAT or UNSAT
  // fails the test and returns false.
  bool sat(be_ptr f) {
    SatSolver_ptr s = Sat_CreateNonIncSolver(env, "MiniSat");
    Bmc_Utils_add_be_into_non_inc_solver_positively(s, f, be_enc, RBC_TSEITIN_CONVERSION);
    SatSolverResult r = SatSolver_solve_all_groups(s);
    SatSolver_destroy(s);
    EXPECT_TRUE(r == SAT_RESULT_SAT || r == SAT_RESULT_UNSAT);
    return r == SAT_RESULT_SAT;
  }

  BoolEnc_ptr benc = nullptr;
  BddEnc_ptr enc = nullptr;
  SymbLayer_ptr det = nullptr;
  SexpFsm_ptr scalar = nullptr;
  BoolSexpFsm_ptr bfsm = nullptr;
  BeEnc_ptr be_enc = nullptr;
  BeFsm_ptr fsm = nullptr;
  Be_Manager_ptr be = nullptr;
};
