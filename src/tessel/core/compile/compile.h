// The compilation package: the booleanisation memo, the model's machines and
// the packages of symbol tables, flattening and dependencies. Started and
// stopped with the framework and at every reset; after Compile_quit every
// model-dependent slot of the environment is empty.
//
//   Compile_register_machine_freer(env, ENV_BDD_FSM, free_bdd_machine);
#pragma once

#include "tessel/core/node/node.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

void Compile_init(TesselEnv_ptr env);
void Compile_quit(TesselEnv_ptr env);

// Frees a machine stored in the environment. The machines package, which
// stands above this one, registers one for each key it stores machines
// under when it starts; Compile_quit frees whatever those keys hold, the
// latest registration first, and forgets the registrations.
typedef void (*Compile_machine_freer)(void* machine);
// A second registration of a key replaces the first.
void Compile_register_machine_freer(TesselEnv_ptr env, const char* key,
                                    Compile_machine_freer freer);

// Refusals of the pipeline's steps: 0 when the step may proceed, 1 when a
// step before it is missing, with a message naming the command to run
// first written to out (null for none). A forced request is refused while
// the cone of influence delays construction; an unforced one is not.
int Compile_check_if_flattening_was_built(TesselEnv_ptr env, FILE* out);
int Compile_check_if_encoding_was_built(TesselEnv_ptr env, FILE* out);
int Compile_check_if_flat_model_was_built(TesselEnv_ptr env, FILE* out, bool forced);
int Compile_check_if_bool_model_was_built(TesselEnv_ptr env, FILE* out, bool forced);
int Compile_check_if_model_was_built(TesselEnv_ptr env, FILE* out, bool forced);

// The simple expression written in the text, flattened and type-checked
// against the symbol table; TRUE for a null text. Nil after "Parsing error:
// formula must be \"simple expression\"." or "Type System Violation" on the
// error stream.
node_ptr Compile_compile_simpwff_from_string(TesselEnv_ptr env, SymbTable_ptr st, const char* text);
