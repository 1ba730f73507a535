// The hybrid-analysis commands (vidoriCmd.h): options read with the
// framework's getopt, formulas and identifiers parsed and flattened in the
// symbol table of the SMT model's machine, the checks of the vidori package
// run and their verdicts printed, counterexamples shown with the trace
// manager's default plug-in.
#include "caldra/shell/vidori/vidoriCmd.h"

#include "caldra/core/quorix/quorix.h"
#include "caldra/core/vidori/vidori.h"
#include "caldra/core/vidori/vidoriCheckDivergence.h"
#include "caldra/core/vidori/vidoriCheckZeno.h"
#include "caldra/core/vidori/vidoriPatterns.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The letters listed here match the getopt string "hs:t:k:l:v:" of CommandVidoriIsStateZeno; an
// option added to one has to be added to the other. Although -s and -t take part in the same
// getopt loop as the rest, their absence is only noticed after parsing, with a message of its own.
constexpr Cmd_CommandTexts ZENO_TEXTS = {
    .help = nullptr,
    .usage =
        "usage: vidori_is_state_zeno_usage [-h] -s formula -t identifier [-k bound] [-l bound] "
        "[-v verbose_level] \n"
        "   -h \t\tPrints the command usage.\n"
        "   -s <formula>\tState to check.\n"
        "   -t <symbol>\tName of the time variable.\n"
        "   -k <integer>\tMaximum depth of the search.\n"
        "   -l <integer>\tMaximum bound of k-liveness.\n"
        "   -v <integer>\tVerbosity of the ic3 backend.\n"};

// No -k is listed because the command's getopt string has none, so -k ends in this text. The
// getopt string does hold "s:", but read_options is told to refuse that letter, so -s ends here
// too.
constexpr Cmd_CommandTexts KZENO_TEXTS = {
    .help = nullptr,
    .usage = "usage: check_ltlspec_kzeno [-h] -t identifier [-p formula] [-P formula_name][-n "
             "formula_index] [-l bound] [-v verbose_level] \n"
             "   -h \t\tPrints the command usage.\n"
             "   -t <symbol>\tName of the time variable.\n"
             "   -l <integer>\tMaximum bound of k-liveness.\n"
             "   -p <string>\tLTL formula to check.\n"
             "   -P <string>\tName of the LTL formula to check.\n"
             "   -n <integer>\tIndex of the LTL formula to check.\n"
             "   -v <integer>\tVerbosity of the ic3 backend.\n"};

// The choice between -b and -s shown in the text is not enforced while the options are read;
// CommandVidoriCheckDivergence tests it afterwards, once the clock and bound have been parsed.
constexpr Cmd_CommandTexts DIVERGENCE_TEXTS = {
    .help = nullptr,
    .usage =
        "usage: vidori_check_clock_divergence [-h] -c clock_name [-b bound | -s] [-k bound] [-v "
        "verbose_level]\n"
        "   -h \t\tPrints the command usage.\n"
        "   -c <symbol>\tName of the clock variable.\n"
        "   -b <real>\tBound of the clock (as smv real number).\n"
        "   -s \t\tSynthetize bound of the clock.\n"
        "   -k <integer>\tMaximum bound of the search.\n"
        "   -v <integer>\tVerbosity of the ic3 backend.\n"};

// Shared by the Zeno, K-zeno and pattern commands, which each print it through "%s" and then their
// own usage.
constexpr char MISSING_TIME_VAR[] =
    "You must provide the symbol of the time variable (-t option).\n";

StreamMgr_ptr streams_of(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

// The operand of the SIMPWFF node the text parses to, or null after "Error
// parsing the expression".
node_ptr parse_formula(TesselEnv_ptr env, const char* text) {
  node_ptr parsed = Nil;
  // Starts as a failure, so that a parse abandoned by an error, which never reaches the assignment
  // in the lambda, cannot be taken for a success.
  int status = 1;
  const int stopped = ErrorMgr_protect(
      TesselEnv_errors(env), [&] { status = Parser_ReadSimpExprFromString(env, text, &parsed); });
  // The order matters: the node type is read only once the tree is known not to be Nil. A text
  // that parses to another kind of node is reported in the same way as a syntax error.
  if (stopped != 0 || status != 0 || parsed == Nil || node_get_type(parsed) != SIMPWFF) {
    StreamMgr_print_error(streams_of(env), "Error parsing the expression %s\n", text);
    return Nil;
  }
  return car(parsed);
}

// The operand of the COMPID node of a clock name, or null after "Error
// parsing the clock variable name".
node_ptr parse_clock(TesselEnv_ptr env, const char* text) {
  node_ptr parsed = Nil;
  int status = 1;
  // Same scheme as parse_formula, but through the identifier parser: a clock must be a name, so an
  // expression is not accepted in its place. The error is caught here, which lets the command
  // print its usage and return normally.
  const int stopped = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    status = Parser_ReadIdentifierExprFromString(env, text, &parsed);
  });
  if (stopped != 0 || status != 0 || parsed == Nil || node_get_type(parsed) != COMPID) {
    StreamMgr_print_error(streams_of(env), "Error parsing the clock variable name %s\n", text);
    return Nil;
  }
  return car(parsed);
}

// False after "Number expected as argument of -<letter>".
bool parse_int(TesselEnv_ptr env, int letter, const char* text, int* value) {
  // util_str2int answers 0 on success, the reverse of this function's own result.
  if (util_str2int(text, value) == 0) return true;
  StreamMgr_print_error(streams_of(env), "Number expected as argument of -%c\n ", letter);
  return false;
}

// Flattened in the symbol table of the SMT model's machine.
node_ptr flatten(TesselEnv_ptr env, node_ptr e) {
  return Compile_FlattenSexp(SexpFsm_get_symb_table(TesselEnv_sexp_fsm(env)), e, Nil);
}

// -k (depth of the search), -l (bound of k-liveness) or -v (verbosity)
// into the options; false after the number message.
bool read_zeno_number(TesselEnv_ptr env, int letter, const char* text, VidoriZenoOpts* opts) {
  // The number goes through a local first, so a bad text leaves the field in opts as it was. For
  // example, "-l 12" ends in k_zeno_max_k, while "-l abc" prints the number message and changes
  // nothing.
  int n = 0;
  if (!parse_int(env, letter, text, &n)) return false;
  (letter == 'k' ? opts->bmc_max_k : letter == 'l' ? opts->k_zeno_max_k : opts->verbosity) = n;
  return true;
}

// The options of the Zeno, K-zeno and pattern commands, read with the
// command's getopt letters: -k, -l and -v go into opts, the argument of
// any other letter into texts (kept as text: they are parsed once the
// model is built). False, for the caller to print the usage, at -h, at a
// letter of `refused`, at a second letter of `exclusive`, at a bad number
// and at an unknown letter.
bool read_options(TesselEnv_ptr env, int argc, char** argv, const char* letters,
                  const char* refused, const char* exclusive, VidoriZenoOpts* opts,
                  std::map<int, const char*>* texts) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // Set by the first letter of `exclusive`. One flag serves the whole group, so with "pPn" both
  // "-p f -n 2" and "-p f -p g" are refused.
  bool selected = false;
  int c;
  while ((c = Utils_getopt(&st, argc, argv, letters)) != -1) {
    // Tested before anything is stored. An empty `refused` matches no letter, which is how a
    // command accepts its entire getopt string.
    if (c == 'h' || c == '?' || std::strchr(refused, c) != nullptr) return false;
    // Numbers are converted at once, so a bad one stops the reading before the model is looked at.
    // Letters outside these three, including the index of -n, stay text.
    if (c == 'k' || c == 'l' || c == 'v') {
      if (!read_zeno_number(env, c, st.optarg, opts)) return false;
      continue;
    }
    if (std::strchr(exclusive, c) != nullptr) {
      if (selected) return false;
      selected = true;
    }
    (*texts)[c] = st.optarg;
  }
  // Operands left after the options count as misuse. For an option outside `exclusive`, a
  // repetition is accepted and the last text wins, since the map entry is overwritten.
  return st.optind >= argc;
}

// The text of an option, or null.
const char* text_of(const std::map<int, const char*>& texts, int letter) {
  auto it = texts.find(letter);
  return it == texts.end() ? nullptr : it->second;
}

// Whether the SMT model is built (else its message is on the error stream).
bool model_built(TesselEnv_ptr env) {
  // The check answers 0 when the model exists. Callers place this test after read_options in an ||
  // chain, so -h or a bad option gives the usage without a message about the model.
  return Quorix_check_if_model_was_built(env, StreamMgr_get_error_stream(streams_of(env))) == 0;
}

// "is false, a counter-example of size N exists", then the trace.
void show_counterexample(TesselEnv_ptr env, int trace) {
  TraceMgr_ptr traces = TesselEnv_traces(env);
  StreamMgr_ptr streams = streams_of(env);
  // The text begins in mid-sentence because print_pattern_result has already written "The property
  // ". The size is the length of the trace found at the given index of the trace manager.
  StreamMgr_print_output(streams, "is false, a counter-example of size %d exists\n",
                         Trace_get_length(TraceMgr_get_trace_at_index(traces, trace)));
  StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
  TraceMgr_execute_plugin(traces, nullptr, -1, trace);
}

// ---- the patterns ---------------------------------------------------------------

enum class PatternCommand { Absence, Existence, Universality, Precedence, Response };

// These names go into the usage texts and have to agree with the names in VIDORI_COMMANDS, which
// are written out separately. The switch covers all five enumerators; the empty string after it
// only gives the function a value on every path.
const char* pattern_name(PatternCommand kind) {
  switch (kind) {
  case PatternCommand::Absence:
    return "vidori_check_pattern_absence";
  case PatternCommand::Existence:
    return "vidori_check_pattern_existence";
  case PatternCommand::Universality:
    return "vidori_check_pattern_universality";
  case PatternCommand::Precedence:
    return "vidori_check_pattern_precedence";
  case PatternCommand::Response:
    return "vidori_check_pattern_response_global";
  }
  return "";
}

// This one answer decides whether -q is refused while the options are read, whether it is demanded
// afterwards and whether the usage text mentions it, which keeps the three in step.
bool takes_q(PatternCommand kind) {
  return kind == PatternCommand::Precedence || kind == PatternCommand::Response;
}

// Builds the text at run time because it depends on the pattern's name and on takes_q, unlike the
// constant texts of the other commands.
int pattern_usage(TesselEnv_ptr env, PatternCommand kind) {
  const bool q = takes_q(kind);
  const std::string usage =
      std::string("usage: ") + pattern_name(kind) + " [-h] -p formula" +
      (q ? " -q formulainstantiate pattern q.\n" : "") +
      " -T formula -t identifier [-k bound] [-l bound] [-v verbose_level] \n"
      "   -h \t\tPrints the command usage.\n"
      "   -p <formula>\tState formula to instantiate pattern p.\n" +
      (q ? "   -q <formula>\tState formula to instantiate pattern q.\n" : "") +
      "   -T <formula>\tTime bound to instantiate pattern T.\n"
      "   -t <symbol>\tName of the time variable.\n"
      "   -k <integer>\tMaximum depth of the search.\n"
      "   -l <integer>\tMaximum bound of k-liveness.\n"
      "   -v <integer>\tVerbosity of the ic3 backend.\n";
  // The texts structure only borrows the characters of `usage`, so the string has to stay alive
  // until the call returns. The result is handed on as the command's own.
  return Cmd_CommandUsage(env, Cmd_CommandTexts{.help = nullptr, .usage = usage.c_str()});
}

void print_pattern_result(TesselEnv_ptr env, const VidoriPatternResult& r) {
  StreamMgr_ptr streams = streams_of(env);
  // Written before the status is known; each case below completes the sentence, so a new case must
  // do so too.
  StreamMgr_print_output(streams, "The property ");
  switch (r.status) {
  case Prop_False:
    show_counterexample(env, r.trace);
    break;
  case Prop_True:
    StreamMgr_print_output(streams, "is true\n");
    break;
  // An undecided check leaves the status unchecked and is shown as unknown; it is not treated as a
  // failure of the command.
  case Prop_Unchecked:
    StreamMgr_print_output(streams, "is unknown\n");
    break;
  default:
    error_unreachable_code_at("shell/vidori/vidoriCmdPkg", 1188, "vidori_cmd_patterns_print_res");
  }
}

// The common body of the five pattern commands. It goes through fixed stages: read options,
// require the model, parse the texts, demand the missing ones, flatten, check, print. Misuse in
// any of the first four leads to pattern_usage, whereas a check without a result returns 1 with no
// usage.
int check_pattern(TesselEnv_ptr env, int argc, char** argv, PatternCommand kind) {
  StreamMgr_ptr streams = streams_of(env);
  auto usage = [&] { return pattern_usage(env, kind); };
  VidoriZenoOpts opts;
  // The defaults come from the environment and must be in place before read_options, which
  // overwrites only the fields whose options are given.
  VidoriZenoOpts_init(&opts, env);
  std::map<int, const char*> texts;
  // All five patterns share one getopt string. Where takes_q is false, "q" is passed as a refused
  // letter, so "-q x" given to the absence command leads to its usage.
  if (!read_options(env, argc, argv, "hp:q:T:t:k:l:v:", takes_q(kind) ? "" : "q", "", &opts,
                    &texts) ||
      !model_built(env))
    return usage();
  // A null pointer here means the option was not given, which the code below keeps apart from a
  // text that fails to parse.
  const char *p_text = text_of(texts, 'p'), *q_text = text_of(texts, 'q'),
             *T_text = text_of(texts, 'T'), *tv_text = text_of(texts, 't');
  // Parsed only now: a parse replaces the parser's tree, which holds the
  // model until go_qrx has flattened it.
  node_ptr p = Nil, q = Nil, T = Nil, tv = Nil;
  // Parsing follows the order p, q, T whatever the order on the command line, and the first
  // failure ends the command. The first element spells out std::pair because the braced elements
  // after it cannot be deduced on their own.
  for (const auto& [text, out] : {std::pair{p_text, &p}, {q_text, &q}, {T_text, &T}}) {
    if (text == nullptr) continue;
    *out = parse_formula(env, text);
    if (*out == Nil) return usage();
  }
  // The time variable has its own parser, with Nil as its failure answer. An omitted -t skips the
  // call and is reported below.
  if (tv_text != nullptr && (tv = VidoriCmd_parse_time_var(env, tv_text)) == Nil) return usage();
  auto missing = [&](const char* message) {
    StreamMgr_print_error(streams, "%s", message);
    return usage();
  };
  // Missing options are reported one at a time, in the order -p, -q, -T, -t. With only "-t time"
  // given, the message is about -p; -T is not mentioned until -p is present.
  if (p == Nil) return missing("You must provide a value for the p (-p option).\n");
  if (takes_q(kind) && q == Nil)
    return missing("You must provide a value for the q (-q option).\n");
  if (T == Nil) return missing("You must provide the time bound (-T option).\n");
  if (tv == Nil) return missing(MISSING_TIME_VAR);

  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  // Every expression is flattened before the check, in the symbol table of the same machine that
  // is passed to it, so that names in the formulas and names in the model agree.
  p = flatten(env, p);
  // q is still Nil for the patterns that do not take it, and flattening is skipped for them.
  if (q != Nil) q = flatten(env, q);
  T = flatten(env, T);
  // Completes opts: the time variable is the one field that read_options cannot fill, since it
  // needs the parser and the symbol table.
  opts.time_var = flatten(env, tv);
  std::unique_ptr<VidoriPatternResult> r;
  switch (kind) {
  case PatternCommand::Absence:
    r = vidoriPatterns_check_absence(env, fsm, p, T, opts);
    break;
  case PatternCommand::Existence:
    r = vidoriPatterns_check_existence(env, fsm, p, T, opts);
    break;
  case PatternCommand::Universality:
    r = vidoriPatterns_check_universality(env, fsm, p, T, opts);
    break;
  case PatternCommand::Precedence:
    r = vidoriPatterns_check_precedence(env, fsm, p, q, T, opts);
    break;
  case PatternCommand::Response:
    r = vidoriPatterns_check_response_global(env, fsm, p, q, T, opts);
    break;
  }
  // No result means the check itself failed, which is different from a result whose status is
  // unknown; only the latter prints a verdict and returns 0.
  if (r == nullptr) return 1;
  print_pattern_result(env, *r);
  return 0;
}

} // namespace

int CommandVidoriIsStateZeno(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  auto usage = [&] { return Cmd_CommandUsage(env, ZENO_TEXTS); };
  VidoriZenoOpts opts;
  VidoriZenoOpts_init(&opts, env);
  std::map<int, const char*> texts;
  // Both extra strings are empty: this command refuses none of its letters and has no options that
  // exclude each other.
  if (!read_options(env, argc, argv, "hs:t:k:l:v:", "", "", &opts, &texts) || !model_built(env))
    return usage();
  const char *state_text = text_of(texts, 's'), *tv_text = text_of(texts, 't');
  node_ptr state = Nil, tv = Nil;
  // The assignment inside the condition tells an omitted -s, left for the message below, from a
  // text that failed to parse, for which parse_formula has already printed its error.
  if (state_text != nullptr && (state = parse_formula(env, state_text)) == Nil) return usage();
  if (tv_text != nullptr && (tv = VidoriCmd_parse_time_var(env, tv_text)) == Nil) return usage();
  if (state == Nil) {
    StreamMgr_print_error(streams, "You must provide a state to check (-s option).\n");
    return usage();
  }
  if (tv == Nil) {
    StreamMgr_print_error(streams, "%s", MISSING_TIME_VAR);
    return usage();
  }
  // Done only when both expressions are present, so flatten is not handed a Nil here.
  state = flatten(env, state);
  opts.time_var = flatten(env, tv);
  std::unique_ptr<VidoriZenoResult> r =
      vidori_check_zeno_state(env, TesselEnv_sexp_fsm(env), state, opts);
  if (r == nullptr) return 1;
  // Each verdict below, decided or not, leads to return value 0. A script that needs the answer
  // has to read the output, as the value only tells whether the check produced a result.
  switch (r->verdict) {
  case VIDORI_ZENO_UNREACHABLE:
    StreamMgr_print_output(streams, "The state is unreachable\n");
    break;
  // Both verdicts come with a trace in the result, so they share the display and differ only in
  // the first line.
  case VIDORI_ZENO_ZENO:
  case VIDORI_ZENO_NON_ZENO:
    StreamMgr_print_output(streams, r->verdict == VIDORI_ZENO_ZENO ? "The state is ZENO\n"
                                                                   : "The state is NON-ZENO\n");
    show_counterexample(env, r->trace);
    break;
  // The depth printed is the one in opts: "-k 20" gives "Cannot find a zeno-path in 20 steps", and
  // without -k the default set by VidoriZenoOpts_init appears.
  case VIDORI_ZENO_REACH_UNKNOWN:
    StreamMgr_print_output(streams, "The check did not complete\n");
    StreamMgr_print_output(streams, "Cannot find a zeno-path in %d steps\n", opts.bmc_max_k);
    break;
  // Here the bound is an expression node and not an integer, hence %N and the printer for
  // formulas.
  case VIDORI_ZENO_UNKNOWN:
    StreamMgr_print_output(streams, "The check did not complete\n");
    StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env),
                            "Cannot prove the absence of zeno paths up-to %N\n", r->bound);
    break;
  default:
    error_unreachable_code_at("shell/vidori/vidoriCmdPkg", 385, "CommandVidoriIsStateZeno");
  }
  return 0;
}

int CommandCheckLtlSpecKZeno(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  auto usage = [&] { return Cmd_CommandUsage(env, KZENO_TEXTS); };
  VidoriZenoOpts opts;
  VidoriZenoOpts_init(&opts, env);
  std::map<int, const char*> texts;
  // "s" is refused outright, and "pPn" lets at most one way of choosing a property through. The
  // branches on name, index and formula below rely on that: at most one of the three texts is set.
  if (!read_options(env, argc, argv, "hs:t:l:n:p:P:v:", "s", "pPn", &opts, &texts) ||
      !model_built(env))
    return usage();
  const char *tv_text = text_of(texts, 't'), *formula = text_of(texts, 'p'),
             *name = text_of(texts, 'P'), *index_text = text_of(texts, 'n');
  node_ptr tv = Nil;
  if (tv_text != nullptr && (tv = VidoriCmd_parse_time_var(env, tv_text)) == Nil) return usage();
  // Stays null when no property is selected, which later means every LTL property of the database.
  Prop_ptr chosen = nullptr;
  if (name != nullptr) {
    const int index = PropDbAccessor_prop_parse_name(dba, name);
    if (index == -1) {
      StreamMgr_print_error(streams, "No property named \"%s\"\n", name);
      return usage();
    }
    chosen = PropDbAccessor_get_prop_at_index(dba, index);
  } else if (index_text != nullptr) {
    const int index = PropShell_get_prop_index_from_string(dba, index_text);
    // Unlike the -P branch, no message is printed at this point before the usage.
    if (index == -1) return usage();
    chosen = PropDbAccessor_get_prop_at_index(dba, index);
  }
  if (tv == Nil) {
    StreamMgr_print_error(streams, "%s", MISSING_TIME_VAR);
    return usage();
  }
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  opts.time_var = flatten(env, tv);
  // The test needs the flattened name, so it follows the assignment of time_var. A failure returns
  // 1 without the usage, because the command line was well formed and only the symbol is
  // unsuitable.
  if (!SymbTable_is_symbol_state_var(SexpFsm_get_symb_table(fsm), opts.time_var)) {
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env),
                           "The symbol %N is not a state variable.\n", opts.time_var);
    return 1;
  }
  // The formula is added to the database last, after the time variable has been accepted, so a
  // command rejected earlier does not leave a new property behind. It is parsed against the symbol
  // table of the model's machine.
  if (formula != nullptr) {
    const int index =
        PropDbAccessor_prop_parse_and_add(dba, SexpFsm_get_symb_table(fsm), formula, Prop_Ltl, Nil);
    if (index == -1) return 1;
    chosen = PropDbAccessor_get_prop_at_index(dba, index);
  }
  std::vector<Prop_ptr> props;
  if (chosen != nullptr) {
    // Matters for -P and -n, which can name a property of any type; a formula from -p was added as
    // LTL.
    if (Prop_get_type(chosen) != Prop_Ltl) {
      StreamMgr_print_error(streams, "Only LTL properties are allowed\n");
      return usage();
    }
    props.push_back(chosen);
  } else {
    // With no LTL property in the database the list is empty, both loops do nothing and the
    // command returns 0.
    props = PropDbAccessor_get_props_of_type(dba, Prop_Ltl);
  }
  // All checks run before any verdict is printed. The first nonzero answer ends the command with
  // that value, so the verdicts of properties checked before it are not printed either.
  for (Prop_ptr p : props) {
    const int r = vidori_check_ltl_property_kzeno(env, p, nullptr, opts);
    if (r != 0) return r;
  }
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  const auto method =
      static_cast<PropPrintMethod>(get_prop_print_method(OptsHandler_get_instance(env)));
  // Verdicts are read back from the properties, since the check's return value only says whether
  // it ran. Prop_True is printed as true and every other status as unknown.
  for (Prop_ptr p : props) {
    StreamMgr_print_output(streams, "-- ");
    print_ltlspec(out, p, method);
    StreamMgr_print_output(streams,
                           Prop_get_status(p) == Prop_True ? " is true\n" : " is unknown\n");
  }
  return 0;
}

// The five pattern commands exist as separate functions because the command table stores plain
// function pointers with no extra argument; each one only fixes the pattern for check_pattern.
int CommandVidoriCheckAbsence(TesselEnv_ptr env, int argc, char** argv) {
  return check_pattern(env, argc, argv, PatternCommand::Absence);
}

int CommandVidoriCheckExistence(TesselEnv_ptr env, int argc, char** argv) {
  return check_pattern(env, argc, argv, PatternCommand::Existence);
}

int CommandVidoriCheckUniversality(TesselEnv_ptr env, int argc, char** argv) {
  return check_pattern(env, argc, argv, PatternCommand::Universality);
}

// For this pattern and the next one -q is mandatory: check_pattern stops with a message when it is
// absent.
int CommandVidoriCheckPrecedence(TesselEnv_ptr env, int argc, char** argv) {
  return check_pattern(env, argc, argv, PatternCommand::Precedence);
}

int CommandVidoriCheckResponseGlobal(TesselEnv_ptr env, int argc, char** argv) {
  return check_pattern(env, argc, argv, PatternCommand::Response);
}

int CommandVidoriCheckDivergence(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  auto usage = [&] { return Cmd_CommandUsage(env, DIVERGENCE_TEXTS); };
  const char *clock_text = nullptr, *bound_text = nullptr;
  bool synthesize = false;
  // These values are passed to the check unchanged when -k or -v is not given.
  int max_k = -1, verbosity = 0;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // The options are read here and not by read_options because -s is a flag without argument and
  // the numbers go into local variables, not into VidoriZenoOpts.
  while ((c = Utils_getopt(&st, argc, argv, "hc:b:sk:v:")) != -1) {
    switch (c) {
    case 'c':
      clock_text = st.optarg;
      break;
    case 'b':
      bound_text = st.optarg;
      break;
    case 's':
      synthesize = true;
      break;
    case 'k':
    case 'v':
      // The letter picks the target, so both numeric options share one error path.
      if (!parse_int(env, c, st.optarg, c == 'k' ? &max_k : &verbosity)) return usage();
      break;
    // Takes -h as well as unknown letters.
    default:
      return usage();
    }
  }
  // Stray operands are tested first, so the model's message appears only for a command line that
  // was read to its end.
  if (st.optind < argc || !model_built(env)) return usage();
  node_ptr clock = Nil, bound = Nil;
  if (clock_text != nullptr && (clock = parse_clock(env, clock_text)) == Nil) return usage();
  // As an example, "-b 5" becomes "5 = 5", which parses as a formula although 5 alone might not;
  // the equality is then taken apart and 5 kept.
  if (bound_text != nullptr) {
    // "a = a" parses a bare number as well; its left operand is the bound.
    const std::string text = std::string(bound_text) + " = " + bound_text;
    node_ptr e = parse_formula(env, text.c_str());
    if (e == Nil) return usage();
    // The parser may wrap the equality in a CONTEXT node, whose right child is the expression. The
    // wrapper has to be removed first, or car would give the context and not the left operand.
    if (node_get_type(e) == CONTEXT) e = cdr(e);
    bound = car(e);
  }
  if (clock == Nil) {
    StreamMgr_print_error(streams, "You must provide the name of a clock (-c option)\n");
    return usage();
  }
  // Together with the next test this demands exactly one of -b and -s. Both compare the parsed
  // bound with Nil, so they must come after the parsing above.
  if (bound == Nil && !synthesize) {
    StreamMgr_print_error(streams, "You must either provide a bound for the clock (-b option) or "
                                   "synthetize the bound automatically (-s option)\n");
    return usage();
  }
  if (bound != Nil && synthesize) {
    StreamMgr_print_error(streams, "You must provide only one option among -b and -s.\n");
    return usage();
  }
  clock = flatten(env, clock);
  // The bound remains Nil with -s, and the check receives that Nil along with the synthesize flag.
  if (bound != Nil) bound = flatten(env, bound);
  std::unique_ptr<VidoriDivergenceResult> r = vidori_check_clock_divergence(
      env, TesselEnv_sexp_fsm(env), clock, bound, synthesize, max_k, verbosity);
  if (r == nullptr) return 1;
  // This has to be asked first: `bounded` is taken as a verdict only when the check is done.
  if (!r->done) {
    StreamMgr_nprint_output(streams, wff, "The check on the clock divergence for %N is UNKNOWN\n",
                            clock);
  } else if (r->bounded) {
    StreamMgr_nprint_output(streams, wff, "The clock %N is BOUNDED\n", clock);
    // The bound is printed only if the result carries one; a clock can be reported as bounded
    // without it.
    if (r->bound != Nil) StreamMgr_nprint_output(streams, wff, "The bound is %N\n", r->bound);
  } else {
    StreamMgr_nprint_output(streams, wff, "The clock %N is UNBOUNDED\n", clock);
    StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
    // The trace index is used in this branch alone, as the execution that shows the clock growing
    // without bound.
    TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, r->trace);
  }
  return 0;
}

namespace {

// One row of the command table: the name typed in the shell and the function it runs.
struct VidoriCommand {
  const char* name;
  Cmd_CommandFunction fp;
};
// The single list behind both registration and removal, so a row added here is handled by
// VidoriCmd_init and VidoriCmd_quit alike. The pattern names must also match pattern_name.
constexpr VidoriCommand VIDORI_COMMANDS[] = {
    {"vidori_is_state_zeno", CommandVidoriIsStateZeno},
    {"check_ltlspec_kzeno", CommandCheckLtlSpecKZeno},
    {"vidori_check_pattern_absence", CommandVidoriCheckAbsence},
    {"vidori_check_pattern_existence", CommandVidoriCheckExistence},
    {"vidori_check_pattern_universality", CommandVidoriCheckUniversality},
    {"vidori_check_pattern_precedence", CommandVidoriCheckPrecedence},
    {"vidori_check_pattern_response_global", CommandVidoriCheckResponseGlobal},
    {"vidori_check_clock_divergence", CommandVidoriCheckDivergence},
};

} // namespace

void VidoriCmd_init(TesselEnv_ptr env) {
  for (const VidoriCommand& c : VIDORI_COMMANDS)
    Cmd_CommandAdd(env, c.name, c.fp, 0, true);
}

bool VidoriCmd_quit(TesselEnv_ptr env) {
  // Removal goes by name alone, so a name must not change between init and quit; the constant
  // table ensures that.
  for (const VidoriCommand& c : VIDORI_COMMANDS)
    Cmd_CommandRemove(env, c.name);
  return true;
}
