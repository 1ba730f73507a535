// What the BDD encoder shows a user: the values that states, inputs and
// state-input pairs give to the model's symbols, listings of sets of them,
// the models of a relation, a formula equivalent to a BDD, the variables a
// cube mentions, the diagrams of an expression as a graph file, and prime
// implicants.
//
//   BddEnc_print_bdd_begin(enc, symbols, true);            // changes only
//   BddEnc_print_bdd(enc, state1, nullptr, out, nullptr);  // every symbol
//   BddEnc_print_bdd(enc, state2, nullptr, out, nullptr);  // what changed
//   BddEnc_print_bdd_end(enc);
//   BddEnc_print_set_of_states(enc, reach, false, true, nullptr, out, nullptr);
//   node_ptr f = BddEnc_bdd_to_wff(enc, b, vars);           // over scalar vars
//   BddEnc_print_bdd_wff(enc, b, vars, true, false, 0, out); // with DAG defines
//   BddEnc_dump_expr(enc, parsed, "f", 1, file);             // dot graph f[0], f[1], ...
#pragma once

#include "tessel/core/enc/AddArray.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/utils/array.h"

#include <cstdio>

class OStream;
typedef OStream* OStream_ptr;

// Prints one assignment of a value to a symbol.
typedef void (*BddEncPrintFn)(BddEnc_ptr enc, OStream_ptr out, node_ptr symbol, node_ptr value,
                              void* arg);

// Opens a printing scope over the symbols (not owned); with changes_only a
// symbol is printed only when its value differs from the one last printed
// in the scope.
void BddEnc_print_bdd_begin(BddEnc_ptr self, NodeList_ptr symbols, bool changes_only);
void BddEnc_print_bdd_end(BddEnc_ptr self);
// The values the BDD gives to the scope's symbols, through the callback or
// as "symbol = value" lines; the number printed (FALSE prints "FALSE").
int BddEnc_print_bdd(BddEnc_ptr self, bdd_ptr b, BddEncPrintFn fn, OStream_ptr out, void* arg);

// The values one sparse assignment of b gives to the symbols, as a chain of
// AND cells (freed with free_list) holding EQUAL(symbol, value) in symbol
// order. With required_only, symbols the assignment leaves free are left
// out. When assignment is given it receives the BDD of the equalities.
node_ptr BddEnc_assign_symbols(BddEnc_ptr self, bdd_ptr b, NodeList_ptr symbols, bool required_only,
                               bdd_ptr* assignment);

void BddEnc_print_set_of_states(BddEnc_ptr self, bdd_ptr states, bool changes_only,
                                bool show_defines, BddEncPrintFn fn, OStream_ptr out, void* arg);
void BddEnc_print_set_of_inputs(BddEnc_ptr self, bdd_ptr inputs, bool changes_only,
                                BddEncPrintFn fn, OStream_ptr out, void* arg);
void BddEnc_print_set_of_state_input_pairs(BddEnc_ptr self, bdd_ptr pairs, bool changes_only,
                                           BddEncPrintFn fn, OStream_ptr out, void* arg);
// The models of a BDD over current, frozen, input and next variables.
void BddEnc_print_set_of_trans_models(BddEnc_ptr self, bdd_ptr b, OStream_ptr out);

// A formula equivalent to the BDD over the scalar variables (no NEXT nodes,
// no bits: the next values and the bits of words are added here).
node_ptr BddEnc_bdd_to_wff(BddEnc_ptr self, bdd_ptr b, NodeList_ptr vars);

// The symbols of the cons list (NodeList) whose evaluation depends on a
// variable of the cube, in list order; with_next, each symbol is followed by
// its NEXT node when that depends on the cube.
NodeList_ptr BddEnc_get_vars_in_cube(BddEnc_ptr self, bdd_ptr cube, node_ptr symbols,
                                     bool with_next);
NodeList_ptr BddEnc_get_vars_in_cube_NodeList(BddEnc_ptr self, bdd_ptr cube, NodeList_ptr symbols,
                                              bool with_next);
// "Current VARS:" and the symbols of the list that depend on the cube, then
// "Next VARS:" and the NEXT nodes that do.
void BddEnc_print_vars_in_cube(BddEnc_ptr self, bdd_ptr cube, node_ptr symbols, OStream_ptr out);

// Prints BddEnc_bdd_to_wff of the BDD and a newline: as a DAG (shared parts
// as introduced defines written after it), indented from the column, or
// plain.
void BddEnc_print_bdd_wff(BddEnc_ptr self, bdd_ptr b, NodeList_ptr vars, bool as_dag, bool indented,
                          int start_at, OStream_ptr out);
// "formula models: N (2^k)", then with models the models of the formula,
// else with formula the formula over the state and frozen variables.
void BddEnc_print_formula_info(BddEnc_ptr self, node_ptr expr, bool models, bool formula,
                               OStream_ptr out);
// The information of a parsed predicate (the expression is the left child)
// between two rules of "#" on the output stream; a non-Boolean expression is
// refused with "expression is not a predicate." on the error stream.
void BddEnc_print_formula(TesselEnv_ptr env, node_ptr parsed, bool models, bool formula);

// Writes the diagrams of a parsed expression (the left child) named by the
// base name (one diagram) or base[i] (several), format 1 dot or 2 daVinci;
// 0 on success, 1 (with a message on the error stream) for an expression
// whose type is wrong or has no diagrams.
int BddEnc_dump_expr(BddEnc_ptr self, node_ptr parsed, const char* base_name, int format,
                     FILE* out);
// The ADDs of the array as a dot or daVinci graph, variables named as the
// encoder names them; 0 on success, 1 on failure.
int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr array, const char** onames, FILE* out);
int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr array, const char** onames,
                                 FILE* out);

// The prime implicants of b over the variables of the layers: an array of
// node_ptr, one per prime, each a cons list of COLON(variable, value) in
// reverse symbol order. Word variables are not handled (internal error).
array_t* BddEnc_ComputePrimeImplicants(BddEnc_ptr self, const array_t* layer_names, bdd_ptr b);
