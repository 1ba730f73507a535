/*
 * Updates the map from atoms to literals and the map from variables to atoms together, so that
 * removal and backtracking take an atom out of both.
 */
#include "qrx/bv/lazy/AtomMap.h"

#include "qrx/terms/TermBank.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace qrx::bv::lazy {

void AtomMap::add_atom(const Term_* t, BvLit l) {
  auto it = atom_lits.find(t);
  if (it != atom_lits.end()) {
    if (it->second != l)
      std::cout << "Atom : " << t->to_shallow_str()
                << ": already seen with a different clausification" << std::endl;
    return;
  }
  atom_lits.emplace(t, l);
  const int v = std::abs(l) - 2;
  var_atoms[v] = t;
  max_var = std::max(max_var, v);
}

void AtomMap::remove_atom(const Term_* t) {
  auto it = atom_lits.find(t);
  if (it == atom_lits.end()) return;
  var_atoms.erase(std::abs(it->second) - 2);
  atom_lits.erase(it);
}

void AtomMap::pop_backtrack_point() {
  max_var = saved_max_vars.back();
  saved_max_vars.pop_back();
  for (auto it = var_atoms.begin(); it != var_atoms.end();) {
    // With the mark back at 10, atoms on variables 11 and up go, while one under the constant key
    // -1 stays.
    if (it->first > max_var) {
      atom_lits.erase(it->second);
      it = var_atoms.erase(it);
    } else {
      ++it;
    }
  }
}

} // namespace qrx::bv::lazy
