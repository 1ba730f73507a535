// The printing choices of one trace print request: anonymised symbols,
// defines shown (and those over next values), the slice of steps (1-based,
// 0 meaning the first or the last), the output stream, the prefix of hidden
// symbols and the regular expression that visible symbols match.
//
//   TraceOpt_ptr o = TraceOpt_create_from_env(env);   // from the trace options
//   TraceOpt_set_from_here(o, 2);
//   ... TraceMgr_execute_plugin(mgr, o, -1, -1) ...
//   TraceOpt_destroy(o);
#pragma once

#include <cstdio>
#include <regex.h>
#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
class OStream;
typedef OStream* OStream_ptr;

struct TraceOpt {
  StreamMgr_ptr stream_mgr = nullptr; // not owned
  bool obfuscate = false;             // print anonymised symbols
  bool show_defines = true;           // print define values
  bool show_defines_with_next = true; // also the defines over next values
  int from_here = 0;                  // first step printed, 0: the first
  int to_here = 0;                    // last step printed, 0: the last
  OStream_ptr output = nullptr;       // owned; its FILE is not
  std::string hiding_prefix;          // empty: nothing hidden by prefix
  bool has_regexp = false;            // whether regexp is compiled
  regex_t regexp;                     // visible symbols match it
};
typedef TraceOpt* TraceOpt_ptr;

// Fixed defaults, no option read.
TraceOpt_ptr TraceOpt_create(StreamMgr_ptr streams);
// From "traces_show_defines", "traces_show_defines_with_next" (off under
// "backward_compatibility"), "traces_hiding_prefix" and "traces_regexp".
TraceOpt_ptr TraceOpt_create_from_env(TesselEnv_ptr env);
void TraceOpt_destroy(TraceOpt_ptr self);

bool TraceOpt_obfuscate(const TraceOpt* self);
void TraceOpt_set_obfuscate(TraceOpt_ptr self, bool obfuscate);
bool TraceOpt_show_defines(const TraceOpt* self);
void TraceOpt_set_show_defines(TraceOpt_ptr self, bool show_defines);
bool TraceOpt_show_defines_with_next(const TraceOpt* self);
void TraceOpt_set_show_defines_with_next(TraceOpt_ptr self, bool show_defines_with_next);
int TraceOpt_from_here(const TraceOpt* self);
void TraceOpt_set_from_here(TraceOpt_ptr self, int index);
int TraceOpt_to_here(const TraceOpt* self);
void TraceOpt_set_to_here(TraceOpt_ptr self, int index);
FILE* TraceOpt_output_stream(const TraceOpt* self);
// Detaches the current FILE and attaches the given one.
void TraceOpt_set_output_stream(TraceOpt_ptr self, FILE* out);
// Null when no prefix hides symbols.
const char* TraceOpt_hiding_prefix(const TraceOpt* self);
void TraceOpt_set_hiding_prefix(TraceOpt_ptr self, const char* prefix);
// Null when no expression is set.
regex_t* TraceOpt_regexp(TraceOpt_ptr self);
