// The commands of the SMT package.
#include "caldra/shell/quorix/quorixCmd.h"

#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/quorix.h"
#include "caldra/core/quorix/quorixWriter.h"
#include "caldra/core/quorix/simulate/QrxSimulate.h"
#include "caldra/shell/bmc/qrxBmcCmd.h"

#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/compile/compileCmd.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Implements the shell commands of the SMT side: encoding variables, building the model, writing
// it out, normalising an expression, and simulating or generating traces. A handler parses its
// options, checks that the build steps it relies on have run, and calls the core function whose
// result becomes the command's status. Extending a simulation and checking constraints both work
// from the current simulation trace, so a state must have been picked before; generating traces
// needs just the model. The wrappers around go and go_bmc also fill the problem databases, and
// registration puts them in place of the entries already defined.
constexpr Cmd_CommandTexts QRX_ENCODE_VARIABLES_TEXTS = {
    .help = "Command qrx_encode_variables: initializates the Quorix\nencoder\n\nusage: "
            "qrx_encode_variables -h\n\nInitializates the Quorix encoder",
    .usage = "usage: qrx_encode_variables [-h]\n"
             "  -h \t\tPrints the command usage.\n",
};

constexpr Cmd_CommandTexts GO_QRX_TEXTS = {
    .help = "Command go_qrx: builds the SMT model\n"
            "\n"
            "usage: go_qrx [-h] [-f]\n"
            "\n"
            "Reads, flattens and encodes the model (each step only when it has not run\n"
            "yet), fills the extended problem databases, then builds the SMT encoding of\n"
            "the model that every SMT command needs.\n"
            "\n"
            "Command options:\n"
            "    -f\n"
            "\n"
            "        Forces the model construction: the SMT trace executors are\n"
            "        registered even with the cone of influence.\n"
            "\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: go_qrx [-h] [-f]\n"
             "  -f \t\tForces the model construction.\n"
             "  -h \t\tPrints the command usage.\n",
};

constexpr Cmd_CommandTexts WRITE_QUORIX_MODEL_TEXTS = {
    .help = "Command _write_quorix_model: writes the SMT model in the solver's native text\n"
            "\n"
            "usage: _write_quorix_model [-h] [-o filename]\n"
            "\n"
            "Writes two steps of the flattened model: one declaration per variable and\n"
            "step, one definition per define and step, and the initial condition,\n"
            "invariants and transitions as formulae over the timed variable names.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes to filename instead of the output.\n",
    .usage = "usage: _write_quorix_model [-h] [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\"\n",
};

constexpr Cmd_CommandTexts NORMALIZE_EXPR_TEXTS = {
    .help = "Command _normalize_expr: normalises an expression with the SMT encoder\n"
            "\n"
            "usage: _normalize_expr [-h] [-e \"expression\"]\n"
            "\n"
            "Prints the expression as the SMT encoder gives it back after encoding it.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -e \"expression\"\n"
            "\n"
            "        The expression to normalise.\n",
    .usage = "usage: _normalize_expr [-h] [-e \"expression\"]\n"
             "\t -h Prints the command usage.\n"
             "\t -e \"expression\"\n",
};

constexpr Cmd_CommandTexts QRX_PICK_STATE_TEXTS = {
    .help = "Command qrx_pick_state: picks an initial state with the SMT solver\n"
            "\n"
            "usage: qrx_pick_state [-h] [-v] [-i [-a]] [-c \"constraint\" | -s trace.state]\n"
            "\n"
            "Starts a new SMT simulation trace from an initial state of the model,\n"
            "narrowed by a constraint, chosen interactively, or copied from a state of\n"
            "a stored trace; the other SMT simulation commands extend it.\n"
            "\n"
            "Command options:\n"
            "    -v\n"
            "\n"
            "        Prints the picked trace.\n"
            "\n"
            "    -i [-a]\n"
            "\n"
            "        Lets the user choose among the initial states; with -a every\n"
            "        variable is shown, not only those that change.\n"
            "\n"
            "    -c \"constraint\"\n"
            "\n"
            "        A simple expression that narrows the initial states.\n"
            "\n"
            "    -s trace.state\n"
            "\n"
            "        Starts from the labelled state of a stored trace.\n",
    .usage = "usage: qrx_pick_state [-h] [-v] [-i [-a]] [-c \"constraint\" | -s trace.state]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -v \t\tVerbosely prints the generated trace.\n"
             "  -c constraint\t Set a constraint to narrow initial states.\n"
             "  -s state\t Picks state from trace.state label.\n"
             "  -i \t\tEnters simulation's interactive mode.\n"
             "  -a \t\tDisplays all the state variables (changed and unchanged)\n"
             "     \t\tin every step of an interactive session.\n"
             "     \t\tIt works only together with -i option.\n",
};

constexpr Cmd_CommandTexts QRX_SIMULATE_TEXTS = {
    .help = "Command qrx_simulate: extends the SMT simulation trace\n"
            "\n"
            "usage: qrx_simulate [-h] [-v] [-l] [-i [-a]] [ [-c \"simple_expr\" ] | [-t "
            "\"next_expr\" ] ] [-k length] [-p \"formula\"] [-e]\n"
            "\n"
            "Extends the current SMT simulation trace by a number of steps, one at a\n"
            "time or in one look-ahead, under an optional constraint, steered by an\n"
            "optional LTL or PSL formula.\n",
    .usage = "usage: qrx_simulate [-h] [-v] [-l] [-i [-a]] [ [-c \"simple_expr\" ] | [-t "
             "\"next_expr\" ] ] [-k length] [-p \"formula\"] [-e]\n"
             "  -h \t\t\t Prints the command usage.\n"
             "  -v \t\t\t Verbosely prints out simulation trace.\n"
             "  -l \t\t\t Performs look-ahead.\n"
             "  -c simple_expr\t Force a constraint on the transition relation\n"
             "  \t\t\t (constraint must be a simple expression.)\n"
             "  -t next_expr\t\t Force a constraint on the transition relation\n"
             "  \t\t\t (constraint must be a next expression.)\n"
             "  -k length\t\t Use 'k' as bound.\n"
             "  -p ltl_formula\t Specify a formula to simulate (-e cannot be used)\n"
             "  -e\t\t\t Extend previous simulation (-p cannot be used here)\n"
             "  -i\t\t\t Enters simulation's interactive mode.\n"
             "  -a\t\t\t Displays all the state variables (changed and unchanged)\n"
             "    \t\t\t in every step of an interactive session.\n"
             "    \t\t\t It works only together with -i option.\n",
};

constexpr Cmd_CommandTexts QRX_FEASIBLE_CONSTRAINTS_TEXTS = {
    .help = "Command qrx_simulate_check_feasible_constraints: checks which transition\n"
            "constraints are feasible from the current SMT simulation state\n"
            "\n"
            "usage: qrx_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c "
            "...]\n",
    .usage = "usage: qrx_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c "
             "...]\n"
             "  -h \t\t Prints the command usage.\n"
             "  -q \t\t Prints the output in compact form.\n"
             "  -c next_expr\t Specify one constraint whose feasability has to be checked\n"
             "\t\t (can be used multiple times, order is important to read the result)\n",
};

constexpr Cmd_CommandTexts QRX_GENERATE_TRACES_TEXTS = {
    .help = "Command qrx_generate_traces: generates a number of different traces\n"
            "\n"
            "usage: qrx_generate_traces [-h] [-v] -n [-k length] [-p \"formula\" [IN "
            "context]]\n",
    .usage = "usage: qrx_generate_traces [-h] [-v] -n [-k length] [-p \"formula\" [IN "
             "context]]\n"
             "  -h \t\t\t Prints the command usage.\n"
             "  -v \t\t\t Verbosely prints out (the first) simulation trace.\n"
             "  -n number\t\t The (maximal) number of traces to be generated.\n"
             "  -k length\t\t Use 'length' as the bound (of traces).\n"
             "  -p \"formula\"\t Specify a formula to simulate (-e cannot be used)\n",
};

// Scans the options of a command whose only misuse is -h or words after the
// options: -f sets the flag, -o gives the argument (the last one counts),
// and letters the scanner reports are ignored.
struct ScanResult {
  // Set by -h and by leftover words alike, since both lead to the usage text.
  bool usage = false;
  bool flag = false;         // -f
  // Stays null without -o; the model writer receives that null as it is.
  const char* arg = nullptr; // the last -o
};

// The scan goes on after -h, so several fields can be set at once. "go_qrx -f -h" sets both flag
// and usage, which is why callers must test usage before they act on the rest.
ScanResult scan_simple(int argc, char** argv, const char* options) {
  ScanResult r;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, options)) != -1) {
    if (c == 'h')
      r.usage = true;
    else if (c == 'f')
      r.flag = true;
    else if (c == 'o')
      r.arg = st.optarg;
  }
  // After the scan optind points at the first word that is not an option; if it is not argc, some
  // words were left over.
  if (st.optind != argc) r.usage = true;
  return r;
}

FILE* error_stream(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// Fills the extended problem databases after a model pipeline command.
int populate_after(TesselEnv_ptr env, int result) {
  // A failed model command keeps its own status, and the databases are left alone.
  if (result != 0) return result;
  // The populated test comes first, so running the command again does not fill the databases
  // twice.
  if (!CaldraProbPkg_has_populated_databases(env) && CaldraProbPkg_populate_databases(env) != 0)
    return 1;
  return 0;
}

// Read anew at each call, so a changed option takes effect with the next command. An explicit -k
// replaces the value.
int default_simulation_steps(TesselEnv_ptr env) {
  return OptsHandler_get_int_option_value(TesselEnv_options(env), "default_simulation_steps");
}

// The checks every simulation command makes before it runs: the SMT model
// was built and, where a starting state is needed, one was picked.
bool ready_to_simulate(TesselEnv_ptr env, bool needs_state) {
  if (Quorix_check_if_model_was_built(env, error_stream(env)) != 0) return false;
  // Skipped for the command that picks the state and for trace generation, which both pass false;
  // otherwise no first state could be picked.
  if (needs_state && qrx_simulate_get_curr_sim_trace(env) == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "A starting state has to be chosen. Use command 'qrx_pick_state'\n");
    return false;
  }
  return true;
}

// The constraints of the feasibility check, compiled as next expressions
// and flattened with their defines expanded, in order; null after "In
// constraint: <text>" for the first that does not compile. The list is
// owned, so an error raised while flattening or checking, which unwinds
// through the command, does not leak it.
using OwnedNodeList = std::unique_ptr<NodeList, void (*)(NodeList_ptr)>;
OwnedNodeList compile_feasibility_constraints(TesselEnv_ptr env,
                                              const std::vector<const char*>& texts) {
  // Compiling and flattening use this one symbol table, so a name means the same in both steps.
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(TesselEnv_bdd_enc(env)));
  // With no texts the result is an empty list, not null, so the caller goes on to the check
  // instead of failing.
  OwnedNodeList list(NodeList_create(), NodeList_destroy);
  for (const char* text : texts) {
    node_ptr e = Compile_compile_nextwff_from_string(env, st, text);
    if (e == Nil) {
      StreamMgr_print_error(TesselEnv_streams(env), "In constraint: %s\n", text);
      // One bad constraint drops the whole list: if the third of three does not compile, the two
      // already appended go with the list as its owner leaves scope.
      return OwnedNodeList(nullptr, NodeList_destroy);
    }
    // Takes the expression out of its NEXTWFF wrapper, so that flattening works on the bare
    // expression.
    if (node_get_type(e) == NEXTWFF) e = car(e);
    // Appending keeps the order of the -c options, by which the user matches results to
    // constraints.
    NodeList_append(list.get(), Compile_FlattenSexpExpandDefine(st, e, Nil));
  }
  return list;
}

// The simulation commands, registered last and removed again, in this order.
constexpr Cmd_CommandRow SIMULATION_COMMANDS[] = {
    {"qrx_pick_state", CommandQrxPickState, &QRX_PICK_STATE_TEXTS, true, 0},
    {"qrx_simulate", CommandQrxSimulate, &QRX_SIMULATE_TEXTS, true, 0},
    {"qrx_simulate_check_feasible_constraints", CommandQrxSimulateCheckFeasibleConstraints,
     &QRX_FEASIBLE_CONSTRAINTS_TEXTS, true, 0},
    {"qrx_generate_traces", CommandQrxGenerateTraces, &QRX_GENERATE_TRACES_TEXTS, true, 0},
};

} // namespace

int CommandQrxEncodeVariables(TesselEnv_ptr env, int argc, char** argv) {
  if (scan_simple(argc, argv, "h").usage) return Cmd_CommandUsage(env, QRX_ENCODE_VARIABLES_TEXTS);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = error_stream(env);
  // The tests follow the order of the build steps, so the first step still to be done is the one
  // reported. After reading and flattening alone, the user is told to run build_flat_model and not
  // to encode.
  if (!cmp_struct_get_read_model(Compile_phases(env))) {
    StreamMgr_print_error(streams,
                          "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (Compile_check_if_flattening_was_built(env, err) != 0) return 1;
  if (!cmp_struct_get_build_flat_model(Compile_phases(env))) {
    StreamMgr_print_error(
        streams, "The flat model must be build before. Use the \"build_flat_model\" command.\n");
    return 1;
  }
  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  return Quorix_compile_encode_variables(env);
}

int CommandGoQrx(TesselEnv_ptr env, int argc, char** argv) {
  const ScanResult r = scan_simple(argc, argv, "hf");
  if (r.usage) return Cmd_CommandUsage(env, GO_QRX_TEXTS);
  // Tested here because the steps behind go_qrx begin with reading the model, which needs the file
  // name.
  if (get_input_file(TesselEnv_options(env)) == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  return Quorix_go(env, r.flag);
}

// The arguments go to the wrapped command untouched, so its options stay its own business; this
// function adds just the step after it.
int CommandGoExtended(TesselEnv_ptr env, int argc, char** argv) {
  return populate_after(env, CommandGo(env, argc, argv));
}

// Same scheme as for go: the databases are filled when the BMC set-up has returned 0 and they are
// not filled yet.
int CommandGoBmcExtended(TesselEnv_ptr env, int argc, char** argv) {
  return populate_after(env, CommandGoBmc(env, argc, argv));
}

int CommandWriteModelFlatQuorix(TesselEnv_ptr env, int argc, char** argv) {
  const ScanResult r = scan_simple(argc, argv, "ho:");
  if (r.usage) return Cmd_CommandUsage(env, WRITE_QUORIX_MODEL_TEXTS);
  FILE* err = error_stream(env);
  // Both checks are needed: the hierarchy fetched below belongs to the flattened model, while the
  // writer also relies on the SMT encoding.
  if (Compile_check_if_flattening_was_built(env, err) != 0) return 1;
  if (Quorix_check_if_model_was_built(env, err) != 0) return 1;
  FlatHierarchy_ptr hierarchy =
      static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  return Quorix_write_model_flat(env, hierarchy, r.arg);
}

int CommandNormalizeExpression(TesselEnv_ptr env, int argc, char** argv) {
  const char* text = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "he:")) != -1) {
    if (c != 'e') return Cmd_CommandUsage(env, NORMALIZE_EXPR_TEXTS);
    // A repeated -e replaces the earlier text, so the last expression counts.
    text = st.optarg;
  }
  // Comes before the test for a missing expression, so without an SMT model the user hears about
  // the model first.
  if (Quorix_check_if_model_was_built(env, error_stream(env)) != 0) return 1;
  if (text == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "No expression given\n");
    return 1;
  }
  return Quorix_normalize_expression(env, TesselEnv_symb_table(env), text);
}

// Compiles the text, checks that its type can be encoded, sends it through the encoder under error
// protection and prints what comes back. Returns 0 after printing and 1 when one of the earlier
// steps fails.
int Quorix_normalize_expression(TesselEnv_ptr env, SymbTable_ptr st, const char* text) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  // Compiled as a next expression, so the text may refer to the next state as well as the current
  // one.
  node_ptr expr = Compile_compile_nextwff_from_string(env, st, text);
  if (expr == nullptr) return 1;
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, Nil);
  // Words count as encodable just when native word support is on. With the option off, a word
  // expression fails all three tests and is refused below, while Boolean and infinite-precision
  // expressions do not depend on the option.
  const bool encodable =
      SymbType_is_boolean(type) || SymbType_is_infinite_precision(type) ||
      (SymbType_is_word(type) && opt_qrx_native_word_support(TesselEnv_options(env)));
  char* printed = sprint_node(wff, expr);
  // The text is copied into a string so that the C buffer can be freed at once, and the return
  // paths below have nothing to release.
  const std::string shown = printed;
  std::free(printed);
  if (!encodable) {
    StreamMgr_print_error(streams, "Cannot normalize expression '%s'\n", shown.c_str());
    return 1;
  }
  node_ptr normalized = nullptr;
  // An error raised while encoding is caught here and becomes status 1, so normalized is printed
  // after a successful call and not while it is still null.
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
        normalized = Quorix_normalize_expr(TesselEnv_bdd_enc(env), expr);
      }) != 0)
    return 1;
  char* out = sprint_node(wff, normalized);
  StreamMgr_print_error(streams, "Normalized expression:");
  StreamMgr_print_error(streams, "%s\n", out);
  StreamMgr_print_error(streams, "\n\n");
  std::free(out);
  return 0;
}

int CommandQrxPickState(TesselEnv_ptr env, int argc, char** argv) {
  const char* constraint = nullptr;
  const char* label = nullptr;
  bool interactive = false, show_all = false, verbose = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hc:s:vai")) != -1) {
    switch (c) {
    case 'c':
      constraint = st.optarg;
      break;
    case 's':
      label = st.optarg;
      break;
    case 'v':
      verbose = true;
      break;
    case 'i':
      // A repeated -i or -a is a misuse, whereas a repeated -c or -s replaces the earlier
      // argument.
      if (interactive) return Cmd_CommandUsage(env, QRX_PICK_STATE_TEXTS);
      interactive = true;
      break;
    case 'a':
      if (show_all) return Cmd_CommandUsage(env, QRX_PICK_STATE_TEXTS);
      show_all = true;
      break;
    default:
      return Cmd_CommandUsage(env, QRX_PICK_STATE_TEXTS);
    }
  }
  // Checked after the loop, so "-a -i" is as good as "-i -a"; -a alone gets the usage text.
  if ((show_all && !interactive) || st.optind != argc)
    return Cmd_CommandUsage(env, QRX_PICK_STATE_TEXTS);
  // No earlier state is asked for, because this command is the one that provides it.
  if (!ready_to_simulate(env, false)) return 1;
  // This conflict is found after the model check, so it is reported once a model exists, and
  // without the usage text.
  if (constraint != nullptr && label != nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Options -c and -s cannot be used at the same time\n");
    return 1;
  }
  const int mode = interactive ? QRX_SIMULATE_MODE_INTERACTIVE : QRX_SIMULATE_MODE_DETERMINISTIC;
  // At most one of label and constraint is set here; with both null the initial state is not
  // narrowed.
  return Quorix_simulate_pick_state(env, TesselEnv_traces(env), label, constraint, mode, show_all,
                                    verbose);
}

int CommandQrxSimulate(TesselEnv_ptr env, int argc, char** argv) {
  const char* constraint = nullptr;
  const char* formula = nullptr;
  // Records which kind of constraint was given: true for -c, a simple expression, and false for
  // -t, a next expression. Without a constraint it keeps its initial value.
  bool simple = true, verbose = false, extend = false, look_ahead = false;
  bool interactive = false, show_all = false;
  // The default has to be in place before the scan, because -k overwrites it.
  int steps = default_simulation_steps(env);
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ht:c:vk:p:elai")) != -1) {
    switch (c) {
    case 'c':
    case 't':
      // -c and -t share one slot, so giving both, or one of them twice, is a misuse: in "-c a -t
      // b" the -t finds constraint already set.
      if (constraint != nullptr) return Cmd_CommandUsage(env, QRX_SIMULATE_TEXTS);
      constraint = st.optarg;
      simple = c == 'c';
      break;
    case 'p':
      if (formula != nullptr) return Cmd_CommandUsage(env, QRX_SIMULATE_TEXTS);
      formula = st.optarg;
      break;
    case 'k':
      // A count that cannot be read ends the command with 1 and without the usage text.
      if (!Cmd_read_count(env, st.optarg, &steps)) return 1;
      break;
    case 'v':
      verbose = true;
      break;
    case 'e':
      extend = true;
      break;
    case 'l':
      look_ahead = true;
      break;
    case 'a':
      show_all = true;
      break;
    case 'i':
      interactive = true;
      break;
    default:
      return Cmd_CommandUsage(env, QRX_SIMULATE_TEXTS);
    }
  }
  // The option pairs are compared after the loop, when their order on the command line no longer
  // matters.
  if (show_all && !interactive) return Cmd_CommandUsage(env, QRX_SIMULATE_TEXTS);
  // Interactive mode and look-ahead exclude each other; the message names the reason before the
  // usage text follows.
  if (interactive && look_ahead) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Interactive mode is not supported if using look-ahead\n");
    return Cmd_CommandUsage(env, QRX_SIMULATE_TEXTS);
  }
  // Extending a trace needs a place to start, so besides the model a picked state is required.
  if (!ready_to_simulate(env, true)) return 1;
  // Tested after the readiness check, so a missing model or state is reported before this
  // conflict.
  if (formula != nullptr && extend) {
    StreamMgr_print_error(TesselEnv_streams(env), "Options -p and -e are incompatible\n");
    return 1;
  }
  const int mode = interactive ? QRX_SIMULATE_MODE_INTERACTIVE : QRX_SIMULATE_MODE_DETERMINISTIC;
  // The last five arguments are all of type bool, so two of them swapped by mistake would still
  // compile. Keep the order in step with the declaration.
  return Quorix_simulate(env, TesselEnv_traces(env), formula, constraint, mode, steps, extend,
                         look_ahead, simple, show_all, verbose);
}

int CommandQrxSimulateCheckFeasibleConstraints(TesselEnv_ptr env, int argc, char** argv) {
  std::vector<const char*> texts;
  bool compact = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hc:q")) != -1) {
    // Options add up here: "-c a -q -c b" gives the texts a and b in that order, and -q may stand
    // anywhere among them.
    if (c == 'c')
      texts.push_back(st.optarg);
    else if (c == 'q')
      compact = true;
    else
      return Cmd_CommandUsage(env, QRX_FEASIBLE_CONSTRAINTS_TEXTS);
  }
  // Comes before compiling, because the constraints are resolved through the encoder's symbol
  // table and are then checked from the picked state.
  if (!ready_to_simulate(env, true)) return 1;
  OwnedNodeList constraints = compile_feasibility_constraints(env, texts);
  // Null means that a constraint did not compile and has been reported; an empty list is not null
  // and goes on.
  if (constraints == nullptr) return 1;
  // The list stays owned by this function, which must keep it alive during the call. The last
  // argument has the opposite sense of -q, so compact output is asked for with false.
  return Quorix_simulate_check_feasable_constraints(
      env, constraints.get(), StreamMgr_get_output_stream(TesselEnv_streams(env)), !compact);
}

int CommandQrxGenerateTraces(TesselEnv_ptr env, int argc, char** argv) {
  const char* formula = nullptr;
  bool verbose = false;
  // Zero also stands for a missing -n, which makes the option mandatory through the test below.
  int traces = 0;
  int steps = default_simulation_steps(env);
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hvk:p:n:")) != -1) {
    switch (c) {
    case 'n':
      // Both counts go through the same reader, and a count it refuses ends the command with 1.
      if (!Cmd_read_count(env, st.optarg, &traces)) return 1;
      break;
    case 'k':
      if (!Cmd_read_count(env, st.optarg, &steps)) return 1;
      break;
    case 'p':
      formula = st.optarg;
      break;
    case 'v':
      verbose = true;
      break;
    default:
      return Cmd_CommandUsage(env, QRX_GENERATE_TRACES_TEXTS);
    }
  }
  // Reached with "-n 0" as well as without -n. The test stands before the model check, so this
  // misuse is reported even when no model has been built.
  if (traces == 0) {
    StreamMgr_print_error(TesselEnv_streams(env), "Cannot generate 0 traces, use a bigger n.\n");
    return Cmd_CommandUsage(env, QRX_GENERATE_TRACES_TEXTS);
  }
  // False because generation does not need a state picked beforehand.
  if (!ready_to_simulate(env, false)) return 1;
  // The null, false and true literals fill parameters that no option of this command controls; the
  // formula, the two counts and the verbosity come from the user.
  return Quorix_generate_traces(env, TesselEnv_traces(env), formula, nullptr, traces, steps, false,
                                true, verbose);
}

void Quorix_init_cmd(TesselEnv_ptr env) {
  // Static, so the rows outlive this call.
  static constexpr Cmd_CommandRow commands[] = {
      {"qrx_encode_variables", CommandQrxEncodeVariables, &QRX_ENCODE_VARIABLES_TEXTS, true, 0},
      {"go_qrx", CommandGoQrx, &GO_QRX_TEXTS, true, 0},
      {"_write_quorix_model", CommandWriteModelFlatQuorix, &WRITE_QUORIX_MODEL_TEXTS, true, 0},
      {"_normalize_expr", CommandNormalizeExpression, &NORMALIZE_EXPR_TEXTS, true, 0},
  };
  Cmd_CommandAddTable(env, commands);
  // go and go_bmc keep the framework's help texts.
  if (Cmd_CommandDefined(env, "go")) Cmd_CommandRemove(env, "go");
  // The old entry is removed before the new one is added under the same name; the test before the
  // removal covers a shell in which the name is not defined yet.
  Cmd_CommandAdd(env, "go", CommandGoExtended, 0, true);
  if (Cmd_CommandDefined(env, "go_bmc")) Cmd_CommandRemove(env, "go_bmc");
  Cmd_CommandAdd(env, "go_bmc", CommandGoBmcExtended, 0, true);
  // The BMC commands go in between the two tables, which leaves the simulation commands as the
  // last ones registered.
  qrx_bmc_init_cmd(env);
  Cmd_CommandAddTable(env, SIMULATION_COMMANDS);
}

// Removes the simulation rows and nothing else that the init function registered. The first
// removal that fails ends the loop, so the rows after it stay in place.
void Quorix_quit_cmd(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : SIMULATION_COMMANDS)
    if (!Cmd_CommandRemove(env, row.name)) return;
}
