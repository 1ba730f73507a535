// The SBMC commands: flags, usages, and the property or properties each
// runs on.
#include "tessel/shell/bmc/sbmcCmd.h"

#include "tessel/core/bmc/sbmc/sbmcBmc.h"
#include "tessel/shell/bmc/bmcCmdLtl.h"
#include "tessel/shell/bmc/sbmcCmdInc.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

// Each command function picks a mode and its texts, then hands over to ltl_command or psl_command.
// These two pass lambdas to the shared drivers Bmc_Cmd_ltl_command and Bmc_Cmd_psl_command, and
// the lambdas turn the parsed flags into the arguments of the solver entry points. No state is
// kept between calls: the flags live in locals that the lambdas capture. The table kCommands ties
// names, functions and texts together, and serves both registration and removal.
#define SBMC_LTL_USAGE_LINES                                                                       \
  "  -h \t\tPrints the command usage\n"                                                            \
  "  -n idx\tChecks the LTL property specified with <idx>\n"                                       \
  "  -p \"formula\"\tChecks the specified LTL property\n"                                          \
  "  -P \"name\"\tChecks the LTL property specified with <name>.\n"                                \
  "\t\tIf no property is specified, checks all LTL properties.\n"                                  \
  "  -k max_length\tChecks the property using <max_length> value instead of using the\n"           \
  "\t\tvariable <bmc_length> value\n"                                                              \
  "  -l loopback\tChecks the property using <loopback> value instead of using the\n"               \
  "\t\tvariable <bmc_loopback> value\n"                                                            \
  "  -1 \t\tGenerates and solves a single problem.\n"                                              \
  "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns\n\n"

// The option lines are pasted in by joining adjacent string literals, which works for a macro but
// not for a constexpr pointer; SBMC_LTL_USAGE_LINES must therefore stay a macro that expands to
// literals only.
constexpr const char* kCheckLtlUsage =
    "\nusage: check_ltlspec_sbmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n"
    "\t\t\t [-1] [-o <filename>]\n" SBMC_LTL_USAGE_LINES;
constexpr const char* kGenLtlUsage =
    "\nusage: gen_ltlspec_sbmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n"
    "\t\t\t [-1] [-o <filename>]\n" SBMC_LTL_USAGE_LINES;

// The -g line stands between the two shared blocks because only the non-incremental command passes
// the dump flag on; the incremental usage below has -c and -N lines instead.
constexpr const char* kCheckPslUsage =
    "usage: check_pslspec_sbmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
    "                          [-g] [-1] \n"
    "                          [-k bmc_length] [-l loopback]\n" BMC_PSL_USAGE_FLAGS
    "   -g \t\t\tDumps generated problems in DIMACS format.\n" BMC_PSL_USAGE_BOUNDS;
constexpr const char* kCheckPslIncUsage =
    "usage: check_pslspec_sbmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P "
    "\"name\"]\n"
    "                              [-1] [-c] [-N]\n"
    "                              [-k bmc_length] [-l loopback]\n" BMC_PSL_USAGE_FLAGS
        BMC_PSL_USAGE_BOUNDS "   -c \t\t\tPerforms completeness check (implies -i)\n"
    "   -N \t\t\tDoes not perform virtual unrolling (implies -i).\n\n";

// The help registry keeps the pointers it is given and copies nothing, so these texts need static
// storage; a table built inside a function from temporary strings would leave the registry
// dangling.
constexpr Cmd_CommandTexts CHECK_LTL_TEXTS = {
    .help = "Command check_ltlspec_sbmc: checks LTL properties by simple bounded model checking\n"
            "\n"
            "Looks for a counterexample of every length from 0 to the maximum length, for\n"
            "the given LTL property (past operators allowed) or for all of them, with the\n"
            "loops of a path selected by one loop variable, and prints it when found.\n",
    .usage = kCheckLtlUsage};
constexpr Cmd_CommandTexts GEN_LTL_TEXTS = {
    .help = "Command gen_ltlspec_sbmc: dumps the SBMC problems of LTL properties\n"
            "\n"
            "Writes the problem of every bound from 0 to the maximum length, for the given\n"
            "LTL property or for all of them, as DIMACS files named from the template\n"
            "(-o, or the variable bmc_dimacs_filename), without solving them.\n",
    .usage = kGenLtlUsage};
constexpr Cmd_CommandTexts CHECK_PSL_TEXTS = {
    .help = "Command check_pslspec_sbmc: checks PSL properties by simple bounded model checking\n"
            "\n"
            "Checks the PSL properties of the LTL subset as check_ltlspec_sbmc does.\n",
    .usage = kCheckPslUsage};
constexpr Cmd_CommandTexts CHECK_PSL_INC_TEXTS = {
    .help = "Command check_pslspec_sbmc_inc: checks PSL properties by incremental BMC\n"
            "\n"
            "Checks the PSL properties of the LTL subset as check_ltlspec_bmc_inc does.\n",
    .usage = kCheckPslIncUsage};

// Runs check_ltlspec_sbmc (gen false) or gen_ltlspec_sbmc (gen true). The flag `single` is no part
// of the driver's callback signatures, so it travels from parse to run through the captured local:
// parse has to run first, and without -1 it stays false.
int ltl_command(TesselEnv_ptr env, int argc, char** argv, bool gen, const Cmd_CommandTexts& texts) {
  bool single = false;
  int result = 0;
  // The two null places are those of -N and -c, which are accepted only when a place is given; the
  // non-incremental LTL commands thus refuse them.
  auto parse = [&](Prop_ptr* prop, int* k, int* l, char** fname) {
    return sbmc_cmd_options_handling(env, argc, argv, prop, k, l, fname, nullptr, nullptr, &single);
  };
  // The flags reach the solver inverted. For check_ltlspec_sbmc -1 -k 5, !single is false and !gen
  // is true; for gen_ltlspec_sbmc -k 5 it is the other way round. A DIMACS dump is asked for
  // exactly when there is a file name template.
  auto run = [&](Prop_ptr p, int k, int l, const char* tmpl) {
    return Bmc_SBMCGenSolveLtl(env, p, k, l, !single, !gen,
                               tmpl != nullptr ? BMC_DUMP_DIMACS : BMC_DUMP_NONE, tmpl);
  };
  // A nonzero answer of the driver becomes 1. Otherwise checking hands back what the driver stored
  // in result, while generating answers 0, as it has no solving outcome to report.
  if (Bmc_Cmd_ltl_command(env, texts, gen, parse, run, &result) != 0) return 1;
  return gen ? 0 : result;
}

// Both PSL commands share this body. The incremental option string adds i, c and N to the common
// letters; a colon marks a letter that takes a value.
int psl_command(TesselEnv_ptr env, int argc, char** argv, bool incremental) {
  return Bmc_Cmd_psl_command(
      env, argc, argv, incremental ? "hicN1gmo:n:p:P:k:l:" : "h1gmo:n:p:P:k:l:", !incremental,
      incremental ? CHECK_PSL_INC_TEXTS : CHECK_PSL_TEXTS, [&](Prop_ptr p, const Bmc_PslFlags& f) {
        // The dump flag is masked in incremental mode, so no dump is requested there even though
        // both option strings contain g. The -N flag is negative and the parameter positive, hence
        // the negation: without -N virtual unrolling is on.
        return Sbmc_Gen_check_psl_property(env, p, f.dump && !incremental, incremental,
                                           f.completeness, !f.no_virtual_unrolling, f.single, f.k,
                                           f.l);
      });
}

// SBmc_AddCmd and Sbmc_Cmd_quit both walk this table, so a command added here is registered and
// removed without further edits. The rows leave out reentrant and changes_hierarchy and so get the
// defaults true and 0.
constexpr Cmd_CommandRow kCommands[] = {
    {.name = "check_ltlspec_sbmc", .fp = Sbmc_CommandCheckLtlSpecSBmc, .texts = &CHECK_LTL_TEXTS},
    {.name = "gen_ltlspec_sbmc", .fp = Sbmc_CommandGenLtlSpecSBmc, .texts = &GEN_LTL_TEXTS},
    {.name = "check_pslspec_sbmc", .fp = Sbmc_CommandCheckPslSpecSBmc, .texts = &CHECK_PSL_TEXTS},
    {.name = "check_ltlspec_sbmc_inc",
     .fp = Sbmc_CommandLTLCheckZigzagInc,
     .texts = &SBMC_CHECK_LTL_INC_TEXTS},
    {.name = "check_pslspec_sbmc_inc",
     .fp = Sbmc_CommandCheckPslSpecSBmcInc,
     .texts = &CHECK_PSL_INC_TEXTS},
};

} // namespace

// Adapts the general BMC option parser to the SBMC flags. Each triple at the end gives a letter,
// the place it writes and the value stored: -N stores false because its place means "unrolling
// on", while -c and -1 store true.
Bmc_CmdOutcome sbmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv,
                                         Prop_ptr* res_prop, int* res_k, int* res_l, char** res_o,
                                         bool* res_virtual_unrolling, bool* res_completeness,
                                         bool* res_single_problem) {
  // Cleared before parsing, so the caller finds null, and not an old pointer, when no -o was given
  // or parsing ends early.
  if (res_o != nullptr) *res_o = nullptr;
  return Bmc_cmd_options_handling_switches(env, argc, argv, Prop_Ltl, res_prop, res_k, res_l,
                                           nullptr, nullptr, res_o, nullptr, nullptr,
                                           {{'N', res_virtual_unrolling, false},
                                            {'c', res_completeness, true},
                                            {'1', res_single_problem, true}});
}

// A Cmd_CommandFunction has no parameter for a mode, so each command gets a small function of its
// own that fixes the mode and the texts.
int Sbmc_CommandCheckLtlSpecSBmc(TesselEnv_ptr env, int argc, char** argv) {
  return ltl_command(env, argc, argv, false, CHECK_LTL_TEXTS);
}

int Sbmc_CommandGenLtlSpecSBmc(TesselEnv_ptr env, int argc, char** argv) {
  return ltl_command(env, argc, argv, true, GEN_LTL_TEXTS);
}

int Sbmc_CommandCheckPslSpecSBmc(TesselEnv_ptr env, int argc, char** argv) {
  return psl_command(env, argc, argv, false);
}

int Sbmc_CommandCheckPslSpecSBmcInc(TesselEnv_ptr env, int argc, char** argv) {
  return psl_command(env, argc, argv, true);
}

// The help registry must already exist, or the help texts are dropped; Cmd_init_cmd creates it and
// runs first in CInit_init_cmd.
void SBmc_AddCmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, kCommands);
}

void Sbmc_Cmd_quit(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : kCommands) {
    if (!Cmd_CommandRemove(env, row.name)) return;
    cmd_help_remove(env, row.name);
  }
}
