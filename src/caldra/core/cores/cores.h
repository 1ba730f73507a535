#pragma once
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
void Cores_Init(TesselEnv_ptr env);
void Cores_Quit(TesselEnv_ptr env);
