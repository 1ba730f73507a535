// The trace package: the trace manager of the environment ("+4_trace_mgr"),
// recreated at start-up and at every reset.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void TracePkg_init(TesselEnv_ptr env);
void TracePkg_quit(TesselEnv_ptr env);
