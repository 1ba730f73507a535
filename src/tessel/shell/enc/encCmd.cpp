// The encoding commands: direct access to the environment's BDD encoder.
#include "tessel/shell/enc/encCmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <strings.h>

namespace {

// Three shell commands use the environment's BDD encoder: one empties its evaluation cache, the
// other two parse an expression from the command line and have it printed or dumped. Each depends
// on earlier compilation steps and checks them before it goes to the encoder: encoded variables
// for the cache and the dump, a built model for print_formula. The parsed expression goes straight
// from the parser to the encoder's printing functions, and the handlers keep nothing between
// calls. Their answers differ: once past its options, print_formula returns 0 on every path, while
// dump_expr returns 1 on its own errors.
constexpr Cmd_CommandTexts CLEAN_SEXP2BDD_CACHE_TEXTS = {
    .help = "Command clean_sexp2bdd_cache: cleans the cache of evaluated expressions\n"
            "\n"
            "usage: clean_sexp2bdd_cache [-h]\n"
            "\n"
            "Empties the BDD encoder's cache of expressions evaluated into ADDs and\n"
            "BDDs and frees the intermediate diagrams it holds. The variables must\n"
            "have been encoded (\"encode_variables\").\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: clean_sexp2bdd_cache [-h]\n"
             "   -h \t\tPrints the command usage\n"
             "The command cleans the cache and frees intermediate BDDs constructed\n"
             "during evaluation of symbolic expressions into ADD and BDD form\n",
};

// The letters given here must agree with the scan string "hvf" in CommandPrintFormula, and -v and
// -f exclude each other there.
constexpr Cmd_CommandTexts PRINT_FORMULA_TEXTS = {
    .help = "Command print_formula: prints the models or the formula of a predicate\n"
            "\n"
            "usage: print_formula [-h] | [-v] | [-f] <expr>\n"
            "\n"
            "Evaluates the predicate over the variables of the built BDD model and\n"
            "prints, between two rules, the number of its models; with -v the models\n"
            "themselves, with -f the simplified canonical formula over the state and\n"
            "frozen variables.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -v\n"
            "\n"
            "        Prints explicit models of the formula.\n"
            "\n"
            "    -f\n"
            "\n"
            "        Prints the simplified and canonical formula.\n",
    .usage = "usage: print_formula [-h] | [-v] | [-f] <expr>\n"
             "   -h \t\tPrints the command usage.\n"
             "   -v \t\tPrints explicit models of the formula.\n"
             "   -f \t\tPrints the simplified and canonical formula.\n",
};

// In the scan string of CommandDumpExpr the letters e, f and o each carry a colon because they
// take a value, while h stands alone. Both -e and -f are required, which the handler checks itself
// after the scan.
constexpr Cmd_CommandTexts DUMP_EXPR_TEXTS = {
    .help = "Command dump_expr: dumps the decision diagrams of an expression\n"
            "\n"
            "usage: dump_expr [-h] | -e <expr> -f <format> [-o fname]\n"
            "\n"
            "Evaluates the expression (next values allowed) and writes its decision\n"
            "diagrams as a graph, named after the expression's text. The variables\n"
            "must have been encoded.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -e <expr>\n"
            "\n"
            "        The expression to dump.\n"
            "\n"
            "    -f <format>\n"
            "\n"
            "        The format: dot or davinci (in any case).\n"
            "\n"
            "    -o <fname>\n"
            "\n"
            "        Writes to the file instead of the output stream.\n",
    .usage = "usage: dump_expr [-h] | -e <expr> -f <format> [-o fname]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -e <expr> \tExpression to be dumped.\n"
             "   -f <format> \tThe format of dumping (e.g. 'dot').\n"
             "   -o <fname> \tThe output file name.\n",
};

// The formats of dump_expr, with the numbers the dump takes.
struct DumpFormat {
  // Compared without regard to case and printed in the list of valid formats.
  const char* name;
  // Must not be 0, which CommandDumpExpr uses for "no match".
  int code;
};
constexpr DumpFormat DUMP_FORMATS[] = {{"dot", 1}, {"davinci", 2}};

int CommandCleanSexp2BddCache(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // The order of the two tests matters: optind marks the first operand only once the scan has
  // ended with -1. The command takes no operands, so "clean_sexp2bdd_cache x" leaves optind at 1
  // with argc 2 and gets the usage.
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc)
    return Cmd_CommandUsage(env, CLEAN_SEXP2BDD_CACHE_TEXTS);
  // The flag is tested first so that the encoder is asked for only after the variables have been
  // encoded.
  if (cmp_struct_get_encode_variables(Compile_phases(env)))
    return Enc_clean_evaluation_cache(env, TesselEnv_bdd_enc(env));
  StreamMgr_print_error(TesselEnv_streams(env), "ERROR: BDD encoding has to be created before. "
                                                "Use \"encode_variables\" command.\n\n");
  return Cmd_CommandUsage(env, CLEAN_SEXP2BDD_CACHE_TEXTS);
}

// Works in stages: options, operand, model check, parsing, printing. Each stage that fails prints
// its message and ends the command with 0, so a caller can't tell from the result whether a
// formula was printed.
int CommandPrintFormula(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  bool models = false;
  bool formula = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "hvf")) != -1;) {
    if (c == 'v') {
      models = true;
    } else if (c == 'f') {
      formula = true;
    } else {
      return Cmd_CommandUsage(env, PRINT_FORMULA_TEXTS);
    }
  }
  // The usage call's own result is dropped here, unlike for -h above, and the command answers 0.
  // With neither option both flags stay false, which asks for the number of models alone.
  if (models && formula) {
    Cmd_CommandUsage(env, PRINT_FORMULA_TEXTS);
    return 0;
  }
  // Only the first operand is read, so an expression with spaces has to arrive as one argument. A
  // missing operand and an empty one are treated alike.
  const char* text = st.optind < argc ? argv[st.optind] : nullptr;
  if (text == nullptr || text[0] == '\0') {
    StreamMgr_print_error(streams, "No expression given.\n\n");
    Cmd_CommandUsage(env, PRINT_FORMULA_TEXTS);
    return 0;
  }
  if (Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0)
    return 0;

  // Laid out like a command's argv: slot 0, where the command name would stand, is left null and
  // the text is at index 1, hence the count of 2 below.
  const char* words[] = {nullptr, text};
  node_ptr parsed = Nil;
  // Success needs both a zero result and a node: a parse that reports no error but yields Nil is
  // refused too, so the steps below can rely on a real expression.
  if (Parser_ReadCmdFromString(env, 2, words, "SIMPWFF ", ";", &parsed) != 0 || parsed == Nil) {
    StreamMgr_print_error(streams, "Parsing error: expected an expression.\n");
    return 0;
  }
  // The expression in its shared form: printing the same text again finds
  // what was computed for it, and leaves nothing behind.
  node_ptr expr = Parser_share_and_release(env, parsed);
  // The predicate is passed as a one-element list, a CONS node with the expression on the left and
  // Nil on the right.
  BddEnc_print_formula(env, NodeMgr_find_node(TesselEnv_nodes(env), CONS, expr, Nil), models,
                       formula);
  return 0;
}

// Checks everything it can before opening the output file, and returns the dump's own result at
// the end. When an option is repeated, the last value counts.
int CommandDumpExpr(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* text = nullptr;
  const char* format_name = nullptr;
  const char* out_name = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "he:o:f:")) != -1;) {
    switch (c) {
    case 'e':
      text = st.optarg;
      break;
    case 'f':
      format_name = st.optarg;
      break;
    case 'o':
      out_name = st.optarg;
      break;
    case 'h':
      return Cmd_CommandUsage(env, DUMP_EXPR_TEXTS);
    default:
      return 1;
    }
  }
  // This comes before the checks for -e and -f, so without encoded variables that is the error
  // shown, even if options are missing too.
  if (Compile_check_if_encoding_was_built(env, StreamMgr_get_error_stream(streams)) != 0) return 1;
  if (text == nullptr) {
    StreamMgr_print_error(streams, "No expression given.\n");
    return 1;
  }
  if (format_name == nullptr) {
    StreamMgr_print_error(streams, "No format was specified.\n");
    return 1;
  }
  // 0 means that no name has matched. For example "DOT" ends with 1 and "DaVinci" with 2, while
  // "svg" leaves 0 and is refused.
  int format = 0;
  for (const DumpFormat& f : DUMP_FORMATS)
    if (strcasecmp(f.name, format_name) == 0) format = f.code;
  if (format == 0) {
    StreamMgr_print_error(streams, "Invalid format. Valid formats are: ");
    // The list is built from the same table as the match above, so a format added there shows up
    // in the message as well.
    for (const DumpFormat& f : DUMP_FORMATS)
      StreamMgr_print_error(streams, "'%s' ", f.name);
    StreamMgr_print_error(streams, "\n");
    return 1;
  }
  node_ptr parsed = Nil;
  // Parsing precedes the opening of the file, because mode "w" empties an existing file and a
  // mistyped expression should not cost the user an earlier dump.
  if (Parser_ReadNextExprFromString(env, text, &parsed) != 0 || parsed == Nil) return 1;

  FILE* out = StreamMgr_get_output_stream(streams);
  if (out_name != nullptr) {
    out = std::fopen(out_name, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Problems opening output file '%s'.\n", out_name);
      return 1;
    }
  }
  // The original text travels with the parsed expression because the graph is named after it. The
  // result is held in a variable so that the file can be closed before returning.
  const int result = BddEnc_dump_expr(TesselEnv_bdd_enc(env), parsed, text, format, out);
  // Only a file opened here is closed; the output stream is shared with the rest of the shell and
  // must stay open.
  if (out_name != nullptr) std::fclose(out);
  return result;
}

} // namespace

void Enc_add_commands(TesselEnv_ptr env) {
  // Static storage keeps the rows, and the texts they point to, valid after the call returns.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "clean_sexp2bdd_cache",
       .fp = CommandCleanSexp2BddCache,
       .texts = &CLEAN_SEXP2BDD_CACHE_TEXTS},
      {.name = "print_formula", .fp = CommandPrintFormula, .texts = &PRINT_FORMULA_TEXTS},
      {.name = "dump_expr", .fp = CommandDumpExpr, .texts = &DUMP_EXPR_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}
