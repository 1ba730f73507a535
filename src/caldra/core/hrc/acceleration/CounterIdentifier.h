// Counters of a module hierarchy: state variables of unsigned word type that
// start at zero, count up by one while an enabling condition holds, stop at a
// constant limit and fall back to zero when the condition fails. The
// identifier walks the hierarchy without flattening it, finds the counters of
// every instance, and checks that the rest of the model looks at a counter
// only by comparing it with its limit.
//
//   CounterIdentifier_ptr ci = CounterIdentifier_create(root, nullptr); // "counter_"
//   CounterIdentifier_identify_counters(ci, nullptr, false);            // by prefix
//   if (!CounterIdentifier_is_empty(ci) && !CounterIdentifier_check_counters_usage(ci)) {
//     CounterIdentifier_compute_big_step_value(ci);
//     for (Counter_ptr c : each list of CounterIdentifier_get_counters_by_node(ci, node)) ...
//   }
//   CounterIdentifier_destroy(ci); // the counters go with it
//
// Candidates are null (every state variable whose name begins with the
// prefix), a set of flattened variable names, or a set of pairs (variable .
// limit) whose limits are taken as given (pair mode): then the next
// assignment is not examined. Errors of the model (a pair-mode limit that is
// no word constant) go through the error manager.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/object.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class HrcNode;
typedef HrcNode* HrcNode_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

// One recognised counter. The two constraint cells (assignment . section
// kind) are owned; every other node belongs to the node manager or to the
// hierarchy.
class Counter : public EnvObject {
public:
  explicit Counter(TesselEnv_ptr env) : EnvObject(env) {}
  void finalize(void* arg) override;

  HrcNode_ptr hierarchy_node = nullptr;
  node_ptr value_symbol = Nil; // the state-variable entry (name . declared type)
  int limit_value = -1;
  int limit_value_width = -1;
  node_ptr limit_expression = Nil;
  node_ptr enabled_expression = Nil;
  node_ptr enabled_expression_define = Nil;
  node_ptr expired_expression = Nil;
  node_ptr init_constraint = Nil; // CONS(assignment, kind)
  node_ptr next_constraint = Nil; // CONS(assignment, kind)
};
typedef Counter* Counter_ptr;

Counter_ptr Counter_create(TesselEnv_ptr env);
void Counter_destroy(Counter_ptr self);

HrcNode_ptr Counter_get_hierarchy_node(const Counter* self);
void Counter_set_hierarchy_node(Counter_ptr self, HrcNode_ptr node);
node_ptr Counter_get_value_symbol(const Counter* self);
void Counter_set_value_symbol(Counter_ptr self, node_ptr symbol);
int Counter_get_limit_value(const Counter* self);
void Counter_set_limit_value(Counter_ptr self, int value);
int Counter_get_limit_value_width(const Counter* self);
void Counter_set_limit_value_width(Counter_ptr self, int width);
node_ptr Counter_get_limit_expression(const Counter* self);
void Counter_set_limit_expression(Counter_ptr self, node_ptr expr);
node_ptr Counter_get_enabled_expression(const Counter* self);
void Counter_set_enabled_expression(Counter_ptr self, node_ptr expr);
node_ptr Counter_get_enabled_expression_define(const Counter* self);
void Counter_set_enabled_expression_define(Counter_ptr self, node_ptr name);
node_ptr Counter_get_expired_expression(const Counter* self);
void Counter_set_expired_expression(Counter_ptr self, node_ptr expr);
node_ptr Counter_get_init_constraint(const Counter* self);
void Counter_set_init_constraint(Counter_ptr self, node_ptr assignment, node_ptr kind);
node_ptr Counter_get_next_constraint(const Counter* self);
void Counter_set_next_constraint(Counter_ptr self, node_ptr assignment, node_ptr kind);

// The counter's variable name (an atom).
node_ptr Counter_get_name(const Counter* self);
// The unsigned word constants of the counter's width: its limit, 0 and 1.
node_ptr Counter_get_limit_value_constant(const Counter* self);
node_ptr Counter_get_word_zero(const Counter* self);
node_ptr Counter_get_word_one(const Counter* self);
// case !enabled : 0; name < limit : name + 1; TRUE : limit; esac
node_ptr Counter_get_canonical_next_constraint(const Counter* self);
void Counter_dump_counter(FILE* file, const Counter* self);

struct CounterIdentifier {
  HrcNode_ptr hierarchy = nullptr;
  // Each visited instance -> its counters (an Olist of Counter_ptr); the
  // instances in visiting order.
  std::unordered_map<HrcNode_ptr, Olist_ptr> counters_by_node;
  std::vector<HrcNode_ptr> visited;
  std::string prefix;
  Set_t counter_vars = nullptr; // the value symbols of all counters
  int big_step_value = -1;
  int big_step_width = -1;
};
typedef CounterIdentifier* CounterIdentifier_ptr;

// A null prefix means "counter_".
CounterIdentifier_ptr CounterIdentifier_create(HrcNode_ptr hierarchy, const char* prefix);
void CounterIdentifier_destroy(CounterIdentifier_ptr self);

void CounterIdentifier_identify_counters(CounterIdentifier_ptr self, Set_t candidates,
                                         bool with_limits);
// The same, writing a report per instance to the file.
void CounterIdentifier_identify_counters_verbose(CounterIdentifier_ptr self, Set_t candidates,
                                                 FILE* file, bool with_limits);
// True when some counter is used otherwise than compared with its limit;
// each case is reported on the error stream.
bool CounterIdentifier_check_counters_usage(CounterIdentifier_ptr self);

// The counters of the instance, or null for an instance not visited.
Olist_ptr CounterIdentifier_get_counters_by_node(CounterIdentifier_ptr self, HrcNode_ptr node);
Counter_ptr CounterIdentifier_get_counters_by_value_var(CounterIdentifier_ptr self,
                                                        HrcNode_ptr node, node_ptr value_symbol);
// A new set of all counters (the caller releases it).
Set_t CounterIdentifier_get_all_counters(CounterIdentifier_ptr self);
bool CounterIdentifier_is_var_counter(CounterIdentifier_ptr self, node_ptr value_symbol);
bool CounterIdentifier_is_empty(CounterIdentifier_ptr self);

void CounterIdentifier_compute_big_step_value(CounterIdentifier_ptr self);
int CounterIdentifier_get_big_step_value(CounterIdentifier_ptr self);
int CounterIdentifier_get_big_step_width(CounterIdentifier_ptr self);

void CounterIdentifier_print_counters(CounterIdentifier_ptr self, MasterPrinter_ptr printer,
                                      FILE* file);
