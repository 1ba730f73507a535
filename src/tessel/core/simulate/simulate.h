// The simulation package: its state ("esimulatestate") lives from the first
// simulation command to the next reset.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Simulate_Pkg_init(TesselEnv_ptr env);
// Removes and destroys the simulation state when present.
void Simulate_Pkg_quit(TesselEnv_ptr env);
