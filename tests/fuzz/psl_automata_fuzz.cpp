// Fuzz target of the PSL normal forms and automata: the input (up to its
// first NUL byte) is read as a PSL property over a model of four Boolean
// variables a, b, c, d; a property the reader takes is put in negation
// normal form, its SEREs are rewritten, and it is translated into a sugar
// automaton that is encoded over location variables. Every step either
// succeeds or ends in a located error. The model is read anew for every
// input, since the reset after each throws it away.
#include "fuzz_support.h"

#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cmd/cmd.h"

#include <memory>
#include <vector>

namespace {

// Reads the model and sets up the sugar package's memo tables, for every
// input: the reset after an input throws the model away, and the memo
// tables, keyed by nodes that the reset frees, must go before it.
void model(TesselEnv_ptr env) {
  const char text[] = "MODULE main\nVAR a : boolean; b : boolean; c : boolean; d : boolean;\n";
  fuzz::read_model("psl_automata.smv", text, "flatten_hierarchy");
  SugarTessel_Init(env);
}

// The outermost SEREs of the property, found with an explicit stack.
std::vector<node_ptr> seres(node_ptr root) {
  std::vector<node_ptr> out, work{root};
  while (!work.empty()) {
    node_ptr n = work.back();
    work.pop_back();
    if (n == Nil || psl_node_is_leaf(n) || psl_node_is_id(n)) continue;
    if (psl_node_is_sere(n)) {
      out.push_back(n);
      continue;
    }
    work.push_back(car(n));
    work.push_back(cdr(n));
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  model(env);
  const std::string property = fuzz::text(data, size);
  fuzz::guarded([&] {
    node_ptr tree = psl_get_formula_from_string(env, property.c_str());
    if (tree == Nil) return; // the reader's nodes are shared already
    node_ptr nnf = PslNNF(TesselEnv_nodes(env), tree);
    for (node_ptr s : seres(nnf))
      PSL_rewrite_sere(env, s);
    // Freed also when the encoding stops on an error (an undeclared name).
    std::unique_ptr<SugarAutomaton, void (*)(SugarAutomaton_ptr)> a{
        Sugar_TesselAutomatonGenerate(env, nnf), Sugar_AutomatonFree};
    Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMV(TesselEnv_symb_table(env), a.get(), 1);
    Sugar_Automaton_SMVFree(env, smv);
  });
  SugarTessel_Quit(env);
  fuzz::reset();
  return 0;
}
