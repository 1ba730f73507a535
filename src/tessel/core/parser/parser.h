// The model parser's package: its option, the list of stored syntax errors
// and the reading of a model file.
//
//   Parser_Init(env);                          // during start-up and reset
//   if (Parser_read_model(env, "m.smv") != 0)  // errors already reported
//     ...;
//   Parser_Quit(env);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers the option parser_is_lax (false) and clears the stored syntax
// errors.
void Parser_Init(TesselEnv_ptr env);
// Frees the stored syntax errors.
void Parser_Quit(TesselEnv_ptr env);

// Reads and parses the model file (after the preprocessors of pp_list) and
// marks the model as read; 0 on success, non-zero after reporting a failure.
int Parser_read_model(TesselEnv_ptr env, const char* filename);
