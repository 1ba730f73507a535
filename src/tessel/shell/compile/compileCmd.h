// The compilation commands (process_model, flatten_hierarchy, encode_variables, build_model, ...),
// registered with the framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Compile_init_cmd(TesselEnv_ptr env);
