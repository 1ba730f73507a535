// Alternating Büchi word automata given in the ABW text format, read into
// sugar automata, and the small string helpers of the sugar automata.
//
//   -- states q0 and q1
//   -> q0
//   q0 -> q0 Label "TRUE"
//   q0 -> q1 Label "p"
//   q1 -> q1 Label "TRUE"
//   AcceptStates q1
//
// One or more initial conjunctions (an arrow, states joined by "&"), one or
// more edges (source, arrow, destinations joined by commas, Label, a quoted
// text that is kept as one literal), then one AcceptStates part. Comments
// run from "--" to the end of the line, or from "/--" to "--/".
//
//   AbwReadResult r = ABW_Read(file);           // errors as data
//   if (r.automaton == nullptr) report(r.line, r.message);
//   SugarAutomaton_ptr a = ABW_ReadFromFile(env, file); // errors end the command
#pragma once

#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarTessel.h"

#include <cstdio>
#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The outcome of reading an ABW: the automaton (owned by the caller), or
// null with the line and the message of the first error: "syntax error",
// "memory exhausted" (parser stack beyond 10000 entries), "Illegal character
// in parsing abw", or the scanner machinery's own message.
struct AbwReadResult {
  SugarAutomaton_ptr automaton = nullptr;
  int line = 0;
  std::string message;
  bool illegal_character = false; // the error is an illegal character
};

// Reads the file from its current position to its end. Nodes are numbered
// in order of first appearance in the edges (source first, destinations
// from last to first), then in the initial conjunctions and the accepting
// states as they are visited; an edge equal to an earlier one is dropped.
// Re-entrant: each call has its own scanner and parser.
AbwReadResult ABW_Read(FILE* file);

// ABW_Read for a command: an error is printed on the error stream ("abw
// parser: error syntax error\n", "abw parser: error memory exhausted\n",
// "line N: Illegal character in parsing abw\n", or the scanner's message
// followed by "ABW_ReadFromFile: error parsing file\n") and ends the running
// command through the error manager (status 1). The file is not closed.
SugarAutomaton_ptr ABW_ReadFromFile(TesselEnv_ptr env, FILE* file);

// A new text (free with free) holding n in decimal.
char* util_inttostr(int n);
// New texts (free with free) holding the arguments one after the other.
char* util_strcat3(const char* a, const char* b, const char* c);
char* util_strcat4(const char* a, const char* b, const char* c, const char* d);

// --- Checking a model against an ABW read from a file ---
// The automaton of the file is encoded over location variables declared in
// the layer "ABW translation vars" for the duration of one operation; the
// layer is removed on every way out, errors and interrupts included. Each
// phase's processor time is printed as a "DEBUG:" line. Errors of the file
// end the running command as ABW_ReadFromFile does. The file stays open.

// BMC of the ABW for the bounds 0..k (increasing) or k, with the loopback:
// "  is false" at the first bound with a model path the automaton accepts.
// 1 when the SAT solver of option sat_solver is not available, else 0.
int ABW_BmcGenSolvePsl(TesselEnv_ptr env, FILE* file, int k, int loopback, int increasing,
                       int solve, int dump, const char* dump_file);
// Incremental SBMC of NOT G F Rempty on the product of the model with the
// ABW's encoding; the result of the SBMC run.
int ABW_BmcGenSolveSBMC(TesselEnv_ptr env, FILE* file, int k, int virtual_unrolling, int flag);
// Prints the NBW of the ABW (determinised when asked) at detail level 5.
void ABW_GetVISNBW(TesselEnv_ptr env, FILE* file, int determinise);
// Searches the Miyano-Hayashi graph of the ABW and the model for an
// accepting run and prints it.
void ABW_PslExpSymb(TesselEnv_ptr env, FILE* file);

// The layer of the BMC operations in the symbol table of the environment's
// BE machine (insertion policy 2), and its removal.
void ABWBmcDeclareABWVariables(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv);
void ABWBmcPurgeABWVariables(TesselEnv_ptr env);
