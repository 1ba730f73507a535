// The partition of the label space by a set of (label, location) pairs.
#include "tessel/core/automata/labels/AutomataLabelCombinator.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/automata/utils/AutomataLocSet.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

void AutomataLabelCombinator::finalize(void*) {
  delete this;
}

void AutomataBddLabelCombinator::finalize(void*) {
  delete this;
}

// Cells are refined from the last pair back to the first: each cell (P, S)
// splits into P and L (targets S and l) and P and not L (targets S).
Set_t AutomataLabelCombinator::combine(Set_t pairs) {
  NodeMgr_ptr nodes = TesselEnv_nodes(environment);
  std::vector<node_ptr> input;
  for (Set_Iterator_t it = Set_GetFirstIter(pairs); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    input.push_back(Set_GetMember(pairs, it));
  Set_t result = Set_MakeEmpty();
  if (input.empty()) return result;

  auto label_of = [](node_ptr pair) { return reinterpret_cast<AutomataLabel_ptr>(car(pair)); };
  auto loc_of = [](node_ptr pair) { return reinterpret_cast<AutomataLoc_ptr>(cdr(pair)); };
  auto cell = [&](AutomataLabel_ptr l, AutomataLocSet_ptr s) {
    return NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(l),
                            reinterpret_cast<node_ptr>(s));
  };

  node_ptr last = input.back();
  AutomataLocSet_ptr with = AutomataLocSet_create(environment);
  AutomataLocSet_add_element(with, loc_of(last));
  result = Set_AddMember(result, cell(AutomataLabel_copy(label_of(last)), with));
  result = Set_AddMember(
      result, cell(AutomataLabel_complement(label_of(last)), AutomataLocSet_create(environment)));

  for (auto e = input.rbegin() + 1; e != input.rend(); ++e) {
    AutomataLabel_ptr li = label_of(*e);
    Set_t next = Set_MakeEmpty();
    for (Set_Iterator_t it = Set_GetFirstIter(result); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      node_ptr pc = Set_GetMember(result, it);
      auto p = reinterpret_cast<AutomataLabel_ptr>(car(pc));
      auto s = reinterpret_cast<AutomataLocSet_ptr>(cdr(pc));
      AutomataLabel_ptr q1 = AutomataLabel_intersection(p, li);
      if (AutomataLabel_is_sat(q1)) {
        AutomataLocSet_ptr s1 = AutomataLocSet_copy(s);
        AutomataLocSet_add_element(s1, loc_of(*e));
        next = Set_AddMember(next, cell(q1, s1));
      } else {
        AutomataLabel_destroy(q1);
      }
      AutomataLabel_ptr not_li = AutomataLabel_complement(li);
      AutomataLabel_ptr q2 = AutomataLabel_intersection(p, not_li);
      AutomataLabel_destroy(not_li);
      if (AutomataLabel_is_sat(q2)) {
        next = Set_AddMember(next, cell(q2, s));
      } else {
        AutomataLabel_destroy(q2);
        AutomataLocSet_destroy(s);
      }
      AutomataLabel_destroy(p);
      NodeMgr_free_node(nodes, pc);
    }
    Set_ReleaseSet(result);
    result = next;
  }
  return result;
}

AutomataLabelCombinator_ptr AutomataLabelCombinator_create(TesselEnv_ptr env) {
  return new AutomataLabelCombinator(env);
}

AutomataBddLabelCombinator_ptr AutomataBddLabelCombinator_create(TesselEnv_ptr env) {
  return new AutomataBddLabelCombinator(env);
}

void AutomataLabelCombinator_destroy(AutomataLabelCombinator_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void AutomataBddLabelCombinator_destroy(AutomataBddLabelCombinator_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

Set_t AutomataLabelCombinator_combine(AutomataLabelCombinator_ptr self, Set_t pairs) {
  return self->combine(pairs);
}
