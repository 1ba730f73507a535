// The command shell: the table of named commands, the interpreter of one
// command line (quoting, aliases, $option substitution, shell escapes,
// dispatch under a recovery point), file and pager opening, the start-up
// scripts and the built-in shell commands with their help registry.
//
//   Cmd_Init(env);                                   // during TesselCore_init
//   Cmd_CommandAddTable(env, commands);              // a package's commands
//   int res = Cmd_CommandExecute(env, "set verbose_level 1; go");
//   Cmd_init_cmd(env);                               // alias, echo, source, ...
//   Cmd_CommandExecute(env, "source -ip -");         // the interactive loop
//   Cmd_quit_cmd(env);
//   Cmd_End(env);
//
// A command function takes the environment, the word count and the words
// (word 0 is the command name) and returns 0 for success, a positive value
// for failure or a negative control code for the prompt loop (see below).
#pragma once

#include <cstdio>
#include <span>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The body of a shell command.
typedef int (*Cmd_CommandFunction)(TesselEnv_ptr env, int argc, char** argv);

// Control codes that a command line may yield to the prompt loop.
#define CMD_RESULT_QUIT (-1)          // quit
#define CMD_RESULT_QUIT_FREE_ALL (-2) // quit releasing all memory
#define CMD_RESULT_SCRIPT_FAILED (-3) // a script failed, on_failure_script_quits set
#define CMD_RESULT_EXIT_NOW (-4)      // leave at once without clean-up
#define CMD_RESULT_RESERVED (-5)      // reserved (treated as -3)

// One registered command.
typedef struct CommandDescr {
  char* name; // owned; also the table key
  Cmd_CommandFunction command_fp;
  int changes_hierarchy; // stored for callers only
  bool reentrant;        // interrupting it leaves the system consistent
} CommandDescr_t;

// The history file the interactive loop appends every line to (opened by the
// `set` command's option history); null when none. Cmd_Init clears it,
// Cmd_End closes it.
extern FILE* tessel_historyFile;

// ---- Tables ------------------------------------------------------------------

// Creates the command, alias and history tables, installs the SIGUSR1 flush
// handler, sets up the line editor and records the start time.
void Cmd_Init(TesselEnv_ptr env);
// Removes and frees the three tables and closes the history file.
void Cmd_End(TesselEnv_ptr env);

// Registers (replacing a command of the same name) a command.
void Cmd_CommandAdd(TesselEnv_ptr env, const char* name, Cmd_CommandFunction fp,
                    int changes_hierarchy, bool reentrant);
// Removes the command when present; always true.
bool Cmd_CommandRemove(TesselEnv_ptr env, const char* name);
// Removes every command whose name is not in the null-terminated array.
void Cmd_CommandRemoveAllBut(TesselEnv_ptr env, const char** keep);
bool Cmd_CommandDefined(TesselEnv_ptr env, const char* name);
// The record, or null.
CommandDescr_t* Cmd_CommandGet(TesselEnv_ptr env, const char* name);

// ---- Execution ---------------------------------------------------------------

// Runs one command line; the first failing command stops it.
int Cmd_CommandExecute(TesselEnv_ptr env, const char* command);
// As Cmd_CommandExecute under a recovery point of its own (an error: 1).
int Cmd_SecureCommandExecute(TesselEnv_ptr env, const char* command);
// A command body for disabled commands: prints a message, yields 1.
int Cmd_command_not_available(TesselEnv_ptr env, int argc, char** argv);

// ---- Files, pagers and the output stream ------------------------------------

// Opens a file ("-" is stdout for writing, stdin otherwise); reading searches
// along option open_path and the library directory. The resolved name is
// handed back through real_filename when not null (the caller frees it).
FILE* Cmd_FileOpen(TesselEnv_ptr env, const char* filename, const char* mode, char** real_filename,
                   bool silent);
// Opens the file (or the pager when null) and makes it the output stream;
// false (and *outstream null) after printing a message on failure. The FILE
// installed until now is detached, not closed: the caller saves it before
// (StreamMgr_get_output_stream) and puts it back with
// Cmd_Misc_restore_global_out_stream, which closes the new one.
bool Cmd_Misc_open_pipe_or_file(TesselEnv_ptr env, const char* dbg_out, FILE** outstream);
// As above, handing back the previous output FILE detached from the stream
// manager; 0 on success, 1 on failure.
int Cmd_Misc_set_global_out_stream(TesselEnv_ptr env, const char* dbg_out, FILE** prev_outstream);
// Closes the current output FILE (a file, or the pager pipe when is_file is
// false) and installs the previous one again.
void Cmd_Misc_restore_global_out_stream(TesselEnv_ptr env, bool is_file, FILE* prev_outstream);

// The output of a command sent to the pager (-m) or a file (-o) while the
// object lives; the previous output comes back when it goes. Nothing is
// redirected when neither was asked.
//
//   Cmd_OutputRedirect out(env, use_pager, out_file);
//   if (out.failed()) return 1;
class Cmd_OutputRedirect {
public:
  Cmd_OutputRedirect(TesselEnv_ptr env, bool pager, const char* file)
      : env_(env), active_(pager || file != nullptr), is_file_(file != nullptr) {
    if (active_ && Cmd_Misc_set_global_out_stream(env, file, &prev_) != 0) {
      active_ = false;
      failed_ = true;
    }
  }
  ~Cmd_OutputRedirect() {
    if (active_) Cmd_Misc_restore_global_out_stream(env_, is_file_, prev_);
  }
  Cmd_OutputRedirect(const Cmd_OutputRedirect&) = delete;
  Cmd_OutputRedirect& operator=(const Cmd_OutputRedirect&) = delete;
  bool failed() const { return failed_; }

private:
  TesselEnv_ptr env_;
  bool active_;
  bool is_file_;
  bool failed_ = false;
  FILE* prev_ = nullptr;
};

// Runs the start-up scripts: master rc file, home rc file, local rc file.
void Cmd_Misc_TesselrcSource(TesselEnv_ptr env);

// ---- Commands registered with their texts -------------------------------------

// The texts of one command, kept beside its body: the long help the `help`
// command shows and the usage the body prints on the error stream when it is
// called with -h or wrongly.
struct Cmd_CommandTexts {
  const char* help;
  const char* usage;               // whole lines
  bool synopsis_on_output = false; // its first line goes to the output stream
};

// One row of a package's table of commands.
struct Cmd_CommandRow {
  const char* name;
  Cmd_CommandFunction fp;
  const Cmd_CommandTexts* texts;
  bool reentrant = true;     // interrupting it leaves the system consistent
  int changes_hierarchy = 0; // stored for callers only
};

// Registers each command of the table (Cmd_CommandAdd) with its help text
// (cmd_help_add); the help registry must exist to keep the texts.
void Cmd_CommandAddTable(TesselEnv_ptr env, std::span<const Cmd_CommandRow> rows);
// Prints the command's usage text, line by line, on the error stream (the
// first line on the output stream when so marked); yields 1.
int Cmd_CommandUsage(TesselEnv_ptr env, const Cmd_CommandTexts& texts);
// Reads the non-negative number an option was given into *value; false,
// after the error manager's invalid-number message, for any other text.
bool Cmd_read_count(TesselEnv_ptr env, const char* text, int* value);

// ---- Built-in commands and the help registry ---------------------------------

// Creates the help registry, then registers alias, echo, help, quit, source,
// unalias, time, usage, history, which and the internal commands with their
// help texts.
void Cmd_init_cmd(TesselEnv_ptr env);
// Frees the help registry.
void Cmd_quit_cmd(TesselEnv_ptr env);

// Creates the help registry when absent.
void cmd_help_init(TesselEnv_ptr env);
void cmd_help_quit(TesselEnv_ptr env);
// The help text of the command, or null.
const char* cmd_help_get(TesselEnv_ptr env, const char* name);
// Adds or replaces a text; the registry keeps the given pointers. Nothing
// happens before cmd_help_init.
void cmd_help_add(TesselEnv_ptr env, const char* name, const char* text);
void cmd_help_remove(TesselEnv_ptr env, const char* name);
