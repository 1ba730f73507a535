// The model reader's command (read_model), registered with the framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Parser_Cmd_init(TesselEnv_ptr env);
