// PSL formulas and SEREs as sugar automata, the texts of their labels, and
// the reading of PSL text.
//
//   node_ptr f = psl_get_formula_from_string(env, "always (a -> next b)");
//   SugarAutomaton_ptr a = Sugar_TesselAutomatonGenerate(env, f);
//   SugarAutomaton_ptr n = SugarTesselAutomatonNot(env, f);   // of !f
//   Sugar_AutomatonFree(a);
//
// The labels' literals hold the PSL texts of the propositions they stand for
// (psl_node_sprint_expr), which read back as the same expressions. The
// translators walk the formula with an explicit stack. An operator they do
// not translate is a user error: its message on the error stream, then the
// error manager's exit with status 1 (unwinding to the running command).
#pragma once

#include "caldra/core/sugar/sugarAutomaton.h"
#include "tessel/core/node/node.h"

// The PSL node tree of the text (";" appended), or null when the text does
// not parse (the parser reports why).
node_ptr psl_get_formula_from_string(TesselEnv_ptr env, const char* text);

// The PSL text of an identifier or propositional expression, new (the
// caller frees it with free), or null for null.
char* psl_node_sprint_expr(TesselEnv_ptr env, node_ptr expr);

// The automaton of the formula, of its negation, and of a SERE (on finite
// words); null for null.
SugarAutomaton_ptr Sugar_TesselAutomatonGenerate(TesselEnv_ptr env, node_ptr formula);
SugarAutomaton_ptr SugarTesselAutomatonNot(TesselEnv_ptr env, node_ptr formula);
SugarAutomaton_ptr SugarTesselAutomatonSere(TesselEnv_ptr env, node_ptr sere);
