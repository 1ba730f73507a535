// The symbolic C monitor: instead of running the tables of a monitor
// automaton, the generated scalar function hands each observation, as a
// constraint text over the model's variables, to the tool's own library
// (libwardex) linked into the generated program. The program reads the model
// file again at its first step (-S), or the flattened model the source
// embeds (-x, so that it runs from any folder), builds the monitor of the
// property as the tool built it (for -x with the SMT monitor's maximum
// depth and time budget), and every step is the tool's own heartbeat.
//
//   RV_generate_scalar_interface(m, "mon", source, header, words, RV_SCALAR_C, true, ...);
//       // input and mask structures, constants, then, through
//       // RV_generate_symbolic_interface, the library's declarations and the
//       // body of mon_scalar
//   RV_generate_symbolic_helpers(m, "mon", source);   // mon_init and mon_deinit
//
// The generated program is linked with -lwardex. mon_scalar builds the monitor
// on first use (RV_INVALID_MON while that fails, tried again at each call),
// answers RV_INVALID_ARG for a constraint the tool cannot read, and
// otherwise the tool's verdict (RV_UNKNOWN to RV_ERROR). With -x a variable
// whose mask is 0 is left out of the constraint (not observed); -S observes
// every variable. mon_deinit shuts the embedded tool down; a later call
// builds it again.
//
// The constraint text lives in buffers whose sizes are computed here, at
// generation time, from an upper bound of every observable's term (its
// model-language name, the longest constant name, the digits of any int).
#pragma once

#include <cstdio>

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct traverse_sym_t;

// The header's declarations of the library and of N_init and N_deinit, and
// the body of the scalar function after its variable bindings (the caller
// closes the function). constants: the model's symbolic constants as the
// scalar interface numbered them, whose names the source's constant_table
// holds. A word observable gets an "#error" line: the source does not
// compile.
// With infinite_state (-x) the header also declares the SMT monitor's
// functions and the body steps the SMT monitor on the constraint as an
// expression; integer observables are equations with their value.
void RV_generate_symbolic_interface(RV_monitor_ptr monitor, const char* name, FILE* source,
                                    FILE* header, const traverse_sym_t* constants,
                                    bool infinite_state);

// N_init and N_deinit into the source: the embedded tool's start-up, the
// model read from the file the tool read it from, the property and its
// monitor; and the shut-down.
// With infinite_state the source holds the tool's flattened model as text
// (read from memory, no file), the model is built by the SMT package and the
// monitor is the SMT monitor with the monitor's maximum depth (max_k) and
// budget. A flattened model that cannot be written is reported on the error
// stream and gives 1 (the source is left incomplete); else 0.
int RV_generate_symbolic_helpers(RV_monitor_ptr monitor, const char* name, FILE* source,
                                 bool infinite_state);
