// The trace package: the trace manager of the environment ("+4_trace_mgr"),
// made again at start-up and at every reset with the base evaluator; the
// default plugin, which the option "default_trace_plugin" sets through a
// trigger registered here; and the filter of the symbols that traces show
// (the options "traces_hiding_prefix" and "traces_regexp").
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;
struct TraceOpt;
typedef TraceOpt* TraceOpt_ptr;
class Trace;
typedef Trace* Trace_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

void TracePkg_init(TesselEnv_ptr env);
void TracePkg_quit(TesselEnv_ptr env);

// Makes plugin n the default: false with a message on the error stream when
// n is negative or not a registered plugin.
bool TracePkg_set_default_trace_plugin(TraceMgr_ptr mgr, int n);
int TracePkg_get_default_trace_plugin(TraceMgr_ptr mgr);

// A new list of the visible symbols, in order, under the options of the
// environment.
NodeList_ptr TracePkg_get_filtered_symbols(TesselEnv_ptr env, NodeList_ptr symbols);
// Hidden when the name (the last part of a qualified name, with its indexes
// and bits dropped) starts with the hiding prefix; otherwise, with a regular
// expression, visible when the name matches it.
bool TracePkg_is_visible_symbol(TesselEnv_ptr env, TraceOpt_ptr opt, node_ptr symbol);

// Runs the named complete (partial) executor, or the default one, over trace
// number n (1-based), or over every registered trace when n is 0, with the
// given verbosity and output (null: the executor's own) for the run only.
int TracePkg_execute_traces(TesselEnv_ptr env, TraceMgr_ptr mgr, FILE* out, const char* executor,
                            int verbosity, int n);
int TracePkg_execute_partial_traces(TesselEnv_ptr env, TraceMgr_ptr mgr, FILE* out,
                                    const char* executor, int verbosity, int n);

// Reads an XML trace file over the symbols of the scalar machine: the new
// trace, frozen and not registered, or null after a message on the error
// stream (none when the file cannot be opened). Without halt_on_undefined an
// unknown symbol is a warning and its values are dropped; without
// halt_on_wrong_section a value found in the element of another section is
// a warning and moves to the step it belongs to.
Trace_ptr TracePkg_read_trace(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, const char* path,
                              bool halt_on_undefined, bool halt_on_wrong_section);
