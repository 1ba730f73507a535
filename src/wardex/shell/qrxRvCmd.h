// The full layer's side of the monitor commands. QrxRV_init_cmd registers
// go_monitor, adds this layer's rows to the target table of
// generate_monitor (codegen_targets_full.h: the table-driven monitors "cpp",
// "java", "lisp", "prolog", "llvm" and the co-simulation units "fmu",
// "fmu2", "fmu3"; the language is matched without regard to case) and fills
// the hook slots (rvHooks.h) through which the lite commands build SMT
// monitors, run their trace verification engines and reach the
// booleanizer; QrxRV_quit_cmd takes all of it out again. The commands step,
// reset and read every monitor through the monitor interface (rv.h).
//
//   QrxRV_init_cmd(env);                                   // after Wardex_lite_init_cmd
//   RV_hooks().build_monitor_from_prop(env, p, 0, -1, false, obs); // now qrx_rv_build_monitor_hook
//   QrxRV_quit_cmd(env);                                   // every slot back to its default
#pragma once

#include "tessel/core/node/node.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class Prop;
typedef Prop* Prop_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

void QrxRV_init_cmd(TesselEnv_ptr env);
// True when the layer's commands were all removed.
bool QrxRV_quit_cmd(TesselEnv_ptr env);

// go_monitor [-h] [-f]: builds the SMT model (Quorix_go), then the BDD
// model when it was not built yet; Quorix_go's result. 1 after the usage or
// when no input file is set.
int CommandGoMonitor(TesselEnv_ptr env, int argc, char** argv);

// The slots' functions.
// Builds the SMT monitor when the SMT model was built: 0; else the message
// of Quorix_check_if_model_was_built and 1. A monitor built again is the one
// already there; either takes budget_ms as its budget (the default one for
// -1).
int qrx_rv_build_monitor_hook(TesselEnv_ptr env, Prop_ptr property, int max_k, int budget_ms,
                              bool s_flag, NodeList_ptr observables);
// Runs the engine of verify_property -e: 1 optimized, 0 simple, any other
// incremental; 0.
int qrx_rv_verify_property_hook(TesselEnv_ptr env, Prop_ptr property, TraceMgr_ptr traces,
                                int trace_number, int from, int to, FILE* out, bool always_reset,
                                int engine, int flags);
// 1 when no booleanizer is stored, 0 when one is.
int qrx_rv_check_booleanizer_hook(TesselEnv_ptr env);
// The input wrapping of an observable variable in generated C (kinds 1 to
// 3: assignment from the input record, declaration, one-bit mask field) or
// Python (kind 4: assignment from the input dictionary); other kinds print
// nothing. stream is the FILE* written to.
void qrx_rv_bool_wrapping_print_hook(void* printed_names, TesselEnv_ptr env, node_ptr var,
                                     const char* type, MasterPrinter_ptr printer, void* stream,
                                     int kind);
// 1 after "the booleanizer is not available" on the error stream.
int qrx_rv_booleanize_model_hook(TesselEnv_ptr env);
