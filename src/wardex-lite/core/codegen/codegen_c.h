// The C target of generated monitors: a header and a source that run the
// monitor automaton without the tool. The source holds the reset table and
// the transitions in one of two forms, chosen when it is written: when the
// packed observation is one word of few values, a step table indexed by
// observation and location (one lookup per step); otherwise one transition
// table per location, sorted by packed observation, and a step function
// that finds the current observation by a binary search without branches
// on the keys. The header declares the verdict and reset types and the
// entry points, each prefixed with the monitor's name N:
//
//   N(state, reset, &loc)              one integer holds every variable
//   N_ex(states, width, reset, &loc)   the packed state vector
//   N_scalar(&input, masks, reset, &loc)  the model's variables by name
//   N_ffi(input0, ..., reset, loc)     for foreign-function bindings: the new
//                                      location and the verdict in one int,
//                                      (location << 3) | verdict
//
//   RV_CodegenOptions o;
//   o.directory = ".";
//   o.name = "mon";
//   o.vars_cube = cube;
//   RV_generate_c_code(monitor, o);   // mon.c and mon.h
//
// The caller keeps the location; its first call asks for a hard reset.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "wardex-lite/core/codegen/codegen_options.h"

#include <cstddef>
#include <cstdio>

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;
struct traverse_sym_t;

// The most cells a step table may have (locations times the values of the
// packed observation, 2^nbits or 3^nbits): at most 192 KiB of tables (the
// next locations and the verdicts) and under a megabyte of source. Larger
// monitors, and observations of more than one word, get the sorted tables.
constexpr std::size_t RV_CODEGEN_STEP_TABLE_MAX_CELLS = std::size_t{1} << 16;

// The packed FFI result: bits 0-2 the verdict (RV_value 0 to 6), the rest the
// location.
constexpr int RV_FFI_VERDICT_BITS = 3;

// How the C code is written beside the request: the front (the typed
// scalar front, or the FFI front the Python module and foreign callers use),
// where the model's constants and the number of packed input words of the
// written code are handed back (null: nowhere), and the most cells of the
// step table (0: sorted tables always).
struct RV_CCodeForm {
  bool scalar = true;
  traverse_sym_t** constants_out = nullptr;
  std::size_t* input_words_out = nullptr;
  std::size_t step_table_max = RV_CODEGEN_STEP_TABLE_MAX_CELLS;
};

// The refusal of partial observations (-p) where the inputs cannot say
// which variables are unobserved: the symbolic monitor's constraint text
// and the -w wrapper's inputs.
constexpr const char* RV_PARTIAL_FRONT_REFUSAL =
    "Error: -p (partial observability) is not supported by the symbolic monitor (-S) or the "
    "booleanizer wrapper (-w).\n";

// Writes <directory>/<name>.h and <directory>/<name>.c (directory null: the
// working directory). The level and hard_reset are handed to the synthesis;
// partial packs observations in base 3; the variables cube (null: the
// monitor's observable cube) is what the state vector of N and N_ex holds.
// The form's scalar writes the typed front N_scalar, otherwise the FFI
// front. symbolic writes, instead of tables, the scalar front over the
// tool's own monitor, embedded through libwardex (symbolic-monitor.h); the
// level, the cube and hard_reset are then not read.
// 0, or 1 after a message on the error stream, before any file is written
// when the request cannot be served: the monitor has no observable
// variable, the cube lacks one of them (tables only), partial observations
// with the scalar front (which packs full observations), an infinite-state
// monitor, or a failed synthesis. A file that cannot be opened is reported
// too.
int RV_generate_c_code(RV_monitor_ptr monitor, const RV_CodegenOptions& options,
                       const RV_CCodeForm& form = {});

// The FFI entry point N_ffi over input_words packed input words: its
// declaration into the header, its definition into the source.
void RV_generate_ffi_interface(RV_monitor_ptr monitor, const char* name, FILE* source, FILE* header,
                               size_t input_words);

// Whether tables can be written for the monitor over the variables cube
// (null: the observable cube) in base 3 (partial) or 2: false after the
// reason on the error stream (no observable variable, a cube that lacks
// some, too many observable bits for partial observations). Asked before
// any synthesis or file.
bool RV_codegen_tables_possible(RV_monitor_ptr monitor, bdd_ptr vars_cube, bool partial);
