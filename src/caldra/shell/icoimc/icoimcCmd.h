// The incremental cone-of-influence commands: two that take the
// verification and the trace-execution engines as flags, and six fixed
// combinations (BDD, SAT BMC, SMT BMC; invariants and LTL properties).
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;

int CommandCheckInvarIncCoi(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckLtlspecIncCoi(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckInvarIncCoiBdd(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckLtlspecIncCoiBdd(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckInvarIncCoiBmc(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckLtlspecIncCoiBmc(TesselEnv_ptr env, int argc, char** argv);
int CommandQrxCheckInvarIncCoi(TesselEnv_ptr env, int argc, char** argv);
int CommandQrxCheckLtlspecIncCoi(TesselEnv_ptr env, int argc, char** argv);

// The engine code of a name ("bdd" 1, "sat" 2, "smt" 4), or 0 after the
// list of engines on the error stream.
int inc_coi_parse_engine(StreamMgr_ptr streams, const char* text);

void ICoiMc_init_cmd(TesselEnv_ptr env);
// Removes the eight commands, stopping at the first missing; whether all were.
bool ICoiMc_quit_cmd(TesselEnv_ptr env);
