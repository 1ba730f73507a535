// Stabilising constraints of a liveness property: signals that can change
// in one direction only settle on every infinite run, and a settled value
// that excludes a fairness target cannot be the one of a fair run. The
// conjunction S of these facts holds from some step on along every fair
// run, so restricting the justice signal to S keeps every counterexample.
//
//   tenic3::LiveConstraintExtractor x(opts, &model);
//   x(prop);                 // finds S and rewrites property prop with it
//   x.constraints();         // what was found, for the certificate checker
//
// Monotonic signals are found by SAT queries over two time frames (can the
// signal fall?), fixed ones by queries at one frame (can it hold together
// with a fairness target?). "-live-extract-encoding" chooses the rewrite:
// 0 a monitor (a fresh input and two latches), 1 the justice signal
// conjoined with S, 2 each fairness condition conjoined with S.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/unroll/ModelUnroll.h"

namespace tenic3 {

class CnfConv;

class LiveConstraintExtractor {
public:
  // One stabilising constraint: kind 0 monotonic (never changes once the
  // run has settled), 1 fixed (holds whenever `guard`, a fairness target,
  // holds).
  struct Constraint {
    unsigned long lit;
    int kind;
    unsigned long guard;
  };

  // The model is not owned; it gets new latches in encoding 0.
  LiveConstraintExtractor(Options options, Model* model);
  LiveConstraintExtractor(const LiveConstraintExtractor&) = delete;
  LiveConstraintExtractor& operator=(const LiveConstraintExtractor&) = delete;

  void operator()(std::uint64_t prop_index);
  // The conjunction of the constraints found (true for none).
  unsigned long extract_stabilizing_constraint(std::uint64_t prop_index);
  bool find_monotonic(std::vector<unsigned long>& candidates, std::vector<unsigned long>& monotonic,
                      bool negated);
  bool find_fixed(const std::vector<unsigned long>& targets, std::vector<unsigned long>& monotonic,
                  std::vector<unsigned long>& fixed);
  void add_stabilizing_constraint(std::uint64_t prop_index, unsigned long constraint);

  Model* model() const { return model_; }
  const std::vector<Constraint>& constraints() const { return constraints_; }
  const Property::Fairness& fairness() const { return fairness_; }
  unsigned long monitor_ok() const { return monitor_ok_; }
  unsigned long monitor_started() const { return monitor_started_; }

private:
  // The SAT literals of a candidate node at frames 0 and 1, signed as lit.
  std::pair<SatLit, SatLit> frames(unsigned long lit) const;

  Options options_;
  Model* model_;
  ModelUnroll unroller_;
  SatSolver* solver_;
  CnfConv* converter_;
  std::vector<unsigned long> candidates_;
  std::vector<SatLit> assumptions_;
  std::vector<std::pair<SatLit, SatLit>> frame_lits_;
  std::vector<Constraint> constraints_;
  Property::Fairness fairness_;
  unsigned long monitor_ok_;
  unsigned long monitor_started_;
};

} // namespace tenic3
