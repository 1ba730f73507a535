// The hybrid-analysis commands on the SMT model built by go_qrx: the
// Zeno-state check, K-zeno LTL checks, the five timed specification
// patterns and clock divergence. Each prints its usage on the error stream
// and answers 1 on misuse or failure, 0 otherwise.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers the eight commands in their order (quit: removes them in the
// same order; always true).
void VidoriCmd_init(TesselEnv_ptr env);
bool VidoriCmd_quit(TesselEnv_ptr env);

int CommandVidoriIsStateZeno(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckLtlSpecKZeno(TesselEnv_ptr env, int argc, char** argv);
int CommandVidoriCheckAbsence(TesselEnv_ptr env, int argc, char** argv);
int CommandVidoriCheckExistence(TesselEnv_ptr env, int argc, char** argv);
int CommandVidoriCheckUniversality(TesselEnv_ptr env, int argc, char** argv);
int CommandVidoriCheckPrecedence(TesselEnv_ptr env, int argc, char** argv);
int CommandVidoriCheckResponseGlobal(TesselEnv_ptr env, int argc, char** argv);
int CommandVidoriCheckDivergence(TesselEnv_ptr env, int argc, char** argv);
