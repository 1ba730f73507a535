// The framework started as the tool starts it (the BMC test environment),
// the options of the SMT encoding registered, and a model given as text
// read and encoded (a finite model through the whole pipeline, "go"; any
// model through flattening and variable encoding), with helpers that parse
// expressions over it and make SMT encoders over its BDD encoding.
#pragma once

#include "tessel/bmc/bmc_env_fixture.h"

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <cstdlib>
#include <string>
#include <vector>

class QrxEncTest : public BmcEnvTest<> {
public:
  using BmcEnvTest<>::env;
  using BmcEnvTest<>::printed;

  void SetUp() override {
    BmcEnvTest<>::SetUp();
    Quorix_init_opt(env);
    qrx_enc_reset_det_layers_counter(env);
  }
  void TearDown() override {
    for (QrxEnc_ptr e : encoders)
      QrxEnc_destroy(e);
    Qrx_quit_encodings(env);
    BmcEnvTest<>::TearDown();
  }

  // Reads the model and encodes it; with `finite`, the whole pipeline runs.
  void load(const std::string& text, bool finite = false) {
    char path[] = "/tmp/wardex_qrxencXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    const std::string cmd = std::string("read_model -i ") + path +
                            (finite ? "; go" : "; flatten_hierarchy; encode_variables");
    const int r = Cmd_CommandExecute(env, cmd.c_str());
    unlink(path);
    ASSERT_EQ(r, 0) << printed();
  }

  BddEnc_ptr bdd() { return static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)); }
  SymbTable_ptr st() { return TesselEnv_symb_table(env); }
  ExprMgr_ptr em() { return TesselEnv_exprs(env); }
  NodeMgr_ptr nm() { return TesselEnv_nodes(env); }

  // An encoder over the model layer (destroyed with the test).
  QrxEnc_ptr make(bool frozen_opt = true) {
    QrxEnc_ptr e = QrxEnc_create(bdd(), frozen_opt);
    BaseEnc_commit_layer(BASE_ENC(e), "model");
    encoders.push_back(e);
    return e;
  }

  // A new list of the state, frozen and input variables of the model layer.
  NodeList_ptr model_vars() {
    SymbLayer_ptr layer = SymbTable_get_layer(st(), "model");
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, STT_VAR);
    return SymbLayer_iter_to_list(layer, iter);
  }

  // A flattened, type-checked expression (next() allowed).
  node_ptr expr(const std::string& text) {
    node_ptr e = Compile_compile_nextwff_from_string(env, st(), text.c_str());
    EXPECT_NE(e, nullptr) << text << "\n" << printed();
    if (e != Nil && (node_get_type(e) == NEXTWFF || node_get_type(e) == SIMPWFF)) e = car(e);
    return e == Nil ? Nil : Compile_FlattenSexp(st(), e, Nil);
  }
  node_ptr var(const char* name) { return expr(name); }

  std::string print(node_ptr e) {
    char* s = sprint_node(TesselEnv_wff_printer(env), e);
    std::string r = s == nullptr ? "" : s;
    std::free(s);
    return r;
  }

  // Runs body under a recovery point: true when an error unwound to it.
  template <typename Body> bool fails(Body&& body) {
    return ErrorMgr_protect(TesselEnv_errors(env), body) != 0;
  }

  std::vector<QrxEnc_ptr> encoders;
};
