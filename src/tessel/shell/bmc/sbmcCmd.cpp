// The SBMC commands: flags, usages, and the property or properties each
// runs on.
#include "tessel/shell/bmc/sbmcCmd.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/bmc/sbmc/sbmcBmc.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/bmc/bmcCmdLtl.h"
#include "tessel/shell/bmc/bmcCmdModel.h"
#include "tessel/shell/bmc/sbmcCmdInc.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdlib>
#include <cstring>

namespace {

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

constexpr const char* kCheckLtlUsage =
    "\nusage: check_ltlspec_sbmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n"
    "\t\t\t [-1] [-o <filename>]\n" SBMC_LTL_USAGE_LINES;
constexpr const char* kGenLtlUsage =
    "\nusage: gen_ltlspec_sbmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n"
    "\t\t\t [-1] [-o <filename>]\n" SBMC_LTL_USAGE_LINES;

#define SBMC_PSL_USAGE_TAIL                                                                        \
  "   -h \t\t\tPrints the command usage.\n"                                                        \
  "   -m \t\t\tPipes output through the program specified\n"                                       \
  "      \t\t\tby the \"PAGER\" environment variable if defined,\n"                                \
  "      \t\t\telse through the UNIX command \"more\".\n"                                          \
  "   -o file\t\tWrites the generated output to \"file\".\n"                                       \
  "   -n number\t\tChecks only the PSLSPEC with the given index number.\n"                         \
  "   -p \"psl-expr\"\tChecks only the given PSL formula.\n"                                       \
  "   -P \"name\"\t\tChecks only the PSLSPEC with the given name.\n"
#define SBMC_PSL_USAGE_BOUNDS                                                                      \
  "   -1 \t\t\tGenerates and solves single problems.\n"                                            \
  "   -k bmc_length\tChecks the property using <bmc_length> value instead \n"                      \
  "\t\t\tof using the variable <bmc_length> value.\n"                                              \
  "   -l loopback\t\tChecks the property using <loopback> value\n"                                 \
  "\t\t\tinstead of using the variable <bmc_loopback> value.\n"

constexpr const char* kCheckPslUsage =
    "usage: check_pslspec_sbmc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
    "                          [-g] [-1] \n"
    "                          [-k bmc_length] [-l loopback]\n" SBMC_PSL_USAGE_TAIL
    "   -g \t\t\tDumps generated problems in DIMACS format.\n" SBMC_PSL_USAGE_BOUNDS;
constexpr const char* kCheckPslIncUsage =
    "usage: check_pslspec_sbmc_inc [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P "
    "\"name\"]\n"
    "                              [-1] [-c] [-N]\n"
    "                              [-k bmc_length] [-l loopback]\n" SBMC_PSL_USAGE_TAIL
        SBMC_PSL_USAGE_BOUNDS "   -c \t\t\tPerforms completeness check (implies -i)\n"
    "   -N \t\t\tDoes not perform virtual unrolling (implies -i).\n\n";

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

// Runs the check on the chosen property or, without one, on every LTL
// property in order, stopping at the first whose run fails: 1 then, else 0.
template <typename Run> int run_on_ltl_properties(TesselEnv_ptr env, Prop_ptr prop, Run run) {
  if (prop != nullptr) return run(prop) != 0 ? 1 : 0;
  for (Prop_ptr p : PropDbAccessor_prepare_prop_list(TesselEnv_prop_db(env), Prop_Ltl))
    if (run(p) != 0) return 1;
  return 0;
}

int ltl_command(TesselEnv_ptr env, int argc, char** argv, bool gen, const Cmd_CommandTexts& texts) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Prop_ptr prop = nullptr;
  int k = get_bmc_pb_length(opts);
  int l = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  char* fname = nullptr;
  bool single = false;
  switch (sbmc_cmd_options_handling(env, argc, argv, &prop, &k, &l, &fname, nullptr, nullptr,
                                    &single)) {
  case BMC_CMD_USAGE:
    return Cmd_CommandUsage(env, texts);
  case BMC_CMD_FAILURE:
    return 1;
  case BMC_CMD_SUCCESS:
    break;
  }
  struct Owned {
    char* text;
    ~Owned() { std::free(text); }
  } owned{fname};
  if (Bmc_Cmd_model_ready(env, StreamMgr_get_error_stream(TesselEnv_streams(env)), false) != 0)
    return 1;
  if (gen && owned.text == nullptr) owned.text = strdup(get_bmc_dimacs_filename(opts));
  const int dump = owned.text != nullptr ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
  const int result = run_on_ltl_properties(env, prop, [&](Prop_ptr p) {
    return Bmc_SBMCGenSolveLtl(env, p, k, l, !single, !gen, dump, owned.text);
  });
  return gen ? 0 : result;
}

int psl_command(TesselEnv_ptr env, int argc, char** argv, bool incremental) {
  return Bmc_Cmd_psl_command(
      env, argc, argv, incremental ? "hicN1gmo:n:p:P:k:l:" : "h1gmo:n:p:P:k:l:", !incremental,
      incremental ? CHECK_PSL_INC_TEXTS : CHECK_PSL_TEXTS, [&](Prop_ptr p, const Bmc_PslFlags& f) {
        return Sbmc_Gen_check_psl_property(env, p, f.dump && !incremental, incremental,
                                           f.completeness, !f.no_virtual_unrolling, f.single, f.k,
                                           f.l);
      });
}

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

Bmc_CmdOutcome sbmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv,
                                         Prop_ptr* res_prop, int* res_k, int* res_l, char** res_o,
                                         bool* res_virtual_unrolling, bool* res_completeness,
                                         bool* res_single_problem) {
  if (res_o != nullptr) *res_o = nullptr;
  return Bmc_cmd_options_handling_switches(env, argc, argv, Prop_Ltl, res_prop, res_k, res_l,
                                           nullptr, nullptr, res_o, nullptr, nullptr,
                                           {{'N', res_virtual_unrolling, false},
                                            {'c', res_completeness, true},
                                            {'1', res_single_problem, true}});
}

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

void SBmc_AddCmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, kCommands);
}

void Sbmc_Cmd_quit(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : kCommands) {
    if (!Cmd_CommandRemove(env, row.name)) return;
    cmd_help_remove(env, row.name);
  }
}
