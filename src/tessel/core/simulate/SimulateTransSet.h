// The candidates of one interactive choice: every state of a set, each with
// the inputs that lead to it from a from-state (when there is one), numbered
// for the user. Entries are numbered from 0 over the states in order; a
// state reached through k > 0 inputs takes k consecutive numbers (one per
// input), a state without inputs takes one.
//
//   SimulateTransSet_ptr ts = SimulateTransSet_create(fsm, enc, from, next,
//   count); int last = SimulateTransSet_print(ts, true, out);
//   SimulateTransSet_get_state_input_at(ts, choice, &state, &input);
//   SimulateTransSet_destroy(ts);
#pragma once

#include "tessel/core/dd/ddOps.h"

#include <vector>

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BddFsm;
typedef BddFsm* BddFsm_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct OStream;
typedef OStream* OStream_ptr;

struct SimulateTransSet {
  SymbTable_ptr symb_table = nullptr;
  BddEnc_ptr enc = nullptr;
  DDMgr_ptr dd = nullptr;
  bdd_ptr from_state = nullptr; // owned reference, or null for a choice of a first state
  int count = 0;
  std::vector<bdd_ptr> next_states;         // one minterm per candidate state
  std::vector<int> inputs_num;              // per state; empty without a from-state
  std::vector<std::vector<bdd_ptr>> inputs; // per state its input minterms
};
typedef SimulateTransSet* SimulateTransSet_ptr;

// The candidates of next_states (holding next_states_count states) reached
// from from_state (null: no inputs).
SimulateTransSet_ptr SimulateTransSet_create(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr from_state,
                                             bdd_ptr next_states, double next_states_count);
void SimulateTransSet_destroy(SimulateTransSet_ptr self);
// Lists the entries on the stream; the last entry number (-1 when empty).
int SimulateTransSet_print(SimulateTransSet_ptr self, bool changes_only, OStream_ptr out);
// The state and input of an entry (new references; input null for a state
// without inputs, both null past the last entry).
void SimulateTransSet_get_state_input_at(SimulateTransSet_ptr self, int index, bdd_ptr* state,
                                         bdd_ptr* input);
// A state chosen with random() and, when it has inputs, one of them.
void SimulateTransSet_get_state_input_rand(SimulateTransSet_ptr self, bdd_ptr* state,
                                           bdd_ptr* input);
// The first state and its first input.
void SimulateTransSet_get_state_input_det(SimulateTransSet_ptr self, bdd_ptr* state,
                                          bdd_ptr* input);
// A new reference, or null.
bdd_ptr SimulateTransSet_get_from_state(SimulateTransSet_ptr self);
int SimulateTransSet_get_next_state_num(SimulateTransSet_ptr self);
bdd_ptr SimulateTransSet_get_next_state(SimulateTransSet_ptr self, int state_index);
// 0 for a state without inputs.
int SimulateTransSet_get_inputs_num_at_state(SimulateTransSet_ptr self, int state_index);
bdd_ptr SimulateTransSet_get_input_at_state(SimulateTransSet_ptr self, int state_index,
                                            int input_index);
