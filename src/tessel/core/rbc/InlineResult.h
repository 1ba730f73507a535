// Inlining: a circuit simplified by the variable definitions its top-level
// conjunction contains. The walk collects the definitions of the top-level
// conjuncts into a conjunct set; the set is flattened and substituted into
// the circuit. The inlined circuit alone is only equisatisfiable with the
// original; with the conjunction of the definitions it is equivalent.
// Results are cached per circuit in the manager (1031 entries).
//
//   InlineResult_ptr r = RbcInline_apply_inlining(rbcm, f); // one reference for us
//   Rbc_t* g = InlineResult_get_inlined_f(r);
//   Rbc_t* h = InlineResult_get_inlined_f_and_c(r);           // equivalent to f
//   InlineResult_destroy(r);                                 // drops our reference
#pragma once

#include "tessel/core/rbc/ConjSet.h"

struct InlineResult {
  Rbc_Manager_t* rbcm;
  ConjSet_ptr conjSet; // the definitions, owned
  Rbc_t* original;     // the circuit given
  Rbc_t* walked;       // rebuilt by the walk of the top-level conjunction
  Rbc_t* inlined;      // walked with the definitions substituted
  Rbc_t* inlinedAndC;  // inlined & conjunction, made on request
  Rbc_t* conjunction;  // conjunction of the definitions, made on request
  int refs;            // references
};
typedef InlineResult* InlineResult_ptr;

// f must not be a constant.
InlineResult_ptr InlineResult_create(Rbc_Manager_t* rbcm, Rbc_t* f);
InlineResult_ptr InlineResult_copy(const InlineResult* self);
InlineResult_ptr InlineResult_ref(InlineResult_ptr self);
// Drops one reference; the last one frees the result.
void InlineResult_destroy(InlineResult_ptr self);
Rbc_t* InlineResult_get_original_f(InlineResult_ptr self);
Rbc_t* InlineResult_get_inlined_f(InlineResult_ptr self);
Rbc_t* InlineResult_get_c(InlineResult_ptr self);
Rbc_t* InlineResult_get_inlined_f_and_c(InlineResult_ptr self);

// Whether the walk of f stops at its top without a definition: f is a
// disjunction, an if-then-else, or an equivalence of which neither side is
// a variable. Its inlined circuit, with or without the (empty) conjunction,
// is then f itself.
bool RbcInline_defines_nothing(Rbc_t* f);
// The cached result of f, with a new reference for the caller.
InlineResult_ptr RbcInline_apply_inlining(Rbc_Manager_t* rbcm, Rbc_t* f);
// The cached result of f or null, without a new reference.
InlineResult_ptr rbc_inlining_cache_lookup_result(Rbc_Manager_t* rbcm, Rbc_t* f);
void rbc_inlining_cache_init(Rbc_Manager_t* rbcm);
void rbc_inlining_cache_quit(Rbc_Manager_t* rbcm);
