// The SMT encoding test environment with the SMT BMC package started, a
// model read and its scalar machine built, encoders made as each SMT BMC
// check makes its own, and helpers that time expressions and take
// conjunctions apart.
#pragma once

#include "qrx_enc_fixture.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"

#include <set>
#include <string>
#include <vector>

class QrxBmcTest : public QrxEncTest {
public:
  void SetUp() override {
    QrxEncTest::SetUp();
    qrx_bmc_init(env);
  }
  void TearDown() override {
    qrx_bmc_quit(env);
    QrxEncTest::TearDown();
  }
  // Loads the model and builds its scalar machine.
  void model(const std::string& text, bool finite = false) {
    load(text, finite);
    if (!finite) {
      ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << printed();
    }
    ASSERT_NE(fsm(), nullptr);
  }
  SexpFsm_ptr fsm() { return TesselEnv_sexp_fsm(env); }
  QrxEnc_ptr bmc_enc() {
    QrxEnc_ptr e = qrx_bmc_new_encoder(bdd());
    encoders.push_back(e);
    return e;
  }
  BoolEncClient_ptr client() { return BOOL_ENC_CLIENT(bmc_enc()); }
  node_ptr at(node_ptr e, int t) { return ExprMgr_attime(em(), e, t, st()); }
  // The printed operands of a conjunction tree.
  std::set<std::string> conjuncts(node_ptr e) {
    std::set<std::string> out;
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (node_get_type(n) == AND) {
        todo.push_back(car(n));
        todo.push_back(cdr(n));
      } else {
        out.insert(print(n));
      }
    }
    return out;
  }
  node_ptr mask(const char* v) {
    return BoolEnc_get_var_mask(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd())), var(v));
  }
};
