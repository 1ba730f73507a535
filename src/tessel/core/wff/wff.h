// The formula package: started and stopped with the framework, and at every
// reset.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void WffPkg_init(TesselEnv_ptr env);
void WffPkg_quit(TesselEnv_ptr env);
