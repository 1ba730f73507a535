// The containers and optimisations of core extraction: the working list of
// candidate subformulas (its picking policy decides the order of the
// search), the polarity map from each literal to its positive and negative
// occurrences, the pure-literal optimisation, the constant simplification
// and the constrained choice of candidates.
//
//   WorkingList_ptr wl = WorkingList_create(2);     // FIRST
//   WorkingList_add(wl, node);
//   Cnode_ptr r = WorkingList_choose(wl);
//   WorkingList_destroy(wl);
//
// Neither container owns the nodes. Both iterate in a fixed order: the
// policy's order, and the literals in the order first added.
#pragma once

#include "caldra/core/cores/Cnode.h"

#include <cstdio>
#include <list>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class WorkingList {
public:
  int policy = 0;                              // 1 LAST, 2 FIRST, 3 SMALL, 4 BIG
  std::list<Cnode_ptr> items;                  // LAST and FIRST
  std::map<int, std::list<Cnode_ptr>> by_size; // SMALL and BIG
  std::unordered_map<Cnode_ptr, int> sizes;    // the size read when added
};
typedef WorkingList* WorkingList_ptr;

WorkingList_ptr WorkingList_create(int policy);
void WorkingList_destroy(WorkingList_ptr self);
void WorkingList_add(WorkingList_ptr self, Cnode_ptr node);
bool WorkingList_remove(WorkingList_ptr self, Cnode_ptr node);
// Removes and returns the chosen node; null when empty.
Cnode_ptr WorkingList_choose(WorkingList_ptr self);
bool WorkingList_is_empty(const WorkingList* self);
int WorkingList_get_size(const WorkingList* self);
void WorkingList_replace(WorkingList_ptr self, Cnode_ptr old_node, Cnode_ptr new_node);
// Replaces every old node of the pairs by its new one; the number replaced.
int WorkingList_replace_all(WorkingList_ptr self,
                            const std::vector<std::pair<Cnode_ptr, Cnode_ptr>>& table);
// The nodes in the policy's iteration order.
std::vector<Cnode_ptr> WorkingList_elements(const WorkingList* self);
void WorkingList_print(const WorkingList* self, FILE* file);

struct PolaritySets {
  std::vector<Cnode_ptr> positive;
  std::vector<Cnode_ptr> negative;
};

class PolarityMap {
public:
  std::vector<string_ptr> keys; // first-added order
  std::unordered_map<string_ptr, PolaritySets> sets;
};

PolarityMap_ptr PolarityMap_create();
void PolarityMap_destroy(PolarityMap_ptr self);
void PolarityMap_add(PolarityMap_ptr self, Cnode_ptr node);
void PolarityMap_remove(PolarityMap_ptr self, Cnode_ptr node);
void PolarityMap_key_remove_all(PolarityMap_ptr self, string_ptr key);
void PolarityMap_remove_all(PolarityMap_ptr self, Cnode_ptr node);
// Null when the node's literal has no entry.
const PolaritySets* PolarityMap_get_polarity_sets(const PolarityMap* self, Cnode_ptr node);
// Empties the map and fills it with the literals of the tree.
void PolarityMap_rebuild(PolarityMap_ptr self, Cnode_ptr root);

// Replacements made by an optimisation, in the order made.
typedef std::vector<std::pair<Cnode_ptr, Cnode_ptr>> CnodeReplacements;

// Replaces pure literals by TRUE (positive only) or FALSE (negative only);
// the new root.
Cnode_ptr Cnode_Opt_pure_literal_optimization(TesselEnv_ptr env, Cnode_ptr formula,
                                              PolarityMap_ptr map, CnodeReplacements* replaced);
// Decides constant subformulas bottom-up; the node or its constant.
Cnode_ptr Cnode_Opt_simplify_formula(TesselEnv_ptr env, Cnode_ptr node, CnodeReplacements* replaced,
                                     bool drop_below, bool* changed_out);
// The candidates of a node under the check-minimisation option (algorithm 1
// weakening, 0 strengthening).
void Cnode_Opt_constrained_add_nodes(Cnode_ptr node, WorkingList_ptr list, int algorithm);
