// The process-wide identity of the tool built on the framework: names,
// versions, dates, prompt, contact texts, banner and batch functions, and the
// library directory derived from the tool name. The framework's start-up
// fills it with the framework's defaults (TesselCore_init_data); the tool then
// overwrites what differs; every package reads it through the getters.
//
// The record is created on first use by any getter or setter. String getters
// return null for a field never set; setters store a private copy.
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// A package start or stop function.
typedef void (*FP_V_E)(TesselEnv_ptr env);
// A start or stop function of a tool's banner.
typedef void (*FP_V_F)(FILE* out);
// The interactive session: stores the exit status and answers whether the
// caller must shut the core down.
typedef bool (*FP_B_EI)(TesselEnv_ptr env, int* status);

void TesselCore_set_tool_name(const char* name); // also recomputes the rc-file name
void TesselCore_set_tool_version(const char* version);
void TesselCore_set_build_date(const char* date);
void TesselCore_set_prompt_string(const char* prompt);
void TesselCore_set_email(const char* email);
void TesselCore_set_website(const char* website);
void TesselCore_set_bug_report_message(const char* message);
void TesselCore_set_linked_addons(const char* addons);
void TesselCore_set_library_name(const char* name);
void TesselCore_set_library_version(const char* version);
void TesselCore_set_library_build_date(const char* date);
void TesselCore_set_library_email(const char* email);
void TesselCore_set_library_website(const char* website);
void TesselCore_set_library_bug_report_message(const char* message);
void TesselCore_set_banner_print_fun(FP_V_F fun);
void TesselCore_set_batch_fun(FP_V_E fun);
void TesselCore_set_interactive_fun(FP_B_EI fun);
// The start and stop of the shell's tables, run around the add-ons.
void TesselCore_set_shell_funs(FP_V_E start, FP_V_E stop);

const char* TesselCore_get_tool_name();
const char* TesselCore_get_tool_rc_file_name();
const char* TesselCore_get_tool_version();
const char* TesselCore_get_build_date();
const char* TesselCore_get_prompt_string();
const char* TesselCore_get_email();
const char* TesselCore_get_website();
const char* TesselCore_get_bug_report_message();
const char* TesselCore_get_linked_addons();
const char* TesselCore_get_library_name();
const char* TesselCore_get_library_version();
const char* TesselCore_get_library_build_date();
const char* TesselCore_get_library_email();
const char* TesselCore_get_library_website();
const char* TesselCore_get_library_bug_report_message();
FP_V_F TesselCore_get_banner_print_fun();
FP_V_E TesselCore_get_batch_fun();
FP_B_EI TesselCore_get_interactive_fun();
FP_V_E TesselCore_get_shell_start_fun();
FP_V_E TesselCore_get_shell_stop_fun();

// Frees the record; a later getter or setter creates a fresh, empty one.
void TesselCore_free_identity();

// The library directory: $<TOOLNAME>_LIBRARY_PATH, or "/usr/share/tessel",
// tilde-expanded, malloc'ed.
char* CInit_TesselObtainLibrary();
