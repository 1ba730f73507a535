// Tableaux of LTL formulas joined to a model: a formula's tableau module is
// registered, instantiated in a context and flattened into a layer, and what
// it declares and constrains is merged into a flat hierarchy.
//
//   Ltl_spec_to_hierarchy(env, formula, Nil, ltl2smv, layer, fh);
//   // fh now holds the tableau's INIT, TRANS and JUSTICE; the layer its
//   // variables and definitions. Numbers count up per tableau of the run.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

// A translator of a formula into a tableau module (ltl2smv and its variants).
typedef node_ptr (*Ltl2smvTranslator)(SymbTable_ptr st, unsigned int spec_number, node_ptr formula);

// Translates the formula with the next tableau number of the run, registers
// the module, flattens one instance of it in the context into the layer and
// merges the result into fh. A formula that is the constant TRUE adds
// nothing.
void Ltl_spec_to_hierarchy(TesselEnv_ptr env, node_ptr formula, node_ptr context,
                           Ltl2smvTranslator translator, SymbLayer_ptr layer, FlatHierarchy_ptr fh);

// The conjunction, folded from TRUE in list order, of the LTL
// specifications of the hierarchy, each flattened in its context.
node_ptr Ltl_hierarchy_ltlspec_conjunction(TesselEnv_ptr env, FlatHierarchy_ptr fh);
