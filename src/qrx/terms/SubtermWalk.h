// A depth-first walk over the distinct subterms of terms, without
// recursion (terms can be deeper than the stack): each subterm is visited
// once, before its arguments, and visit answers whether to go into them.
//
//   qrx::walk_subterms({f}, [&](const qrx::Term_* u) {
//     if (u->get_symbol() == s) found = true;
//     return !found;
//   });
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermBank.h"

#include <initializer_list>
#include <vector>

namespace qrx {

template <class F> void walk_subterms(std::initializer_list<const Term_*> roots, F visit) {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack(roots);
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second || !visit(u)) continue;
    for (std::uint64_t i = u->get_arity(); i-- > 0;)
      stack.push_back(u->get_child(i));
  }
}

} // namespace qrx
