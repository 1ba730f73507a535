// The master formula rewriter: rewrites a property so that no input
// variable and no NEXT remains in it (each offending subformula becomes a
// fresh boolean monitor variable declared in a layer and constrained in a
// flat hierarchy), or turns an LTL property of a fixed shape into an
// invariant whose assumptions move into the hierarchy.
//
//   MasterWffRewriter_ptr mwr = MasterWffRewriter_create(env);
//   Pair_ptr res = MasterWffRewriter_rewrite_formula(
//       mwr, WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT,
//       layer, hierarchy, spec, LTLSPEC, true, false);
//   node_ptr prop = (node_ptr)Pair_get_first(res);   // G (m -> X s)
//   short type = (short)(intptr_t)Pair_get_second(res);
//   Pair_destroy(res);
//   MasterWffRewriter_destroy(mwr);
//
// The caller owns the layer and the hierarchy and commits the layer to its
// encodings afterwards.
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"

class Pair;
typedef Pair* Pair_ptr;

class MasterWffRewriter;
typedef MasterWffRewriter* MasterWffRewriter_ptr;

#define MASTER_WFF_REWRITER(x) (static_cast<MasterWffRewriter_ptr>(x))
#define MASTER_WFF_REWRITER_CHECK_INSTANCE(x) ((void)(x))

// The prefix of monitor variable names.
#define WFF_MONITOR_PREFIX "__WFF_MONITOR_"

class MasterWffRewriter : public MasterNodeWalker {
public:
  // master_wff_rewriter_init: one walker per creator of the environment's
  // list, in list order; the destructor is master_wff_rewriter_deinit.
  explicit MasterWffRewriter(TesselEnv_ptr env);

  // A master formula rewriter has no copy.
  Object_ptr copy() const override;
};

MasterWffRewriter_ptr MasterWffRewriter_create(TesselEnv_ptr env);
void MasterWffRewriter_destroy(MasterWffRewriter_ptr self);

// Whether the specification needs rewriting for the expected kind (always for 1).
bool MasterWffRewriter_is_rewriting_needed(MasterWffRewriter_ptr self, SymbTable_ptr st,
                                           int expected, node_ptr spec, node_ptr context);
// A new pair (rewritten property, its node type as an integer), or null for
// a null spec.
Pair_ptr MasterWffRewriter_rewrite_formula(MasterWffRewriter_ptr self, int method, int expected,
                                           SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                           node_ptr spec, short spec_type, bool init_monitor_true,
                                           bool negate_invariant);

// Rewrites a node through the walker that handles it.
int master_wff_rewriter_rewrite(MasterWffRewriter_ptr self, int method, SymbLayer_ptr layer,
                                FlatHierarchy_ptr hierarchy, node_ptr* expr, short spec_type,
                                NodeList_ptr subst);
// Makes a monitor for the subformula, appends (name, subformula) to the
// list and returns what replaces the subformula.
node_ptr master_wff_rewriter_create_substitution(MasterWffRewriter_ptr self, int method,
                                                 FlatHierarchy_ptr hierarchy, node_ptr expr,
                                                 short spec_type, NodeList_ptr subst);
