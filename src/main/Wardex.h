// The tool's identity over the framework's defaults: its banner, its batch
// run and the start-up table of its six {init, quit} pairs.
#pragma once

#include "tessel/core/cinit/TesselCore.h"

#include <cstdio>

#define WARDEX_TOOL_NAME "Wardex"
#define WARDEX_TOOL_VERSION "2.1.0"
#define WARDEX_BUILD_DATE "Tue Oct 27 14:07:15 2026"
#define WARDEX_PROMPT "Wardex > "
#define WARDEX_EMAIL "wardex-users@example.org"
#define WARDEX_WEBSITE "https://wardex.example.org"

// The tool banner.
void Wardex_BannerPrint(FILE* file);

// The tool's batch run: the framework's, refusing infinite-domain models.
void Wardex_batch_main(TesselEnv_ptr env);

// The tool's identity (names, version, dates, prompt, contact texts,
// banner and batch functions) over the framework's defaults; after
// TesselCore_init_data, by the program and by the library libwardex alike.
void Wardex_set_identity();

// The whole program: identity, environment, start-up, command line,
// shut-down. Returns the process exit status.
int Wardex_main(int argc, char** argv);
