// The structural abstraction engine: the concrete model copied into the
// abstract environment (its symbols declared in the layer
// "__absstructural_cnclay__" for the duration of the call) and projected
// onto the predicate and mirror variables by the structural all-SMT
// elimination, a disjunction piece by piece, each piece under the negation
// of what the earlier ones gave. The machine's input constraint is not used.
//
//   BddFsm_ptr a = Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(
//       concrete, abstract, predicates, mirrors, sexp_fsm, structural_opts);
#pragma once

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/qe/structural/QeStructural.h"

#define ABSTRACTION_STRUCTURAL_LAYER "__absstructural_cnclay__"

BddFsm_ptr Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(
    TesselEnv_ptr concrete, TesselEnv_ptr abstract, BiMap_ptr predicates, NodeList_ptr mirrors,
    SexpFsm_ptr fsm, QeStructuralOpts opts);
