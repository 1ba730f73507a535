// The text of a list of theory literals: "[ " then each literal's term and
// a blank, a negative one as "(not " term ")", and "]".
//
//   logger << qrx::outlitlist(tm, lits);
#pragma once

#include "qrx/terms/TheoryLit.h"

#include <ostream>
#include <vector>

namespace qrx {

class TermManager;

struct outlitlist {
  outlitlist(const TermManager& m, const std::vector<TheoryLit>& l) : tm(m), lits(l) {}
  const TermManager& tm;
  const std::vector<TheoryLit>& lits;
};

std::ostream& operator<<(std::ostream& out, const outlitlist& o);

} // namespace qrx
