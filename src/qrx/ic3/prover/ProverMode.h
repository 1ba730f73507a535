// The prover modes of the SMT IC3 engine: which kind of prover the engine
// makes for a prove call (new_ic3_prover chooses the class from the mode and
// the theories of the model).
#pragma once

namespace qrx::ic3 {

struct ProverMode {
  enum Mode {
    CONCRETE_IC3 = 0,         // IC3 on the concrete model
    IMPLICIT_ABSTRACTION = 1, // IC3 with implicit predicate abstraction
    PARAM_SYNTHESIS = 2,      // parameter synthesis with concrete IC3
    PARAM_SYNTHESIS_IA = 3,   // parameter synthesis with implicit abstraction
    BMC = 4,                  // bounded model checking
    CTIGAR = 5,               // abstraction refinement guided by counterexamples to induction
    KINDUCTION = 6,           // k-induction
  };
};

} // namespace qrx::ic3
