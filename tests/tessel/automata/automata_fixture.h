// A model of three Boolean variables a, b, c encoded by the environment's
// Boolean and BDD encoders, an automata manager over them, and helpers to
// make labels and read what automata print.
#pragma once

#include "../compile/model_fixture.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/automata_label_creator.h"
#include "tessel/core/automata/labels/AutomataBddLabel.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"

#include <cstdio>
#include <cstdlib>
#include <string>

class AutomataTest : public ModelTest {
protected:
  AutomataTest() {
    EXPECT_TRUE(read_model("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"));
    Enc_init_bool_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), "model");
    Enc_init_bdd_encoding(env, nullptr);
    enc = TesselEnv_bdd_enc(env);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    mgr = AutomataManager_create(env);
  }
  ~AutomataTest() override { AutomataManager_destroy(mgr); }

  AutomataLabel_ptr label(const char* text) {
    return automata_create_label_from_expr(AUTOMATA_LABEL_BDD, enc, expr(text));
  }
  bdd_ptr bdd_of(const char* text) { return BddEnc_expr_to_bdd(enc, expr(text), Nil); }

  // What a printer writes to a file.
  template <typename Print> std::string printed(Print&& p) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    p(f);
    std::fclose(f);
    std::string r(buf, len);
    std::free(buf);
    return r;
  }

  // In a death test's child: the framework's errors written where the test
  // reads them.
  void errors_to_stderr() { StreamMgr_set_error_stream(streams(), stderr); }

  BddEnc_ptr enc = nullptr;
  AutomataManager_ptr mgr = nullptr;
};
