// The tool's start-up with the extended commands, and a model given as
// text read and built into its SMT model by "go_qrx" in the shell; helpers
// that reach the global SMT encoding and the properties of the model.
#pragma once

#include "../compile/caldra_env_fixture.h"

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/shell/cmd/cmd.h"

#include <string>

class QrxModelTest : public CaldraEnvTest {
protected:
  QrxModelTest() { extended_commands = true; }

  // Reads the model and runs go_qrx; the commands' status.
  int go_qrx(const std::string& model) { return run(model, "go_qrx"); }
  void model(const std::string& text) { ASSERT_EQ(go_qrx(text), 0) << printed(); }

  QrxEnc_ptr enc() { return Qrx_get_qrx_encoding(env); }
  BddEnc_ptr bdd() { return QrxEnc_get_bdd_enc(enc()); }
  ExprMgr_ptr em() { return TesselEnv_exprs(env); }
  PropDbAccessor_ptr props() { return TesselEnv_prop_db(env); }
  Prop_ptr prop(int i) { return PropDbAccessor_get_prop_at_index(props(), i); }
};
