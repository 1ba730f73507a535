// Finds whether a term has a subterm of some kind, walking each term's DAG
// once: subterms found clean are remembered, so that atoms told one after
// the other cost only their new subterms. Used by theory solvers that
// refuse what they cannot decide.
//
//   qrx::SubtermScan scan;
//   const qrx::Term_* bad = scan.find(atom, [&](const qrx::Term_* t) { return is_bad(t); });
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermBank.h"

#include <functional>
#include <vector>

namespace qrx {

class SubtermScan {
public:
  // The first subterm of root (pre-order) for which hit answers true; null
  // when none. The clean subterms of a search without a hit are remembered.
  const Term_* find(const Term_* root, const std::function<bool(const Term_*)>& hit);

private:
  hsh::HashSet<const Term_*> clean_;
  std::vector<std::pair<const Term_*, bool>> stack_;
};

} // namespace qrx
