// The hierarchy commands.
#include "caldra/shell/hrc/hrcCmd.h"
#include "caldra/shell/hrc/hrcAccCmd.h"

#include "caldra/core/hrc/dumpers/CaldraHrcDumperSmv.h"
#include "caldra/core/hrc/hrcLocalize.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/dumpers/HrcDumper.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdio>

namespace {

// Parses the options of three hierarchy commands, turns each request into a call to the
// localization or checking library, and passes the outcome back as the command's status. The
// handlers keep no state between runs: each one starts a fresh option state and gets the streams,
// the hierarchy or the property database through the environment. A single table ties names to
// handlers and texts, and both registration and removal walk it, so a new command needs one row
// there. Two of the rows take their handler and texts from hrcAccCmd.h.
constexpr Cmd_CommandTexts WRITE_HIER_COI_MODEL_TEXTS = {
    .help = "Command write_hier_coi_model:\n\nusage: write_hier_coi_model",
    .usage = "usage: write_hier_coi_model [-h] | -i iv_file [-k]  [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -i iv_file\tReads the variables to include in the localization.\n"
             "  -k \t\tRecursively infer behaviour of dependent variables\n"
             "  -o filename\tWrites output to \"filename\"\n",
};

constexpr Cmd_CommandTexts CHECK_INVAR_LOCAL_TEXTS = {
    .help = "Command check_invar_local:\n\nusage: check_invar_local",
    .usage = "usage: check_invar_local [-h] [-k] [-n number | -p \"invar-expr\" | -P \"name\"]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -n number\t\tchecks only the INVARSPEC with the given index number.\n"
             "  -p \"invar-expr\"\tchecks only the given invariant formula.\n"
             "  -P \"name\"\t\tchecks only the INVARSPEC with the given name.\n"
             "  -k \t\t\tRecursively infer behaviour of dependent variables\n",
};

constexpr Cmd_CommandTexts TEST_HRC_LOCALIZATION_TEXTS = {
    .help = "Command _test_hrc_localization:\n\nusage: _test_hrc_localization",
    .usage = "usage: _test_hrc_localization [-h] [o file] -p\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\"\n"
             "  -p \t\t Do localization on power set\n",
};

// Registration order, with the changes-hierarchy and re-entrant flags.
const Cmd_CommandRow HRC_COMMANDS[] = {
    {"write_hier_coi_model", CommandWriteHierCoiModel, &WRITE_HIER_COI_MODEL_TEXTS, false, 0},
    {"write_countacc_model", CommandWriteCountaccModel, &write_countacc_model_texts(), false, 0},
    {"check_invar_local", CommandCheckInvarLocal, &CHECK_INVAR_LOCAL_TEXTS, true, 0},
    {"_test_hrc_identify_counters", CommandTestHrcIdentifyCounters,
     &test_hrc_identify_counters_texts(), true, 0},
    {"_test_hrc_localization", CommandTestHrcLocalization, &TEST_HRC_LOCALIZATION_TEXTS, true, 0},
};

} // namespace

// Works in stages: read the options, check that a flattened hierarchy exists, open the files, then
// localize and dump under error protection. The cleanup after the protected part runs whether or
// not it succeeded.
int CommandWriteHierCoiModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* vars_path = nullptr;
  const char* out_path = nullptr;
  bool recursive = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hi:o:k")) != -1) {
    switch (c) {
    case 'h':
      return Cmd_CommandUsage(env, WRITE_HIER_COI_MODEL_TEXTS);
    case 'i':
      vars_path = st.optarg;
      break;
    case 'o':
      out_path = st.optarg;
      break;
    case 'k':
      recursive = true;
      break;
    default:
      break;
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, WRITE_HIER_COI_MODEL_TEXTS);
  // The preconditions are tested before a file is opened, so these early returns have nothing to
  // release.
  if (Compile_check_if_flattening_was_built(env, StreamMgr_get_error_stream(streams)) != 0)
    return 1;
  HrcNode_ptr root = TesselEnv_hierarchy(env);
  if (root == nullptr) {
    StreamMgr_print_output(streams,
                           "The HRC structure is not available, cannot localize the model\n");
    return 1;
  }
  if (vars_path == nullptr) {
    StreamMgr_print_error(streams, "A variable input file must be specified.\n");
    return Cmd_CommandUsage(env, WRITE_HIER_COI_MODEL_TEXTS);
  }
  FILE* vars = std::fopen(vars_path, "r");
  if (vars == nullptr) {
    StreamMgr_print_error(streams, "Unable to open variable file \"%s\".\n", vars_path);
    return Cmd_CommandUsage(env, WRITE_HIER_COI_MODEL_TEXTS);
  }
  // The output stream of the shell is the default; out is replaced only when -o names a file,
  // which is why later steps test out_path to learn whether a file was opened.
  FILE* out = StreamMgr_get_output_stream(streams);
  if (out_path != nullptr) {
    out = std::fopen(out_path, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", out_path);
      // The variable file is already open at this point, so this return has to close it.
      std::fclose(vars);
      return 1;
    }
  }
  // Both pointers live outside the protected block and start null. When an error cuts the block
  // short they show how far it got: a null local means localization failed, while a local with a
  // null dumper means the dumper was not created.
  HrcDumper_ptr dumper = nullptr;
  HrcNode_ptr local = nullptr;
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    local = Hrc_localize_hierarchy_with_vars_file(env, root, vars, recursive);
    dumper = CaldraHrcDumperSmv_create(env, out);
    HrcDumper_enable_mod_suffix(dumper, false);
    HrcDumper_enable_indentation(dumper, true);
    Hrc_DumpModel(local, dumper);
  });
  // The dumper closes an output file; without one the file is closed here.
  if (dumper != nullptr) {
    HrcDumper_destroy(dumper);
  } else if (out_path != nullptr) {
    std::fclose(out);
  }
  // The localized hierarchy is a separate tree owned by this command, so it is freed here, after
  // the dumper that was given it. The root stays with the environment.
  if (local != nullptr) HrcNode_destroy_recur(local);
  std::fclose(vars);
  return status == 0 ? 0 : 1;
}

int CommandCheckInvarLocal(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr db = TesselEnv_prop_db(env);
  const char* formula = nullptr;
  const char* index_text = nullptr;
  const char* name = nullptr;
  bool recursive = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:p:P:k")) != -1) {
    // Computed afresh for each option, before the option is stored, so -n, -p and -P exclude one
    // another and also themselves: "-n 1 -n 2" ends in the usage just as "-n 1 -P x" does.
    const bool one_given = formula != nullptr || index_text != nullptr || name != nullptr;
    switch (c) {
    case 'n':
      if (one_given) return Cmd_CommandUsage(env, CHECK_INVAR_LOCAL_TEXTS);
      index_text = st.optarg;
      break;
    case 'p':
      if (one_given) return Cmd_CommandUsage(env, CHECK_INVAR_LOCAL_TEXTS);
      formula = st.optarg;
      break;
    case 'P':
      if (one_given) return Cmd_CommandUsage(env, CHECK_INVAR_LOCAL_TEXTS);
      name = st.optarg;
      break;
    case 'k':
      if (recursive) return Cmd_CommandUsage(env, CHECK_INVAR_LOCAL_TEXTS);
      recursive = true;
      break;
    default:
      return Cmd_CommandUsage(env, CHECK_INVAR_LOCAL_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, CHECK_INVAR_LOCAL_TEXTS);
  // An index of -1 stands for no property chosen by number or name. Both lookups return the same
  // value on failure, so each must be tested before the final call, or a bad name would pass for
  // no choice.
  int index = -1;
  if (index_text != nullptr) {
    index = PropShell_get_prop_index_from_string(db, index_text);
    if (index == -1) return 1;
  }
  if (name != nullptr) {
    index = PropDbAccessor_prop_parse_name(db, name);
    if (index == -1) {
      StreamMgr_print_output(streams, "No property named \"%s\"\n", name);
      return 1;
    }
  }
  // At most one of formula and index is set here. With neither, the call gets a null formula and
  // -1.
  return Mc_Invar_Loc_check_invar_loc(env, formula, index, recursive);
}

int CommandTestHrcLocalization(TesselEnv_ptr env, int argc, char** argv) {
  const char* path = nullptr;
  bool powerset = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // The letter h is not in this list, so -h arrives as an unknown option and reaches the usage
  // through the default case.
  while ((c = Utils_getopt(&st, argc, argv, "o:p")) != -1) {
    switch (c) {
    case 'o':
      path = st.optarg;
      break;
    case 'p':
      powerset = true;
      break;
    default:
      return Cmd_CommandUsage(env, TEST_HRC_LOCALIZATION_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, TEST_HRC_LOCALIZATION_TEXTS);
  // Folds every non-zero library result into 1, the failure status.
  return Hrc_Localize_test_hrc_localization(env, powerset, path) == 0 ? 0 : 1;
}

void HrcAddon_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, HRC_COMMANDS);
}

bool HrcAddon_quit_cmd(TesselEnv_ptr env) {
  // A false return leaves the rows after the failing one registered, while the rows before it are
  // already gone.
  for (const Cmd_CommandRow& row : HRC_COMMANDS)
    if (!Cmd_CommandRemove(env, row.name)) return false;
  return true;
}
