// The framework started as the tool starts it (every core package, the
// decision-diagram manager included), with the output and error streams
// captured, for the tests of the decision-diagram layer and the constant
// operators.
#pragma once

#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/VarsHandler.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/compile/ExprMgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class DdEnvTest : public ::testing::Test {
protected:
  DdEnvTest() {
    TesselCore_init_data();
    env = TesselEnv_create();
    TesselCore_init(env, nullptr, 0);
    StreamMgr_ptr sm = streams();
    out = open_memstream(&out_buf, &out_len);
    err = open_memstream(&err_buf, &err_len);
    StreamMgr_set_output_stream(sm, out);
    StreamMgr_set_error_stream(sm, err);
    opts = OptsHandler_get_instance(env);
    nodes = TesselEnv_nodes(env);
    exprs = TesselEnv_exprs(env);
    errors = TesselEnv_errors(env);
    dd = DDMgr_get_instance(env);
  }
  ~DdEnvTest() override {
    StreamMgr_ptr sm = streams();
    std::fclose(StreamMgr_reset_output_stream(sm));
    std::fclose(StreamMgr_reset_error_stream(sm));
    std::free(out_buf);
    std::free(err_buf);
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    TesselCore_free_data();
  }

  StreamMgr_ptr streams() { return TesselEnv_streams(env); }
  // What the output (error) stream received since the last call.
  std::string output() { return fresh(out, out_buf, out_len, out_seen); }
  std::string errors_text() { return fresh(err, err_buf, err_len, err_seen); }

  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr T() { return ExprMgr_true(exprs); }
  node_ptr F() { return ExprMgr_false(exprs); }

  // Runs the body under a recovery point: 0 when it ended, 2 when an error
  // of the framework ended it.
  template <typename Body> int protect(Body&& body) { return ErrorMgr_protect(errors, body); }

  TesselEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  NodeMgr_ptr nodes = nullptr;
  ExprMgr_ptr exprs = nullptr;
  ErrorMgr_ptr errors = nullptr;
  DDMgr_ptr dd = nullptr;

private:
  static std::string fresh(FILE* f, char*& buf, std::size_t& len, std::size_t& seen) {
    std::fflush(f);
    std::string all(buf, len);
    std::string r = all.substr(seen);
    seen = all.size();
    return r;
  }
  FILE* out = nullptr;
  FILE* err = nullptr;
  char* out_buf = nullptr;
  char* err_buf = nullptr;
  std::size_t out_len = 0;
  std::size_t err_len = 0;
  std::size_t out_seen = 0;
  std::size_t err_seen = 0;
};
