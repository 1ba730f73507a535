// The incremental solver's entry points and the unreachable-code defaults
// of its slots.
#include "tessel/core/sat/SatIncSolver.h"

#include "tessel/core/utils/error_stops.h"

namespace {
// Passed with the line number and the slot's name to each stop below, to tell which default was
// reached.
constexpr const char* kSatIncSolverPath = "tessel/core/sat/SatIncSolver";
} // namespace

void SatIncSolver::finalize(void*) {
  error_unreachable_code_at(kSatIncSolverPath, __LINE__, "sat_inc_solver_finalize");
}
// Like the other defaults with a result, this has no return statement, so it relies on the stop
// never coming back.
SatSolverGroup SatIncSolver::create_group() {
  error_unreachable_code_at(kSatIncSolverPath, __LINE__, "sat_inc_solver_create_group");
}
void SatIncSolver::destroy_group(SatSolverGroup) {
  error_unreachable_code_at(kSatIncSolverPath, __LINE__, "sat_inc_solver_destroy_group");
}
void SatIncSolver::move_to_permanent_and_destroy_group(SatSolverGroup) {
  error_unreachable_code_at(kSatIncSolverPath, __LINE__,
                            "sat_inc_solver_move_to_permanent_and_destroy_group");
}
SatSolverResult SatIncSolver::solve_groups(const Olist_ptr) {
  error_unreachable_code_at(kSatIncSolverPath, __LINE__, "sat_inc_solver_solve_groups");
}
SatSolverResult SatIncSolver::solve_without_groups(const Olist_ptr) {
  error_unreachable_code_at(kSatIncSolverPath, __LINE__, "sat_inc_solver_solve_without_groups");
}

SatSolverGroup SatIncSolver_create_group(const SatIncSolver_ptr self) {
  return self->create_group();
}

// Neither existingGroups nor unsatisfiableGroups is touched here; keeping both in step with the
// destroyed group is up to the override.
void SatIncSolver_destroy_group(const SatIncSolver_ptr self, SatSolverGroup group) {
  self->destroy_group(group);
}

void SatIncSolver_move_to_permanent_and_destroy_group(const SatIncSolver_ptr self,
                                                      SatSolverGroup group) {
  self->move_to_permanent_and_destroy_group(group);
}

// Goes through the common timed solve, so the cached model and conflicts are gone even before the
// back end starts. Unlike SatSolver_solve_all_groups, it does not look at unsatisfiableGroups, so
// a group marked false has to be handled by the override.
SatSolverResult SatIncSolver_solve_groups(const SatIncSolver_ptr self, const Olist_ptr groups) {
  return sat_solver_timed_solve(SAT_SOLVER(self),
                                [self, groups] { return self->solve_groups(groups); });
}

// The list names the groups to leave out, and unsatisfiableGroups is again left to the override.
SatSolverResult SatIncSolver_solve_without_groups(const SatIncSolver_ptr self,
                                                  const Olist_ptr groups) {
  return sat_solver_timed_solve(SAT_SOLVER(self),
                                [self, groups] { return self->solve_without_groups(groups); });
}

void SatIncSolver_destroy(SatIncSolver_ptr self) {
  SatSolver_destroy(SAT_SOLVER(self));
}
