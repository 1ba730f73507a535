// The machines package: started and stopped with the framework and at every
// reset. Its start makes the machine builder ("+1_fsm_builder") and
// registers with the compilation package how the model's machines are
// freed; its stop destroys the builder.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Fsm_init(TesselEnv_ptr env);
void Fsm_quit(TesselEnv_ptr env);
