// The base of formula-rewriter walkers. A rewriter turns a property that
// mentions input variables or NEXT into one over fresh monitor variables;
// each walker rewrites the node types of its range and hands other nodes
// back to the master (MasterWffRewriter).
//
//   class MyRewriter : public WffRewriterBase { ... rewrite_formula override ... };
//   WffPkg_register_rewriter(env, my_creator);   // joins every new master
//
// Rewrite results are bit sets (WffRewriteResult) telling what a rewritten
// subformula still contains.
#pragma once

#include "tessel/core/node/NodeWalker.h"
#include "tessel/core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class NodeList;
typedef NodeList* NodeList_ptr;

// What a rewritten subformula still contains (bits).
enum WffRewriteResult {
  WFF_REWRITE_CURRENT = 1,  // only current-state variables and constants
  WFF_REWRITE_INPUT = 2,    // input variables
  WFF_REWRITE_NEXT = 4,     // a NEXT
  WFF_REWRITE_TEMPORAL = 8, // LTL operators, with inputs and NEXT below replaced
  WFF_REWRITE_NEEDS_MONITOR = 6,
};

// How a monitor follows its subformula: 0 the monitor equals it now (TRANS
// m <-> f), 1 the monitor at the next step equals it now.
enum WffRewriteMethod { WFF_REWRITE_METHOD_STANDARD = 0, WFF_REWRITE_METHOD_DEADLOCK_FREE = 1 };

// What the rewriting must produce: 0 a property free of inputs and NEXT, 1
// an invariant from an LTL property of a fixed shape.
enum WffRewriterExpectedProperty {
  WFF_REWRITER_REWRITE_INPUT_NEXT = 0,
  WFF_REWRITER_LTL_2_INVAR = 1
};

class WffRewriterBase;
typedef WffRewriterBase* WffRewriterBase_ptr;

#define WFF_REWRITER_BASE(x) (static_cast<WffRewriterBase_ptr>(x))
#define WFF_REWRITER_BASE_CHECK_INSTANCE(x) ((void)(x))

class WffRewriterBase : public NodeWalker {
public:
  // wff_rewriter_base_init; the destructor is wff_rewriter_base_deinit.
  WffRewriterBase(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  // The two operations. The base has none: calling either is an
  // unreachable-code stop.
  virtual int rewrite_formula(int method, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                              node_ptr* expr, short spec_type, NodeList_ptr subst);
  virtual bool is_rewriting_needed(SymbTable_ptr st, int expected, node_ptr expr, node_ptr context);

protected:
  explicit WffRewriterBase(const WffRewriterBase* source) : NodeWalker(source) {}
  friend void wff_rewriter_base_copy_aux(const WffRewriterBase* self, WffRewriterBase_ptr copy);
};

// Copies the walker part into a copy (the operations come with its class).
void wff_rewriter_base_copy_aux(const WffRewriterBase* self, WffRewriterBase_ptr copy);
void WffRewriterBase_destroy(WffRewriterBase_ptr self);

// Call the walker's operations. The cell is updated with the rewritten
// expression; the returned integer is the rewrite result.
int WffRewriterBase_rewrite_formula(WffRewriterBase_ptr self, int method, SymbLayer_ptr layer,
                                    FlatHierarchy_ptr hierarchy, node_ptr* expr, short spec_type,
                                    NodeList_ptr subst);
bool WffRewriterBase_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st, int expected,
                                         node_ptr expr, node_ptr context);
// The same for a child: this walker when it handles it, else the master.
int wff_rewriter_base_throw_rewrite_formula(WffRewriterBase_ptr self, int method,
                                            SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                            node_ptr* expr, short spec_type, NodeList_ptr subst);
bool wff_rewriter_base_throw_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st,
                                                 int expected, node_ptr expr, node_ptr context);
