// Counter acceleration: a new module hierarchy in which the recognised
// counters may jump forward by many steps at once (a big step, chosen by the
// inputs do_big_step and big_step_value) while every other state variable
// stands still. Two further modes share the entry point: the verification
// model, whose properties tell whether the recognised counters behave as
// counters, and limit synthesis, the largest reachable value of each given
// variable as a pair (variable . limit). The readers of the variable file
// and of the variable-limit list file, and the writer of the list, are here.
//
//   HrcCounterAccOpts opts;
//   HrcCounterAccOpts_init(&opts);
//   opts.check_usage = true;
//   Set_t pairs = nullptr;
//   HrcNode_ptr acc = Hrc_acceleration_accelerate_model(env, root, nullptr, nullptr, &pairs,
//                                                       &opts);
//   if (acc != nullptr) { /* dump it */ HrcNode_destroy_recur(acc); }
//
// The input hierarchy is never changed. A pair-mode limit that is no word
// constant is a fatal error through the error manager.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;

struct HrcCounterAccOpts {
  bool check_usage;       // give up when a counter is used improperly
  bool use_limits;        // the candidates are (variable . limit) pairs
  bool verify_counters;   // the verification model instead of the accelerated one
  bool useless_check;     // add the property "acceleration never happens"
  bool synthesize_limits; // compute the limits of the candidate variables first
  bool print_pairs;       // with synthesize_limits: hand the pairs back, no model
};

void HrcCounterAccOpts_init(HrcCounterAccOpts* opts);

// The root of a new hierarchy, or null when there is nothing to write (no
// counter, an improper use, or pairs requested, which then go to *pairs and
// belong to the caller).
HrcNode_ptr Hrc_acceleration_accelerate_model(TesselEnv_ptr env, HrcNode_ptr root,
                                              const char* prefix, Set_t candidates, Set_t* pairs,
                                              const HrcCounterAccOpts* opts);

// "SIMPWFF " and the conjunction of v <= limit over the pairs, to the file
// or, when it is null, to the output stream; 0.
int Hrc_acceleration_print_pairs(TesselEnv_ptr env, Set_t pairs, FILE* file);

// The variables of a variable-ordering file added to *set; 0, or 1 when the
// file cannot be read.
int read_variable_file(TesselEnv_ptr env, const char* path, Set_t* set);
// The pairs of a list file "SIMPWFF c1 <= l1 & ... & cn <= ln" added to
// *set; 0, or 1 after a message (the pairs read before an error stay).
int read_variable_list_file(TesselEnv_ptr env, const char* path, Set_t* set);
