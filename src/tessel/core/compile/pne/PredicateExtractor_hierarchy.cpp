// The predicate extractor over a whole flat model: the predicates of the
// INIT, INVAR, TRANS, INPUT, JUSTICE and COMPASSION sections and of every
// assignment to a variable of the default class's layers.
#include "tessel/core/compile/pne/PredicateExtractor.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"

#include <cstddef>
#include <vector>

namespace {

// How many variables ahead the pass starts loading a variable's entries.
constexpr std::size_t kLookAhead = 8;

} // namespace

void MasterCompilePredicateExtractor_compute_preds_from_hierarchy(
    MasterCompilePredicateExtractor_ptr self, FlatHierarchy_ptr fh) {
  MasterCompilePredicateExtractor_compute_preds(self, FlatHierarchy_get_init(fh));
  MasterCompilePredicateExtractor_compute_preds(self, FlatHierarchy_get_invar(fh));
  MasterCompilePredicateExtractor_compute_preds(self, FlatHierarchy_get_trans(fh));
  MasterCompilePredicateExtractor_compute_preds(self, FlatHierarchy_get_input(fh));
  MasterCompilePredicateExtractor_compute_preds(self, FlatHierarchy_get_justice(fh));
  MasterCompilePredicateExtractor_compute_preds(self, FlatHierarchy_get_compassion(fh));

  SymbTable_ptr st = self->support->st;
  auto* nodes = TesselEnv_nodes(self->environment);
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  for (int i = 0; layers != nullptr && i < array_n(layers); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, array_fetch(const char*, layers, i));
    if (layer == nullptr) continue;
    std::vector<node_ptr> vars;
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, STT_VAR) {
      vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
    for (std::size_t v = 0; v < vars.size(); ++v) {
      // The variable's entries and symbol a few variables ahead start
      // loading now: in a large model each is a wait for memory.
      if (v + kLookAhead < vars.size()) {
        FlatHierarchy_prefetch_var_assigns(fh, vars[v + kLookAhead]);
        SymbTable_prefetch_symbol(st, vars[v + kLookAhead]);
      }
      node_ptr var = vars[v];
      node_ptr lhs[3] = {var, Nil, Nil};
      node_ptr rhs[3] = {Nil, Nil, Nil};
      // One lookup of the variable's three assignments where the hierarchy
      // keeps them together; the initial and next nodes are made as the
      // lookups of each would make them.
      const bool together = FlatHierarchy_lookup_var_assigns(fh, var, lhs, rhs);
      if (lhs[1] == Nil || !together) lhs[1] = NodeMgr_find_node(nodes, SMALLINIT, var, Nil);
      if (lhs[2] == Nil || !together) lhs[2] = NodeMgr_find_node(nodes, NEXT, var, Nil);
      for (int k = 0; k < 3; ++k) {
        if (!together) rhs[k] = FlatHierarchy_lookup_assign(fh, lhs[k]);
        if (rhs[k] != Nil)
          MasterCompilePredicateExtractor_compute_assignment_preds(self, lhs[k], rhs[k]);
      }
    }
  }
}
