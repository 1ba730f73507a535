// What the Boolean-machine-to-AIGER converter shares between its files: the
// expression walks and the recognition of functional assignments.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/PtrMap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

// The printed name of a node.
std::string smv2aig_name(TesselEnv_ptr env, node_ptr n);

// Memo of smv2aig_rewrite: (expression, under next()) to its result.
struct Smv2AigMemo {
  PtrMap<node_ptr> current;
  PtrMap<node_ptr> under_next;
  PtrMap<node_ptr>& of(bool next) { return next ? under_next : current; }
};
// The replacement of a leaf (ATOM, DOT, BIT, ARRAY); under next() the
// result stands for the leaf's next value (return next(leaf) to keep it).
typedef std::function<node_ptr(node_ptr leaf, bool under_next)> Smv2AigLeafMap;

// The expression with every leaf replaced by the map and next() pushed down
// to the leaves; the Boolean operators, CASE and the comparisons are
// rebuilt, constants and anything else kept.
// The expressions of kept, met outside next(), are taken as they are
// without a walk: the caller knows that they hold no next() and that the map
// keeps their leaves.
node_ptr smv2aig_rewrite(NodeMgr_ptr nm, node_ptr root, const Smv2AigLeafMap& leaf,
                         Smv2AigMemo& memo, const PtrMap<PtrMapMember>* kept = nullptr);

// NOT, CASE, IFTHENELSE, COLON, IMPLIES, IFF, OR, XOR, XNOR, AND.
bool smv2aig_is_walked_operator(int kind);

enum class Smv2AigCollect { all, next_only, current_only };
// Appends the declared variables of the expression (each once, in walk
// order); false when it holds anything but the Boolean operators, CASE,
// next(), constants, variables and the leaves of skip (not collected). The
// expressions of covered, met outside next(), are not walked: their
// variables are the caller's to account for.
bool smv2aig_collect_vars(SymbTable_ptr st, node_ptr root, Smv2AigCollect which,
                          std::vector<node_ptr>& out,
                          const std::unordered_set<node_ptr>* skip = nullptr,
                          const PtrMap<PtrMapMember>* covered = nullptr);

// State variables given by a conjunct next(v) = e of the transitions and a
// constant in the initial condition: v -> (initial value, e). init is the
// initial condition with each such v replaced by its value, trans the
// transitions without those conjuncts.
struct Smv2AigFunctions {
  std::unordered_map<node_ptr, std::pair<node_ptr, node_ptr>> assignments;
  node_ptr init = Nil;
  node_ptr trans = Nil;
};
Smv2AigFunctions smv2aig_functional_assignments(TesselEnv_ptr env, SymbTable_ptr st, node_ptr init,
                                                node_ptr trans);
