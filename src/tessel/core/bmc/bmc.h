// The bounded-model-checking package: its options (registered once per
// options registry, each change checked), its lazy start, the master
// machine over Boolean expressions built by the set-up, and the check every
// BMC command makes before it works on the model.
//
//   Bmc_init_opt(env);                 // during start-up; a second call does nothing
//   Bmc_Pkg_bmc_setup(env, false);     // what bmc_setup runs: init, machine, executors
//   if (Bmc_check_if_model_was_built(env, errstream, false) != 0) return 1;
//   int k = get_bmc_pb_length(OptsHandler_get_instance(env));
//   Bmc_Quit(env);                     // at shut-down and reset
#pragma once

#include <cstdio>

class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The environment entries of the current simulation trace: a flag that one
// exists, the trace, and its trace-manager index plus 2.
#define ENV_BMC_SIM_HAS_TRACE "ebmcht"
#define ENV_BMC_SIM_TRACE "ebmcsimtr"
#define ENV_BMC_SIM_TRACE_INDEX "ebmcsimtridx"

// Registers bmc_mode, the dump templates, bmc_length, bmc_loopback, the
// invariant algorithms and the tableau switches, guarded by the private
// option "__bmc_opt_initialized__". bmc_length and bmc_loopback are checked
// against each other, the algorithm options against their names.
void Bmc_init_opt(TesselEnv_ptr env);
// Starts the package once: the BE encoder over the default layer class, an
// empty loop-condition vector, no current simulation trace.
void Bmc_Init(TesselEnv_ptr env);
// Destroys the master machine and what the package keeps for the model;
// the package can be started again.
void Bmc_Quit(TesselEnv_ptr env);
// Builds (or rebuilds) the master machine "+8_be_fsm" from the Boolean
// machine, committing the inlining layers to the BE encoder first.
void Bmc_Pkg_build_master_be_fsm(TesselEnv_ptr env);
// Sets BMC up: starts the package and, unless the cone of influence delays
// it (not forced), builds the master machine and registers the "sat" and
// "sat_r" trace executors. Returns 0.
void Bmc_Pkg_bmc_setup(TesselEnv_ptr env, bool forced);
// 0 when BMC commands may work on the model, else 1 with the reason written
// to err when given. forced: the caller needs the master machine itself.
int Bmc_check_if_model_was_built(TesselEnv_ptr env, FILE* err, bool forced);

bool set_bmc_mode(OptsHandler_ptr opts);
bool unset_bmc_mode(OptsHandler_ptr opts);
bool opt_bmc_mode(OptsHandler_ptr opts);
const char* get_bmc_dimacs_filename(OptsHandler_ptr opts);
bool set_bmc_dimacs_filename(OptsHandler_ptr opts, const char* name);
const char* get_bmc_invar_dimacs_filename(OptsHandler_ptr opts);
bool set_bmc_invar_dimacs_filename(OptsHandler_ptr opts, const char* name);
// The bound; -9999 never (the check refuses texts that are not numbers).
int get_bmc_pb_length(OptsHandler_ptr opts);
bool set_bmc_pb_length(OptsHandler_ptr opts, int k);
// The loopback as typed ("X", "*" or a number, relative when negative).
const char* get_bmc_pb_loop(OptsHandler_ptr opts);
bool set_bmc_pb_loop(OptsHandler_ptr opts, const char* loop);
// The algorithm names in lower case, whatever the case they were given in.
const char* get_bmc_invar_alg(OptsHandler_ptr opts);
bool set_bmc_invar_alg(OptsHandler_ptr opts, const char* alg);
const char* get_bmc_inc_invar_alg(OptsHandler_ptr opts);
bool set_bmc_inc_invar_alg(OptsHandler_ptr opts, const char* alg);
bool set_bmc_optimized_tableau(OptsHandler_ptr opts);
bool unset_bmc_optimized_tableau(OptsHandler_ptr opts);
bool opt_bmc_optimized_tableau(OptsHandler_ptr opts);
bool set_bmc_force_pltl_tableau(OptsHandler_ptr opts);
bool unset_bmc_force_pltl_tableau(OptsHandler_ptr opts);
bool opt_bmc_force_pltl_tableau(OptsHandler_ptr opts);
bool set_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
bool unset_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
bool opt_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
bool set_bmc_sbmc_il_opt(OptsHandler_ptr opts);
bool unset_bmc_sbmc_il_opt(OptsHandler_ptr opts);
bool opt_bmc_sbmc_il_opt(OptsHandler_ptr opts);
bool set_bmc_sbmc_cache(OptsHandler_ptr opts);
bool unset_bmc_sbmc_cache(OptsHandler_ptr opts);
bool opt_bmc_sbmc_cache(OptsHandler_ptr opts);
