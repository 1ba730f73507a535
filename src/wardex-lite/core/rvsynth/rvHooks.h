// The six hook slots through which the finite-state monitor commands
// reach what only a higher layer has: building an SMT monitor, the
// booleanizer and generated code's wrappers.
// Stepping, resetting, configuring, estimating, checking a constraint and
// replaying a trace through a monitor of either kind go through the monitor
// interface (rv.h), never through a slot. Each slot holds a default until that layer registers its
// function; a default answering -1 means "the function is missing", and the caller reports an
// unknown option.
//
//   register_future_build_monitor_from_prop(my_build);   // the full layer, at start-up
//   int r = RV_hooks().build_monitor_from_prop(env, prop, 0, -1, false, observables);
//   register_future_build_monitor_from_prop(nullptr);    // back to the default
//
// All slots live in one registry object; RV_hooks_reset restores every
// default (the monitor commands' registration does, and tests may).
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class Prop;
typedef Prop* Prop_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;
class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

// Prints the booleanized-wrapper form of an observable for generated code.
typedef void (*RV_bool_wrapping_print_fn)(void* output, TesselEnv_ptr env, node_ptr expr,
                                          const char* text, MasterPrinter_ptr printer, void* other,
                                          int kind);
// 0 when the model is (or already was) booleanized.
typedef int (*RV_booleanize_model_fn)(TesselEnv_ptr env);
// budget_ms: the time budget of one observation in milliseconds, or -1
// for the monitor's own (the default for a new one).
typedef int (*RV_build_monitor_from_prop_fn)(TesselEnv_ptr env, Prop_ptr property, int max_k,
                                             int budget_ms, bool s_flag, NodeList_ptr observables);
// 0 when a booleanizer is active.
typedef int (*RV_check_booleanizer_fn)(TesselEnv_ptr env);
// The observation text as an expression over the booleanized model, or Nil.
typedef node_ptr (*RV_booleanize_heartbeat_fn)(TesselEnv_ptr env, const char* text);
// The expression text over the model before booleanization, or Nil.
typedef node_ptr (*RV_debooleanize_heartbeat_fn)(TesselEnv_ptr env, const char* text);

struct RV_HookRegistry {
  RV_bool_wrapping_print_fn bool_wrapping_print;
  RV_booleanize_model_fn booleanize_model;
  RV_build_monitor_from_prop_fn build_monitor_from_prop;
  RV_check_booleanizer_fn check_booleanizer;
  RV_booleanize_heartbeat_fn booleanize_heartbeat;
  RV_debooleanize_heartbeat_fn debooleanize_heartbeat;
};

// The process's slots.
const RV_HookRegistry& RV_hooks();
// Every slot back to its default.
void RV_hooks_reset();
// Whether the infinite-state layer filled the slots (its build slot is not
// the default): without it no SMT monitor can be built or stepped.
bool RV_hooks_infinite_state();

// Each stores its function, or the slot's default for null.
void register_future_bool_wrapping_print(RV_bool_wrapping_print_fn fn);
void register_future_booleanize_model(RV_booleanize_model_fn fn);
void register_future_build_monitor_from_prop(RV_build_monitor_from_prop_fn fn);
void register_future_check_booleanizer(RV_check_booleanizer_fn fn);
void register_future_booleanize_heartbeat(RV_booleanize_heartbeat_fn fn);
void register_future_debooleanize_heartbeat(RV_debooleanize_heartbeat_fn fn);
