// The compilation commands (process_model, flatten_hierarchy, encode_variables, build_model, ...),
// registered with the framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Compile_init_cmd(TesselEnv_ptr env);
// The model-writing commands (write_flat_model, write_flat_model_udg,
// write_boolean_model, write_coi_model); Compile_init_cmd registers them.
void Compile_init_write_cmd(TesselEnv_ptr env);

// The options of a command whose only option besides -h is `option` ("f",
// or "o:" with an argument): false on -h, on any other option and on words
// left over; each time the option is given, *seen is set and *arg (when not
// null) takes its argument.
bool Compile_read_single_option(int argc, char** argv, const char* option, bool* seen,
                                const char** arg);

// The bodies of go and go_bmc, for the command groups that replace them and
// still run them.
int CommandGo(TesselEnv_ptr env, int argc, char** argv);
int CommandGoBmc(TesselEnv_ptr env, int argc, char** argv);
