// The shared flag parser of the BMC commands and the loopback of a command.
#include "tessel/shell/bmc/bmcCmdOptions.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/bmc/bmcCmdModel.h"
#include "tessel/shell/prop/propCmd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads and checks a loopback text against bound k.
Bmc_CmdOutcome read_loop(TesselEnv_ptr env, const char* text, int k, int* out) {
  // The helpers report success as 5; any other outcome ends the read with a message, and *out
  // keeps its old value.
  int outcome = 0;
  const int l = Bmc_Utils_ConvertLoopFromString(text, &outcome);
  if (outcome != 5) {
    ErrorMgr_error_invalid_number(TesselEnv_errors(env), text);
    return BMC_CMD_FAILURE;
  }
  // A relative loopback has to be made absolute against k before the pair can be checked. Only the
  // check sees the absolute value: the message and *out carry l as it was converted from the text.
  if (Bmc_Utils_Check_k_l(k, Bmc_Utils_RelLoop2AbsLoop(l, k)) != 5) {
    ErrorMgr_error_bmc_invalid_k_l(TesselEnv_errors(env), k, l);
    return BMC_CMD_FAILURE;
  }
  *out = l;
  return BMC_CMD_SUCCESS;
}

} // namespace

// Without a text the option's value is converted with no outcome asked for, and k plays no part. A
// given text passes the same checks as -l does in the flag parser.
Bmc_CmdOutcome Bmc_Cmd_compute_rel_loop(TesselEnv_ptr env, int* rel_loop, const char* str_loop,
                                        int k) {
  if (str_loop == nullptr) {
    *rel_loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(TesselEnv_options(env)), nullptr);
    return BMC_CMD_SUCCESS;
  }
  return read_loop(env, str_loop, k, rel_loop);
}

Bmc_CmdOutcome Bmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv,
                                        Prop_Type prop_type, Prop_ptr* res_prop, int* res_k,
                                        int* res_l, char** res_a, char** res_s, char** res_o,
                                        bool* res_e, int* res_step_k) {
  return Bmc_cmd_options_handling_switches(env, argc, argv, prop_type, res_prop, res_k, res_l,
                                           res_a, res_s, res_o, res_e, res_step_k, {});
}

// Works in two stages: the loop over the flags collects values and rejects misuse, then come the
// checks that need the whole command line, and the property, bound, switches and texts are handed
// over last. A null place both keeps its letter out of the accepted set and marks an out that must
// not be written.
Bmc_CmdOutcome Bmc_cmd_options_handling_switches(TesselEnv_ptr env, int argc, char** argv,
                                                 Prop_Type prop_type, Prop_ptr* res_prop,
                                                 int* res_k, int* res_l, char** res_a, char** res_s,
                                                 char** res_o, bool* res_e, int* res_step_k,
                                                 std::initializer_list<Bmc_CmdSwitch> switches) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // A colon marks a letter that takes an argument. With places for the property, bound, loopback
  // and file name only, the set becomes "hn:p:P:k:l:o:".
  std::string letters = "h";
  if (res_prop != nullptr) {
    letters += "n:p:P:";
    *res_prop = nullptr;
  }
  if (res_k != nullptr) letters += "k:";
  if (res_l != nullptr) letters += "l:";
  if (res_a != nullptr) {
    letters += "a:";
    *res_a = nullptr;
  }
  if (res_s != nullptr) {
    letters += "s:";
    *res_s = nullptr;
  }
  if (res_o != nullptr) {
    letters += "o:";
    *res_o = nullptr;
  }
  if (res_e != nullptr) {
    letters += "e";
    *res_e = false;
  }
  if (res_step_k != nullptr) letters += "K:";
  // A switch must not reuse one of the letters handled by name below: that case would take the
  // flag and the switch's out would never be set.
  for (const Bmc_CmdSwitch& sw : switches)
    if (sw.out != nullptr) letters += sw.letter;

  // The text outs are handed over only on success.
  struct Texts {
    char *a = nullptr, *s = nullptr, *o = nullptr;
    // Frees the copies on each early return. After a successful hand-over the swapped members hold
    // the null stored in the outs above, and free ignores null.
    ~Texts() {
      std::free(a);
      std::free(s);
      std::free(o);
    }
  } texts;
  // Both point into argv and are not owned, so they are never freed here.
  const char* formula = nullptr;
  const char* loop_text = nullptr;
  bool k_given = false, e_given = false, step_given = false;
  std::vector<std::pair<bool*, bool>> switched; // stored on success only
  // Starts from the caller's default, so that -l without -k is still checked against the bound
  // that will be used.
  int k = res_k != nullptr ? *res_k : 0;
  Prop_ptr prop = nullptr;
  // Makes -n, -P and -p exclude each other and themselves: "-n 0 -p ..." fails at the second flag.
  auto already_chosen = [&] {
    if (prop == nullptr && formula == nullptr) return false;
    ErrorMgr_error_property_already_specified(errors);
    return true;
  };

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, letters.c_str())) != -1) {
    switch (c) {
    case 'h':
      return BMC_CMD_USAGE;
    case 'n': {
      if (already_chosen()) return BMC_CMD_FAILURE;
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return BMC_CMD_FAILURE;
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      if (Prop_check_type(prop, prop_type) != 0) return BMC_CMD_FAILURE;
      break;
    }
    case 'P': {
      if (already_chosen()) return BMC_CMD_FAILURE;
      const int index = PropShell_get_prop_index_from_name(dba, st.optarg);
      if (index == -1) return BMC_CMD_FAILURE;
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      if (Prop_check_type(prop, prop_type) != 0) return BMC_CMD_FAILURE;
      break;
    }
    case 'p':
      if (already_chosen()) return BMC_CMD_FAILURE;
      // Only remembered here; it is parsed and added to the database after the other flags have
      // been accepted.
      formula = st.optarg;
      break;
    case 'k':
      if (k_given) {
        StreamMgr_print_error(streams, "Option -k cannot be specified more than once.\n");
        return BMC_CMD_FAILURE;
      }
      // Zero is a valid bound, so "-k 0" passes and "-k -1" is refused; the step size of -K must
      // be at least 1.
      if (util_str2int(st.optarg, &k) != 0 || k < 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return BMC_CMD_FAILURE;
      }
      k_given = true;
      break;
    case 'l':
      if (loop_text != nullptr) {
        StreamMgr_print_error(streams, "Option -l cannot be specified more than once.\n");
        return BMC_CMD_FAILURE;
      }
      loop_text = st.optarg;
      break;
    case 'a':
      if (texts.a != nullptr) {
        StreamMgr_print_error(streams, "Algorithm can be specified only once.\n\n");
        return BMC_CMD_FAILURE;
      }
      texts.a = strdup(st.optarg);
      break;
    case 's':
      if (texts.s != nullptr) {
        StreamMgr_print_error(streams, "Closure strategy can be specified only once.\n\n");
        return BMC_CMD_FAILURE;
      }
      texts.s = strdup(st.optarg);
      break;
    case 'o':
      // Unlike -a and -s, a repeated -o is accepted and the last name wins, so the earlier copy is
      // released first.
      std::free(texts.o);
      texts.o = strdup(st.optarg);
      break;
    case 'e':
      if (e_given) {
        StreamMgr_print_error(streams, "Option -e cannot be specified more than once.\n");
        return BMC_CMD_FAILURE;
      }
      e_given = true;
      break;
    case 'K': {
      if (step_given) {
        StreamMgr_print_error(streams, "Option -K cannot be specified more than once.\n");
        return BMC_CMD_FAILURE;
      }
      int step = 0;
      if (util_str2int(st.optarg, &step) != 0 || step <= 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return BMC_CMD_FAILURE;
      }
      *res_step_k = step;
      step_given = true;
      break;
    }
    default: {
      // Letters without a case of their own end up here. One that matches no active switch, such
      // as getopt's answer to an unknown flag, is a failure.
      const Bmc_CmdSwitch* sw = std::find_if(switches.begin(), switches.end(), [c](auto& x) {
        return x.out != nullptr && x.letter == c;
      });
      if (sw == switches.end()) return BMC_CMD_FAILURE;
      switched.emplace_back(sw->out, sw->value);
      break;
    }
    }
  }
  if (st.optind < argc) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return BMC_CMD_FAILURE;
  }
  // Done after the loop so that the order of flags does not matter: "-l 3 -k 5" and "-k 5 -l 3"
  // both check 3 against 5.
  if (loop_text != nullptr && read_loop(env, loop_text, k, res_l) != BMC_CMD_SUCCESS)
    return BMC_CMD_FAILURE;
  // Adding the formula changes the property database, so it comes last: a bad flag or loopback has
  // already returned and leaves no new property behind.
  if (formula != nullptr) {
    if (Bmc_Cmd_model_ready(env, StreamMgr_get_error_stream(streams), false) != 0)
      return BMC_CMD_FAILURE;
    const int index =
        PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula, prop_type, Nil);
    if (index == -1) return BMC_CMD_FAILURE;
    prop = PropDbAccessor_get_prop_at_index(dba, index);
  }
  // Stays null when no property flag was given, which leaves the choice of properties to the
  // caller.
  if (res_prop != nullptr) *res_prop = prop;
  for (auto& [out, value] : switched)
    *out = value;
  if (res_k != nullptr) *res_k = k;
  if (res_e != nullptr) *res_e = e_given;
  if (res_a != nullptr) std::swap(*res_a, texts.a);
  if (res_s != nullptr) std::swap(*res_s, texts.s);
  if (res_o != nullptr) std::swap(*res_o, texts.o);
  return BMC_CMD_SUCCESS;
}
