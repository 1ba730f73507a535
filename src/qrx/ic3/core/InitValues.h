// The values the initial formula forces on variables, read from formulas
// known to hold in every initial state: a conjunct v, not v, v = e or
// v <-> e fixes v once e has a value under the variables fixed so far. A
// cube with a literal that is false under these values holds no initial
// state, which answers most level-0 queries of the SMT provers without the
// solver (a literal over a variable no conjunct fixes, or over a function
// the evaluation does not know, decides nothing).
//
//   qrx::ic3::InitValues iv;
//   iv.add(tm, model->get_init());       // x = 0 and not b
//   iv.add(tm, encoder_init);            // y = x, ...
//   iv.excludes(tm, cube);               // true for [x = 1], [b], [y >= 1]
//
// Only formulas that every initial state satisfies may be added: the
// answer "excludes" is then that of the solver with the whole initial
// formula; "does not exclude" says nothing.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class InitValues {
public:
  void clear();
  bool empty() const { return values_.empty(); }
  // Adds a formula that holds in every initial state.
  void add(const TermManager& tm, const Term_* f);
  // Whether a literal of the cube is false in every initial state.
  bool excludes(const TermManager& tm, const std::vector<TheoryLit>& cube);

private:
  struct Value {
    std::uint8_t kind = 0; // 0 none, 1 truth value, 2 number
    bool truth = false;
    QNumber number;
  };
  Value eval(const TermManager& tm, const Term_* t) const;
  // Fixes the variables the conjuncts force, until none is left to fix.
  void propagate(const TermManager& tm);

  std::vector<const Term_*> conjuncts_;
  hsh::HashMap<const Term_*, Value> values_;       // variable: its forced value
  hsh::HashMap<const Term_*, std::uint8_t> atoms_; // 0 false, 1 true, 2 unknown
};

} // namespace qrx::ic3
