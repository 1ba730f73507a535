// The decision-diagram commands: dynamic_var_ordering shows, enables,
// disables or forces dynamic variable reordering; set_bdd_parameters applies
// the package parameters given as options "BDD.<label>"; print_bdd_stats
// prints the package's parameters and statistics.
#include "tessel/shell/dd/ddCmd.h"

#include "tessel/core/dd/dd.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

// Three shell commands work on the environment's decision-diagram manager, and the table
// registered by dd_AddCmd ties each handler to its name and texts. Each handler scans its options
// first, with a scanner state of its own, so a usage request is answered even when no manager
// exists. It then gets the manager through manager_or_complain, answers 1 if there is none, and
// otherwise leaves the work to the decision-diagram functions. The handlers keep no state of their
// own between calls.
constexpr Cmd_CommandTexts DYNAMIC_VAR_ORDERING_TEXTS = {
    .help = "Command dynamic_var_ordering: deals with the dynamic variable ordering\n"
            "\n"
            "usage: dynamic_var_ordering [[-d] | [-e method] | [-f method] [-h]]\n"
            "\n"
            "Without options, tells whether dynamic reordering of the BDD variables is\n"
            "enabled and with which method. Otherwise disables it, enables it with a\n"
            "method, or reorders the variables once now with a method. The methods are:\n"
            "same, random, random_pivot, sift, sift_converge, symmetry_sift,\n"
            "symmetry_sift_converge, window2, window3, window4, window2_converge,\n"
            "window3_converge, window4_converge, group_sift, group_sift_converge,\n"
            "annealing, genetic, linear, linear_converge, exact.\n"
            "\n"
            "Command options:\n"
            "    -d\n"
            "\n"
            "        Disables dynamic ordering.\n"
            "\n"
            "    -e method\n"
            "\n"
            "        Enables dynamic ordering with the method (\"same\" keeps the current one).\n"
            "\n"
            "    -f method\n"
            "\n"
            "        Forces a reordering with the method now.\n"
            "\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: dynamic_var_ordering [[-d] | [-e method] | [-f method] [-h]]\n"
             "   -d \t\tDisables dynamic ordering\n"
             "   -e method \tEnables dynamic ordering with method\n"
             "   -f method \tForces dynamic ordering with method\n"
             "   -h \t\tPrints the command usage\n",
};

// The option letters stand in three places: the help, the usage and the scan string "hs" of
// CommandSetBddParameters. A new option has to be added to all of them, or the texts and the
// behaviour drift apart.
constexpr Cmd_CommandTexts SET_BDD_PARAMETERS_TEXTS = {
    .help = "Command set_bdd_parameters: applies the BDD package parameters\n"
            "\n"
            "usage: set_bdd_parameters [-h | -s]\n"
            "\n"
            "Applies to the BDD package every option whose name is \"BDD.\" followed by one\n"
            "of the parameter labels that print_bdd_stats shows, for example\n"
            "    set \"BDD.Garbage collection enabled\" no\n"
            "Unknown labels and values of the wrong form are reported and ignored.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -s\n"
            "\n"
            "        Prints the BDD statistics afterwards.\n",
    .usage = "usage: set_bdd_parameters [-h | -s]\n"
             "   -h  Prints the command usage.\n"
             "   -s  Prints also the bdd statistics.\n",
};

constexpr Cmd_CommandTexts PRINT_BDD_STATS_TEXTS = {
    .help = "Command print_bdd_stats: prints the BDD package statistics\n"
            "\n"
            "usage: print_bdd_stats [-h]\n"
            "\n"
            "Prints the parameters of the BDD package, with the labels that\n"
            "set_bdd_parameters accepts, and its statistics.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: print_bdd_stats [-h]\n"
             "   -h  Prints the command usage.\n",
};

// The environment's manager, or null after saying it is missing.
DDMgr_ptr manager_or_complain(TesselEnv_ptr env) {
  // The result may be null and has to be tested by the caller. The message is printed here, so
  // callers just return 1 without adding their own.
  DDMgr_ptr dd = DDMgr_get_instance(env);
  if (dd == nullptr)
    StreamMgr_print_error(TesselEnv_streams(env), "The DD Manager has not been created yet.\n");
  return dd;
}

// Collects the options into three flags and one method, then acts on at most one flag. With no
// flag set it reports the current state and changes nothing.
int CommandDynamicVarOrdering(TesselEnv_ptr env, int argc, char** argv) {
  // REORDER_NONE stands for "no method given". It is also what the name conversion yields for an
  // unknown name, so it can't be offered as a method itself.
  int method = REORDER_NONE;
  bool disable = false;
  bool enable = false;
  bool force = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "df:e:h")) != -1) {
    switch (c) {
    case 'd':
      disable = true;
      break;
    case 'e':
    case 'f':
      // Both options take a method name and share this path; only the flag set below tells them
      // apart. If one is repeated, as in "-e sift -e random", the last method stands, here random.
      // An unknown name ends the command at once, before the manager is touched.
      method = StringConvertToDynOrderType(st.optarg);
      if (method == REORDER_NONE) {
        StreamMgr_print_error(TesselEnv_streams(env), "unknown method: %s\n", st.optarg);
        return Cmd_CommandUsage(env, DYNAMIC_VAR_ORDERING_TEXTS);
      }
      (c == 'e' ? enable : force) = true;
      break;
    default:
      return Cmd_CommandUsage(env, DYNAMIC_VAR_ORDERING_TEXTS);
    }
  }

  // The manager is fetched after the scan, so wrong options and -h get the usage text whether or
  // not it exists.
  DDMgr_ptr dd = manager_or_complain(env);
  if (dd == nullptr) return 1;
  // The flags are counted as 0 or 1, so "-d -e sift" gives 1 + 1 = 2 and is refused, while "-e
  // sift -e random" sets one flag twice, gives 1 and passes. This matters because the tests below
  // would otherwise run the first match and silently drop the rest.
  if (static_cast<int>(disable) + static_cast<int>(enable) + static_cast<int>(force) > 1) {
    StreamMgr_print_error(TesselEnv_streams(env), "Only one of -d, -f, -e is allowed.\n");
    return 1;
  }
  // Here method is still REORDER_NONE, since -d takes no argument and the count above has ruled
  // out -e and -f.
  if (disable) return Dd_dynamic_var_ordering(env, dd, method, DD_ACTION_DISABLE);
  if (enable) return Dd_dynamic_var_ordering(env, dd, method, DD_ACTION_ENABLE);
  if (force) return Dd_dynamic_var_ordering(env, dd, method, DD_ACTION_FORCE);

  int current = REORDER_NONE;
  // One call gives both answers: the return value says whether reordering is on, and current
  // receives the method, which is read in the enabled branch only.
  if (dd_reordering_status(dd, &current)) {
    StreamMgr_print_output(TesselEnv_streams(env), "Dynamic variable ordering is enabled ");
    StreamMgr_print_output(TesselEnv_streams(env), "with method: \"%s\".\n",
                           DynOrderTypeConvertToString(current));
  } else {
    StreamMgr_print_output(TesselEnv_streams(env), "Dynamic variable ordering is disabled.\n");
  }
  return 0;
}

// Nothing is applied until the whole option list has been scanned, so "-s -h" prints the usage and
// leaves the parameters as they were.
int CommandSetBddParameters(TesselEnv_ptr env, int argc, char** argv) {
  bool show_stats = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hs")) != -1) {
    // The scan string has two letters, so whatever is not 's', be it -h or an unknown option,
    // leads to the usage.
    if (c != 's') return Cmd_CommandUsage(env, SET_BDD_PARAMETERS_TEXTS);
    show_stats = true;
  }
  DDMgr_ptr dd = manager_or_complain(env);
  if (dd == nullptr) return 1;
  return Dd_set_bdd_parameters(env, dd, show_stats);
}

int CommandPrintBddStats(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // A single scan step is enough: the first option found, known or not, already means the usage
  // has to be printed.
  if (Utils_getopt(&st, argc, argv, "h") != -1) return Cmd_CommandUsage(env, PRINT_BDD_STATS_TEXTS);
  DDMgr_ptr dd = manager_or_complain(env);
  if (dd == nullptr) return 1;
  // The statistics go to the environment's output stream, not directly to stdout, so they follow
  // wherever that stream points.
  return dd_print_stats(env, dd, StreamMgr_get_output_stream(TesselEnv_streams(env)));
}

} // namespace

void dd_AddCmd(TesselEnv_ptr env) {
  // The rows have static storage, as do the texts they point to, so pointers to them stay valid
  // after this function returns.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "dynamic_var_ordering",
       .fp = CommandDynamicVarOrdering,
       .texts = &DYNAMIC_VAR_ORDERING_TEXTS},
      {.name = "set_bdd_parameters",
       .fp = CommandSetBddParameters,
       .texts = &SET_BDD_PARAMETERS_TEXTS},
      {.name = "print_bdd_stats", .fp = CommandPrintBddStats, .texts = &PRINT_BDD_STATS_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}
