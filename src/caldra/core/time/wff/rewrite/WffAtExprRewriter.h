// The at-time rewriting inside the framework's property rewriting: a
// formula rewriter that first replaces the e @F~ c and e @O~ c of a formula
// by monitors (the formula becoming "constraint -> rewritten formula") and
// then rewrites the result as the framework's core rewriter does. Its
// package puts its creator in place of the core rewriter's, so that every
// master formula rewriter made afterwards (the property rewriter of
// check_ltlspec among them) carries one.
//
//   WffAtExprRewriterPkg_init(env);   // just before TimePkg_init
#pragma once

#include "caldra/core/time/walker/Rewriters.h"

#include "tessel/core/wff/rewriters/WffRewriterCore.h"

#include <unordered_map>

#define WFF_AT_EXPR_REWRITER_NAME "Wff At-expr rewriter"

class WffAtExprRewriter : public WffRewriterCore {
public:
  explicit WffAtExprRewriter(TesselEnv_ptr env);
  ~WffAtExprRewriter() override;
  int rewrite_formula(int method, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, node_ptr* expr,
                      short spec_type, NodeList_ptr subst) override;
  // The at-time rewriting of one node of the core's walk.
  void rewrite_first(SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, node_ptr* expr) override;
  bool is_rewriting_needed(SymbTable_ptr st, int expected, node_ptr expr,
                           node_ptr context) override;
  Object_ptr copy() const override;

  AtExprRewriter_ptr at_rewriter; // owned
  // Whether a node met in the walk under way holds an at-time operator.
  std::unordered_map<node_ptr, bool> at_time_known;
};
typedef WffAtExprRewriter* WffAtExprRewriter_ptr;

NodeWalker_ptr WffAtExprRewriter_create(TesselEnv_ptr env);
void WffAtExprRewriter_destroy(WffAtExprRewriter_ptr self);

// Replaces the core rewriter's creator by WffAtExprRewriter_create in the
// formula package (once, however often it runs); the quit does nothing.
void WffAtExprRewriterPkg_init(TesselEnv_ptr env);
void WffAtExprRewriterPkg_quit(TesselEnv_ptr env);
