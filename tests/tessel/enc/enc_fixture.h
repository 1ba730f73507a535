// The framework started as the tool starts it, with a layer "model" in the
// symbol table and builders of declared variables, for the encoder tests.
#pragma once

#include "../dd/dd_fixture.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Catches what the environment's logger writes while it lives.
class CapturedLog {
public:
  // Members are initialised in declaration order: buf_ and len_ get their null and zero before
  // open_memstream takes their addresses, and the logger is complete before it replaces the
  // environment's own, which is kept in theirs_.
  explicit CapturedLog(TesselEnv_ptr env)
      : env_(env), stream_(open_memstream(&buf_, &len_)), mine_(Logger_create(stream_)),
        theirs_(TesselEnv_set_or_replace_value(env, ENV_LOGGER, mine_)) {}
  ~CapturedLog() {
    // The former logger goes back first, so the environment never holds a destroyed one.
    TesselEnv_set_or_replace_value(env_, ENV_LOGGER, theirs_);
    Logger_destroy(mine_);
    std::free(buf_);
  }
  // A copy would restore the logger and free the buffer a second time.
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string text() {
    // A memory stream brings buf_ and len_ up to date only when flushed or closed. Nothing is
    // cleared, so each call returns the whole text since construction.
    std::fflush(stream_);
    return std::string(buf_, len_);
  }

private:
  TesselEnv_ptr env_;
  char* buf_ = nullptr;
  std::size_t len_ = 0;
  FILE* stream_;
  Logger_ptr mine_;
  void* theirs_;
};

class EncLayerTest : public DdEnvTest {
protected:
  EncLayerTest() {
    // Done in the constructor so that derived constructors can already declare variables in the
    // layer.
    st = TesselEnv_symb_table(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  }

  node_ptr atom(const char* s) {
    return NodeMgr_find_node(nodes, ATOM,
                             NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), s)), Nil);
  }
  // Equal names give the same node, which lets tests compare names by pointer.
  node_ptr name(const char* s) { return NodeMgr_find_node(nodes, DOT, Nil, atom(s)); }
  node_ptr enum_var(const char* s, const std::vector<const char*>& values) {
    node_ptr l = Nil;
    // Cons puts its element in front, so walking backwards keeps the given order: {a, b, c}
    // becomes the list a, b, c.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
      l = NodeMgr_cons(nodes, atom(*it), l);
    node_ptr v = name(s);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_ENUM, l));
    return v;
  }
  node_ptr word_var(const char* s, int width, bool is_signed = false) {
    node_ptr v = name(s);
    SymbLayer_declare_state_var(
        layer, v,
        SymbType_create(env, is_signed ? SYMB_TYPE_SIGNED_WORD : SYMB_TYPE_UNSIGNED_WORD,
                        num(width)));
    return v;
  }
  node_ptr bit(node_ptr v, int i) { return NodeMgr_find_node(nodes, BIT, v, NODE_FROM_INT(i)); }

  node_ptr bool_var(const char* s) {
    node_ptr v = name(s);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    return v;
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
};
