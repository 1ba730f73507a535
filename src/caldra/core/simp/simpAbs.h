// The abstraction rewriters of flat hierarchies: variable clusters of the
// model's predicates and their report, Boolean abstraction of next
// assignments, predicate abstraction of clusters over inputs, and free-input
// propagation. Each returns a new hierarchy (over a table of its own where
// said) and leaves its input as it was.
//
//   Set_t clusters = Simp_Abs_compute_clusters(fh);          // Set of Sets
//   FlatHierarchy_ptr r = Simp_Abs_fsm_unconstrained_propagation(env, fh, &records);
//   ...; Simp_Abs_free_replacement_records(env, records);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>

class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// ---- Clusters ---------------------------------------------------------------

// The clusters (Sets of variables) of the variables that occur together in
// some predicate of the hierarchy; the caller releases each and the set.
Set_t Simp_Abs_compute_clusters(FlatHierarchy_ptr hierarchy);
// The pairs CONS(copy of a cluster, copy of its predicates) of the
// predicate extractor; released by Simp_Abs_free_clusters_and_predicates.
Set_t Simp_Abs_get_clusters_and_predicates(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy);
void Simp_Abs_free_clusters_and_predicates(TesselEnv_ptr env, Set_t pairs);
// A new hierarchy restricted to the cluster's variables.
FlatHierarchy_ptr Simp_Abs_ComputeClusterFlatHierarchy(SymbTable_ptr st, FsmBuilder_ptr builder,
                                                       FlatHierarchy_ptr hierarchy, Set_t cluster);

// ---- Boolean and predicate abstraction ----------------------------------------

// A copy of the hierarchy over a copy of its table whose next assignments
// have their parts free of the kept variables replaced by fresh Boolean
// variables ("__BA_"; with aggressive, whole Boolean sub-expressions,
// "__AA_"); the map of them to the file when given. The caller destroys
// the result and its table.
FlatHierarchy_ptr Simp_Abs_boolean_abstract(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy,
                                            Set_t kept, bool aggressive, FILE* map_file);

// The cluster report: numbers, variables and (with print_preds) the
// predicates of each cluster chosen by numbers (a Set of NUMBER nodes) and
// vars, each none for all; with model_prefix one restricted model per
// cluster (Boolean-abstracted with boolean_abs or aggressive, maps under
// map_prefix); with test_prefix one test model per cluster.
void Simp_Abs_compute_clusters_and_write(TesselEnv_ptr env, SymbTable_ptr st,
                                         FsmBuilder_ptr builder, FlatHierarchy_ptr hierarchy,
                                         FILE* out, bool print_preds, Set_t numbers, Set_t vars,
                                         const char* model_prefix, bool boolean_abs,
                                         bool aggressive, const char* map_prefix,
                                         const char* test_prefix);

// The predicates of each cluster of input variables only are replaced by
// fresh "PA_" input variables, one per predicate, each transition
// constrained to the combinations of them that the inputs allow. The result has a copy of the
// table; the input table is left with the layers it had. The map (predicate to its variable) goes
// to *map when given, else it is freed.
FlatHierarchy_ptr Simp_Abs_predicate_abstraction_rewrite(TesselEnv_ptr env, FsmBuilder_ptr builder,
                                                         FlatHierarchy_ptr hierarchy, Set_t pairs,
                                                         BddEnc_ptr enc, hash_ptr* map);

// ---- Free-input propagation -----------------------------------------------------

// A replacement record: CONS(CONS(fresh variable name, SymbType as a
// node), replaced expression).
// A new hierarchy over a copy of the table without its DEFINEs, where every
// sub-expression that can take any value of its type whatever the rest of
// the model does is replaced by a fresh "__UP_" input. The records go to
// *records when given (Simp_Abs_free_replacement_records frees them).
FlatHierarchy_ptr Simp_Abs_fsm_unconstrained_propagation(TesselEnv_ptr env,
                                                         FlatHierarchy_ptr hierarchy,
                                                         Set_t* records);
// The expression with the free sub-expressions over the candidates replaced.
node_ptr Simp_Abs_unconstrained_propagation(SymbTable_ptr st, Set_t candidates, node_ptr expr,
                                            Set_t* records);
void Simp_Abs_free_replacement_records(TesselEnv_ptr env, Set_t records);
