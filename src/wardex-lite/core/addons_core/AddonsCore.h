// The add-on core: the first {init, quit} pair of a tool's start-up table.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void AddonsCore_Init(TesselEnv_ptr env);
void AddonsCore_Reset();
void AddonsCore_Quit(TesselEnv_ptr env);

// The Vantor package, started and stopped by the add-on core.
void Vantor_init(TesselEnv_ptr env);
void Vantor_reset();
void Vantor_quit(TesselEnv_ptr env);
