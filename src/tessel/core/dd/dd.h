// The framework's decision-diagram package: the manager of the environment
// ("+2_dd_manager", DDMgr.h) with its variables handler ("+3_dd_vars_hand",
// VarsHandler.h), the names of the dynamic reordering methods that options
// and commands print and accept, and the manager's services: order,
// reordering, variable blocks, package parameters, statistics and dumps.
// The BDD and ADD operations themselves are in ddOps.h.
//
//   DDMgr_ptr dd = DDMgr_get_instance(env);       // made by Dd_init
//   dd_autodyn_enable(dd, REORDER_SIFT);
//   {
//     DdReorderingOff off(dd);                   // no level moves in here...
//     ...
//   }                                            // ...sifting is back on
//   const char* name = DynOrderTypeConvertToString(4);   // "sift"
//   int method = StringConvertToDynOrderType("sift");    // 4; 1 when unknown
//
// Every failure of the package that this layer reports goes through the error
// manager (ErrorMgr_rpterr): it ends the running command with status 1 and
// leaves the manager usable.
#pragma once

#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/node/node.h"

#include <cstdio>

class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;

// Numbers of the dynamic reordering methods (the package's codes).
typedef enum dd_reorderingtype {
  REORDER_SAME = 0,
  REORDER_NONE = 1,
  REORDER_RANDOM = 2,
  REORDER_RANDOM_PIVOT = 3,
  REORDER_SIFT = 4,
  REORDER_SIFT_CONV = 5,
  REORDER_SYMM_SIFT = 6,
  REORDER_SYMM_SIFT_CONV = 7,
  REORDER_WINDOW2 = 8,
  REORDER_WINDOW3 = 9,
  REORDER_WINDOW4 = 10,
  REORDER_WINDOW2_CONV = 11,
  REORDER_WINDOW3_CONV = 12,
  REORDER_WINDOW4_CONV = 13,
  REORDER_GROUP_SIFT = 14,
  REORDER_GROUP_SIFT_CONV = 15,
  REORDER_ANNEALING = 16,
  REORDER_GENETIC = 17,
  REORDER_LINEAR = 18,
  REORDER_LINEAR_CONV = 19,
  REORDER_LAZY_SIFT = 20,
  REORDER_EXACT = 21,
} dd_reorderingtype;

// Actions of dynamic_var_ordering.
typedef enum Dd_action {
  DD_ACTION_DISABLE = 1,
  DD_ACTION_ENABLE = 2,
  DD_ACTION_FORCE = 3,
} Dd_action;

// ---- Package -------------------------------------------------------------------

// Creates the manager and its variables handler under "+2_dd_manager" and
// "+3_dd_vars_hand", and hooks the reordering options to the new manager:
// automatic reordering is on while dynamic_reorder or enable_reorder is set,
// with the method of reorder_method (also for a manager made again after a
// reset). Needs the expression manager and the wff printer.
void Dd_init(TesselEnv_ptr env);
// Unhooks the options, removes both keys, destroys the handler, then the
// manager. Nothing happens for what is absent.
void Dd_quit(TesselEnv_ptr env);
// Names the values of the option reorder_method (every settable method);
// Dd_init does it first.
void Dd_register_options(OptsHandler_ptr opts);

// ---- Reordering methods ----------------------------------------------------------

// The name of a reordering method: "same" for 0, the method's name for 2..19
// and 21. Any other number (1, no reordering, and 20 included) is an
// unreachable-code stop: no way of setting a method accepts them.
const char* DynOrderTypeConvertToString(int method);
// The method of a name (exact, case-sensitive); 1 for any other text.
int StringConvertToDynOrderType(const char* name);
// Whether a code may be given as a method: 0 (keep the current one), 2..19
// and 21. Every way of setting a method refuses the others.
bool Dd_is_settable_method(int method);

// "disable_dyn_var_order" 1, "enable_dyn_var_order" 2, "force_dyn_var_order"
// 3; -1 / null for anything else.
int Dd_action_str_to_enum(const char* name);
const char* Dd_action_enum_to_str(int action);

// ---- Order -------------------------------------------------------------------------

int dd_get_size(DDMgr_ptr dd);
// The index of the variable at a level; a level without a variable is
// reported ("dd_get_index_at_level: level %d out of bound.").
int dd_get_index_at_level(DDMgr_ptr dd, int level);
// The level of a variable index (-1 for an unknown index).
int dd_get_level_at_index(DDMgr_ptr dd, int index);
// Imposes an order given as variable indices level by level; 1 on success.
int dd_set_order(DDMgr_ptr dd, int* permutation);

// A fixed package group of `size` variables from variable index `index`
// (moved as a whole, never permuted inside). Index 2147483647 gives null and
// creates nothing; a refused group is reported ("dd_new_var_block: group =
// NULL").
MtrNode* dd_new_var_block(DDMgr_ptr dd, int index, int size);
// Dissolves a group made above: 0, or 1 when the package refused.
int dd_free_var_block(DDMgr_ptr dd, MtrNode* group);

// ---- Reordering ------------------------------------------------------------------

// Switches automatic reordering on with a method (0 keeps the recorded one);
// a code outside Dd_is_settable_method changes nothing.
void dd_autodyn_enable(DDMgr_ptr dd, int method);
void dd_autodyn_disable(DDMgr_ptr dd);
// Whether automatic reordering is on; its recorded method through the out
// argument (when not null).
int dd_reordering_status(DDMgr_ptr dd, int* method);
int dd_get_ordering_method(DDMgr_ptr dd);
// Reorders now with the method (0: the recorded one) when the store holds at
// least `min_size` nodes; a failure is reported ("dd_reorder: reordering of
// ADD/BDD fails.").
void dd_reorder(DDMgr_ptr dd, int method, int min_size);
int dd_get_reorderings(DDMgr_ptr dd);

// Holds automatic reordering off for a scope: reads the status and method,
// switches it off when on, and switches it back on with the saved method when
// the scope is left, however it is left (an error unwinding through it too).
class DdReorderingOff {
public:
  explicit DdReorderingOff(DDMgr_ptr dd);
  ~DdReorderingOff();
  DdReorderingOff(const DdReorderingOff&) = delete;
  DdReorderingOff& operator=(const DdReorderingOff&) = delete;

private:
  DDMgr_ptr dd_;
  int method_ = 0;      // the method in force before
  bool was_on_ = false; // whether automatic reordering was on
};

// The back end of dynamic_var_ordering: action 1 disables, 2 enables with the
// method (and sets the options reorder_method and dynamic_reorder), 3 forces a
// reordering with the method; messages on the output stream. Result 0.
int Dd_dynamic_var_ordering(TesselEnv_ptr env, DDMgr_ptr dd, int method, int action);

// ---- Package parameters and statistics ------------------------------------------

// Applies every option named "BDD.<label>" to the package, the label being
// one of the package's parameter labels; warnings for unknown labels and
// values of the wrong form go to `out`. Result 1.
int dd_set_parameters(DDMgr_ptr dd, OptsHandler_ptr opts, FILE* out);
// dd_set_parameters with the environment's options and output stream, then,
// with show_stats, the statistics as dd_print_stats prints them. Result 0.
int Dd_set_bdd_parameters(TesselEnv_ptr env, DDMgr_ptr dd, bool show_stats);
// The package's parameters and statistics and a closing note. Result 0.
int dd_print_stats(TesselEnv_ptr env, DDMgr_ptr dd, FILE* file);

// Nodes in the package's store.
int get_dd_nodes_allocated(DDMgr_ptr dd);
// Nodes that still hold references (after a collection).
int dd_checkzeroref(DDMgr_ptr dd);

// ---- Dumps -------------------------------------------------------------------------

// The package's dot and daVinci dumps of n roots (names may be null); 1 on
// success.
int dd_dump_dot(DDMgr_ptr dd, int n, DdNode** roots, const char** inames, const char** onames,
                FILE* file);
int dd_dump_davinci(DDMgr_ptr dd, int n, DdNode** roots, const char** inames, const char** onames,
                    FILE* file);
// The minterms of a diagram on the output stream.
int dd_printminterm(DDMgr_ptr dd, DdNode* f);

// ---- Lists of diagrams -------------------------------------------------------------

// The elements of the lists are diagrams stored as nodes.
typedef DdNode* (*NPFDD)(DDMgr_ptr, DdNode*);
typedef void (*VPFDD)(DDMgr_ptr, DdNode*);
// A new list (fresh CONS nodes) of f applied to each element, in order.
node_ptr map_dd(DDMgr_ptr dd, NPFDD f, node_ptr list);
// f called on each element in order (e.g. to free the BDDs of a list).
void walk_dd(DDMgr_ptr dd, VPFDD f, node_ptr list);
