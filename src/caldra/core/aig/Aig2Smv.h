// The converter from an AIGER record to a model: Boolean variables and
// DEFINEs in the symbol-table layer "model", the initial condition and the
// transition relation (as ASSIGN statements, or as INIT/TRANS constraints in
// the relational form), the invariant constraint, justice constraints and
// the INVARSPEC and LTLSPEC properties of the file's safety and liveness
// questions. Optionally, Monitor Variables Recognition gives back the
// relational INIT and TRANS of a model encoded as a monitor circuit.
//
//   Aig2Smv_ptr c = Aig2Smv_create(env, st, aig);   // takes the record
//   Aig2Smv_use_relational_representation(c, true);
//   FlatHierarchy_ptr fh = Aig2Smv_build_flat_hierarchy(c);
//   ...
//   Aig2Smv_destroy(c);                             // the layer stays
#pragma once

#include "libs/aiger/aiger.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/PtrMap.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

class Aig2Smv;
typedef Aig2Smv* Aig2Smv_ptr;

// Creates the layer "model" at the bottom of the table, in "Model Class",
// which becomes the default class. Nothing is translated yet.
Aig2Smv_ptr Aig2Smv_create(TesselEnv_ptr env, SymbTable_ptr st, aiger* aig);
// Frees the record and the AIGER record; the layer stays in the table.
void Aig2Smv_destroy(Aig2Smv_ptr self);

// Both before the first translation.
void Aig2Smv_use_monitor_vars_recognition(Aig2Smv_ptr self, bool flag);
void Aig2Smv_use_relational_representation(Aig2Smv_ptr self, bool flag);

// These run the translation first when it has not run yet. A name declared
// twice is a framework error (thrown through the error manager).
node_ptr Aig2Smv_get_symbol(Aig2Smv_ptr self, unsigned lit);
SymbTable_ptr Aig2Smv_get_symbol_table(Aig2Smv_ptr self);
SymbLayer_ptr Aig2Smv_get_layer(Aig2Smv_ptr self);
node_ptr Aig2Smv_get_init(Aig2Smv_ptr self);
node_ptr Aig2Smv_get_trans(Aig2Smv_ptr self);
node_ptr Aig2Smv_get_outputs(Aig2Smv_ptr self);
unsigned long long Aig2Smv_outputs_num(Aig2Smv_ptr self);
bool Aig2Smv_is_sequential(Aig2Smv_ptr self);
// Replaces every DEFINE of the record in expr by its expanded body (memoised).
node_ptr Aig2Smv_expand_defines(Aig2Smv_ptr self, node_ptr expr);
// A new hierarchy, owned by the caller.
FlatHierarchy_ptr Aig2Smv_build_flat_hierarchy(Aig2Smv_ptr self);
// The AIGER record, without translating.
aiger* Aig2Smv_get_aiger(Aig2Smv_ptr self);
// The Boolean model's booleanisation of the latches' next states and
// resets, the constraints and the fairness and justice items, as the reader
// noted it: shared expressions of Boolean connectives over the file's
// inputs and latches and constants, without next. Empty unless noted (after
// recognition nothing is).
const PtrMap<PtrMapMember>& Aig2Smv_booleanized_roots(Aig2Smv_ptr self);

// The circuit behind those roots, when the booleanisation of every gate in
// their cones is the conjunction of its operands' as given (not swapped) or
// the one operand it came to (a TRUE or a repeated operand), and that of
// each negated operand the negation of its variable's: a walk over the gates
// then meets the same expressions, in the same order, as a walk over the
// shared nodes would (two gates may still share one conjunction).
struct Aig2SmvCircuit {
  // Per AIGER variable: its booleanisation (an input's or latch's symbol, a
  // gate's conjunction), null where the roots do not reach it or where a
  // gate's is one of its operands'; for a gate its operands as the literals
  // whose booleanisations theirs are (a constant, or a variable's of either
  // sign, that has a booleanisation of its own), kLeaf for an input or latch.
  struct Signal {
    node_ptr booleanized = nullptr;
    unsigned rhs0 = 0;
    unsigned rhs1 = 0;
  };
  static constexpr unsigned kLeaf = ~0u;
  std::vector<Signal> signals;
  // The signals that are inputs or latches, and those that are gates.
  std::size_t leaves = 0;
  std::size_t gates = 0;
  // Each root's node and the literal whose booleanisation it is.
  PtrMap<unsigned> roots;
};
// Null unless the roots were noted and their cones are exact as above.
const Aig2SmvCircuit* Aig2Smv_booleanized_circuit(Aig2Smv_ptr self);
