// The bounded-model-checking package: its options (registered once per
// options registry) and its shut-down.
//
//   Bmc_init_opt(env);          // during start-up; a second call does nothing
//   int k = get_bmc_pb_length(OptsHandler_get_instance(env));
//   Bmc_Quit(env);
#pragma once

class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers bmc_mode, the dump templates, bmc_length, bmc_loopback, the
// invariant algorithms and the tableau switches, guarded by the private
// option "__bmc_opt_initialized__".
void Bmc_init_opt(TesselEnv_ptr env);
// Destroys what the package built for the loaded model (announced at verbose
// level above 0).
void Bmc_Quit(TesselEnv_ptr env);

bool set_bmc_mode(OptsHandler_ptr opts);
bool unset_bmc_mode(OptsHandler_ptr opts);
bool opt_bmc_mode(OptsHandler_ptr opts);
int get_bmc_pb_length(OptsHandler_ptr opts);
bool set_bmc_pb_length(OptsHandler_ptr opts, int k);
const char* get_bmc_pb_loop(OptsHandler_ptr opts);
bool set_bmc_pb_loop(OptsHandler_ptr opts, const char* loop);
