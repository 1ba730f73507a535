// The MiniSat back end of the SAT interface, over the shared MiniSat
// solvers: "minisat" eliminates variables (Minisat::SimpSolver),
// "minisat-core" does not (Minisat::Solver). Solves always run to a
// definite answer; the one scope is an activation literal assumed by every
// solve and released (asserted false for good) by pop. No proofs.
//
//   tenic3::MinisatSolver s(true);
//   tenic3::SatLit x = s.new_var();
//   s.push();
//   s.add_clause({x});
//   s.solve({-x});   // false
//   s.pop();
//   s.solve({-x});   // true
#pragma once

#include "libs/minisat/MinisatSolver.h"
#include "tenic3/sat/SatSolver.h"

#include <memory>

namespace tenic3 {

class MinisatSolver : public SatSolver {
public:
  // `unused` has no effect.
  explicit MinisatSolver(bool simplifying, bool unused = false);
  ~MinisatSolver() override;

  SatLit new_var() override;
  SatLit new_label_var() override;
  void add_clause(const std::vector<SatLit>& clause) override { add_clause(clause, 0); }
  // The clause with `extra` appended when it is not 0.
  void add_clause(const std::vector<SatLit>& clause, SatLit extra);
  void set_frozen(SatLit var, bool frozen) override;

  void set_random_seed(int seed) override;
  bool solve(const std::vector<SatLit>& assumptions) override;
  SatValue solve_approx(const std::vector<SatLit>& assumptions,
                        std::uint64_t decision_limit) override;
  SatValue get_model_value(SatLit lit) override;
  void get_unsat_core(std::unordered_set<SatLit, Hasher>& out) override;
  void append_unsat_core(std::vector<SatLit>& out) override;
  void push() override;
  void pop() override;
  // Within an open scope, a clause of the scope as add_clause makes it.
  void release(SatLit lit) override;
  void set_all_frozen(bool frozen) override;
  void preprocess() override;
  int default_reset_interval() override { return 5000; }
  std::uint64_t num_propagations() override;
  std::uint64_t num_conflicts() override;
  std::uint64_t num_decisions() override;
  void set_random_polarity(bool on) override;
  void add_preferred(SatLit var, SatValue value) override;
  void clear_preferred() override;
  void set_relevant(const std::vector<std::unordered_set<SatLit, Hasher>*>& groups) override;

  // MiniSat's literal of `lit`, and back.
  static Minisat::Lit to_minisat(SatLit lit);
  static SatLit from_minisat(Minisat::Lit lit);

private:
  Minisat::Solver& base();
  // Calls f with each literal of the last refutation's core, the scope's
  // activation left out.
  template <class F> void each_core_literal(F&& f);

  const bool simplifying_;
  std::unique_ptr<wardex_minisat::MinisatSolver> simp_;
  std::unique_ptr<wardex_minisat::MinisatCoreSolver> core_;
  Minisat::vec<Minisat::Lit> buffer_;
  bool scope_open_ = false;
  Minisat::Lit activation_ = Minisat::lit_Undef;
  // The solver's count of problem clauses when the scope opened.
  int scope_first_clause_ = 0;
};

// Makes MiniSat back ends, all simplifying or all not.
class MinisatSolverFactory : public SatSolverFactory {
public:
  explicit MinisatSolverFactory(bool simplifying) : simplifying_(simplifying) {}
  SatSolver* new_satsolver(bool proof) override;

private:
  bool simplifying_;
};

} // namespace tenic3
