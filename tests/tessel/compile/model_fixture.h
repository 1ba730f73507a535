// The framework started as the tool starts it, with a model read from text
// and flattened into the environment's flat hierarchy: for the tests of what
// stands on a flattened model (machines, tableaux).
#pragma once

#include "../dd/dd_fixture.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

class ModelTest : public DdEnvTest {
protected:
  // Reads and flattens the model; false (with the error text reported as a
  // test failure) when either step fails.
  bool read_model(const std::string& model) {
    char path[] = "/tmp/wardex_modelXXXXXX";
    const int fd = mkstemp(path);
    const bool written =
        write(fd, model.data(), model.size()) == static_cast<ssize_t>(model.size());
    close(fd);
    const int read = written ? Parser_ReadSMVFromFile(env, path) : 1;
    unlink(path);
    if (read != 0) {
      ADD_FAILURE() << "reading the model: " << errors_text();
      return false;
    }
    if (protect([&] { CompileFlatten_flatten_smv(env, false); }) != 0) {
      ADD_FAILURE() << "flattening the model: " << errors_text();
      return false;
    }
    st = TesselEnv_symb_table(env);
    fh = FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    return true;
  }

  node_ptr atom(const std::string& s) {
    return NodeMgr_find_node(
        nodes, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), s.c_str())), Nil);
  }
  // The flattened top-level name of an identifier.
  node_ptr name(const std::string& s) { return NodeMgr_find_node(nodes, DOT, Nil, atom(s)); }
  node_ptr op(int type, node_ptr a, node_ptr b = Nil) {
    return NodeMgr_find_node(nodes, type, a, b);
  }
  // A flattened expression (next() allowed) from its text.
  node_ptr expr(const char* text) {
    node_ptr r = Nil;
    EXPECT_EQ(0, protect([&] {
                EXPECT_EQ(0, Parser_ReadNextExprFromString(env, text, &r));
                r = Compile_FlattenSexp(st, cdr(car(r)), Nil);
              }))
        << text << errors_text();
    return r;
  }
  // An expression in the model language's concrete syntax.
  std::string print(node_ptr n) {
    char* s = sprint_node(TesselEnv_wff_printer(env), n);
    std::string r = s;
    std::free(s);
    return r;
  }

  // The names of the list, one printed per line.
  std::string print_lines(NodeList_ptr names) {
    std::string r;
    for (ListIter_ptr it = NodeList_get_first_iter(names); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      r += print(NodeList_get_elem_at(names, it)) + "\n";
    return r;
  }

  SymbTable_ptr st = nullptr;
  FlatHierarchy_ptr fh = nullptr;
};
