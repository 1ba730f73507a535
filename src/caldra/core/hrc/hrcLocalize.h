// Localisation of a module hierarchy: the hierarchy cut down to what a set
// of variables needs, without flattening it. The result is a new tree of
// HrcNode copies (one module per kept instance, named after the module and
// the instance's context) that declares the variables, every constraint and
// property that constrains them and, transitively, what those depend on
// (recursive mode: the full cone of influence), or only declares what the
// kept constraints read (non-recursive mode: an over-approximation).
//
//   HrcNode_ptr local = hrc_localize_localize_hierarchy(root, vars, true);
//   Hrc_DumpModel(local, dumper);
//   HrcNode_destroy_recur(local);
//
// On top of it, invariants declared inside a module instance are verified on
// the model localised to that instance (check_invar_local).
#pragma once

#include "tessel/core/set/Set.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;
class Prop;
typedef Prop* Prop_ptr;

// The root of a new hierarchy localised to the symbols of the set
// (variables, array elements, defines, instance names); the input hierarchy
// and set are left alone. A localisation that keeps nothing gives a top-level
// copy holding only the model's symbolic constants.
HrcNode_ptr hrc_localize_localize_hierarchy(HrcNode_ptr root, Set_t symbols, bool recursive);

// Reads the open file as a variable-ordering file and localises to its names;
// a file that does not read ends the call through the error manager.
HrcNode_ptr Hrc_localize_hierarchy_with_vars_file(TesselEnv_ptr env, HrcNode_ptr root, FILE* file,
                                                  bool recursive);

// Checks the invariant on the environment's hierarchy localised to the set
// (null: on the property's own machines); the property's machines are reset
// to none afterwards. In the non-recursive mode a violation is replayed on
// the whole model and the verdict printed.
void Mc_CheckLocalizedInvarOverSet(TesselEnv_ptr env, Prop_ptr prop, bool recursive, Set_t set,
                                   bool silent);
// The same over the set holding only the property's context, not silent.
void Mc_CheckLocalizedInvar(TesselEnv_ptr env, Prop_ptr prop, bool recursive);

// The body of check_invar_local: the invariant text, or the property index,
// or (neither) every contextualised invariant of the database. 0 on success,
// 1 on failure.
int Mc_Invar_Loc_check_invar_loc(TesselEnv_ptr env, const char* text, int index, bool recursive);

// Exercises the flattening road on the environment's hierarchy, or with
// powerset the localiser on every non-empty subset of the model's variables;
// writes its steps on the error stream (the flat model to the path when one
// is given). 0 on success, 1 when the path cannot be opened.
int Hrc_Localize_test_hrc_localization(TesselEnv_ptr env, bool powerset, const char* path);
