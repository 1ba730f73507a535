// The command line: the table of command-line options (the framework's and
// those the add-ons declare), their parsing into option values with the
// checks of repeated, conflicting and required options, the usage listing,
// and the hand-over to the batch function or to the interactive function
// with the exit status of the process.
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/cinit/cinitInt.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/opt/preprocessors.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/utils/utils_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// One declared command-line option.
struct CmdLineOpt {
  std::string name;                       // as typed, with its leading dash
  std::string usage;                      // help text of the usage listing
  std::optional<std::string> arg_name;    // set: the option takes the next word
  TesselCore_check_and_apply_fun check;   // used when no registry option is named
  std::optional<std::string> option_name; // the registry option it sets
  // Does not block the option: TesselCore_main applies it first and then prints a warning, and the
  // usage listing adds a warning of its own.
  bool deprecated;
  // Affects the usage listing alone; an option with false here is still found and applied when
  // typed, as "-dp" is.
  bool is_public;
  std::optional<std::string> required; // an option that must also be given
  // Each option typed has its own list tested, so a clash is found even when just one of the two
  // options declares it.
  std::vector<std::string> conflicts;  // options that must not be given with it
};

using OptTable = std::map<std::string, CmdLineOpt>;

std::unique_ptr<OptTable> the_table;

// Builds the table on first use, so options can be declared without a separate set-up call, and a
// call after TesselCore_free_cmd_line_options starts again from an empty table.
OptTable& table() {
  if (!the_table) the_table = std::make_unique<OptTable>();
  return *the_table;
}

// Returns null for an undeclared name. The pointer refers to the entry inside the map, whose nodes
// do not move, so it stays valid while other options are added; it dangles once the table is
// freed.
const CmdLineOpt* find_option(const std::string& name) {
  auto it = table().find(name);
  return it == table().end() ? nullptr : &it->second;
}

// The words of a blank-separated text, each once, in order of first appearance.
std::vector<std::string> split_conflicts(const char* text) {
  std::vector<std::string> names;
  // A null text means that no conflicts were declared, and gives an empty list just as an empty
  // text does.
  if (text == nullptr) return names;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ')
      ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ')
      ++p;
    // Reached when blanks end the text: for "-f " the second pass skips the blank, stands on the
    // terminator and has no word to store. Without this test an empty name would enter the list.
    if (p == start) continue;
    std::string word(start, p);
    // A name repeated in the declaration is kept once, so neither the usage note nor the clash
    // message names it twice or takes the plural because of it.
    if (std::find(names.begin(), names.end(), word) == names.end()) names.push_back(word);
  }
  return names;
}

// Copies the texts of the row into owned strings, so the caller may release its buffers as soon as
// this returns. The add_ functions below rely on that when they pass c_str() of local strings. The
// name must not be null; a null in the other texts means "not given".
void add_option(const TesselCore_CmdLineOption& row) {
  CmdLineOpt opt;
  opt.name = row.name;
  opt.usage = row.usage != nullptr ? row.usage : "";
  if (row.arg_name != nullptr) opt.arg_name = row.arg_name;
  opt.check = row.check;
  if (row.option_name != nullptr) opt.option_name = row.option_name;
  opt.deprecated = row.deprecated;
  opt.is_public = row.is_public;
  if (row.required != nullptr) opt.required = row.required;
  opt.conflicts = split_conflicts(row.conflicts);
  // std::move is only a cast, so opt.name is still intact when it is used as the key; the contents
  // move in the assignment that follows. Declaring a name a second time replaces the whole earlier
  // entry.
  table()[opt.name] = std::move(opt);
}

// Replaces each "%s" in fmt with a and copies everything else unchanged, including other percent
// signs. The inserted text is not scanned again, so a "%s" within a stays as it is. Reading p[1]
// is valid because p[0] is not the terminator.
std::string format(const char* fmt, const std::string& a) {
  std::string out;
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += a;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Prints the text indented by n blanks and wrapped after the 70th column: runs
// of newlines print one, blanks are dropped at line starts and before blanks,
// and a newline ends the text unless it ended with one.
void print_wrapped(FILE* out, const std::string& text, int n) {
  std::fprintf(out, "%*s", n, "");
  // Counts the characters other than blanks on the current line, without the indent. Zero marks a
  // line start, which is how leading blanks are recognised.
  int printed = 0;
  // Puts off the indent of a new line until a visible character arrives, so that a line with
  // nothing on it gets no blanks.
  bool indent_pending = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool has_next = i + 1 < text.size();
    const char next = has_next ? text[i + 1] : '\0';
    if (c == '\n') {
      // In a run of newlines only the last one is printed: for "a\n\nb" the first is skipped
      // because another follows, and the second breaks the line.
      if (has_next && next != '\n') {
        std::fputc('\n', out);
        printed = 0;
        indent_pending = true;
      }
    } else if (c == ' ') {
      if (has_next && next != ' ' && printed > 0) {
        std::fputc(' ', out);
        // Lines break only at a blank, so a word is never split and a long one may run past the
        // limit. As blanks are not counted, an indent of 6 gives a break at the first blank after
        // 64 visible characters, and an indent of 0 after 70.
        if (n + printed >= 70) {
          std::fputc('\n', out);
          printed = 0;
          indent_pending = true;
        }
      }
    } else {
      if (indent_pending) {
        std::fprintf(out, "%*s", n, "");
        indent_pending = false;
      }
      std::fputc(c, out);
      ++printed;
    }
  }
  if (text.empty() || text.back() != '\n') std::fputc('\n', out);
}

// The blank after the last name does no harm, since both callers pass the text to print_wrapped,
// which drops a blank at the very end.
std::string names_each_followed_by_blank(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& name : names)
    s += name + " ";
  return s;
}

// A tool that has set no banner function prints nothing here.
void print_banner(FILE* file) {
  FP_V_F banner = TesselCore_get_banner_print_fun();
  if (banner != nullptr) banner(file);
}

// Writes the listing to the error stream, whereas the banner asked for by "--version" goes to the
// output stream. Options marked as not public are left out.
void print_usage(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  FILE* err = StreamMgr_get_error_stream(TesselEnv_streams(env));
  if (!opt_get_quiet_mode(opts)) print_banner(err);
  std::fprintf(err, "Usage:  %s [-h | -help | --help] [--version] [options]* [input_file]\n",
               TesselCore_get_tool_name());
  std::fprintf(err, "   -h | -help | --help\n");
  print_wrapped(err, "prints out current message", 6);
  std::fprintf(err, "   --version\n");
  print_wrapped(err, "prints the version banner on the standard output", 6);

  std::vector<const CmdLineOpt*> listed;
  for (const auto& [name, opt] : table())
    if (opt.is_public) listed.push_back(&opt);
  // The map orders names by byte value, which puts upper case before lower case; this sort ignores
  // case. Being stable, it leaves names that differ only in case in the order of the map. The
  // pointers stay valid because the table is not changed while listing.
  std::stable_sort(listed.begin(), listed.end(), [](const CmdLineOpt* a, const CmdLineOpt* b) {
    return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
  });
  for (const CmdLineOpt* opt : listed) {
    // The name and its argument are indented by 3 and the help and notes by 6, so an option with
    // an argument reads as "-v vl" above its text.
    print_wrapped(err, opt->arg_name ? opt->name + " " + *opt->arg_name : opt->name, 3);
    print_wrapped(err, opt->usage, 6);
    if (opt->required)
      print_wrapped(err, format("NOTE: Requires option \"%s\"", *opt->required), 6);
    if (!opt->conflicts.empty()) {
      std::string note = "NOTE: Incompatible with option";
      if (opt->conflicts.size() > 1) note += "s";
      print_wrapped(err, note + " " + names_each_followed_by_blank(opt->conflicts), 6);
    }
    if (opt->deprecated)
      print_wrapped(err, format("WARNING: option \"%s\" is deprecated", opt->name), 6);
  }
  std::fprintf(err, "   input-file\n");
  print_wrapped(err, "the file both the model and its properties were read from", 6);
}

// --- Options handled by a function.

bool cmd_line_pre(OptsHandler_ptr opts, const char* value, TesselEnv_ptr) {
  const char* current = get_pp_list(opts);
  std::string list = value;
  if (current != nullptr && *current != '\0') list += std::string(" ") + current;
  return OptsHandler_set_option_value(opts, "pp_list", list.c_str());
}

// Accepts exactly "on" and "off". For another word it returns false, and TesselCore_main then
// reports that the value cannot be set and ends with status -1.
bool cmd_line_sin(OptsHandler_ptr opts, const char* value, TesselEnv_ptr) {
  if (std::strcmp(value, "on") == 0) return set_symb_inlining(opts);
  if (std::strcmp(value, "off") == 0) return unset_symb_inlining(opts);
  return false;
}

bool cmd_line_rin(OptsHandler_ptr opts, const char* value, TesselEnv_ptr) {
  if (std::strcmp(value, "on") == 0) return set_rbc_inlining(opts);
  if (std::strcmp(value, "off") == 0) return unset_rbc_inlining(opts);
  return false;
}

bool cmd_line_mono(OptsHandler_ptr opts, const char*, TesselEnv_ptr) {
  return set_monolithic(opts);
}

// Both settings are made before the results are combined; calling the setters directly inside the
// && would leave out the cluster size when the first one failed.
bool cmd_line_iwls95(OptsHandler_ptr opts, const char* value, TesselEnv_ptr) {
  const bool method = set_iwls95cp_partitioning(opts);
  const bool size = OptsHandler_set_option_value(opts, "image_cluster_size", value);
  return method && size;
}

// Serves both "-thresh" and "-cp". As in cmd_line_iwls95, the threshold is set even if choosing
// the method failed.
bool cmd_line_thresh(OptsHandler_ptr opts, const char* value, TesselEnv_ptr) {
  const bool method = set_conj_partitioning(opts);
  const bool threshold = OptsHandler_set_option_value(opts, "conj_part_threshold", value);
  return method && threshold;
}

// Puts "cpp" in front of the current list, so after "-pre m4" the list becomes "cpp m4"; with an
// empty or null list it is just "cpp", without a trailing blank.
bool cmd_line_cpp(OptsHandler_ptr opts, const char*, TesselEnv_ptr env) {
  const char* current = get_pp_list(opts);
  std::string list = "cpp";
  if (current != nullptr && *current != '\0') list += std::string(" ") + current;
  return set_pp_list(opts, list.c_str(), env);
}

// Changes nothing, as forward search is described as the default. The option still has to succeed
// so that it is accepted and its conflict with "-df" can be checked.
bool cmd_line_f(OptsHandler_ptr, const char*, TesselEnv_ptr) {
  return true;
}

// Returns false on purpose of refusal: after this message TesselCore_main adds that the option
// cannot be used, stops parsing and ends with status -1.
bool cmd_line_dp(OptsHandler_ptr, const char*, TesselEnv_ptr env) {
  StreamMgr_print_error(TesselEnv_streams(env),
                        "WARNING: Disjunctive partitioning is no longer supported.\n");
  return false;
}

// --- The framework's options, by subject.

// Reading and compiling the model: initialization files, preprocessors, inlining, the checks and
// conversions of the compiler.
void add_input_options(TesselEnv_ptr env) {
  char* library = CInit_TesselObtainLibrary();
  // The file name may be null, and building a std::string from null is undefined, so an empty text
  // stands in for it.
  const std::string rc =
      TesselCore_get_tool_rc_file_name() != nullptr ? TesselCore_get_tool_rc_file_name() : "";
  std::string s_usage = "does not read any initialization file (" + std::string(library) +
                        "/master" + rc + ", ~/" + rc + ") (default in batch mode)";
  // The text is owned by this function and has been copied into s_usage by now, so it can be
  // freed; the preprocessor names below are handled in the same way.
  std::free(library);

  std::string pp_available;
  if (get_preprocessors_num(env) > 0) {
    char* names = get_preprocessor_names(env);
    pp_available = format("The available preprocessors are: %s", names);
    std::free(names);
  } else {
    pp_available = "Warning: there are no available preprocessors";
  }
  const std::string pre =
      "defines a space-separated list of pre-processors to run (in the order given) on the "
      "input file. The list must be in double quotes if there is more than one pre-processor "
      "named.\n" +
      pp_available;

  // The rows hold bare pointers into s_usage and pre, so both strings must live until the call
  // after the table returns. A row names either a registry option or a check function; a switch
  // without an argument that names a registry option is meant for a boolean one, which gets the
  // opposite of its default.
  const TesselCore_CmdLineOption rows[] = {
      {.name = "-s", .usage = s_usage.c_str(), .option_name = "ignore_init_file"},
      {.name = "-old_div_op",
       .usage =
           "enables the old semantics of \"/\" and \"mod\" operations instead of ANSI C semantics",
       .option_name = "use_ansi_c_div_op"},
      {.name = "-pre", .usage = pre.c_str(), .arg_name = "pp_list", .check = cmd_line_pre},
      {.name = "-cpp",
       .usage = "runs preprocessor on SMV files before any specified with -pre. Environment "
                "variable 'CPP' can be used to specify a different preprocessor. ",
       .check = cmd_line_cpp,
       .deprecated = true},
      {.name = "-sin",
       .usage = "enables (on) or disables sexp inlining (default is off)",
       .arg_name = "on|off",
       .check = cmd_line_sin},
      {.name = "-rin",
       .usage = "enables (on) or disables rbc inlining (default is on)",
       .arg_name = "on|off",
       .check = cmd_line_rin},
      {.name = "-old",
       .usage = "keeps backward compatibility with older versions of Tessel",
       .option_name = "backward_compatibility"},
      {.name = "-disable_syntactic_checks",
       .usage = "Skips some correctness checks over the input model. Warning: when using this "
                "option, the input model MUST be correct, otherwise the tool may crash",
       .option_name = "disable_syntactic_checks"},
      {.name = "-keep_single_value_vars",
       .usage = "Does not convert variables that have only one single possible value into constant "
                "DEFINEs",
       .option_name = "keep_single_value_vars"},
      {.name = "-boolean_conversion_uses_predicate_normalization",
       .usage = "Enables predicate normalization during boolean conversion",
       .option_name = "boolean_conversion_uses_predicate_normalization"},
  };
  TesselCore_add_command_line_options(rows);
}

// How the run goes: interactive or batch, scripts, messages.
void add_session_options() {
  // "-int" names the option "batch": being a switch, it sets the opposite of the default, so a
  // default of true becomes false. "-load" and "-source" write the same registry option, which is
  // why each names the other as a conflict.
  const TesselCore_CmdLineOption rows[] = {
      {.name = "-int", .usage = "enables interactive mode", .option_name = "batch"},
      {.name = "-load",
       .usage = "executes Tessel commands from file",
       .arg_name = "sc_file",
       .option_name = "script_file",
       .deprecated = true,
       .conflicts = "-source"},
      {.name = "-source",
       .usage = "executes Tessel commands from file",
       .arg_name = "sc_file",
       .option_name = "script_file",
       .conflicts = "-load"},
      {.name = "-quiet",
       .usage = "Quiet mode: does not print the banner at start-up",
       .option_name = "quiet_mode"},
      {.name = "-v",
       .usage = "sets verbose level to \"vl\"",
       .arg_name = "vl",
       .option_name = "verbose_level"},
  };
  TesselCore_add_command_line_options(rows);
}

// Which properties are listed and checked.
void add_property_options() {
  // These rows need no functions: the switches flip boolean registry options, and "-n" passes its
  // word on as the value of "prop_no".
  const TesselCore_CmdLineOption rows[] = {
      {.name = "-lp",
       .usage = "lists all properties in SMV model",
       .option_name = "list_properties"},
      {.name = "-n",
       .usage = "specifies which property of SMV model should be checked",
       .arg_name = "idx",
       .option_name = "prop_no"},
      {.name = "-is", .usage = "does not check SPEC", .option_name = "ignore_spec"},
      {.name = "-ic", .usage = "does not check COMPUTE", .option_name = "ignore_compute"},
      {.name = "-ils", .usage = "does not check LTLSPEC", .option_name = "ignore_ltlspec"},
      {.name = "-ips", .usage = "does not check PSLSPEC", .option_name = "ignore_pslspec"},
      {.name = "-ii", .usage = "does not check INVARSPEC", .option_name = "ignore_invar"},
  };
  TesselCore_add_command_line_options(rows);
}

// The decision-diagram checks: reachable states, totality, fair emptiness, the reductions,
// counterexamples.
void add_bdd_check_options() {
  // The names come from the conversion function, so the help text follows the names that the type
  // uses. Value 0 is the one presented as the default.
  const std::string algo0 = Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(0);
  const std::string algo1 = Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(1);
  const std::string ojeba =
      "sets the algorthim used for BDD-based language emptiness of Buchi fair transition "
      "systems (default is " +
      algo0 + "). The available algorthims are: " + algo1 + ", " + algo0;

  // "-df", "-dcx" and "-disable_sexp2bdd_caching" name options with a positive sense and turn them
  // off by setting the opposite of the default. A change of such a default in the registry would
  // therefore reverse what the switch does.
  const TesselCore_CmdLineOption rows[] = {
      {.name = "-r",
       .usage = "enables printing of reachable states",
       .option_name = "print_reachable"},
      {.name = "-f",
       .usage = "computes the reachable states (forward search) (default)",
       .check = cmd_line_f,
       .deprecated = true,
       .conflicts = "-df"},
      {.name = "-df",
       .usage = "disables the computation of reachable states",
       .option_name = "forward_search",
       .conflicts = "-f"},
      {.name = "-ctt",
       .usage = "enables checking for the totality of the transition relation",
       .option_name = "check_fsm"},
      {.name = "-flt",
       .usage = "computes the reachable states also for the LTL Tableau",
       .option_name = "ltl_tableau_forward_search"},
      {.name = "-AG", .usage = "enables AG only search", .option_name = "ag_only_search"},
      {.name = "-ojeba",
       .usage = ojeba.c_str(),
       .arg_name = "str",
       .option_name = "oreg_justice_emptiness_bdd_algorithm"},
      {.name = "-coi",
       .usage = "enables cone of influence reduction",
       .option_name = "cone_of_influence"},
      {.name = "-disable_sexp2bdd_caching",
       .usage = "disables caching of expressionsevaluation to BDD",
       .option_name = "enable_sexp2bdd_caching"},
      {.name = "-dcx",
       .usage = "disables computation of counter-examples",
       .option_name = "counter_examples"},
  };
  TesselCore_add_command_line_options(rows);
}

// How the transition relation is partitioned and clustered.
void add_partitioning_options() {
  // "-mono", "-iwls95", "-thresh" and "-cp" each choose a partitioning method, so each lists the
  // other three as conflicts; otherwise the last one typed would silently win. A new option of
  // this kind must be added to the lists of the others to be named there too.
  const TesselCore_CmdLineOption rows[] = {
      {.name = "-mono",
       .usage = "enables monolithic transition relation",
       .check = cmd_line_mono,
       .conflicts = "-thresh -iwls95 -cp"},
      {.name = "-iwls95",
       .usage = "enables Iwls95 conjunctive partitioning and sets",
       .arg_name = "cp_t",
       .check = cmd_line_iwls95,
       .conflicts = "-thresh -mono -cp"},
      {.name = "-thresh",
       .usage = "conjunctive partitioning with threshold of each partition set to \"cp_t\" "
                "(DEFAULT, with cp_t=1000)",
       .arg_name = "cp_t",
       .check = cmd_line_thresh,
       .conflicts = "-iwls95 -mono -cp"},
      {.name = "-cp",
       .usage = "conjunctive partitioning with threshold of each partition set to \"cp_t\" "
                "(DEFAULT, with cp_t=1000). Use -thresh instead of this.",
       .arg_name = "cp_t",
       .check = cmd_line_thresh,
       .deprecated = true,
       .conflicts = "-iwls95 -mono -thresh"},
      {.name = "-dp",
       .usage = "UNSUPPORTED",
       .check = cmd_line_dp,
       .is_public = false,
       .deprecated = true},
      {.name = "-noaffinity", .usage = "disables affinity clustering", .option_name = "affinity"},
      {.name = "-iwl95preorder",
       .usage = "enables iwls95 preordering",
       .option_name = "iwls95preorder"},
  };
  TesselCore_add_command_line_options(rows);
}

// The order of the decision-diagram variables: its files and reordering.
void add_ordering_options() {
  // Apart from "-reorder" and "-dynamic", these options take a word that is handed to the registry
  // unchanged; whether it is accepted is decided there, and a refusal ends the parsing.
  const TesselCore_CmdLineOption rows[] = {
      {.name = "-m",
       .usage = "sets the variable ordering method to \"method\". Reordering will be activated",
       .arg_name = "method",
       .option_name = "reorder_method"},
      {.name = "-i",
       .usage = "reads order of variables from file \"iv_file\"",
       .arg_name = "iv_file",
       .option_name = "input_order_file"},
      {.name = "-o",
       .usage = "prints order of variablesto file \"ov_file\"",
       .arg_name = "ov_file",
       .option_name = "output_order_file"},
      {.name = "-t",
       .usage = "reads order of vars for clustering from file \"tv_file\"",
       .arg_name = "tv_file",
       .option_name = "trans_order_file"},
      {.name = "-reorder",
       .usage = "enables reordering of variables before exiting",
       .option_name = "enable_reorder"},
      {.name = "-dynamic",
       .usage = "enables dynamic reordering of variables",
       .option_name = "dynamic_reorder"},
      {.name = "-bdd_soh",
       .usage = "sets the static variable ordering heuristics to \"heuristics\"",
       .arg_name = "heuristics",
       .option_name = "bdd_static_order_heuristics"},
  };
  TesselCore_add_command_line_options(rows);
}

// The model files written.
void add_output_options() {
  // "-ofm" and "-obm" only record file names here. "-disable_daggifier" flips "daggifier_enabled"
  // away from its default.
  const TesselCore_CmdLineOption rows[] = {
      {.name = "-ofm",
       .usage = "prints flattened model to file \"fn_file\"",
       .arg_name = "fn_file",
       .option_name = "output_flatten_model_file"},
      {.name = "-disable_daggifier",
       .usage = "disables the SMV model dumper daggifier",
       .option_name = "daggifier_enabled"},
      {.name = "-obm",
       .usage = "prints boolean model to file \"bn_file\"",
       .arg_name = "bn_file",
       .option_name = "output_boolean_model_file"},
  };
  TesselCore_add_command_line_options(rows);
}

// Bounded model checking.
void add_bmc_options() {
  char* solvers = Sat_GetAvailableSolversString();
  const std::string sat = format(
      "sets the sat_solver variable, used by BMC. The available SAT solvers are: %s", solvers);
  // format has already copied the solver names into sat, so the text can be released before the
  // rows are built.
  std::free(solvers);

  // "-bmc_length" needs "-bmc", but the two may come in either order, because requirements are
  // tested after the whole line has been read.
  const TesselCore_CmdLineOption rows[] = {
      {.name = "-sat_solver", .usage = sat.c_str(), .arg_name = "str", .option_name = "sat_solver"},
      {.name = "-bmc_length",
       .usage = "sets bmc_length variable, used by BMC",
       .arg_name = "k",
       .option_name = "bmc_length",
       .required = "-bmc"},
      {.name = "-bmc",
       .usage = "enables BMC instead of BDD model checking",
       .option_name = "bmc_mode"},
  };
  TesselCore_add_command_line_options(rows);
}

} // namespace

// Rows are added in order, so within one call, as between calls, the last row with a given name is
// the one that stays.
void TesselCore_add_command_line_options(std::span<const TesselCore_CmdLineOption> rows) {
  for (const TesselCore_CmdLineOption& row : rows)
    add_option(row);
}

// Declares an option that sets a registry option and has no check function. A boolean registry
// option ignores the word typed after the name, so arg_name is of use for options of other kinds.
void TesselCore_add_env_command_line_option(const char* name, const char* usage,
                                            const char* arg_name, const char* option_name,
                                            bool is_public, bool deprecated, const char* required,
                                            const char* conflicts) {
  add_option({.name = name,
              .usage = usage,
              .arg_name = arg_name,
              .option_name = option_name,
              .is_public = is_public,
              .deprecated = deprecated,
              .required = required,
              .conflicts = conflicts});
}

// Declares an option handled by check alone. The function receives the word typed after the name,
// or null when arg_name is null, and returning false ends the parsing with status -1.
void TesselCore_add_command_line_option(const char* name, const char* usage, const char* arg_name,
                                        TesselCore_check_and_apply_fun check, bool is_public,
                                        bool deprecated, const char* required,
                                        const char* conflicts) {
  add_option({.name = name,
              .usage = usage,
              .arg_name = arg_name,
              .check = check,
              .is_public = is_public,
              .deprecated = deprecated,
              .required = required,
              .conflicts = conflicts});
}

// Drops the framework's options together with any others declared. Parsing after this needs the
// declarations to be made again, or each option typed is unknown.
void TesselCore_free_cmd_line_options() {
  the_table.reset();
}

// Must run before TesselCore_main, which looks options up in the table. Since a later declaration
// replaces an earlier one of the same name, options declared before this call can be overwritten
// by it.
void TesselCore_init_cmd_options(TesselEnv_ptr env) {
  add_input_options(env);
  add_session_options();
  add_property_options();
  add_bdd_check_options();
  add_partitioning_options();
  add_ordering_options();
  add_output_options();
  add_bmc_options();
}

// Options are applied one by one as the words are read, while conflicts and requirements are
// tested at the end, so a failed run may already have changed option values. The status is -1 for
// a bad command line, 0 for help, version and batch runs, and is otherwise left to the interactive
// function, whose result is also returned.
bool TesselCore_main(TesselEnv_ptr env, int argc, char** argv, int* status) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  int result = 0;
  set_pgm_path(opts, argv[0]);

  // Keeps the option names in the order typed, without their arguments, so the messages about
  // clashes follow that order.
  std::vector<std::string> seen;
  auto was_seen = [&seen](const std::string& name) {
    return std::find(seen.begin(), seen.end(), name) != seen.end();
  };

  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Asking for the usage or the version is a success.
    if (word == "-help" || word == "-h" || word == "--help") {
      // Returns at once, so words after the request are neither read nor checked, while options
      // before it have already been applied.
      print_usage(env);
      *status = 0;
      return true;
    }
    if (word == "--version") {
      print_banner(StreamMgr_get_output_stream(streams));
      *status = 0;
      return true;
    }
    // A word without a dash is the input file only in the last place; in "m.smv -int" the first
    // word is looked up as an option and reported as unknown. An empty last word also counts as
    // the file, since word[0] of an empty string is the terminator.
    if (word[0] != '-' && i == argc - 1) {
      set_input_file(opts, argv[i]);
      break;
    }
    if (was_seen(word)) {
      StreamMgr_print_error(streams,
                            "Warning: Option \"%s\" given more than once.\n"
                            "Warning: Only the first occurrence will be taken into account\n",
                            word.c_str());
      const CmdLineOpt* opt = find_option(word);
      // Skips the argument of the repeated option too. In "-v 1 -v 4 m.smv" the level stays 1, and
      // without this step "4" would be taken for an unknown option.
      if (opt != nullptr && opt->arg_name) ++i;
      continue;
    }
    seen.push_back(word);
    const CmdLineOpt* opt = find_option(word);
    if (opt == nullptr) {
      StreamMgr_print_error(streams, "The command line option \"%s\" is unknown\n", word.c_str());
      result = -1;
      break;
    }
    // Stays null for an option without an argument, and the messages below depend on that to
    // choose their wording.
    const char* value = nullptr;
    if (opt->arg_name) {
      if (i == argc - 1) {
        StreamMgr_print_error(streams, "The \"%s\" command line option requires an argument.\n",
                              word.c_str());
        result = -1;
        break;
      }
      // Takes the next word whatever it looks like, so in "-o -int" the word "-int" is the file
      // name and not an option. Advancing i keeps it from being read again.
      value = argv[++i];
    }
    // The registry option has priority: if an entry had both this and a check function, the
    // function would not be called.
    if (opt->option_name) {
      const char* registry_name = opt->option_name->c_str();
      if (OptsHandler_is_bool_option(opts, registry_name)) {
        // Flips the default and not the current value, so the outcome does not depend on what was
        // set before the command line was read.
        const bool def = OptsHandler_get_bool_option_default_value(opts, registry_name);
        if (!OptsHandler_set_bool_option_value(opts, registry_name, !def)) {
          StreamMgr_print_error(streams, "An error occurred with option \"%s\"\n", word.c_str());
          result = -1;
        }
      } else if (!OptsHandler_set_option_value(opts, registry_name, value)) {
        StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n",
                              value != nullptr ? value : "(null)", word.c_str());
        result = -1;
        break;
      }
    } else if (opt->check == nullptr || !opt->check(opts, value, env)) {
      if (value != nullptr)
        StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n", value,
                              word.c_str());
      else
        StreamMgr_print_error(streams, "Cannot use option \"%s\"\n", word.c_str());
      result = -1;
      break;
    }
    if (opt->deprecated)
      StreamMgr_print_error(streams, "Warning: %s is deprecated\n", word.c_str());
  }

  // Skipped after an error in the words themselves, because seen may then be incomplete and would
  // give misleading messages about missing options.
  if (result == 0) {
    std::vector<std::string> already_named;
    FILE* err = StreamMgr_get_error_stream(streams);
    for (const std::string& name : seen) {
      const CmdLineOpt* opt = find_option(name);
      if (opt == nullptr) continue;
      // Reports a clash from one side only. For "-mono -thresh 500", "-mono" is reported as
      // clashing with "-thresh", which is then remembered, so the same pair is not reported again
      // the other way round when its turn comes.
      if (std::find(already_named.begin(), already_named.end(), name) == already_named.end()) {
        std::vector<std::string> clashing;
        for (const std::string& other : opt->conflicts)
          if (was_seen(other)) clashing.push_back(other);
        already_named.insert(already_named.end(), clashing.begin(), clashing.end());
        if (!clashing.empty()) {
          const std::string message = "Option " + name + " cannot be used with option" +
                                      (clashing.size() > 1 ? "s" : "") + " " +
                                      names_each_followed_by_blank(clashing);
          print_wrapped(err, message, 0);
          result = -1;
        }
      }
      // Tested for each option typed, even one already named in a clash, and without leaving the
      // loop, so that one run shows all the problems of this kind.
      if (opt->required && !was_seen(*opt->required)) {
        StreamMgr_print_error(streams, "Option \"%s\" requires option \"%s\"\n", name.c_str(),
                              opt->required->c_str());
        result = -1;
      }
    }
  }

  if (result != 0) {
    *status = result;
    return true;
  }

  FILE* out = StreamMgr_get_output_stream(streams);
  // Read after parsing, so that "-quiet" can take effect wherever it stands among the options.
  if (!opt_get_quiet_mode(opts)) print_banner(out);
  if (opt_batch(opts)) {
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(TesselEnv_logger(env), "Starting the batch interaction.\n");
    FP_V_E batch = TesselCore_get_batch_fun();
    // Nothing is taken back from the batch function, so the status is 0 after it returns; with no
    // function set, the run simply ends with 0.
    if (batch != nullptr) batch(env);
    *status = 0;
    return true;
  }
  FP_B_EI interactive = TesselCore_get_interactive_fun();
  // Without an interactive function there is nothing to run, which counts as a success.
  if (interactive == nullptr) {
    *status = 0;
    return true;
  }
  return interactive(env, status);
}
