// What a request for monitor code says, for every target language: where
// the files go, what they are named, and how the monitor is synthesised and
// observed. generate_monitor fills one from its options and hands it to the
// generator of the target (codegen_targets.h); tests and benchmarks fill
// only the fields they need.
//
//   RV_CodegenOptions o;
//   o.directory = "out";
//   o.name = "mon";
//   o.partial = true;
//   RV_generate_c_code(monitor, o);   // out/mon.c, out/mon.h
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "wardex-lite/core/rvsynth/rvHooks.h"

struct RV_CodegenOptions {
  // The language as the user wrote it, for messages.
  const char* language = "C";
  // Where the files go (null: the working directory) and the name that
  // prefixes every generated identifier; path is the name as given, with
  // its directory (the generators of further languages read it whole).
  const char* directory = nullptr;
  const char* name = "monitor";
  const char* path = "monitor";
  // The module or package of the languages that have them.
  const char* module_name = "rvsynth";
  // The construction level (1 to 4) and the reset the synthesis assumes.
  int level = 3;
  bool hard_reset = false;
  // Observations in base 3: a variable may be unobserved.
  bool partial = false;
  // The variables that state vectors hold (null: the observable cube).
  bdd_ptr vars_cube = nullptr;
  // The symbolic form (the tool's own monitor embedded) instead of tables,
  // and its infinite-state variant.
  bool symbolic = false;
  bool infinite_state = false;
  // Observables written through the booleanizer's wrapper, printed by wrapping.
  bool booleanize = false;
  RV_bool_wrapping_print_fn wrapping = nullptr;
};
