// The preprocessor table of an environment: the programs that may be run on a
// model file before it is parsed ("cpp", from $CPP or "cc -E -xc", and
// "m4"), stored under "preprocessors_list". Built while the options package
// starts (the option paths pp_cpp_path and pp_m4_path take precedence over
// the table), freed when it stops.
//
//   init_preprocessors(env);
//   const char* cmd = get_preprocessor_call(env, "cpp");       // "cc -E -xc"
//   const char* exe = get_preprocessor_filename(env, "cpp");   // "cc"
//   char* names = get_preprocessor_names(env);                 // "cpp m4 "
//   quit_preprocessors(env);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void init_preprocessors(TesselEnv_ptr env);
void quit_preprocessors(TesselEnv_ptr env);

int get_preprocessors_num(TesselEnv_ptr env);
// A malloc'ed text with every name followed by one blank.
char* get_preprocessor_names(TesselEnv_ptr env);
// The command that runs the named preprocessor, or null when unknown. A path
// set by option whose file does not exist ends the program (status 1).
const char* get_preprocessor_call(TesselEnv_ptr env, const char* name);
// The program's file name (no arguments, no directory for an option path),
// or null when unknown; same failure as above.
const char* get_preprocessor_filename(TesselEnv_ptr env, const char* name);

#define ENV_PREPROCESSORS_LIST "preprocessors_list"
