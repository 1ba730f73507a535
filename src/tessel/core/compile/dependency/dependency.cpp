// The dependencies of an expression over a flattened model: the variables
// (and on request define names, functions and symbolic constants) it
// mentions, directly or through the bodies of its defines and the actual
// values of parameters. The walk is a post-order walk over an explicit stack
// (PostOrderWalk.h); its context is the time at which a sub-expression is
// looked at (-2 current, -1 inside next(), 0 or more an explicit ATTIME
// step). Results are memoised for the one call and returned as a new set in
// the order the names are met.
#include "tessel/core/compile/dependency/dependency.h"

#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"

#include <set>
#include <unordered_set>
#include <vector>

namespace {

constexpr int TIME_CURRENT = -2;
constexpr int TIME_NEXT = -1;

// One sub-expression to visit: the expression, its context and its time.
struct Visit {
  node_ptr e;
  node_ptr context;
  int time;
  bool operator<(const Visit& o) const {
    if (e != o.e) return e < o.e;
    if (context != o.context) return context < o.context;
    return time < o.time;
  }
};

// A depth-first walk, left operand first, that appends each name the first
// time it is met: the same order as the union of the operands' sets.
class DependencyWalk {
public:
  DependencyWalk(SymbTable_ptr st, int filter, bool preserve_time)
      : st_(st), filter_(filter), preserve_(preserve_time),
        nodes_(NODE_MGR(TesselEnv_get_value(SymbTable_get_environment(st), ENV_NODE_MGR))) {}

  void run(node_ptr e, node_ptr context, int time) {
    std::vector<Visit> todo{{e, context, time}};
    while (!todo.empty()) {
      Visit v = todo.back();
      todo.pop_back();
      if (v.e == Nil || !visited_.insert(v).second) continue;
      switch (node_get_type(v.e)) {
      case FAILURE:
      case FALSEEXP:
      case TRUEEXP:
      case NUMBER:
      case TWODOTS:
      case BIT:
      case INTERNAL_ARRAY_STRUCT: // a block of element pointers, not walked here
        break;
      case ATOM:
      case DOT:
      case ARRAY:
        name_dependencies(v);
        break;
      case NEXT:
        todo.push_back({car(v.e), v.context, TIME_NEXT});
        break;
      case ATTIME:
        todo.push_back({car(v.e), v.context, node_get_int(cdr(v.e))});
        break;
      case CONTEXT:
        todo.push_back({cdr(v.e), car(v.e), v.time});
        break;
      default:
        if (node_get_type(v.e) >= NUMBER_UNSIGNED_WORD && node_get_type(v.e) <= NUMBER_EXP) break;
        todo.push_back({cdr(v.e), v.context, v.time});
        todo.push_back({car(v.e), v.context, v.time});
        break;
      }
    }
  }

  Set_t result() const {
    Set_t set = Set_MakeEmpty();
    for (node_ptr n : names_)
      set = Set_AddMember(set, n);
    return set;
  }

private:
  void add(node_ptr n) {
    if (seen_.insert(n).second) names_.push_back(n);
  }

  // A variable as returned: with its time when asked to keep it.
  node_ptr timed(node_ptr v, int time, bool next_applies) {
    if (!preserve_) return v;
    if (time == TIME_NEXT) return next_applies ? NodeMgr_find_node(nodes_, NEXT, v, Nil) : v;
    if (time >= 0)
      return NodeMgr_find_node(nodes_, ATTIME, v,
                               NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(time), Nil));
    return v;
  }

  void name_dependencies(const Visit& v) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, v.e, v.context);
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, SymbTable_get_environment(st_));
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (SymbTable_is_symbol_constant(st_, name)) {
      if (filter_ & VFT_CONSTS) add(name);
    } else if (SymbTable_is_symbol_state_var(st_, name)) {
      if (filter_ & (v.time == TIME_NEXT ? VFT_NEXT : VFT_CURRENT)) add(timed(name, v.time, true));
    } else if (SymbTable_is_symbol_frozen_var(st_, name)) {
      if (filter_ & VFT_FROZEN) add(timed(name, v.time, true));
    } else if (SymbTable_is_symbol_input_var(st_, name)) {
      if (filter_ & VFT_INPUT) add(timed(name, v.time, false));
    } else if (SymbTable_is_symbol_function(st_, name)) {
      if (filter_ & VFT_FUNCTION) add(name);
    } else if (SymbTable_is_symbol_parameter(st_, name)) {
      add(name);
      run(SymbTable_get_flatten_actual_parameter(st_, name), Nil, v.time);
    } else if (SymbTable_is_symbol_define(st_, name)) {
      if (filter_ & VFT_DEFINE) add(name);
      run(Flatten_GetDefinition(st_, name, 1), Nil, v.time);
    } else if (SymbTable_is_symbol_array_define(st_, name)) {
      if (filter_ & VFT_DEFINE) add(name);
    }
  }

  SymbTable_ptr st_;
  int filter_;
  bool preserve_;
  NodeMgr_ptr nodes_;
  std::set<Visit> visited_;
  std::unordered_set<node_ptr> seen_;
  std::vector<node_ptr> names_;
};

} // namespace

Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr formula, node_ptr context) {
  return Formula_GetDependenciesByType(st, formula, context, VFT_CNIF, false);
}

Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                    int filter, bool preserve_time) {
  DependencyWalk walk(st, filter, preserve_time);
  walk.run(formula, context, TIME_CURRENT);
  return walk.result();
}
