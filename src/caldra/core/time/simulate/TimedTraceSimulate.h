// The simulator of a timed model on its untimed translation: it lives in
// the untiming translator and works over the untimed machine with the
// translator's time, iota and delta variables. The simulation steps come
// with the timed simulation commands; until then the record holds its
// machine and variables and has no working trace.
//
//   TimedTraceSimulate_ptr s = TimedTraceSimulate_create(env, fsm, time, iota, delta);
//   TimedTraceSimulate_destroy(s);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class TimedTrace;
typedef TimedTrace* TimedTrace_ptr;

class TimedTraceSimulate : public EnvObject {
public:
  TimedTraceSimulate(TesselEnv_ptr env, SexpFsm_ptr machine, node_ptr time_var, node_ptr iota_var,
                     node_ptr delta_var)
      : EnvObject(env), machine(machine), time_var(time_var), iota_var(iota_var),
        delta_var(delta_var) {}
  void finalize(void* arg) override;

  SexpFsm_ptr machine;                    // not owned
  TimedTrace_ptr working_trace = nullptr; // not owned
  node_ptr time_var;
  node_ptr iota_var;
  node_ptr delta_var;
};
typedef TimedTraceSimulate* TimedTraceSimulate_ptr;

TimedTraceSimulate_ptr TimedTraceSimulate_create(TesselEnv_ptr env, SexpFsm_ptr machine,
                                                 node_ptr time_var, node_ptr iota_var,
                                                 node_ptr delta_var);
void TimedTraceSimulate_destroy(TimedTraceSimulate_ptr self);
// The working trace (null: no starting state yet).
TimedTrace_ptr TimedTraceSimulate_get_curr_trace(TimedTraceSimulate_ptr self);
