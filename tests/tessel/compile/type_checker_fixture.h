// The node environment with the symbol-table package started, its type
// checker, a layer "model" holding the variables every type-checking test
// uses (booleans b and c, integer i, 8-bit unsigned word w, enumeration e
// over the constants red and green), the error stream captured, and builders
// of names, expressions and printed types. The parser's line is 7 while a
// test runs, so messages name line 7; shared nodes made before (such as the
// atom red) keep the line of the test that first made them.
#pragma once

#include "../node/node_fixture.h"
#include "../utils/streams_fixture.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/utils/parser_lineno.h"
#include "libs/dd/util/util.h"

#include <string>

// The openings of type errors and warnings at the tests' line.
const std::string kHeader = "\nTYPE ERROR file stdin: line 7 : ";
const std::string kWarning = "\nTYPE WARNING file stdin: line 7 : ";

class TypeCheckerEnvTest : public NodeEnvTest {
protected:
  TypeCheckerEnvTest() {
    SymbTablePkg_init(env);
    streams = static_cast<StreamMgr_ptr>(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, sink.file);
    opts = OptsHandler_get_instance(env);
    st = SymbTablePkg_get_symb_table(env);
    tc = SymbTable_get_type_checker(st);
    wff = MASTER_PRINTER(TesselEnv_get_value(env, ENV_WFF_PRINTER));
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    declare("b", SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    declare("c", SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    declare("i", SymbType_create(env, SYMB_TYPE_INTEGER, Nil));
    declare("w", SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(8)));
    declare("e", SymbType_create(env, SYMB_TYPE_ENUM, list({atom("red"), atom("green")})));
    SymbLayer_declare_constant(layer, atom("red"));
    SymbLayer_declare_constant(layer, atom("green"));
    tessel_yylineno = 7;
  }
  ~TypeCheckerEnvTest() override {
    tessel_yylineno_reset();
    StreamMgr_reset_error_stream(streams);
    SymbTablePkg_quit(env);
  }

  void declare(node_ptr name, SymbType_ptr type) { SymbLayer_declare_state_var(layer, name, type); }
  void declare(const char* n, SymbType_ptr type) { declare(id(n), type); }
  node_ptr id(const char* n) { return NodeMgr_find_node(nodemgr, DOT, Nil, atom(n)); }
  node_ptr num(int v) { return NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr op(int type, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(nodemgr, type, l, r);
  }

  std::string type_name(SymbType_ptr t) {
    char* s = SymbType_sprint(t, wff);
    std::string r(s);
    FREE(s);
    return r;
  }
  // The printed type of the expression (memoised through the checker).
  std::string type_of(node_ptr e, node_ptr context = Nil) {
    return type_name(TypeChecker_get_expression_type(tc, e, context));
  }
  // Checks the expression (a statement or not) and returns what reached the
  // error stream.
  std::string errors_of(node_ptr e, bool* ok = nullptr) {
    sink.text.clear();
    bool r = TypeChecker_is_expression_wellformed(tc, e, Nil);
    if (ok != nullptr) *ok = r;
    return sink.text;
  }

  test_streams::Sink sink;
  StreamMgr_ptr streams;
  OptsHandler_ptr opts;
  SymbTable_ptr st;
  TypeChecker_ptr tc;
  MasterPrinter_ptr wff;
  SymbLayer_ptr layer;
};
