// The compilation package: the machine builder, the booleanisation memo and
// the packages of symbol tables, flattening and dependencies. Started and
// stopped with the framework and at every reset; after Compile_quit every
// model-dependent slot of the environment is empty.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Compile_init(TesselEnv_ptr env);
void Compile_quit(TesselEnv_ptr env);
