// Abstract BMC of invariants with an implicit predicate abstraction refined
// from spurious paths. An abstract path pairs each concrete state with a copy
// that agrees with it on every predicate and mirror and from which the next
// transition leaves; a path that reaches a violation is simulated on the
// concrete model: a concrete path is a counterexample, a spurious one gives
// new predicates from interpolants of the simulation (optionally reduced
// through an unsat core), and the same bound is searched again. Abstract
// k-induction (backward, and optionally forward) proves the invariant.
//
//   AbsBmcCheckInvarBmcCegarWaOpts opts;
//   AbsBmcCheckInvarBmcCegarWaOpts_invalidate(&opts);
//   opts.bound = 10; opts.ref_meth = ABSBMC_REF_AUTOMATIC; opts.kind_meth = ABSBMC_KIND_FULL;
//   AbsBmc_check_invar_bmc_cegarwa(env, props, nullptr, &opts);   // verdict lines
//
// The package's start and stop only log.
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/prop/Prop.h"

// Refinement methods and their letters "a", "m", "h".
typedef int AbsBmcRefMeth;
enum {
  ABSBMC_REF_INVALID = 0,
  ABSBMC_REF_AUTOMATIC = 1,
  ABSBMC_REF_MANUAL = 2,
  ABSBMC_REF_HYBRID = 3,
};
// k-induction methods and their letters "f", "b", "n".
typedef int AbsBmcKIndMeth;
enum {
  ABSBMC_KIND_INVALID = 0,
  ABSBMC_KIND_FULL = 1,
  ABSBMC_KIND_BACKWARD = 2,
  ABSBMC_KIND_NONE = 3,
};

// Exactly the one-letter strings; anything else gives 0.
AbsBmcRefMeth AbsBmcRefMeth_str_to_enum(const char* text);
AbsBmcKIndMeth AbsBmcKIndMeth_str_to_enum(const char* text);
// The letter of 1..3, null otherwise.
const char* AbsBmcRefMeth_enum_to_str(AbsBmcRefMeth m);
const char* AbsBmcKIndMeth_enum_to_str(AbsBmcKIndMeth m);

struct AbsBmcCheckInvarBmcCegarWaOpts {
  int bound;                   // the largest bound; negative: no search
  AbsBmcRefMeth ref_meth;      // refinement method
  AbsBmcKIndMeth kind_meth;    // k-induction method
  bool restart;                // fresh encoding from bound 0 after each refinement
  bool discover_invariants;    // try new predicates as inductive invariants
  bool minimize_preds;         // keep only the new predicates an unsat core needs
  bool incremental_simulation; // simulate step by step
};

// Bound -1, both methods 0, the four flags false.
void AbsBmcCheckInvarBmcCegarWaOpts_invalidate(AbsBmcCheckInvarBmcCegarWaOpts* opts);

// Checks the Unchecked properties of the list in order and prints their
// verdicts: 0, or 1 when the list is empty or a check failed (later
// properties stay unchecked).
int AbsBmc_check_invar_bmc_cegarwa(TesselEnv_ptr env, NodeList_ptr props, void* ignored,
                                   const AbsBmcCheckInvarBmcCegarWaOpts* opts);
// Checks one property, setting its status (and trace): 1 only when the
// model's language is refused. Solver failures leave through the error
// manager with the property's status unchanged and every resource of the
// check released.
int Qrx_AbsBmc_CheckInvarCegar(TesselEnv_ptr env, Prop_ptr prop, void* ignored,
                               const AbsBmcCheckInvarBmcCegarWaOpts* opts);

// The solver settings of the main encoding (W: native word variables) and
// of the two invariant encodings, as name, value pairs ended by a null name.
const char* const* abs_bmc_cegar_main_settings(bool words);
const char* const* abs_bmc_cegar_invariant_settings();

void AbsBmc_init(TesselEnv_ptr env);
void AbsBmc_quit(TesselEnv_ptr env);
