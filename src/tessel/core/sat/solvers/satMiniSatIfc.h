// A flat wrapper over one MiniSat instance (a MinisatSolver), speaking in
// signed integer literals whose variables are numbered from 1. No exception
// leaves it: MiniSat running out of memory marks the instance, which from
// then on adds nothing and answers MINISAT_MEMOUT to every solve.
//
//   MiniSat_ptr ms = MiniSat_Create();
//   int a = MiniSat_New_Variable(ms), b = MiniSat_New_Variable(ms);
//   int clause[] = {a, -b};
//   MiniSat_Add_Clause(ms, clause, 2);
//   int assume[] = {b};
//   if (MiniSat_Solve_Assume(ms, 1, assume) == MINISAT_SAT)
//     bool a_true = MiniSat_Get_Value(ms, a) == 1;
//   MiniSat_Delete(ms);
#pragma once

struct MiniSatInstance;
typedef MiniSatInstance* MiniSat_ptr;

// Answers of the solves.
enum {
  MINISAT_UNSAT = 0,
  MINISAT_SAT = 1,
  MINISAT_UNDETERMINED = 2, // an interrupt was pending at a poll
  MINISAT_MEMOUT = 3,       // MiniSat ran out of memory, now or before
};

// A new solver that decides variables false first, polling the framework's
// interrupt flag while it solves.
MiniSat_ptr MiniSat_Create();
// Destroys it; null is ignored.
void MiniSat_Delete(MiniSat_ptr ms);

int MiniSat_Nof_Variables(MiniSat_ptr ms);
int MiniSat_Nof_Clauses(MiniSat_ptr ms);
// A new frozen decision variable: its number (from 1), or 0 once memory ran
// out.
int MiniSat_New_Variable(MiniSat_ptr ms);
// Adds the clause; whether the solver is still consistent.
int MiniSat_Add_Clause(MiniSat_ptr ms, int* clause_lits, int num_lits);
// Solves without assumptions / under the assumptions (simplifying first).
int MiniSat_Solve(MiniSat_ptr ms);
int MiniSat_Solve_Assume(MiniSat_ptr ms, int nof_assumed, int* assumptions);
// Level-0 simplification; whether the solver is still consistent.
int MiniSat_simplifyDB(MiniSat_ptr ms);
// Whether MiniSat ran out of memory in this instance.
bool MiniSat_Out_Of_Memory(MiniSat_ptr ms);
// Each later solve ends MINISAT_UNDETERMINED once it has made about n
// propagations; 0 lifts the limit. The propagations of every solve so far.
void MiniSat_Set_Propagation_Limit(MiniSat_ptr ms, long n);
long MiniSat_Nof_Propagations(MiniSat_ptr ms);
// Later solves run without MiniSat's simplifier (its subsumption checks
// and the occurrence lists it keeps for them); for good.
void MiniSat_Turn_Off_Simplification(MiniSat_ptr ms);

// After MINISAT_SAT: 1 when the model makes the variable true, 0 otherwise;
// -1 for a variable beyond the last.
int MiniSat_Get_Value(MiniSat_ptr ms, int var_num);
// After MINISAT_UNSAT under assumptions: the size of the final conflict and
// its literals negated (the assumptions, as given, that clash).
int MiniSat_Get_Nof_Conflict_Lits(MiniSat_ptr ms);
void MiniSat_Get_Conflict_Lits(MiniSat_ptr ms, int* conflict_lits);

// Mode 0 true first, 1 false first, 3 random, anything else saved phase.
void MiniSat_Set_Polarity_Mode(MiniSat_ptr ms, int mode);
int MiniSat_Get_Polarity_Mode(MiniSat_ptr ms);
void MiniSat_Set_Random_Seed(MiniSat_ptr ms, double seed);
// A 0-based variable tried first by the decisions; the list clears with
// MiniSat_Clear_Preferred_Variables.
void MiniSat_Set_Preferred_Variable(MiniSat_ptr ms, int var);
void MiniSat_Clear_Preferred_Variables(MiniSat_ptr ms);
