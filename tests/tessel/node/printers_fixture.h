// The node fixture with word numbers and builders of expression trees, for
// the tests of the environment's printers and normaliser.
#pragma once

#include "node_fixture.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <cstdlib>
#include <string>

class PrintersTest : public NodeEnvTest {
protected:
  PrintersTest() {
    WordNumber_init(env);
    words = WORD_NUMBER_MGR(TesselEnv_get_value(env, WORD_NUMBER_MGR_KEY));
  }
  ~PrintersTest() override { WordNumber_quit(env); }

  // A shared node.
  node_ptr n(int type, node_ptr l = Nil, node_ptr r = Nil) {
    return NodeMgr_find_node(nodemgr, type, l, r);
  }
  // A fresh, unshared node.
  node_ptr fresh(int type, node_ptr l = Nil, node_ptr r = Nil) {
    return NodeMgr_new_node(nodemgr, type, l, r);
  }
  node_ptr num(int v) { return n(NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr sword(std::int64_t v, int width) {
    auto* w = WordNumberMgr_signed_integer_to_word_number(words, v, width);
    return n(NUMBER_SIGNED_WORD, reinterpret_cast<node_ptr>(w), Nil);
  }

  // The text of a node through the environment's printer under the key.
  std::string print(const char* key, node_ptr e, int ofs = 0) {
    char* s = sprint_node_indent_at(MASTER_PRINTER(TesselEnv_get_value(env, key)), e, ofs);
    std::string r = s == nullptr ? "<null>" : s;
    std::free(s);
    return r;
  }
  std::string wff(node_ptr e) { return print(ENV_WFF_PRINTER, e); }
  std::string iwff(node_ptr e, int ofs = 0) { return print(ENV_IWFF_PRINTER, e, ofs); }
  std::string sexp(node_ptr e) { return print(ENV_SEXP_PRINTER, e); }

  WordNumberMgr_ptr words;
};
