// Explanations of the bounds of the interval search, and their
// generalisation. Given a bound b on the trail and the constraint that
// produced it (for a conflict: the bottom element and the failed
// constraint), abduce gives bounds that, with the constraint, imply b.
//
// The plain explanation of a bound from a disjunction of bounds is the
// negation of the other disjuncts; for a literal it is the current bounds
// of the literal's leaves. Generalisation weakens it while it stays
// sufficient: syntactically for disjunctions (each bound becomes exactly
// the negation of its disjunct), by search for literals (bounds are dropped
// and relaxed along their history on the trail, each step checked by one
// propagation sweep).
//
//   qrx::fp::FpIntervalAbductionManager abd(&logger, domain, 1, false, true, -1, false);
//   abd.abduce(choice, trail, i, trail.bounds[i], *reason, false, out);
#pragma once

#include "qrx/fp/FpIcp.h"
#include "qrx/fp/FpIntervalDecision.h"

#include <vector>

namespace qrx::fp {

class FpIntervalAbductionManager {
public:
  struct stats {
    std::uint64_t calls = 0;
    std::uint64_t attempts = 0;
    std::uint64_t generalizations = 0;
    std::uint64_t syntactic = 0;
    double time = 0;
  };

  // level: 1 to generalise; plain_level: the switch used for plain
  // requests; cheap: relax to the trail's values only; single_limit:
  // midpoint attempts per limit (0: none); unfair: relax one bound after
  // the other rather than the newest first.
  FpIntervalAbductionManager(Logger* logger, FpIntervalDomain& domain, int level, bool plain_level,
                             bool cheap, int single_limit, bool unfair);
  FpIntervalAbductionManager(const FpIntervalAbductionManager&) = delete;
  FpIntervalAbductionManager& operator=(const FpIntervalAbductionManager&) = delete;

  void set_stats(struct stats& rec) { stats = &rec; }
  void set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode) {
    icp.set_rounding_value(rm, mode);
  }
  // Appends the explanation of b by reason to out; the trail holds the
  // intervals as they were before b.
  void abduce(FpIntervalChoiceHeuristic& heuristic, FpBoundsTrail& trail, std::uint64_t position,
              const FpBoundElement* const& b, const FpConstraint& reason, bool plain,
              std::vector<const FpBoundElement*>& out);
  void generalize(FpIntervalChoiceHeuristic& heuristic, bool flag);
  bool debug_is_conflict(std::vector<FpIntervalSearchFrame>& frames, FpValueElement& s);
  bool debug_is_generalization(std::vector<FpIntervalSearchFrame>& frames, FpValueElement& e);

  Logger* logger;
  FpIntervalDomain* domain;
  TermManager* mgr;
  int level;
  bool plain_level;
  int pass_limit = 1;
  bool cheap;
  int single_limit;
  bool unfair;
  FpIcp icp;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> lit_terms;
  hsh::HashSet<const Term_*> clause_terms;
  FpValueElement abduced;
  const FpConstraint* reason = nullptr;
  const FpBoundElement* bound = nullptr;
  std::vector<const Term_*> undo;
  struct stats* stats;
  struct stats own_stats;

private:
  void search_generalize(bool flag);
  void syntactic_generalize();
  // Narrows t's interval in S by one bound; the change goes on `undo`.
  void apply(FpValueElement& s, const Term_* t, bool lower, const IEEEFloat& v);
  void apply(FpValueElement& s, const FpIntervalSearchFrame& f) {
    apply(s, f.term(), f.is_lower(), f.value);
  }
  void undo_to_mark(FpValueElement& s);
  std::vector<bool> marks_;
  std::vector<FpIntervalSearchFrame>* search_frames_ = nullptr;
};

} // namespace qrx::fp
