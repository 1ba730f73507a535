// The inspection commands of the compiled model. Each parses its options,
// checks the phase it needs, chooses the output and leaves the report to the
// compilation package.
#include "tessel/shell/compile/compileInspectCmd.h"

#include "tessel/core/compile/build/compileReports.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trans/bdd/ClusterOptions.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"

namespace compile_inspect_cmd {

// The definitions are constexpr, which alone would give them internal linkage. The header's
// earlier extern declarations make them visible to the command table elsewhere, so the include of
// that header must stay above them. The option letters listed here are kept by hand in step with
// the getopt string in CommandShowVars: a new option needs a change in both texts and in that
// string.
constexpr Cmd_CommandTexts SHOW_VARS_TEXTS = {
    .help = "Command show_vars: shows the variables and their types\n"
            "\n"
            "usage: show_vars [-h] [-s] [-f] [-i] [-v] [-t | -V | -D] [-m | -o file]\n"
            "\n"
            "Prints how many input, state and frozen variables the flattened model has,\n"
            "grouped by type, then the selected variables with their types and the\n"
            "number of bits they are encoded with. Without -s, -f or -i every kind of\n"
            "variable is selected.\n"
            "\n"
            "Command options:\n"
            "    -s, -f, -i\n"
            "\n"
            "        Select the state, frozen and input variables.\n"
            "\n"
            "    -t\n"
            "\n"
            "        Prints only the number of selected variables, grouped by type.\n"
            "\n"
            "    -V\n"
            "\n"
            "        Prints only the selected variables with their types.\n"
            "\n"
            "    -D\n"
            "\n"
            "        Prints only the defines with their types.\n"
            "\n"
            "    -v\n"
            "\n"
            "        Prints long types whole.\n"
            "\n"
            "    -m\n"
            "\n"
            "        Pipes the output through the program named by PAGER (else \"more\").\n"
            "\n"
            "    -o file\n"
            "\n"
            "        Writes the output to the file.\n",
    .usage = "usage: show_vars [-h] [-s] [-f] [-i] [-v] [-t | -V | -D] [-m | -o file]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -s \t\tPrints the state variables.\n"
             "  -f \t\tPrints the frozen variables.\n"
             "  -i \t\tPrints the input variables.\n"
             "  -t \t\tPrints only the number of variables (among selected kinds), grouped by "
             "type.\n"
             "     \t\tThis option is incompatible with -V and -D.\n"
             "  -V \t\tPrints only the list of variables with their types (among selected "
             "kinds),\n"
             "     \t\twith no summary information. This option is incompatible with -t and -D\n"
             "  -D \t\tPrints only the list of defines. Incompatible with -t and -V.\n"
             "  -v \t\tPrints verbosely.\n"
             "  -m \t\tPipes output through the program specified by the \"PAGER\".\n"
             "     \t\tenvironment variable if defined, else through the UNIX command "
             "\"more\".\n"
             "  -o file\tWrites the generated output to \"file\".\n"
             "\n  By default, if no type specifiers (-s, -f, -i) are used, all\n"
             "  variable types will be printed. When using one or more type\n"
             "  specifiers (e.g. -s), only variables belonging to selected types\n"
             "  will be printed.\n",
};

// CommandShowDependencies shows the usage text not only for wrong options but also after a bad
// bound, a parse error and an expression that fails type checking, so it has to make sense beneath
// those messages.
constexpr Cmd_CommandTexts SHOW_DEPENDENCIES_TEXTS = {
    .help = "Command show_dependencies: shows the variables an expression depends on\n"
            "\n"
            "usage: show_dependencies [-h] [-k bound] -e <next_expr>\n"
            "\n"
            "Prints the set of variables the expression depends on through the\n"
            "assignments and constraints of the flattened model, following the\n"
            "dependencies to their fixpoint or for at most the given number of steps.\n"
            "\n"
            "Command options:\n"
            "    -k bound\n"
            "\n"
            "        Stops after the given number of steps.\n"
            "\n"
            "    -e expr\n"
            "\n"
            "        The expression (next values allowed).\n",
    .usage = "usage: show_dependencies [-h] [-k bound] -e <next_expr>\n"
             "\t-k bound\tStop searching dependencies at step \"bound\"\n"
             "\t-e expr\tThe expression on which dependencies are computed on\n",
};

// The two spellings -o and -f fill the same variable in CommandWriteOrder, so the synopsis shows
// them as alternatives: giving both, or one of them twice, ends in the usage text.
constexpr Cmd_CommandTexts WRITE_ORDER_TEXTS = {
    .help = "Command write_order: writes the BDD variable order to a file\n"
            "\n"
            "usage: write_order [-h] | [-b] [(-o | -f) <file>]\n"
            "\n"
            "Writes the current order of the BDD variables, one name a line, in the\n"
            "form that read_model -i and encode_variables -i read back. Without a file\n"
            "the option output_order_file names it; when that is empty the order goes\n"
            "to the output stream.\n"
            "\n"
            "Command options:\n"
            "    -b\n"
            "\n"
            "        Writes the bits of scalar variables instead of the variables (see\n"
            "        the option write_order_dumps_bits).\n"
            "\n"
            "    -o file, -f file\n"
            "\n"
            "        The file to write.\n",
    .usage = "usage: write_order [-h] | [-b] [(-o | -f) <file>]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -b \t\tDumps bits of scalar variables instead of the single \n"
             "      \t\tscalar variables. \n"
             "      \t\tSee also the system variable write_order_dumps_bits.\n"
             "   -o <file>\tWrites ordering to file <file>.\n"
             "   -f <file>\tThe same of option -o. Supplied for backward compatibility.\n",
};

constexpr Cmd_CommandTexts PRINT_IWLS95OPTIONS_TEXTS = {
    .help = "Command print_iwls95options: prints the clustering options\n"
            "\n"
            "usage: print_iwls95options [-h]\n"
            "\n"
            "Prints the settings the Iwls95 partitioning of the transition relation\n"
            "uses, as the options now give them.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: print_iwls95options [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

// The -p described here asks for more than the other options: the built model is enough for the
// sizes, while the predicates also need the flattening phase to be marked as done.
constexpr Cmd_CommandTexts PRINT_FSM_STATS_TEXTS = {
    .help = "Command print_fsm_stats: prints statistics of the BDD machine\n"
            "\n"
            "usage: print_fsm_stats [-h] [-m] [-o file] [-p]\n"
            "\n"
            "Prints the sizes of the BDDs of the machine's initial states, constraints\n"
            "and transition clusters. The BDD model must have been built.\n"
            "\n"
            "Command options:\n"
            "    -m\n"
            "\n"
            "        Pipes the output through the program named by PAGER (else \"more\").\n"
            "\n"
            "    -o file\n"
            "\n"
            "        Writes the output to the file.\n"
            "\n"
            "    -p\n"
            "\n"
            "        Prints also the normalised predicates of the model: Boolean\n"
            "        expressions without Boolean sub-expressions.\n",
    .usage = "usage: print_fsm_stats [-h] [-m] [-o file] [-p]\n"
             "   -h \t\tPrints the command usage\n"
             "   -m \t\tPipes output through the program specified by\n"
             "      \t\tthe \"PAGER\" shell variable if defined,\n"
             "      \t\t else through the UNIX command \"more\"\n"
             "   -p \t\tPrints out the normalized predicates the FSM\n"
             "      \t\tconsists of. A normalized predicate is a boolean\n"
             "      \t\texpression without boolean sub-expressions.\n"
             "   -o file\tWrites the output to \"file\".\n",
};

namespace {

// The phase checks below take a plain FILE* for their complaint, so this fetches the current error
// stream at each call instead of keeping a pointer that a later redirection could leave behind.
FILE* error_stream(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// The pager (-m) or a file (-o) as output; the two exclude each other.
struct OutputChoice {
  // At most one of the two fields is set at any time, and take keeps it so. With neither set the
  // output stays where it is.
  bool pager = false;
  const char* file = nullptr;
  // False when the option clashes with the one read before.
  bool take(int c, const char* arg) {
    // Any letter other than m is treated as the file option, so callers must filter the letters
    // first. Repeating the same option is accepted: with "-o a -o b" the file is b, and a second
    // -m changes nothing. "-m -o a" and "-o a -m" both give false, whichever comes first.
    if (c == 'm') {
      if (file != nullptr) return false;
      pager = true;
    } else {
      if (pager) return false;
      file = arg;
    }
    return true;
  }
};

} // namespace

// Works in three stages: read the options into flags, settle the defaults and check the phase,
// then redirect the output and hand the flags to the report. Nothing is opened or printed as a
// report until the options and the phase are known to be good.
int CommandShowVars(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  bool state = false, frozen = false, input = false;
  bool total_only = false, list_only = false, defines_only = false, verbose = false;
  OutputChoice output;
  Utils_getopt_state st;
  // The scan position lives in this local state and not in globals, so each run of the command
  // starts at its first argument. It must be initialised before the first Utils_getopt call.
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hsiftVDvmo:")) != -1;) {
    switch (c) {
    case 's':
      state = true;
      break;
    case 'f':
      frozen = true;
      break;
    case 'i':
      input = true;
      break;
    case 't':
      // The modes -t, -V and -D exclude each other, and each case tests only the other two, so a
      // repeated "-t -t" passes while "-t -V" stops at the second option. The clash gets its own
      // message and answers 1 without the usage text.
      if (list_only || defines_only) {
        StreamMgr_print_error(streams, "-t is incompatible with options -V or -D.\n");
        return 1;
      }
      total_only = true;
      break;
    case 'V':
      if (total_only || defines_only) {
        StreamMgr_print_error(streams, "-V is incompatible with options -t or -D.\n");
        return 1;
      }
      list_only = true;
      break;
    case 'D':
      if (list_only || total_only) {
        StreamMgr_print_error(streams, "-D is incompatible with options -V or -t.\n");
        return 1;
      }
      defines_only = true;
      break;
    case 'v':
      verbose = true;
      break;
    case 'm':
    case 'o':
      // The argument matters for -o only; for -m, take ignores it. A clash ends here, before the
      // notice below is printed.
      if (!output.take(c, st.optarg)) return Cmd_CommandUsage(env, SHOW_VARS_TEXTS);
      // The notice is written while the options are still being read, so it goes to the normal
      // output and not into the chosen file. It also appears when a later option or the phase
      // check makes the command fail.
      if (c == 'o') StreamMgr_print_output(streams, "Output to file: %s\n", st.optarg);
      break;
    default:
      return Cmd_CommandUsage(env, SHOW_VARS_TEXTS);
    }
  }
  // Words left after the options are refused, since the command takes no operands.
  if (st.optind != argc) return Cmd_CommandUsage(env, SHOW_VARS_TEXTS);
  // No selector means every kind. One selector is enough to turn this default off: "-s" leaves
  // frozen and input false, and only state variables are shown.
  if (!state && !frozen && !input) state = frozen = input = true;
  // The report reads the flattened model, so this check has to come before it. It also comes
  // before the redirection, so a refused command starts no pager and creates no file.
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;

  // The redirection lasts as long as this object, so it must remain in scope until the report is
  // written. Turning it into a temporary would end it before the first line of output.
  Cmd_OutputRedirect redirect(env, output.pager, output.file);
  if (redirect.failed()) return 1;
  // The output stream is asked for only now, with the redirection in place. A stream fetched at
  // the top of the function could still be the one from before it.
  Compile_show_vars(env, total_only, defines_only, list_only, state, frozen, input,
                    StreamMgr_get_output_ostream(streams), verbose);
  return 0;
}

// Turns the text of -e into a checked expression and then follows its dependencies through the
// flattened model. The steps depend on each other: the phase check comes before parsing, parsing
// before type checking, and only a well-formed expression reaches the cone computation.
int CommandShowDependencies(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The value -1 has two jobs: during option reading it means that -k has not been seen, and in
  // the cone computation it means no limit on the steps. A user's bound can therefore never be
  // negative.
  int bound = -1;
  const char* text = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hk:e:")) != -1;) {
    // A second -k finds bound already different from -1 and falls through to the usage branch, as
    // does a second -e. After "-k 3 -k 5" nothing is computed.
    if (c == 'k' && bound == -1) {
      // Both text that is no number and a negative number are refused: "-k 0" is accepted, "-k -2"
      // is not. Letting -1 through would silently turn a bounded search into an unbounded one.
      if (util_str2int(st.optarg, &bound) != 0 || bound < 0) {
        StreamMgr_print_error(streams, "Error: '%s' is not a valid fixpoint\n", st.optarg);
        return Cmd_CommandUsage(env, SHOW_DEPENDENCIES_TEXTS);
      }
    } else if (c == 'e' && text == nullptr) {
      text = st.optarg;
    } else {
      return Cmd_CommandUsage(env, SHOW_DEPENDENCIES_TEXTS);
    }
  }
  // The expression is mandatory although it is written as an option, so its absence is tested here
  // together with stray words.
  if (text == nullptr || st.optind != argc) return Cmd_CommandUsage(env, SHOW_DEPENDENCIES_TEXTS);
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;

  node_ptr parsed = Nil;
  // A successful status with an empty result is treated as a failure too, because the next step
  // takes the result apart.
  if (Parser_ReadNextExprFromString(env, text, &parsed) != 0 || parsed == Nil) {
    StreamMgr_print_error(streams, "Parsing error: expected an next expression.\n");
    return Cmd_CommandUsage(env, SHOW_DEPENDENCIES_TEXTS);
  }
  // The parser returns the expression under a top node, and its left child is the expression
  // itself. The type checker and the cone computation both work on that child.
  node_ptr expr = car(parsed);
  SymbTable_ptr symbols = TesselEnv_symb_table(env);
  // Nil as context means that names are resolved from the top level of the model, so they must be
  // given fully qualified.
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(symbols), expr, Nil))
    return Cmd_CommandUsage(env, SHOW_DEPENDENCIES_TEXTS);

  // Read only after the phase check above, which vouches that flattening has put the hierarchy
  // into the environment.
  FlatHierarchy_ptr fh = FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  Set_t deps = ComputeCOIFixpoint(symbols, fh, expr, bound, nullptr);
  Set_PrintSet(TesselEnv_wff_printer(env), error_stream(env), deps, nullptr, nullptr);
  StreamMgr_print_error(streams, "\n");
  // The set belongs to this function once it has been computed, so it is released after printing,
  // on the only path that creates it.
  Set_ReleaseSet(deps);
  return 0;
}

// Every way out passes through the local function done, errors and -h included, so that a batch
// run ends with the right result whichever check stops the command. A new return must be wrapped
// in it as well.
int CommandWriteOrder(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // A batch run (without dynamic reordering) ends here, with the result.
  auto done = [env, opts](int result) {
    if (opt_batch(opts) && !opt_reorder(opts)) ErrorMgr_tessel_exit(TesselEnv_errors(env), result);
    return result;
  };
  // The option supplies the starting value and -b can only switch the bits on. When the option is
  // already set, -b makes no difference and nothing on the command line turns it off.
  bool bits = opt_write_order_dumps_bits(opts);
  const char* file = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "o:f:hb")) != -1;) {
    if (c == 'b') {
      bits = true;
    } else if ((c == 'o' || c == 'f') && file == nullptr) {
      file = st.optarg;
    } else {
      return done(Cmd_CommandUsage(env, WRITE_ORDER_TEXTS));
    }
  }
  if (st.optind != argc) return done(Cmd_CommandUsage(env, WRITE_ORDER_TEXTS));
  // The order being written is that of the BDD manager's variables, so without a manager there is
  // nothing to write. The test stands before the encoding check and gives its own message.
  if (DDMgr_get_instance(env) == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "The DD Manager has not been created yet.\n");
    return done(1);
  }
  if (Compile_check_if_encoding_was_built(env, error_stream(env)) != 0) return done(1);
  // The command line wins over the option, which is consulted only when neither -o nor -f was
  // given.
  if (file == nullptr) file = get_output_order_file(opts);
  return done(BddEnc_write_var_ordering(TesselEnv_bdd_enc(env), file, bits));
}

// Builds a fresh set of clustering options from the option handler, prints it and destroys it
// again. The output therefore shows what the options say at this moment, not what an already built
// partitioning was made with.
int CommandPrintIwls95Options(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // The only known option is -h, so any option at all, known or not, leads to the usage text, and
  // one call is enough in place of a loop.
  if (Utils_getopt(&st, argc, argv, "h") != -1)
    return Cmd_CommandUsage(env, PRINT_IWLS95OPTIONS_TEXTS);
  ClusterOptions_ptr options = ClusterOptions_create(OptsHandler_get_instance(env));
  ClusterOptions_print(options, StreamMgr_get_output_stream(TesselEnv_streams(env)));
  ClusterOptions_destroy(options);
  return 0;
}

// Differs from show_vars in the check it needs: the sizes come from the BDD machine, so the model
// must be built and not merely flattened.
int CommandPrintFsmStats(TesselEnv_ptr env, int argc, char** argv) {
  OutputChoice output;
  bool predicates = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hmpo:")) != -1;) {
    if (c == 'p') {
      predicates = true;
    } else if ((c != 'm' && c != 'o') || !output.take(c, st.optarg)) {
      // Reached for -h, for an unknown option and for a clash of -m with -o. The condition tests
      // the letter before it calls take, so take never sees anything but m and o.
      return Cmd_CommandUsage(env, PRINT_FSM_STATS_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, PRINT_FSM_STATS_TEXTS);
  if (Compile_check_if_model_was_built(env, error_stream(env), true) != 0) return 1;
  // Tested apart from the model check, because only -p needs the flattened hierarchy; without -p
  // the phase is not looked at. It precedes the redirection, so the message is not preceded by an
  // opened file or pager.
  if (predicates && !cmp_struct_get_flatten_hrc(Compile_phases(env))) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "\nError: option -p of print_fsm_stats requires the model be "
                          "flattened. Use command \"flatten_hierarchy\".\n");
    return 1;
  }
  // The file is mentioned only at verbosity 2 or higher, and before the redirection starts.
  if (output.file != nullptr && opt_verbose_level_gt(OptsHandler_get_instance(env), 1))
    Logger_log(TesselEnv_logger(env), "Output to file: %s\n", output.file);
  Cmd_OutputRedirect redirect(env, output.pager, output.file);
  if (redirect.failed()) return 1;
  // The report's own result becomes the command's result. The redirection is undone after the
  // call, when the object goes out of scope.
  return Compile_print_fsm_stats(env, TesselEnv_bdd_fsm(env),
                                 StreamMgr_get_output_stream(TesselEnv_streams(env)), predicates);
}

} // namespace compile_inspect_cmd
