// The MiniSat back end: CNF variables and clause groups mapped onto MiniSat
// variables through the flat wrapper.
#include "tessel/core/sat/solvers/SatMinisat.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Real groups are identified by their guard's MiniSat variable, a positive number, so -1 cannot be
// mistaken for one. Clauses of this group are stored without a guard literal and therefore bind in
// every solve.
constexpr SatSolverGroup kPermanentGroup = -1;

// The lists hold void pointers, so integers travel inside them by value. Going through intptr_t
// keeps the sign, which matters because negative literals are stored this way too.
int int_of(void* p) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(p));
}
void* ptr_of(int i) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(i));
}

// Anything other than the three named answers counts as undetermined and is reported as a timeout.
SatSolverResult result_of(int answer) {
  switch (answer) {
  case MINISAT_SAT:
    return SAT_RESULT_SAT;
  case MINISAT_UNSAT:
    return SAT_RESULT_UNSAT;
  case MINISAT_MEMOUT:
    return SAT_RESULT_MEMOUT;
  default:
    return SAT_RESULT_TIMEOUT;
  }
}

bool is_unsatisfiable(SatMinisat* self, SatSolverGroup g) {
  return Olist_contains(self->unsatisfiableGroups, SatSolverGroup_to_ptr(g));
}

// A new MiniSat variable that stands for no CNF variable (a group guard).
int new_guard(SatMinisat* self) {
  int m = MiniSat_New_Variable(self->minisatInstance);
  // The reverse table is indexed by MiniSat variable and must reach m before anyone reads it. The
  // new entry stays 0, marking a guard, unless the caller overwrites it with a CNF variable. A
  // failed creation (0) leaves the table alone.
  if (m > 0 && static_cast<int>(self->minisatVar2cnfVar.size()) <= m)
    self->minisatVar2cnfVar.resize(m + 1, 0);
  return m;
}

// The MiniSat variable of a CNF variable, 0 when it has none yet.
int mapped(const SatMinisat* self, int cnfVar) {
  const bool dense = cnfVar >= 0 && cnfVar < SatMinisat::kDenseCnfVars;
  if (dense) {
    // The dense table grows only when a variable is mapped, so a position past its end simply
    // means not yet mapped.
    return cnfVar < static_cast<int>(self->cnfVar2minisatDense.size())
               ? self->cnfVar2minisatDense[cnfVar]
               : 0;
  }
  auto it = self->cnfVar2minisatVar.find(cnfVar);
  return it != self->cnfVar2minisatVar.end() ? it->second : 0;
}

void map_variable(SatMinisat* self, int cnfVar, int m) {
  if (cnfVar < 0 || cnfVar >= SatMinisat::kDenseCnfVars) {
    self->cnfVar2minisatVar.emplace(cnfVar, m);
    return;
  }
  std::vector<int>& dense = self->cnfVar2minisatDense;
  if (cnfVar >= static_cast<int>(dense.size())) {
    // Doubling from 64 keeps regrowth rare: with an empty table, variable 200 takes the size
    // through 64 and 128 to 256. As cnfVar is below 65536 here, the size never passes 65536.
    std::size_t size = std::max<std::size_t>(64, dense.size());
    while (size <= static_cast<std::size_t>(cnfVar))
      size *= 2;
    dense.resize(size, 0);
  }
  dense[cnfVar] = m;
}

void add_unit(SatMinisat* self, int lit) {
  MiniSat_Add_Clause(self->minisatInstance, &lit, 1);
}

} // namespace

// MiniSat variables are numbered from 1 in this class, so the reverse table starts with an unused
// entry at 0. The clause buffer's initial 10 must equal the initial minisatClauseSize.
SatMinisat::SatMinisat(TesselEnv_ptr env, const char* name)
    : SatIncSolver(env, name), minisatInstance(MiniSat_Create()), minisatVar2cnfVar(1, 0),
      minisatClause(10) {}

SatMinisat::~SatMinisat() {
  MiniSat_Delete(minisatInstance);
}

// The object frees itself, so it must have come from new, as in SatMinisat_create, and must not be
// touched after this call.
void SatMinisat::finalize(void*) {
  delete this;
}

SatMinisat_ptr SatMinisat_create(TesselEnv_ptr env, const char* name, bool) {
  return new SatMinisat(env, name);
}

void SatMinisat_destroy(SatMinisat_ptr self) {
  SatSolver_destroy(SAT_SOLVER(self));
}

// Both tables are filled together, so either direction can be looked up afterwards. If CNF literal
// -7 is new and MiniSat hands out variable 3, entry 3 of the reverse table becomes 7, 7 maps to 3,
// and the result is -3. A result of 0 is never a literal and means failure.
int sat_minisat_cnfLiteral2minisatLiteral(SatMinisat_ptr self, int cnfLiteral) {
  const int cnfVar = std::abs(cnfLiteral);
  int m = mapped(self, cnfVar);
  if (m == 0) {
    m = new_guard(self);
    if (m == 0) return 0; // out of memory: the instance adds nothing more
    self->minisatVar2cnfVar[m] = cnfVar;
    map_variable(self, cnfVar, m);
  }
  return cnfLiteral > 0 ? m : -m;
}

int sat_minisat_minisatLiteral2cnfLiteral(SatMinisat_ptr self, int minisatLiteral) {
  const int m = std::abs(minisatLiteral);
  int cnfVar =
      m < static_cast<int>(self->minisatVar2cnfVar.size()) ? self->minisatVar2cnfVar[m] : 0;
  return minisatLiteral > 0 ? cnfVar : -cnfVar;
}

int* sat_minisat_get_minisatClause(const SatMinisat_ptr self) {
  return self->minisatClause.data();
}

int sat_minisat_get_minisatClauseSize(const SatMinisat_ptr self) {
  return self->minisatClauseSize;
}

// From capacity 10, a request for 30 goes through 21 to 43. Resizing may move the storage, so
// pointers obtained earlier from sat_minisat_get_minisatClause become invalid.
void sat_minisat_enlarge_minisatClause(const SatMinisat_ptr self, unsigned int size) {
  unsigned int capacity = static_cast<unsigned int>(self->minisatClauseSize);
  while (capacity < size)
    capacity = 2 * capacity + 1;
  self->minisatClauseSize = static_cast<int>(capacity);
  self->minisatClause.resize(capacity);
}

void SatMinisat::add(const Be_Cnf_ptr cnf, SatSolverGroup group) {
  const Rbc_Clauses& clauses = *Be_Cnf_GetClauses(cnf);
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    const int* clause = clauses.at(i);
    int n = 0;
    // Each clause is an array of CNF literals ended by 0.
    while (clause[n] != 0)
      ++n;
    if (minisatClauseSize < n + 5) sat_minisat_enlarge_minisatClause(this, n + 5);
    // Fetched only after the possible enlargement, which may have moved the buffer.
    int* buffer = minisatClause.data();
    int size = 0;
    for (int j = 0; j < n; ++j) {
      int lit = sat_minisat_cnfLiteral2minisatLiteral(this, clause[j]);
      // Clauses added before this point stay in the instance; the current one is dropped whole.
      if (lit == 0) return; // out of memory
      buffer[size++] = lit;
    }
    // With guard 5, the clause (1 or -2) in MiniSat literals is stored as 1, -2, 5. Assuming -5
    // enforces it, while a true 5 satisfies it and so switches it off.
    if (group != kPermanentGroup) buffer[size++] = static_cast<int>(group);
    MiniSat_Add_Clause(minisatInstance, buffer, size);
  }
}

// Asserts the formula's literal in the group: for literal 12, polarity 1 demands 12 and polarity
// -1 demands -12. Like any clause, the unit gets the guard appended unless the group is permanent.
void SatMinisat::set_polarity(const Be_Cnf_ptr cnf, int polarity, SatSolverGroup group) {
  int clause[2];
  clause[0] = sat_minisat_cnfLiteral2minisatLiteral(this, Be_Cnf_GetFormulaLiteral(cnf) * polarity);
  if (clause[0] == 0) return; // out of memory
  int size = 1;
  if (group != kPermanentGroup) clause[size++] = static_cast<int>(group);
  MiniSat_Add_Clause(minisatInstance, clause, size);
}

void SatMinisat::set_preferred_variables(Slist_ptr variables) {
  for (Siter i = Slist_first(variables); !Siter_is_end(i); i = Siter_next(i)) {
    // Variables no clause or assumption has mentioned yet are skipped rather than created. This
    // wrapper call counts variables from 0, unlike the literals passed elsewhere, hence m - 1.
    const int m = mapped(this, int_of(Siter_element(i)));
    if (m != 0) MiniSat_Set_Preferred_Variable(minisatInstance, m - 1);
  }
}

void SatMinisat::clear_preferred_variables() {
  MiniSat_Clear_Preferred_Variables(minisatInstance);
}

SatSolverResult SatMinisat::solve_all_groups() {
  return solve_groups(existingGroups);
}

SatSolverResult SatMinisat::solve_groups(const Olist_ptr groups) {
  // The base owns and has discarded the conflicts of an earlier solve.
  minisatConflict = nullptr;
  if (is_unsatisfiable(this, kPermanentGroup)) return SAT_RESULT_UNSAT;
  std::vector<int> assumptions;
  for (Oiter i = Olist_first(groups); !Oiter_is_end(i); i = Oiter_next(i)) {
    SatSolverGroup g = SatSolverGroup_from_ptr(Oiter_element(i));
    if (is_unsatisfiable(this, g)) return SAT_RESULT_UNSAT;
    // Guards of groups left out are not assumed, so the search may set them true and ignore those
    // clauses. The permanent group has no guard to assume.
    if (g != kPermanentGroup) assumptions.push_back(-static_cast<int>(g));
  }
  return result_of(MiniSat_Solve_Assume(minisatInstance, static_cast<int>(assumptions.size()),
                                        assumptions.data()));
}

// Solves with the complement: existing groups 3, 5 and 8 without 5 gives a solve of 3 and 8. The
// temporary list is freed here; the caller's list is only read.
SatSolverResult SatMinisat::solve_without_groups(const Olist_ptr groups) {
  Olist_ptr active = Olist_create();
  for (Oiter i = Olist_first(existingGroups); !Oiter_is_end(i); i = Oiter_next(i))
    if (!Olist_contains(groups, Oiter_element(i))) Olist_append(active, Oiter_element(i));
  SatSolverResult result = solve_groups(active);
  Olist_destroy(active);
  return result;
}

SatSolverResult SatMinisat::solve_all_groups_assume(Slist_ptr assumptions) {
  minisatConflict = nullptr;
  if (is_unsatisfiable(this, kPermanentGroup)) return SAT_RESULT_UNSAT;
  std::vector<int> lits;
  for (Siter i = Slist_first(assumptions); !Siter_is_end(i); i = Siter_next(i)) {
    // An assumption on an unseen CNF variable creates its MiniSat variable, so this step can run
    // out of memory.
    int lit = sat_minisat_cnfLiteral2minisatLiteral(this, int_of(Siter_element(i)));
    if (lit == 0) return SAT_RESULT_MEMOUT;
    lits.push_back(lit);
  }
  return result_of(
      MiniSat_Solve_Assume(minisatInstance, static_cast<int>(lits.size()), lits.data()));
}

Slist_ptr SatMinisat::make_model() {
  Slist_ptr model = Slist_create();
  const int n = MiniSat_Nof_Variables(minisatInstance);
  for (int m = 1; m <= n; ++m) {
    // Indexing without a bounds check relies on every MiniSat variable being made through
    // new_guard, which extends the table.
    const int cnfVar = minisatVar2cnfVar[m];
    if (cnfVar == 0) continue;
    // Values other than 1 and 0 leave the variable out of the model.
    const int value = MiniSat_Get_Value(minisatInstance, m);
    if (value == 1)
      Slist_push(model, ptr_of(cnfVar));
    else if (value == 0)
      Slist_push(model, ptr_of(-cnfVar));
  }
  return model;
}

int SatMinisat::get_cnf_var(int lit) {
  return sat_minisat_minisatLiteral2cnfLiteral(this, lit);
}

bool SatMinisat::knows_cnf_var(int var) {
  return mapped(this, var) != 0;
}

// The list is built on the first call after a solve and reused until the next solve resets the
// pointer. It belongs to the base, so callers must not free it.
Slist_ptr SatMinisat::get_conflicts() {
  if (minisatConflict == nullptr) {
    std::vector<int> lits(MiniSat_Get_Nof_Conflict_Lits(minisatInstance));
    MiniSat_Get_Conflict_Lits(minisatInstance, lits.data());
    minisatConflict = Slist_create();
    for (int lit : lits)
      Slist_push(minisatConflict, ptr_of(sat_minisat_minisatLiteral2cnfLiteral(this, lit)));
  }
  return minisatConflict;
}

// Seed 0 switches random decisions off and returns to the saved phase, without touching the
// instance's seed.
void SatMinisat::set_random_mode(double seed) {
  if (seed == 0.0) {
    set_polarity_mode(SAT_POLARITY_SAVED_PHASE);
    return;
  }
  MiniSat_Set_Random_Seed(minisatInstance, seed);
  set_polarity_mode(SAT_POLARITY_RANDOM);
}

void SatMinisat::set_polarity_mode(SatPolarityMode mode) {
  MiniSat_Set_Polarity_Mode(minisatInstance, mode);
}

SatPolarityMode SatMinisat::get_polarity_mode() {
  return MiniSat_Get_Polarity_Mode(minisatInstance);
}

void SatMinisat::set_propagation_limit(long n) {
  MiniSat_Set_Propagation_Limit(minisatInstance, n);
}

long SatMinisat::get_propagation_count() {
  return MiniSat_Nof_Propagations(minisatInstance);
}

void SatMinisat::turn_off_simplification() {
  MiniSat_Turn_Off_Simplification(minisatInstance);
}

SatSolverGroup SatMinisat::create_group() {
  // The guard's reverse entry stays 0, which keeps it out of make_model.
  const SatSolverGroup g = new_guard(this);
  Olist_append(existingGroups, SatSolverGroup_to_ptr(g));
  return g;
}

void SatMinisat::destroy_group(SatSolverGroup group) {
  Olist_remove(existingGroups, SatSolverGroup_to_ptr(group));
  Olist_remove(unsatisfiableGroups, SatSolverGroup_to_ptr(group));
  // The unit fixes the guard true for good, satisfying all the group's clauses, so this identifier
  // must not be used again.
  add_unit(this, static_cast<int>(group));
}

void SatMinisat::move_to_permanent_and_destroy_group(SatSolverGroup group) {
  // An unsatisfiable group makes the permanent one unsatisfiable once merged. This must be checked
  // before the group is removed from the list below, or the fact would be lost.
  if (is_unsatisfiable(this, group) && !is_unsatisfiable(this, kPermanentGroup))
    Olist_prepend(unsatisfiableGroups, SatSolverGroup_to_ptr(kPermanentGroup));
  Olist_remove(existingGroups, SatSolverGroup_to_ptr(group));
  Olist_remove(unsatisfiableGroups, SatSolverGroup_to_ptr(group));
  add_unit(this, -static_cast<int>(group));
  MiniSat_simplifyDB(minisatInstance);
}
