// The simulator record of timed models.
#include "caldra/core/time/simulate/TimedTraceSimulate.h"

void TimedTraceSimulate::finalize(void*) {
  delete this;
}

TimedTraceSimulate_ptr TimedTraceSimulate_create(TesselEnv_ptr env, SexpFsm_ptr machine,
                                                 node_ptr time_var, node_ptr iota_var,
                                                 node_ptr delta_var) {
  return new TimedTraceSimulate(env, machine, time_var, iota_var, delta_var);
}

void TimedTraceSimulate_destroy(TimedTraceSimulate_ptr self) {
  self->finalize(nullptr);
}

TimedTrace_ptr TimedTraceSimulate_get_curr_trace(TimedTraceSimulate_ptr self) {
  return self->working_trace;
}
