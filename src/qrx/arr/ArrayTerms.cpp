/*
 * Makes array reads and equalities for lemmas, and detects reads and writes at a Boolean index
 * that is neither constant.
 */
#include "qrx/arr/ArrayTerms.h"

#include "qrx/terms/NoSimplification.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

namespace qrx::arr {

const Term_* read_at(TermManager* tm, const Term_* a, const Term_* i) {
  if (tm->is_array_const(a->get_symbol())) return a->get_child(0);
  // The guard is a named local so that it still holds during the call below.
  NoSimplification off(tm);
  return tm->make_array_read(a, i);
}

const Term_* equal(TermManager* tm, const Term_* a, const Term_* b) {
  if (TermManager::type_of(a) == tm->get_bool_type()) return tm->make_iff(a, b);
  return make_interface_equality(tm, a, b);
}

bool at_bool_index(const TermManager* tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (!tm->is_array_read(s) && !tm->is_array_write(s)) return false;
  // Child 1 is the index of reads and writes alike.
  const Term_* i = t->get_child(1);
  return TermManager::type_of(i) == tm->get_bool_type() && i != tm->get_true_term() &&
         i != tm->get_false_term();
}

} // namespace qrx::arr
