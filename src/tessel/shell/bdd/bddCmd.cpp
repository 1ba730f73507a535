// The commands that inspect the model's BDD machine: the totality and
// deadlock check, the reachable states (computed in bounded steps and
// printed), the fair states, state-input pairs and transitions, and the dot
// dump of the machine's parts.
#include "tessel/shell/bdd/bddCmd.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <string>

namespace {

// The options described here are only text. What the command accepts is the string "hmo:" in
// CommandCheckFsm, so a new option needs a change in both places.
constexpr Cmd_CommandTexts CHECK_FSM_TEXTS = {
    .help = "Command check_fsm: checks the transition relation for totality\n"
            "\n"
            "usage: check_fsm [-h] [-m | -o file]\n"
            "\n"
            "Tells whether every state has a successor and, when the reachable states\n"
            "are known, whether every reachable state has one; otherwise a state\n"
            "without successors (or a deadlock state) is printed. Warns when the\n"
            "initial states, the state constraints or the fair states are empty.\n"
            "\n"
            "Command options:\n"
            "    -m\n"
            "\n"
            "        Pipes the output through the program of the PAGER environment\n"
            "        variable, else through more.\n"
            "\n"
            "    -o file\n"
            "\n"
            "        Writes the output to file.\n",
    .usage = "usage: check_fsm [-h] [-m | -o file]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -m \t\tPipes output through the program specified by\n"
             "      \t\tthe \"PAGER\" environment variable if defined,\n"
             "      \t\telse through the UNIX command \"more\".\n"
             "   -o file\tWrites the generated output to \"file\".\n",
};

// The rules given here, that -d needs -v and that -f goes with neither of them, are enforced by
// the command after it has read all options. A change to the allowed combinations belongs in both
// places.
constexpr Cmd_CommandTexts PRINT_REACHABLE_STATES_TEXTS = {
    .help = "Command print_reachable_states: prints the reachable states\n"
            "\n"
            "usage: print_reachable_states [-h] [-v] [-d] [-f] [-o filename]\n"
            "\n"
            "Prints the number of reachable states of the model and the diameter of\n"
            "the machine when the computation is complete; with -v every reachable\n"
            "state (with -d their defines too), with -f the formula of the set.\n"
            "\n"
            "Command options:\n"
            "    -v\n"
            "\n"
            "        Prints the list of reachable states.\n"
            "\n"
            "    -d\n"
            "\n"
            "        Prints the defines of each state too (needs -v).\n"
            "\n"
            "    -f\n"
            "\n"
            "        Prints the formula of the reachable states (not with -v or -d).\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes the report to the file.\n",
    .usage = "usage: print_reachable_states [-h] [-v] [-d] [-f] [-o filename]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -v \t\tPrints the list of reachable states.\n"
             "   -d \t\tPrints the list of reachable states with "
             "defines (Requires -v).\n"
             "   -f \t\tPrints the formula representing the "
             "reachable states.\n"
             "   -o filename\tPrints the result on the specified "
             "filename instead of on standard output\n",
};

// The two limits are handed on to BddFsm_compute_reachable; the command itself only checks that
// they are positive numbers.
constexpr Cmd_CommandTexts COMPUTE_REACHABLE_TEXTS = {
    .help = "Command compute_reachable: computes the reachable states\n"
            "\n"
            "usage: compute_reachable [-h] [-k number] [-t time ]\n"
            "\n"
            "Computes the reachable states of the model layer by layer, within the\n"
            "limits given; a later call resumes from the last frontier. Tells whether\n"
            "the computation is complete, with the diameter of the machine, or how\n"
            "many steps it has performed.\n"
            "\n"
            "Command options:\n"
            "    -k number\n"
            "\n"
            "        At most number forward steps from the last frontier.\n"
            "\n"
            "    -t time\n"
            "\n"
            "        At most time seconds of processor time (the last step may\n"
            "        exceed it).\n",
    .usage = "usage: compute_reachable [-h] [-k number] [-t time ]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -k \t\tLimit the forward search to number steps forward starting from the "
             "last reached frontier.\n"
             "   -t \t\tLimit the forward search to time seconds (The limit can be exceeded "
             "for the duration of the last cycle).\n",
};

constexpr Cmd_CommandTexts PRINT_FAIR_STATES_TEXTS = {
    .help = "Command print_fair_states: prints the fair states\n"
            "\n"
            "usage: print_fair_states [-h] [-v]\n"
            "\n"
            "Prints the number of fair states of the model: the states from which a\n"
            "path starts on which every justice condition holds infinitely often.\n"
            "\n"
            "Command options:\n"
            "    -v\n"
            "\n"
            "        Prints the list of fair states.\n",
    .usage = "usage: print_fair_states [-h] [-v]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -v \t\tPrints the list of fair states.\n",
};

// The format names are written out here, while the message for a bad -f builds its list from the
// printers available. A new format therefore shows up in that message by itself, but not in this
// text.
constexpr Cmd_CommandTexts PRINT_FAIR_TRANSITIONS_TEXTS = {
    .help = "Command print_fair_transitions: prints the fair transitions\n"
            "\n"
            "usage: print_fair_transitions [-h] [-v [-f format] [-o fname]]\n"
            "\n"
            "Prints the number of fair transitions of the model and, with -v or -f,\n"
            "each of them in the format chosen (smv, csv or dot).\n"
            "\n"
            "Command options:\n"
            "    -v\n"
            "\n"
            "        Prints the list of fair transitions.\n"
            "\n"
            "    -f format\n"
            "\n"
            "        Prints the list in the format: smv (the default), csv or dot.\n"
            "\n"
            "    -o fname\n"
            "\n"
            "        Writes the list to the file.\n",
    .usage = "usage: print_fair_transitions [-h] [-v [-f format] [-o fname]]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -v \t\tPrints the list of fair transitions.\n"
             "   -f format\tUse given format when printing the list of fair transitions.\n"
             "      \t\tValid formats are: smv, csv, dot\n"
             "   -o fname\tWrites to given filename (default: stderr).\n",
};

constexpr Cmd_CommandTexts PRINT_FAIR_STATE_INPUT_PAIRS_TEXTS = {
    .help = "Command _print_fair_state_input_pairs: prints the fair state-input pairs\n"
            "\n"
            "usage: _print_fair_state_input_pairs [-h] [-v]\n"
            "\n"
            "Prints the number of fair state-input pairs of the model.\n"
            "\n"
            "Command options:\n"
            "    -v\n"
            "\n"
            "        Prints the list of fair state-input pairs.\n",
    .usage = "usage: _print_fair_state_input_pairs [-h] [-v]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -v \t\tPrints the list of fair state/input pairs.\n",
};

// Besides the required -o, the command wants at least one of the other options, since without them
// there would be nothing to write.
constexpr Cmd_CommandTexts DUMP_FSM_TEXTS = {
    .help = "Command dump_fsm: dumps parts of the machine as a dot graph\n"
            "\n"
            "usage: dump_fsm [-h] -o <fname> [-i][-I][-t][-F][-r][-e <expr>]\n"
            "\n"
            "Writes the selected parts of the model's BDD machine, and the diagrams of\n"
            "an expression, into one dot graph in the file.\n"
            "\n"
            "Command options:\n"
            "    -o fname\n"
            "\n"
            "        The file to write (required).\n"
            "\n"
            "    -e expr\n"
            "\n"
            "        An expression to dump, labelled with its text.\n"
            "\n"
            "    -i, -I, -t, -F, -r\n"
            "\n"
            "        The initial states, the state constraints, the transition\n"
            "        relation, the fair states, the reachable states.\n",
    .usage = "usage: dump_fsm [-h] -o <fname> [-i][-I][-t][-F][-r][-e <expr>]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -o fname \tDumps to the specified file.\n"
             "   -e expr \tDumps the specified expression.\n"
             "   -i \t\tDumps the initial states.\n"
             "   -I \t\tDumps the invariant states.\n"
             "   -t \t\tDumps the transition relation.\n"
             "   -F \t\tDumps the fair states.\n"
             "   -r \t\tDumps the reachable states.\n",
};

StreamMgr_ptr streams_of(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

// 0 when the BDD model is built, else 1 after the message on how to build it.
int model_missing(TesselEnv_ptr env) {
  return Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams_of(env)), true);
}

// Reads the options, makes sure that the model exists, and runs the machine check with its output
// sent to the pager, the file or the normal output. A missing model is reported before leftover
// words are, so "check_fsm foo" without a model gives the message about the model and not the
// usage.
int CommandCheckFsm(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  bool use_pager = false;
  const char* out_file = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hmo:")) != -1;) {
    switch (c) {
    case 'm':
      // Whichever of -m and -o comes second is refused: "-o f -m" stops here, "-m -o f" stops in
      // the case below.
      if (out_file != nullptr) return Cmd_CommandUsage(env, CHECK_FSM_TEXTS);
      use_pager = true;
      break;
    case 'o':
      if (use_pager) return Cmd_CommandUsage(env, CHECK_FSM_TEXTS);
      out_file = st.optarg;
      // This is printed while the options are still being read, before the redirect exists, so the
      // line goes to the normal output and not into the file.
      StreamMgr_print_output(streams, "Output to file: %s\n", out_file);
      break;
    default:
      return Cmd_CommandUsage(env, CHECK_FSM_TEXTS);
    }
  }
  if (model_missing(env) != 0) return 1;
  // After the loop optind is the index of the first word that is not an option. For "check_fsm
  // foo" argc is 2 and optind is 1, so the extra word brings up the usage.
  if (argc != st.optind) return Cmd_CommandUsage(env, CHECK_FSM_TEXTS);

  // The redirect is made after all checks, so a refused command line redirects nothing. It is a
  // local object that lives until the function returns, which keeps it in place for the whole
  // report.
  Cmd_OutputRedirect redirect(env, use_pager, out_file);
  if (redirect.failed()) return 1;
  // The findings are told in the printed report only. The command returns 0 once the check has
  // run, whatever the check found.
  BddFsm_check_machine(TesselEnv_bdd_fsm(env));
  // The option is set in the environment's own options, so it outlasts this command.
  set_forward_search(OptsHandler_get_instance(env));
  return 0;
}

// Checks the option combination, then the model, and only then opens the file, so a refused
// command line neither creates nor empties a file. The report goes to that file or to the shared
// output stream.
int CommandPrintReachableStates(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  bool states = false, defines = false, formula = false;
  const char* out_file = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hfvdo:")) != -1;) {
    switch (c) {
    case 'v':
      states = true;
      break;
    case 'd':
      defines = true;
      break;
    case 'f':
      formula = true;
      break;
    case 'o':
      if (out_file != nullptr) return Cmd_CommandUsage(env, PRINT_REACHABLE_STATES_TEXTS);
      out_file = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, PRINT_REACHABLE_STATES_TEXTS);
    }
  }
  // Of the three flags, the sets that pass these tests are none, -v, -v with -d, and -f alone. All
  // three together are caught by this first test, which shows the usage without a message of its
  // own.
  if (states && formula) return Cmd_CommandUsage(env, PRINT_REACHABLE_STATES_TEXTS);
  if (formula && defines) {
    StreamMgr_print_error(streams, "-f and -d are non combinable!\n");
    return Cmd_CommandUsage(env, PRINT_REACHABLE_STATES_TEXTS);
  }
  // A -d together with -f has already been refused above, so what is left here is -d on its own.
  if (defines && !states) {
    StreamMgr_print_error(streams, "-d requires -v option!\n");
    return Cmd_CommandUsage(env, PRINT_REACHABLE_STATES_TEXTS);
  }
  if (argc != st.optind) return Cmd_CommandUsage(env, PRINT_REACHABLE_STATES_TEXTS);
  if (model_missing(env) != 0) return 1;

  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  FILE* file = nullptr;
  if (out_file != nullptr) {
    file = std::fopen(out_file, "w");
    if (file == nullptr) {
      StreamMgr_print_error(streams, "Unable to open specified file.\n");
      return 1;
    }
    // From here on out is a stream made by this function, where before it was the shared one of
    // the stream manager. The variable file remembers which of the two it is.
    out = OStream_create(file);
  }
  int result = 0;
  // An error raised while printing comes back as a non-zero value instead of leaving the function,
  // so the stream made above is still destroyed below. The printer's own result travels out
  // through the captured variable.
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
        result = BddFsm_print_reachable_states(TesselEnv_bdd_fsm(env), env, out, states, defines,
                                               formula);
      }) != 0) {
    result = 1;
  }
  // Only a stream created here may be destroyed. Without -o, out is the stream manager's output,
  // which later commands go on using.
  if (file != nullptr) OStream_destroy(out);
  return result;
}

// Reads a positive integer option value; prints the message of its kind.
bool positive_value(StreamMgr_ptr streams, const char* text, const char* what, int* value) {
  // A text with no leading number, such as "abc", converts nothing and is refused here; an empty
  // text makes sscanf return EOF, which also differs from 1.
  if (std::sscanf(text, "%d", value) != 1) {
    StreamMgr_print_error(streams, "You must specify a valid integer number as %s!\n", what);
    return false;
  }
  // Zero and negative numbers were read correctly and get a message of their own: "0" and "-3"
  // both end here. The value has been written by then, so a caller must not use it after a false
  // result.
  if (*value <= 0) {
    StreamMgr_print_error(streams, "You must specify a positive number as %s!\n", what);
    return false;
  }
  return true;
}

// Resumes or starts the search within the limits given and tells how far it got. Both outcomes,
// complete or not, return 0; a result of 1 means a refused limit or a missing model.
int CommandComputeReachable(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  // The value -1 stands for a limit that was not given and is handed on as it is. It cannot clash
  // with a real limit, because positive_value lets only numbers above zero through.
  int k = -1;
  int t = -1;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "t:k:h")) != -1;) {
    switch (c) {
    case 'k':
      if (k != -1) StreamMgr_print_error(streams, "You cannot specify -k more than once!\n");
      if (!positive_value(streams, st.optarg, "k", &k)) return 1;
      break;
    case 't':
      if (t != -1) StreamMgr_print_error(streams, "You cannot specify -t more than once!\n");
      if (!positive_value(streams, st.optarg, "time", &t)) return 1;
      break;
    default:
      return Cmd_CommandUsage(env, COMPUTE_REACHABLE_TEXTS);
    }
  }
  if (argc != st.optind) return Cmd_CommandUsage(env, COMPUTE_REACHABLE_TEXTS);
  if (model_missing(env) != 0) return 1;

  int layers = 0;
  // One counter serves both messages: with a complete search it is printed as the diameter,
  // otherwise as the number of steps performed. These messages go to the error stream, unlike the
  // reports of the printing commands.
  if (BddFsm_compute_reachable(TesselEnv_bdd_fsm(env), k, t, &layers)) {
    StreamMgr_print_error(streams, "The computation of reachable states has been completed.\n");
    StreamMgr_print_error(streams, "The diameter of the FSM is %d.\n", layers);
  } else {
    StreamMgr_print_error(streams,
                          "The computation of reachable states has not been completed yet.\n");
    StreamMgr_print_error(streams, "The number of performed steps is %d.\n", layers);
  }
  return 0;
}

// print_fair_states and _print_fair_state_input_pairs: "-v" lists them.
int fair_report(TesselEnv_ptr env, int argc, char** argv, const Cmd_CommandTexts& texts,
                int (*report)(BddFsm_ptr, TesselEnv_ptr, OStream_ptr, bool)) {
  bool verbose = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hv")) != -1;) {
    // Both -h and an unknown option arrive here as something other than 'v' and show the usage of
    // the command whose texts were passed in.
    if (c != 'v') return Cmd_CommandUsage(env, texts);
    verbose = true;
  }
  if (model_missing(env) != 0) return 1;
  // The report function does the counting and printing, and its result becomes the result of the
  // command. The two callers differ only in this function and in their texts.
  return report(TesselEnv_bdd_fsm(env), env, StreamMgr_get_output_ostream(streams_of(env)),
                verbose);
}

// The printer is passed as a plain function pointer, so its signature must stay the same as that
// of the state-input pair printer.
int CommandPrintFairStates(TesselEnv_ptr env, int argc, char** argv) {
  return fair_report(env, argc, argv, PRINT_FAIR_STATES_TEXTS, BddFsm_print_fair_states);
}

int CommandPrintFairStateInputPairs(TesselEnv_ptr env, int argc, char** argv) {
  return fair_report(env, argc, argv, PRINT_FAIR_STATE_INPUT_PAIRS_TEXTS,
                     BddFsm_print_fair_state_input_pairs);
}

// The file is opened while the options are read, so each later way out has to release it through
// drop_file. Without -o the list goes to the shared output stream, which drop_file never touches
// because file stays null.
int CommandPrintFairTransitions(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  // This format holds for -v without -f; a later -f replaces it.
  int format = BDD_FSM_TRANS_PRINTER_SMV;
  bool list = false;
  OStream_ptr file = nullptr;
  // The file of the last -o is the one kept.
  auto drop_file = [&] {
    // Setting the pointer back to null makes a second call harmless, so the exits can call this
    // without knowing whether a file was opened.
    if (file != nullptr) OStream_destroy(file);
    file = nullptr;
  };
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "ho:vf:")) != -1;) {
    switch (c) {
    case 'v':
      list = true;
      break;
    case 'f':
      format = BddFsm_trans_printer_format_from_string(st.optarg);
      // A result of -1 means that the name is unknown. The message then lists the names the
      // printer module offers, with the comma put before every name but the first.
      if (format == -1) {
        std::string names;
        for (int f : BddFsm_trans_printer_get_avail_formats()) {
          if (!names.empty()) names += ", ";
          names += BddFsm_trans_printer_format_to_string(f);
        }
        StreamMgr_print_error(streams, "Invalid format. Valid formats are: %s\n", names.c_str());
        drop_file();
        return 1;
      }
      // Choosing a format implies the list, so "-f csv" works without -v.
      list = true;
      break;
    // The braces give f a scope of its own. Without them the jump to the default label would cross
    // its initialisation, which C++ does not allow.
    case 'o': {
      // The earlier file is released before the new one is opened, so naming the same file twice
      // does not leave two streams writing to it. It also means that the failure return below has
      // nothing left to release.
      drop_file();
      FILE* f = std::fopen(st.optarg, "w");
      if (f == nullptr) {
        StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", st.optarg);
        return 1;
      }
      file = OStream_create(f);
      break;
    }
    default:
      drop_file();
      return Cmd_CommandUsage(env, PRINT_FAIR_TRANSITIONS_TEXTS);
    }
  }
  if (model_missing(env) != 0) {
    drop_file();
    return 1;
  }
  OStream_ptr out = file != nullptr ? file : StreamMgr_get_output_ostream(streams);
  // Without -v or -f the printer gets 0 in place of a format, the case in which the help text
  // promises the number of transitions only.
  const int result =
      BddFsm_print_fair_transitions(TesselEnv_bdd_fsm(env), env, list ? format : 0, out);
  // The result is kept in a variable so that the file can be released between printing and
  // returning. When out is the shared stream, this call does nothing.
  drop_file();
  return result;
}

// Collects the wanted parts as flags, opens the file, turns the text of -e into a typed expression
// and hands everything to BddFsm_dump_fsm in one call. When -o or -e is repeated, the last one
// counts.
int CommandDumpFsm(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  const char* out_file = nullptr;
  const char* expr_text = nullptr;
  bool init = false, invar = false, trans = false, fair = false, reachable = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "ho:e:iItFr")) != -1;) {
    switch (c) {
    case 'o':
      out_file = st.optarg;
      break;
    case 'e':
      expr_text = st.optarg;
      break;
    case 'i':
      init = true;
      break;
    case 'I':
      invar = true;
      break;
    case 't':
      trans = true;
      break;
    case 'F':
      fair = true;
      break;
    case 'r':
      reachable = true;
      break;
    default:
      return Cmd_CommandUsage(env, DUMP_FSM_TEXTS);
    }
  }
  if (argc != st.optind) return Cmd_CommandUsage(env, DUMP_FSM_TEXTS);
  if (model_missing(env) != 0) return 1;
  if (out_file == nullptr) {
    StreamMgr_print_error(streams, "Output file must be specified\n");
    return 1;
  }
  // An expression alone is enough: "-o f -e x" passes, while "-o f" by itself is refused before
  // the file is opened.
  if (!(init || invar || trans || fair || reachable || expr_text != nullptr)) {
    StreamMgr_print_error(streams, "At least one option in 'eiItFr' must be specified.\n");
    return 1;
  }
  FILE* file = std::fopen(out_file, "w");
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Problems opening output file '%s'.\n", out_file);
    return 1;
  }
  // Several returns follow the opening of the file, and the destructor closes it on each of them.
  // On the last return it runs after BddFsm_dump_fsm has finished, so that function must leave the
  // file open.
  struct FileHold {
    FILE* f;
    ~FileHold() { std::fclose(f); }
  } hold{file};

  // Without -e both expr and expr_text stay null and are handed on like that.
  node_ptr expr = Nil;
  if (expr_text != nullptr) {
    SymbTable_ptr symbols = TesselEnv_symb_table(env);
    node_ptr parsed = Nil;
    // A text that does not parse and one that yields no expression are treated alike: the command
    // ends with 1.
    if (Parser_ReadNextExprFromString(env, expr_text, &parsed) != 0 || parsed == Nil) return 1;
    // A return inside the callback would leave only the callback, so a refused type is carried out
    // in this flag. An error raised during flattening or type checking is reported by the result
    // of ErrorMgr_protect instead.
    int failed = 0;
    if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
          // The parser's result wraps the expression, which is the right child of the first list
          // element. It is flattened before its type is asked for, and the flattened form is what
          // gets dumped.
          expr = Compile_FlattenSexp(symbols, cdr(car(parsed)), Nil);
          SymbType_ptr type =
              TypeChecker_get_expression_type(SymbTable_get_type_checker(symbols), expr, Nil);
          if (SymbType_is_error(type)) {
            StreamMgr_print_error(streams, "Type of expression is not correct.\n");
            // Only the flag is set here; the command returns 1 after the protected part has ended
            // normally.
            failed = 1;
          } else if (SymbType_is_real(type) || SymbType_is_continuous(type) ||
                     SymbType_is_statement(type)) {
            StreamMgr_print_error(streams, "Type of expression is not supported.\n");
            failed = 1;
          }
        }) != 0) {
      return 1;
    }
    if (failed != 0) return 1;
  }
  // The expression goes along with its original text, which serves as the label in the graph,
  // since expr itself is already flattened.
  return BddFsm_dump_fsm(TesselEnv_bdd_fsm(env), env, expr, expr_text, init, invar, trans, fair,
                         reachable, file);
}

} // namespace

// Registers the commands of this group in one table. Each name here must also stand in the list of
// Bdd_End.
void Bdd_Init(TesselEnv_ptr env) {
  // The table is static, so its rows are still valid after this function has returned, as are the
  // texts they point to.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "check_fsm", .fp = CommandCheckFsm, .texts = &CHECK_FSM_TEXTS, .reentrant = false},
      {.name = "print_reachable_states",
       .fp = CommandPrintReachableStates,
       .texts = &PRINT_REACHABLE_STATES_TEXTS,
       .reentrant = false},
      {.name = "compute_reachable",
       .fp = CommandComputeReachable,
       .texts = &COMPUTE_REACHABLE_TEXTS,
       .reentrant = false},
      {.name = "print_fair_states",
       .fp = CommandPrintFairStates,
       .texts = &PRINT_FAIR_STATES_TEXTS,
       .reentrant = false},
      {.name = "print_fair_transitions",
       .fp = CommandPrintFairTransitions,
       .texts = &PRINT_FAIR_TRANSITIONS_TEXTS,
       .reentrant = false},
      {.name = "_print_fair_state_input_pairs",
       .fp = CommandPrintFairStateInputPairs,
       .texts = &PRINT_FAIR_STATE_INPUT_PAIRS_TEXTS,
       .reentrant = false},
      {.name = "dump_fsm", .fp = CommandDumpFsm, .texts = &DUMP_FSM_TEXTS, .reentrant = false},
  };
  Cmd_CommandAddTable(env, commands);
}

void Bdd_End(TesselEnv_ptr env) {
  // The names are repeated by hand and not taken from the table, which is local to Bdd_Init. A
  // command added there but not here would stay registered after the shut-down.
  for (const char* name :
       {"check_fsm", "print_reachable_states", "compute_reachable", "print_fair_states",
        "print_fair_transitions", "_print_fair_state_input_pairs", "dump_fsm"})
    Cmd_CommandRemove(env, name);
}
