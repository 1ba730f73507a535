// Booleanisation: an expression over the flattened model becomes one whose
// atoms are all Boolean (Boolean variables, bits of the Boolean encoding of
// scalar and word variables, under NEXT or ATTIME, Boolean constants). The
// temporal and specification structure stays. Words are booleanised bit by
// bit with the node_word_* operations; scalar parts without a Boolean rule
// go through the BDD encoder (to an ADD over the encoding bits and back).
//
//   node_ptr b = Compile_expr2bexpr(enc, det_layer, expr);  // may declare
//                                                           // determinisation vars
//   node_ptr d = Compile_detexpr2bexpr(enc, expr);          // deterministic only
//
// Results are memoised per (expression, context, next flag) in the symbol
// table's "cbeh" hash ("cbed" when a determinisation layer is given), emptied
// whenever a symbol is removed.
#pragma once

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"

#include <utility>
#include <vector>

// The booleanised expression (null for null). With the option
// "boolean_conversion_uses_predicate_normalization" the expression is first
// put in predicate normal form. det_layer receives the determinisation
// variables of non-deterministic parts, or is null. A failure (a division
// by zero) is an error only where the expression evaluates it: the failures
// of a part that the conditions around it exclude are left out, and the
// expression is then evaluated whole on the decision diagrams, which reports
// a failure some values reach.
node_ptr Compile_expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr);
// As Compile_expr2bexpr for a caller that has judged, under the conditions
// around the expression, the failures it can reach (a division by zero):
// the failures of its parts are left out and the expression is not checked
// on its own.
node_ptr Compile_expr2bexpr_judged(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr);
// Compile_expr2bexpr of each conjunct of an AND tree (a conjunct is a node
// that is not an AND), joined again by AND in the tree's shape, left to
// right; one booleaniser serves every conjunct (a section of a machine with
// many constraints).
node_ptr Compile_expr2bexpr_conjuncts(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr);
// Records, for each pair (e, b), that the booleanisation of e in the empty
// context at the current time with a determinisation layer (the Boolean
// model's) is b: a reader that builds a model from a circuit knows it by
// construction for the names of the circuit's gates, and the booleaniser then
// need not walk the gates again. The pairs are (exprs[i], bexprs[i]) for each
// i of `at`, in that order (arrays the reader holds anyway, indexed by its
// variables). The caller answers for the pairs (they are not checked); they
// last as the memo does, until a symbol is removed.
void Compile_expr2bexpr_note_known(SymbTable_ptr st, const std::vector<node_ptr>& exprs,
                                   const std::vector<node_ptr>& bexprs,
                                   const std::vector<unsigned>& at);
// As Compile_expr2bexpr without a layer and without normalisation.
node_ptr Compile_detexpr2bexpr(BddEnc_ptr enc, node_ptr expr);
// The conjunction of the booleanised conjuncts of a CONS or AND list (a
// list under NEXT is booleanised with the next flag set); stops at FALSE.
node_ptr Compile_detexpr2bexpr_list(BddEnc_ptr enc, node_ptr expr);
// Whether every part of the expression has a finite Boolean encoding. With
// word_unbooleanizable, word variables count as not booleanisable. cache is
// an assoc kept by the caller across calls with the same flag, or null.
bool Compile_is_expr_booleanizable(SymbTable_ptr st, node_ptr expr, bool word_unbooleanizable,
                                   hash_ptr cache);
