// show_kltl_problems: the whole KLTL database, or one problem chosen by
// index (-n) or by name (-P).
#include "caldra/shell/kltl/kltlCmd.h"

#include "caldra/core/kltl/KltlProblem.h"
#include "caldra/core/prob/CaldraProbPkg.h"

#include "tessel/core/node/contexts.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>

namespace {

// Implements one shell command that prints either the whole KLTL problem list or a single entry.
// The handler parses its options, turns a number or a name into a database index, checks that the
// databases are populated, and then prints. An index of -1 stands for no selection, and the name
// lookup also uses it for failure, which the handler turns into status 1. The handler and its
// texts reach the shell through a command table that the init function registers.
constexpr Cmd_CommandTexts SHOW_KLTL_PROBLEMS_TEXTS = {
    .help = "Command show_kltl_problems:\n\nusage: show_kltl_problems",
    .usage = "usage: show_kltl_problems [-h] [[-n prob_no] | [-P prob_name ]]\n"
             "  -h           Prints the command usage\n"
             "  -n prob_no   Prints only problem prob_no\n"
             "  -P prob_name Prints only problem named \"prob_name\"\n",
};

const Cmd_CommandRow KLTL_COMMANDS[] = {
    {"show_kltl_problems", CommandShowKltlProblems, &SHOW_KLTL_PROBLEMS_TEXTS, true, 0},
};

// The index of the problem named by the text, or -1 after its message.
int index_of_name(TesselEnv_ptr env, KltlProbDbAccessor_ptr dba, const char* text) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr name = CaldraProbPkg_problem_name_from_text(env, text);
  // A text that yields no name ends here without a further message; the caller just sees -1.
  if (name == Nil) return -1;
  const int index = KltlProbDbAccessor_index_from_problem_name(dba, name);
  if (index == -1)
    StreamMgr_print_error(streams, "Error: There is no problem named \"%s\"\n", text);
  return index;
}

} // namespace

int CommandShowKltlProblems(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* index_text = nullptr;
  const char* name_text = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:P:")) != -1) {
    // One selector at most: "-n 1 -P foo" and "-n 1 -n 2" both fail at the second option, because
    // the first has already set its pointer. -h and unknown letters take the same way out.
    if ((c != 'n' && c != 'P') || index_text != nullptr || name_text != nullptr)
      return Cmd_CommandUsage(env, SHOW_KLTL_PROBLEMS_TEXTS);
    (c == 'n' ? index_text : name_text) = st.optarg;
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, SHOW_KLTL_PROBLEMS_TEXTS);
  auto* dba = static_cast<KltlProbDbAccessor_ptr>(TesselEnv_get_value(env, KLTL_PROBLEM_DBA));
  // Stays -1 when neither option is given, which later selects the full listing.
  int index = -1;
  if (index_text != nullptr) {
    if (util_str2int(index_text, &index) != 0) {
      StreamMgr_print_error(streams,
                            "Error: problem index \"%s\" is not a valid value (must be integer).\n",
                            index_text);
      return 1;
    }
    if (!ProblemDbAccessor_is_index_valid(dba, index)) {
      StreamMgr_print_error(streams, "Error: there is no valid problem at given index \"%s\"\n",
                            index_text);
      return 1;
    }
  } else if (name_text != nullptr) {
    index = index_of_name(env, dba, name_text);
    if (index == -1) return 1;
  }
  // Tested after the selection, so a malformed index or an unknown name is reported before a
  // database that is not built.
  if (!CaldraProbPkg_has_populated_databases(env)) {
    StreamMgr_print_error(streams, "Error: problem database not yet built. Use go_qrx\n");
    return 1;
  }
  FILE* out = StreamMgr_get_output_stream(streams);
  if (index == -1) {
    KltlProbDbAccessor_print(dba, out);
  } else {
    // The index is padded to three digits, so problem 7 starts with "007: ".
    std::fprintf(out, "%03d: ", index);
    Problem_print(ProblemDbAccessor_get_problem_at_index(dba, index), out);
    std::fprintf(out, "\n");
  }
  return 0;
}

void Kltl_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, KLTL_COMMANDS);
}

void Kltl_quit_cmd(TesselEnv_ptr env) {
  (void)env;
}
