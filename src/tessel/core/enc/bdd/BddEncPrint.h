// What the BDD encoder shows a user: the values that states, inputs and
// state-input pairs give to the model's symbols, listings of sets of them,
// the models of a relation, and a formula equivalent to a BDD.
//
//   BddEnc_print_bdd_begin(enc, symbols, true);            // changes only
//   BddEnc_print_bdd(enc, state1, nullptr, out, nullptr);  // every symbol
//   BddEnc_print_bdd(enc, state2, nullptr, out, nullptr);  // what changed
//   BddEnc_print_bdd_end(enc);
//   BddEnc_print_set_of_states(enc, reach, false, true, nullptr, out, nullptr);
//   node_ptr f = BddEnc_bdd_to_wff(enc, b, vars);           // over scalar vars
//   BddEnc_dump_addarray_dot(enc, adds, names, file);      // one graph
#pragma once

#include "tessel/core/enc/AddArray.h"
#include "tessel/core/enc/bdd/BddEnc.h"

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

// The ADDs of the array as one dot (daVinci) graph on the file, the roots
// named by onames and the inputs by the encoder's variables; 0 on success,
// 1 when the dump failed.
int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr array, const char** onames, FILE* file);
int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr array, const char** onames,
                                 FILE* file);
