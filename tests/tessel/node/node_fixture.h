// A fresh environment with the packages the node package stands on (unique
// strings, streams, logger, options, error manager) and the node package
// itself, torn down in the reverse order.
#pragma once

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

class NodeEnvTest : public ::testing::Test {
protected:
  NodeEnvTest() {
    env = TesselEnv_create();
    init_string(env);
    Stream_init(env);
    Logger_init(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    nodemgr = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
    errmgr = ERROR_MGR(TesselEnv_get_value(env, ENV_ERROR_MANAGER));
    strings = static_cast<UStringMgr_ptr>(TesselEnv_get_value(env, USTRING_MGR_KEY));
  }
  ~NodeEnvTest() override {
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    Logger_quit(env);
    Stream_quit(env);
    quit_string(env);
    TesselEnv_destroy(env);
  }

  // The shared ATOM node of a name.
  node_ptr atom(const char* name) {
    return NodeMgr_find_node(nodemgr, ATOM, NODE_PTR(UStringMgr_find_string(strings, name)), Nil);
  }
  // A new cons list of the given elements, in order.
  node_ptr list(std::initializer_list<node_ptr> elems) {
    node_ptr l = Nil;
    for (auto it = elems.end(); it != elems.begin();)
      l = NodeMgr_cons(nodemgr, *--it, l);
    return l;
  }
  static std::vector<node_ptr> elements(node_ptr l) {
    std::vector<node_ptr> v;
    for (; l != Nil; l = cdr(l))
      v.push_back(car(l));
    return v;
  }

  TesselEnv_ptr env;
  NodeMgr_ptr nodemgr;
  ErrorMgr_ptr errmgr;
  UStringMgr_ptr strings;
};
