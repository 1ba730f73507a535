// The hybrid abstraction engine: the concrete expression machine is turned
// into a Boolean skeleton inside the abstract environment (every theory atom
// becomes a fresh Boolean input variable a_<n>, finite concrete variables are
// copied as they are), built as BDDs of the abstract encoder and projected
// onto the predicate and mirror variables by the theory-aware BDD
// elimination, which asks the solver about the atoms in the concrete
// environment.
//
//   BddFsm_ptr a = Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(
//       opts, concrete, abstract, predicates, mirrors, sexp_fsm);
//
// The abstract layer "abstraction_hybrid_ba_layer" holds the skeleton's
// variables and the concrete layer "abstraction_hybrid_abstract_layers" (with
// backjumping) the abstract model's; both are removed before the function
// returns, also when an error leaves through the error manager. The options
// "abstraction.hybrid.inputorderfile" and "abstraction.hybrid.outputorderfile"
// of the concrete registry, when registered, name files that give and
// receive the abstract variable order: one line per variable, "AA" and a
// predicate, "BA" and an atom, or "MM" and a Boolean variable or bit.
#pragma once

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/qe/hybrid/QeHybrid.h"

#define ABSTRACTION_HYBRID_BA_LAYER "abstraction_hybrid_ba_layer"
#define ABSTRACTION_HYBRID_ABSTRACT_LAYER "abstraction_hybrid_abstract_layers"
#define ABSTRACTION_HYBRID_ATOM_PREFIX "a_"
#define OPT_ABSTRACTION_HYBRID_INPUT_ORDER "abstraction.hybrid.inputorderfile"
#define OPT_ABSTRACTION_HYBRID_OUTPUT_ORDER "abstraction.hybrid.outputorderfile"

BddFsm_ptr Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(QeHybridOpts opts,
                                                             TesselEnv_ptr concrete,
                                                             TesselEnv_ptr abstract,
                                                             BiMap_ptr predicates,
                                                             NodeList_ptr mirrors, SexpFsm_ptr fsm);
