// The shell's part of the start-up: it hands the core the start and stop of
// the shell's tables and the interactive session, and registers the
// framework's command groups as one {init, quit} pair of the tool.
//
//   TesselCore_init_data();
//   TesselShell_init_data();                      // before TesselCore_init
//   FP_V_E addons[1][2] = {{CInit_init_cmd, CInit_quit_cmd}};
//   TesselCore_init(env, addons, 1);              // Cmd_Init runs before the pairs
//   if (TesselCore_main(env, argc, argv, &status)) TesselCore_quit(env);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Sets the identity's shell functions (Cmd_Init and Cmd_End around the
// add-ons) and its interactive function (TesselShell_interactive_main).
void TesselShell_init_data();

// Register and remove the framework's command groups (the tool's fourth
// {init, quit} pair).
void CInit_init_cmd(TesselEnv_ptr env);
void CInit_quit_cmd(TesselEnv_ptr env);

// The interactive session: the start-up scripts (unless option
// ignore_init_file), the script file of option script_file, then the prompt
// loop until a command yields a control code. Stores the exit status (-1
// when the script is missing or a script failed, 0 otherwise) and answers
// whether the caller must shut the core down (false only on an immediate
// exit).
bool TesselShell_interactive_main(TesselEnv_ptr env, int* status);
