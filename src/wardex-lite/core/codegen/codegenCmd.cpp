// The command that writes a monitor as code: generate_monitor. The target
// table (codegen_targets.h) says what each language takes and who writes it.
#include "wardex-lite/core/codegen/codegenCmd.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "wardex-lite/core/codegen/codegen_c.h"
#include "wardex-lite/core/codegen/codegen_names.h"
#include "wardex-lite/core/codegen/codegen_targets.h"
#include "wardex-lite/core/codegen/scalar-support.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"
#include "wardex-lite/core/rvsynth/rvFront.h"
#include "wardex-lite/core/rvsynth/rvHooks.h"

#include <string>

namespace {

// Stands for the -L line, which names the languages of the target table.
constexpr const char* LANGUAGE_LINE = "-L";

// The -L row is a placeholder that generate_usage replaces in a copy, so this constant stays
// unchanged. Rows ending in true carry a flag that the others leave at its default.
const RV_Usage GENERATE_MONITOR_USAGE = {
    "usage: generate_monitor [-h] %s\n[-n index | -P \"name\"] [-l level] [-L lang] [-v "
    "\"vars\"] [-p] [-m module_name] [-w] -o filename\n",
    "[-x] [-S]",
    {{"  -h \t\tPrints the command usage.\n"},
     {"  -n index\tproperty given by index in the property database.\n"},
     {"  -P \"name\"\tproperty given by name in the property database.\n"},
     {"  -l 1|2|3|4\tmonitor construction level (default: 3)\n"},
     {LANGUAGE_LINE},
     {"  -v \"vars\" \tThe cube of all (Boolean) vars in the model.\n"},
     {"  -p \t\tPartial observability support.\n"},
     {"  -m \"module\" name of generated module (or package).\n"},
     {"  -o filename \tThe file name of generated monitor code (usually also the name of entry "
      "function).\n"},
     {"  -S \t\tSymbolic monitor (C): embeds the tool, linked with libwardex.so.\n", true},
     {"  -x \t\tRV on infinite-state systems.\n", true},
     {"  -w \t\tTransparently replace with boolean variables all boolean\n     \t\texpressions "
      "featuring infinite precision variables.\n",
      true}}};

// The usage, its -L line naming every language the target table holds now.
int generate_usage(TesselEnv_ptr env) {
  // Each word takes its punctuation before its length is measured, so a comma or " or" counts
  // towards the width. Three targets a, b and c come out as "a, b or c.".
  std::string languages = "  -L \"lang\"\tTarget language (default: c):";
  std::size_t column = 26;
  const std::vector<RV_CodegenTarget>& targets = RV_codegen_targets();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    std::string word = targets[i].name;
    word += i + 1 == targets.size() ? "." : i + 2 == targets.size() ? " or" : ",";
    // A word moves to a new line when the space before it and the word itself would pass 64. At
    // column 60, "c," still fits (63), while a five-character word would reach 66 and wraps. After
    // a wrap the tabs do the separating, so no space is added.
    if (column + 1 + word.size() > 64) {
      languages += "\n  \t\t";
      column = 0;
    } else {
      languages += ' ';
      ++column;
    }
    languages += word;
    column += word.size();
  }
  languages += '\n';
  // The placeholder is replaced in a local copy. The new text belongs to languages, which stays in
  // scope until the printing has returned.
  RV_Usage usage = GENERATE_MONITOR_USAGE;
  for (RV_UsageLine& line : usage.lines)
    if (line.text == LANGUAGE_LINE) line.text = languages.c_str();
  return RV_print_usage(env, usage);
}

// Works in stages: read the options, find the property and its monitor, check the names, settle
// the variable cube, refuse impossible combinations, then hand over to the target's generate
// function. Each stage returns early on failure, so the generator starts with a request that
// passed every check here.
int CommandGenerateMonitor(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  RV_Selection sel;
  const char* vars_text = nullptr;
  // The options hold plain pointers into argv and into strings local to this function, so they are
  // valid just for the duration of this call.
  RV_CodegenOptions o;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:P:l:L:c:C:v:po:m:Sxw")) != -1) {
    switch (c) {
    case 'n':
    case 'P':
      if (!RV_select(sel, static_cast<char>(c), st.optarg)) return generate_usage(env);
      break;
    case 'l':
      if (util_str2int(st.optarg, &o.level) != 0) {
        StreamMgr_print_error(streams,
                              "Error: level \"%s\" is not a valid value (must be "
                              "integer).\n",
                              st.optarg);
        return generate_usage(env);
      }
      if (o.level < 1 || o.level > 4) {
        StreamMgr_print_error(streams, "Error: level %d is invalid (must be 1 to 4).\n", o.level);
        return generate_usage(env);
      }
      break;
    case 'L':
      o.language = st.optarg;
      break;
    // Both letters stay in the option string with an argument, so that their use gets this message
    // instead of the general one for unknown options.
    case 'c':
    case 'C':
      StreamMgr_print_error(streams, "The -%c parameter has been moved to build_monitor\n", c);
      return generate_usage(env);
    case 'v':
      vars_text = st.optarg;
      break;
    case 'p':
      o.partial = true;
      break;
    case 'o':
      o.path = st.optarg;
      break;
    case 'm':
      o.module_name = st.optarg;
      break;
    case 'S':
      o.symbolic = true;
      break;
    // Infinite-state code has no explicit automaton to tabulate, so -x switches on the symbolic
    // form as well.
    case 'x':
      o.infinite_state = true;
      o.symbolic = true;
      break;
    case 'w':
      o.booleanize = true;
      break;
    default:
      return generate_usage(env);
    }
  }
  // Words left over after the options, or no -n or -P at all, end in the usage text.
  if (st.optind < argc || sel.given == 0) return generate_usage(env);

  // The index starts negative, so a lookup that is cut short before assigning it cannot pass for a
  // found property. Either a non-zero result of the protected call or a negative index ends the
  // command with 1.
  int index = -2;
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] { index = RV_selected_index(env, sel); }) != 0 ||
      index < 0)
    return 1;
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), index);
  RV_monitor_ptr monitor = prop != nullptr ? RV_find_monitor(env, prop) : nullptr;
  if (monitor == nullptr) {
    StreamMgr_print_error(streams, "There's no monitor built yet!\n");
    return 0;
  }
  // The infinite-state code embeds an SMT monitor built as build_monitor -x
  // builds it, the other code a finite-state one.
  if (monitor->refuse_kind(o.infinite_state)) return 1;

  // A language without a row is refused once the request is otherwise
  // complete; its names are checked against the C keywords.
  const RV_CodegenTarget* target = RV_codegen_find_target(o.language);
  const char* language = o.language;
  // An unknown language is refused here too when -w is given, so this message then comes before
  // the one about an invalid target language.
  if (o.booleanize && (target == nullptr || !target->booleanize)) {
    StreamMgr_print_error(
        streams,
        "Error: the -w booleanizer wrapper is not supported for target language \"%s\".\n"
        "       -w is currently supported only for C, Python and FMU/FMU2/FMU3.\n",
        language);
    return 1;
  }
  // The name prefixes every generated identifier; a directory before it is
  // where the files go.
  const std::string path = o.path;
  // With "out/mon" the base is "mon" and the directory "out"; with plain "mon" there is no slash
  // and the directory is ".".
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  o.name = base.c_str();
  o.directory = directory.c_str();
  // An unknown language is held to the identifier rule, so a bad name is reported before the bad
  // language.
  const RV_TargetNaming naming = target != nullptr ? target->naming : RV_TargetNaming::identifier;
  if ((naming == RV_TargetNaming::identifier || naming == RV_TargetNaming::c_file) &&
      !RV_codegen_valid_name(language, base)) {
    StreamMgr_print_error(streams,
                          "Error: \"%s\" cannot name a monitor in %s: the name (after the last "
                          "'/') must be an identifier of the language that is not a keyword.\n",
                          base.c_str(), language);
    return 1;
  }
  // File names of C targets must pass this second test as well: a name can be a valid identifier
  // and still collide with what the generated C code uses.
  if (naming == RV_TargetNaming::c_file && RV_codegen_c_reserved_name(base)) {
    StreamMgr_print_error(streams,
                          "Error: \"%s\" cannot name a monitor in %s: the generated C code "
                          "declares or includes a name of its own so named.\n",
                          base.c_str(), language);
    return 1;
  }
  if (!RV_codegen_valid_module_name(language, o.module_name)) {
    StreamMgr_print_error(streams,
                          "Error: \"%s\" is not a valid module name: identifiers joined by "
                          "dots.\n",
                          o.module_name);
    return 1;
  }
  // The refusal text doubles as the flag: a null pointer means the target supports partial
  // observations, otherwise it is the reason shown to the user.
  if (o.partial && target != nullptr && target->partial_refusal != nullptr) {
    StreamMgr_print_error(streams,
                          "Error: -p (partial observability) is not supported for target "
                          "language \"%s\": %s.\n",
                          language, target->partial_refusal);
    return 1;
  }

  // Model names are compared as the target will spell them. The returned text is the whole
  // message, empty when there is no clash, and goes through "%s" so that a percent sign in a name
  // is not read as a format.
  if (target != nullptr && target->spelling != RV_TargetSpelling::none) {
    const std::string clash =
        RV_codegen_name_clash(monitor, target->spelling == RV_TargetSpelling::python);
    if (!clash.empty()) {
      StreamMgr_print_error(streams, "%s", clash.c_str());
      return 1;
    }
  }

  bdd_ptr cube = nullptr;
  DDMgr_ptr dd = TesselEnv_dd(env);
  // The infinite-state form packs no Boolean variables, so its cube stays null.
  if (!o.infinite_state) {
    if (vars_text != nullptr) {
      if (RV_fsm_view(monitor).listed) {
        StreamMgr_print_error(streams,
                              "-v of generate_monitor is incompatible with -C of build_monitor.\n");
        return 0;
      }
      cube = RV_constraint_bdd(env, vars_text);
      if (cube == nullptr) return 1;
    } else {
      // The monitor keeps its own reference to the cube. Taking another one here lets the holder
      // below release the cube in the same way whether it came from -v or from the monitor.
      cube = bdd_dup(RV_fsm_view(monitor).cube);
    }
  }
  // Releases the cube on each return from here on. The returns above it leave before a cube
  // exists. The options just borrow the cube, so a generator must be done with it when it returns.
  struct CubeHolder {
    DDMgr_ptr dd;
    bdd_ptr cube;
    ~CubeHolder() {
      if (cube != nullptr) bdd_free(dd, cube);
    }
  } cube_holder{dd, cube};
  o.vars_cube = cube;
  // Set for levels 1 and 2, cleared for 3 and 4.
  o.hard_reset = o.level < 3;
  o.wrapping = RV_hooks().bool_wrapping_print;

  // What no table can serve is refused before synthesis and files.
  if (o.infinite_state && target != nullptr && target->infinite_refusal != nullptr) {
    StreamMgr_print_error(streams,
                          "Error: -x (infinite-state monitors) is not supported for target "
                          "language \"%s\": %s.\n",
                          language, target->infinite_refusal);
    return 1;
  }
  // A target without a symbolic form ignores -S and goes on with tables, so the request alone does
  // not decide.
  const bool symbolic_form = target != nullptr && target->symbolic && o.symbolic;
  if (o.partial && (o.booleanize || symbolic_form)) {
    StreamMgr_print_error(streams, "%s", RV_PARTIAL_FRONT_REFUSAL);
    return 1;
  }
  // The symbolic form has no tables.
  const bool tables = target != nullptr && target->tables && !o.infinite_state && !symbolic_form;
  // Asked before the target runs, so a monitor too large for tables is turned down before any
  // output file is opened. An unknown target skips this test and is caught just below.
  if (tables && !RV_codegen_tables_possible(monitor, cube, o.partial)) return 1;
  // This test comes last among the refusals, which is why the earlier ones each check target for
  // null. Past it the pointer can be used directly.
  if (target == nullptr) {
    StreamMgr_print_error(streams, "Invalid target language: %s\n", language);
    return generate_usage(env);
  }
  const int result = target->generate(monitor, o);
  if (result != 0) {
    StreamMgr_print_error(streams, "Code generation failed for unknown reasons.\n");
    return result;
  }
  return 0;
}

// The help's description; the targets it names come from the table.
constexpr const char* HELP_HEAD =
    "Command generate_monitor: writes a monitor as stand-alone code\n"
    "\n"
    "usage: generate_monitor [-h] [-n index | -P \"name\"] [-l level] [-L lang]\n"
    "       [-v \"vars\"] [-p] [-m module_name] [-w] -o filename\n"
    "\n"
    "Synthesises the explicit automaton of the property's monitor (built with\n"
    "build_monitor) at the construction level (1 to 4, default 3) and writes it in\n";
constexpr const char* HELP_TARGETS = "the target language (default C): ";
// The width at which the list of targets is wrapped. It is passed along with the lead-in text,
// which shares the first line with the list.
constexpr std::size_t HELP_WIDTH = 78;
// Starts with the full stop that ends the sentence listing the targets, so the three parts are
// joined without anything between them.
constexpr const char* HELP_TAIL =
    ". The name after the last '/' of filename prefixes\n"
    "every generated identifier. -v gives the cube of all Boolean variables the\n"
    "inputs are packed over (default: the observables); -p asks for partial\n"
    "observations: the C monitor reads the variables whose mask is clear as\n"
    "unobserved, the Python module those its dict leaves out or maps to None.\n";

} // namespace

// The targets are reset first because the help text built below is read from that table.
void RV_codegen_init_cmd(TesselEnv_ptr env) {
  RV_codegen_reset_targets();
  // The help registry keeps the text's address.
  static std::string help;
  // Built anew on each call, so a repeated initialisation refreshes the text and then the pointer
  // to it in texts. That pointer must be set after this assignment, which may move the string's
  // storage.
  help = std::string(HELP_HEAD) + RV_codegen_targets_help(HELP_TARGETS, HELP_WIDTH) + HELP_TAIL;
  static Cmd_CommandTexts texts;
  texts = {
      .help = help.c_str(),
      .usage = "usage: generate_monitor [-h] [-n index | -P \"name\"] [-l level] [-L lang] [-v "
               "\"vars\"] [-p] [-m module_name] [-w] -o filename\n",
  };
  // Static like the texts it points to, so the row outlives this call.
  static const Cmd_CommandRow commands[] = {
      {.name = "generate_monitor", .fp = CommandGenerateMonitor, .texts = &texts},
  };
  Cmd_CommandAddTable(env, commands);
}

// The help entry is removed after the command itself. If the command was not registered, the help
// is left untouched and the result is false.
bool RV_codegen_quit_cmd(TesselEnv_ptr env) {
  if (!Cmd_CommandRemove(env, "generate_monitor")) return false;
  cmd_help_remove(env, "generate_monitor");
  return true;
}
