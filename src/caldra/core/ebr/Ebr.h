// EBR-LTL properties (bounded eventualities, unbounded "always" and
// "release" only in an outer layer) as deterministic monitors in functional
// form: a module of Boolean state variables, definitions, one init and one
// next assignment per variable and one invariant. The property holds on a
// run exactly when the module's error definition EBR_n_ERROR never becomes
// true. The module is printed as model text or flattened with the model and
// written as an AIGER circuit.
//
//   Ebr_formula2automaton(env, prop, "monitor.smv");   // or nullptr: stdout
//   Ebr_formula2aiger(env, prop, "monitor.aag", "c1,c2");
//
// A formula outside the fragment, or an unknown operator, is reported on the
// error stream and ends the command through the error manager's exit
// (status 1). The translation state lives in the environment under the keys
// "ebrDefDecl" ... "ebrSpecNum" and "error" only while one module is built;
// it is removed on every way out, refusals included.
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct node;
typedef node* node_ptr;
class Prop;
typedef Prop* Prop_ptr;

// Prints the module of the property's flattened core expression on the file
// named (standard output for null); 0. The specification number is
// "ltl_spec_counter" less 2 when that value exists, else 0; unchanged here.
int Ebr_formula2automaton(TesselEnv_ptr env, Prop_ptr prop, const char* file_name);
// Flattens the module with the model and writes the AIGER circuit of the
// whole machine with the controllable variables (comma-separated, or null);
// 0, or the writer's 1.
int Ebr_formula2aiger(TesselEnv_ptr env, Prop_ptr prop, const char* file_name,
                      const char* controllables);

class SymbTable;
typedef SymbTable* SymbTable_ptr;
// The module "ltl_spec_<n>" monitoring the (flattened) formula.
node_ptr Ebr2FSmv_build_automaton(SymbTable_ptr st, node_ptr formula, unsigned spec_number);
// The same with the argument order of the tableau builders.
node_ptr Ebr2FSmv_build_automaton_for_hierarchy(SymbTable_ptr st, unsigned spec_number,
                                                node_ptr formula);
// Prints a module built above in the model language.
void Ebr2FSmv_print_fsmv_module(SymbTable_ptr st, FILE* out, node_ptr module);
// The negation normal form of an LTL formula.
node_ptr Ebr_to_nnf(TesselEnv_ptr env, node_ptr formula);
// Translates the body (skipped when it is TRUE) with the next specification
// number, registers and flattens the module in the context into the layer
// and merges it into the flat hierarchy.
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
void Ebr_spec_to_hierarchy(TesselEnv_ptr env, node_ptr body, node_ptr context, SymbLayer_ptr layer,
                           FlatHierarchy_ptr fh);

// The temporal depth of a full-bounded formula (steps of the future it reads).
int Ebr_get_temporal_depth(TesselEnv_ptr env, node_ptr formula);
