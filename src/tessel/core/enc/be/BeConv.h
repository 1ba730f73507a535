// Boolean expressions of the model's Boolean encoding made into untimed
// circuits of a Boolean-expression encoder: what the BE machine, bounded
// model checking and the SAT trace executors build their problems from.
//
//   be_ptr init = Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_init(SEXP_FSM(bool_fsm)));
//   node_ptr justice = Bmc_Conv_BexpList2BeList(be_enc, list);   // CONS list of be_ptr
//
// Results are memoised per expression in a table of the encoder's symbol
// table, emptied whenever symbols are removed from it. Expressions are
// walked with an explicit stack.
#pragma once

#include "tessel/core/enc/be/BeEnc.h"

#include <vector>

// The untimed circuit of a Boolean expression (variables and bits, NEXT of
// state variables, the connectives, CASE and IFTHENELSE, ATTIME of a time);
// a null expression is true. NEXT of a frozen variable is the variable
// itself. A FAILURE is warned about (or reported, for a kind without a
// warning) and taken as true; any other node is an internal error.
be_ptr Bmc_Conv_Bexp2Be(BeEnc_ptr be_enc, node_ptr expr);
// A CONS list of the circuits of the list's expressions, in the same order;
// null for an empty list. The cells are new; the caller frees them with
// free_list.
node_ptr Bmc_Conv_BexpList2BeList(BeEnc_ptr be_enc, node_ptr list);

// Empties the memo of the symbol table (its circuits belong to an encoder
// that goes away).
void be_conv_clean_memo(SymbTable_ptr st);
// Appends the circuits the memo of the symbol table holds.
void be_conv_memo_circuits(SymbTable_ptr st, std::vector<be_ptr>* out);
