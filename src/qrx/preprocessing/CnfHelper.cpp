/*
 * Classifies formulas as clauses and keeps parent counts for Boolean subformulas. Both tasks walk
 * down to the atoms with marks_ as scratch space and leave their results in the caller's maps. A
 * verdict stored for one formula then answers for it when it turns up inside a later one.
 */
#include "qrx/preprocessing/CnfHelper.h"

#include "qrx/terms/TermWalk.h"

namespace qrx {

bool CnfHelper::is_atom(const Term_* t) const {
  return TermManager::type_of(t) == mgr_.get_bool_type() &&
         !mgr_.is_bool_connective(t->get_symbol());
}

bool CnfHelper::is_literal(const Term_* t) const {
  while (tag(t) == SymbolTag::NOT)
    t = t->get_child(0);
  return is_atom(t);
}

bool CnfHelper::is_iff_or_negated_iff(const Term_* t) const {
  if (tag(t) == SymbolTag::NOT) t = t->get_child(0);
  return tag(t) == SymbolTag::IFF;
}

std::pair<const Term_*, bool> CnfHelper::check_clause(const Term_* f, ClauseMap& m) {
  auto known = m.find(f);
  if (known != m.end()) return *known;
  const Term_* e = tag(f) == SymbolTag::NOT ? f->get_child(0) : f;
  if (tag(e) == SymbolTag::IFF) {
    const bool clause = is_literal(e->get_child(0)) && is_literal(e->get_child(1));
    return *m.insert({f, clause}).first;
  }
  // The back of polarity_ is the sign of the term being entered. For not(and(a, not b)) the and is
  // entered as negative and so acts as a disjunction, a stays negative, b turns positive, and the
  // verdict is true.
  polarity_.assign(1, false);
  bool clause = true;
  TermWalk walk(marks_);
  walk.run(
      f,
      [&](const Term_* t) {
        if (!clause) return false;
        const bool negative = polarity_.back();
        auto entry = m.find(t);
        if (entry != m.end()) {
          // A stored true holds for the formula standing alone; it does not carry over under a
          // negation, nor for an equivalence inside a disjunction.
          if (!entry->second || negative || is_iff_or_negated_iff(t)) clause = false;
          return false;
        }
        const SymbolTag::tag k = tag(t);
        if ((k == SymbolTag::OR && !negative) || (k == SymbolTag::AND && negative)) {
          polarity_.push_back(negative);
          return true;
        }
        if (k == SymbolTag::NOT) {
          polarity_.push_back(!negative);
          return true;
        }
        if (is_atom(t)) {
          polarity_.push_back(negative);
          return false;
        }
        clause = false;
        return false;
      },
      [&](const Term_* t) {
        if (!clause) return;
        auto entry = m.find(t);
        if (entry == m.end()) {
          polarity_.pop_back();
          return;
        }
        if (!entry->second || polarity_.back() || is_iff_or_negated_iff(t)) clause = false;
      });
  return *m.insert({f, clause}).first;
}

void CnfHelper::find_parents(const Term_* f, CountMap& m, bool add) {
  const std::int32_t delta = add ? 1 : -1;
  TermWalk walk(marks_);
  walk.run(
      f,
      [&](const Term_* t) {
        if (is_atom(t) || t->get_arity() == 0) return false;
        for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
          const Term_* c = t->get_child(k);
          // and(a, a) adds 2 to a; subtracting it again goes from 2 to 1 to 0 and then erases the
          // entry.
          std::int32_t& count = m[c];
          count += delta;
          if (count == 0) m.erase(c);
        }
        return true;
      },
      [](const Term_*) {});
}

} // namespace qrx
