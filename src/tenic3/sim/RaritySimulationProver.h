// The rarity simulation as an engine ("rarity"): it only looks for
// counterexamples of a safety property of a model without invariant
// constraint, answering 0 (violated, with a trace) or 2 (unknown), never 1.
// With "-rarity-relenc-opt" a model that is the product of a relational
// encoding is first recoded ("relenc"): each latch that merely stores an
// input takes it only while the guarding latch's next value is true.
//
//   tenic3::RaritySimulationProver p(options, &model, 0);
//   if (p.prove() == tenic3::Verdict::VIOLATED) p.get_counterexample_trace(&trace);   // -1
//   tenic3::Stats s = p.get_stats();   // empty for a constrained model
//
// After a recoding the trace's literals belong to the prover's own model,
// whose inputs and latches keep the variable indices of the given one.
#pragma once

#include <cstdint>
#include <memory>

#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

namespace tenic3 {

class RaritySimulation;

class RaritySimulationProver : public Prover {
public:
  // Copies the options; the model is not owned and must outlive the engine.
  RaritySimulationProver(const Options& options, Model* model, std::uint64_t prop_index);
  ~RaritySimulationProver() override;

  // 0 a counterexample was found, 2 otherwise. Called once.
  Verdict prove() override;
  Stats get_stats() override;
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Clauses* out) override {
    (void)out;
    return false;
  }

  // The working model has an invariant constraint.
  bool model_has_constraints() const;
  // Recodes the working model into the own model when it shows the
  // relational-encoding pattern; otherwise leaves it.
  void try_relenc_optimization();

private:
  Options options_;                       // own copy
  Model* model_;                          // working model: the given one or own_model_
  Model own_model_;                       // filled only by the recoding
  std::uint64_t prop_index_;              // the property checked
  std::unique_ptr<RaritySimulation> sim_; // made by prove
  bool relenc_;                           // recode before simulating ("-rarity-relenc-opt")
  bool performed_relenc_;                 // the recoding replaced the working model
  double prove_time_;                     // CPU seconds of prove
  double relenc_time_;                    // CPU seconds of the recoding
};

} // namespace tenic3
