// The check_invar command: checks invariants of the property database, one
// chosen by index or name, or one given as text, with BDDs, under a strategy
// and heuristics that override the options for this run only.
#include "tessel/shell/mc/mcInvarCmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs invariant checks with settings that start from the environment's options and are then
// changed by the command-line letters in a local structure. The option loop fills in the values
// and refuses bad words, numbers and clashing selections at once; rules that depend on the
// strategy wait until the loop is done, when the final strategy is known. The property is then
// looked up by index, added from text or left null, and goes to Mc_check_invar together with the
// settings. Registration and removal are separate calls, so that a larger command group can place
// this one where it wants.
constexpr Cmd_CommandTexts CHECK_INVAR_TEXTS = {
    .help = "Command check_invar: performs model checking of invariants\n"
            "\n"
            "usage: check_invar [-h] [-m| -o file] [-s strategy] [-e heuristic] [-t number] [-k "
            "number] [-j heuristic] [-n number | -p \"invar-expr\" | -P \"name\"]\n"
            "\n"
            "Checks that every reachable state of the model satisfies the invariants\n"
            "(INVARSPEC) of the property database, or the one given by -n, -P or -p.\n"
            "A false invariant is reported with a shortest counterexample. The search\n"
            "goes forward from the initial states, backward from the bad states, or\n"
            "both in turns; the \"bdd-bmc\" strategy hands the search over to bounded\n"
            "model checking when a heuristic says so. The reachable states found are\n"
            "kept for later checks. Fairness constraints are ignored.\n"
            "\n"
            "Command options:\n"
            "    -s strategy\n"
            "\n"
            "        forward, backward, forward-backward or bdd-bmc (overrides the\n"
            "        option check_invar_strategy).\n"
            "\n"
            "    -e heuristic\n"
            "\n"
            "        zigzag or smallest: how the mixed strategies choose the direction\n"
            "        of each step (overrides check_invar_forward_backward_heuristic).\n"
            "\n"
            "    -j heuristic\n"
            "\n"
            "        steps or size: when bdd-bmc leaves BDDs (overrides\n"
            "        check_invar_bddbmc_heuristic).\n"
            "\n"
            "    -t number\n"
            "\n"
            "        The threshold of that heuristic (overrides\n"
            "        check_invar_bddbmc_threshold).\n"
            "\n"
            "    -k number\n"
            "\n"
            "        The bound of bounded model checking (overrides bmc_length).\n"
            "\n"
            "    -m\n"
            "\n"
            "        Pipes the output through the program of the PAGER environment\n"
            "        variable, else through more.\n"
            "\n"
            "    -o file\n"
            "\n"
            "        Writes the output to file.\n"
            "\n"
            "    -n number\n"
            "\n"
            "        Checks only the INVARSPEC with the given index.\n"
            "\n"
            "    -p \"invar-expr\"\n"
            "\n"
            "        Checks only the given invariant formula, added to the database.\n"
            "\n"
            "    -P \"name\"\n"
            "\n"
            "        Checks only the INVARSPEC with the given name.\n",
    .usage = "usage: check_invar [-h] [-m| -o file] [-s strategy] [-e heuristic] [-t number] [-k "
             "number] [-j heuristic] [-n number | -p \"invar-expr\" | -P \"name\"]\n"
             "   -h \t\t\tPrints the command usage.\n"
             "   -s \t\t\tForce the analysis strategy (Overrides options). Possible values are "
             "{'forward', 'backward', 'forward-backward', 'bdd-bmc'}\n"
             "   -e \t\t\tForce the heuristic in case of forward-backward strategy (Overrides "
             "options). Possible values are {'zigzag', 'smallest'}\n"
             "   -t \t\t\tWhen using the mixed BDD and BMC approach specify the heuristic "
             "threshold\n"
             "   -k \t\t\tWhen using the mixed BDD and BMC approach specify the BMC max k\n"
             "   -j \t\t\tSpecify the heuristic used to switch from BDD to BMC. Possible values "
             "are {'steps', 'size'}\n"
             "   -m \t\t\tPipes output through the program specified by\n"
             "      \t\t\tthe \"PAGER\" shell variable if defined,\n"
             "      \t\t\telse through the UNIX command \"more\".\n"
             "   -o file\t\tWrites the generated output to \"file\".\n"
             "   -n number\t\tchecks only the INVARSPEC with the given index number.\n"
             "   -p \"invar-expr\"\tchecks only the given invariant formula.\n"
             "   -P \"name\"\t\tchecks only the INVARSPEC with the given name.\n",
};

// The position of the word in the list, or -1 (exact comparison).
int position(const char* word, std::initializer_list<const char*> names) {
  // Counts from 0 in the order written by the caller, so the order of the list is part of the
  // result: "backward" in {"forward", "backward"} gives 1, and "Backward" gives -1.
  int i = 0;
  for (const char* n : names) {
    if (std::strcmp(word, n) == 0) return i;
    ++i;
  }
  return -1;
}

// Reads an integer written with "%d".
bool read_int(const char* text, int* value) {
  // sscanf returns the number of conversions made, so "12" gives 1 and stores 12, while "abc"
  // gives 0 and leaves *value untouched.
  return std::sscanf(text, "%d", value) == 1;
}

int CommandCheckInvar(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  McCheckInvarOpts settings;
  // Has to come before the option loop, which overwrites single fields; whatever the command line
  // does not mention keeps the value set here.
  McCheckInvarOpts_init(&settings, env);
  // The structure is filled in beforehand, so a value in it does not show where it came from.
  // These flags record which letters were really typed, and the compatibility tests after the loop
  // rely on them.
  bool s_given = false, e_given = false, j_given = false, t_given = false, k_given = false;
  bool use_pager = false;
  const char* out_file = nullptr;
  const char* formula = nullptr;
  int index = -1;
  // Whether -n, -P or -p chose a property already.
  auto chosen = [&] { return index != -1 || formula != nullptr; };
  auto once = [&](bool* given, char letter) {
    if (*given) StreamMgr_print_error(streams, "You cannot specify -%c more than once!\n", letter);
    *given = true;
  };

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hbt:k:j:e:s:mo:n:p:P:")) != -1;) {
    switch (c) {
    case 's':
      once(&s_given, 's');
      // The position serves directly as the strategy value, so the order of the words must match
      // the MC_INVAR_ constants: "bdd-bmc" gives 3, which is later compared with MC_INVAR_BDD_BMC.
      // Adding or moving a word means checking those constants.
      settings.strategy =
          position(st.optarg, {"forward", "backward", "forward-backward", "bdd-bmc"});
      if (settings.strategy == -1) {
        StreamMgr_print_error(streams, "Wrong strategy specified; you must choose between "
                                       "{'forward', 'backward', 'forward-backward', "
                                       "'bdd-bmc'}.\n");
        return 1;
      }
      break;
    case 'e':
      once(&e_given, 'e');
      // The position is the stored code here as well: zigzag is 0 and smallest is 1. Whether a
      // heuristic fits the strategy is not asked yet, because -s may still follow.
      settings.fb_heuristic = position(st.optarg, {"zigzag", "smallest"});
      if (settings.fb_heuristic == -1) {
        StreamMgr_print_error(
            streams,
            "Wrong heuristic specified; you must choose between {'zigzag', 'smallest'}.\n");
        return 1;
      }
      break;
    case 'j':
      once(&j_given, 'j');
      // Stored as 0 for steps and 1 for size, on the same footing as the other word lists.
      settings.bddbmc_heuristic = position(st.optarg, {"steps", "size"});
      if (settings.bddbmc_heuristic == -1) {
        StreamMgr_print_error(
            streams, "Wrong heuristic specified; you must choose between {'steps', 'size'}.\n");
        return 1;
      }
      break;
    case 't':
      once(&t_given, 't');
      if (!read_int(st.optarg, &settings.threshold)) {
        StreamMgr_print_error(streams, "You must specify a valid number as threshold\n");
        return 1;
      }
      break;
    case 'k':
      once(&k_given, 'k');
      if (!read_int(st.optarg, &settings.bmc_k)) {
        StreamMgr_print_error(streams, "You must specify a valid integer number as BMC k\n");
        return 1;
      }
      break;
    case 'n':
      // Only one of -n, -P and -p may appear, and only once: "-n 3 -p x" and "-n 3 -n 4" both end
      // in the usage text, because the first letter has already made chosen() true.
      if (chosen()) return Cmd_CommandUsage(env, CHECK_INVAR_TEXTS);
      index = PropShell_get_prop_index_from_string(dba, st.optarg);
      // Ends the command at once. Kept as index, -1 would read as "nothing chosen" and every
      // invariant would be checked.
      if (index == -1) return 1;
      break;
    case 'P':
      if (chosen()) return Cmd_CommandUsage(env, CHECK_INVAR_TEXTS);
      index = PropShell_get_prop_index_from_name(dba, st.optarg);
      if (index == -1) return 1;
      break;
    case 'p':
      if (chosen()) return Cmd_CommandUsage(env, CHECK_INVAR_TEXTS);
      // Only the pointer is kept. The text is parsed and added to the database after all tests
      // have passed, so a refused command line adds no property.
      formula = st.optarg;
      break;
    case 'm':
      // -m and -o exclude each other in either order: this test catches "-o f -m", and the one
      // under 'o' catches "-m -o f".
      if (out_file != nullptr) return Cmd_CommandUsage(env, CHECK_INVAR_TEXTS);
      use_pager = true;
      break;
    case 'o':
      if (use_pager) return Cmd_CommandUsage(env, CHECK_INVAR_TEXTS);
      out_file = st.optarg;
      // Printed while the options are still being read, before the redirection exists, so the line
      // goes to the current output and not into the named file.
      StreamMgr_print_output(streams, "Output to file: %s\n", out_file);
      break;
    default: // -h, -b and unknown options
      return Cmd_CommandUsage(env, CHECK_INVAR_TEXTS);
    }
  }
  // Words left over after the options are refused, since the command takes no plain arguments.
  if (argc != st.optind) return Cmd_CommandUsage(env, CHECK_INVAR_TEXTS);

  FILE* err = StreamMgr_get_error_stream(streams);
  if (Compile_check_if_model_was_built(env, err, false) != 0) return 1;
  // Looks at the final strategy, so it also applies when bdd-bmc comes from the options and not
  // from -s.
  if (settings.strategy == MC_INVAR_BDD_BMC && !cmp_struct_get_bmc_setup(Compile_phases(env))) {
    // The message is put together from two prints. The second one closes the quotation opened here
    // and picks the form of bmc_setup, with -f when cone of influence is on.
    StreamMgr_print_error(streams, "Bmc must be setup before. Use the command \"");
    StreamMgr_print_error(streams, opt_cone_of_influence(OptsHandler_get_instance(env))
                                       ? "bmc_setup -f\" as Cone Of Influence is enabled.\n"
                                       : "bmc_setup\".\n");
    return 1;
  }
  // These are the strategies that choose a direction at each step, so they are the ones for which
  // -e has a meaning. A strategy taken from the options counts as much as one given with -s.
  const bool mixed =
      settings.strategy == MC_INVAR_FORWARD_BACKWARD || settings.strategy == MC_INVAR_BDD_BMC;
  if (e_given && !mixed) {
    StreamMgr_print_error(
        streams, "Unable to use an heuristic without forward-backward or bdd-bmc strategy.\n");
    return 1;
  }
  // Only an explicit -s makes the bdd-bmc letters an error. With "-s forward -t 5 -k 10" the
  // command stops with the message for -t, since the tests run in the order j, t, k and the first
  // match is the one reported.
  if (s_given && settings.strategy != MC_INVAR_BDD_BMC) {
    const char* message = nullptr;
    if (j_given) {
      message = "Unable to use an heuristic for bdd-bmc while not in bdd-bmc strategy!\n";
    } else if (t_given) {
      message = "Unable to use an heuristic threshold for bdd-bmc while not in bdd-bmc "
                "strategy!\n";
    } else if (k_given) {
      message = "Unable to set BMC k while not in bdd-bmc strategy!\n";
    }
    if (message != nullptr) {
      StreamMgr_print_error(streams, "%s", message);
      return 1;
    }
  }

  // Comes after the last test that can refuse the options, so a bad combination neither starts a
  // pager nor opens the file. The object stays in scope during the whole check.
  Cmd_OutputRedirect redirect(env, use_pager, out_file);
  if (redirect.failed()) return 1;
  int result = 0;
  if (formula != nullptr) {
    index =
        PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula, Prop_Invar, Nil);
    // The conditional keeps a failed parse, index -1, away from the lookup, and turns it into
    // status 1.
    result = index == -1
                 ? 1
                 : Mc_check_invar(env, PropDbAccessor_get_prop_at_index(dba, index), &settings);
  } else if (index != -1) {
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
    // The index may belong to a property of another type; in that case the status is 1 and the
    // checker is not called.
    result = Prop_check_type(prop, Prop_Invar) != 0 ? 1 : Mc_check_invar(env, prop, &settings);
  } else {
    // The null property stands for "none chosen", which by the help text means all invariants of
    // the database, checked under the same settings.
    result = Mc_check_invar(env, nullptr, &settings);
  }
  return result;
}

} // namespace

void Mc_invar_cmd_init(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "check_invar", .fp = CommandCheckInvar, .texts = &CHECK_INVAR_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}

void Mc_invar_cmd_quit(TesselEnv_ptr env) {
  Cmd_CommandRemove(env, "check_invar");
}
