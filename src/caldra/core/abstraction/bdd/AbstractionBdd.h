// The BDD abstraction engine: the concrete BDD machine (finite models)
// projected onto the predicate and mirror variables by image computations
// over its clusters and the clusterised definitions p <-> a, each
// non-mirror variable quantified as early as the schedule allows.
//
//   BddFsm_ptr a = Abstraction_Bdd_overapprox_bddfsm_from_bddfsm(concrete, abstract,
//                                                             predicates, mirrors, bdd_fsm);
//
// While it runs, the concrete layer "absbdd_alayer" declares a Boolean
// state variable for each predicate variable; it is removed before the
// function returns.
#pragma once

#include "caldra/core/abstraction/AbstractionMgr.h"

#define ABSTRACTION_BDD_LAYER "absbdd_alayer"

BddFsm_ptr Abstraction_Bdd_overapprox_bddfsm_from_bddfsm(TesselEnv_ptr concrete,
                                                         TesselEnv_ptr abstract,
                                                         BiMap_ptr predicates, NodeList_ptr mirrors,
                                                         BddFsm_ptr fsm);
