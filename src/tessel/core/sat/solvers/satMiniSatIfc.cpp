// The flat wrapper over the shared MinisatSolver. Every entry that can make MiniSat
// allocate catches its out-of-memory exception (and std::bad_alloc), marks
// the instance and answers as documented, so that no exception crosses into
// the framework's code.
#include "tessel/core/sat/solvers/satMiniSatIfc.h"

#include "libs/minisat/MinisatSolver.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <new>

using Minisat::lbool;
using Minisat::Lit;
using Minisat::vec;
using wardex_minisat::MinisatSolver;

// Wraps one MiniSat solver per instance and translates signed, 1-based integer literals to
// MiniSat's own and back. Operations run through guarded set memout when memory runs out, and from
// then on give their failure value without touching the solver. Clauses and assumptions go in
// through to_lit, solve simplifies and then searches, and the model or the final conflict is read
// from the solver afterwards.
struct MiniSatInstance {
  MinisatSolver solver;
  bool memout = false;
  // The clause being added, its storage kept from one clause to the next.
  vec<Lit> clause;
};

namespace {

bool interrupt_pending(void*) {
  return ErrorMgr_interrupt_pending();
}

// Variable n becomes MiniSat's variable n - 1 with the sign kept apart: 3 gives variable 2 plain,
// -3 gives variable 2 negated. Zero names no variable and must not be passed.
Lit to_lit(int lit) {
  return Minisat::mkLit(lit > 0 ? lit - 1 : -lit - 1, lit < 0);
}

// Runs an allocating MiniSat operation; out of memory marks the instance
// and gives `failed`.
template <typename R, typename Op> R guarded(MiniSat_ptr ms, R failed, Op op) {
  // The mark is never taken back: an operation cut short may have left the solver halfway through
  // a change, so it is not run again.
  if (ms->memout) return failed;
  try {
    return op();
  } catch (const Minisat::OutOfMemoryException&) {
  } catch (const std::bad_alloc&) {
  }
  ms->memout = true;
  return failed;
}

int solve(MiniSat_ptr ms, int nof_assumed, const int* assumptions) {
  return guarded(ms, static_cast<int>(MINISAT_MEMOUT), [&] {
    MinisatSolver& s = ms->solver;
    // False means the clauses already conflict without any decision, so no assumption can help and
    // the search is skipped.
    if (!s.simplify()) return static_cast<int>(MINISAT_UNSAT);
    // Built inside the guarded operation because pushing can itself run out of memory.
    vec<Lit> assumps;
    for (int i = 0; i < nof_assumed; ++i)
      assumps.push(to_lit(assumptions[i]));
    lbool r = s.solveInterruptible(assumps);
    if (r == l_True) return static_cast<int>(MINISAT_SAT);
    if (r == l_False) return static_cast<int>(MINISAT_UNSAT);
    return static_cast<int>(MINISAT_UNDETERMINED);
  });
}

} // namespace

MiniSat_ptr MiniSat_Create() {
  MiniSat_ptr ms = new MiniSatInstance();
  ms->solver.setDefaultPolarity(lbool(false));
  ms->solver.setPoll(interrupt_pending, nullptr);
  return ms;
}

void MiniSat_Delete(MiniSat_ptr ms) {
  delete ms;
}

int MiniSat_Nof_Variables(MiniSat_ptr ms) {
  return ms->solver.nVars();
}

int MiniSat_Nof_Clauses(MiniSat_ptr ms) {
  return ms->solver.nClauses();
}

int MiniSat_New_Variable(MiniSat_ptr ms) {
  // newVariable counts from 0, and adding 1 leaves 0 free to mean failure.
  return guarded(ms, 0, [ms] { return ms->solver.newVariable() + 1; });
}

int MiniSat_Add_Clause(MiniSat_ptr ms, int* clause_lits, int num_lits) {
  return guarded(ms, 0, [&] {
    vec<Lit>& clause = ms->clause;
    // addClause_ works in place and may reorder or shorten the vector, so it is refilled from the
    // caller's literals each time.
    clause.clear();
    for (int i = 0; i < num_lits; ++i)
      clause.push(to_lit(clause_lits[i]));
    return ms->solver.addClause_(clause) ? 1 : 0;
  });
}

int MiniSat_Solve(MiniSat_ptr ms) {
  return solve(ms, 0, nullptr);
}

int MiniSat_Solve_Assume(MiniSat_ptr ms, int nof_assumed, int* assumptions) {
  return solve(ms, nof_assumed, assumptions);
}

int MiniSat_simplifyDB(MiniSat_ptr ms) {
  return guarded(ms, 0, [ms] { return ms->solver.simplify() ? 1 : 0; });
}

bool MiniSat_Out_Of_Memory(MiniSat_ptr ms) {
  return ms->memout;
}

void MiniSat_Set_Propagation_Limit(MiniSat_ptr ms, long n) {
  ms->solver.setPropagationLimit(n);
}

long MiniSat_Nof_Propagations(MiniSat_ptr ms) {
  return static_cast<long>(ms->solver.propagations);
}

void MiniSat_Turn_Off_Simplification(MiniSat_ptr ms) {
  // MiniSat's way: a last simplification that turns the simplifier off.
  guarded(ms, 0, [ms] { return ms->solver.eliminate(true) ? 1 : 0; });
}

int MiniSat_Get_Value(MiniSat_ptr ms, int var_num) {
  if (var_num > ms->solver.nVars()) return -1;
  const vec<lbool>& model = ms->solver.model;
  // A variable made after the model was found passes the first test but lies beyond model, and
  // reads as 0.
  if (var_num < 1 || var_num > model.size()) return 0;
  return model[var_num - 1] == l_True ? 1 : 0;
}

int MiniSat_Get_Nof_Conflict_Lits(MiniSat_ptr ms) {
  return ms->solver.conflict.size();
}

// The caller's array must have room for MiniSat_Get_Nof_Conflict_Lits entries.
void MiniSat_Get_Conflict_Lits(MiniSat_ptr ms, int* conflict_lits) {
  const vec<Lit>& conflict = ms->solver.conflict;
  for (int i = 0; i < conflict.size(); ++i) {
    // The negation of each literal of the final conflict clause.
    Lit l = conflict[i];
    // Assumption 3 stands in the conflict as variable 2 negated and comes back as 3; assumption -3
    // stands there as variable 2 plain and comes back as -3.
    int v = Minisat::var(l) + 1;
    conflict_lits[i] = Minisat::sign(l) ? v : -v;
  }
}

void MiniSat_Set_Polarity_Mode(MiniSat_ptr ms, int mode) {
  MinisatSolver& s = ms->solver;
  if (mode == 3)
    s.setRandomPolarity();
  else if (mode == 0)
    s.setDefaultPolarity(lbool(true));
  else if (mode == 1)
    s.setDefaultPolarity(lbool(false));
  else
    s.setDefaultPolarity(l_Undef);
}

int MiniSat_Get_Polarity_Mode(MiniSat_ptr ms) {
  const MinisatSolver& s = ms->solver;
  if (s.randomPolarity()) return 3;
  if (s.defaultPolarity() == l_True) return 0;
  if (s.defaultPolarity() == l_False) return 1;
  return 2;
}

void MiniSat_Set_Random_Seed(MiniSat_ptr ms, double seed) {
  ms->solver.random_seed = seed;
}

void MiniSat_Set_Preferred_Variable(MiniSat_ptr ms, int var) {
  guarded(ms, 0, [ms, var] {
    ms->solver.addPreferred(var);
    return 0;
  });
}

void MiniSat_Clear_Preferred_Variables(MiniSat_ptr ms) {
  ms->solver.clearPreferred();
}
