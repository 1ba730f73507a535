// The monitor booleanizer: turns a model with infinite-precision variables
// (integers, reals) into a Boolean one that finite-state monitors can be
// built over. Every atom mentioning such a variable becomes a fresh Boolean
// state variable "bool_fsm_varN", the infinite-precision variables leave the
// symbol table, and the consistent truth assignments of the fresh variables
// (an all-SMT enumeration) become part of the invariant. Heartbeats over the
// model's own variables are translated into the Boolean model and back.
//
//   if (Booleanize_Monitor(env) == 0) {          // stored under RV_BOOLEANIZER_KEY
//     node_ptr beat = Booleanize_Heartbeat(env, "x = 3 & b = TRUE");
//     ...
//   }
//   MonitorBooleanizer_quit(env);                // at reset and quit
//
// Booleanization is all-or-nothing: when it fails after the encoders are
// taken out of the environment, the environment gets back its symbol table,
// flat hierarchy, scalar machine and encoders, and no booleanizer is stored.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

#include <utility>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;

struct MonitorBooleanizer;
typedef MonitorBooleanizer* MonitorBooleanizer_ptr;

// The (variable, type) pairs of the infinite-precision variables of an atom.
typedef std::vector<std::pair<node_ptr, SymbType_ptr>> MonitorBooleanizer_IpVars;

// Checks and booleanizes the environment's model: 0 on success; 1 after
// printing why it refused or failed (nothing changed then).
int Booleanize_Monitor(TesselEnv_ptr env);
// True when no next operator of the machine's INIT, TRANS and INVAR, nor of
// the flat hierarchy's LTL specifications, applies to an expression that
// mentions an infinite-precision variable (through defines too).
bool is_fsm_booleanizable(void* unused, SexpFsm_ptr fsm);

// A booleanizer over the machine (not yet booleanizing), stored under
// RV_BOOLEANIZER_KEY in the machine's environment, replacing any previous one.
MonitorBooleanizer_ptr MonitorBooleanizer_create(SexpFsm_ptr fsm);
// The rebuild. 0 on success; on failure the environment is restored and the
// failure passes on to the caller's recovery point.
int MonitorBooleanizer_BooleanizeMonitor(MonitorBooleanizer_ptr self);
void MonitorBooleanizer_destroy(MonitorBooleanizer_ptr self);
// Destroys the stored booleanizer, if any, and removes the key.
void MonitorBooleanizer_quit(TesselEnv_ptr env);
// The stored booleanizer, or null.
MonitorBooleanizer_ptr MonitorBooleanizer_get(TesselEnv_ptr env);

// The infinite-precision variables of a replaced expression, or null.
const MonitorBooleanizer_IpVars* MonitorBooleanizer_get_ip_var(MonitorBooleanizer_ptr self,
                                                               node_ptr expr);
node_ptr MonitorBooleanizer_get_mapped_expr(MonitorBooleanizer_ptr self, node_ptr var);
node_ptr MonitorBooleanizer_get_mapped_var(MonitorBooleanizer_ptr self, node_ptr expr);
// The fresh variables in creation order.
std::vector<node_ptr> MonitorBooleanizer_get_fresh_vars(MonitorBooleanizer_ptr self);
// Every variable occurring in a replaced expression (a heartbeat assigns them all).
Set_t MonitorBooleanizer_get_observed_vars(MonitorBooleanizer_ptr self);
// The expression with every equality assigning an infinite-precision
// variable replaced by TRUE, simplified in the Boolean symbol table.
node_ptr MonitorBooleanizer_get_expr_without_ip_assigns(MonitorBooleanizer_ptr self, node_ptr expr);
SymbTable_ptr MonitorBooleanizer_get_old_symb_table(MonitorBooleanizer_ptr self);

// True when the equalities of the expression assign every variable of the set.
bool check_heartbeat(void* unused, SymbTable_ptr st, Set_t vars, node_ptr expr);
// A heartbeat over the model's own variables (compiled in the old symbol
// table) as one over the Boolean model; null after "Input expression does not
// contain assignment for all observables.\n" on the error stream.
node_ptr MonitorBooleanizer_booleanize_bexpr(MonitorBooleanizer_ptr self, node_ptr expr);
// The same from text; null when there is no booleanizer or the text does not compile.
node_ptr Booleanize_Heartbeat(TesselEnv_ptr env, const char* text);
// The expression with every fresh variable replaced by the atom it stands
// for, simplified in the old symbol table.
node_ptr MonitorBooleanizer_debooleanize_expr(MonitorBooleanizer_ptr self, NodeMgr_ptr nodes,
                                              node_ptr expr);
node_ptr Debooleanize_Heartbeat(TesselEnv_ptr env, const char* text);

// Test seam: replaces, for the booleanizers of this environment, the
// enumeration of the fresh variables' consistent assignments (null restores
// the all-SMT one, as the full layer's quit and reset do).
typedef node_ptr (*MonitorBooleanizer_enumerate_fn)(QrxEnc_ptr enc, Set_t keep);
void MonitorBooleanizer_set_enumeration(TesselEnv_ptr env, MonitorBooleanizer_enumerate_fn fn);
