/*
 * Propagates one constraint over the trail's intervals and reports the narrowed leaf sides as new
 * bounds, leaving it to the caller to push them. A separate index maps leaves to the constraints
 * that mention them. It stores plain pointers, so registered constraints must outlive it.
 */
#include "qrx/fp/FpIntervalDeduction.h"

#include "qrx/fp/FpTerms.h"
#include "qrx/terms/TermWalk.h"

namespace qrx::fp {

FpIntervalDeductionManager::FpIntervalDeductionManager(Logger* l, FpIntervalDomain& d, int limit)
    : logger(l), domain(&d), icp(l, d, true, 1) {
  icp.set_single_propoagation_limit(limit);
}

void FpIntervalDeductionManager::set_stats(struct FpIcp::stats& rec) {
  stats = &rec;
  icp.stats = &rec;
}

void FpIntervalDeductionManager::set_rounding_value(const Term_* rm,
                                                    IEEEFloat::rounding_mode mode) {
  icp.set_rounding_value(rm, mode);
}

bool FpIntervalDeductionManager::deduce(FpBoundsTrail& trail, const FpConstraint& c,
                                        std::vector<const FpBoundElement*>& out) {
  if (stats) ++stats->calls;
  if (trail.conflict != nullptr) return false;
  if (!icp.check_sat(trail.values, c, 1, true)) return false;
  out.clear();
  TermManager& tm = *domain->mgr;
  for (const auto& [t, narrowed] : icp.changed) {
    // Propagation also narrows inner terms and may touch numerals, but bounds are made just for
    // leaves that can vary.
    if (!is_terminal(tm, t)) continue;
    if (tm.is_number(t->get_symbol())) continue;
    const FpValueInterval& cur = trail.interval(t);
    // Compares side by side with the trail: if [1, 5] was narrowed to [2, 5], one LOWER bound 2
    // results and nothing for the upper side.
    if (!identical(narrowed.lo(), cur.lo()))
      out.push_back(domain->new_element(FpBoundElement::LOWER, t, narrowed.lo()));
    if (!identical(narrowed.hi(), cur.hi()))
      out.push_back(domain->new_element(FpBoundElement::UPPER, t, narrowed.hi()));
  }
  return true;
}

bool FpIntervalDeductionManager::is_unit(FpBoundsTrail& trail, const FpConstraint& c) {
  if (trail.conflict != nullptr) return false;
  return icp.is_unit(trail.values, c);
}

int FpIntervalConstraintDepManager::DepVisitor::visit(const Term_* t, bool before) {
  if (!before) return 2;
  if (is_terminal(*mgr->mgr, t)) {
    mgr->constraints_of[t].push_back(constr);
    return 1;
  }
  return 2;
}

void FpIntervalConstraintDepManager::register_constraint(const FpConstraint* c) {
  if (const auto* b = dynamic_cast<const FpBoundsConstraint*>(c)) {
    // A leaf that occurs in two disjuncts gets the constraint listed twice.
    for (const FpBoundElement& e : *b)
      constraints_of[e.term()].push_back(c);
    return;
  }
  const auto* l = dynamic_cast<const FpTLitConstraint*>(c);
  DepVisitor v(this, c);
  TermWalk walk(marks_);
  // The walk stops at terminals, so the constraint is not listed under terms inside them. The
  // value visit returns on the way back up is ignored.
  walk.run(
      l->lit.atom(), [&](const Term_* t) { return v.visit(t, true) == 2; },
      [&](const Term_* t) { v.visit(t, false); });
}

} // namespace qrx::fp
