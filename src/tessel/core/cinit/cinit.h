// The framework's start-up package: version text, the framework banners,
// the package start-up and shut-down sequences and the batch run.
#pragma once

#include "tessel/core/cinit/TesselCore.h"

#include <cstdio>

// "<tool name> <tool version> (compiled on <build date>)", malloc'ed.
char* CInit_TesselReadVersion();

// The framework banner, without and with the library section.
void CInit_BannerPrint(FILE* file);
void CInit_BannerPrintLibrary(FILE* file);
// Banner sections that tools reuse.
void CInit_BannerPrint_tessel_library(FILE* file);
void CInit_BannerPrint_cudd(FILE* file);
void CInit_BannerPrint_minisat(FILE* file);

// True for a release build.
bool CInit_print_tool_compilation_mode();

// Start and stop every framework package, in their fixed orders.
void CInit_init(TesselEnv_ptr env);
void CInit_end(TesselEnv_ptr env);

// The two halves of a reset: stop, then restart, every package that depends
// on the loaded model.
void CInit_reset_first(TesselEnv_ptr env);
void CInit_reset_last(TesselEnv_ptr env);

// The framework's batch run (the default batch function of the identity).
void CInit_batch_main(TesselEnv_ptr env);

// The batch run shared by the framework and the tools built on it. A tool
// passes its check of the flat model's language (null: no check); the check
// answers true when the model cannot be handled in batch mode.
void CInit_batch_run(TesselEnv_ptr env, bool (*language_check)(TesselEnv_ptr env));
