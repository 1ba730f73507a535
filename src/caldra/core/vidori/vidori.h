// The hybrid-analysis package: the options of the K-zeno and Zeno checks,
// the package's start and stop, and the parsing and validation of the name
// of a time variable. The checks themselves are in vidoriCheckZeno.h
// (K-zeno LTL checks, Zeno states), vidoriPatterns.h (timed specification
// patterns) and vidoriCheckDivergence.h (clock divergence).
//
//   VidoriZenoOpts opts;
//   VidoriZenoOpts_init(&opts, env);
//   node_ptr name = VidoriCmd_parse_time_var(env, "time");        // null: reported
//   node_ptr tv = Compile_FlattenSexp(st, name, Nil);
//   if (!vidori_check_time_var(env, st, tv)) return 1;            // reported
//   opts.time_var = tv;
//   opts.compute_cex = true;
//   vidori_check_ltl_property_kzeno(env, prop, nullptr, opts);
//
// The record is a plain value passed by value; the nodes it holds belong to
// the node manager.
#pragma once

#include "tessel/core/node/node.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// What the engine's set-up is told about time: the time variable, the
// K-zeno factor and bound (shown only: each check makes its own), BMC in
// lock step with k-liveness and the bound of k-liveness.
struct VidoriZenoCallbackParam {
  node_ptr time_var = Nil;          // the time variable, a flattened state variable
  node_ptr k_zeno_factor_var = Nil; // shown by VidoriZenoOpts_print only
  node_ptr kzeno_bound = Nil;       // shown by VidoriZenoOpts_print only
  bool bmc_lockstep = false;        // "live.klive_use_bmc"
  int k_zeno_max_k = -1;            // "live.klive_max_k" when >= 0, else the default below
};

// The bound of k-liveness of the K-zeno, Zeno and pattern checks when the
// options name none: a check that reaches it answers unknown ("Maximum
// bound reached") instead of searching on without end.
constexpr int VIDORI_DEFAULT_KLIVE_MAX_K = 10;

// The options of the K-zeno and Zeno checks. The callback parameters are its
// embedded base, so that opts.time_var names the time variable.
struct VidoriZenoOpts : VidoriZenoCallbackParam {
  bool compute_cex = false; // ask the engine for counterexample traces
  int verbosity = 0;        // verbosity of the IC3 engine
  int bmc_max_k = -1;       // "bmc.max_k" when positive; frames of the Zeno reachability
  bool use_bmc = false;     // engine mode 4 (BMC) instead of 1 (IC3 with abstraction)
};

// No state: at verbose level above 0 they log their start and stop (reset
// logs both, the stop first).
void Vidori_init(TesselEnv_ptr env);
void Vidori_quit(TesselEnv_ptr env);
void Vidori_reset(TesselEnv_ptr env);

// The defaults above.
void VidoriZenoOpts_init(VidoriZenoOpts* opts, TesselEnv_ptr env);
// Every field, one a line, the nodes with the wff printer (NULL for none).
void VidoriZenoOpts_print(FILE* file, TesselEnv_ptr env, const VidoriZenoOpts* opts);

// True iff var is declared and is a state variable; otherwise "Error: time
// variable %N is not declared." or "... is not a state variable." on the
// error stream and false.
bool vidori_check_time_var(TesselEnv_ptr env, SymbTable_ptr st, node_ptr var);
// The identifier the text names, not flattened; null after "Error parsing
// the time variable name %s" on the error stream.
node_ptr VidoriCmd_parse_time_var(TesselEnv_ptr env, const char* text);
