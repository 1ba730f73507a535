// What the multiplication and transcendental abstractions share: the
// bottom-up rewrite walk with its cache, the emptied copy of a system that
// an abstraction fills, and the declaration of fresh argument variables
// as state variables with their definitions.
#pragma once

#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermWalk.h"

#include <utility>
#include <vector>

namespace qrx::ic3 {

// The result of t from the cache, computed by node (a term and the results
// of its arguments) for every subterm not cached yet; iterative, each
// distinct term once.
template <class Node>
const Term_* cached_walk(hsh::HashMap<const Term_*, const Term_*>& cache, const Term_* t,
                         Node&& node) {
  auto hit = cache.find(t);
  if (hit != cache.end()) return hit->second;
  std::vector<bool> marks;
  TermWalk walk(marks);
  std::vector<const Term_*> args;
  walk.run(
      t, [&](const Term_* u) { return cache.find(u) == cache.end(); },
      [&](const Term_* u) {
        if (cache.find(u) != cache.end()) return;
        args.clear();
        for (std::uint64_t i = 0; i < u->get_arity(); ++i)
          args.push_back(cache[u->get_child(i)]);
        cache[u] = node(u, args);
      });
  return cache[t];
}

using TermPairs = std::vector<std::pair<const Term_*, const Term_*>>;

// abs keeps the variables of ts but gets init and trans true and no
// properties, predicates or k-zeno bounds; next_map receives each state
// variable of ts with its next-state copy.
inline void empty_abstract_parts(const TransitionSystem* ts, TransitionSystem* abs,
                                 TermManager* mgr,
                                 hsh::HashMap<const Term_*, const Term_*>& next_map) {
  abs->set_init(mgr->get_true_term());
  abs->set_trans(mgr->get_true_term());
  abs->remove_properties();
  abs->remove_predicates();
  abs->remove_kzeno_bounds();
  for (const auto& [v, n] : ts->get_statevars())
    next_map[v] = n;
}

// f over the next-state copies of next_map's variables.
inline const Term_* at_next(TermManager* mgr, const Term_* f,
                            const hsh::HashMap<const Term_*, const Term_*>& next_map) {
  std::vector<bool> marks;
  hsh::HashMap<const Term_*, const Term_*> subst = next_map; // substitute adds its results
  return mgr->substitute(f, subst, marks, false);
}

// Declares each (variable, term it names) of fresh a state variable of abs
// with the copy "<name>.next", v = t in init and trans and its next-state
// copy in trans; empties fresh.
inline void declare_fresh_state_vars(TermManager* mgr, TransitionSystem* abs, TermPairs& fresh,
                                     hsh::HashMap<const Term_*, const Term_*>& next_map) {
  for (const auto& [v, t] : fresh) {
    const Type* type = TermManager::type_of(v);
    const Term_* vn =
        mgr->make_constant(mgr->make_unique_symbol(v->get_symbol()->get_name() + ".next", type));
    abs->add_state_var(v, vn);
    next_map[v] = vn;
    const Term_* def = mgr->make_equal(v, t);
    abs->add_init(def);
    abs->add_trans(def);
    abs->add_trans(at_next(mgr, def, next_map));
  }
  fresh.clear();
}

} // namespace qrx::ic3
