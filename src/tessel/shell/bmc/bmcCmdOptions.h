// The flags that the BMC commands share: the property (-n index, -P name,
// -p formula), the bound (-k), the loopback (-l), the algorithm (-a), the
// closure strategy (-s), the file name (-o), the extra step (-e) and the
// step size (-K), parsed and checked in one place.
//
//   Prop_ptr prop = nullptr;
//   int k = get_bmc_pb_length(opts), l = <bmc_loopback converted>;
//   char* fname = nullptr;
//   switch (Bmc_cmd_options_handling(env, argc, argv, Prop_Ltl, &prop, &k, &l, nullptr,
//                                    nullptr, &fname, nullptr, nullptr)) {
//   case BMC_CMD_USAGE: ...; case BMC_CMD_FAILURE: ...; case BMC_CMD_SUCCESS: ...
//   }
//   std::free(fname);
//
// A flag is accepted only when its place is given; the bound and loopback
// places keep the caller's defaults unless a valid value is given. Text outs
// are malloc'ed copies the caller frees.
#pragma once

#include "tessel/core/prob/prop/Prop.h"

#include <initializer_list>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

enum Bmc_CmdOutcome {
  BMC_CMD_FAILURE = 0, // a message has been printed
  BMC_CMD_USAGE = 4,   // -h
  BMC_CMD_SUCCESS = 5,
};

Bmc_CmdOutcome Bmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv,
                                        Prop_Type prop_type, Prop_ptr* res_prop, int* res_k,
                                        int* res_l, char** res_a, char** res_s, char** res_o,
                                        bool* res_e, int* res_step_k);

// A flag without argument that stores `value` in `out` when given (and the
// parse succeeds); a null out leaves the letter out.
struct Bmc_CmdSwitch {
  char letter;
  bool* out;
  bool value;
};
// The same parse, with the switches' letters accepted after the others.
Bmc_CmdOutcome Bmc_cmd_options_handling_switches(TesselEnv_ptr env, int argc, char** argv,
                                                 Prop_Type prop_type, Prop_ptr* res_prop,
                                                 int* res_k, int* res_l, char** res_a, char** res_s,
                                                 char** res_o, bool* res_e, int* res_step_k,
                                                 std::initializer_list<Bmc_CmdSwitch> switches);

// The loopback of a command: the converted bmc_loopback without a text;
// otherwise the text read and checked against bound k (stored as typed,
// relative values staying relative). Nothing is stored on failure.
Bmc_CmdOutcome Bmc_Cmd_compute_rel_loop(TesselEnv_ptr env, int* rel_loop, const char* str_loop,
                                        int k);
