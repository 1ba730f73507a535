// Internals of the shell package shared by its sources (and by the few
// commands elsewhere that read lines or substitute history themselves):
// environment keys of the tables, the alias record, record copies, line
// reading, history substitution and pager/file opening.
//
//   char buf[CMD_MAX_LINE];
//   while (CmdFgetsFilec(env, buf, sizeof buf, fp, prompt) != nullptr) {
//     bool did;
//     char* line = CmdHistorySubstitution(env, buf, &did);
//     if (line == nullptr) break;  // message already printed
//     ...
//   }
#pragma once

#include "tessel/shell/cmd/cmd.h"

#include <cstdio>

struct avl_tree;
struct array_t;

#define CMD_TABLE_KEY "__cmd_cmd_table__"
#define CMD_ALIAS_TABLE_KEY "__cmd_alias_table__"
#define CMD_HISTORY_KEY "__cmd_cmd_history__"
#define CMD_HISTORY_FORGOTTEN_KEY "__cmd_cmd_history_forgotten__"
#define CMD_HELP_KEY "CMD_HELP"
#define CMD_HISTCHR_KEY "cmdhistchr"
#define CMD_START_TIME_KEY "cmdStartTime"
#define CMD_REENTRANT_FLAG "cmdreentrant"
#define CMD_AUTOEXEC_FLAG "cmdautoexec"

// Longest line read by the `source` command (without the terminating NUL).
#define CMD_MAX_LINE 65536

// One alias: its name and its definition as separate words.
typedef struct CmdAliasDescr {
  char* name;
  int argc;
  char** argv;
} CmdAliasDescr_t;

// The tables of the environment (null before Cmd_Init).
avl_tree* CmdGetCommandTable(TesselEnv_ptr env);
avl_tree* CmdGetAliasTable(TesselEnv_ptr env);
array_t* CmdGetHistory(TesselEnv_ptr env); // of char*
// Records a command line in the history, which keeps the last
// history_length lines: the older ones are forgotten, and the events keep
// their numbers.
void CmdHistoryAdd(TesselEnv_ptr env, const char* line);
// The number of the oldest event the history keeps (the first entry of
// CmdGetHistory): 1 until lines are forgotten.
int CmdHistoryFirstEvent(TesselEnv_ptr env);

CommandDescr_t* CmdCommandCopy(CommandDescr_t* value);
void CmdCommandFree(void* value);
void CmdAliasFree(void* value);
void CmdFreeArgv(int argc, char** argv);

// Adds or replaces an alias; the words are copied.
void CmdAliasAdd(TesselEnv_ptr env, const char* name, int argc, char** argv);

// One line (see cmdMisc.cpp), or null at end of input. A line longer than
// the buffer is never returned in pieces: the rest of it is read and
// dropped, a message is printed, the buffer holds an empty line and
// *too_long (when given) is set. An interrupt that arrives while waiting for
// input unwinds to the running command's recovery point.
char* CmdFgetsFilec(TesselEnv_ptr env, char* buf, int size, FILE* stream, const char* prompt,
                    bool* too_long = nullptr);
// The line with history references replaced, or null after a message.
char* CmdHistorySubstitution(TesselEnv_ptr env, char* line, bool* changed);

// The pager named by $PAGER (or "more") opened for writing; null after a
// message.
FILE* CmdOpenPipe(TesselEnv_ptr env);
void CmdClosePipe(FILE* file);
FILE* CmdOpenFile(TesselEnv_ptr env, const char* filename);
void CmdCloseFile(FILE* file);

// The process-wide shell-escape character, refreshed from option shell_char.
char CmdGetShellChar(TesselEnv_ptr env);
