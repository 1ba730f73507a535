// The extended checker started with its commands, a model read and built for
// the SMT engines (go_qrx), and helpers over the environment's abstraction
// manager and its abstract environment.
#pragma once

#include "caldra/compile/caldra_env_fixture.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/abstraction/utils/e2e/e2e.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>

class AbstractionTest : public CaldraEnvTest {
public:
  void SetUp() override {
    extended_commands = true;
    CaldraEnvTest::SetUp();
  }
  void build(const std::string& model) { ASSERT_EQ(run(model, "go_qrx"), 0) << printed(); }

  AbstractionMgr_ptr mgr() { return Abstraction_get_mgr(env); }
  TesselEnv_ptr abs() { return AbstractionMgr_get_abstract_environment(mgr()); }
  SymbTable_ptr abs_st() { return TesselEnv_symb_table(abs()); }
  DDMgr_ptr abs_dd() { return BddEnc_get_dd_manager(TesselEnv_bdd_enc(abs())); }
  BddFsm_ptr abs_fsm() { return TesselEnv_bdd_fsm(abs()); }
  // A name of the abstract environment.
  node_ptr aname(const char* name) { return abstraction_make_fresh_symbol(abs_st(), name); }
  // The flattened, normalised concrete expression of the text.
  node_ptr pred(const std::string& text) {
    return MasterNormalizer_normalize_node(TesselEnv_normalizer(env), flat(text));
  }
  // A concrete name (declared or not).
  node_ptr var_name(const char* name) { return abstraction_make_fresh_symbol(st(), name); }
  node_ptr var(const char* name) { return var_name(name); }
  // The printed type, in the environment's own printer.
  std::string print_type(TesselEnv_ptr e, SymbType_ptr t) {
    char* s = SymbType_sprint(t, TesselEnv_wff_printer(e));
    std::string r = s;
    std::free(s);
    return r;
  }
  AbsOpts opts() { return Abstraction_get_opts(TesselEnv_options(env)); }
  std::string abs_text(node_ptr e) { return print(TesselEnv_wff_printer(abs()), e); }
  // The abstract expression of a BDD of the abstract environment.
  std::string abs_bdd_text(bdd_ptr b) {
    return abs_text(BddEnc_bdd_to_expr(TesselEnv_bdd_enc(abs()), b));
  }
};
