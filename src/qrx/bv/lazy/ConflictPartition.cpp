/*
 * Sorts the literals of a conflict into an A list and a B list by the colour the classifier gives
 * each atom; the sign of a literal plays no part.
 */
#include "qrx/bv/lazy/ConflictPartition.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/terms/TermBank.h"

namespace qrx::bv::lazy {

std::string literal_text(TheoryLit l) {
  const std::string atom = l.atom()->to_str();
  return l.negated() ? "(not " + atom + ")" : atom;
}

bool literal_in_b(const itp::TheoryAtomClassifier& c, TheoryLit l) {
  const itp::TheoryAtomClassifier::status s = c.classify_atom(l.atom());
  if (c.is_B_colorable(s)) return true;
  if (c.is_A_colorable(s)) return false;
  throw Exception("Bad classification for lit " + literal_text(l) + ": " + c.to_str(s));
}

void partition_conflict(const itp::TheoryAtomClassifier& c, const std::vector<TheoryLit>& lits,
                        std::vector<TheoryLit>& a, std::vector<TheoryLit>& b) {
  // Neither list is cleared first, and a throw midway leaves the literals already sorted in place.
  for (TheoryLit l : lits)
    (literal_in_b(c, l) ? b : a).push_back(l);
}

} // namespace qrx::bv::lazy
