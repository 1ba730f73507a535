// Conjunct sets: the variable definitions found among the top-level
// conjuncts of a circuit (x, !x, x <-> f), one per variable, each with the
// variables it depends on. A variable keeps the definition with the fewest
// dependencies (the newer on a tie). Flattening closes the definitions
// under substitution, without recursion, so they can be substituted into
// the circuit at once.
//
//   ConjSet_ptr s = ConjSet_create(rbcm);
//   ConjSet_add_var_assign(s, x2, Rbc_MakeAnd(rbcm, x3, x4, RBC_FALSE));
//   ConjSet_flattenize(s);
//   Rbc_t* g = ConjSet_substitute(s, f);   // x2 replaced everywhere
//   Rbc_t* c = ConjSet_conjoin(s, Rbc_GetOne(rbcm)); // x2 <-> (x3 & x4)
//   ConjSet_destroy(s);
#pragma once

#include "tessel/core/rbc/rbc.h"

#include <unordered_map>
#include <utility>
#include <vector>

struct ConjSetEntry {
  Rbc_t* assigned;  // the circuit the variable stands for
  Rbc_t* flattened; // with every definition substituted, null until flattened
  // The variables the circuit depends on are walked when they are needed
  // (flattening, two assignments of one variable), not kept: over an
  // unrolled circuit they add up to the cones of every latch at every step.
};

struct ConjSet {
  Rbc_Manager_t* rbcm;
  std::unordered_map<Rbc_t*, ConjSetEntry> assignments; // variable -> its entry
  std::vector<Rbc_t*> variables; // assigned variables, in order of first assignment
  // (variable index, flattened circuit) of every assigned variable, in the
  // order of flattening: the substitution, empty until flattened
  std::vector<std::pair<int, Rbc_t*>> images;
};
typedef ConjSet* ConjSet_ptr;

ConjSet_ptr ConjSet_create(Rbc_Manager_t* rbcm);
void ConjSet_destroy(ConjSet_ptr self);
ConjSet_ptr ConjSet_copy(const ConjSet* self);
// var := circuit, by the replacement rule above.
void ConjSet_add_var_assign(ConjSet_ptr self, Rbc_t* var, Rbc_t* circuit);
// Adds every entry of other, in other's order, by the same rule.
void ConjSet_inherit_from(ConjSet_ptr self, const ConjSet* other);
void ConjSet_flattenize(ConjSet_ptr self);
// f with the flattened definitions substituted (f when not flattened yet).
Rbc_t* ConjSet_substitute(ConjSet_ptr self, Rbc_t* f);
// f and, for each variable in order, var <-> its (flattened) circuit.
Rbc_t* ConjSet_conjoin(ConjSet_ptr self, Rbc_t* f);
// "ConjSet:\n", then per variable "<var> := <circuit>\n" and, when
// flattened, "(flat) := <circuit>\n" (s-expressions).
void ConjSet_print(ConjSet_ptr self, FILE* stream);
