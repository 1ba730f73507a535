// qrx_check_fair: reads the skeleton half-width (-K), the reachability bound
// (-k) and the reachability algorithm (-a), then runs FAIR; the verdict is
// printed by the engine, the command fails only when an engine failed.
#include "caldra/shell/bmc/qrxFairCmd.h"

#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/qrxFair.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <string>
#include <strings.h>

// Has its own option loop instead of the shared parser, since it takes no property. Options are
// checked completely before the model is looked at, and the engine's numeric result is reduced to
// success or failure at the end.
int Qrx_CommandFair(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // These defaults apply when an option is absent: bound 10, half-width 1, interpolation. They are
  // fixed here and not read from the option variables.
  int k = 10, K = 1, algorithm = QRX_FAIR_INTERPOLANTS;
  bool have_k = false, have_K = false, have_a = false, have_f = false, have_o = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "huk:K:a:f:o:")) != -1) {
    switch (c) {
    case 'h':
      StreamMgr_print_output(streams, "\nusage: qrx_check_fair [-h [-K K | -k k]\n  -h \t\tPrints "
                                      "the command usage.\n  -k max_length\tUpper bound for the "
                                      "search.\n  -K K.\n");
      return 1;
    case 'u':
      break;
    case 'k':
    case 'K': {
      // k and K are separate settings with separate flags, so "-k 5 -K 2" is valid while "-k 5 -k
      // 6" is refused.
      bool* seen = c == 'k' ? &have_k : &have_K;
      if (*seen) {
        StreamMgr_print_error(streams, "Option -%c cannot be specified more than once.\n", c);
        return 1;
      }
      int v = 0;
      // Zero is accepted for both, unlike the step size -K of qrx_check_invar_bmc. The value goes
      // through v, so k and K change only after a successful read.
      if (util_str2int(st.optarg, &v) != 0 || v < 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return 1;
      }
      *seen = true;
      (c == 'k' ? k : K) = v;
      break;
    }
    case 'a':
      if (have_a) {
        StreamMgr_print_error(streams, "Algorithm can be specified only once.\n\n");
        return 1;
      }
      have_a = true;
      // Names are compared without regard to case, so "Forward" works as well.
      if (strcasecmp(st.optarg, "interpolants") == 0) {
        algorithm = QRX_FAIR_INTERPOLANTS;
      } else if (strcasecmp(st.optarg, "forward") == 0) {
        algorithm = QRX_FAIR_FORWARD;
      } else {
        StreamMgr_print_error(streams,
                              "'%s' is an invalid algorithm name.\nValid names are "
                              "'interpolants' and 'forward'.\n",
                              st.optarg);
        return 1;
      }
      break;
    case 'f':
      if (have_f) {
        StreamMgr_print_error(streams, "Dump format can be specified only once.\n\n");
        return 1;
      }
      have_f = true;
      qrx_bmc_string_to_dump_format(env, st.optarg);
      break;
    case 'o':
      if (have_o) {
        StreamMgr_print_error(streams, "Output file name can be specified only once.\n\n");
        return 1;
      }
      have_o = true;
      break;
    default:
      return 1;
    }
  }
  // A leftover word that is not an option stops the command before any engine work.
  if (st.optind < argc) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return 1;
  }
  // Must come before the FSM is fetched from the environment below, because the engine needs a
  // built model.
  if (Quorix_check_if_model_was_built(env, StreamMgr_get_error_stream(streams)) != 0) return 1;
  SexpFsm_ptr fsm = static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
  // Mind the argument order: the half-width K goes before the bound k, and as both are int the
  // compiler would not notice a swap.
  const int r = QrxFair_GenSolve(env, fsm, Qrx_get_qrx_encoding(env), K, k, algorithm);
  // Only -1 counts as failure. Any other engine result, whatever the verdict, ends the command
  // with 0.
  return r == -1 ? 1 : 0;
}

void qrx_fair_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "qrx_check_fair", Qrx_CommandFair, 0, false);
}
