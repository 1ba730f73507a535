// The statement "at most k of these Boolean literals hold" as one term of the
// solver, built from disjunctions, conjunctions and negations through an
// odd-even merge sorting network.
//
//   std::vector<qrx::TheoryLit> labels = ...;
//   qrx::ic3::CardinalityEncoder enc(&model, &labels, true);   // count (not l)
//   solver->add_formula(enc.at_most(1), qrx::TheoryLit());      // at most one l false
//
// A small value object made on the stack: it keeps no state between calls
// and reads the literal list on every call (the list is not owned).
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx::ic3 {

class CardinalityEncoder {
public:
  // With negate set every literal counts negated.
  CardinalityEncoder(ModelManager* model, const std::vector<TheoryLit>* literals, bool negate)
      : model(model), literals(literals), negate(negate) {}

  // Holds exactly when at most k of the counted literals hold.
  const Term_* at_most(unsigned k) const;
  // out[j] holds exactly when at least j + 1 of the inputs hold (the true
  // outputs first). Replaces the contents of out; in and out may be the
  // same vector; in is not empty.
  void sort(const std::vector<const Term_*>& in, std::vector<const Term_*>& out) const;
  // The merge of two sorted vectors into |a| + |b| sorted outputs.
  void merge(const std::vector<const Term_*>& a, const std::vector<const Term_*>& b,
             std::vector<const Term_*>& out) const;

  ModelManager* model;
  const std::vector<TheoryLit>* literals;
  bool negate;

private:
  // Counted literal i as a term.
  const Term_* counted(const TheoryLit& l) const;
  // The comparator (x or y, x and y), appended to out.
  void comparator(const Term_* x, const Term_* y, std::vector<const Term_*>& out) const;
};

} // namespace qrx::ic3
