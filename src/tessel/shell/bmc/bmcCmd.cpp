// The bounded-model-checking commands: set-up, and the generation and
// checking of invariants by SAT. The LTL and simulation commands register
// beside these, from the same registration function.
#include "tessel/shell/bmc/bmcCmd.h"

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
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <vector>

namespace {

FILE* errstream(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

constexpr Cmd_CommandTexts BMC_SETUP_TEXTS = {
    .help = "Command bmc_setup: builds the model as Boolean expressions for BMC\n"
            "\n"
            "usage: bmc_setup [-h][-f]\n"
            "\n"
            "Starts the BMC package and builds the machine over Boolean expressions\n"
            "that bounded model checking unrolls; also registers the \"sat\" and\n"
            "\"sat_r\" trace executors. With cone of influence on, the construction\n"
            "is delayed to each property unless forced. The Boolean model must have\n"
            "been built.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -f\n"
            "\n"
            "        Forces the BMC model to be built, also when it was already set up.\n",
    .usage = "usage: bmc_setup [-h][-f]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -f \t\tForces the BMC model to be built.\n",
};

int Bmc_CommandBmcSetup(TesselEnv_ptr env, int argc, char** argv) {
  bool forced = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hf")) != -1) {
    if (c != 'f') return Cmd_CommandUsage(env, BMC_SETUP_TEXTS);
    forced = true;
  }
  if (Compile_check_if_bool_model_was_built(env, errstream(env), forced) != 0) return 1;
  if (!forced && cmp_struct_get_bmc_setup(cmps)) {
    StreamMgr_print_error(TesselEnv_streams(env), "A call to bmc_setup has already been done.\n");
    return 1;
  }
  Bmc_Pkg_bmc_setup(env, forced);
  return 0;
}

// The property of a "-n" or "-P" flag, checked for its type; null after a
// message.
Prop_ptr chosen_property(TesselEnv_ptr env, int index, Prop_Type type) {
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), index);
  return Prop_check_type(prop, type) == 0 ? prop : nullptr;
}

} // namespace

int Bmc_Cmd_compute_rel_loop(TesselEnv_ptr env, int* rel_loop, const char* str_loop, int k) {
  if (str_loop == nullptr) {
    *rel_loop =
        Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(OptsHandler_get_instance(env)), nullptr);
    return BMC_CMD_OPT_SUCCESS;
  }
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  int outcome = 0;
  const int l = Bmc_Utils_ConvertLoopFromString(str_loop, &outcome);
  if (outcome != 5) {
    ErrorMgr_error_invalid_number(errors, str_loop);
    return BMC_CMD_OPT_FAILURE;
  }
  if (Bmc_Utils_Check_k_l(k, Bmc_Utils_RelLoop2AbsLoop(l, k)) != 5) {
    ErrorMgr_error_bmc_invalid_k_l(errors, k, l);
    return BMC_CMD_OPT_FAILURE;
  }
  *rel_loop = l;
  return BMC_CMD_OPT_SUCCESS;
}

int Bmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv, Prop_Type prop_type,
                             Prop_ptr* res_prop, int* res_k, int* res_l,
                             std::optional<std::string>* res_a, std::optional<std::string>* res_s,
                             std::optional<std::string>* res_o, bool* res_e, int* res_step) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  std::string letters = "h";
  if (res_prop != nullptr) {
    letters += "n:p:P:";
    *res_prop = nullptr;
  }
  if (res_k != nullptr) letters += "k:";
  if (res_l != nullptr) letters += "l:";
  if (res_a != nullptr) {
    letters += "a:";
    res_a->reset();
  }
  if (res_s != nullptr) {
    letters += "s:";
    res_s->reset();
  }
  if (res_o != nullptr) {
    letters += "o:";
    res_o->reset();
  }
  if (res_e != nullptr) {
    letters += "e";
    *res_e = false;
  }
  if (res_step != nullptr) letters += "K:";

  std::optional<std::string> formula, loop;
  bool k_given = false, e_given = false, step_given = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, letters.c_str())) != -1) {
    switch (c) {
    case 'h':
      return BMC_CMD_OPT_USAGE;
    case 'n':
    case 'P': {
      if (*res_prop != nullptr || formula) {
        ErrorMgr_error_property_already_specified(errors);
        return BMC_CMD_OPT_FAILURE;
      }
      int index;
      if (c == 'n') {
        index = PropShell_get_prop_index_from_string(dba, st.optarg);
        if (index == -1) return BMC_CMD_OPT_FAILURE;
      } else {
        index = PropDbAccessor_prop_parse_name(dba, st.optarg);
        if (index == -1) {
          StreamMgr_print_error(streams, "No property named \"%s\"\n", st.optarg);
          return BMC_CMD_OPT_FAILURE;
        }
      }
      *res_prop = chosen_property(env, index, prop_type);
      if (*res_prop == nullptr) return BMC_CMD_OPT_FAILURE;
      break;
    }
    case 'p':
      if (*res_prop != nullptr || formula) {
        ErrorMgr_error_property_already_specified(errors);
        return BMC_CMD_OPT_FAILURE;
      }
      formula = st.optarg;
      break;
    case 'k': {
      if (k_given) {
        StreamMgr_print_error(streams, "Option -k cannot be specified more than once.\n");
        return BMC_CMD_OPT_FAILURE;
      }
      int k;
      if (util_str2int(st.optarg, &k) != 0 || k < 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return BMC_CMD_OPT_FAILURE;
      }
      k_given = true;
      *res_k = k;
      break;
    }
    case 'l':
      if (loop) {
        StreamMgr_print_error(streams, "Option -l cannot be specified more than once.\n");
        return BMC_CMD_OPT_FAILURE;
      }
      loop = st.optarg;
      break;
    case 'a':
      if (*res_a) {
        StreamMgr_print_error(streams, "Algorithm can be specified only once.\n\n");
        return BMC_CMD_OPT_FAILURE;
      }
      *res_a = st.optarg;
      break;
    case 's':
      if (*res_s) {
        StreamMgr_print_error(streams, "Closure strategy can be specified only once.\n\n");
        return BMC_CMD_OPT_FAILURE;
      }
      *res_s = st.optarg;
      break;
    case 'o':
      *res_o = st.optarg;
      break;
    case 'e':
      if (e_given) {
        StreamMgr_print_error(streams, "Option -e cannot be specified more than once.\n");
        return BMC_CMD_OPT_FAILURE;
      }
      e_given = true;
      *res_e = true;
      break;
    case 'K': {
      if (step_given) {
        StreamMgr_print_error(streams, "Option -K cannot be specified more than once.\n");
        return BMC_CMD_OPT_FAILURE;
      }
      int step;
      if (util_str2int(st.optarg, &step) != 0 || step <= 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return BMC_CMD_OPT_FAILURE;
      }
      step_given = true;
      *res_step = step;
      break;
    }
    default:
      return BMC_CMD_OPT_FAILURE;
    }
  }
  if (st.optind < argc) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return BMC_CMD_OPT_FAILURE;
  }
  if (loop) {
    int outcome = 0;
    const int l = Bmc_Utils_ConvertLoopFromString(loop->c_str(), &outcome);
    if (outcome != 5) {
      ErrorMgr_error_invalid_number(errors, loop->c_str());
      return BMC_CMD_OPT_FAILURE;
    }
    const int k = res_k != nullptr ? *res_k : get_bmc_pb_length(OptsHandler_get_instance(env));
    if (Bmc_Utils_Check_k_l(k, Bmc_Utils_RelLoop2AbsLoop(l, k)) != 5) {
      ErrorMgr_error_bmc_invalid_k_l(errors, k, l);
      return BMC_CMD_OPT_FAILURE;
    }
    *res_l = l;
  }
  if (formula) {
    if (Bmc_check_if_model_was_built(env, errstream(env), false) != 0) return BMC_CMD_OPT_FAILURE;
    const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env),
                                                        formula->c_str(), prop_type, Nil);
    if (index == -1) return BMC_CMD_OPT_FAILURE;
    *res_prop = PropDbAccessor_get_prop_at_index(dba, index);
  }
  return BMC_CMD_OPT_SUCCESS;
}

void Bmc_AddCmd(TesselEnv_ptr env) {
  static const Cmd_CommandRow commands[] = {
      {.name = "bmc_setup",
       .fp = Bmc_CommandBmcSetup,
       .texts = &BMC_SETUP_TEXTS,
       .reentrant = false},
  };
  Cmd_CommandAddTable(env, commands);
}

void Bmc_Cmd_quit(TesselEnv_ptr env) {
  for (const char* name :
       {"bmc_setup", "bmc_simulate", "bmc_inc_simulate", "bmc_pick_state",
        "bmc_simulate_check_feasible_constraints", "gen_ltlspec_bmc", "gen_ltlspec_bmc_onepb",
        "check_ltlspec_bmc", "check_ltlspec_bmc_onepb", "gen_invar_bmc", "check_invar_bmc",
        "check_pslspec_bmc", "_bmc_test_tableau", "check_ltlspec_bmc_inc", "check_invar_bmc_inc",
        "check_pslspec_bmc_inc"})
    Cmd_CommandRemove(env, name);
}
