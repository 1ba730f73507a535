// The command of the cores package: extract_core_ltlspec.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void cores_cmd_init(TesselEnv_ptr env);
void cores_cmd_quit(TesselEnv_ptr env);

int CommandExtractCoreLtlspec(TesselEnv_ptr env, int argc, char** argv);
