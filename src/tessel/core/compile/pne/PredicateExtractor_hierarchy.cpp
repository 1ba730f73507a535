// The predicate extractor over a whole flat model: the predicates of the
// INIT, INVAR, TRANS, INPUT, JUSTICE and COMPASSION sections and of every
// assignment to a variable of the default class's layers.
#include "tessel/core/compile/pne/PredicateExtractor.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/utils/PtrMap.h"

#include <array>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace {

// How many variables ahead the pass starts loading a variable's entries.
constexpr std::size_t kLookAhead = 8;

// The constraint sections the extraction reads.
std::array<node_ptr, 6> constraint_sections(FlatHierarchy_ptr fh) {
  return {FlatHierarchy_get_init(fh),    FlatHierarchy_get_invar(fh),
          FlatHierarchy_get_trans(fh),   FlatHierarchy_get_input(fh),
          FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)};
}

// Calls fn(left, value) for each assignment of a variable of the default
// class's layers (the variable, its initial and its next value) until fn
// answers false; false then.
template <class Fn> bool for_each_class_assignment(SymbTable_ptr st, FlatHierarchy_ptr fh, Fn fn) {
  auto* nodes = TesselEnv_nodes(SymbTable_get_environment(st));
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
        if (rhs[k] != Nil && !fn(lhs[k], rhs[k])) return false;
      }
    }
  }
  return true;
}

} // namespace

void MasterCompilePredicateExtractor_compute_preds_from_hierarchy(
    MasterCompilePredicateExtractor_ptr self, FlatHierarchy_ptr fh) {
  for (node_ptr section : constraint_sections(fh))
    MasterCompilePredicateExtractor_compute_preds(self, section);
  for_each_class_assignment(self->support->st, fh, [self](node_ptr left, node_ptr value) {
    MasterCompilePredicateExtractor_compute_assignment_preds(self, left, value);
    return true;
  });
}

namespace {

// The walk of PredicateExtractor_hierarchy_is_propositional: operands wait
// on an explicit stack; each node is visited once per context, each
// definition's body once.
class PropositionalWalk {
public:
  PropositionalWalk(SymbTable_ptr st, std::size_t symbols) : st_(st) {
    // Room for about the nodes of a flat model of that many symbols (the
    // names apart: they are kept by their strings, one a symbol).
    flat_seen_.reserve(2 * symbols);
    defines_.reserve(symbols);
    flat_names_.reserve(symbols);
  }

  bool expression(node_ptr root) {
    work_.push_back({root, Nil});
    while (!work_.empty()) {
      auto [e, context] = work_.back();
      work_.pop_back();
      if (e == Nil) continue;
      const int type = node_get_type(e);
      // A plain name outside any context resolves the same wherever it
      // stands (the parser makes a node for each occurrence): it is
      // resolved once, by its string.
      if (type == ATOM && context == Nil && cdr(e) == Nil) {
        if (flat_names_.insert_or_assign(car(e), {}) && !name(e, context)) return false;
        continue;
      }
      if (!first_visit(e, context)) continue;
      if (NodeType_is_binary_connective(type) || type == EQUAL || type == NOTEQUAL ||
          type == CONS) {
        work_.push_back({cdr(e), context});
        work_.push_back({car(e), context});
        continue;
      }
      switch (type) {
      case TRUEEXP:
      case FALSEEXP:
        break;
      case CONTEXT:
        work_.push_back({cdr(e), CompileFlatten_concat_contexts(SymbTable_get_environment(st_),
                                                                context, car(e))});
        break;
      case ATOM:
      case DOT:
      case BIT:
        if (!name(e, context)) return false;
        break;
      case NOT:
      case NEXT:
      case SMALLINIT:
        work_.push_back({car(e), context});
        break;
      default:
        return false;
      }
    }
    return true;
  }

private:
  bool first_visit(node_ptr e, node_ptr context) {
    if (context == Nil) return flat_seen_.insert_or_assign(e, {});
    return seen_.insert({e, context}).second;
  }

  // A variable (every one is Boolean: the caller checked), or a definition
  // whose body is walked too.
  bool name(node_ptr e, node_ptr context) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, context);
    if (ResolveSymbol_is_var(rs)) return true;
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    if (!ResolveSymbol_is_define(rs)) return false;
    if (defines_.insert_or_assign(resolved, {}))
      work_.push_back(
          {SymbTable_get_define_body(st_, resolved), SymbTable_get_define_context(st_, resolved)});
    return true;
  }

  SymbTable_ptr st_;
  std::vector<std::pair<node_ptr, node_ptr>> work_;
  // The nodes met outside any context. A flat model's expressions are met
  // about in the order they were made, so the slots of neighbouring nodes
  // are neighbours too: at a million lines the table outgrows the caches.
  PtrMap<PtrMapMember, PtrMapNearHome> flat_seen_;
  std::set<std::pair<node_ptr, node_ptr>> seen_;
  PtrMap<PtrMapMember, PtrMapNearHome> defines_;
  PtrMap<PtrMapMember, PtrMapNearHome> flat_names_; // strings of the names resolved
};

} // namespace

bool PredicateExtractor_hierarchy_is_propositional(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  std::size_t vars = 0;
  {
    SymbTableIter iter;
    SYMB_TABLE_FOREACH(st, iter, STT_VAR) {
      if (!SymbTable_iter_is_bool_var(st, &iter)) return false;
      ++vars;
    }
  }
  PropositionalWalk walk(st, vars + static_cast<std::size_t>(SymbTable_get_defines_num(st)));
  for (node_ptr section : constraint_sections(fh))
    if (!walk.expression(section)) return false;
  return for_each_class_assignment(
      st, fh, [&walk](node_ptr, node_ptr value) { return walk.expression(value); });
}
