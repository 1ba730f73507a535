// A fresh environment with the packages the node package stands on (unique
// strings, streams, logger, options, error manager) and the node package
// itself, torn down in the reverse order.
#pragma once

#include "support/tessel_startup.h"
#include "tessel/core/node/printers/PrinterBase.h"
#include "tessel/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

class NodeEnvTest : public ::testing::Test {
protected:
  NodeEnvTest() : env(startup.env) {
    nodemgr = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
    errmgr = ERROR_MGR(TesselEnv_get_value(env, ENV_ERROR_MANAGER));
    strings = static_cast<UStringMgr_ptr>(TesselEnv_get_value(env, USTRING_MGR_KEY));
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

  test_support::TesselStartup startup; // first in, last out
  TesselEnv_ptr env;
  NodeMgr_ptr nodemgr;
  ErrorMgr_ptr errmgr;
  UStringMgr_ptr strings;
};

// Prints an ATOM as its text.
class AtomPrinter : public PrinterBase {
public:
  explicit AtomPrinter(TesselEnv_ptr env) : PrinterBase(env, "Atoms", ATOM, 1, false) {}
  int print_node(node_ptr n, int) override {
    return printer_base_print_string(
        this, UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))));
  }
};
