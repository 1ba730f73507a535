// What the interpolation engines share: the proof solver request with its
// refusal, the reading of a counterexample step from a solver model, and a
// base engine with the model's relations, the plain solver of the initial
// check, the stored trace and the bound callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"

namespace tenic3 {

class CnfConv;
class Model;

// A new proof-producing solver of the factory named `name`, or else of the
// process's proof fallback; throws Prover::error "no proof generation
// available for solver <name>" when neither makes one.
SatSolver* new_proof_solver(SatSolverFactory* factory, const std::string& name);

// The factory of the options' -sat-solver; throws Prover::error for an
// unknown one.
SatSolverFactory* solver_factory(const Options& options);

// One step of a counterexample: every latch, then every input of the model
// whose literal (lit_of; 0: none) has a value in the solver's model, negated
// when false, sorted by aig_lt.
std::vector<unsigned long> read_itp_step(const Model& model, SatSolver& solver,
                                         const std::function<SatLit(unsigned long)>& lit_of);

class ItpProver : public Prover {
public:
  ~ItpProver() override;

  bool set_search_bound_callback(const SearchBoundCallback* callback) override;
  // The counterexample, one step per frame from 0, each the latches then
  // the inputs with a value, sorted by aig_lt: -1, or -2 when there is none.
  int get_counterexample_trace(Trace* out) override;
  // The interpolation engines hand out no invariant: false.
  bool get_final_invariant(Clauses* out) override;

  // Takes I and T from the model once; answers the bad-state formula.
  unsigned long setup_init_trans();

protected:
  // Copies the options, gets the factory of -sat-solver and makes the plain
  // solver with its converter over the model's manager.
  ItpProver(const Options& options, Model* model, std::uint64_t prop_index);

  // The initial check: true when an initial state is bad; its one-step
  // trace is then stored.
  bool initial_violation(double* clausify_time, double* solve_time);

  Options options_;
  Model* model_;
  std::uint64_t prop_index_;
  unsigned long init_ = 0, trans_ = 0, bad_ = 0;
  SatSolverFactory* factory_;
  std::unique_ptr<SatSolver> plain_;
  std::unique_ptr<CnfConv> plain_conv_;
  const SearchBoundCallback* bound_callback_ = nullptr;
  Trace trace_;
  int verbosity_;
};

} // namespace tenic3
