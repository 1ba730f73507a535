// The LTL and PSL commands of bounded model checking and the tableau
// self-test: flags, usages, and the property or properties each runs on.
#include "tessel/shell/bmc/bmcCmdLtl.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcBmc.h"
#include "tessel/core/bmc/bmcTest.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/shell/bmc/bmcCmdModel.h"
#include "tessel/shell/bmc/bmcCmdOptions.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The shared usage lines are macros, not constants, because the usage texts below are glued
// together by joining adjacent string literals at compile time, which works only on literals.
#define LTL_SELECTION_LINES                                                                        \
  "  -h \t\tPrints the command usage.\n"                                                           \
  "  -n idx\tChecks the LTL property specified with <idx>.\n"                                      \
  "  -P \"name\"\tChecks the LTL property specified with <name>.\n"                                \
  "  -p \"formula\"\tChecks the specified LTL property.\n"                                         \
  "\t\tIf no property is specified, checks all LTL properties.\n"
#define LTL_LOOPBACK_LINE                                                                          \
  "  -l loopback\tChecks the property using <loopback> value instead of using the\n"               \
  "\t\tvariable <bmc_loopback> value.\n"
#define LTL_MAX_LENGTH_LINE                                                                        \
  "  -k max_length\tChecks the property using <max_length> value instead of using the\n"           \
  "\t\tvariable <bmc_length> value.\n"
// The single-length counterpart of LTL_MAX_LENGTH_LINE. The _onepb commands use this one because
// for them -k names the one bound to build, not the last of a series starting at 0.
#define LTL_LENGTH_LINE                                                                            \
  "  -k length\tChecks the property using <length> value instead of using the\n"                   \
  "\t\tvariable <bmc_length> value.\n"
// Only the check commands use this line, since for them -o adds a dump to the solving. The gen
// commands spell out their own -o text, because there the file name replaces the
// bmc_dimacs_filename variable. The doubled newline closes the usage text, so this line has to
// come last.
#define LTL_DIMACS_TOO_LINE                                                                        \
  "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns.\n\n"

constexpr const char* kGenLtlUsage =
    "\nusage: gen_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l "
    "loopback]\n\t\t\t [-o filename]\n" LTL_SELECTION_LINES LTL_MAX_LENGTH_LINE LTL_LOOPBACK_LINE
    "  -o filename\tUses <filename> as dimacs file instead of using the\n"
    "\t\t\"bmc_dimacs_filename\" variable. <filename> may contain patterns.\n\n";
constexpr const char* kGenLtlOnePbUsage =
    "\nusage: gen_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l "
    "loopback]\n\t\t\t [-o filename]\n" LTL_SELECTION_LINES LTL_LENGTH_LINE LTL_LOOPBACK_LINE
    "  -o filename\tUses <filename> as dimacs file instead of \"bmc_dimacs_filename\"\n"
    "\t\tvariable. <filename> may contain patterns.\n\n";
constexpr const char* kCheckLtlUsage =
    "\nusage: check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l "
    "loopback]\n\t\t\t [-o <filename>]\n" LTL_SELECTION_LINES LTL_MAX_LENGTH_LINE LTL_LOOPBACK_LINE
        LTL_DIMACS_TOO_LINE;
// Written out in full because it lists -p before -P, the reverse of LTL_SELECTION_LINES. A change
// to the shared selection lines has to be repeated here by hand.
constexpr const char* kCheckLtlOnePbUsage =
    "\nusage: check_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l "
    "loopback]\n\t\t\t [-o filename]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the LTL property specified with <idx>.\n"
    "  -p \"formula\"\tChecks the specified LTL property.\n"
    "  -P \"name\"\tChecks the LTL property specified with <name>.\n"
    "\t\tIf no property is specified, checks all LTL properties.\n" LTL_LENGTH_LINE
        LTL_LOOPBACK_LINE LTL_DIMACS_TOO_LINE;
// No -o is offered here, in step with CommandCheckLtlSpecBmcInc, which passes no place for a file
// name to the option parser.
constexpr const char* kCheckLtlIncUsage =
    "\nusage: check_ltlspec_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] "
    "[-l loopback]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the LTL property specified with <idx> \n"
    "        \t(using incremental algorithms).\n"
    "  -P \"name\"\tChecks the LTL property specified with <name> \n"
    "        \t(using incremental algorithms).\n"
    "  -p \"formula\"\tChecks the specified LTL property (using incremental algorithms).\n"
    "\t\tIf no property is specified, checks all LTL properties (using \n"
    "\t\tincremental algorithms).\n"
    "  -k max_length\tChecks the property using <max_length> value instead of using \n"
    "\t\tthe variable <bmc_length> value.\n" LTL_LOOPBACK_LINE "\n";

// The -g line stands only in this text. The incremental command passes dump_allowed as false to
// Bmc_Cmd_psl_command, so there -g is answered with the usage.
constexpr const char* kCheckPslUsage =
    "usage: check_pslspec_bmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
    "                         [-g] [-1] \n"
    "                         [-k bmc_length] [-l loopback]\n" BMC_PSL_USAGE_FLAGS
    "   -g \t\t\tDumps generated problems in DIMACS format.\n" BMC_PSL_USAGE_BOUNDS;
constexpr const char* kCheckPslIncUsage =
    "usage: check_pslspec_bmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
    "                             [-1] \n"
    "                             [-k bmc_length] [-l loopback]\n" BMC_PSL_USAGE_FLAGS
        BMC_PSL_USAGE_BOUNDS;

// The defaults quoted here, -1 for the depth and 1 for the connectives, are the starting values of
// max_depth and max_conns in CommandBmcTestTableau, so the two places change together. Note that
// -p takes no argument here, unlike the -p "formula" of the other commands.
constexpr const char* kTestTableauUsage =
    "usage: _bmc_test_tableau [-h] | [-n <property_index>] | \n"
    "                          [[ -d <max_depth>] [-c <max_conns>] [-o <operator>] [-p]]\n"
    "  -h \t\t\tPrints the command usage.\n"
    "  -n <prop_idx> \tTest tableau of property represented by the given index\n"
    "  -d <max_depth>\tGenerates a random wff with the given max depth (default value is -1)\n"
    "  -c <max_conns>\tGenerates a random wff with the given max number of connectives\n"
    "\t\t\t(default value is 1).\n"
    "  -p \t\t\tGenerate future and past operators\n"
    "\t\t\t(only future operators are generated by default).\n"
    "  -o <operator> \tGenerates a random wff based on the specified operator, which will \n"
    "\t\t\tbe placed at top level. Valid values are G | F | U | R | H | O | S | T\n"
    "  -x \t\t\tGenerate two smv files with the same set of random formulas (not tautologies)\n"
    "\t\t\t with and without loop condition, respectively.\n";

// Each of these text blocks is used twice: kCommands holds its address for registration, and the
// handler passes the same object to Cmd_CommandUsage. They therefore need static storage, which
// namespace scope gives them.
constexpr Cmd_CommandTexts GEN_LTL_TEXTS = {
    .help = "Command gen_ltlspec_bmc: dumps the BMC problems of LTL properties\n"
            "\n"
            "Writes the problem of every bound from 0 to the maximum length, for the given\n"
            "LTL property or for all of them, as DIMACS files named from the template.\n",
    .usage = kGenLtlUsage};
constexpr Cmd_CommandTexts GEN_LTL_ONEPB_TEXTS = {
    .help = "Command gen_ltlspec_bmc_onepb: dumps one BMC problem of LTL properties\n"
            "\n"
            "Writes the problem of the given length, for the given LTL property or for all\n"
            "of them, as DIMACS files named from the template.\n",
    .usage = kGenLtlOnePbUsage};
constexpr Cmd_CommandTexts CHECK_LTL_TEXTS = {
    .help = "Command check_ltlspec_bmc: checks LTL properties by bounded model checking\n"
            "\n"
            "Looks for a counterexample of every length from 0 to the maximum length, for\n"
            "the given LTL property or for all of them, and prints it when found.\n",
    .usage = kCheckLtlUsage};
constexpr Cmd_CommandTexts CHECK_LTL_ONEPB_TEXTS = {
    .help = "Command check_ltlspec_bmc_onepb: checks one BMC problem of LTL properties\n"
            "\n"
            "Looks for a counterexample of the given length only.\n",
    .usage = kCheckLtlOnePbUsage};
constexpr Cmd_CommandTexts CHECK_LTL_INC_TEXTS = {
    .help = "Command check_ltlspec_bmc_inc: checks LTL properties by incremental BMC\n"
            "\n"
            "As check_ltlspec_bmc, with one incremental SAT solver for all the lengths.\n",
    .usage = kCheckLtlIncUsage};
constexpr Cmd_CommandTexts CHECK_PSL_TEXTS = {
    .help = "Command check_pslspec_bmc: checks PSL properties by bounded model checking\n"
            "\n"
            "Checks the PSL properties of the LTL subset as check_ltlspec_bmc does.\n",
    .usage = kCheckPslUsage};
constexpr Cmd_CommandTexts CHECK_PSL_INC_TEXTS = {
    .help = "Command check_pslspec_bmc_inc: checks PSL properties by incremental BMC\n"
            "\n"
            "Checks the PSL properties of the LTL subset as check_ltlspec_bmc_inc does.\n",
    .usage = kCheckPslIncUsage};
constexpr Cmd_CommandTexts TEST_TABLEAU_TEXTS = {
    .help = "Command _bmc_test_tableau: writes models that test the BMC tableau\n"
            "\n"
            "Writes the tableau of a given or random formula, for bmc_length and\n"
            "bmc_loopback, as an LTL specification for BDD checking.\n",
    .usage = kTestTableauUsage};

// The defaults of the LTL commands: bmc_length and the converted bmc_loopback.
void ltl_defaults(TesselEnv_ptr env, int* k, int* l) {
  // Both values are read from the options on each call, so a changed variable takes effect at the
  // next command. Callers run this before parsing, so k and l already hold usable values when -k
  // or -l is absent.
  OptsHandler_ptr opts = TesselEnv_options(env);
  *k = get_bmc_pb_length(opts);
  *l = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
}

// Runs the check on the chosen property or, without one, on every property
// of the type in order, stopping at the first whose run fails: 1 then, else 0.
template <typename Run>
int run_on_properties(TesselEnv_ptr env, Prop_ptr prop, Prop_Type type, Run run) {
  // The result of a single property is reduced to 0 or 1, so a run that returns 3 gives 1, the
  // same as a failure in the loop below.
  if (prop != nullptr) return run(prop) != 0 ? 1 : 0;
  // If the second of three properties fails, the third is not run. An empty list runs nothing and
  // gives 0.
  for (Prop_ptr p : PropDbAccessor_prepare_prop_list(TesselEnv_prop_db(env), type))
    if (run(p) != 0) return 1;
  return 0;
}

// The four kinds combine two choices that ltl_command takes apart again: dump only or solve, and
// every bound from 0 to k or the bound k alone.
enum class LtlKind { Gen, GenOnePb, Check, CheckOnePb };

// Shared body of the four non-incremental LTL commands. It turns the kind into flags for
// Bmc_GenSolveLtl and leaves parsing order, model checks and the choice of properties to
// Bmc_Cmd_ltl_command, which calls back into the two lambdas.
int ltl_command(TesselEnv_ptr env, int argc, char** argv, LtlKind kind,
                const Cmd_CommandTexts& texts) {
  const bool gen = kind == LtlKind::Gen || kind == LtlKind::GenOnePb;
  const bool all_bounds = kind == LtlKind::Gen || kind == LtlKind::Check;
  int result = 0;
  auto parse = [&](Prop_ptr* prop, int* k, int* l, char** fname) {
    // The null arguments stand for outputs these commands do not take; only the property, the
    // bound, the loop and the file name are collected.
    return Bmc_cmd_options_handling(env, argc, argv, Prop_Ltl, prop, k, l, nullptr, nullptr, fname,
                                    nullptr, nullptr);
  };
  // A template switches the dump on. For the check kinds it is set only by -o, so a plain check
  // writes no file; for the gen kinds Bmc_Cmd_ltl_command fills in the bmc_dimacs_filename option
  // when -o is absent.
  auto run = [&](Prop_ptr p, int k, int l, const char* tmpl) {
    return Bmc_GenSolveLtl(env, p, k, l, all_bounds, !gen, tmpl != nullptr ? 1 : 0, tmpl);
  };
  if (Bmc_Cmd_ltl_command(env, texts, gen, parse, run, &result) != 0) return 1;
  // The outcome of the runs reaches the shell only for Gen and CheckOnePb. For GenOnePb and Check
  // a non-zero run still ends the loop over the properties, but the command returns 0.
  return kind == LtlKind::Gen || kind == LtlKind::CheckOnePb ? result : 0;
}

// These thin handlers exist because a command row holds a plain function pointer taking env, argc
// and argv, with no room for the kind or the texts.
int CommandGenLtlSpecBmc(TesselEnv_ptr env, int argc, char** argv) {
  return ltl_command(env, argc, argv, LtlKind::Gen, GEN_LTL_TEXTS);
}
int CommandGenLtlSpecBmcOnePb(TesselEnv_ptr env, int argc, char** argv) {
  return ltl_command(env, argc, argv, LtlKind::GenOnePb, GEN_LTL_ONEPB_TEXTS);
}
int CommandCheckLtlSpecBmc(TesselEnv_ptr env, int argc, char** argv) {
  return ltl_command(env, argc, argv, LtlKind::Check, CHECK_LTL_TEXTS);
}
int CommandCheckLtlSpecBmcOnePb(TesselEnv_ptr env, int argc, char** argv) {
  return ltl_command(env, argc, argv, LtlKind::CheckOnePb, CHECK_LTL_ONEPB_TEXTS);
}

// Does its own parsing instead of going through Bmc_Cmd_ltl_command because there is no file name
// to own or default. The outcome of run_on_properties is returned unchanged, so a failing property
// gives 1.
int CommandCheckLtlSpecBmcInc(TesselEnv_ptr env, int argc, char** argv) {
  Prop_ptr prop = nullptr;
  int k = 0, l = 0;
  ltl_defaults(env, &k, &l);
  switch (Bmc_cmd_options_handling(env, argc, argv, Prop_Ltl, &prop, &k, &l, nullptr, nullptr,
                                   nullptr, nullptr, nullptr)) {
  case BMC_CMD_USAGE:
    return Cmd_CommandUsage(env, CHECK_LTL_INC_TEXTS);
  case BMC_CMD_FAILURE:
    return 1;
  case BMC_CMD_SUCCESS:
    break;
  }
  // The model is tested only after the flags, so a request for the usage is answered even when no
  // model is ready.
  if (Bmc_Cmd_model_ready(env, StreamMgr_get_error_stream(TesselEnv_streams(env)), false) != 0)
    return 1;
  return run_on_properties(env, prop, Prop_Ltl,
                           [&](Prop_ptr p) { return Bmc_GenSolveLtlInc(env, p, k, l, true); });
}

// Shared body of the two PSL commands. Both pass the same letters, so -g is recognised by both,
// but the incremental one disallows it through dump_allowed. The letters c and N are not in the
// list, so the completeness and no_virtual_unrolling flags keep their false value here.
int psl_command(TesselEnv_ptr env, int argc, char** argv, bool incremental,
                const Cmd_CommandTexts& texts) {
  return Bmc_Cmd_psl_command(env, argc, argv, "h1gmo:n:p:P:k:l:", !incremental, texts,
                             [&](Prop_ptr p, const Bmc_PslFlags& f) {
                               return Bmc_Gen_check_psl_property(env, p, f.dump, incremental,
                                                                 f.single, f.k, f.l);
                             });
}

int CommandCheckPslSpecBmc(TesselEnv_ptr env, int argc, char** argv) {
  return psl_command(env, argc, argv, false, CHECK_PSL_TEXTS);
}
int CommandCheckPslSpecBmcInc(TesselEnv_ptr env, int argc, char** argv) {
  return psl_command(env, argc, argv, true, CHECK_PSL_INC_TEXTS);
}

// Reads a decimal option value of _bmc_test_tableau; false after the error.
bool test_number(TesselEnv_ptr env, const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Both tests are needed: end equals text when no digit was read, as for "abc" or an empty word,
  // and a character left at end catches "3x". A sign is accepted, so -1 can be given for the
  // depth.
  if (end == text || *end != '\0') {
    StreamMgr_print_output(TesselEnv_streams(env),
                           "Error: \"%s\" is not a valid value (must be integer).\n", text);
    return false;
  }
  *out = static_cast<int>(v);
  return true;
}

// Tests the tableau either on the property chosen with -n or, when wff stays Nil, on random
// formulas shaped by the other flags. The bound and the loop come only from bmc_length and
// bmc_loopback, as there are no flags for them.
int CommandBmcTestTableau(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  const int k = get_bmc_pb_length(opts);
  // The option text is first converted to a relative loop and then to an absolute one, which needs
  // k. The all-loopbacks test below therefore works on the absolute form.
  const int l =
      Bmc_Utils_RelLoop2AbsLoop(Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr), k);
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    StreamMgr_print_error(streams, "Error: the case 'all loops' is not implemented yet.\n"
                                   "Please set the variable 'bmc_loopback' to another value.\n\n");
    return 1;
  }
  // This test and the loop test above come before the flags are read, so even -h prints the usage
  // only once bmc_setup has been done and a loop other than all loops is set.
  if (!cmp_struct_get_bmc_setup(Compile_phases(env))) {
    StreamMgr_print_error(streams, "Please call bmc_setup before use this command.\n");
    return 1;
  }
  node_ptr wff = Nil;
  int op = BMC_TEST_OP_NONE, max_depth = -1, max_conns = 1;
  bool past = false, cross = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:d:c:po:x")) != -1) {
    switch (c) {
    case 'c':
      if (!test_number(env, st.optarg, &max_conns)) return 1;
      break;
    case 'd':
      if (!test_number(env, st.optarg, &max_depth)) return 1;
      break;
    case 'n': {
      PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, index);
      // An index can name a property of another type, and the steps below expect an LTL formula,
      // so the type is checked before the expression is touched.
      if (Prop_get_type(p) != Prop_Ltl) {
        StreamMgr_print_error(streams, "Error: property %d is not of type LTL\n", index);
        return 1;
      }
      // The order matters: flattening expands the defines first, then the result is made boolean
      // with the BDD encoder, and only then is it put into negation normal form.
      node_ptr flat =
          Compile_FlattenSexpExpandDefine(TesselEnv_symb_table(env), Prop_get_expr(p), Nil);
      wff = Wff2Nnf(env, Compile_detexpr2bexpr(TesselEnv_bdd_enc(env), flat));
      break;
    }
    case 'p':
      past = true;
      break;
    case 'x':
      cross = true;
      break;
    case 'o': {
      // The place of a letter in this string, counted from 1, is its operator code: G gives 1, U
      // gives 3, T gives 8. The order therefore has to match the BMC_TEST_OP values, and a letter
      // cannot be inserted in the middle without changing them as well.
      static constexpr const char* kOperators = "GFURHOST";
      // Only a one-character argument is looked up, so "GF" and an empty word both end with code
      // 0, meaning no known operator.
      const char* at =
          std::strlen(st.optarg) == 1 ? std::strchr(kOperators, st.optarg[0]) : nullptr;
      const int code = at != nullptr && *at != '\0' ? static_cast<int>(at - kOperators) + 1 : 0;
      // Codes from BMC_TEST_OP_HISTORICALLY upwards need the past option. The flag is read as it
      // stands at this moment, so -p has to come before -o on the command line, as in "-p -o H".
      if (code >= BMC_TEST_OP_HISTORICALLY && !past) {
        StreamMgr_print_output(streams,
                               "Error: operator \"%s\" is not allowed, unless you turn on the "
                               "\"p\" option.\n",
                               st.optarg);
        return 1;
      }
      if (code != 0) {
        op = code;
      } else if (op == BMC_TEST_OP_NONE) {
        StreamMgr_print_output(
            streams, "Error: operator \"%s\" is not valid. Use G|F|X|U|R|Y|G|H|S|T\n", st.optarg);
        return 1;
      }
      break;
    }
    default:
      return Cmd_CommandUsage(env, TEST_TABLEAU_TEXTS);
    }
  }
  if (argc > 8) return Cmd_CommandUsage(env, TEST_TABLEAU_TEXTS);
  return Bmc_Test_test_tableau(env, wff, op, max_depth, max_conns, past, cross, k, l);
}

// The one list of this group's commands: Bmc_AddCmdLtl registers from it and Bmc_Cmd_quitLtl
// removes by the same names, so a new command needs only a new row to be covered by both.
constexpr Cmd_CommandRow kCommands[] = {
    {.name = "gen_ltlspec_bmc", .fp = CommandGenLtlSpecBmc, .texts = &GEN_LTL_TEXTS},
    {.name = "gen_ltlspec_bmc_onepb",
     .fp = CommandGenLtlSpecBmcOnePb,
     .texts = &GEN_LTL_ONEPB_TEXTS},
    {.name = "check_ltlspec_bmc", .fp = CommandCheckLtlSpecBmc, .texts = &CHECK_LTL_TEXTS},
    {.name = "check_ltlspec_bmc_onepb",
     .fp = CommandCheckLtlSpecBmcOnePb,
     .texts = &CHECK_LTL_ONEPB_TEXTS},
    {.name = "check_pslspec_bmc", .fp = CommandCheckPslSpecBmc, .texts = &CHECK_PSL_TEXTS},
    {.name = "_bmc_test_tableau", .fp = CommandBmcTestTableau, .texts = &TEST_TABLEAU_TEXTS},
    {.name = "check_ltlspec_bmc_inc",
     .fp = CommandCheckLtlSpecBmcInc,
     .texts = &CHECK_LTL_INC_TEXTS},
    {.name = "check_pslspec_bmc_inc",
     .fp = CommandCheckPslSpecBmcInc,
     .texts = &CHECK_PSL_INC_TEXTS},
};

} // namespace

void Bmc_AddCmdLtl(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, kCommands);
}

// The command and its help entry are removed by separate calls, so both are made for every row.
void Bmc_Cmd_quitLtl(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : kCommands) {
    Cmd_CommandRemove(env, row.name);
    cmd_help_remove(env, row.name);
  }
}

// Common frame of the PSL commands: it parses the flags, checks that the model is ready, turns -p
// into a property of the database, redirects the output and then calls run for the chosen property
// or for each suitable one. The caller decides through letters which flags exist and through
// dump_allowed whether -g is accepted. The value returned after the runs is that of the last run,
// not reduced to 0 or 1.
int Bmc_Cmd_psl_command(TesselEnv_ptr env, int argc, char** argv, const char* letters,
                        bool dump_allowed, const Cmd_CommandTexts& texts,
                        const std::function<int(Prop_ptr, const Bmc_PslFlags&)>& run) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  int index = -1;
  const char* formula = nullptr;
  const char* loop_text = nullptr;
  const char* out_file = nullptr;
  bool k_given = false, pager = false, usage = false;
  Bmc_PslFlags flags{};
  flags.k = get_bmc_pb_length(TesselEnv_options(env));
  // At most one of -n, -P and -p may be given. Each of them asks this first, so "-n 2 -P name" is
  // answered with the usage.
  auto selected = [&] { return index != -1 || formula != nullptr; };

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // A misuse sets usage and ends the loop, so the usage is printed in one place below. Bad values
  // return 1 at once instead, without printing the usage.
  while (!usage && (c = Utils_getopt(&st, argc, argv, letters)) != -1) {
    switch (c) {
    case 'n':
      if (selected()) {
        usage = true;
        break;
      }
      index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      break;
    case 'P':
      if (selected()) {
        usage = true;
        break;
      }
      index = PropShell_get_prop_index_from_name(dba, st.optarg);
      if (index == -1) return 1;
      break;
    case 'p':
      if (selected()) usage = true;
      // Only the text is kept here; it is parsed after all flags and the model have been checked.
      // Overwriting an earlier formula does no harm, because usage is then set and the command
      // ends before the text is used.
      formula = st.optarg;
      break;
    case 'k':
      if (k_given) {
        StreamMgr_print_error(streams, "Option -k cannot be specified more than once.\n");
        return 1;
      }
      // Zero is a valid bound and -1 is not. The number is written straight into flags.k,
      // replacing the bmc_length default set above.
      if (util_str2int(st.optarg, &flags.k) != 0 || flags.k < 0) {
        ErrorMgr_error_invalid_number(TesselEnv_errors(env), st.optarg);
        return 1;
      }
      k_given = true;
      break;
    case 'l':
      if (loop_text != nullptr) {
        StreamMgr_print_error(streams, "Option -l cannot be specified more than once.\n");
        return 1;
      }
      // The loop is kept as text because its conversion needs the final bound. This way "-l 2 -k
      // 5" and "-k 5 -l 2" mean the same.
      loop_text = st.optarg;
      break;
    case '1':
      flags.single = true;
      break;
    case 'g':
      if (!dump_allowed) usage = true;
      flags.dump = true;
      break;
    case 'c':
      // Reached only when the caller's letters include c; the same holds for N below.
      flags.completeness = true;
      break;
    case 'N':
      flags.no_virtual_unrolling = true;
      break;
    case 'm':
      // The pager and the output file exclude each other. This case looks for an earlier -o and
      // the -o case for an earlier -m, so the clash is found in either order.
      if (out_file != nullptr) usage = true;
      pager = true;
      break;
    case 'o':
      if (pager) usage = true;
      out_file = st.optarg;
      StreamMgr_print_output(streams, "Output to file: %s\n", out_file);
      break;
    // Catches -h as well as unknown letters, as h has no case of its own.
    default:
      usage = true;
    }
  }
  // Words left over after the flags, as in "check_pslspec_bmc foo", also lead to the usage.
  if (usage || st.optind < argc) return Cmd_CommandUsage(env, texts);
  // Done after the loop because flags.k is final only now. loop_text is null when -l was not
  // given.
  if (Bmc_Cmd_compute_rel_loop(env, &flags.l, loop_text, flags.k) != BMC_CMD_SUCCESS) return 1;
  // The encoding is tested first, and the second test is skipped when that one fails.
  if (Compile_check_if_encoding_was_built(env, StreamMgr_get_error_stream(streams)) != 0 ||
      Bmc_Cmd_model_ready(env, StreamMgr_get_error_stream(streams), false) != 0)
    return 1;
  // The formula is added to the database only after the flags and the model have passed, so a
  // command refused for those reasons adds no property. From here on a -p formula is handled by
  // index, just like -n and -P.
  if (formula != nullptr) {
    index =
        PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula, Prop_Psl, Nil);
    if (index == -1) return 1;
  }
  // A local object, so the redirection covers all the runs below and lasts until the function
  // returns. It is made after the checks, so a command they refuse does not open the pager or the
  // file.
  Cmd_OutputRedirect redirect(env, pager, out_file);
  if (redirect.failed()) return 1;
  int result = 0;
  if (index != -1) {
    Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, index);
    // An index or name may belong to a property that is not PSL, so the type is checked before the
    // run.
    result = Prop_check_type(p, Prop_Psl) != 0 ? 1 : run(p, flags);
  } else {
    for (Prop_ptr p : PropDbAccessor_prepare_prop_list(dba, Prop_Psl)) {
      // When no property is named, those outside the LTL subset are passed over silently and do
      // not count as failures. A property named on the command line does not go through this
      // filter here.
      if (!Prop_is_psl_ltl(p)) continue;
      result = run(p, flags);
      if (result != 0) break;
    }
  }
  return result;
}

// Common frame of the LTL commands that may write a file: defaults, parse, model check, file
// template, then run on each property. A non-zero return means it stopped before any property ran.
// The outcome of the runs goes separately into result, which is written only when that point is
// reached, so the caller has to initialise it.
int Bmc_Cmd_ltl_command(TesselEnv_ptr env, const Cmd_CommandTexts& texts, bool gen,
                        const std::function<Bmc_CmdOutcome(Prop_ptr*, int*, int*, char**)>& parse,
                        const std::function<int(Prop_ptr, int, int, const char*)>& run,
                        int* result) {
  Prop_ptr prop = nullptr;
  int k = 0, l = 0;
  char* fname = nullptr;
  ltl_defaults(env, &k, &l);
  switch (parse(&prop, &k, &l, &fname)) {
  case BMC_CMD_USAGE:
    return Cmd_CommandUsage(env, texts);
  case BMC_CMD_FAILURE:
    return 1;
  case BMC_CMD_SUCCESS:
    break;
  }
  // Frees the file name on every way out from here on, including the early return below and the
  // end of the runs. The parse callback must therefore hand over memory that free accepts, or
  // null, which free ignores.
  struct Owned {
    char* text;
    ~Owned() { std::free(text); }
  } owned{fname};
  if (Bmc_Cmd_model_ready(env, StreamMgr_get_error_stream(TesselEnv_streams(env)), false) != 0)
    return 1;
  // This pointer is only borrowed. It refers either to the parsed name, released by owned, or to
  // the string of the option, which must not be freed here; that is why owned holds fname and not
  // tmpl.
  const char* tmpl = fname;
  // Only the gen commands fall back on the option. For a check a null template has to stay null,
  // as it means that no file is to be written.
  if (gen && tmpl == nullptr) tmpl = get_bmc_dimacs_filename(TesselEnv_options(env));
  *result = run_on_properties(env, prop, Prop_Ltl, [&](Prop_ptr p) { return run(p, k, l, tmpl); });
  return 0;
}

// The handlers have internal linkage, so these three wrappers are what code outside this source
// can call to run the check commands directly, with the same arguments and results as from the
// shell.
int Bmc_CommandCheckLtlSpecBmc(TesselEnv_ptr env, int argc, char** argv) {
  return CommandCheckLtlSpecBmc(env, argc, argv);
}

int Bmc_CommandCheckLtlSpecBmcOnePb(TesselEnv_ptr env, int argc, char** argv) {
  return CommandCheckLtlSpecBmcOnePb(env, argc, argv);
}

int Bmc_CommandCheckLtlSpecBmcInc(TesselEnv_ptr env, int argc, char** argv) {
  return CommandCheckLtlSpecBmcInc(env, argc, argv);
}
