// The full layer's side of the monitor commands: QrxRV_init_cmd adds this
// layer's rows to the target table of generate_monitor
// (codegen_targets_full.h: the table-driven monitors "cpp", "java", "lisp",
// "prolog", "llvm" and the co-simulation units "fmu", "fmu2", "fmu3") and
// fills the hook slots (rvHooks.h) that it serves so far; QrxRV_quit_cmd
// takes them out again.
//
//   booleanize_model   the booleanizer is not available: build_monitor -w
//                      is refused with a message
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void QrxRV_init_cmd(TesselEnv_ptr env);
void QrxRV_quit_cmd(TesselEnv_ptr env);

// The booleanize_model slot's function: 1 after "the booleanizer is not
// available" on the error stream.
int qrx_rv_booleanize_model_hook(TesselEnv_ptr env);
