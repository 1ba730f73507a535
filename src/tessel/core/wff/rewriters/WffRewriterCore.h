// The rewriter of core expressions (node types 100 to 270 and null), named
// "Wff rewriter core": replaces every subformula over inputs or NEXT that
// sits beside a temporal one by a monitor variable.
//
//   NodeWalker_ptr w = WffRewriterCore_create(env);   // the package's creator
#pragma once

#include "tessel/core/wff/rewriters/WffRewriterBase.h"

#include <unordered_map>

class WffRewriterCore;
typedef WffRewriterCore* WffRewriterCore_ptr;

#define WFF_REWRITER_CORE(x) (static_cast<WffRewriterCore_ptr>(x))
#define WFF_REWRITER_CORE_CHECK_INSTANCE(x) ((void)(x))

class WffRewriterCore : public WffRewriterBase {
public:
  // wff_rewriter_core_init; the destructor is wff_rewriter_core_deinit.
  WffRewriterCore(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  // Rewrites *expr and the core nodes below it in one walk on the heap (a
  // formula or a cone of any depth costs no call stack): each of them is
  // first handed to rewrite_first, then rewritten by the core rules; a
  // node of another walker's kind goes through the master.
  int rewrite_formula(int method, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, node_ptr* expr,
                      short spec_type, NodeList_ptr subst) override;
  // What a derived rewriter does to each node of the walk before the core
  // rules rewrite it (may replace *expr); nothing here.
  virtual void rewrite_first(SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, node_ptr* expr);
  bool is_rewriting_needed(SymbTable_ptr st, int expected, node_ptr expr,
                           node_ptr context) override;
  Object_ptr copy() const override;

  // The rewritten forms and results of the nodes whose walk made no monitor
  // and that rewrite_first changed nowhere below: the walk of a formula
  // shared as a DAG (the expanded cone of a circuit) meets each of them once.
  std::unordered_map<node_ptr, std::pair<node_ptr, int>> walked;
  int walks = 0;          // the nested walks under way; the memo ends with the outermost
  long first_changes = 0; // how many nodes rewrite_first has replaced so far

protected:
  explicit WffRewriterCore(const WffRewriterCore* source) : WffRewriterBase(source) {}
  friend void wff_rewriter_core_copy_aux(const WffRewriterCore* self, WffRewriterCore_ptr copy);
};

// A new core rewriter (the creator registered by the formula package).
NodeWalker_ptr WffRewriterCore_create(TesselEnv_ptr env);
void WffRewriterCore_destroy(WffRewriterCore_ptr self);
void wff_rewriter_core_copy_aux(const WffRewriterCore* self, WffRewriterCore_ptr copy);
