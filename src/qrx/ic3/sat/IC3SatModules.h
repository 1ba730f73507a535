// The modules of Boolean IC3, also the bases of the modules of the SMT,
// abstraction, CTIGAR and parameter-synthesis provers, which inherit every
// operation they do not override.
//
//   IC3SatInitializer      main solver; init, trans and not-property under labels
//   IC3SatModelExtractor   the state and input literals of a model
//   IC3SatModelGeneralizer bad cubes and predecessors shrunk by unsat cores
//   IC3SatCubeGeneralizer  nothing (the core generalises)
//   IC3SatCexHandler       every level-0 obligation is real; trace building
//   IC3SatCubeBlocker      nothing (frame subsumption only)
//   IC3SatDebugger         solvers and unrolled terms for debugging checks
#pragma once

#include "qrx/ic3/core/IC3Module.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/unroll/Unroller.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class IC3SatInitializer : public IC3Initializer {
public:
  IC3SatInitializer(IC3SolverFactory* f, bool model_gen)
      : factory(f), model_generation(model_gen) {}

  void operator()() override;
  // A bad state is outside the target with its successor outside the shoal;
  // the shoal label keeps the current and the next state out of it, the
  // next-state shoal label the next state alone.
  void add_shoal_constraints(const Term_* shoal) override;
  bool rlive_check_init() override;
  void do_initialize() override;

  void do_initialize_rlive();
  // The query's target, else the term of property prop_idx.
  const Term_* rlive_target();
  // A new solver (owned by the caller) holding, over un's copies, the
  // source state at time 0 and a successor at time 1 outside the target
  // whose own successor at time 2 is outside the shoals.
  IC3SatSolver* new_rlive_step_solver(Unroller& un);

  IC3SolverFactory* factory;
  bool model_generation;
};

class IC3SatModelExtractor : public IC3ModelExtractor {
public:
  // The defined values of the state variables, then of the inputs. At a
  // negative level in recurrence mode with a source state: the successor of
  // the source, read from the next-state copies, without inputs.
  bool operator()(int level, Cube* state_out, Cube* inputs_out) override;
};

class IC3SatModelGeneralizer : public IC3ModelGeneralizer {
public:
  void init(IC3State* st) override;
  void operator()(int level, const Cube& cube, const Cube& inputs, const Cube* target,
                  Cube* out) override;
  // The transition relation is not a function.
  bool assume_relational_model() override;

  // Drops state literals not needed (with the inputs fixed) to reach the
  // target, or to be bad without one; false when the cube with the inputs
  // does not force it.
  bool generalize_model_uc(int level, const Cube& cube, const Cube& inputs, const Cube* target,
                           Cube* out);

  std::int64_t maxfail = 0;
  std::int64_t maxiter = 0;
};

class IC3SatCubeGeneralizer : public IC3CubeGeneralizer {
public:
  void operator()(Cube& cube, int& level) override;
};

class IC3SatCexHandler : public IC3CexHandler {
public:
  explicit IC3SatCexHandler(IC3SolverFactory* f) : factory(f) {}

  bool operator()(ProofObligationQueue& queue) override;
  // The core's abstract trace made concrete by a fresh unrolling: -1, or -2
  // when there is no trace or the unrolling is unsatisfiable.
  int operator()(std::vector<Cube>* trace) override;
  // The defined state values at the step.
  virtual void get_cex_state(Unroller* un, IC3SatSolver* solver, int step, Cube& out);
  // The cube, then the defined input values at the step.
  virtual void get_cex_inputs(const Cube& cube, Unroller* un, IC3SatSolver* solver, int step,
                              Cube& out);

  IC3SolverFactory* factory;
};

class IC3SatCubeBlocker : public IC3CubeBlocker {
public:
  bool operator()(const Cube& cube, int level) override;
};

class IC3SatDebugger : public IC3Debugger {
public:
  ~IC3SatDebugger() override;
  void init(IC3State* st) override;
  IC3SatSolver* new_satsolver() override;
  const Term_* at_time(const Term_* t, int step) override;
  const Term_* get_init() override;
  const Term_* get_trans() override;
  virtual IC3SolverFactory* get_factory();

  Unroller* unroller = nullptr; // owned
};

// The literal's formula at a step: its atom there, negated when the
// literal is negative.
const Term_* lit_at_time(TermManager* tm, Unroller& un, TheoryLit l, int step);

} // namespace qrx::ic3
