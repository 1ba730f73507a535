// The SAT-solver interface's factory: which solvers this build offers, by
// name, and the solvers made by name (MiniSat only).
//
//   const char* s = Sat_NormalizeSatSolverName("minisat");   // "MiniSat"
//   char* all = Sat_GetAvailableSolversString();              // caller frees
//   SatIncSolver_ptr solver = Sat_CreateIncSolver(env, get_sat_solver(opts));
//   if (solver == nullptr) ... the name is unknown ...
#pragma once

#include "tessel/core/sat/SatIncSolver.h"

#include <cstdio>

// A new solver of that name (case ignored), or null when the name is
// unknown; logged at verbose level above 0. Every form makes the same
// incremental MiniSat solver, named "MiniSat"; the proof forms ask for a
// proof that the back end ignores.
SatSolver_ptr Sat_CreateNonIncSolver(TesselEnv_ptr env, const char* satSolver);
SatIncSolver_ptr Sat_CreateIncSolver(TesselEnv_ptr env, const char* satSolver);
SatSolver_ptr Sat_CreateNonIncProofSolver(TesselEnv_ptr env, const char* satSolver);
SatIncSolver_ptr Sat_CreateIncProofSolver(TesselEnv_ptr env, const char* satSolver);

// A malloc'ed text naming the available solvers; the caller frees it.
char* Sat_GetAvailableSolversString();
// The canonical name of the solver the text names (case ignored), or null.
const char* Sat_NormalizeSatSolverName(const char* name);
// Writes "The available SAT solvers are: " and each name followed by a blank,
// then a newline.
void Sat_PrintAvailableSolvers(FILE* file);

// The package's start: the option sat_solver accepts the names of the
// available solvers (a refused name lists them on the environment's error
// stream) and reads as the canonical name.
void Sat_init(TesselEnv_ptr env);
