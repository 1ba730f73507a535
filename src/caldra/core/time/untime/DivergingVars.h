// The diverging-variables walker: over the untimed model's constraints, it
// keeps a timed variable while it is only advanced by increments that are
// never negative, reset to constants and compared with time-invariant
// bounds, and records for each kept variable the thresholds past which
// every comparison on it keeps its truth value. Any other use drops it.
//
//   DivergingVarsWalker w(disc_env);
//   collect_diverging_vars(&w, &map, trans);     // map: timed variable -> conditions
#pragma once

#include "caldra/core/time/walker/BaseNodeWalker.h"

#include <unordered_set>

struct DivergingVarsMap;

class DivergingVarsWalker : public BaseNodeWalker {
public:
  explicit DivergingVarsWalker(TesselEnv_ptr env);
  int get_children_code(node_ptr n) override;
  int visit(node_ptr n, int phase) override;

  DivergingVarsMap* map = nullptr; // not owned; null between uses
  std::unordered_set<node_ptr> visited;

  // v for NEXT(v) with v tracked, else null.
  node_ptr next_state_var(node_ptr n) const;
  // Drops the variable and its conditions.
  void remove(node_ptr v);

private:
  void update(node_ptr v, node_ptr r);
  void check_increment(node_ptr v, node_ptr e);
  bool tracked(node_ptr n) const;
  node_ptr tracked_next(node_ptr n) const;
  bool time_invariant(node_ptr& e) const;
  void append(node_ptr v, node_ptr condition);
};

// Prunes and walks the expression (null: nothing) over the map.
void collect_diverging_vars(DivergingVarsWalker* walker, DivergingVarsMap* map, node_ptr expr);
// Drops the variables whose next-state equation stands in a negated
// position of the expression.
void diverging_vars_prune(DivergingVarsWalker* walker, node_ptr expr, bool positive);
