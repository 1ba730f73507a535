// The range-reduced model: from a machine over expressions, a new symbol
// table (one layer "model") and flat hierarchy in which every variable whose
// extracted domain needs fewer bits than its type is replaced by a smaller
// support variable, the variable itself becoming a DEFINE of the same name
// that maps the support's codes back to its values. Constraints and
// properties keep their meaning without being rewritten.
//
//   RangeRed_ptr r = RangeRed_create(fsm);
//   RangeRed_set_fixpoint(r, 20);            // options first
//   RangeRed_build_language(r);              // domains and the new table
//   RangeRed_build_hierarchy(r);             // then the new hierarchy
//   RangeRed_write_reduced_model(r, out);    // or RangeRed_build_reduced_fsm
//   RangeRed_destroy(r);                     // the new table outlives it
#pragma once

#include "tessel/core/set/Set.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class FsmBuilder;
typedef FsmBuilder* FsmBuilder_ptr;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct RangeRed {
  TesselEnv_ptr env = nullptr;
  SexpFsm_ptr fsm = nullptr;                     // the input machine; not owned
  FlatHierarchy_ptr hierarchy = nullptr;         // the input machine's hierarchy; read only
  SymbTable_ptr symb_table = nullptr;            // the input machine's table; read only
  FsmBuilder_ptr fsm_builder = nullptr;          // the environment's machine builder
  FlatHierarchy_ptr reduced_hierarchy = nullptr; // owned
  SymbTable_ptr reduced_symb_table = nullptr;    // belongs to the model built on it
  hash_ptr var_ranges = nullptr;                 // the domains used; owned
  Set_t recoded_vars = nullptr;                  // the variables that became DEFINEs
  int fixpoint = 20;                             // iteration limit of the extraction
  bool detect_normal_ranges = true;
  bool detect_counters = false;
};
typedef RangeRed* RangeRed_ptr;

RangeRed_ptr RangeRed_create(SexpFsm_ptr fsm);
void RangeRed_destroy(RangeRed_ptr self);
int RangeRed_get_fixpoint(RangeRed_ptr self);
void RangeRed_set_fixpoint(RangeRed_ptr self, int fixpoint);
void RangeRed_enable_detect_normal_ranges(RangeRed_ptr self);
void RangeRed_disable_detect_normal_ranges(RangeRed_ptr self);
void RangeRed_enable_detect_counters(RangeRed_ptr self);
void RangeRed_disable_detect_counters(RangeRed_ptr self);
bool RangeRed_detect_counters_enabled(RangeRed_ptr self);

// The domains and the reduced symbol table. Guessed counter invariants cut
// domains only once SAT-based induction proves them on the environment's
// BMC model; the others are named in a warning and left out.
void RangeRed_build_language(RangeRed_ptr self);
// The reduced hierarchy; requires RangeRed_build_language.
void RangeRed_build_hierarchy(RangeRed_ptr self);
// Writes "MODULE main" with the reduced model; returns 0.
int RangeRed_write_reduced_model(RangeRed_ptr self, FILE* out);
// The scalar machine of the reduced hierarchy; the caller owns it.
SexpFsm_ptr RangeRed_build_reduced_fsm(RangeRed_ptr self);
// Adds the range invariants of the domains to the input model (unverified).
int RangeRed_gen_and_add_invars(RangeRed_ptr self);

// A built reduction (fixpoint -1 keeps the default); the caller writes and
// destroys it.
RangeRed_ptr Simp_RangeRed_compute_reduced_model(TesselEnv_ptr env, SexpFsm_ptr fsm, int fixpoint,
                                                 bool normal_ranges, bool counters,
                                                 bool invariants);
// The reduced machine with the default settings; the caller owns it.
SexpFsm_ptr Simp_RangeRed_reduce_ranges(SexpFsm_ptr fsm);
