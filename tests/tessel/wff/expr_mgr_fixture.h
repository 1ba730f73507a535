// The printers fixture with the symbol-table package and an expression
// manager, plus builders of declared names, for the tests of the expression
// manager, the flattening entry points and the formula dependencies.
#pragma once

#include "../node/printers_fixture.h"
#include "../utils/streams_fixture.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/compile/ExprMgr.h"

class ExprMgrTest : public PrintersTest {
protected:
  ExprMgrTest() {
    SymbTablePkg_init(env);
    st = SymbTablePkg_get_symb_table(env);
    em = ExprMgr_create(env);
    TesselEnv_set_value(env, ENV_EXPR_MANAGER, em);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    T = ExprMgr_true(em);
    F = ExprMgr_false(em);
  }
  ~ExprMgrTest() override {
    TesselEnv_remove_value(env, ENV_EXPR_MANAGER);
    ExprMgr_destroy(em);
    SymbTablePkg_quit(env);
  }

  // The qualified top-level name of an identifier.
  node_ptr name(const char* s) { return n(DOT, Nil, atom(s)); }
  node_ptr bool_var(const char* s) {
    node_ptr v = name(s);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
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
  node_ptr input_var(const char* s) {
    node_ptr v = name(s);
    SymbLayer_declare_input_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    return v;
  }
  node_ptr frozen_var(const char* s) {
    node_ptr v = name(s);
    SymbLayer_declare_frozen_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    return v;
  }
  node_ptr constant(const char* s) {
    node_ptr c = name(s);
    SymbLayer_declare_constant(layer, c);
    return c;
  }
  node_ptr define(const char* s, node_ptr body) {
    node_ptr d = name(s);
    SymbLayer_declare_define(layer, d, Nil, body);
    return d;
  }
  node_ptr uword(std::uint64_t v, int width) {
    return n(NUMBER_UNSIGNED_WORD,
             reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, v, width)));
  }

  // Runs the body under a recovery point with the error stream captured;
  // returns the region's result (0, or 2 after a fatal error).
  template <typename Body> int guarded(std::string& err, Body&& body) {
    test_streams::Sink sink;
    auto* streams = static_cast<StreamMgr_ptr>(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, sink.file);
    const int r = ErrorMgr_protect(errmgr, body);
    StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, stderr);
    err = sink.text;
    return r;
  }

  SymbTable_ptr st;
  SymbLayer_ptr layer;
  ExprMgr_ptr em;
  node_ptr T;
  node_ptr F;
};
