// The machines package: started and stopped with the framework and at every
// reset. It holds no state of its own.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Fsm_init(TesselEnv_ptr env);
void Fsm_quit(TesselEnv_ptr env);
