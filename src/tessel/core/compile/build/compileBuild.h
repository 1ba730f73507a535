// The later phases of the model pipeline, which stand on the encoders and
// the machines: encoding the variables, building the scalar, Boolean and
// BDD machines of the flat model, and the usage report. Each phase marks
// itself in the phase record (cmps) when it succeeds; the refusals of
// compile.h tell a caller which phase is missing. The phases do not test
// their predecessors: the commands do.
//
//   Compile_encode_variables(env, nullptr, false);   // after flattening
//   Compile_create_flat_model(env);                  // "+5_sexp_fsm"
//   Compile_build_model(env, -1);                    // "+7_bdd_fsm"
//   Compile_print_usage(env, out);
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Creates the Boolean encoding and commits the layer "model" to it, then the
// BDD encoding with the ordering file (null for none) and commits "model" to
// it too, unless only_if_enums is set and the model has neither enumerative
// variables nor constants. Returns 0.
int Compile_encode_variables(TesselEnv_ptr env, const char* input_order_file, bool only_if_enums);
// The scalar machine of the flat hierarchy over the variables of the layer
// "model", stored under "+5_sexp_fsm". Returns 0.
int Compile_create_flat_model(TesselEnv_ptr env);
// The Boolean machine of "+5_sexp_fsm" over the BDD encoding, stored under
// "+6_bool_fsm"; the determinisation variables go to a new layer "determ",
// committed to the Boolean and BDD encodings. An error while building
// removes the layer again and passes on to the caller's recovery point.
// Returns 0.
int Compile_create_boolean_model(TesselEnv_ptr env);
// The BDD machine of the scalar machine (built first when missing), stored
// under "+7_bdd_fsm"; a method other than -1 first becomes the option
// partition_method. 0 on success, 1 when an error was raised (the phase
// stays unmarked).
int Compile_build_model(TesselEnv_ptr env, int partition_method);
// The usage report on out: the process's CPU statistics and the BDD node
// count; then the BDD machine's statistics on out, or on the error stream
// why there are none. Returns 0.
int Compile_print_usage(TesselEnv_ptr env, FILE* out);
