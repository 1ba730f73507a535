// The module hierarchy package: started and stopped with the framework, and
// at every reset.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Creates the root of the module hierarchy and the table of hierarchy dumpers.
void Hrc_init(TesselEnv_ptr env);
// Removes and destroys both when present.
void Hrc_quit(TesselEnv_ptr env);
