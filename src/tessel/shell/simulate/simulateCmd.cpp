// The BDD simulation commands: pick_state, simulate, goto_state and
// print_current_state.
#include "tessel/shell/simulate/simulateCmd.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/simulate/SimulateState.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/trace/TraceLabel.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

// Each command has one such constant: the help text for the command table and the usage text its
// handler prints through Cmd_CommandUsage. Adjacent literals join into one string, so a comma
// between two of them would end the member early.
constexpr Cmd_CommandTexts PICK_STATE_TEXTS = {
    .help = "Command pick_state: picks a state from the set of initial states\n"
            "\n"
            "Chooses an initial state (deterministically, randomly or "
            "interactively, under\n"
            "optional constraints), or a state of a stored trace, as the first "
            "state of a new\n"
            "simulation trace, and makes it the current state of the simulation.\n",
    .usage = "usage: pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s "
             "trace.state]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -v \t\tVerbosely prints picked state.\n"
             "  -r \t\tRandomly picks a state from the set of the initial states\n"
             "     \t\t(otherwise choice is deterministic).\n"
             "  -i \t\tLets the user interactively pick a state from\n"
             "     \t\tthe set of initial ones.\n"
             "  -a \t\tDisplays all the state variables (changed and\n"
             "   \t\tunchanged) in an interactive session.\n"
             "   \t\tIt works only together with -i option.\n"
             "  -c \"constr\"   Sets constraints for the initial set of states.\n"
             "  -s state\tPicks state from trace.state label.\n"
             "  -S seed\tSets the seed for random simulation.\n"};

// The options listed here must be kept in step by hand with the option string and the switch in
// CommandSimulate; nothing ties the two together.
constexpr Cmd_CommandTexts SIMULATE_TEXTS = {
    .help = "Command simulate: performs a simulation from the current state\n"
            "\n"
            "Extends the current simulation trace by a number of steps from "
            "the current state,\n"
            "choosing each next state and input deterministically, randomly or "
            "interactively,\n"
            "under an optional constraint. The last state reached becomes the "
            "current state.\n",
    .usage = "usage: simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t "
             "\"constr\"]] [-k "
             "steps]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -p \t\tPrints current generated trace (only changed variables).\n"
             "  -v \t\tVerbosely prints current generated trace (all variables).\n"
             "  -r \t\tSets picking mode to random (default is deterministic).\n"
             "  -i \t\tEnters simulation's interactive mode.\n"
             "  -a \t\tDisplays all the state variables (changed and unchanged)\n"
             "     \t\tin every step of an interactive session.\n"
             "     \t\tIt works only together with -i option.\n"
             "  -c \"constr\"\tSets constraint (simple expression) for the next "
             "steps.\n"
             "  -t \"constr\"\tSets constraint (next expression) for the next "
             "steps.\n"
             "  -k <length> \tSpecifies the simulation length\n"
             "\t\tto be used when generating the simulated problem.\n"
             "  -S seed\tSets the seed for random simulation.\n"};

constexpr Cmd_CommandTexts GOTO_STATE_TEXTS = {
    .help = "Command goto_state: makes a state of a stored trace the current "
            "state\n"
            "\n"
            "Starts a new simulation trace copied from a stored trace up to "
            "the given state,\n"
            "which becomes the current state of the simulation.\n",
    .usage = "usage: goto_state [-h] state\n"
             "   -h \t\tPrints the command usage.\n"
             "   state \tSets current state to \"state\".\n"};

constexpr Cmd_CommandTexts PRINT_CURRENT_STATE_TEXTS = {
    .help = "Command print_current_state: prints the current state of the "
            "simulation\n"
            "\n"
            "Prints the label of the current state and, with -v, the value of "
            "each of its\n"
            "state variables.\n",
    .usage = "usage: print_current_state [-h] [-v]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -v \t\tPrints the value of each state variable in the current "
             "state.\n"};

// The model check takes a plain FILE*, whereas the handlers' own messages go through
// StreamMgr_print_error.
FILE* err_file(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// -S: seeds the generator of the random picks at once.
bool seed_random(TesselEnv_ptr env, const char* text) {
  // The seed takes effect while the options are still being read, so it stays changed even when a
  // later option or check makes the command fail.
  int seed = 0;
  if (!Cmd_read_count(env, text, &seed)) return false;
  Cudd_Srandom(seed);
  return true;
}

// The environment value is the link between the commands: simulate needs it as its starting point
// and print_current_state reports it, while pick_state and goto_state work without testing it.
bool has_current_state(TesselEnv_ptr env) {
  return TesselEnv_has_value(env, ENV_SIMULATE_STATE);
}

// Reads the options first, then checks the model, then turns the label and constraint texts into
// values, and leaves the choice itself to Simulate_pick_state. Usage errors are therefore reported
// even when no model has been built.
int CommandPickState(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Simulation_Mode mode = Deterministic;
  bool mode_given = false, display_all = false, verbose = false;
  const char* constr = nullptr;
  const char* label_text = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hriavc:s:S:")) != -1) {
    switch (c) {
    case 'r':
    case 'i':
      // A flag is needed because the mode starts as Deterministic whether or not an option was
      // given. It refuses a repeat as well as a mix: both "-r -i" and "-r -r" print the usage.
      if (mode_given) return Cmd_CommandUsage(env, PICK_STATE_TEXTS);
      mode_given = true;
      mode = c == 'r' ? Random : Interactive;
      break;
    case 'a':
      display_all = true;
      break;
    case 'v':
      verbose = true;
      break;
    case 'c':
      constr = st.optarg;
      break;
    case 's':
      label_text = st.optarg;
      break;
    case 'S':
      if (!seed_random(env, st.optarg)) return 1;
      break;
    default:
      return Cmd_CommandUsage(env, PICK_STATE_TEXTS);
    }
  }
  // Tested after the loop so that the order does not matter: "-a -i" and "-i -a" are both
  // accepted, while "-a" alone or "-a -r" prints the usage. The command takes no plain arguments.
  if ((display_all && mode != Interactive) || st.optind < argc)
    return Cmd_CommandUsage(env, PICK_STATE_TEXTS);
  if (Compile_check_if_model_was_built(env, err_file(env), true) != 0) return 1;
  // A label already names one state, so a constraint on the initial states cannot be combined with
  // it.
  if (constr != nullptr && label_text != nullptr) {
    StreamMgr_print_error(streams, "Options -c and -s cannot be used at the same time\n");
    return 1;
  }
  // Nil stands for "no label given" and is passed on as such when -s is absent.
  TraceLabel label = Nil;
  if (label_text != nullptr) {
    label = TraceLabel_create_from_string(TesselEnv_nodes(env), label_text);
    // Text that does not parse and a label that matches no stored trace state get the same
    // message. The Nil test comes first, so that the trace manager is asked about parsed labels
    // only.
    if (label == Nil || !TraceMgr_is_label_valid(TesselEnv_traces(env), label)) {
      StreamMgr_print_error(streams, "Label \"%s\" is invalid\n", label_text);
      return 1;
    }
  }
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  // Without -c the held constraint stays null, and that is what Simulate_pick_state receives.
  // CommandSimulate differs here: it passes the true BDD instead.
  BddHeld constraint(BddEnc_get_dd_manager(enc), nullptr);
  if (constr != nullptr) {
    constraint.reset(simulate_get_constraints_from_string(env, constr, enc, false, false));
    // A null result here means that the given text gave no constraint, so it must not reach
    // Simulate_pick_state, where null would look like a missing -c.
    if (constraint.get() == nullptr) return 1;
  }
  return Simulate_pick_state(env, label, mode, display_all, verbose, constraint);
}

// Reads the options, settles the number of steps, then requires a built model and a current state
// before it builds the constraint and calls Simulate_simulate.
int CommandSimulate(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The option value is the fallback; -k or the single plain argument overwrites it.
  int steps = OptsHandler_get_int_option_value(TesselEnv_options(env), "default_simulation_steps");
  Simulation_Mode mode = Deterministic;
  bool print = false, only_changes = true, display_all = false, k_given = false;
  bool is_next = false;
  const char* constr = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "t:c:hpvriak:S:")) != -1) {
    switch (c) {
    case 'p':
    case 'v':
      // Both options turn printing on and differ in only_changes, so a second one of either kind
      // is refused. With neither, print stays false and the initial value of only_changes just
      // fills the parameter.
      if (print) return Cmd_CommandUsage(env, SIMULATE_TEXTS);
      print = true;
      only_changes = c == 'p';
      break;
    case 'r':
      // Only a mix of -r and -i is refused in this command; repeating the same one is accepted,
      // unlike in pick_state.
      if (mode == Interactive) return Cmd_CommandUsage(env, SIMULATE_TEXTS);
      mode = Random;
      break;
    case 'i':
      if (mode == Random) return Cmd_CommandUsage(env, SIMULATE_TEXTS);
      mode = Interactive;
      break;
    case 'a':
      display_all = true;
      break;
    case 'c':
    case 't':
      // The two constraint options share one variable, so at most one may appear in a call. This
      // keeps is_next in agreement with the text it describes.
      if (constr != nullptr) return Cmd_CommandUsage(env, SIMULATE_TEXTS);
      constr = st.optarg;
      is_next = c == 't';
      break;
    case 'k':
      if (k_given) {
        StreamMgr_print_error(streams, "Option -k cannot be specified more than once.\n");
        return 1;
      }
      k_given = true;
      if (!Cmd_read_count(env, st.optarg, &steps)) return 1;
      break;
    case 'S':
      if (!seed_random(env, st.optarg)) return 1;
      break;
    default:
      return Cmd_CommandUsage(env, SIMULATE_TEXTS);
    }
  }
  if (display_all && mode != Interactive) return Cmd_CommandUsage(env, SIMULATE_TEXTS);
  // One plain argument is the older way to give the steps. "simulate 5" prints the warning and
  // runs with steps = 5; "simulate -k 3 5" prints the warning, then the conflict, and returns 1.
  if (argc - st.optind == 1) {
    StreamMgr_print_error(streams, "*** Warning: Parameter \"steps\" is "
                                   "deprecated. Use option \"-k\" instead\n");
    if (k_given) {
      StreamMgr_print_error(streams, "Error: Parameter \"steps\" conflicts with option -k\n");
      return 1;
    }
    if (!Cmd_read_count(env, argv[st.optind], &steps)) return 1;
  } else if (argc - st.optind > 1) {
    return Cmd_CommandUsage(env, SIMULATE_TEXTS);
  }
  if (Compile_check_if_model_was_built(env, err_file(env), true) != 0) return 1;
  // Comes before the encoding is used and the constraint is parsed, so a missing starting state is
  // reported ahead of a bad constraint.
  if (!has_current_state(env)) {
    StreamMgr_print_error(streams, "No current state set. Use the \"pick_state\" command.\n");
    return 1;
  }
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // With no option the constraint is the true BDD, which excludes nothing. A null value can then
  // be taken as a failure to build the constraint from its text.
  BddHeld constraint(dd, constr != nullptr
                             ? simulate_get_constraints_from_string(env, constr, enc, is_next, true)
                             : bdd_true(dd));
  if (constraint.get() == nullptr) return 1;
  // The second argument is true for -c alone: "-c x" gives true, while "-t x" and no constraint at
  // all both give false.
  return Simulate_simulate(env, constr != nullptr && !is_next, mode, steps, display_all, print,
                           only_changes, constraint);
}

// Copies nothing itself: it turns the text into a label, checks it against the stored traces and
// hands it to Simulate_goto_state.
int CommandGotoState(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // One call to the option reader is enough: anything it returns other than -1, be it -h or an
  // unknown option, leads to the usage, as does a missing state.
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind >= argc)
    return Cmd_CommandUsage(env, GOTO_STATE_TEXTS);
  if (Compile_check_if_model_was_built(env, err_file(env), true) != 0) return 1;
  TraceLabel label = TraceLabel_create_from_string(TesselEnv_nodes(env), argv[st.optind]);
  // Nil means that the text does not have the form of a label. A well-formed label that names no
  // stored state is reported separately below, with its numbers.
  if (label == Nil) {
    StreamMgr_print_error(streams, "Parsing error: expected \"goto_state "
                                   "<trace_number>.<state_number>\".\n");
    return 1;
  }
  if (!TraceMgr_is_label_valid(TesselEnv_traces(env), label)) {
    // The label holds numbers counted from zero while users count from one, so a label with trace
    // 0 and state 2 is shown as 1.3.
    StreamMgr_print_error(streams, "The label %d.%d is invalid.\n", TraceLabel_get_trace(label) + 1,
                          TraceLabel_get_state(label) + 1);
    return 1;
  }
  return Simulate_goto_state(env, label);
}

// Needs no model check of its own: it reports the recorded state when there is one, and otherwise
// advises how to set one and returns 1.
int CommandPrintCurrentState(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  bool verbose = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hv")) != -1) {
    if (c != 'v') return Cmd_CommandUsage(env, PRINT_CURRENT_STATE_TEXTS);
    verbose = true;
  }
  if (st.optind < argc) return Cmd_CommandUsage(env, PRINT_CURRENT_STATE_TEXTS);
  // The callee's flag has the opposite sense of -v, hence the negation: without -v it receives
  // true.
  if (has_current_state(env)) return Simulate_print_current_state(env, !verbose);
  // Without any stored trace a state can only be picked; otherwise one of
  // the stored states can be chosen.
  if (TraceMgr_get_size(TesselEnv_traces(env)) == 0) {
    StreamMgr_print_output(streams, "There is no trace actually stored in the system.\n");
    StreamMgr_print_output(streams, "Use \"pick_state\" to define the current state.\n");
  } else {
    StreamMgr_print_output(streams, "The current state has not yet been defined.\n");
    StreamMgr_print_output(streams, "Use \"goto_state\" to define the current state.\n");
  }
  return 1;
}

// Must name the same commands as the table in Simulate_Cmd_init. A command added there but not
// here would stay registered after Simulate_Cmd_quit.
constexpr const char* kCommands[] = {"pick_state", "simulate", "goto_state", "print_current_state"};

} // namespace

// Ties each name to its handler and texts. A new command needs a row here and its name in
// kCommands.
void Simulate_Cmd_init(TesselEnv_ptr env) {
  // Static storage keeps the rows valid after the function returns; the texts they point to have
  // static storage as well.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "pick_state", .fp = CommandPickState, .texts = &PICK_STATE_TEXTS},
      {.name = "simulate", .fp = CommandSimulate, .texts = &SIMULATE_TEXTS},
      {.name = "goto_state", .fp = CommandGotoState, .texts = &GOTO_STATE_TEXTS},
      {.name = "print_current_state",
       .fp = CommandPrintCurrentState,
       .texts = &PRINT_CURRENT_STATE_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}

// Undoes Simulate_Cmd_init by name, so it relies on kCommands and not on the rows, which are local
// to that function.
void Simulate_Cmd_quit(TesselEnv_ptr env) {
  for (const char* name : kCommands)
    Cmd_CommandRemove(env, name);
}
