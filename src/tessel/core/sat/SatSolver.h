// The framework's SAT solver: every SAT-based engine talks to a solver only
// through this interface. A formula goes in as a CNF of the circuit layer in
// two steps: its clauses, which only define its formula literal, then the
// forcing of that literal in a clause group.
//
//   SatIncSolver_ptr s = Sat_CreateIncSolver(env, "MiniSat");   // sat/sat.h
//   Be_Cnf_ptr cnf = Be_ConvertToCnf(be, f, 1, RBC_SHERIDAN_CONVERSION);
//   SatSolverGroup g = SatIncSolver_create_group(s);
//   SatSolver_add(SAT_SOLVER(s), cnf, g);
//   SatSolver_set_polarity(SAT_SOLVER(s), cnf, 1, g);
//   if (SatSolver_solve_all_groups(SAT_SOLVER(s)) == SAT_RESULT_SAT)
//     use(SatSolver_get_model(SAT_SOLVER(s)));       // owned by the solver
//   SatIncSolver_destroy_group(s, g);                 // g's clauses retire
//   SatIncSolver_destroy(s);
//
// CNF literals are non-zero ints (the CNF conversion's variable, signed).
// Models and conflict lists are Slists of such literals stored as pointers
// (reinterpret_cast through std::intptr_t); they stay owned by the solver and
// are valid until the next solve. The group -1 is the permanent group, which
// every solver has and which can never be destroyed.
#pragma once

#include "tessel/core/rbc/be.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/list.h"
#include "tessel/core/utils/object.h"

#include <cstdint>
#include <functional>
#include <string>

typedef std::intptr_t SatSolverGroup;

typedef int SatSolverResult;
enum {
  SAT_RESULT_INTERNAL_ERROR = -1,
  SAT_RESULT_TIMEOUT = 0, // also an interrupted solve: undetermined
  SAT_RESULT_MEMOUT = 1,
  SAT_RESULT_SAT = 2,
  SAT_RESULT_UNSAT = 3,
};

typedef int SatPolarityMode;
enum {
  SAT_POLARITY_TRUE_FIRST = 0,
  SAT_POLARITY_FALSE_FIRST = 1,
  SAT_POLARITY_SAVED_PHASE = 2, // also any value outside 0..3
  SAT_POLARITY_RANDOM = 3,
};

// The expression-building callbacks of interpolant extraction, defined by
// their callers: the constants, the connectives and the expression of one
// variable of the back end's own numbering (SatSolver_get_cnf_var maps it
// to its CNF literal). No back end of this build builds interpolants.
struct SatSolverItpCback {
  void* (*make_false)(void* data);
  void* (*make_true)(void* data);
  void* (*make_and)(void* data, void* a, void* b);
  void* (*make_or)(void* data, void* a, void* b);
  void* (*make_not)(void* data, void* a);
  void* (*make_var)(void* data, int var);
};
typedef SatSolverItpCback* SatSolverItpCback_ptr;

class SatSolver : public EnvObject {
public:
  // A null name stands for "Unknown".
  SatSolver(TesselEnv_ptr env, const char* name);
  ~SatSolver() override;
  SatSolver(const SatSolver&) = delete;
  SatSolver& operator=(const SatSolver&) = delete;

  // The virtual slots, in their order after finalize and copy. Each default
  // reports unreachable code: a back end that leaves one is incomplete.
  void finalize(void* arg) override;
  virtual void add(const Be_Cnf_ptr cnf, SatSolverGroup group);
  virtual void set_polarity(const Be_Cnf_ptr cnf, int polarity, SatSolverGroup group);
  virtual void set_preferred_variables(Slist_ptr variables) = 0;
  virtual void clear_preferred_variables() = 0;
  virtual SatSolverResult solve_all_groups();
  virtual SatSolverResult solve_all_groups_assume(Slist_ptr assumptions);
  virtual Slist_ptr make_model();
  virtual int get_cnf_var(int lit);
  // Whether a clause given to the solver named the CNF variable; a back end
  // that cannot tell answers true.
  virtual bool knows_cnf_var(int var);
  virtual Slist_ptr get_conflicts();
  virtual void set_random_mode(double seed);
  virtual void set_polarity_mode(SatPolarityMode mode);
  virtual SatPolarityMode get_polarity_mode();
  // Back ends without a propagation limit ignore it and count nothing.
  virtual void set_propagation_limit(long n);
  virtual long get_propagation_count();
  // Back ends without a simplifier ignore it.
  virtual void turn_off_simplification();
  virtual SatSolverGroup curr_itp_group();
  virtual SatSolverGroup new_itp_group();
  virtual void* extract_interpolant(int nof_ga_groups, SatSolverGroup* ga_groups,
                                    SatSolverItpCback_ptr factory, void* data);

  std::string name;
  long solvingTime = 0;          // CPU milliseconds of the last solve
  Slist_ptr model = nullptr;     // cached model, or none
  Slist_ptr conflict = nullptr;  // cached conflict list, or none
  Olist_ptr existingGroups;      // the permanent group first
  Olist_ptr unsatisfiableGroups; // groups into which false was forced
  bool interpolation = false;    // set by SatSolver_new_itp_group
};
typedef SatSolver* SatSolver_ptr;

#define SAT_SOLVER(x) (static_cast<SatSolver_ptr>(x))
#define SAT_SOLVER_CHECK_INSTANCE(x) ((void)(x))

// The group stored in a list cell, and back.
inline void* SatSolverGroup_to_ptr(SatSolverGroup g) {
  return reinterpret_cast<void*>(g);
}
inline SatSolverGroup SatSolverGroup_from_ptr(void* p) {
  return reinterpret_cast<SatSolverGroup>(p);
}

// Runs a back end's solve as every solve runs: the cached model and
// conflicts discarded, the CPU time recorded, "Invoking solver" and "Solver
// returned" logged at verbose level above 0.
SatSolverResult sat_solver_timed_solve(SatSolver_ptr self,
                                       const std::function<SatSolverResult()>& solve);

// Removes the first occurrence of the element from the list.
void sat_solver_RemoveFromList(lsList list, const lsGeneric element);

// Destroys the solver (announced at verbose level above 0).
void SatSolver_destroy(SatSolver_ptr self);
const char* SatSolver_get_name(const SatSolver_ptr self);
SatSolverGroup SatSolver_get_permanent_group(const SatSolver_ptr self);
long SatSolver_get_last_solving_time(const SatSolver_ptr self);

// Adds the clauses of the CNF to the group; a constant CNF adds nothing. The
// CNF stays the caller's.
void SatSolver_add(const SatSolver_ptr self, const Be_Cnf_ptr cnf, SatSolverGroup group);
// Forces the CNF's formula literal times polarity (1 or -1) in an existing
// group. Forcing the constant false marks the group unsatisfiable.
void SatSolver_set_polarity(const SatSolver_ptr self, const Be_Cnf_ptr cnf, int polarity,
                            SatSolverGroup group);
// Whether a clause or literal given to the solver named the CNF variable
// (true when the back end cannot tell).
bool SatSolver_knows_cnf_var(const SatSolver_ptr self, int var);
// CNF variables the decision heuristic tries first, in list order; they
// accumulate until cleared.
void SatSolver_set_preferred_variables(const SatSolver_ptr self, Slist_ptr variables);
void SatSolver_clear_preferred_variables(const SatSolver_ptr self);

// Solves the conjunction of all existing groups.
SatSolverResult SatSolver_solve_all_groups(const SatSolver_ptr self);
// Solves under an Slist of CNF literals taken as assumptions.
SatSolverResult SatSolver_solve_all_groups_assume(const SatSolver_ptr self, Slist_ptr assumptions);

// After a satisfiable solve: one CNF literal per known CNF variable.
Slist_ptr SatSolver_get_model(const SatSolver_ptr self);
// After an unsatisfiable solve under assumptions: the assumptions that
// together made it unsatisfiable.
Slist_ptr SatSolver_get_conflicts(const SatSolver_ptr self);
// The CNF literal of a literal of the back end's own numbering.
int SatSolver_get_cnf_var(const SatSolver_ptr self, int var);

// 0.0 switches random decisions off (saved phase); any other seed seeds the
// back end and selects random polarity.
void SatSolver_set_random_mode(SatSolver_ptr self, double seed);
void SatSolver_set_polarity_mode(SatSolver_ptr self, SatPolarityMode mode);
SatPolarityMode SatSolver_get_polarity_mode(const SatSolver_ptr self);

// Each later solve that has made about n propagations (a measure of its
// work that does not depend on the machine) ends with SAT_RESULT_TIMEOUT, as
// an interrupted one does; 0 lifts the limit. The propagations of every
// solve so far.
void SatSolver_set_propagation_limit(SatSolver_ptr self, long n);
long SatSolver_get_propagation_count(const SatSolver_ptr self);

// Later solves skip the back end's simplification of the clause database
// (subsumption checks over the clauses added since the last solve): for
// incremental callers that add a few clauses before each of many short
// solves, where those checks cost more than the searches they shorten.
// Answers are unchanged; models and conflicts may differ.
void SatSolver_turn_off_simplification(SatSolver_ptr self);

// Interpolation (proof back ends only): every clause added is labelled with
// the current interpolation group, the newest one made; the interpolant of
// the last unsatisfiable solve separates the clauses of the given groups
// (A) from all others (B) and is built with the callbacks.
SatSolverGroup SatSolver_curr_itp_group(const SatSolver_ptr self);
SatSolverGroup SatSolver_new_itp_group(const SatSolver_ptr self);
void* SatSolver_extract_interpolant(const SatSolver_ptr self, int nof_ga_groups,
                                    SatSolverGroup* ga_groups, SatSolverItpCback_ptr factory,
                                    void* data);
