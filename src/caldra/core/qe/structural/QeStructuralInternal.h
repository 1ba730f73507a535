// What the phases of structural elimination (normalisation, simplification,
// bounded inlining, projection, BDD leaves, the context) share and nothing
// outside the package needs: the records of a context and of its assertion
// stack, and the expression helpers every phase walks with.
#pragma once

#include "caldra/core/qe/structural/QeStructural.h"

#include "caldra/core/qe/utils/AprobWalkers.h"

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/NodeType.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;

// The source file named in the elimination's traces.
#define QE_STRUCTURAL_SOURCE "QeStructural.cpp"

struct StructuralContext {
  TesselEnv_ptr env;
  BddEnc_ptr bdd;
  bool untimed;
  QeStructuralOpts opts;
  std::vector<std::string> layers;
  QrxEnc_ptr enc = nullptr;
  std::unordered_map<node_ptr, Set_t> occurrences;
  std::unordered_map<node_ptr, node_ptr> memo;
  int memo_hits = 0;
  // The references held by the BDD leaves made in this context, released
  // with it: leaves are shared nodes, so no single owner could free them.
  std::vector<bdd_ptr> leaves;
};

struct StructuralElimEnv {
  QrxEnc_ptr enc;
  bool mirror;
  std::vector<node_ptr> assertions;
  std::vector<size_t> saved;
};

namespace qe_structural {

ExprMgr_ptr em_of(TesselEnv_ptr env);

inline bool is_bdd_leaf(node_ptr n) {
  return n != Nil && node_get_type(n) == BDD_LEAF;
}

inline bdd_ptr leaf_bdd(node_ptr n) {
  return reinterpret_cast<bdd_ptr>(car(n));
}

// Walkers stop at terminals and at BDD leaves, whose left child is a BDD.
inline bool walk_stops(node_ptr n) {
  return node_is_terminal(n) || is_bdd_leaf(n);
}

bool is_var(TesselEnv_ptr env, node_ptr n);
bool is_boolean(TesselEnv_ptr env, node_ptr e);
// The variables occurring free in an expression (NEXT of a variable is its own).
void occurring(TesselEnv_ptr env, node_ptr e, std::set<node_ptr>* out);
bool mentions(TesselEnv_ptr env, node_ptr e, const std::set<node_ptr>& vars);
bool has_exist(node_ptr e);
// The node with new children through the expression manager (n itself when
// they are its own).
node_ptr rebuild(TesselEnv_ptr env, node_ptr n, node_ptr l, node_ptr r);
// The operands of a tree of one connective, left to right.
std::vector<node_ptr> collect_operands(node_ptr e, int kind);
// Whether a quantified variable of this type can take the value of any
// expression of the same kind: true for Booleans, integers and reals, false
// for finite ranges and words, whose definitions also bound their values.
bool takes_any_value(TesselEnv_ptr env, node_ptr var);

// Normalisation: every NEXT pushed down to the variables (under says that
// the expression stands under a NEXT).
node_ptr next_to_leaves(TesselEnv_ptr env, node_ptr e, bool under);

// Simplification: the quantification simplified by its definitions; the
// kept definitions in *defs_out, and the remaining quantification (or its
// body when it no longer mentions its variables) as result.
node_ptr simplify_quantification(TesselEnv_ptr env, node_ptr e, bool inlining, node_ptr* defs_out);

// Bounded inlining over the normal form.
node_ptr inline_bounded(StructuralContext_ptr ctx, node_ptr e);

// BDD leaves.
DDMgr_ptr dd_of(StructuralContext_ptr ctx);
// The leaf of a BDD; the context takes over the reference.
node_ptr make_leaf(StructuralContext_ptr ctx, bdd_ptr b);
bool is_false_result(StructuralContext_ptr ctx, node_ptr n);
// Every BDD leaf replaced by the expression of its BDD.
node_ptr remove_bdd_leaves(StructuralContext_ptr ctx, node_ptr e);
// A referenced BDD of an expression that may hold BDD leaves.
bdd_ptr expr_to_bdd(StructuralContext_ptr ctx, node_ptr e);

} // namespace qe_structural
