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
// proof that the back end ignores, unless a proof back end is set (below).
SatSolver_ptr Sat_CreateNonIncSolver(TesselEnv_ptr env, const char* satSolver);
SatIncSolver_ptr Sat_CreateIncSolver(TesselEnv_ptr env, const char* satSolver);
SatSolver_ptr Sat_CreateNonIncProofSolver(TesselEnv_ptr env, const char* satSolver);
SatIncSolver_ptr Sat_CreateIncProofSolver(TesselEnv_ptr env, const char* satSolver);

// A back end that logs proofs and extracts interpolants, made by the
// program (no back end of this build logs proofs): when one is set, the two
// proof forms above make their solvers with it, whatever the name.
// Process-wide; null removes it.
typedef SatIncSolver_ptr (*SatProofBackend)(TesselEnv_ptr env);
void Sat_set_proof_backend(SatProofBackend backend);
SatProofBackend Sat_get_proof_backend();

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
