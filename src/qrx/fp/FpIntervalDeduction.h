// The deduction step of interval reasoning: propagate one constraint over
// the trail's intervals and turn what the propagation narrowed on leaves
// into new bounds; and the index from each leaf to the constraints that
// mention it.
//
//   qrx::fp::FpIntervalDeductionManager ded(&logger, domain, 0);
//   std::vector<const qrx::fp::FpBoundElement*> out;
//   if (!ded.deduce(trail, constraint, out)) { /* conflict */ }
//   for (auto* b : out) trail.push_bound(b);
#pragma once

#include "qrx/fp/FpIcp.h"

#include <vector>

namespace qrx::fp {

class FpIntervalDeductionManager {
public:
  // limit: the single-propagation limit (below 1: none).
  FpIntervalDeductionManager(Logger* logger, FpIntervalDomain& domain, int limit);
  FpIntervalDeductionManager(const FpIntervalDeductionManager&) = delete;
  FpIntervalDeductionManager& operator=(const FpIntervalDeductionManager&) = delete;

  // Counts into rec, and so does the engine.
  void set_stats(struct FpIcp::stats& rec);
  void set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode);
  // False when c cannot hold under the trail; otherwise out holds exactly
  // the new bounds (lower before upper for each leaf). out is untouched on
  // false.
  bool deduce(FpBoundsTrail& trail, const FpConstraint& c, std::vector<const FpBoundElement*>& out);
  bool is_unit(FpBoundsTrail& trail, const FpConstraint& c);

  Logger* logger;
  FpIntervalDomain* domain;
  FpIcp icp;
  struct FpIcp::stats* stats = nullptr;
};

class FpIntervalConstraintDepManager {
public:
  struct DepVisitor {
    DepVisitor(FpIntervalConstraintDepManager* m, const FpConstraint* c) : mgr(m), constr(c) {}
    // 1: do not enter the children; 2: enter them.
    int visit(const Term_* t, bool before);
    FpIntervalConstraintDepManager* mgr;
    const FpConstraint* constr;
  };

  FpIntervalConstraintDepManager(TermManager* m, FpIntervalDomain& d) : mgr(m), domain(&d) {}
  void register_constraint(const FpConstraint* c);

  TermManager* mgr;
  FpIntervalDomain* domain;
  hsh::HashMap<const Term_*, std::vector<const FpConstraint*>> constraints_of;

private:
  std::vector<bool> marks_;
};

} // namespace qrx::fp
