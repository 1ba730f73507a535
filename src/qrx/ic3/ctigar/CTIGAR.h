// IC3 over SMT terms with abstraction refinement guided by counterexamples
// to induction: frames and proof obligations hold abstract cubes, each the
// values of a growing set of predicates in a concrete state. When an
// abstract cube has a predecessor while the concrete state it was taken
// from has none (a consecution abstraction failure), or when an abstract
// counterexample with such failures on its path reaches the initial
// states, an interpolant that separates the concrete state from the frame
// below gives new predicates.
//
//   qrx::ic3::CTIGAR p(&logger, &model, &options);
//   if (p.prove(0) == qrx::ic3::Verdict::HOLDS) p.get_final_invariant(&clauses); // predicates
//   else p.get_counterexample_trace(&trace);                  // x = 3, ... per step
//
// The logger, the model and the options are borrowed and outlive the
// prover. Only invariant properties are proved; the model is made
// functional when it is not.
#pragma once

#include "qrx/ic3/core/IC3Core.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/core/IC3CoreProver.h"
#include "qrx/ic3/sat/IC3SatModules.h"
#include "qrx/ic3/smt/IC3SmtModules.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class CTIGARCexHandler;
class CTIGARCubeBlocker;
class CTIGARProofObligationManager;

// Owns the predicate set: the initial formula, the property and (with
// ctigar.refine_add_extra_preds) the initial predicates of the abstraction
// refiner, then whatever refinement adds.
class CTIGARInitializer : public IC3SatInitializer {
public:
  explicit CTIGARInitializer(IC3SolverFactory* f) : IC3SatInitializer(f, true) {}
  // Refuses liveness properties, makes the model functional and fills the
  // predicate set afresh.
  void init(IC3State* st) override;
  // The Boolean set-up; the predicates become variables of the main solver.
  void do_initialize() override;
  // Each term, leading negations removed, joins the set.
  void add_predicates(const std::vector<const Term_*>& terms);

  std::int32_t num_predicates = 0;
  hsh::HashSet<const Term_*> predicates;
  std::vector<const Term_*> order; // the predicates in the order added

private:
  void add_predicate(const Term_* t);
  // The predicate and its next-state form become variables of the main
  // solver.
  void register_predicate(const Term_* p);
  bool solver_ready = false; // the main solver of this proof is loaded
};

// The concrete state and inputs of the main solver's model: one equality
// (an equivalence for a Boolean) per variable.
class CTIGARModelExtractor : public IC3ModelExtractor {
public:
  bool operator()(int level, Cube* state_out, Cube* inputs_out) override;
};

// Lifts a concrete state by evaluating one step under its values: each
// next-state variable takes the value of its definition in the transition
// relation (a conjunct v' = e, as a functional model has one for every
// variable), and a state variable stays in the lifted cube only when the
// values that decide the target (or the violation of the property) depend
// on it. Over the linear operators and the Boolean connectives; where the
// values decide nothing (another operator, a next-state variable without a
// definition) the solver lifts instead.
//
//   lifter.init(model);                      // the definitions of the step
//   if (!lifter.lift(cube, inputs, &target, &out)) ... // ask the solver
class CTIGARStepLifter {
public:
  // Reads the definitions of the model's transition relation.
  void init(ModelManager* m);
  // The literals of cube (in its order) on which the values of the target's
  // literals at the successor (with no target: the violation of prop) rest,
  // given every input; false when they are not all decided as the target
  // says.
  bool lift(const Cube& cube, const Cube& inputs, const Cube* target, const Term_* prop, Cube* out);
  // Whether the values of cube and inputs make the transition relation and
  // now (when not null) true and every literal of target (over next-state
  // variables) true at the successor; false also where they decide nothing.
  bool step_meets(const Cube& cube, const Cube& inputs, const Term_* now, const Cube& target);

private:
  struct Node {
    std::uint8_t known = 0;     // 1 when the value is decided
    std::uint8_t justified = 0; // the support of the value is collected
    std::uint32_t cost = 0;     // the state variables of its support, estimated
    QNumber value;              // a truth value as 1 or 0
  };
  // The node of t, valued under the values of the state and the inputs.
  std::size_t eval(const Term_* t, int depth);
  // Collects into support_ the state variables that decide the value of t.
  void justify(const Term_* t);
  // Reads the value of a literal of a model's cube into values_; null when
  // it is no variable's value, else the variable.
  const Term_* read_value(TheoryLit l);
  // Forgets the last valuation and reads the values of cube and inputs.
  void read_values(const Cube& cube, const Cube& inputs);
  // t's value is decided and is truth.
  bool decided(const Term_* t, bool truth);

  ModelManager* model_ = nullptr;
  const Term_* trans_ = nullptr;
  hsh::HashMap<const Term_*, const Term_*> defs_;   // next-state variable -> definition
  hsh::HashMap<const Term_*, const Term_*> values_; // state variable or input -> value
  hsh::HashMap<const Term_*, std::size_t> index_;   // term -> its node
  std::vector<Node> nodes_;
  hsh::HashSet<const Term_*> support_;
  std::vector<const Term_*> vars_; // the variable of each literal of the cube
};

// Lifts a concrete predecessor (or bad state), by evaluating the step where
// its values decide the target and else in a private solver, and turns it
// into an abstract cube, which is lifted again over the predicates there.
class CTIGARModelGeneralizer : public IC3ModelGeneralizer {
public:
  CTIGARModelGeneralizer(IC3SolverFactory* f, CTIGARInitializer* init,
                         CTIGARProofObligationManager* pom)
      : po_manager(pom), initializer(init), factory(f) {}
  ~CTIGARModelGeneralizer() override;
  // A new proof: the abstractions of the last one are forgotten.
  void init(IC3State* st) override;
  void operator()(int level, const Cube& cube, const Cube& inputs, const Cube* target,
                  Cube* out) override;
  bool assume_relational_model() override { return false; }
  // A new generalisation solver with the transition relation and the
  // property under two labels.
  void reset_solver();
  // The abstraction of a concrete cube: every predicate that the cube's
  // values decide, with its value.
  void extract_abstract_cube(const Cube& concrete, Cube* out);
  // The same, kept: valid until the next call.
  const Cube& abstraction_of(const Cube& concrete);

  std::int32_t lifting_failures = 0;
  std::int32_t lifting_successes = 0;
  CTIGARProofObligationManager* po_manager = nullptr;
  CTIGARInitializer* initializer = nullptr;
  IC3SolverFactory* factory = nullptr;
  IC3SatSolver* solver = nullptr; // owned; made at the first call
  TheoryLit step_label;
  TheoryLit prop_label;
  std::vector<TheoryLit> assumptions;
  hsh::HashSet<TheoryLit> core_lits;
  std::int32_t calls_since_reset = 0;
  CTIGARStepLifter lifter;
  std::int32_t evaluated_liftings = 0; // concrete liftings that asked no solver
  std::int32_t kept_liftings = 0;      // liftings answered by an earlier one

  // A successful lifting kept for the obligations to come.
  struct KeptLifting {
    Cube cube, inputs, target; // the concrete state and what its step met
    Cube abstract;             // the lifted abstract cube
  };
  std::vector<KeptLifting> kept() const;

  struct CubeHash {
    std::uint64_t operator()(const Cube& c) const;
  };
  CTIGARCubeBlocker* blocker = nullptr; // told the state of each abstract cube

private:
  // The solver made or recycled for one more call.
  void recycle_solver();

  // The values of the first `evaluated` predicates (in the order added)
  // that a concrete cube decides, as a sorted abstract cube: the same
  // concrete cubes come back at every search after a refinement, and only
  // the predicates added since are evaluated again.
  struct Abstraction {
    std::size_t evaluated = 0;
    Cube lits;
  };
  hsh::HashMap<Cube, Abstraction, CubeHash> abstractions;
  // The abstract cube of each successful lifting, by the concrete cube, the
  // inputs and the target (the three joined by null literals): the same
  // obligations come back at every search after a refinement.
  hsh::HashMap<Cube, Cube, CubeHash> liftings;
  Cube lifting_key;
};

// An obligation with the concrete cube its abstract cube was taken from
// (empty when the abstract cube lifted on its own) and the consecution
// abstraction failures met from the root obligation to it.
class CTIGARProofObligation : public ProofObligation {
public:
  CTIGARProofObligation(const Cube* c, int lvl, int seq, Cube& concrete, int caf)
      : ProofObligation(c, lvl, seq), caf_count(caf) {
    concrete_cube.swap(concrete);
  }
  Cube concrete_cube;
  std::int32_t caf_count;
};

// Detects consecution abstraction failures: checks the concrete cube of an
// obligation whenever its abstract cube has a predecessor, and past the
// failure threshold refines on the spot.
class CTIGARProofObligationManager : public IC3ProofObligationManager {
public:
  CTIGARProofObligationManager(CTIGARInitializer* init, CTIGARModelExtractor* me,
                               CTIGARCexHandler* cex)
      : initializer(init), model_extractor(me), cex_handler(cex) {}
  void set_concrete_cube(const Cube* c);
  void set_info(const Cube* c, int caf);
  ProofObligation* operator()(const Cube* cube, int level, int seqno,
                              ProofObligation* next) override;
  PredecessorOutcome operator()(ProofObligation* po, int level, Cube* state_cube, Cube* inputs,
                                Cube* target) override;
  void operator()(ProofObligation* po, int level) override;
  // True when c is inductive relative to level k-1; otherwise false with a
  // concrete predecessor in state and inputs and c over next-state
  // variables in target.
  bool try_concrete_consecution(const Cube* c, int k, Cube* state_cube, Cube* inputs, Cube* target);
  // The abstract cube strengthened by the interpolant that refutes the
  // concrete cube at level k, sorted; the interpolant's parts become
  // predicates.
  void refine_cube(int k, const Cube& abstract, const Cube& concrete, Cube* out);
  bool debug_is_refined(int k, const Cube& c);

  std::int32_t num_caf = 0;
  Cube pending_cube;
  std::int32_t pending_caf = 0;
  CTIGARInitializer* initializer = nullptr;
  CTIGARModelExtractor* model_extractor = nullptr;
  CTIGARCexHandler* cex_handler = nullptr;
};

// A level-0 obligation is a real counterexample only when no consecution
// abstraction failure lies on its path; otherwise the path is refined.
// Below the lowest failure of a refined path the obligations form a path
// from the initial states (each concrete state on it has a concrete
// predecessor there): with ctigar.reuse_reached_paths the handler keeps
// the path to each of their cubes, and a later obligation of the same cube
// whose every state steps on (its abstract cube lifted) is taken as a
// level-0 one, instead of searching down to level 0 again.
class CTIGARCexHandler : public IC3SmtCexHandler {
public:
  CTIGARCexHandler(IC3SolverFactory* f, CTIGARInitializer* init)
      : IC3SmtCexHandler(f), initializer(init) {}
  using IC3SmtCexHandler::operator();
  // A new proof: the paths of the last one are forgotten.
  void init(IC3State* st) override;
  bool operator()(ProofObligationQueue& queue) override;
  const std::vector<Cube>* known_path(const ProofObligation* po) override;
  // True when at least one refinement step was made on the path.
  bool refine_abstraction(const ProofObligation* o);
  // True when c is inductive relative to level k-1: preds receive the
  // conjuncts of the refuting interpolant and extra (when given) its atoms,
  // over current-state variables. The two may be the same vector.
  bool refine_step(const Cube& unused, const Cube& c, int k, std::vector<const Term_*>* preds,
                   std::vector<const Term_*>* extra);

  std::int32_t num_refinements = 0;
  double refinement_time = 0;
  // Keeps the paths to the cubes of the obligations from o (at level 0, or
  // one that known_path answers) up to, not including, the first above
  // whose failure count is below o's.
  void keep_paths(const ProofObligation* o);

  std::int32_t reached = 0; // obligations taken as level-0 ones by a kept path
  CTIGARInitializer* initializer = nullptr;
  // The path from the initial states to each cube (the cubes before it).
  hsh::HashMap<Cube, std::vector<Cube>, CTIGARModelGeneralizer::CubeHash> paths;

private:
  // A refinement from a kept path added no predicate: the paths are no
  // longer used in this proof, so that the search goes on as without them.
  bool paths_off = false;
};

// The values of the state variables in the witness of a failed push, which
// give the predicates of later clauses their values there: a clause drops
// the witness only when those values contradict it. With
// ctigar.reuse_predecessors it also keeps the last predecessor the solver
// gave each obligation's cube (its concrete state and inputs) and answers
// the cube's next blocking query with it when it still meets the query:
// its values meet every clause of the frames at the level below (and the
// initial states at level 1), leave the cube (under relative induction),
// and step to the cube by the transition relation. The searches after a
// refinement come back to the same cubes.
class CTIGARWitnessValues : public IC3StepStore {
public:
  CTIGARWitnessValues(CTIGARInitializer* init, CTIGARModelGeneralizer* g)
      : initializer(init), generalizer(g) {}
  bool find(const Cube& c, int k, bool relind, Cube* pred) override;
  void keep(int k, const Cube& pred) override;
  bool find_with_inputs(const Cube& c, int k, bool relind, Cube* pred, Cube* inputs) override;
  void keep_with_inputs(const Cube& c, const Cube& pred, const Cube& inputs) override;
  void cut(int k, const Cube& c) override;
  void clear() override;
  bool keeps_witness_values() const override { return true; }
  bool state_values(std::vector<const Term_*>* out) override;
  lbool atom_value(const std::vector<const Term_*>& values, const Term_* atom) override;

  CTIGARInitializer* initializer = nullptr;
  CTIGARModelGeneralizer* generalizer = nullptr;
  std::int32_t reused = 0; // blocking queries answered by a kept predecessor
  struct Step {
    Cube state, inputs;
  };
  // The last predecessor of each cube, by the cube.
  hsh::HashMap<Cube, Step, CTIGARModelGeneralizer::CubeHash> steps;

private:
  struct ValuesHash {
    std::uint64_t operator()(const std::vector<const Term_*>& v) const;
  };
  TermManager::TermMap map_; // scratch of atom_value
  // The atoms' values worked out under each witness's values: every new
  // frame clause asks again about the atoms of the witnesses it may cut.
  hsh::HashMap<std::vector<const Term_*>, hsh::HashMap<const Term_*, lbool>, ValuesHash>
      atom_values_;
};

// Whether a cube is blocked at a level, answered without the solver when a
// concrete state of the cube (the state its lifting started from) meets
// every clause of the frames there: then the cube is not blocked. The
// state's values decide the predicates of the clauses; where they leave one
// open, or the frames are large, the solver answers.
class CTIGARCubeBlocker : public IC3SmtCubeBlocker {
public:
  CTIGARCubeBlocker(bool sub, CTIGARModelGeneralizer* g) : IC3SmtCubeBlocker(sub), generalizer(g) {}
  void init(IC3State* st) override;
  bool operator()(const Cube& cube, int level) override;
  // The abstract cube came from lifting the concrete state.
  void witness(const Cube& abstract, const Cube& concrete);

  CTIGARModelGeneralizer* generalizer = nullptr;
  std::int32_t witnessed = 0; // answers given by a witness state
  // The concrete state of each abstract cube lifted in this proof.
  hsh::HashMap<Cube, Cube, CTIGARModelGeneralizer::CubeHash> witnesses;
};

// The modules of CTIGAR, linked to the initialiser's predicates and to the
// proof-obligation manager.
struct CTIGARModuleSet {
  explicit CTIGARModuleSet(OptionsManager* opts);

  IC3SolverFactory* factory;
  CTIGARInitializer initializer;
  CTIGARModelExtractor model_extractor;
  CTIGARModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  CTIGARCexHandler cex_handler;
  CTIGARCubeBlocker cube_blocker;
  CTIGARProofObligationManager po_manager;
  CTIGARWitnessValues witness_values;
};

class CTIGAR : public CTIGARModuleSet, public IC3CoreProver {
public:
  CTIGAR(Logger* logger, ModelManager* model, OptionsManager* opts);

  // The core's figures, then "num_predicates", "num_refinements",
  // "refinement_time", "num_lifting_abstraction_successes",
  // "num_lifting_abstraction_failures", "num_evaluated_liftings",
  // "num_kept_liftings", "num_witnessed_blocked_checks",
  // "num_reused_predecessors", "num_reached_obligations",
  // "num_inductive_set_pushes",
  // "num_consecution_abstraction_failures".
  Stats get_stats() override;
  // Nothing is handed on or taken over: the clauses are over predicates
  // that each proof sets up afresh.
  void set_learnt_info(LearntInfo* info) override { (void)info; }
  LearntInfo* get_learnt_info() override { return nullptr; }
};

} // namespace qrx::ic3
