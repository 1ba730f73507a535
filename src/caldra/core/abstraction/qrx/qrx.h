// The SMT abstraction engine: the concrete expression machine encoded in the
// solver and projected onto the predicate and mirror variables, either by
// enumerating all models over them (all-SMT) or by the solver's quantifier
// elimination, as the qe.qrx options choose. The result is a BDD machine of
// the abstract environment.
//
//   BddFsm_ptr a = Abstraction_Qrx_overapprox_bddfsm_from_sexpfsm(
//       opts, concrete, abstract, predicates, mirrors, sexp_fsm);
//
// While it runs, the concrete layer "abstraction_qrx_alayer" declares a
// Boolean state variable for each predicate variable; it is removed before
// the function returns, also when an error leaves through the error manager.
#pragma once

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/qe/hybrid/QeHybrid.h"
#include "caldra/core/qe/qrx/qrxExistElim.h"
#include "tessel/core/node/node.h"

#define ABSTRACTION_QRX_LAYER "abstraction_qrx_alayer"

BddFsm_ptr Abstraction_Qrx_overapprox_bddfsm_from_sexpfsm(QeQrxOpts opts, TesselEnv_ptr concrete,
                                                          TesselEnv_ptr abstract,
                                                          BiMap_ptr predicates,
                                                          NodeList_ptr mirrors, SexpFsm_ptr fsm);
// The abstraction of one expression: the strongest formula over the
// predicate and mirror variables implied by the expression.
node_ptr Abstraction_Qrx_expr_from_expr(QeQrxOpts opts, TesselEnv_ptr concrete,
                                        TesselEnv_ptr abstract, BiMap_ptr predicates,
                                        NodeList_ptr mirrors, node_ptr expr);
