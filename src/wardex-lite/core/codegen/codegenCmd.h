// The command generate_monitor, which writes the monitor of a property as
// code in a target language of the target table (codegen_targets.h).
//
//   RV_codegen_init_cmd(env);   // registers it, with this layer's targets only
//   RV_codegen_quit_cmd(env);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void RV_codegen_init_cmd(TesselEnv_ptr env);
// Removes the command; whether it was there to remove.
bool RV_codegen_quit_cmd(TesselEnv_ptr env);
