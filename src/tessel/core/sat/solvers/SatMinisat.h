// The MiniSat back end of the incremental SAT interface. CNF variables get
// MiniSat variables the first time they appear; every clause group other
// than the permanent one is a MiniSat variable of its own (its guard), whose
// number is the group's identifier:
// - a clause of group g is stored as the clause or g;
// - a solve with g active assumes not g;
// - destroying g adds the unit clause g, making it permanent adds not g.
//
//   SatMinisat_ptr s = SatMinisat_create(env, "MiniSat", false);
//   ... SatSolver / SatIncSolver operations ...
//   SatMinisat_destroy(s);
//
// A solve answers SAT_RESULT_TIMEOUT when an interrupt was pending at one of
// its polls or it met its propagation limit, and SAT_RESULT_MEMOUT once MiniSat has run out of
// memory (the solver then adds nothing more).
#pragma once

#include "tessel/core/sat/SatIncSolver.h"
#include "tessel/core/sat/solvers/satMiniSatIfc.h"

#include <unordered_map>
#include <vector>

class SatMinisat : public SatIncSolver {
public:
  SatMinisat(TesselEnv_ptr env, const char* name);
  ~SatMinisat() override;

  void finalize(void* arg) override;
  void add(const Be_Cnf_ptr cnf, SatSolverGroup group) override;
  void set_polarity(const Be_Cnf_ptr cnf, int polarity, SatSolverGroup group) override;
  void set_preferred_variables(Slist_ptr variables) override;
  void clear_preferred_variables() override;
  SatSolverResult solve_all_groups() override;
  SatSolverResult solve_all_groups_assume(Slist_ptr assumptions) override;
  Slist_ptr make_model() override;
  int get_cnf_var(int lit) override;
  bool knows_cnf_var(int var) override;
  Slist_ptr get_conflicts() override;
  void set_random_mode(double seed) override;
  void set_polarity_mode(SatPolarityMode mode) override;
  SatPolarityMode get_polarity_mode() override;
  void set_propagation_limit(long n) override;
  long get_propagation_count() override;
  void turn_off_simplification() override;
  SatSolverGroup create_group() override;
  void destroy_group(SatSolverGroup group) override;
  void move_to_permanent_and_destroy_group(SatSolverGroup group) override;
  SatSolverResult solve_groups(const Olist_ptr groups) override;
  SatSolverResult solve_without_groups(const Olist_ptr groups) override;

  MiniSat_ptr minisatInstance;
  // The MiniSat variable of each CNF variable (0: not yet mapped): below
  // kDenseCnfVars by position, the others in the map.
  static constexpr int kDenseCnfVars = 1 << 16;
  std::vector<int> cnfVar2minisatDense;
  std::unordered_map<int, int> cnfVar2minisatVar; // absent: not yet mapped
  std::vector<int> minisatVar2cnfVar;             // 0: a group variable
  Slist_ptr minisatConflict = nullptr;            // the base's cached conflicts
  std::vector<int> minisatClause;                 // the clause buffer
  int minisatClauseSize = 10;                     // its capacity
};
typedef SatMinisat* SatMinisat_ptr;

#define SAT_MINISAT(x) (static_cast<SatMinisat_ptr>(x))
#define SAT_MINISAT_CHECK_INSTANCE(x) ((void)(x))

// A new MiniSat solver under the name; the proof request is ignored.
SatMinisat_ptr SatMinisat_create(TesselEnv_ptr env, const char* name, bool enableProof);
void SatMinisat_destroy(SatMinisat_ptr self);

// The MiniSat literal of a CNF literal, its variable made when unknown.
int sat_minisat_cnfLiteral2minisatLiteral(SatMinisat_ptr self, int cnfLiteral);
// The CNF literal of a MiniSat literal, sign kept (0 when unknown).
int sat_minisat_minisatLiteral2cnfLiteral(SatMinisat_ptr self, int minisatLiteral);
int* sat_minisat_get_minisatClause(const SatMinisat_ptr self);
int sat_minisat_get_minisatClauseSize(const SatMinisat_ptr self);
// Grows the clause buffer (capacity 2c + 1, repeated) until it holds size.
void sat_minisat_enlarge_minisatClause(const SatMinisat_ptr self, unsigned int size);
