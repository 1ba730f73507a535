// The commands of timed models: the set-up of the untiming (time_setup,
// go_time), the writer of the untimed model, the timed checks of invariants
// and LTL properties, the timed simulation, the timed requirement checks
// and a read_trace that reads timed traces when the model is timed. They
// register last among the extended checker's commands.
//
//   Caldra_time_init_cmd(env);   // read_trace replaced, then the time commands
//   Cmd_CommandExecute(env, "go_time; timed_check_invar");
//   Caldra_time_quit_cmd(env);   // the timed read_trace stays
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int CommandTimeSetup(TesselEnv_ptr env, int argc, char** argv);
int CommandGoTime(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteUntimedModel(TesselEnv_ptr env, int argc, char** argv);
int CommandTimedCheckInvar(TesselEnv_ptr env, int argc, char** argv);
int CommandTimedCheckLTLSpec(TesselEnv_ptr env, int argc, char** argv);
int CommandTimedPickState(TesselEnv_ptr env, int argc, char** argv);
int CommandTimedSimulate(TesselEnv_ptr env, int argc, char** argv);
int CommandTimedCheckConsistency(TesselEnv_ptr env, int argc, char** argv);
int CommandTimedCheckAssertion(TesselEnv_ptr env, int argc, char** argv);
int CommandTimedCheckPossibility(TesselEnv_ptr env, int argc, char** argv);
int CommandReadTimedTrace(TesselEnv_ptr env, int argc, char** argv);

// Replaces the framework's read_trace by CommandReadTimedTrace.
void timedTrace_init_cmd(TesselEnv_ptr env);
void timedTrace_quit_cmd(TesselEnv_ptr env);
// Registers (removes) timed_check_consistency, timed_check_assertion and
// timed_check_possibility.
void timedDizuz_init_cmd(TesselEnv_ptr env);
void timedDizuz_quit_cmd(TesselEnv_ptr env);
void Caldra_time_init_cmd(TesselEnv_ptr env);
void Caldra_time_quit_cmd(TesselEnv_ptr env);
