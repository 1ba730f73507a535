// The bounded-model-checking commands: set-up, and the generation and
// checking of invariants by SAT. The LTL and simulation commands register
// beside these, from the same registration function.
#include "tessel/shell/bmc/bmcCmd.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcInvar.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/bmc/bmcCmdOptions.h"
#include "tessel/shell/bmc/sbmcCmd.h"

#include <strings.h>
#include <cstdlib>
#include <string>

namespace {

FILE* errstream(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// The option letters must agree with the string "hf" that Bmc_CommandBmcSetup passes to
// Utils_getopt.
constexpr Cmd_CommandTexts BMC_SETUP_TEXTS = {
    .help = "Command bmc_setup: builds the model as Boolean expressions for BMC\n"
            "\n"
            "usage: bmc_setup [-h][-f]\n"
            "\n"
            "Starts the BMC package and builds the machine over Boolean expressions\n"
            "that bounded model checking unrolls; also registers the \"sat\" and\n"
            "\"sat_r\" trace executors. With cone of influence on, the construction\n"
            "is delayed to each property unless forced. The Boolean model must have\n"
            "been built.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -f\n"
            "\n"
            "        Forces the BMC model to be built, also when it was already set up.\n",
    .usage = "usage: bmc_setup [-h][-f]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -f \t\tForces the BMC model to be built.\n",
};

// Needs the Boolean model, then refuses a repeated set-up unless it is forced. After a first
// success a plain "bmc_setup" prints the message and returns 1, while "bmc_setup -f" builds again.
int Bmc_CommandBmcSetup(TesselEnv_ptr env, int argc, char** argv) {
  bool forced = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hf")) != -1) {
    // Since 'f' is the one flag with an effect, -h and unknown options both end in the usage.
    if (c != 'f') return Cmd_CommandUsage(env, BMC_SETUP_TEXTS);
    forced = true;
  }
  if (Compile_check_if_bool_model_was_built(env, errstream(env), forced) != 0) return 1;
  // The record of an earlier set-up is kept with the compile phases of the environment, so it
  // holds across commands.
  if (!forced && cmp_struct_get_bmc_setup(Compile_phases(env))) {
    StreamMgr_print_error(TesselEnv_streams(env), "A call to bmc_setup has already been done.\n");
    return 1;
  }
  Bmc_Pkg_bmc_setup(env, forced);
  return 0;
}

// Runs the check on the chosen property, or on every property of the type
// in checking order, stopping at the first non-zero result, which it
// returns.
template <typename Check>
int run_on(TesselEnv_ptr env, Prop_ptr prop, Prop_Type type, Check check) {
  // A chosen property is checked alone, and the database is not asked for a list.
  if (prop != nullptr) return check(prop);
  for (Prop_ptr p : PropDbAccessor_prepare_prop_list(TesselEnv_prop_db(env), type)) {
    // With results 0, 1 and 0 for three properties, the second one ends the loop, the third is not
    // checked and 1 is returned. An empty list gives 0.
    const int r = check(p);
    if (r != 0) return r;
  }
  return 0;
}

bool same_name(const std::string& a, const char* b) {
  // Case is ignored, so "Classic" and "CLASSIC" both select 'classic', whether the name comes from
  // a flag or from an option variable.
  return strcasecmp(a.c_str(), b) == 0;
}

// A text the flag parser gives (malloc'ed, or null when the flag was not
// given), freed on every way out.
struct FlagText {
  // The option parser writes straight into this member through its address, and null remains the
  // sign that the flag was absent.
  char* text = nullptr;
  FlagText() = default;
  // Copying is forbidden because two holders of one text would both free it.
  FlagText(const FlagText&) = delete;
  FlagText& operator=(const FlagText&) = delete;
  // Freeing null is allowed, so a flag that was not given needs no special case.
  ~FlagText() { std::free(text); }
  explicit operator bool() const { return text != nullptr; }
  // The text must not be null, because a std::string cannot be made from a null pointer. Callers
  // test the object first and fall back to an option variable otherwise.
  std::string value() const { return text; }
};

} // namespace

namespace {

// The flags are read by Bmc_cmd_options_handling, which the BMC commands here share, and not by a
// loop in the command. A change to the options therefore concerns that call as well as this text.
constexpr Cmd_CommandTexts GEN_INVAR_BMC_TEXTS = {
    .help = "Command gen_invar_bmc: generates the invariant problem in DIMACS form\n"
            "\n"
            "usage: gen_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-o filename]\n"
            "\n"
            "Writes the classic induction problem of the chosen invariant, or of every\n"
            "invariant, to a DIMACS file named from the variable bmc_invar_dimacs_filename\n"
            "or from -o; patterns @f, @F, @n and @@ are expanded. Only the 'classic'\n"
            "algorithm generates problems.\n",
    .usage = "\nusage: gen_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -n idx\tChecks the INVAR property specified with <idx>.\n"
             "  -p \"formula\"\tChecks the specified INVAR propositional property.\n"
             "  -P \"name\"\tChecks the INVAR property specified with <name>.\n"
             "\t\tIf no property is specified, checks all INVAR properties.\n"
             "  -o filename\tUses <filename> as dimacs file instead of using the\n"
             "\t\t\"bmc_invar_dimacs_filename\" variable. <filename> may contain patterns.\n\n",
};

// Parses the flags, settles file name and algorithm, and writes the induction problem of one or of
// all invariants without solving it. A flag wins over the option variable for both settings.
int Bmc_CommandGenInvarBmc(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Prop_ptr prop = nullptr;
  FlagText alg, file;
  // The parser fills in what it is given an address for; null is passed for the values this
  // command has no use for, such as the bound.
  const int outcome = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop, nullptr, nullptr,
                                               &alg.text, nullptr, &file.text, nullptr, nullptr);
  // The two outcomes differ in what is still to be done: the first asks for the usage text, the
  // second simply ends the command with 1.
  if (outcome == BMC_CMD_USAGE) return Cmd_CommandUsage(env, GEN_INVAR_BMC_TEXTS);
  if (outcome == BMC_CMD_FAILURE) return 1;
  if (Bmc_check_if_model_was_built(env, errstream(env), false) != 0) return 1;
  // The name is held in a local string because the callback below passes on its c_str(), which
  // must stay valid until the last property has been handled.
  const std::string name = file ? file.value() : get_bmc_invar_dimacs_filename(opts);
  const std::string algorithm = alg ? alg.value() : get_bmc_invar_alg(opts);
  // The algorithm may come from the option variable, so this can refuse a command line that names
  // no algorithm at all.
  if (!same_name(algorithm, "classic")) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Generation of invariants are allowed only with 'classic' algorithm.\n");
    return 1;
  }
  // Whatever non-zero value stopped the run is turned into 1, so the command returns only 0 or 1.
  return run_on(env, prop, Prop_Invar,
                [&](Prop_ptr p) {
                  // The false here, where check_invar_bmc passes true, asks for the problem to be
                  // generated but not solved; the dump is the only product.
                  return Bmc_GenSolveInvar(env, p, false, BMC_DUMP_DIMACS, name.c_str());
                }) != 0
             ? 1
             : 0;
}

constexpr Cmd_CommandTexts CHECK_INVAR_BMC_TEXTS = {
    .help = "Command check_invar_bmc: checks invariants with SAT-based induction\n"
            "\n"
            "usage: check_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len]\n"
            "                       [-e] [-a alg] [-o filename]\n"
            "\n"
            "Checks the chosen invariant, or every invariant, with the 'classic' algorithm\n"
            "(induction with k = 1: proves the invariant or says that the induction\n"
            "fails) or the 'een-sorensson' one (temporal induction up to the bound,\n"
            "proving the invariant or finding a counterexample). The default algorithm\n"
            "is the value of bmc_invar_alg; -k and -e apply to 'een-sorensson' only.\n"
            "With -o the problems are also written as DIMACS files.\n",
    .usage = "\nusage: check_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] "
             "[-s] [-a alg] [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -n idx\tChecks the INVAR property specified with <idx>.\n"
             "  -p \"formula\"\tChecks the specified INVAR propositional property.\n"
             "  -P name\tChecks the INVAR property specified with <name>.\n"
             "\t\tIf no property is specified, checks all INVAR properties.\n"
             "  -k max_len\tUpper bound for the search.\n"
             "\t\tUse only when een-sorensson algorithm is selected.\n"
             "\t\tIf not specified, variable bmc_length is taken.\n"
             "  -e \t\tPerforms an extra step for finding a proof\n"
             "\t\tCan be used only with the een-sorensson algorithm\n"
             "  -a alg\tUses the specified algorithm. \n"
             "\t\tValid values are: classic (aka k-induction with k=1), een-sorensson\n"
             "\t\tDefault value is taken from variable bmc_invar_alg.\n"
             "  -o filename\tGenerates dimacs output file too. <filename> may contain "
             "patterns.\n\n",
};

// Picks the algorithm and runs it on one or on all invariants. Options that have no meaning for
// 'classic' are refused and not ignored, which is why the code has to know whether they were
// given.
int Bmc_CommandCheckInvarBmc(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Prop_ptr prop = nullptr;
  // The value -1 marks a bound that was not given. Starting from the default length instead would
  // make it impossible to refuse -k for 'classic'.
  int k = -1;
  bool extra = false;
  FlagText alg, file;
  const int outcome = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop, &k, nullptr,
                                               &alg.text, nullptr, &file.text, &extra, nullptr);
  if (outcome == BMC_CMD_USAGE) return Cmd_CommandUsage(env, CHECK_INVAR_BMC_TEXTS);
  if (outcome == BMC_CMD_FAILURE) return 1;
  if (Bmc_check_if_model_was_built(env, errstream(env), false) != 0) return 1;
  const std::string algorithm = alg ? alg.value() : get_bmc_invar_alg(opts);
  // Giving -o is what switches the dump on; the option variable for file names is not consulted
  // here, unlike in gen_invar_bmc.
  const Bmc_DumpType dump = file ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
  // This pointer is null without -o, in step with BMC_DUMP_NONE. Otherwise it points into the text
  // owned by file, which lives until the command returns.
  const char* name = file.text;
  if (same_name(algorithm, "classic")) {
    // Reached also when 'classic' comes from the option variable, so "-k 5" without -a is refused
    // if that variable says 'classic'.
    if (k != -1) {
      StreamMgr_print_error(streams, "Option -k can be used only when 'een-sorensson' algorithm is "
                                     "selected.\n");
      return 1;
    }
    if (extra) {
      StreamMgr_print_error(streams, "Option -e can be used only when 'een-sorensson' algorithm is "
                                     "selected.\n");
      return 1;
    }
    // The true asks for the problem to be solved; with -o it is written to a file as well. A
    // non-zero result becomes 1.
    return run_on(env, prop, Prop_Invar,
                  [&](Prop_ptr p) { return Bmc_GenSolveInvar(env, p, true, dump, name); }) != 0
               ? 1
               : 0;
  }
  if (same_name(algorithm, "een-sorensson")) {
    // An explicit bound wins over the option: with a default length of 10, "-k 4" gives 4 and no
    // -k gives 10.
    const int bound = k != -1 ? k : get_bmc_pb_length(opts);
    // The result of the check is returned as it is here, without being reduced to 0 or 1.
    return run_on(env, prop, Prop_Invar, [&](Prop_ptr p) {
      return Bmc_GenSolveInvar_EenSorensson(env, p, bound, dump, name, extra);
    });
  }
  // Reached when the name matches neither algorithm. It quotes the name in use, which may come
  // from the option variable if -a was not given.
  StreamMgr_print_error(streams,
                        "'%s' is an invalid algorithm name.\n"
                        "Valid names are 'classic' and 'een-sorensson'.\n",
                        algorithm.c_str());
  return 1;
}

// The help names the option variable bmc_inc_invar_alg, which is separate from the bmc_invar_alg
// of the non-incremental commands, so each kind keeps its own default.
constexpr Cmd_CommandTexts CHECK_INVAR_BMC_INC_TEXTS = {
    .help = "Command check_invar_bmc_inc: checks invariants with incremental SAT\n"
            "\n"
            "usage: check_invar_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"]\n"
            "                           [-k max_len] [-K step_size] [-a alg] [-s strategy]\n"
            "\n"
            "Checks the chosen invariant, or every invariant, up to the bound with one\n"
            "of the incremental algorithms: 'dual' (with the 'backward' or 'forward'\n"
            "closure strategy), 'zigzag', or 'falsification' (which only searches for\n"
            "counterexamples, step_size bounds at a time). The default algorithm is the\n"
            "value of bmc_inc_invar_alg.\n",
    .usage =
        "\nusage: check_invar_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] "
        "[-K step_size] [-a alg] [-s strategy]\n"
        "  -h \t\tPrints the command usage.\n"
        "  -n idx\tChecks the INVAR property specified with <idx>\n"
        "\t\t(using incremental algorithms).\n"
        "  -P name\tChecks the INVAR property specified with <name>\n"
        "\t\t(using incremental algorithms).\n"
        "  -p \"formula\"\tChecks the specified INVAR propositional property\n"
        "\t\t(using incremental algorithms).\n"
        "\t\tIf no property is specified, checks all INVAR properties\n"
        "\t\t(using incremental algorithms).\n"
        "  -k max_len\tUpper bound for the search.\n"
        "\t\tIf not specified, variable bmc_length is taken.\n"
        "  -K step_size\tOnly for falsification: increment the search of <step_size>\n"
        "\t\tunits at a time. Must be greater than zero (1 by default).\n"
        "  -a alg\tUses the specified algorithm."
        "\n\t\tValid values are: dual, zigzag, falsification\n"
        "\t\tDefault value is taken from variable bmc_inc_invar_alg.\n"
        "  -s strategy\tUses the specified strategy for closure.\n"
        "\t\t(currently this applies only to dual).\n"
        "\t\tValid names are 'backward' and 'forward'.\n"
        "\t\tDefault value is 'backward'.\n",
};

// Runs one of three incremental algorithms on one or on all invariants. The strategy is looked at
// only once the algorithm is known, because its meaning depends on it.
int Bmc_CommandCheckInvarBmcInc(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Prop_ptr prop = nullptr;
  // The default length is put in before parsing and stays when -k is absent. No marker for a
  // missing bound is needed, since all three algorithms take one.
  int k = get_bmc_pb_length(opts);
  // The step stays 1 without -K, and only 'falsification' is given it.
  int step = 1;
  FlagText alg, strategy;
  const int outcome = Bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop, &k, nullptr,
                                               &alg.text, &strategy.text, nullptr, nullptr, &step);
  if (outcome == BMC_CMD_USAGE) return Cmd_CommandUsage(env, CHECK_INVAR_BMC_INC_TEXTS);
  if (outcome == BMC_CMD_FAILURE) return 1;
  if (Bmc_check_if_model_was_built(env, errstream(env), false) != 0) return 1;
  const std::string algorithm = alg ? alg.value() : get_bmc_inc_invar_alg(opts);
  if (same_name(algorithm, "dual")) {
    // A missing strategy passes this test, so just a text that was given and matches neither name
    // is refused.
    if (strategy && !same_name(strategy.value(), "backward") &&
        !same_name(strategy.value(), "forward")) {
      StreamMgr_print_error(streams,
                            "'%s' is an invalid closure strategy name.\n"
                            "Valid names are 'backward' and 'forward'.\n",
                            strategy.text);
      return 1;
    }
    // 'forward' gives 1; 'backward' and a missing strategy give 0, which makes backward the
    // default. The spelling was checked above, so 0 cannot hide an unknown name.
    const int closure = strategy && same_name(strategy.value(), "forward") ? 1 : 0;
    return run_on(env, prop, Prop_Invar,
                  [&](Prop_ptr p) { return Bmc_GenSolveInvarDual(env, p, k, closure); });
  }
  // The two remaining algorithms share the strategy test and the loop over the properties, and
  // this flag tells them apart inside the callback.
  const bool falsification = same_name(algorithm, "falsification");
  if (falsification || same_name(algorithm, "zigzag")) {
    // Any strategy is an error here, even a correctly spelled one: "-a zigzag -s forward" ends
    // with this message.
    if (strategy) {
      StreamMgr_print_error(streams, "Closure strategy can be specified for 'dual' only.\n");
      return 1;
    }
    return run_on(env, prop, Prop_Invar, [&](Prop_ptr p) {
      return falsification ? Bmc_GenSolveInvarFalsification(env, p, k, step)
                           : Bmc_GenSolveInvarZigzag(env, p, k);
    });
  }
  StreamMgr_print_error(streams,
                        "'%s' is an invalid algorithm name.\n"
                        "Valid names are 'dual', 'falsification' and 'zigzag'.\n",
                        algorithm.c_str());
  return 1;
}

} // namespace

// Registers the four commands of the table and then lets SBmc_AddCmd add its own. Bmc_Cmd_quit is
// the counterpart.
void Bmc_AddCmd(TesselEnv_ptr env) {
  // The table is static, so the rows remain valid after the registration has returned.
  static const Cmd_CommandRow commands[] = {
      {.name = "bmc_setup",
       .fp = Bmc_CommandBmcSetup,
       .texts = &BMC_SETUP_TEXTS,
       .reentrant = false},
      {.name = "gen_invar_bmc", .fp = Bmc_CommandGenInvarBmc, .texts = &GEN_INVAR_BMC_TEXTS},
      {.name = "check_invar_bmc", .fp = Bmc_CommandCheckInvarBmc, .texts = &CHECK_INVAR_BMC_TEXTS},
      {.name = "check_invar_bmc_inc",
       .fp = Bmc_CommandCheckInvarBmcInc,
       .texts = &CHECK_INVAR_BMC_INC_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
  SBmc_AddCmd(env);
}

void Bmc_Cmd_quit(TesselEnv_ptr env) {
  // The names are listed by hand, and the list reaches beyond the table in Bmc_AddCmd. A row added
  // there needs its name here, or the command would stay registered after the shut-down.
  for (const char* name :
       {"bmc_setup", "bmc_simulate", "bmc_inc_simulate", "bmc_pick_state",
        "bmc_simulate_check_feasible_constraints", "gen_ltlspec_bmc", "gen_ltlspec_bmc_onepb",
        "check_ltlspec_bmc", "check_ltlspec_bmc_onepb", "gen_invar_bmc", "check_invar_bmc",
        "check_pslspec_bmc", "_bmc_test_tableau", "check_ltlspec_bmc_inc", "check_invar_bmc_inc",
        "check_pslspec_bmc_inc"})
    Cmd_CommandRemove(env, name);
  // Mirrors the SBmc_AddCmd call at the end of the registration.
  Sbmc_Cmd_quit(env);
}
