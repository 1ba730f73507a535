// The bounded-model-checking commands (bmc_setup, the invariant commands,
// and beside them the LTL and simulation ones): registration, removal, and
// the flag parser most of them share.
//
//   Prop_ptr prop = nullptr;
//   int k = get_bmc_pb_length(opts);
//   switch (Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop, &k, nullptr, ...)) {
//   case BMC_CMD_OPT_USAGE: return usage();
//   case BMC_CMD_OPT_FAILURE: return 1;
//   }
#pragma once

#include "tessel/core/prob/prop/Prop.h"

#include <optional>
#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Bmc_AddCmd(TesselEnv_ptr env);
void Bmc_Cmd_quit(TesselEnv_ptr env);

// Outcomes of the shared parser.
enum { BMC_CMD_OPT_FAILURE = 0, BMC_CMD_OPT_USAGE = 4, BMC_CMD_OPT_SUCCESS = 5 };

// Parses the flags of a BMC command: each out place that is given enables
// its flag ("-n"/"-p"/"-P" property, "-k" bound, "-l" loopback, "-a"
// algorithm, "-s" closure strategy, "-o" file name, "-e" extra step, "-K"
// step size). Bound and loopback keep the caller's defaults unless a valid
// value is given; the loopback is checked against the final bound. Messages
// are printed for every failure; texts stay unset when not given.
int Bmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv, Prop_Type prop_type,
                             Prop_ptr* res_prop, int* res_k, int* res_l,
                             std::optional<std::string>* res_a, std::optional<std::string>* res_s,
                             std::optional<std::string>* res_o, bool* res_e, int* res_step);
// The loopback of a command's "-l" text (the option bmc_loopback when
// none), checked against k; BMC_CMD_OPT_SUCCESS or BMC_CMD_OPT_FAILURE after
// a message. Relative values are stored as given.
int Bmc_Cmd_compute_rel_loop(TesselEnv_ptr env, int* rel_loop, const char* str_loop, int k);
