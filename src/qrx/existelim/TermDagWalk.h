// The one walk over a term DAG that drives the visitors of quantifier
// elimination. Without recursion (formulas can be far deeper than the call
// stack), each distinct subterm is visited once before its arguments and
// once after them:
//
//   struct Counter {
//     int n = 0;
//     qrx::existelim::TermDagWalk::Answer visit(const qrx::Term_* t, bool pre) {
//       if (pre) ++n;
//       return qrx::existelim::TermDagWalk::PROCESS;
//     }
//   } c;
//   qrx::existelim::TermDagWalk(tm.get_visit_marks()).run(c, formula);
//
// A pre-visit answers whether to enter the arguments (SKIP still gets its
// post-visit; the answer of a post-visit is ignored). The marks are two
// bits per term identifier, either the term manager's shared visit marks
// or a vector of the caller's; every bit the walk set is clear again when
// run returns, also when a visitor throws. A walk on the shared marks must
// not start inside another one (nor inside TermManager::substitute).
#pragma once

#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermWalk.h"

#include <vector>

namespace qrx::existelim {

class TermDagWalk {
public:
  enum Answer { PROCESS, SKIP };

  explicit TermDagWalk(std::vector<bool>& marks) : marks_(marks) {}

  template <class Visitor> void run(Visitor& v, const Term_* root) {
    TermWalk walk(marks_);
    walk.run(
        root, [&](const Term_* t) { return v.visit(t, true) != SKIP; },
        [&](const Term_* t) { v.visit(t, false); });
  }

private:
  std::vector<bool>& marks_;
};

} // namespace qrx::existelim
