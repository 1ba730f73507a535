// What the clause converter asks before it makes clauses: whether a
// formula is a clause as it stands (a disjunction of literals, possibly
// under negations, or an equivalence of two literals), and how many parent
// occurrences each Boolean subformula has over the formulas given so far.
//
//   qrx::CnfHelper helper(tm);
//   hsh::HashMap<const qrx::Term_*, bool> clauses;
//   if (helper.check_clause(f, clauses).second) add_as_clause(f);
//   hsh::HashMap<const qrx::Term_*, std::int32_t> parents;
//   helper.find_parents(f, parents, true);   // false at a pop subtracts again
//
// The maps belong to the caller, who keeps them across calls. One thread at
// a time.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qrx {

class CnfHelper {
public:
  using ClauseMap = hsh::HashMap<const Term_*, bool>;
  using CountMap = hsh::HashMap<const Term_*, std::int32_t>;

  explicit CnfHelper(TermManager& mgr) : mgr_(mgr) {}

  // Records in m whether f is a clause and gives f's entry.
  std::pair<const Term_*, bool> check_clause(const Term_* f, ClauseMap& m);
  // Adds (or with add false subtracts) the parent occurrences of the
  // subformulas of f; a count that reaches 0 leaves the map.
  void find_parents(const Term_* f, CountMap& m, bool add);

private:
  bool is_atom(const Term_* t) const;
  bool is_literal(const Term_* t) const;
  bool is_iff_or_negated_iff(const Term_* t) const;
  SymbolTag::tag tag(const Term_* t) const { return mgr_.get_tag(t->get_symbol()); }

  TermManager& mgr_;
  std::vector<bool> polarity_; // true: negative
  std::vector<bool> marks_;
};

} // namespace qrx
