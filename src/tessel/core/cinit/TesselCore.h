// The core start-up and shut-down that every tool, and every generated
// monitor library, performs in this order:
//
//   TesselCore_init_data();                       // framework defaults
//   TesselShell_init_data();                      // the shell's start, stop and prompt loop
//   TesselCore_set_tool_name("Wardex"); ...       // the tool's own identity
//   TesselEnv_ptr env = TesselEnv_create();
//   TesselCore_init(env, addons, n);              // packages, shell, add-ons
//   TesselCore_init_cmd_options(env);
//   if (TesselCore_main(env, argc, argv, &status)) TesselCore_quit(env);
//   TesselEnv_destroy(env);
//
// The identity record itself (TesselCoreIdentity.h) belongs to the ground, so
// that every package can name the tool.
#pragma once

#include "tessel/core/utils/TesselCoreIdentity.h"

#include <span>

// Fills the identity record with the framework's defaults: names, versions,
// contact texts, the framework banner and the framework batch run.
void TesselCore_init_data();
// Frees the identity record and the table of command-line options.
void TesselCore_free_data();

// Core start-up: the framework's packages, the shell's start function (when
// one is set), then each {init, quit} pair of the table in order; sets the
// flag "_tessel_core_init_".
void TesselCore_init(TesselEnv_ptr env, FP_V_E (*pairs)[2], int count);
// Full shut-down: the pairs' quit functions in reverse order, the shell's
// stop function, the framework's packages and the identity record.
void TesselCore_quit(TesselEnv_ptr env);
void TesselCore_quit_extended(TesselEnv_ptr env, bool keep_core_data);
// Throws away everything the loaded model produced: the pairs' quit
// functions, the model packages stopped and restarted, the pairs' init
// functions. Streams, options, the shell and the identity survive.
void TesselCore_reset(TesselEnv_ptr env);

// Applies a command-line option handled by a function: the options registry,
// the option's value (null for an option without argument) and the
// environment; false refuses the option.
class OptsHandler;
typedef bool (*TesselCore_check_and_apply_fun)(OptsHandler* opts, const char* value,
                                               TesselEnv_ptr env);

// One command-line option, a row of a table of options. It sets the registry
// option option_name (a boolean one is set to the opposite of its default)
// or is handled by the function check. Declaring a name again replaces the
// earlier declaration.
struct TesselCore_CmdLineOption {
  const char* name;                               // "-x", with its dash
  const char* usage;                              // its text in the usage listing
  const char* arg_name = nullptr;                 // names the argument it takes, or null
  const char* option_name = nullptr;              // the registry option it sets, or null
  TesselCore_check_and_apply_fun check = nullptr; // applies it when option_name is null
  bool is_public = true;                          // listed in the usage
  bool deprecated = false;                        // warned about when given
  const char* required = nullptr;                 // an option that must also be given
  const char* conflicts = nullptr; // blank-separated options that must not be given with it
};

// Declares each option of the table, in order.
void TesselCore_add_command_line_options(std::span<const TesselCore_CmdLineOption> rows);

// Declare one command-line option (fields as in TesselCore_CmdLineOption).
void TesselCore_add_env_command_line_option(const char* name, const char* usage,
                                            const char* arg_name, const char* option_name,
                                            bool is_public, bool deprecated, const char* required,
                                            const char* conflicts);
void TesselCore_add_command_line_option(const char* name, const char* usage, const char* arg_name,
                                        TesselCore_check_and_apply_fun check, bool is_public,
                                        bool deprecated, const char* required,
                                        const char* conflicts);

// Declares the framework's command-line options.
void TesselCore_init_cmd_options(TesselEnv_ptr env);
// Parses the command line and runs the batch function or the interactive
// function (without one, an interactive run ends at once with status 0);
// stores the exit status and answers whether the caller must shut the core down.
bool TesselCore_main(TesselEnv_ptr env, int argc, char** argv, int* status);

#define TESSEL_CORE_INIT_FLAG "_tessel_core_init_"
#define TESSEL_CORE_INIT_FUNS "_tessel_core_init_funs_"
#define TESSEL_CORE_INIT_FUNS_NUM "_tessel_core_init_funs_num_"
