// The command of the trace-executor package: write_trace_exec_c_model.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Trace_Executor_init_cmd(TesselEnv_ptr env);
void Trace_Executor_quit_cmd(TesselEnv_ptr env);

int CommandWriteTraceExecCModel(TesselEnv_ptr env, int argc, char** argv);
