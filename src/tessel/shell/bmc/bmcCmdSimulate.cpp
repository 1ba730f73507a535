// The simulation commands of bounded model checking: bmc_pick_state,
// bmc_simulate, bmc_inc_simulate and bmc_simulate_check_feasible_constraints.
#include "tessel/shell/bmc/bmcCmdSimulate.h"

#include "tessel/core/bmc/bmcSimulate.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceLabel.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/bmc/bmcCmdModel.h"
#include "tessel/shell/cmd/cmd.h"

#include <vector>

namespace {

// The synopsis has to agree with the checks in CommandBmcPickState: -r and -i exclude each other,
// as do -c and -s, and -a needs -i.
constexpr Cmd_CommandTexts PICK_STATE_TEXTS = {
    .help = "Command bmc_pick_state: picks a starting state for BMC simulation\n"
            "\n"
            "Picks an initial state, optionally constrained, or a state of a stored trace,\n"
            "and makes it the current simulation trace.\n",
    .usage = "usage: bmc_pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -v \t\tVerbosely prints picked state.\n"
             "  -r \t\tRandomly picks a state from the set of the initial states\n"
             "     \t\t(otherwise choice is deterministic).\n"
             "  -c \"constr\"   Sets constraints for the initial set of states.\n"
             "  -s state\tPicks state from trace.state label.\n"
             "  -i \t\tEnters simulation's interactive mode.\n"
             "  -a \t\tDisplays all the state variables (changed and unchanged)\n"
             "     \t\tin the interactive session.\n"
             "     \t\tIt works only together with -i option.\n"};

// These are macros rather than constants because adjacent string literals are joined at compile
// time, which lets both simulation commands build one usage text around the shared lines.
#define SIMULATE_COMMON_LINES                                                                      \
  "  -h \t\tPrints the command usage.\n"                                                           \
  "  -p \t\tPrints current generated trace (only changed variables).\n"                            \
  "  -v \t\tVerbosely prints current generated trace (all variables).\n"                           \
  "  -r \t\tSets picking mode to random (default is deterministic).\n"
#define SIMULATE_CONSTRAINT_LINES                                                                  \
  "  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n"                     \
  "  -t \"constr\"\tSets constraint (next expression) for the next steps.\n"                       \
  "  -k <length> \tSpecifies the simulation length\n"                                              \
  "\t\tto be used when generating the simulated problem.\n"

constexpr Cmd_CommandTexts SIMULATE_TEXTS = {
    .help = "Command bmc_simulate: extends the simulation trace by SAT\n"
            "\n"
            "Extends the current simulation trace by k steps solved as one problem.\n",
    .usage = "usage: bmc_simulate [-h] [-p | -v] [-r] [[-c \"constr\"] | [-t \"constr\"]] [-k "
             "steps]\n" SIMULATE_COMMON_LINES SIMULATE_CONSTRAINT_LINES};
constexpr Cmd_CommandTexts INC_SIMULATE_TEXTS = {
    .help = "Command bmc_inc_simulate: extends the simulation trace step by step\n"
            "\n"
            "Extends the current simulation trace one step at a time with an incremental\n"
            "SAT solver, deterministically, randomly or interactively.\n",
    .usage = "usage: bmc_inc_simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t "
             "\"constr\"]] [-k steps]\n" SIMULATE_COMMON_LINES
             "  -i \t\tEnters simulation's interactive mode.\n"
             "  -a \t\tDisplays all the state variables (changed and unchanged)\n"
             "     \t\tin every step of an interactive session.\n"
             "     \t\tIt works only together with -i option.\n" SIMULATE_CONSTRAINT_LINES};
// The order of the -c flags matters to the user because the compact output of -q shows only one
// digit per constraint, without its text.
constexpr Cmd_CommandTexts FEASIBLE_TEXTS = {
    .help = "Command bmc_simulate_check_feasible_constraints: checks next-step constraints\n"
            "\n"
            "Tells for each constraint whether some next step from the current simulation\n"
            "state satisfies it.\n",
    .usage = "usage: bmc_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c "
             "...]\n"
             "  -h \t\t Prints the command usage.\n"
             "  -q \t\t Prints the output in compact form.\n"
             "  -c next_expr\t Specify one constraint whose feasability has to be checked\n"
             "\t\t (can be used multiple times, order is important to read the result)\n"};

FILE* err_file(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// Checks the flags, the model, and then the label or constraint, so that bad input ends with a
// message before Bmc_Simulate_bmc_pick_state is called. That call receives the label and
// constraint as texts, and its result becomes the command's own.
int CommandBmcPickState(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* constr = nullptr;
  const char* label = nullptr;
  bool verbose = false, display_all = false;
  // The counter records how often a mode flag was seen, since mode itself keeps just the last one.
  // "-r -i" gives 2 and is refused below, and so is "-r -r".
  int mode = BMC_SIM_DETERMINISTIC, modes = 0;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hc:s:vrai")) != -1) {
    switch (c) {
    case 'c':
      constr = st.optarg;
      break;
    case 's':
      label = st.optarg;
      break;
    case 'v':
      verbose = true;
      break;
    case 'r':
      mode = BMC_SIM_RANDOM;
      ++modes;
      break;
    case 'i':
      mode = BMC_SIM_INTERACTIVE;
      ++modes;
      break;
    case 'a':
      display_all = true;
      break;
    default:
      return Cmd_CommandUsage(env, PICK_STATE_TEXTS);
    }
  }
  // The -a test has to wait until all flags are read, because "-a -i" is as valid as "-i -a".
  if (st.optind < argc || modes > 1 || (display_all && mode != BMC_SIM_INTERACTIVE))
    return Cmd_CommandUsage(env, PICK_STATE_TEXTS);
  if (Bmc_Cmd_model_ready(env, err_file(env), true) != 0) return 1;
  if (constr != nullptr && label != nullptr) {
    StreamMgr_print_error(streams, "Options -c and -s cannot be used at the same time\n");
    return Cmd_CommandUsage(env, PICK_STATE_TEXTS);
  }
  if (label != nullptr) {
    // The label built here serves only the validity test. Nil means the text could not be read as
    // a label; a readable one must also be accepted by the trace manager.
    TraceLabel l = TraceLabel_create_from_string(TesselEnv_nodes(env), label);
    if (l == Nil || !TraceMgr_is_label_valid(TesselEnv_traces(env), l)) {
      StreamMgr_print_error(streams, "Label \"%s\" is invalid\n", label);
      return 1;
    }
  }
  if (constr != nullptr) {
    BeFsm_ptr fsm = TesselEnv_be_fsm(env);
    // A trial conversion: the circuit is dropped and only success counts. ErrorMgr_protect turns
    // an error raised while parsing into a non-zero result, so the command can name the constraint
    // and return 1 instead of being unwound.
    int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
      Bmc_Utils_simple_costraint_from_string(BeFsm_get_be_encoding(fsm), TesselEnv_bdd_enc(env),
                                             constr, nullptr);
    });
    if (failed != 0) {
      StreamMgr_print_error(streams, "In constraint: %s\n", constr);
      StreamMgr_print_error(streams, "Parsing error: expected a simple expression.\n");
      return 1;
    }
  }
  return Bmc_Simulate_bmc_pick_state(env, label, constr, 0, mode, display_all, verbose);
}

// The flags bmc_simulate and bmc_inc_simulate share.
struct SimulateFlags {
  // print stays false unless -p or -v is given, and then changes_only tells them apart: true for
  // -p, false for -v.
  bool print = false, changes_only = true, display_all = false;
  int mode = BMC_SIM_DETERMINISTIC;
  const char* constr = nullptr;
  // Tells how constr is to be read: true for a simple expression (-c), false for a next expression
  // (-t). It stays true when there is no constraint.
  bool simple = true;
  int k = 0;
};

// 0 when parsed, 1 after the usage or a message.
int simulate_flags(TesselEnv_ptr env, int argc, char** argv, bool incremental,
                   const Cmd_CommandTexts& texts, SimulateFlags* f) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The option's value is stored before parsing, so a -k on the command line overrides it and a
  // command without -k keeps it.
  f->k = OptsHandler_get_int_option_value(TesselEnv_options(env), "default_simulation_steps");
  bool print_given = false, k_given = false, constr_given = false, random = false,
       interactive = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // Only the incremental command knows -i and -a. For bmc_simulate they are unknown letters and
  // lead to the usage, so its mode is either deterministic or random.
  while ((c = Utils_getopt(&st, argc, argv, incremental ? "t:c:hpvrk:ia" : "t:c:hpvrk:")) != -1) {
    switch (c) {
    case 'p':
    case 'v':
      // One flag covers both letters, so "-p -v" is refused just like "-p -p".
      if (print_given) return Cmd_CommandUsage(env, texts);
      print_given = true;
      f->print = true;
      f->changes_only = c == 'p';
      break;
    case 'r':
      // -r and -i each look for the other, so either order is refused, while repeating the same
      // one is harmless: "-r -r" still means random.
      if (interactive) return Cmd_CommandUsage(env, texts);
      random = true;
      f->mode = BMC_SIM_RANDOM;
      break;
    case 'i':
      if (random) return Cmd_CommandUsage(env, texts);
      interactive = true;
      f->mode = BMC_SIM_INTERACTIVE;
      break;
    case 'a':
      f->display_all = true;
      break;
    case 'c':
    case 't':
      // -c and -t share one slot for the text, so a second constraint of either kind would replace
      // the first; it is refused instead.
      if (constr_given) return Cmd_CommandUsage(env, texts);
      constr_given = true;
      f->constr = st.optarg;
      f->simple = c == 'c';
      break;
    case 'k':
      if (k_given) {
        StreamMgr_print_error(streams, "Option -k cannot be specified more than once.\n");
        return 1;
      }
      k_given = true;
      // A length of 0 is accepted; a negative number, or text that is not a number, is reported
      // and ends the command.
      if (util_str2int(st.optarg, &f->k) != 0 || f->k < 0) {
        ErrorMgr_error_invalid_number(TesselEnv_errors(env), st.optarg);
        return 1;
      }
      break;
    default:
      return Cmd_CommandUsage(env, texts);
    }
  }
  // interactive is still false for bmc_simulate, but display_all cannot be set there either, so
  // this test serves both commands.
  if (st.optind < argc || (f->display_all && !interactive)) return Cmd_CommandUsage(env, texts);
  if (Bmc_Cmd_model_ready(env, err_file(env), true) != 0) return 1;
  // Both commands extend an existing trace, so one must have been started first. The model is
  // checked before this, so a user who has done neither step is told about the model first.
  if (bmc_simulate_get_curr_sim_trace(env) == nullptr) {
    StreamMgr_print_error(streams, "No current state set. Use the \"bmc_pick_state\" command.\n");
    return 1;
  }
  return 0;
}

// The constraint's circuit (true without one).
be_ptr simulate_constraint(TesselEnv_ptr env, const SimulateFlags& f) {
  // Call this only after simulate_flags has returned 0, since it takes the encoding from the BMC
  // model whose readiness is checked there.
  BeEnc_ptr enc = BeFsm_get_be_encoding(TesselEnv_be_fsm(env));
  // The constant true restricts nothing, so the simulation code can take a circuit in every case
  // and needs no null test.
  if (f.constr == nullptr) return Be_Truth(BeEnc_get_be_manager(enc));
  // The last argument could receive the parsed expression, as in the feasibility command; here
  // only the circuit is needed.
  return f.simple
             ? Bmc_Utils_simple_costraint_from_string(enc, TesselEnv_bdd_enc(env), f.constr,
                                                      nullptr)
             : Bmc_Utils_next_costraint_from_string(enc, TesselEnv_bdd_enc(env), f.constr, nullptr);
}

// Solves the k steps as one problem. f.simple travels with the circuit because the circuit alone
// does not say which kind of expression it came from.
int CommandBmcSimulate(TesselEnv_ptr env, int argc, char** argv) {
  SimulateFlags f;
  if (simulate_flags(env, argc, argv, false, SIMULATE_TEXTS, &f) != 0) return 1;
  Bmc_Simulate(env, TesselEnv_be_fsm(env), TesselEnv_bdd_enc(env), simulate_constraint(env, f),
               f.simple, f.k, f.print, f.changes_only, f.mode);
  return 0;
}

// Differs from bmc_simulate in accepting -i and -a, and in passing the trace manager and
// display_all on to the stepwise simulation.
int CommandBmcIncSimulate(TesselEnv_ptr env, int argc, char** argv) {
  SimulateFlags f;
  if (simulate_flags(env, argc, argv, true, INC_SIMULATE_TEXTS, &f) != 0) return 1;
  Bmc_StepWiseSimulation(env, TesselEnv_be_fsm(env), TesselEnv_bdd_enc(env), TesselEnv_traces(env),
                         f.k, simulate_constraint(env, f), f.simple, f.print, f.changes_only,
                         f.mode, f.display_all);
  return 0;
}

// Turns each -c text into a circuit, asks for all of them at once whether a next step from the end
// of the current trace can satisfy it, and prints the answers in the order of the flags. One bad
// constraint ends the command before anything is checked.
int CommandBmcSimulateCheckFeasibleConstraints(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The entries point into argv, in command line order; repeats are kept, so each -c has its own
  // answer.
  std::vector<const char*> texts;
  bool verbose = true;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hc:q")) != -1) {
    switch (c) {
    case 'c':
      texts.push_back(st.optarg);
      break;
    case 'q':
      verbose = false;
      break;
    default:
      // Reached for -h as well as for unknown letters.
      return Cmd_CommandUsage(env, FEASIBLE_TEXTS);
    }
  }
  if (Bmc_Cmd_model_ready(env, err_file(env), false) != 0) return 1;
  Trace_ptr sim = bmc_simulate_get_curr_sim_trace(env);
  if (sim == nullptr) {
    StreamMgr_print_error(streams, "A starting state has to be chosen. Use command "
                                   "'bmc_pick_state'\n");
    return 1;
  }
  BeFsm_ptr fsm = TesselEnv_be_fsm(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  // circuits and exprs grow together, so index i means the same constraint in both. The circuit
  // goes to the check and the expression is kept for printing.
  std::vector<be_ptr> circuits;
  std::vector<node_ptr> exprs;
  for (const char* text : texts) {
    // Declared outside the protected call because the lambda fills them by reference; they are
    // used only when it ended without an error.
    be_ptr circuit = nullptr;
    node_ptr expr = Nil;
    const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
      circuit = Bmc_Utils_next_costraint_from_string(enc, TesselEnv_bdd_enc(env), text, &expr);
    });
    if (failed != 0) {
      StreamMgr_print_error(streams, "In constraint: %s\n", text);
      StreamMgr_print_error(streams, "Parsing error: expected a next expression.\n");
      return 1;
    }
    circuits.push_back(circuit);
    exprs.push_back(expr);
  }
  // The starting point is the last step of the current trace, rebuilt as a circuit over the
  // encoding so that it can be combined with the constraints.
  be_ptr from = TraceUtils_fetch_as_be(sim, Trace_last_iter(sim), TRACE_ITER_SF_VARS, enc,
                                       TesselEnv_bdd_enc(env));
  const std::vector<bool> feasible =
      Bmc_simulate_check_feasible_constraints(env, fsm, circuits, from);
  if (verbose) StreamMgr_print_output(streams, "#num\ttruth\tconstraint\n");
  // Answer i belongs to constraint i, which is why exprs can be indexed with the same number.
  for (std::size_t i = 0; i < feasible.size(); ++i) {
    if (verbose) {
      StreamMgr_print_output(streams, "%d\t%d\t", static_cast<int>(i), feasible[i] ? 1 : 0);
      StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env), "%N\n", exprs[i]);
    } else {
      // The digits follow each other without a separator: three constraints of which only the
      // second is infeasible print as 101.
      StreamMgr_print_output(streams, "%d", feasible[i] ? 1 : 0);
    }
  }
  // Ends the line of digits in compact form; in the table form, where each row has its own line
  // end, it leaves an empty line.
  StreamMgr_print_output(streams, "\n");
  return 0;
}

// Registration and removal both walk this table, so a command added here is covered by both. The
// rows hold pointers to the texts, which are constants that outlive any registration.
constexpr Cmd_CommandRow kCommands[] = {
    {.name = "bmc_simulate", .fp = CommandBmcSimulate, .texts = &SIMULATE_TEXTS},
    {.name = "bmc_inc_simulate", .fp = CommandBmcIncSimulate, .texts = &INC_SIMULATE_TEXTS},
    {.name = "bmc_pick_state", .fp = CommandBmcPickState, .texts = &PICK_STATE_TEXTS},
    {.name = "bmc_simulate_check_feasible_constraints",
     .fp = CommandBmcSimulateCheckFeasibleConstraints,
     .texts = &FEASIBLE_TEXTS},
};

} // namespace

void Bmc_AddCmdSimulate(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, kCommands);
}

void Bmc_Cmd_quitSimulate(TesselEnv_ptr env) {
  // Each name is removed twice because the command and its help entry are dropped by separate
  // calls.
  for (const Cmd_CommandRow& row : kCommands) {
    Cmd_CommandRemove(env, row.name);
    cmd_help_remove(env, row.name);
  }
}
