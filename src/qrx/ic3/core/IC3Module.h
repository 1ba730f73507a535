// The exchangeable parts of an IC3 core: every IC3 prover is one IC3Core
// plus one module of each kind below (handed to the core as one IC3Modules
// record), and the provers differ only in the modules they plug in. Each
// module sees the core's state through `state`, set by init at every
// initialisation of the core (before the initialiser builds the main
// solver).
//
//   class MyBlocker : public qrx::ic3::IC3CubeBlocker {
//     bool operator()(const Cube& c, int level) override { return false; }
//   };
//
// Required: initialiser, model extractor, model generaliser, cube
// generaliser, counterexample handler, cube blocker. Optional (null in the
// core when absent): liveness handler, proof-obligation manager, progress
// printer, debugger.
#pragma once

#include "qrx/ic3/core/IC3State.h"
#include "qrx/ic3/live/LiveOutcome.h"
#include "qrx/ic3/prover/Prover.h"

#include <vector>

namespace qrx::ic3 {

class IC3Module {
public:
  IC3Module() = default;
  virtual ~IC3Module() = default;
  IC3Module(const IC3Module&) = delete;
  IC3Module& operator=(const IC3Module&) = delete;

  virtual void init(IC3State* st) { state = st; }

  IC3State* state = nullptr;
};

class IC3Initializer : public IC3Module {
public:
  // Makes the main solver, the three labels with the initial, transition
  // and bad-state formulas under them, the reset frequency, and empties the
  // trace; calls do_initialize.
  virtual void operator()() = 0;
  // Recurrence mode: keeps the states searched out of the shoal.
  virtual void add_shoal_constraints(const Term_* shoal) = 0;
  // Recurrence mode with a source state: true when no state one step after
  // the source is bad (else cex_trace holds that state).
  virtual bool rlive_check_init() = 0;
  virtual void do_initialize() = 0;
};

class IC3ModelExtractor : public IC3Module {
public:
  // After a satisfiable query of that level: the current state's cube and
  // the input literals of the main solver's model; false: no usable model.
  virtual bool operator()(int level, Cube* state_out, Cube* inputs_out) = 0;
};

class IC3ModelGeneralizer : public IC3Module {
public:
  // A cube of states that, with the inputs, reach the target in one step
  // (are bad, without a target), written sorted into out.
  virtual void operator()(int level, const Cube& cube, const Cube& inputs, const Cube* target,
                          Cube* out) = 0;
  virtual bool assume_relational_model() = 0;
  // Whether the target's literals are read (else only whether there is one).
  virtual bool reads_target() const { return true; }
  // Whether, with a target, out is the cube as it is (and may be the cube).
  virtual bool keeps_predecessor() const { return false; }
};

class IC3CubeGeneralizer : public IC3Module {
public:
  // The first step of generalising a blocked cube: may shrink it and raise
  // the level, keeping it blocked there.
  virtual void operator()(Cube& cube, int& level) = 0;
};

class IC3CexHandler : public IC3Module {
public:
  // The top obligation has level 0: true confirms a counterexample; false
  // means it was refined away (the queue may have changed).
  virtual bool operator()(ProofObligationQueue& queue) = 0;
  // An obligation above level 0 whose cube a path from the initial states
  // is known to reach, every state of the cube stepping on to the root as
  // the obligations above say: the cubes of that path, from a cube that
  // meets the initial states to the one before the obligation's. The
  // obligation is then handed to operator() as a level-0 one is. Null when
  // no such path is known.
  virtual const std::vector<Cube>* known_path(const ProofObligation* po) {
    (void)po;
    return nullptr;
  }
  // The counterexample trace of an invariant property: the loop index, -1
  // without loop, -2 on failure.
  virtual int operator()(std::vector<Cube>* trace) = 0;
};

class IC3CubeBlocker : public IC3Module {
public:
  // No frame cube subsumes the cube: true when it is known blocked anyway.
  virtual bool operator()(const Cube& cube, int level) = 0;
};

class IC3LiveHandler : public IC3Module {
public:
  virtual void get_counterexample_diverging_vars(std::vector<const Term_*>& vars) = 0;
  // Sets up the liveness encoding at the end of initialisation.
  virtual void operator()() = 0;
  // A confirmed level-0 obligation: COUNTEREXAMPLE, REFINED (the core drops
  // its obligations), or FAILED (a refinement failure).
  virtual LiveOutcome operator()(const ProofObligation* po) = 0;
  // Fills the trace; the loop index.
  virtual int operator()(std::vector<Cube>* trace) = 0;
  virtual void add_stats(Prover::Stats* stats) = 0;
  virtual const Term_* getnext(const Term_* t) = 0;
  virtual void add_new_bad(const Term_* bad) = 0;

  // What the handler gave the main solver of the proof in progress beyond
  // the working model's initial states and transition relation: initial and
  // transition constraints (a liveness-to-safety encoding) and a constraint
  // on every state (a retired k-zeno condition), each null when there is
  // none; the reduction's name for messages.
  struct Reduction {
    const Term_* init = nullptr;
    const Term_* trans = nullptr;
    const Term_* states = nullptr;
    const char* name = "k-liveness";
  };
  virtual Reduction reduction() { return {}; }
};

// What the proof-obligation manager made of a predecessor: the core goes on
// with it, or the (possibly rewritten) state cube is treated as blocked at
// the level, answered by the blocking query, and every pending obligation
// dropped (the manager refined its abstraction).
enum class PredecessorOutcome : std::uint8_t { GO_ON, RESTART };

class IC3ProofObligationManager : public IC3Module {
public:
  // Makes the obligations in place of the core.
  virtual ProofObligation* operator()(const Cube* cube, int level, int seqno,
                                      ProofObligation* next) = 0;
  // A predecessor state of the obligation's cube was found. On GO_ON the
  // state, the inputs and the target (the obligation's cube over next-state
  // variables) may be replaced by another predecessor and the target it
  // reaches, towards which the core generalises.
  virtual PredecessorOutcome operator()(ProofObligation* po, int level, Cube* state_cube,
                                        Cube* inputs, Cube* target) = 0;
  // The obligation's cube was blocked; the level chosen for its reduction.
  virtual void operator()(ProofObligation* po, int level) = 0;
};

class IC3ProgressPrinter : public IC3Module {
public:
  // Appends the module's figures to the current progress line.
  virtual void print(Logger* logger) = 0;
};

class IC3SatSolver;

class IC3Debugger : public IC3Module {
public:
  virtual IC3SatSolver* new_satsolver() = 0;
  virtual const Term_* at_time(const Term_* t, int step) = 0;
  virtual const Term_* get_init() = 0;
  virtual const Term_* get_trans() = 0;
};

// The modules one core runs with, borrowed: the required ones set, the
// optional ones null when absent.
struct IC3Modules {
  IC3Initializer* initializer = nullptr;
  IC3ModelExtractor* model_extractor = nullptr;
  IC3ModelGeneralizer* model_generalizer = nullptr;
  IC3CubeGeneralizer* cube_generalizer = nullptr;
  IC3CexHandler* cex_handler = nullptr;
  IC3CubeBlocker* cube_blocker = nullptr;
  IC3LiveHandler* live_handler = nullptr;
  IC3ProofObligationManager* po_manager = nullptr;
  IC3ProgressPrinter* progress_printer = nullptr;
  IC3Debugger* debugger = nullptr;
};

} // namespace qrx::ic3
