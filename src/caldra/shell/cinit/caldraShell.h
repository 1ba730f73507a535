// The extended checker's command groups: the fifth {init, quit} pair of the
// tool's start-up table registers every extended command group, the help
// texts of the extended commands and the command-line option "-ewa".
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Caldra_init_cmd(TesselEnv_ptr env);
void Caldra_quit_cmd(TesselEnv_ptr env);
// Caldra_quit_cmd, then Caldra_init_cmd.
void Caldra_reset_cmd(TesselEnv_ptr env);

// One step of command registration or removal.
struct CaldraCommandStep {
  const char* name;
  void (*run)(TesselEnv_ptr env);
};
// Caldra_init_cmd runs the first table in order, Caldra_quit_cmd the second.
extern const CaldraCommandStep caldra_init_cmd_steps[];
extern const int caldra_init_cmd_steps_count;
extern const CaldraCommandStep caldra_quit_cmd_steps[];
extern const int caldra_quit_cmd_steps_count;

// One row of the extended help table: a command name and its help text, or
// null where the command's own group registers the text it keeps.
struct CaldraCommandHelp {
  const char* name;
  const char* text;
};
extern const CaldraCommandHelp caldra_command_help[];
extern const int caldra_command_help_count;

// Adds the rows' texts to the shell's help table in table order (a name
// that occurs twice keeps its later row's text); removes them again.
void caldra_cmd_help_init(TesselEnv_ptr env);
void caldra_cmd_help_deinit(TesselEnv_ptr env);
// Declares the command-line option "-ewa" (expand_wordarrays).
void Caldra_init_cmd_opt();
