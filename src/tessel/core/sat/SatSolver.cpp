// The solver base: names, caches and group lists, the timing and logging of
// every solve, the forcing of constant CNFs (which never reach a back end)
// and the unreachable-code defaults of the virtual slots.
#include "tessel/core/sat/SatSolver.h"

#include "libs/dd/util/util.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <climits>

namespace {

constexpr const char* kSatSolverPath = "tessel/core/sat/SatSolver";
// Group ids are integers stored directly in the list cells as pointers, so a negative id needs no
// allocation.
constexpr SatSolverGroup kPermanentGroup = -1;

bool verbose(const SatSolver* self) {
  return opt_verbose_level_gt(OptsHandler_get_instance(self->environment), 0);
}

// Null means "not computed yet" to the model and conflict getters, so each pointer is reset once
// its list is destroyed. Lists that callers obtained earlier become invalid here.
void discard_caches(SatSolver_ptr self) {
  if (self->model != nullptr) {
    Slist_destroy(self->model);
    self->model = nullptr;
  }
  if (self->conflict != nullptr) {
    Slist_destroy(self->conflict);
    self->conflict = nullptr;
  }
}

} // namespace

// Every solve entry point passes its back end call through here as a closure, which runs before
// this function returns.
SatSolverResult sat_solver_timed_solve(SatSolver_ptr self,
                                       const std::function<SatSolverResult()>& solve) {
  // Dropped before solving, whatever the outcome, so that a model or conflict list from an earlier
  // solve cannot be returned for this one.
  discard_caches(self);
  Logger_ptr logger = TesselEnv_logger(self->environment);
  if (verbose(self)) Logger_log(logger, "Invoking solver '%s'...\n", self->name.c_str());
  long start = util_cpu_time();
  SatSolverResult result = solve();
  // Holds the last solve only and is not a running total. A start of 1200 and an end of 3700 store
  // 2500, logged as 2.5 seconds.
  self->solvingTime = util_cpu_time() - start;
  if (verbose(self))
    Logger_log(logger, "Solver '%s' returned after %f secs \n", self->name.c_str(),
               static_cast<double>(self->solvingTime) / 1000.0);
  return result;
}

// Both lists are created here and destroyed by the destructor. The permanent group goes in first
// because SatSolver_get_permanent_group reads the head of the list.
SatSolver::SatSolver(TesselEnv_ptr env, const char* name)
    : EnvObject(env), name(name != nullptr ? name : "Unknown"), existingGroups(Olist_create()),
      unsatisfiableGroups(Olist_create()) {
  Olist_append(existingGroups, SatSolverGroup_to_ptr(kPermanentGroup));
}

// The group lists hold plain integers in their cells, so there are no elements to free.
SatSolver::~SatSolver() {
  discard_caches(this);
  Olist_destroy(existingGroups);
  Olist_destroy(unsatisfiableGroups);
}

void SatSolver::finalize(void*) {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_finalize");
}
// The defaults that return a value have no return statement after the stop, so they depend on it
// not returning.
void SatSolver::add(const Be_Cnf_ptr, SatSolverGroup) {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_add");
}
void SatSolver::set_polarity(const Be_Cnf_ptr, int, SatSolverGroup) {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_set_polarity");
}
SatSolverResult SatSolver::solve_all_groups() {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_solve_all_groups");
}
SatSolverResult SatSolver::solve_all_groups_assume(Slist_ptr) {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_solve_all_groups_assume");
}
Slist_ptr SatSolver::make_model() {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_make_model");
}
int SatSolver::get_cnf_var(int) {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_get_cnf_var");
}
// True is the cautious answer for a back end that keeps no record of its variables.
bool SatSolver::knows_cnf_var(int) {
  return true;
}
Slist_ptr SatSolver::get_conflicts() {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_get_conflicts");
}
void SatSolver::set_random_mode(double) {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_set_random_mode");
}
void SatSolver::set_polarity_mode(SatPolarityMode) {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_set_polarity_mode");
}
SatPolarityMode SatSolver::get_polarity_mode() {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_get_polarity_mode");
}
// Unlike most defaults, this one and the next two may be reached: the limit is ignored, the count
// stays 0, and simplification is left as it was.
void SatSolver::set_propagation_limit(long) {}
long SatSolver::get_propagation_count() {
  return 0;
}
void SatSolver::turn_off_simplification() {}
SatSolverGroup SatSolver::curr_itp_group() {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_curr_itp_group");
}
SatSolverGroup SatSolver::new_itp_group() {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_new_itp_group");
}
void* SatSolver::extract_interpolant(int, SatSolverGroup*, SatSolverItpCback_ptr, void*) {
  error_unreachable_code_at(kSatSolverPath, __LINE__, "sat_solver_extract_interpolant");
}

// Elements are compared as pointers, not by content. A list without the element is left unchanged.
void sat_solver_RemoveFromList(lsList list, const lsGeneric element) {
  lsGen gen = lsStart(list);
  lsGeneric data;
  lsHandle handle;
  while (lsNext(gen, &data, &handle) == LS_OK) {
    if (data == element) {
      // The scan stops at once because the handle belongs to the removed item; the generator is
      // still released below.
      lsRemoveItem(handle, &data);
      break;
    }
  }
  lsFinish(gen);
}

void SatSolver_destroy(SatSolver_ptr self) {
  // The environment, verbosity and logger are fetched up front, because self is gone by the time
  // "Done" is logged.
  TesselEnv_ptr env = self->environment;
  bool talk = verbose(self);
  Logger_ptr logger = TesselEnv_logger(env);
  if (talk) Logger_log(logger, "Destroying a SAT solver instance '%s'\n", self->name.c_str());
  Object_destroy(OBJECT(self), nullptr);
  if (talk) Logger_log(logger, "Done\n");
}

const char* SatSolver_get_name(const SatSolver_ptr self) {
  return self->name.c_str();
}

// Relies on the permanent group staying at the head of existingGroups, so back ends must add new
// groups behind it.
SatSolverGroup SatSolver_get_permanent_group(const SatSolver_ptr self) {
  return SatSolverGroup_from_ptr(Oiter_element(Olist_first(self->existingGroups)));
}

long SatSolver_get_last_solving_time(const SatSolver_ptr self) {
  return self->solvingTime;
}

void SatSolver_add(const SatSolver_ptr self, const Be_Cnf_ptr cnf, SatSolverGroup group) {
  // INT_MAX as formula literal marks a constant CNF, which has no literal to define. Its truth
  // value takes effect only in SatSolver_set_polarity.
  if (Be_Cnf_GetFormulaLiteral(cnf) == INT_MAX) return;
  self->add(cnf, group);
}

void SatSolver_set_polarity(const SatSolver_ptr self, const Be_Cnf_ptr cnf, int polarity,
                            SatSolverGroup group) {
  if (Be_Cnf_GetFormulaLiteral(cnf) != INT_MAX) {
    self->set_polarity(cnf, polarity, group);
    return;
  }
  // A constant: true without clauses, false with the empty clause.
  int value = Be_Cnf_GetClauses(cnf)->empty() ? 1 : -1;
  Logger_ptr logger = TesselEnv_logger(self->environment);
  // The product is the value actually forced. True with polarity 1 and false with polarity -1 both
  // give 1 and constrain nothing; true with polarity -1 gives -1, a contradiction.
  if (value * polarity == 1) {
    if (verbose(self)) Logger_log(logger, "The true constant has been added to a solver\n");
    return;
  }
  if (verbose(self)) Logger_log(logger, "The false constant has been added to a solver\n");
  // Once interpolation is on, a forced false goes to the back end instead of the list, so its
  // set_polarity must cope with a CNF whose literal is INT_MAX.
  if (self->interpolation) {
    self->set_polarity(cnf, polarity, group);
    return;
  }
  void* g = SatSolverGroup_to_ptr(group);
  // Each group is listed at most once, so removing one entry is enough to clear its mark.
  if (!Olist_contains(self->unsatisfiableGroups, g)) Olist_prepend(self->unsatisfiableGroups, g);
}

bool SatSolver_knows_cnf_var(const SatSolver_ptr self, int var) {
  return self->knows_cnf_var(var);
}

void SatSolver_set_preferred_variables(const SatSolver_ptr self, Slist_ptr variables) {
  self->set_preferred_variables(variables);
}

void SatSolver_clear_preferred_variables(const SatSolver_ptr self) {
  self->clear_preferred_variables();
}

SatSolverResult SatSolver_solve_all_groups(const SatSolver_ptr self) {
  return sat_solver_timed_solve(self, [self] {
    // A group forced to false settles the conjunction without the back end. The test sits inside
    // the closure so that caches are still dropped and the time recorded. The braces give both
    // returns the same type, which the lambda's deduced result requires.
    if (!Olist_is_empty(self->unsatisfiableGroups)) return SatSolverResult{SAT_RESULT_UNSAT};
    return self->solve_all_groups();
  });
}

// There is no shortcut for groups forced to false here; the back end's override has to take them
// into account.
SatSolverResult SatSolver_solve_all_groups_assume(const SatSolver_ptr self, Slist_ptr assumptions) {
  return sat_solver_timed_solve(
      self, [self, assumptions] { return self->solve_all_groups_assume(assumptions); });
}

// Built on first request and then reused until the next solve discards it. The caller must not
// destroy the list, since the solver does.
Slist_ptr SatSolver_get_model(const SatSolver_ptr self) {
  if (self->model == nullptr) self->model = self->make_model();
  return self->model;
}

// Cached in the same way as the model, so repeated calls between two solves return the same list.
Slist_ptr SatSolver_get_conflicts(const SatSolver_ptr self) {
  if (self->conflict == nullptr) self->conflict = self->get_conflicts();
  return self->conflict;
}

int SatSolver_get_cnf_var(const SatSolver_ptr self, int var) {
  return self->get_cnf_var(var);
}

void SatSolver_set_random_mode(SatSolver_ptr self, double seed) {
  self->set_random_mode(seed);
}

void SatSolver_set_polarity_mode(SatSolver_ptr self, SatPolarityMode mode) {
  self->set_polarity_mode(mode);
}

SatPolarityMode SatSolver_get_polarity_mode(const SatSolver_ptr self) {
  return self->get_polarity_mode();
}

void SatSolver_set_propagation_limit(SatSolver_ptr self, long n) {
  self->set_propagation_limit(n);
}

long SatSolver_get_propagation_count(const SatSolver_ptr self) {
  return self->get_propagation_count();
}

void SatSolver_turn_off_simplification(SatSolver_ptr self) {
  self->turn_off_simplification();
}

SatSolverGroup SatSolver_curr_itp_group(const SatSolver_ptr self) {
  return self->curr_itp_group();
}

SatSolverGroup SatSolver_new_itp_group(const SatSolver_ptr self) {
  // Set before the back end is called and not cleared by any function here. From then on,
  // SatSolver_set_polarity passes forced false constants to the back end.
  self->interpolation = true;
  return self->new_itp_group();
}

void* SatSolver_extract_interpolant(const SatSolver_ptr self, int nof_ga_groups,
                                    SatSolverGroup* ga_groups, SatSolverItpCback_ptr factory,
                                    void* data) {
  return self->extract_interpolant(nof_ga_groups, ga_groups, factory, data);
}
