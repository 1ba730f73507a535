// Fuzz target of the translation of SEREs into automata: the input (up to
// its first NUL byte) is read as the SERE of "sequence {input}" over a model
// of four Boolean variables a, b, c, d, and translated, with the reduction of
// compounds on and off by turns. A SERE that is not well typed is not
// translated, as no caller translates one. The model and the automata manager are made
// once and kept across runs.
#include "fuzz_support.h"

#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomatonSere.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cmd/cmd.h"

#include <vector>

namespace {

AutomataManager_ptr manager() {
  static AutomataManager_ptr m = [] {
    TesselEnv_ptr env = fuzz::env();
    const char model[] = "MODULE main\nVAR a : boolean; b : boolean; c : boolean; d : boolean;\n";
    const std::string read =
        "read_model -i " +
        fuzz::write_file("sere.smv", reinterpret_cast<const uint8_t*>(model), sizeof model - 1);
    fuzz::guarded([&] {
      Cmd_CommandExecute(env, read.c_str());
      Cmd_CommandExecute(env, "flatten_hierarchy");
      Cmd_CommandExecute(env, "encode_variables");
    });
    return AutomataManager_create(env);
  }();
  return m;
}

// The SERE with its identifiers made model names, walked with an explicit
// stack: the reader's trees can be deep.
node_ptr model_names(NodeMgr_ptr nodes, node_ptr root) {
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  std::vector<node_ptr> done;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    node_ptr n = f.n;
    if (n == Nil || psl_node_is_leaf(n) || node_get_type(n) == ATOM) {
      done.push_back(n != Nil && node_get_type(n) == ATOM ? NodeMgr_find_node(nodes, DOT, Nil, n)
                                                          : n);
    } else if (!f.expanded) {
      stack.push_back({n, true});
      stack.push_back({cdr(n), false});
      stack.push_back({car(n), false});
    } else {
      node_ptr right = done.back();
      done.pop_back();
      node_ptr left = done.back();
      done.pop_back();
      done.push_back(NodeMgr_find_node(nodes, node_get_type(n), left, right));
    }
  }
  return done.back();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  AutomataManager_ptr m = manager();
  static bool reduce = false;
  reduce = !reduce;
  const std::string whole = "sequence {" + fuzz::text(data, size) + "}";
  const char* words[] = {whole.c_str()};
  fuzz::guarded([&] {
    node_ptr tree = Nil;
    if (Parser_read_psl_from_string(env, 1, words, &tree) != 0 || tree == Nil) return;
    // Callers translate SEREs of properties, which are type checked first.
    node_ptr sere = model_names(TesselEnv_nodes(env), tree);
    TypeChecker_ptr checker = SymbTable_get_type_checker(TesselEnv_symb_table(env));
    if (!TypeChecker_is_specification_wellformed(
            checker, NodeMgr_find_node(TesselEnv_nodes(env), PSLSPEC, sere, Nil)))
      return;
    AutomataManager_set_minimize_automaton(m, reduce);
    Automaton_ptr a = Automaton_create_from_sere(m, sere);
    Automaton_destroy(a);
  });
  return 0;
}
