// IC3 with implicit predicate abstraction: the IC3 core whose frames hold
// clauses over a growing set of predicates. The main solver sees the
// concrete initial states and the concrete current state; the next state is
// seen only through the predicates, each linked to its abstract copy. A
// spurious abstract counterexample is refined away by new predicates; a
// real one is the refiner's concrete trace.
//
//   qrx::ic3::IC3SmtAbs p(&logger, &model, &options);
//   if (p.prove(0) == qrx::ic3::Verdict::HOLDS) p.get_final_invariant(&clauses); // predicates
//   else p.get_counterexample_trace(&trace);
//
// A liveness property runs as k-liveness (or k-zeno on timed models) with
// live.mode 2 or 3, and as abstract liveness to safety with live.mode 1.
// The logger, the model and the options are borrowed and outlive the
// prover. The progress line ends in " {P|R}": P predicates, R refinements.
#pragma once

#include "qrx/ic3/abs/IC3SmtAbsLiveHandler.h"
#include "qrx/ic3/abs/SmtAbsRefiner.h"
#include "qrx/ic3/abs/SmtAbstractor.h"
#include "qrx/ic3/core/IC3Core.h"
#include "qrx/ic3/live/LiveEncoder.h"
#include "qrx/ic3/live/LiveRefiner.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/core/IC3CoreProver.h"
#include "qrx/ic3/sat/IC3Sat.h"
#include "qrx/ic3/smt/IC3SmtModules.h"
#include "qrx/infrastructure/Hashtable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qrx::ic3 {

class IC3SmtAbsInitializer : public IC3SatInitializer {
public:
  explicit IC3SmtAbsInitializer(IC3SolverFactory* f);
  ~IC3SmtAbsInitializer() override;

  // Makes the property a single Boolean variable and adds an initial reset
  // when asked, or when the model has more atoms than the initial
  // predicates may hold.
  static void preprocess(Logger* logger, ModelManager* model, OptionsManager* opts, int index);
  // Starts from an empty predicate set: the labels of an earlier proof
  // belong to a main solver that is gone. A liveness property gets its
  // encoder and refiner (live.mode 1) or its k-liveness data, set up by the
  // first proof of the property.
  void init(IC3State* st) override;
  // Init as it is, trans over the abstract next state, not-property, then
  // the initial predicates; with live.mode 1 the encoding over them.
  void do_initialize() override;
  // Recurrence mode: a bad state is outside the target with an abstract
  // successor outside the shoal (also under the next-state shoal label);
  // the refiner's steps end outside it too, and start outside it except
  // from a source state.
  void add_shoal_constraints(const Term_* shoal) override;
  // One step from the source state, outside the main solver: true when no
  // successor leaves the target and the shoals, else false with the
  // abstract successor as a one-step counterexample.
  bool rlive_check_init() override;
  // The main solver of a recurrence query: the target as property, the
  // source state (if any) as the refiner's initial formula.
  void do_initialize_rlive();
  // Each predicate not known yet gets a label and its next-state link under
  // the transition label.
  void add_abstraction_predicates(IC3SatSolver* solver, TheoryLit trans_label,
                                  const std::vector<const Term_*>& preds);
  void set_initial_predicates(std::vector<const Term_*>& preds) { preds.swap(init_preds); }
  const Term_* to_label(const Term_* pred, bool next);
  // (Re)builds the abstract liveness-to-safety encoding over live_preds and
  // rank_rels in the main solver and the refiner.
  void encode_l2s();

  std::int32_t num_preds = 0;
  // Counts the changes of the predicate set (a new predicate, a new proof).
  std::uint64_t pred_changes = 0;
  SmtAbstractor* abstractor = nullptr; // owned
  SmtAbsRefiner* refiner = nullptr;    // owned
  hsh::HashSet<const Term_*> preds;
  std::vector<const Term_*> pred_order; // preds in the order added
  std::vector<const Term_*> init_preds;
  hsh::HashMap<const Term_*, const Term_*> pred2label;
  hsh::HashMap<const Term_*, const Term_*> label2pred;
  hsh::HashMap<const Term_*, const Term_*> next_labels; // recurrence mode: p to a label of p'
  LiveEncoder* live_encoder = nullptr;                  // owned; live.mode 1
  LiveRefiner* live_refiner = nullptr;                  // owned; live.mode 1
  std::vector<RankRel> rank_rels;
  hsh::HashSet<const Term_*> live_preds;

private:
  // Drops the liveness objects of an earlier proof.
  void clear_liveness();
};

class IC3SmtAbsModelExtractor : public IC3ModelExtractor {
public:
  explicit IC3SmtAbsModelExtractor(IC3SmtAbsInitializer* init) : initializer(init) {}

  bool operator()(int level, Cube* state_out, Cube* inputs_out) override;
  // The abstract state of the main solver's model, appended to model.
  void extract_preds(int level, Cube* model, Cube* inputs);

  IC3SmtAbsInitializer* initializer = nullptr;

private:
  struct Reading {
    const Term_* term; // the solver's term whose value is read
    const Term_* lit;  // the atom of the abstract state's literal
  };
  // Per state read (0 current, 1 next): the readings in the order of their
  // literals in a cube, so that an empty cube is filled already sorted.
  // Valid while the predicates, the state variables and the abstraction of
  // Boolean variables stay as they were.
  struct Readings {
    std::vector<Reading> items;
    std::uint64_t pred_changes = 0;
    bool bools = false; // the Boolean state variables read too
    std::size_t num_statevars = 0;
    bool valid = false;
  };
  const std::vector<Reading>& readings(bool next);

  Readings readings_[2];
};

class IC3SmtAbsModelGeneralizer : public IC3SatModelGeneralizer {
public:
  // An abstract predecessor stays as it is; a bad state is shrunk as the
  // Boolean prover does.
  void operator()(int level, const Cube& cube, const Cube& inputs, const Cube* target,
                  Cube* out) override;
  bool reads_target() const override { return false; }
  bool keeps_predecessor() const override { return true; }
};

class IC3SmtAbsCexHandler : public IC3SmtCexHandler {
public:
  IC3SmtAbsCexHandler(IC3SolverFactory* f, IC3SmtAbsInitializer* init)
      : IC3SmtCexHandler(f), initializer(init) {}

  // True: a real counterexample; false: refined away, the queue emptied.
  bool operator()(ProofObligationQueue& queue) override;
  // The refiner's concrete trace.
  int operator()(std::vector<Cube>* trace) override;
  // True when the refiner found new predicates for the obligation chain.
  virtual bool refine_abstraction(const ProofObligation* pob);

  std::int32_t num_refinements = 0;
  double refinement_time = 0;
  IC3SmtAbsInitializer* initializer = nullptr;
  std::vector<Cube> abs_trace;
};

// The semantic subsumption check of IC3Smt, answered "not blocked" without
// the solver when the cube contradicts a literal of every cube of the level
// and the frames above: each obligation cube the core asks about holds a
// state of a model (an abstract predecessor is the whole abstract state, a
// bad cube a part of it), and every frame clause then keeps that state.
// Safety proofs only: the liveness encodings and recurrence queries add
// constraints the check does not see.
class IC3SmtAbsCubeBlocker : public IC3SmtCubeBlocker {
public:
  IC3SmtAbsCubeBlocker(bool sub, IC3SmtAbsInitializer* init)
      : IC3SmtCubeBlocker(sub), initializer(init) {}

  bool operator()(const Cube& cube, int level) override;
  // The cube is known to meet the frame of the level without the solver.
  bool known_unblocked(const Cube& cube, int level);

  IC3SmtAbsInitializer* initializer = nullptr;

private:
  hsh::HashSet<TheoryLit> lits_; // the cube's literals, for the check
};

// The step store of IC3 with implicit abstraction (ic3ipa.keep_steps): each
// satisfiable blocking query of an obligation keeps the abstract state of
// its model, the abstract state of the model's concrete successor and the
// values of the state variables in both, the latest few per level. A new
// predicate gets its value in every kept step from those values (a step
// whose values do not decide it is dropped), so a step answers the queries
// of later frames after refinements too: its successor is a concrete one,
// which meets every next-state link. A step answers only in a frame after
// the one that kept it. Safety proofs only: the liveness encodings and
// recurrence queries change the transition relation.
class IC3SmtAbsStepStore : public IC3StepStore {
public:
  explicit IC3SmtAbsStepStore(IC3SmtAbsInitializer* init) : initializer(init) {}

  bool find(const Cube& c, int k, bool relind, Cube* pred) override;
  std::shared_ptr<const Cube> find_shared(const Cube& c, int k, bool relind) override;
  void keep(int k, const Cube& pred) override;
  void cut(int k, const Cube& c) override;
  void clear() override;
  // A failed push's witness keeps the values of the state variables, which
  // give the predicates added after it their values there.
  bool keeps_witness_values() const override { return active(); }
  bool state_values(std::vector<const Term_*>* out) override;
  lbool atom_value(const std::vector<const Term_*>& values, const Term_* atom) override;

  IC3SmtAbsInitializer* initializer = nullptr;

private:
  struct Step {
    std::shared_ptr<Cube> from;             // the abstract state, in the order of a model's cube
    std::vector<std::uint64_t> from_keys;   // the same literals by their keys, sorted
    std::vector<std::uint64_t> to_keys;     // the successor's abstract state, by keys
    std::uint64_t from_sum = 0, to_sum = 0; // key_sum of from_keys and to_keys
    std::vector<const Term_*> now, next;    // the values of the state variables
    int level = 0;                          // the lowest level whose frames hold the state
    std::uint64_t seqno = 0;                // the order of keeping
    std::size_t top = 0;                    // the number of frames when it was kept
    bool moves = false;                     // a literal of the state is negated in the successor
  };
  // The steps kept at each level.
  static constexpr std::size_t capacity = 4;
  // Where a kept step sits; valid while the step there has the number.
  struct Place {
    std::size_t level = SIZE_MAX, slot = 0;
    std::uint64_t seqno = 0;
  };
  bool active() const;
  // Gives every kept step the values of the predicates added since.
  void sync();
  // The step find answers with, or null.
  const Step* match(const Cube& c, int k, bool relind);

  std::vector<std::vector<Step>> by_level_; // by the level of the query's predecessor
  std::vector<std::size_t> next_slot_;
  std::size_t preds_known_ = 0;
  std::uint64_t seqno_ = 0;
  hsh::HashMap<const Term_*, const Term_*> values_; // scratch of sync
  std::vector<std::uint64_t> want_keys_;            // scratch of find
  Place last_;                                      // the step of find's last answer
};

// Appends " {predicates|refinements}" to the core's progress line.
class IC3SmtAbsProgressPrinter : public IC3ProgressPrinter {
public:
  IC3SmtAbsProgressPrinter(IC3SmtAbsInitializer* init, IC3SmtAbsCexHandler* cex)
      : cex_handler(cex), initializer(init) {}
  void print(Logger* logger) override;

  IC3SmtAbsCexHandler* cex_handler = nullptr;
  IC3SmtAbsInitializer* initializer = nullptr;
};

// The self-checks' system: the concrete initial states and the abstract
// transition relation over the current predicates.
class IC3SmtAbsDebugger : public IC3SatDebugger {
public:
  explicit IC3SmtAbsDebugger(IC3SmtAbsInitializer* init) : initializer(init) {}
  IC3SatSolver* new_satsolver() override;
  // The abstract trans with p' <-> abstract(p') for every predicate, by
  // term identifier.
  const Term_* get_trans() override;

  IC3SmtAbsInitializer* initializer = nullptr;
};

class IC3SmtAbsLearntInfo : public IC3SatLearntInfo {
public:
  IC3SmtAbsLearntInfo* clone() const override { return new IC3SmtAbsLearntInfo(*this); }

  std::vector<const Term_*> predicates;
};

// The learnt information of an IC3-IPA core: its invariant (else the
// clauses of its last frame) and all predicates of the initialiser's
// refiner; owned by the caller.
Prover::LearntInfo* abs_learnt_info(IC3Core& core, IC3SmtAbsInitializer& initializer);
// Hands the clauses to the core and the predicates to the initialiser.
void set_abs_learnt_info(IC3Core& core, IC3SmtAbsInitializer& initializer,
                         Prover::LearntInfo* info);

// The modules of IC3SmtAbs, linked to the initialiser's predicates.
struct IC3SmtAbsModuleSet {
  explicit IC3SmtAbsModuleSet(OptionsManager* opts);

  IC3SolverFactory* factory;
  IC3SmtAbsInitializer initializer;
  IC3SmtAbsModelExtractor model_extractor;
  IC3SmtAbsModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  IC3SmtAbsCexHandler cex_handler;
  IC3SmtAbsCubeBlocker cube_blocker;
  IC3SmtAbsStepStore step_store;
  IC3SmtAbsLiveHandler live_handler;
  IC3SmtAbsProgressPrinter progress_printer;
  IC3SmtAbsDebugger debugger;
};

class IC3SmtAbs : public IC3SmtAbsModuleSet, public IC3CoreProver {
public:
  IC3SmtAbs(Logger* logger, ModelManager* model, OptionsManager* opts);

  // The core's figures, then "num_predicates", "num_refinements",
  // "refinement_time", and for a liveness property the figures of its
  // encoding and of the liveness handler.
  Stats get_stats() override;
  // The clauses for frame 1 of the next proof; the predicates for its
  // initial set.
  void set_learnt_info(LearntInfo* info) override;
  // The invariant, else the clauses of the last frame, and all predicates;
  // owned by the caller.
  LearntInfo* get_learnt_info() override;
  // Recurrence mode: the predicates the first initialisation starts from.
  void set_rlive_predicates(const hsh::HashSet<const Term_*>& ps);
};

} // namespace qrx::ic3
