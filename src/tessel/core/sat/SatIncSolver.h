// The incremental SAT solver: clause groups that can be created, retired,
// made permanent and chosen for each solve, so that an engine keeps what
// holds for every bound in the permanent group and the goal of the current
// bound in a group of its own.
//
//   SatSolverGroup g = SatIncSolver_create_group(s);
//   ... add and force the goal in g ...
//   Olist_ptr only = Olist_create();
//   Olist_append(only, SatSolverGroup_to_ptr(g));
//   SatSolverResult r = SatIncSolver_solve_groups(s, only);   // permanent + g
//   SatIncSolver_destroy_group(s, g);
#pragma once

#include "tessel/core/sat/SatSolver.h"

class SatIncSolver : public SatSolver {
public:
  SatIncSolver(TesselEnv_ptr env, const char* name) : SatSolver(env, name) {}

  // The slots that follow those of SatSolver, in order; each default reports
  // unreachable code.
  void finalize(void* arg) override;
  virtual SatSolverGroup create_group();
  virtual void destroy_group(SatSolverGroup group);
  virtual void move_to_permanent_and_destroy_group(SatSolverGroup group);
  virtual SatSolverResult solve_groups(const Olist_ptr groups);
  virtual SatSolverResult solve_without_groups(const Olist_ptr groups);
};
typedef SatIncSolver* SatIncSolver_ptr;

#define SAT_INC_SOLVER(x) (static_cast<SatIncSolver_ptr>(x))
#define SAT_INC_SOLVER_CHECK_INSTANCE(x) ((void)(x))

// A new group, appended to the existing ones.
SatSolverGroup SatIncSolver_create_group(const SatIncSolver_ptr self);
// Removes a group other than the permanent one; its clauses stop binding.
void SatIncSolver_destroy_group(const SatIncSolver_ptr self, SatSolverGroup group);
// The group's clauses become permanent and the group disappears.
void SatIncSolver_move_to_permanent_and_destroy_group(const SatIncSolver_ptr self,
                                                      SatSolverGroup group);
// Solves the permanent group with the groups of the list; the others rest.
SatSolverResult SatIncSolver_solve_groups(const SatIncSolver_ptr self, const Olist_ptr groups);
// Solves every existing group except those of the list (which must not hold
// the permanent group).
SatSolverResult SatIncSolver_solve_without_groups(const SatIncSolver_ptr self,
                                                  const Olist_ptr groups);
void SatIncSolver_destroy(SatIncSolver_ptr self);
