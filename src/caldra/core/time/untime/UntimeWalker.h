// The untime expression walker: rewrites an expression of the timed model
// (nodes of the main environment) into one of the untimed model (nodes of
// the discrete environment). `time` becomes the variable `time`, clocks the
// time type, next and previous are guarded by `__is_timed_trans`, and the
// timed operators become formulas over auxiliary variables whose defining
// constraints the walker collects, with the time comparisons and the time
// bound, for its caller.
//
//   UntimeWalker w(translator, model_layer);
//   node_ptr d = untime_walker_walk(&w, src_expr);      // errors: ErrorMgr_rpterr_node
#pragma once

#include "caldra/core/time/walker/BaseNodeWalker.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TranslateUntime;
typedef TranslateUntime* TranslateUntime_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

struct UntimeCollected {
  // (auxiliary variable, LTL constraint defining it), in the order found.
  std::vector<std::pair<node_ptr, node_ptr>> definitions;
  // (time-valued expression, the bound it is compared with).
  std::vector<std::pair<node_ptr, node_ptr>> comparisons;
  std::unordered_map<node_ptr, node_ptr> memo;
  int operands = 0;                   // the auxiliary variables that name shared operands
  std::unordered_set<node_ptr> names; // those that name bounded operators' operands
  // Read over points, whether the expression is exact only on runs whose
  // delays are one time unit each (every integer moment a point): a timed
  // operator inside another's operand, whose value changes inside a longer
  // delay, or a future operator whose range has no upper bound, whose first
  // moment past the lower bound could fall inside one.
  bool unit_delays = false;
};

class UntimeWalker : public BaseNodeWalker {
public:
  // layer receives the auxiliary variables (null: none is declared).
  UntimeWalker(TranslateUntime_ptr translator, SymbLayer_ptr layer);
  // A clone sharing the memo and the collections.
  explicit UntimeWalker(const UntimeWalker* source);

  int get_children_code(node_ptr n) override;
  int visit(node_ptr n, int phase) override;

  TranslateUntime_ptr translator;
  SymbLayer_ptr layer;
  node_ptr time_bound = Nil;
  // Whether the expression is read over points only, as LTL is in discrete
  // time: there is no state inside a delay, each timed step is one delay
  // between two points, and a point's values last through the delay that
  // follows it.
  bool points = false;
  // Whether an operand that the untimed form writes twice is named by an
  // auxiliary variable defined in the LTL assumptions (the untimed formula
  // then grows linearly with the nesting of timed operators); only for an
  // LTL property with a layer for the variables.
  bool share_operands = false;
  std::shared_ptr<UntimeCollected> collected;

private:
  node_ptr post_visit(node_ptr n);
  node_ptr time_comparison(node_ptr n, node_ptr l, node_ptr r);
  node_ptr bounded(node_ptr n);
  node_ptr untimed(node_ptr n) const;
  node_ptr shared_operand(node_ptr a);
  node_ptr shared_source(node_ptr s);
};

// The untimed node of the source node (null for null).
node_ptr untime_walker_walk(UntimeWalker* walker, node_ptr node);
// Whether a timed operator of the source expression has a timed operator
// in its operands.
bool untime_nests_timed_operators(BaseNodeWalker_ptr codes, node_ptr expr);
// Minus the time-at variable for TIME_UNTIL, the variable for TIME_SINCE.
node_ptr untime_time_until_since(UntimeWalker* walker, node_ptr node);
int untime_get_children_code(BaseNodeWalker_ptr walker, node_ptr n);
// "PREFIX<printed expression>SUFFIX" as a quoted identifier of env.
node_ptr translate_util_symbol_from_expr(TesselEnv_ptr env, node_ptr expr, const char* prefix,
                                         const char* suffix, MasterPrinter_ptr printer);
// Whether the source expression has a clock-valued part.
bool has_clock_subexpr(TranslateUntime_ptr translator, node_ptr expr);
// Whether the source expression is a conjunction of linear comparisons.
bool is_convex(TranslateUntime_ptr translator, node_ptr expr);
bool is_numeric_constant(TesselEnv_ptr env, node_ptr expr);
