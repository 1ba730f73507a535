// Labels and combinators made by label kind (AutomataLabelType).
//
//   AutomataLabel_ptr l = automata_create_label_from_expr(kind, bdd_enc, e);
//   AutomataLabelCombinator_ptr c = automata_create_combinator(kind, bdd_enc);
//
// An unknown kind is the package's unknown-label-type error. Hybrid labels
// cannot be made from an expression (their expression is built from event,
// guards and effects) and have no combinator: both stop the program.
#pragma once

#include "tessel/core/node/node.h"

class AutomataLabel;
typedef AutomataLabel* AutomataLabel_ptr;
class AutomataLabelCombinator;
typedef AutomataLabelCombinator* AutomataLabelCombinator_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;

// A new empty label of the kind.
AutomataLabel_ptr automata_create_label(int label_type, BddEnc_ptr enc);
// A new label of the kind holding the expression (for BDD labels, its BDD
// by the encoder too).
AutomataLabel_ptr automata_create_label_from_expr(int label_type, BddEnc_ptr enc, node_ptr expr);
AutomataLabelCombinator_ptr automata_create_combinator(int label_type, BddEnc_ptr enc);
