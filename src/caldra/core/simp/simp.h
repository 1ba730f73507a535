// Services the simplifiers share over flat hierarchies: the clean-up of
// variables that nothing uses any more and a predicate-normalised copy of a
// hierarchy (the invariants built from variable domains are in
// range_red/rangeInvariants.h).
//
//   simp_cleanup_hierarchy(env, fh, true);         // also from their layers
//   FlatHierarchy_ptr n = simp_expand_hierarcy(fh); // caller destroys
#pragma once

#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <vector>

class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

// Removes, in one pass, the variables that no assignment, section or
// property uses, and the DEFINEs over them; a removed state variable is
// announced on the error stream.
void simp_cleanup_hierarchy(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy,
                            bool remove_from_layers);

// A new hierarchy over the same table with every variable, the assignments
// and sections predicate-normalised, and each property list rebuilt
// normalised, unnamed and reversed.
FlatHierarchy_ptr simp_expand_hierarcy(FlatHierarchy_ptr hierarchy);

// ---- The simplification package ------------------------------------------------

class Prop;
typedef Prop* Prop_ptr;
struct Olist;
typedef Olist* Olist_ptr;
class PropDbAccessor;
typedef PropDbAccessor* PropDbAccessor_ptr;
struct ModelSimplifierExpr;
typedef ModelSimplifierExpr* ModelSimplifierExpr_ptr;

// The package keeps no state.
void Simp_init(TesselEnv_ptr env);
void Simp_quit(TesselEnv_ptr env);

// Writes the predicate-normalised expression, with the module flag as a
// stand-alone model over the machine's variables, with the DAG flag in
// DAG form with its defines; to the file, or the output stream when none.
void Simp_normalize_predicate(TesselEnv_ptr env, SexpFsm_ptr fsm, FILE* out, bool module, bool dag,
                              node_ptr expr);
// The expression-based simplifier of the environment's machine after
// simplification with the assumptions (expressions) and properties
// (Props), both lists destroyed; the caller writes, cleans and destroys it.
ModelSimplifierExpr_ptr Simp_write_simplified_model_expr(TesselEnv_ptr env, Olist_ptr assumptions,
                                                         Olist_ptr properties, bool no_inlining,
                                                         bool no_defines, bool no_rewriting);
// Checks the property (none: every Unchecked LTL property of the database)
// on the environment's machine after the steps in order: 1 simplifies, 0
// range-reduces. 0.
int Simp_check_ltlspec(TesselEnv_ptr env, Prop_ptr prop, const std::vector<int>& steps);
// Adds to the database each property simplified against the model and the
// assumptions. 0.
int Simp_simplify_property(TesselEnv_ptr env, PropDbAccessor_ptr dba, Olist_ptr assumptions,
                           Olist_ptr properties);
