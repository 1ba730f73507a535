// IC3 with implicit predicate abstraction for every model that is not
// purely Boolean. The IC3 core runs on a linearised copy of the model in
// which every non-linear product is an application of the uninterpreted
// fmul (fmul_int for two integer factors), and exp, sin, log, cos, tan and
// pi are fexp, fsin, flog and an unchanging constant; an abstract
// counterexample that predicate refinement cannot remove goes to the
// linearisation refiner, whose lemmas join the linearised model and the
// IC3 solver, or which confirms it as a concrete counterexample (one
// confirmed under rigorous bounds of the transcendental functions comes
// without a trace). A proof that would end without an answer on a model
// with products and no transcendental function first looks for a
// counterexample by BMC on the input model. On a linear model every step
// passes through and the prover is plain IC3 with implicit abstraction.
//
//   qrx::ic3::IC3SmtAbsAxioms p(&logger, &model, &options);
//   if (p.prove(0) == qrx::ic3::Verdict::HOLDS) p.get_final_invariant(&clauses);  // x*y again
//   else p.get_counterexample_trace(&trace);
//
// The logger, the model and the options are borrowed and outlive the
// prover.
#pragma once

#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/bmc/BmcProver.h"
#include "qrx/ic3/bmc/TrapWitness.h"
#include "qrx/ic3/linearize/LinearizationAbstractor.h"
#include "qrx/ic3/linearize/LinearizationRefiner.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace qrx::ic3 {

class IC3SmtAbsAxiomsInitializer : public IC3SmtAbsInitializer {
public:
  IC3SmtAbsAxiomsInitializer(IC3SolverFactory* f, Logger* logger, ModelManager* conc_model,
                             ModelManager* lin_model, OptionsManager* opts);
  // Linearises the input model into the state's model, refines the initial
  // states once, then sets up IC3 with implicit abstraction.
  void init(IC3State* st) override;

  ModelManager* conc_model; // not owned
  ModelManager* lin_model;  // the prover's
  LinearizationAbstractor abstractor;
  LinearizationRefiner refiner;
};

class IC3SmtAbsAxiomsCexHandler : public IC3SmtAbsCexHandler {
public:
  IC3SmtAbsAxiomsCexHandler(IC3SolverFactory* f, IC3SmtAbsAxiomsInitializer* init)
      : IC3SmtAbsCexHandler(f, init), lin_initializer(init) {}
  // The concrete trace of the linearisation refiner on a non-linear model.
  int operator()(std::vector<Cube>* trace) override;
  using IC3SmtAbsCexHandler::operator();
  // Predicate refinement first, then linearisation refinement.
  bool refine_abstraction(const ProofObligation* pob) override;
  // The most steps of an abstract counterexample refined in this proof.
  std::size_t longest_trace = 0;

  std::uint32_t lin_refinements = 0;
  double lin_refinement_time = 0;
  IC3SmtAbsAxiomsInitializer* lin_initializer = nullptr;
};

// k-liveness for the liveness properties of non-linear models, with the
// lasso search by BMC on the input model (live.klive_use_bmc) always on
// under k-liveness for a model without transcendental functions, linear or
// with products.
class IC3SmtAbsAxiomsLiveHandler : public IC3SmtAbsLiveHandler {
public:
  IC3SmtAbsAxiomsLiveHandler(IC3SmtAbsInitializer* init, IC3SmtCexHandler* cex, ModelManager* conc)
      : IC3SmtAbsLiveHandler(init, cex), conc_model(conc) {}
  void init(IC3State* st) override;
  void operator()() override;
  LiveOutcome operator()(const ProofObligation* po) override;
  int operator()(std::vector<Cube>* trace) override;

  ModelManager* conc_model = nullptr;

private:
  // Runs f with live.mode 2 on a non-linear model, as it is otherwise.
  template <class F> auto forced(F&& f) -> decltype(f());
};

// The linearised model and the modules of IC3SmtAbsAxioms, linked to the
// initialiser's predicates and linearisation.
struct IC3SmtAbsAxiomsModuleSet {
  IC3SmtAbsAxiomsModuleSet(Logger* logger, ModelManager* model, OptionsManager* opts);

  ModelManager lin_model;
  IC3SolverFactory* factory;
  IC3SmtAbsAxiomsInitializer initializer;
  IC3SmtAbsModelExtractor model_extractor;
  IC3SmtAbsModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  IC3SmtAbsAxiomsCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtAbsStepStore step_store;
  IC3SmtAbsAxiomsLiveHandler live_handler;
  IC3SmtAbsProgressPrinter progress_printer;
  IC3SmtAbsDebugger debugger;
};

// The core runs on the linearised model.
class IC3SmtAbsAxioms : public IC3SmtAbsAxiomsModuleSet, public IC3CoreProver {
public:
  IC3SmtAbsAxioms(Logger* logger, ModelManager* model, OptionsManager* opts);

  // On a model with non-linear or transcendental terms a liveness property
  // proved by k-liveness holds only once its invariant passes the check of
  // liveness_invariant_passes, and an invariant property once the check of
  // invariant_passes does; a failed or undecided check ends the proof with
  // unknown. The certificate checked is the answer's witness. On a model
  // with products and no transcendental function, a proof that would end
  // without an answer (a limit of a refinement, a refutation it cannot
  // interpolate, a failed check) first searches the input model for a
  // counterexample by unrolling it (counterexample_by_unrolling): one found
  // is the answer.
  Verdict prove(int prop_idx) override;
  // BMC on the input model, with real multiplication, 4 steps past the
  // longest abstract counterexample the proof refined and at most
  // live.refine_bmc_max_k steps (bmc.max_k when positive): a lasso for a
  // liveness property, a path to a state outside an invariant. True when
  // it found one, whose trace the prover then hands out.
  bool counterexample_by_unrolling(int prop_idx);
  // For a liveness property the proof left without an answer: a path of
  // the input model into a trap (find_trap, 4 steps past the frames or the
  // longest abstract counterexample of the proof, and at most bmc.max_k
  // steps when positive, else live.refine_bmc_max_k). True when it found
  // one, whose path the prover then hands out without a loop-back step.
  bool counterexample_in_trap(int prop_idx);
  // The trap's path (loop-back -1), else the unrolling's counterexample
  // after an answer it gave, else the core's.
  int get_counterexample_trace(Cubes* out) override;
  const TrapWitness* trap_witness() const override { return trap.get(); }
  void get_counterexample_diverging_vars(std::vector<const Term_*>& vars) override;
  // The certificate of an invariant property's last proof: the core's
  // invariant holds in the initial states of the linearised model (its
  // products uninterpreted, the refinements' lemmas among its constraints),
  // is kept by its transition relation and implies its property, and every
  // lemma, read with real multiplication and the real transcendental
  // functions, is a fact of them (one query per lemma, with the
  // definitions of the fresh variables it names). Its invariant is the
  // core's in the input model's vocabulary. False when there is none.
  bool invariant_certificate(InvariantCertificate* out);
  // Whether a fresh solver accepts that certificate: PASSED, FAILED when a
  // check finds a state against the invariant or a lemma (or there is no
  // invariant), UNDECIDED when the solver leaves a check undecided.
  CheckOutcome invariant_passes();
  // The certificate of a liveness property's last proof: the invariant,
  // read with real multiplication, holds in the initial states of the
  // k-liveness system the core proved (the input model with its counter or
  // stage variables and the lemmas of the refinements), is kept by its
  // transition relation and implies its bound. False when there is none.
  bool liveness_certificate(InvariantCertificate* out);
  // Whether a fresh solver accepts that certificate, as invariant_passes.
  CheckOutcome liveness_invariant_passes();
  // The definitions of the fresh integer variables that name products (now
  // and, for state variables, in the next state), read with real
  // multiplication.
  std::pair<const Term_*, const Term_*> product_definitions();
  // The definitions of the fresh variables t names (now or in the next
  // state) and, in turn, of those their products name, read with real
  // multiplication: true when t names none.
  const Term_* definitions_of(const Term_* t);
  // The core's invariant with every literal mapped back to the input
  // model's vocabulary (fmul as a product again).
  bool get_final_invariant(Cubes* out) override;
  // IC3-IPA's figures and "num_lin_refinements", "lin_refinement_time".
  Stats get_stats() override;
  void set_learnt_info(LearntInfo* info) override;
  LearntInfo* get_learnt_info() override;

private:
  Verdict prove_linearised(int prop_idx);

  std::unique_ptr<BmcProver> unrolled; // the counterexample of the last answer, when it gave it
  std::unique_ptr<TrapWitness> trap;   // the trap of the last answer, when it gave one
};

} // namespace qrx::ic3
