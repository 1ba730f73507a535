// The automata commands: the automaton of the model read (read_smv_automaton)
// and the self-test of the hybrid-automaton records (_automata_test_hybrid).
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Automata_init_cmd(TesselEnv_ptr env);
bool Automata_quit_cmd(TesselEnv_ptr env);

int CommandAutomataPrintAutomaton(TesselEnv_ptr env, int argc, char** argv);
int CommandAutomataPerformsTest(TesselEnv_ptr env, int argc, char** argv);
int CommandAutomataGenerateTest(TesselEnv_ptr env, int argc, char** argv);
int CommandReadSmvAutomaton(TesselEnv_ptr env, int argc, char** argv);
int CommandAutomataTestHybrid(TesselEnv_ptr env, int argc, char** argv);
