// Label combinators: turn a set of (label, target location) pairs into the
// cells of the partition of the label space that the input labels make,
// each cell with the set of targets whose labels contain it. The subset
// construction uses them.
//
// The input is a Set of unshared pair nodes CONS(label, location) (made with
// NodeMgr_new_node); the result is a new Set of unshared pair nodes
// CONS(label, AutomataLocSet) whose labels, location sets and pair nodes are
// all owned by the caller. Only satisfiable cells appear, except that a
// single input pair (L, l) gives exactly (copy of L, {l}) and (not L, {}).
//
//   AutomataLabelCombinator_ptr c = automata_create_combinator(AUTOMATA_LABEL_BDD, enc);
//   Set_t cells = AutomataLabelCombinator_combine(c, pairs);
//   AutomataLabelCombinator_destroy(c);
#pragma once

#include "tessel/core/set/Set.h"
#include "tessel/core/utils/object.h"

class AutomataLabelCombinator : public EnvObject {
public:
  explicit AutomataLabelCombinator(TesselEnv_ptr env) : EnvObject(env) {}
  AutomataLabelCombinator(const AutomataLabelCombinator&) = delete;
  AutomataLabelCombinator& operator=(const AutomataLabelCombinator&) = delete;

  void finalize(void* arg) override;
  virtual Set_t combine(Set_t pairs);

  int label_type = -1; // -1 for the generic combinator
};
typedef AutomataLabelCombinator* AutomataLabelCombinator_ptr;

class AutomataBddLabelCombinator : public AutomataLabelCombinator {
public:
  explicit AutomataBddLabelCombinator(TesselEnv_ptr env) : AutomataLabelCombinator(env) {
    label_type = 0;
  }
  void finalize(void* arg) override;
};
typedef AutomataBddLabelCombinator* AutomataBddLabelCombinator_ptr;

#define AUTOMATA_LABEL_COMBINATOR(x) (static_cast<AutomataLabelCombinator_ptr>(x))

AutomataLabelCombinator_ptr AutomataLabelCombinator_create(TesselEnv_ptr env);
AutomataBddLabelCombinator_ptr AutomataBddLabelCombinator_create(TesselEnv_ptr env);
void AutomataLabelCombinator_destroy(AutomataLabelCombinator_ptr self);
void AutomataBddLabelCombinator_destroy(AutomataBddLabelCombinator_ptr self);
Set_t AutomataLabelCombinator_combine(AutomataLabelCombinator_ptr self, Set_t pairs);
