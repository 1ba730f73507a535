// The decrement of ranking relations (a tenth of the smallest of the current
// decrement and the absolute values of a rank's numerals) and the atoms of a
// formula, gathered by one walk over its subterms.
#include "qrx/ic3/live/RankRel.h"

#include "qrx/terms/SubtermWalk.h"

namespace qrx::ic3 {

const Term_* RankRel::update_delta(TermManager* tm, const Term_* delta, const Term_* t) {
  hsh::HashSet<const Term_*> numerals;
  walk_subterms({t}, [&](const Term_* u) {
    if (tm->is_number(u->get_symbol())) {
      numerals.insert(u);
      return false;
    }
    return true;
  });
  const Term_* zero = tm->make_number(0);
  numerals.erase(zero);
  for (const Term_* c : numerals) {
    const Term_* abs_c =
        tm->make_term_ite(tm->make_leq(zero, c), c, tm->make_times(tm->make_number(-1), c));
    delta = tm->make_term_ite(tm->make_leq(delta, abs_c), delta, abs_c);
  }
  return tm->make_times(delta, tm->make_number(QNumber(1) / QNumber(10)));
}

void gather_atoms(TermManager* tm, const Term_* t, hsh::HashSet<const Term_*>& out,
                  bool include_bool_vars) {
  hsh::HashSet<const Term_*> found;
  const Type* boolean = tm->get_bool_type();
  walk_subterms({t}, [&](const Term_* u) {
    const Symbol* s = u->get_symbol();
    if (TermManager::type_of(u) == boolean && !tm->is_bool_connective(s) &&
        (include_bool_vars || s->get_arity() != 0))
      found.insert(u);
    return true;
  });
  for (const Term_* a : found)
    out.insert(a);
}

} // namespace qrx::ic3
