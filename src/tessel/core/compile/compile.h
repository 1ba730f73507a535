// The compilation package: the machine builder, the booleanisation memo and
// the packages of symbol tables, flattening and dependencies. Started and
// stopped with the framework and at every reset; after Compile_quit every
// model-dependent slot of the environment is empty.
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Compile_init(TesselEnv_ptr env);
void Compile_quit(TesselEnv_ptr env);

// Refusals of the pipeline's steps: 0 when the step may proceed, 1 when a
// step before it is missing, with a message naming the command to run
// first written to out (null for none). A forced request is refused while
// the cone of influence delays construction; an unforced one is not.
int Compile_check_if_flattening_was_built(TesselEnv_ptr env, FILE* out);
int Compile_check_if_encoding_was_built(TesselEnv_ptr env, FILE* out);
int Compile_check_if_flat_model_was_built(TesselEnv_ptr env, FILE* out, bool forced);
int Compile_check_if_bool_model_was_built(TesselEnv_ptr env, FILE* out, bool forced);
int Compile_check_if_model_was_built(TesselEnv_ptr env, FILE* out, bool forced);
