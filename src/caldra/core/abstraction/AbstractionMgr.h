// Predicate abstraction into a second environment. The manager owns an
// abstract environment (its own options, nodes, symbol table, encoders and
// traces; the concrete one's error manager, streams and logger) and the
// correspondence between the two: predicates (concrete Boolean expressions)
// with the abstract Boolean variables that stand for them, and mirrors
// (concrete Boolean variables or bits copied unchanged). Making the
// abstraction builds, in the abstract environment, a BDD machine that
// over-approximates the concrete model over those variables.
//
//   AbstractionMgr_ptr m = AbstractionMgr_create(env);
//   AbstractionMgr_add_predicate(m, x_lt_5);          // "_____a_p_<n>"
//   AbstractionMgr_add_mirror(m, b);
//   AbstractionMgr_make(m, Abstraction_get_opts(TesselEnv_options(env)));
//   BddFsm_ptr a = TesselEnv_bdd_fsm(AbstractionMgr_get_abstract_environment(m));
//   AbstractionMgr_unmake(m);                          // opens layer model01
//   AbstractionMgr_destroy(m);
//
// Predicates and mirrors accumulate over make/unmake cycles; they may be
// added only while the abstraction is not made.
#pragma once

#include "caldra/core/qe/qrx/qrxExistElim.h"
#include "caldra/core/qe/structural/QeStructural.h"
#include "tessel/core/node/node.h"

#include <cstdint>
#include <cstdio>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;
struct BiMap;
typedef BiMap* BiMap_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
struct DdNode;
typedef DdNode* bdd_ptr;

// The environment key of the environment's manager.
#define ABSTRACTION_MGR_KEY "abstraction_mgr"
#define OPT_ABSTRACTION_ENGINE "abstraction.engine"
#define OPT_ABSTRACTION_USE_EXPR_AS_PRED_NAME "abstraction_use_expression_as_predicate_name"

enum AbsEngine : int {
  ABS_ENGINE_QRX = 0,
  ABS_ENGINE_BDD = 1,
  ABS_ENGINE_HYBRID = 2,
  ABS_ENGINE_STRUCTURAL = 3,
};

// The abstraction options: the engine, the SMT engine's elimination
// options (qe.qrx.*), the hybrid engine's (qe.hybrid.*) and the structural
// engine's (qe.structural.*).
struct AbsOpts {
  AbsEngine engine;
  QeQrxOpts qrx;
  QeHybridOpts hybrid;
  QeStructuralOpts structural;
};

// Input mask: which concrete machine is abstracted; output mask: which
// abstract machines are made.
enum : std::uint32_t {
  ABS_INPUT_BDD = 1,
  ABS_INPUT_SEXP = 2,
  ABS_OUTPUT_BDD = 1,
  ABS_OUTPUT_SEXP = 2,
  ABS_OUTPUT_BOOLSEXP = 4,
};

struct AbstractionMgr;
typedef AbstractionMgr* AbstractionMgr_ptr;

AbstractionMgr_ptr AbstractionMgr_create(TesselEnv_ptr concrete);
void AbstractionMgr_destroy(AbstractionMgr_ptr self);

std::uint32_t AbstractionMgr_get_input_mask(AbstractionMgr_ptr self);
void AbstractionMgr_set_input_mask(AbstractionMgr_ptr self, std::uint32_t mask);
std::uint32_t AbstractionMgr_get_output_mask(AbstractionMgr_ptr self);
void AbstractionMgr_set_output_mask(AbstractionMgr_ptr self, std::uint32_t mask);

bool AbstractionMgr_has_predicate(AbstractionMgr_ptr self, node_ptr pred);
// The predicate (flattened, normalised, Boolean, not yet a predicate) gets
// an abstract Boolean state variable of a fresh name, or of the given name.
void AbstractionMgr_add_predicate(AbstractionMgr_ptr self, node_ptr pred);
void AbstractionMgr_add_predicate_with_name(AbstractionMgr_ptr self, node_ptr pred,
                                            const char* name);
// The same with an abstract input variable.
void AbstractionMgr_add_input_predicate(AbstractionMgr_ptr self, node_ptr pred);
void AbstractionMgr_add_input_predicate_with_name(AbstractionMgr_ptr self, node_ptr pred,
                                                  const char* name);
// The concrete predicate an abstract predicate variable stands for.
node_ptr AbstractionMgr_get_predicate(AbstractionMgr_ptr self, node_ptr var);
// Whether the node is a mirrored concrete variable or bit, or the abstract
// counterpart of one.
bool AbstractionMgr_has_mirror(AbstractionMgr_ptr self, node_ptr node);
// Declares and maps the abstract counterpart of a concrete Boolean variable
// or bit (a bit's scalar is declared once with its ported type).
void AbstractionMgr_add_mirror(AbstractionMgr_ptr self, node_ptr var);
// The strongest abstract expression over the predicate and mirror variables
// implied by the concrete expression, memoised until a predicate or mirror
// is added. The SMT engine computes it; with another engine, "Abstraction
// engine '%s' cannot abstract a single expression." on the error stream and
// Nil.
node_ptr AbstractionMgr_get_abstract_expression(AbstractionMgr_ptr self, node_ptr expr,
                                                AbsOpts opts);
// The predicate's variable, or the mirror's counterpart.
node_ptr AbstractionMgr_get_abstract_variable(AbstractionMgr_ptr self, node_ptr node);

TesselEnv_ptr AbstractionMgr_get_abstract_environment(AbstractionMgr_ptr self);
TesselEnv_ptr AbstractionMgr_get_concrete_environment(AbstractionMgr_ptr self);

// Builds the abstract machines from the concrete expression machine (input
// mask 2) or BDD machine (1). 0 on success; 1 after "Abstraction engine '%s'
// cannot abstract %s." on the error stream when no engine serves the
// combination, and when the engine stopped by an error (the manager is then
// left unmade, as before the call).
int AbstractionMgr_make_from_fsm(AbstractionMgr_ptr self, SexpFsm_ptr sexp_fsm, BddFsm_ptr bdd_fsm,
                                 AbsOpts opts);
// The same with the concrete environment's machines; after a successful
// make the manager's make hook, when set, runs with the concrete
// environment and this function.
int AbstractionMgr_make(AbstractionMgr_ptr self, AbsOpts opts);
typedef int (*AbstractionMgr_make_fn)(AbstractionMgr_ptr self, AbsOpts opts);
typedef void (*AbstractionMgr_make_hook)(TesselEnv_ptr env, AbstractionMgr_make_fn trigger);
// Sets (or, with null, clears) the hook; copies of the manager have none.
void AbstractionMgr_set_make_hook(AbstractionMgr_ptr self, AbstractionMgr_make_hook hook);
// Destroys the abstract machines and opens the next model layer. 0.
int AbstractionMgr_unmake(AbstractionMgr_ptr self);
bool AbstractionMgr_has_been_made(AbstractionMgr_ptr self);

// The concrete predicates, and the mirrors, in insertion order (the
// manager's own lists).
NodeList_ptr abstractionmgr_get_predicates(AbstractionMgr_ptr self);
NodeList_ptr abstractionmgr_get_mirrors(AbstractionMgr_ptr self);
// A new manager on the same concrete environment with the same predicates
// (under fresh names) and mirrors; default masks, not made.
AbstractionMgr_ptr abstractionmgr_copy(AbstractionMgr_ptr self);

// ---- Helpers of the engines ---------------------------------------------------

// The resolved, normalised name of that text in the table (no check).
node_ptr abstraction_make_fresh_symbol(SymbTable_ptr st, const char* name);
// The same for the prefix followed by the index in decimal.
node_ptr abstraction_make_fresh_indexed_symbol(SymbTable_ptr st, const char* prefix,
                                               std::uint32_t index);
// A BDD machine of the environment: one cluster with the transition BDD,
// state and input constraints TRUE, no fairness (the BDDs are copied).
BddFsm_ptr abstraction_bddfsm_from_bdd(TesselEnv_ptr env, bdd_ptr init, bdd_ptr trans);
// The same, freeing the two BDDs (the engines' last step).
BddFsm_ptr abstraction_bddfsm_taking_bdds(TesselEnv_ptr env, bdd_ptr init, bdd_ptr trans);

// A third environment for comparing abstractions: the main environment's
// error manager, streams, logger and options, its own nodes, symbol table,
// encoders and traces.
TesselEnv_ptr abstraction_test_environment_create(TesselEnv_ptr main);
void abstraction_test_environment_destroy(TesselEnv_ptr env);

// ---- Options ------------------------------------------------------------------

// The current options: `abstraction.engine` and the qe.qrx options.
AbsOpts Abstraction_get_opts(OptsHandler_ptr opts);
const char* AbsEngine_to_string(AbsEngine engine);

// The benchmark timers: the abstraction's own, the SMT engine's snapshots of
// the all-SMT cube timer, the hybrid engine's two timers.
#define ABSTRACTION_TIMER_MAKE "abstraction_timer_make"
#define ABSTRACTION_QRX_INIT_CUBES "abstraction_qrx_mtimer_init_cubes"
#define ABSTRACTION_QRX_TRANS_CUBES "abstraction_qrx_mtimer_trans_cubes"
#define ABSTRACTION_HYBRID_BA2BDD "abstraction_hybrid_ba2bdd"
#define ABSTRACTION_HYBRID_QE "abstraction_hybrid_qe"

// The benchmark reports: the make timer; the SMT engine's snapshots; the
// hybrid engine's timers.
void Abstraction_print_benchmark(TesselEnv_ptr env, FILE* file);
void Abstraction_Qrx_print_benchmark(TesselEnv_ptr env, FILE* file);
void Abstraction_Hybrid_print_benchmark(TesselEnv_ptr env, FILE* file);

// Package start and stop: the two options and the manager under
// "abstraction_mgr" (made on first use, see Abstraction_get_mgr).
void Abstraction_init(TesselEnv_ptr env);
void Abstraction_quit(TesselEnv_ptr env);
// The environment's manager, made when there is none yet.
AbstractionMgr_ptr Abstraction_get_mgr(TesselEnv_ptr env);
// Sets (or, with null, clears) the make hook of the environment's manager:
// at once when it exists, else when Abstraction_get_mgr makes it, so that a
// hook set at start-up does not make the manager and its abstract
// environment before anything uses them.
void Abstraction_set_make_hook(TesselEnv_ptr env, AbstractionMgr_make_hook hook);
