// The LTL model-checking command (check_ltlspec), registered with the framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Ltl_Init(TesselEnv_ptr env);
