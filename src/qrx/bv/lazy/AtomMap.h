// The lazy bit-vector engine's record of which literal of its inner CDCL
// solver stands for each atom told to it, and which atom each variable
// belongs to. It follows the engine's backtrack points by a high-water
// mark of variables: a pop forgets every atom on a variable made since the
// matching push.
//
//   AtomMap m;
//   m.push_backtrack_point();
//   m.add_atom(atom, lit);                 // lit: a bit literal, +-(var + 2)
//   m.atom_lits.at(atom); m.var_atoms.at(var);
//   m.pop_backtrack_point();               // atom gone when var > the mark
#pragma once

#include "qrx/bv/BvLit.h"

#include <unordered_map>
#include <vector>

namespace qrx {
class Term_;

namespace bv::lazy {

class AtomMap {
public:
  // Records l for t. An atom already recorded keeps its first literal; a
  // different second one is reported on the standard output. Requires
  // that l's variable belongs to no other atom (the engine ties a shared
  // output to a fresh variable first). A constant literal is recorded
  // under the variable key -1.
  void add_atom(const Term_* t, BvLit l);
  // Forgets t and its variable; nothing when t is not recorded.
  void remove_atom(const Term_* t);
  void push_backtrack_point() { saved_max_vars.push_back(max_var); }
  // Restores the mark of the matching push and forgets the atoms on the
  // variables above it.
  void pop_backtrack_point();
  bool has(const Term_* t) const { return atom_lits.count(t) != 0; }
  bool empty() const { return atom_lits.empty(); }

  std::unordered_map<const Term_*, BvLit> atom_lits; // the literal of each atom
  std::unordered_map<int, const Term_*> var_atoms;   // the atom of each variable (|lit| - 2)
  std::vector<int> saved_max_vars;                   // one mark per open backtrack point
  int max_var = 0;                                   // the highest variable recorded, >= 0
};

} // namespace bv::lazy
} // namespace qrx
