// The commands of SMT bounded model checking (invariants by seven
// algorithms, fair paths, LTL and SERE properties) and the option parser
// they share, registered by the SMT package's command group together with
// the SBMC commands and qrx_check_fair.
//
//   Prop_ptr prop = nullptr; int k = -1; char* file = nullptr; char* fmt = nullptr;
//   bool no_solve = false;
//   switch (qrx_bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop, {.no_solve =
//   &no_solve,
//           .k = &k, .dump_file = &file, .dump_format = &fmt})) { ... }
#pragma once

#include "tessel/core/prob/prop/Prop.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// What the parser answers.
enum {
  QRX_BMC_CMD_FAILURE = 0, // a message has been printed
  QRX_BMC_CMD_USAGE = 4,   // -h
  QRX_BMC_CMD_SUCCESS = 5,
};

// The places the parser may fill; a null place leaves its option out of the
// option string (no_solve, k, dump_file and dump_format are always
// accepted: a null place there only drops the value). The caller sets the
// defaults; text places receive malloc'ed copies the caller frees.
struct QrxBmcCmdSlots {
  bool* one_problem = nullptr;  // -1
  bool* incremental = nullptr;  // -i
  bool* no_solve = nullptr;     // -u
  bool* dump = nullptr;         // -d
  int* max_span = nullptr;      // -t n
  int* k = nullptr;             // -k n
  int* loopback = nullptr;      // -l text, made absolute and checked against the bound
  char** algorithm = nullptr;   // -a name
  char** dump_file = nullptr;   // -o file
  char** dump_format = nullptr; // -f name
  bool* extra = nullptr;        // -e
  int* step = nullptr;          // -K n
  bool* finite = nullptr;       // -F
};

// Parses the words of a command checking properties of the type; the chosen
// property (or null) goes to *prop, a -p formula added to the database.
int qrx_bmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv, Prop_Type type,
                                 Prop_ptr* prop, const QrxBmcCmdSlots& slots);

int Qrx_CommandGenCheckInvarBmc(TesselEnv_ptr env, int argc, char** argv);
int Qrx_CommandGenCheckFP(TesselEnv_ptr env, int argc, char** argv);
int Qrx_CommandGenCheckLtlSpecBmc(TesselEnv_ptr env, int argc, char** argv);
int Qrx_CommandGenCheckSereBmc(TesselEnv_ptr env, int argc, char** argv);

void qrx_bmc_init_cmd(TesselEnv_ptr env);
