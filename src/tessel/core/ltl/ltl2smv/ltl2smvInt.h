// Shared by the files of the tableau translation.
#pragma once

#include "tessel/core/ltl/ltl2smv/ltl2smv.h"
#include "tessel/core/node/NodeType.h"

// Whether the tableau treats the expression as a proposition: constants,
// names, relational, arithmetic and word operators, conditionals.
bool ltl2smv_is_propositional_leaf(node_ptr e);
// "Unexpected expression found during <step>: <e>" on the error stream, then
// the exit path with status 1.
[[noreturn]] void ltl2smv_unexpected(TesselEnv_ptr env, const char* step, node_ptr e);
// The formula over OR, NOT, U, S, X, Y and propositions.
node_ptr ltl2smv_normalise_formula(TesselEnv_ptr env, node_ptr formula);
