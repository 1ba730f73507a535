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

// The package's start-up, shut-down and reset: they create, remove, and
// remove then create again its eight memo tables in the environment, in one
// fixed order (the SB00/EH00 rewriting, suffix operators, SEREs, SONF
// encodings, sugar automata, automata-package automata, normal-form
// variables and SONF variables).
void SugarTessel_Init(TesselEnv_ptr env);
void SugarTessel_Quit(TesselEnv_ptr env);
void SugarTessel_Reset(TesselEnv_ptr env);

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

// --- Symbolic encodings over Boolean location variables ---

class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

// An automaton as model-language expressions (shared nodes): L one variable
// per location, R one per non-accepting location (the breakpoint encoding;
// in the choice encoding the choice-variable declarations VAR(x, k)), LR
// both, I the initial condition, F the accepting locations (their
// conjunction in the choice encoding), Rempty that R is empty and the name
// it is defined under, T the transitions of L, TLR those of (L, R). Lists
// are cons lists, newest first.
struct Sugar_Automaton_SMV {
  NodeList_ptr symbols = nullptr; // the model variables of the labels
  node_ptr L = Nil, R = Nil, LR = Nil, I = Nil, F = Nil;
  node_ptr Rempty = Nil, Rempty_symbol = Nil, counter_symbol = Nil;
  node_ptr T = Nil, TLR = Nil;
};
typedef Sugar_Automaton_SMV* Sugar_Automaton_SMV_ptr;

Sugar_Automaton_SMV_ptr Sugar_Automaton_SMVCreate(TesselEnv_ptr env);
void Sugar_Automaton_SMVFree(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv);
// The breakpoint encoding (split: each obligation guarded by NOT Rempty);
// null for null. Names: qL_N_i, qR_N_i, __Rempty__N, N counting the calls
// of this and of the _opt variant over the process.
Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMV(SymbTable_ptr st, SugarAutomaton_ptr automaton,
                                              int split);
// The same with the counter symbol __counter__N; the self-loop locations
// (SugarAutomatonFindSCCs) are listed as "COUNTER RANGE" on the error stream
// and keep their R variables, so that the formulas name only declared
// variables.
Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMV_opt(SymbTable_ptr st, SugarAutomaton_ptr automaton,
                                                  int split);
// The choice encoding: locations qLi, a choice variable _psldet_psl_k for
// each location of two or more edges.
Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMVD(TesselEnv_ptr env, SugarAutomaton_ptr automaton);
// The label of an edge as a model-language formula.
node_ptr get_formula_from_label(TesselEnv_ptr env, array_t* label);

NodeList_ptr Sugar_Automaton_SMV_GetSymbols(Sugar_Automaton_SMV_ptr smv);
node_ptr Sugar_Automaton_SMV_GetL(Sugar_Automaton_SMV_ptr smv);
node_ptr Sugar_Automaton_SMV_GetR(Sugar_Automaton_SMV_ptr smv);
node_ptr Sugar_Automaton_SMV_GetI(Sugar_Automaton_SMV_ptr smv);
node_ptr Sugar_Automaton_SMV_GetT(Sugar_Automaton_SMV_ptr smv);
node_ptr Sugar_Automaton_SMV_GetF(Sugar_Automaton_SMV_ptr smv);
node_ptr Sugar_Automaton_SMV_GetRempty(Sugar_Automaton_SMV_ptr smv);
node_ptr Sugar_Automaton_SMV_GetRempty_symbol(Sugar_Automaton_SMV_ptr smv);
node_ptr Sugar_Automaton_SMV_GetTLR(Sugar_Automaton_SMV_ptr smv);

// --- Printers ---

// The listing form ("-> q0", one line per edge with its label, then
// "AcceptStates  "); nothing for null.
void Sugar_AutomatonTesselPrint(FILE* file, SugarAutomaton_ptr automaton);
// The weak alternating Büchi form ("aba { state $s0 ... initial { ... } }").
void Sugar_AutomatonTesselPrintWABA(TesselEnv_ptr env, FILE* file, SugarAutomaton_ptr automaton);
// The Alaska form; location numbers continue from the previous printout.
void Sugar_AutomatonAlaskaPrint(TesselEnv_ptr env, FILE* file, SugarAutomaton_ptr automaton);
// Reports an expansion refused past its bound on the error stream and ends
// the command as a failure (the error path of the translation's bounds).
[[noreturn]] void Sugar_TesselReportRefusedExpansion(TesselEnv_ptr env,
                                                     const SugarExpansionRefused& refusal);
// The formula's automaton in the listing form: the alternating one, its
// expansion (nondeterministic) or the determinised expansion (the
// deterministic flag wins).
void PSLToAut(TesselEnv_ptr env, FILE* file, node_ptr formula, int nondeterministic,
              int deterministic);
// The formula's automaton in the listing form on the output stream and in
// the WABA form on the file.
void PSLToWABA(TesselEnv_ptr env, FILE* file, node_ptr formula, int unused1, int unused2);
