// The language that every quantifier-elimination engine and its callers
// share: the EXIST node (left the CONS list of the bound variables, right
// the body), the symbol-table layer "qe_layer" of the class "qe_lclass"
// (QE problems declare their variables there; encoders that solve them
// commit it), the formula predicates and the variable collectors. The
// package's start and stop are the front end's (caldra/core/qe/qe.h).
//
//   node_ptr q = find_node(nodemgr, EXIST, bound_vars, body);
//   Set_t free = qe_get_free_variables(env, q);   // body's minus the bound ones
//   qe_commit_language(env, BASE_ENC(enc));
//
// A bound variable is a variable name (ATOM, DOT, ARRAY, BIT), a
// next-state variable (NEXT) or a timed variable (ATTIME).
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class BaseEnc;
typedef BaseEnc* BaseEnc_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
struct array_t;

#define QE_LAYER_NAME "qe_layer"
#define QE_LAYER_CLASS "qe_lclass"

bool qe_is_formula(TesselEnv_ptr env, node_ptr expr);
bool qe_is_quantifier_free_formula(TesselEnv_ptr env, node_ptr formula);
// New sets (the caller releases them).
Set_t qe_get_free_variables(TesselEnv_ptr env, node_ptr formula);
Set_t qe_get_variables(TesselEnv_ptr env, node_ptr expr);
// Adds the free variables of the formula to the set; returns the set.
Set_t qe_extract_free_variables(TesselEnv_ptr env, node_ptr formula, Set_t set);
typedef void (*qe_variable_visitor)(void* user_data, node_ptr leaf);
void qe_visit_variables(TesselEnv_ptr env, node_ptr expr, qe_variable_visitor visit,
                        void* user_data);
// Commits every layer of "qe_lclass" that the encoder does not hold yet.
void qe_commit_language(TesselEnv_ptr env, BaseEnc_ptr enc);
// The layer names of "qe_lclass" (owned by the symbol table).
array_t* qe_get_layer_names(TesselEnv_ptr env);
// A user error "<engine> elimination keeps finite variables only, not <v>"
// for the first kept variable that is not finite: the engine's projection
// lives over finite variables.
void qe_require_finite_keep(TesselEnv_ptr env, Set_t keep, const char* engine);
// The normalised CONS list of the set's elements, in set order.
node_ptr set2node(NodeMgr_ptr nodemgr, Set_t set);
