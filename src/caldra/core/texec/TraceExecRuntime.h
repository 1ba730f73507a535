// The fixed texts of a generated trace executor: the runtime header (types,
// the declarations of the library functions it calls, globals) and the
// runtime body (main, the XML handlers, sets, value marks, reports). The
// model-specific part written by the trace-executor writer stands between
// them and provides VARNUM, Types, the value vectors, names, varkinds,
// vartypes, equal_types, assignVarValue, getVarIndex and verifyStep.
#pragma once

#include <cstdio>

void print_runtime_main_h(FILE* out);
void print_runtime_main_c(FILE* out);

// The same texts, for writers that build the file in memory first.
const char* TraceExecRuntime_header();
const char* TraceExecRuntime_body();
