// The full layer's side of the monitor commands' hook slots (rvHooks.h):
// QrxRV_init_cmd fills the slots that the full layer serves so far, and
// QrxRV_quit_cmd puts them back to their defaults.
//
//   generate_monitor   the table-driven monitors "cpp", "java", "lisp",
//                      "prolog", "llvm"
//                      (codegen_langs.h) and the co-simulation units: "fmu"
//                      and "fmu2" (FMI 2.0), "fmu3" (FMI 3.0), compared
//                      without regard to case; any other language answers
//                      -1 (not served)
//   booleanize_model   the booleanizer is not available: build_monitor -w
//                      is refused with a message
#pragma once

#include "tessel/core/dd/ddOps.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;

void QrxRV_init_cmd(TesselEnv_ptr env);
void QrxRV_quit_cmd(TesselEnv_ptr env);

// The generate_monitor slot's function: 0 on success, -1 for a language it
// does not serve, 1 after a message on the error stream (partial
// observability, which a unit's base-2 inputs cannot pack, or a failed
// generator). The command reports the failure itself.
int qrx_rv_generate_monitor_hook(const char* language, RV_monitor_ptr monitor,
                                 const char* module_name, const char* name, int level, bool partial,
                                 bdd_ptr cube, bool bool_wrapper);
// The booleanize_model slot's function: 1 after "the booleanizer is not
// available" on the error stream.
int qrx_rv_booleanize_model_hook(TesselEnv_ptr env);
