// The framework's options: `Opt_Pkg_init` creates an environment's options
// registry under "+,_opts_handler" and registers the framework's option
// table (opt_table.h) with its checks and triggers; packages then read and
// change each option through accessors named after it, never by its name.
//
//   OptsHandler_ptr opts = OptsHandler_get_instance(env);   // after Opt_Pkg_init
//   if (opt_verbose_level_gt(opts, 1)) ...;
//   set_verbose_level(opts, 2);               // false when the value is refused
//   unset_dynamic_reorder(opts);              // switches reordering off
//   const char* solver = get_sat_solver(opts);
//
// Setters return whether the value was stored (checks and triggers may refuse
// it, printing their own message on the error stream). Integer-to-name
// setters and *_to_string stop the process (status 4) for an integer outside
// the option's table.
#pragma once

#include "tessel/core/utils/OptsHandler.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Creates the registry, stores it in the environment and registers the
// framework's options (and builds the preprocessor table on the way).
void Opt_Pkg_init(TesselEnv_ptr env);
// Frees the preprocessor table and destroys the registry.
void Opt_Pkg_deinit(TesselEnv_ptr env);

// The environment's registry.
OptsHandler_ptr OptsHandler_get_instance(TesselEnv_ptr env);

// --- The accessor family, one declaration per accessor row of the table.
#define OPT_ACC_DECL_SET_TEXT(fn) bool fn(OptsHandler_ptr opts, const char* value);
#define OPT_ACC_DECL_SET_INT(fn) bool fn(OptsHandler_ptr opts, int value);
#define OPT_ACC_DECL_SET_ENUM_INT(fn) bool fn(OptsHandler_ptr opts, int value);
#define OPT_ACC_DECL_SET_CONST(fn) bool fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_SET_TRUE(fn) bool fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_SET_FALSE(fn) bool fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_RESET(fn) bool fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_GET_TEXT(fn) char* fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_GET_INT(fn) int fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_GET_ENUM(fn) int fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_GET_BOOL(fn) bool fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_IS_ENUM(fn) bool fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_INT_CMP(fn) bool fn(OptsHandler_ptr opts, int level);
#define OPT_ACC_DECL_HAS_VALUE(fn) bool fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_TEXT_EQ(fn) bool fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_ENUM_AS_STRING(fn) const char* fn(OptsHandler_ptr opts);
#define OPT_ACC_DECL_ENUM_TO_STRING(fn) const char* fn(OptsHandler_ptr opts, int value);

#define OPT_DECL_NOTHING(...)
#define OPT_DECL_ACCESSOR(fn, shape, id, extra) OPT_ACC_DECL_##shape(fn)

#include "tessel/core/opt/opt_table.h"
TESSEL_OPTION_TABLE(OPT_DECL_NOTHING, OPT_DECL_NOTHING, OPT_DECL_NOTHING, OPT_DECL_ACCESSOR)

#undef OPT_DECL_NOTHING
#undef OPT_DECL_ACCESSOR

// --- Accessors that are not a plain read or write.

// Writes "Monolithic, Threshold, Iwls95CP".
void print_partition_method(FILE* output_stream);
// An empty text is stored as it is; any other list is first filtered to the
// preprocessors whose programs can be found, then set.
bool set_pp_list(OptsHandler_ptr opts, const char* value, TesselEnv_ptr env);
// Get function of the integer options registered with their own checks: the
// integer of the whole text, else OPTS_VALUE_ERROR.
void* opt_get_integer(OptsHandler_ptr opts, const char* value, void* arg);

// --- Triggers of the framework's options (user data: the environment).
bool opt_pp_cpp_path_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                             Trigger_Action action, void* arg);
bool opt_pp_m4_path_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                            Trigger_Action action, void* arg);
bool opt_script_file_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                             Trigger_Action action, void* arg);
bool opt_trans_order_file_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                                  Trigger_Action action, void* arg);
bool opt_run_cpp_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                         Trigger_Action action, void* arg);
bool opt_pp_list_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                         Trigger_Action action, void* arg);
bool opt_set_reachable_states_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                                      Trigger_Action action, void* arg);
bool opt_rbc_inlining_lazy_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                                   Trigger_Action action, void* arg);
bool opt_traces_regexp_trigger(OptsHandler_ptr opts, const char* opt, const char* value,
                               Trigger_Action action, void* arg);
