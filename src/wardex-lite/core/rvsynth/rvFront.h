// What the monitor commands (wardex-lite/shell/rvsynth/rvCmd.h) and the
// command that writes monitors as code (codegenCmd.h) share: usages that
// show the infinite-state flags outside light mode, the choice of a
// property by -n, -P or -p, and observations written as text.
//
//   RV_Selection sel;
//   if (!RV_select(sel, 'n', "0")) return RV_print_usage(env, usage);
//   const int index = RV_selected_index(env, sel); // -1: none, -2: refused
#pragma once

#include "tessel/core/dd/ddOps.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Whether only the light layer runs (true until the full layer starts); it
// decides whether the usages show the infinite-state flags.
bool Wardex_lite_mode();
void Wardex_lite_set_mode(bool lite);

// A usage: its first line holds "%s", filled with the infinite-state flags
// outside light mode; lines marked full are shown only then.
struct RV_UsageLine {
  const char* text;
  bool full = false;
};

struct RV_Usage {
  const char* first;
  const char* flags; // what fills "%s" outside light mode
  std::vector<RV_UsageLine> lines;
};

// Prints the usage on the error stream; 1.
int RV_print_usage(TesselEnv_ptr env, const RV_Usage& usage);

// What -n, -P and -p chose. The -n text is read once the command knows the
// model is there, so that a command given before it says so.
struct RV_Selection {
  const char* number = nullptr;
  const char* name = nullptr;
  const char* formula = nullptr;
  int given = 0;
};

// Records one selector; false when one was given already (misuse).
bool RV_select(RV_Selection& sel, char flag, const char* arg);

// The index chosen by -n or -P: -1 when none was given, -2 after an error
// message.
int RV_selected_index(TesselEnv_ptr env, const RV_Selection& sel);

// An observation or observable cube written as text, as a BDD over the
// model's variables (inputs allowed, next() not); null after a message.
bdd_ptr RV_constraint_bdd(TesselEnv_ptr env, const char* text);
