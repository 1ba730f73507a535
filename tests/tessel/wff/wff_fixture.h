// The expression-manager fixture with the formula package started in place
// of its own manager: the environment's expression manager, master logic
// recogniser and rewriter list come from WffPkg_init.
#pragma once

#include "expr_mgr_fixture.h"

#include "tessel/core/wff/lr/MasterLogicRecognizer.h"
#include "tessel/core/wff/wff.h"

class WffTest : public ExprMgrTest {
protected:
  WffTest() {
    TesselEnv_remove_value(env, ENV_EXPR_MANAGER);
    ExprMgr_destroy(em);
    WffPkg_init(env);
    em = EXPR_MGR(TesselEnv_get_value(env, ENV_EXPR_MANAGER));
    lr = MASTER_LOGIC_RECOGNIZER(TesselEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
  }
  ~WffTest() override {
    WffPkg_quit(env);
    // The base fixture releases a manager of its own.
    em = ExprMgr_create(env);
    TesselEnv_set_value(env, ENV_EXPR_MANAGER, em);
  }

  node_ptr Gl(node_ptr f) { return n(OP_GLOBAL, f); }
  node_ptr Ev(node_ptr f) { return n(OP_FUTURE, f); }
  node_ptr Xn(node_ptr f) { return n(OP_NEXT, f); }
  node_ptr next(node_ptr f) { return n(NEXT, f); }
  node_ptr Not(node_ptr f) { return n(NOT, f); }
  node_ptr And(node_ptr a, node_ptr b) { return n(AND, a, b); }
  node_ptr Or(node_ptr a, node_ptr b) { return n(OR, a, b); }
  node_ptr Imp(node_ptr a, node_ptr b) { return n(IMPLIES, a, b); }
  node_ptr Iff(node_ptr a, node_ptr b) { return n(IFF, a, b); }
  node_ptr Eq(node_ptr a, node_ptr b) { return n(EQUAL, a, b); }

  MasterLogicRecognizer_ptr lr;
};
