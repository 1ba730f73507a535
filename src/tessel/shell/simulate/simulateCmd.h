// The simulation commands (simulate, pick_state, goto_state, print_current_state): registration and
// removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Simulate_Cmd_init(TesselEnv_ptr env);
void Simulate_Cmd_quit(TesselEnv_ptr env);
