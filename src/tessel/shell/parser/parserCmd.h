// The model reader's command, registered with the framework's command groups:
//
//   Parser_Cmd_init(env);   // read_model [-h] [-i <file>]
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Parser_Cmd_init(TesselEnv_ptr env);
