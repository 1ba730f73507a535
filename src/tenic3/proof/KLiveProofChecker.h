// Validation of a k-liveness certificate: the engine's invariant over the
// model's latches (fairness monitors included), the latches a stabilising-
// constraint extractor added, and the counter latches, instantiated per
// counter value inv[i]. The obligations show that inv[0] covers the initial
// states, that a step where the counted signal (the property's accepting
// signal, every fairness condition seen) is false keeps the counter's stage
// and a step where it is true moves from inv[i] to inv[i+1], and that at
// the bound k no such step is possible: no path is fair.
//
//   tenic3::KLiveProofChecker checker(ic3.get_klive_counter());
//   checker.check(options, &model, prop, invariant);   // throws invalid
//
// A property without fairness pairs counts the visits to its own accepting
// signal (the negated formula), as a single fairness condition. With the
// stabilising-constraint extractor its conditions are counted and each of
// its constraints is shown to settle on every run. With the
// sequential simplifier that prepared the engine's model, its dropped
// steps and invariants are handled as by InvarProofChecker.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "tenic3/ic3/KLiveness.h"
#include "tenic3/live/LiveConstraintExtractor.h"
#include "tenic3/proof/ProofChecker.h"

namespace tenic3 {

class KLiveProofChecker : public ProofChecker {
public:
  // extractor: the stabilising-constraint extractor that strengthened the
  // property, whose fairness pairs are counted and whose constraints are
  // validated; simpl: as for InvarProofChecker. Either may be null; neither
  // is owned.
  explicit KLiveProofChecker(const KLivenessCounter& counter,
                             const LiveConstraintExtractor* extractor = nullptr,
                             const SeqSimpl* simpl = nullptr)
      : counter_(counter), extractor_(extractor), simpl_(simpl), proof_check_time_(-1),
        proof_dump_time_(-1) {}

  void check(const Options& options, Model* model, int prop_index,
             const Prover::Clauses& invariant) override;
  void dump_smt2(std::ostream& out, const Options& options, Model* model, int prop_index,
                 const Prover::Clauses& invariant) override;
  // proof_check_time and proof_dump_time of the last check and dump, each
  // once there has been one.
  Stats get_stats() const override;

  // f with the counter at value i.
  unsigned long instantiate(Model* model, unsigned i, unsigned long f);

private:
  KLivenessCounter counter_;
  const LiveConstraintExtractor* extractor_;
  const SeqSimpl* simpl_;
  std::vector<std::pair<unsigned long, unsigned long>> fairness_;
  std::unordered_map<unsigned long, unsigned long> subst_;
  double proof_check_time_;
  double proof_dump_time_;

  struct Step;
  // The counted signal; the added latches with their initial states and
  // next-state functions, in the checked model's manager.
  struct Extension {
    unsigned long signal = 0;
    std::vector<unsigned long> latches;
    std::vector<unsigned long> next;
    unsigned long init = 0;
  };
  void fill_fairness(Model* model, int prop_index);
  Extension extension(Model* model, int prop_index) const;
  // The definitions and obligations in the order they are decided, the
  // simplifier's excepted; f is built over inv[0].
  std::vector<Step> steps(Model* model, unsigned long inv, const ProofFormulas& f,
                          const Extension& e);
};

} // namespace tenic3
