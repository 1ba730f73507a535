// The SAT-solver interface: which solvers this build offers, by name.
//
//   const char* s = Sat_NormalizeSatSolverName("minisat");   // "MiniSat"
//   char* all = Sat_GetAvailableSolversString();              // caller frees
#pragma once

#include <cstdio>

// A malloc'ed text naming the available solvers; the caller frees it.
char* Sat_GetAvailableSolversString();
// The canonical name of the solver the text names (case ignored), or null.
const char* Sat_NormalizeSatSolverName(const char* name);
// Writes "The available SAT solvers are: " and each name followed by a blank,
// then a newline.
void Sat_PrintAvailableSolvers(FILE* file);
