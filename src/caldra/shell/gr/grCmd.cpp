// The commands of guided reachability.
#include "caldra/shell/gr/grCmd.h"

#include "caldra/core/gr/gr.h"
#include "caldra/core/gr/grUtils.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Runs reachability analysis and invariant checking along a strategy that the user writes as a
// SERE. Each command gathers its flags in an Options registry and a Strategy, then read_strategy
// checks the state of the model and turns the text or file into a normalised parse tree. That tree
// and the registry go to the core routine, which runs under ErrorMgr_protect so that an error
// unwinds back to the command and becomes the result 1. The invariant command also collects the
// indices of the properties to check before it makes that call.
#define GR_USAGE_COMMON_H "  -h             Prints the command usage.\n"
#define GR_USAGE_COMMON_SSR                                                                        \
  "  -s             Performs syntactic simplification on the given FSM.\n"                         \
  "  -S             Performs syntactic simplification on the FMSs related to\n"                    \
  "                 each disjunct specified in the given SERE.\n"                                  \
  "  -R             Enables the use of Implicit Frame Conditions during\n"                         \
  "                 the reachability analysis.\n"
#define GR_USAGE_D "  -d             Disables reachability analysis completion after strategy.\n"
#define GR_USAGE_UEI                                                                               \
  "  -u             Sequence operator behaves as union operator.\n"                                \
  "  -e \"sere_expr\" Gives the strategy as argument. In this case,\n"                             \
  "                 the SERE formula must not begin with keyword 'grsequence'.\n"                  \
  "  -i <sere_file> Gives the name of the file containing a SERE formula to be\n"                  \
  "                 interpreted as strategy for reachability analysis.\n"                          \
  "                 Allowed SERE operators are:  ;  [*] [*N] (with N > 0)\n"                       \
  "                 and | with keyword 'grsequence' and curly brackets.\n"

// The usage macros are plain string literals, so they join their neighbours into one constant at
// compile time. A change to a shared macro therefore shows up in the usage of both commands.
constexpr Cmd_CommandTexts CHECK_TEXTS = {
    .help = "Command check_invar_guided:\n\nusage: check_invar_guided",
    .usage =
        "usage: check_invar_guided [-s] [-S] [-R] [-d] [-u] [-f] [-a] [-n <index> | -p <prop> "
        "| -P <name>] (-h | -e \"sere_expr\" | -i <sere_file>)\n" GR_USAGE_COMMON_H
            GR_USAGE_COMMON_SSR "  -n <index>     Checks property at \"index\"\n"
        "  -p <prop>      Checks the given property \"prop\" and adds it to the PropDb.\n"
        "  -P <name>      Checks the property named \"name\".\n" GR_USAGE_D
        "  -f             Forces the building of the BDD FSM. Use this option\n"
        "                 if using option -d and verifying generalized invariants.\n"
        "  -a             Stops the verification when a property is found false.\n" GR_USAGE_UEI,
};

constexpr Cmd_CommandTexts REACH_TEXTS = {
    .help = "Command compute_reachable_guided:\n\nusage: compute_reachable_guided",
    .usage = "usage: compute_reachable_guided [-s] [-S] [-R] [-d] [-u] [-P] (-h | -e "
             "\"sere_expr\"| -i <sere_file>)\n" GR_USAGE_COMMON_H GR_USAGE_COMMON_SSR GR_USAGE_D
             "  -P             Enables profiling\n" GR_USAGE_UEI,
};

// GR_quit_cmd removes the commands by these same names, so a renaming must be made in both places.
const Cmd_CommandRow GR_COMMANDS[] = {
    {"check_invar_guided", CommandGrCheckInvar, &CHECK_TEXTS, true, 0},
    {"compute_reachable_guided", CommandGrComputeReachable, &REACH_TEXTS, true, 0},
};

// The options registry of one invocation, destroyed with it.
class Options {
public:
  // Registers the flags of one command with their defaults. Seven are common to both; check adds
  // stop_on_first and force_bdd_fsm_building, otherwise profile_mode is added. A name passed to
  // set_once or read back later must be among those registered for that command.
  explicit Options(bool check) : opts_(OptsHandler_create()) {
    for (const char* name : {"top_simplification", "leaf_simplification", "leaf_ifc",
                             "seq_is_union", "has_expr_strategy", "has_file_strategy"})
      OptsHandler_register_bool_option(opts_, name, false, true);
    // The one flag that starts as true: completion after the strategy is the default, and -d
    // switches it off.
    OptsHandler_register_bool_option(opts_, "complete_reachability", true, true);
    if (check) {
      OptsHandler_register_bool_option(opts_, "stop_on_first", false, true);
      OptsHandler_register_bool_option(opts_, "force_bdd_fsm_building", false, true);
    } else {
      OptsHandler_register_bool_option(opts_, "profile_mode", false, true);
    }
  }
  ~Options() { OptsHandler_destroy(opts_); }
  // Copying is forbidden because two objects would destroy the same handler.
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  OptsHandler_ptr get() const { return opts_; }
  // Sets a flag that must not be given twice; false when it was.
  bool set_once(const char* name, bool value) {
    // Repeats are tracked by name and not by value, because -d stores false and a value alone
    // would not show that the flag was given. For "-d -d" the first call records
    // complete_reachability, and the second finds it and returns false, which leads to the usage.
    if (seen_.count(name) != 0) return false;
    seen_.insert(name);
    OptsHandler_set_bool_option_value(opts_, name, value);
    return true;
  }

private:
  OptsHandler_ptr opts_;
  std::set<std::string> seen_;
};

// Holds the arguments of -e and -i as borrowed pointers, so the argument strings must outlive it.
// Null means that the flag was not given.
struct Strategy {
  const char* expr = nullptr;
  const char* file = nullptr;
};

// The flags shared by the two commands; false when the usage must be printed.
bool common_flag(int c, const char* arg, Options& o, Strategy& s) {
  // Takes the letters that the command has not handled itself. The result of set_once is passed
  // straight up, so a repeated flag and an unknown letter both end in the usage.
  switch (c) {
  case 's':
    return o.set_once("top_simplification", true);
  case 'S':
    return o.set_once("leaf_simplification", true);
  case 'R':
    return o.set_once("leaf_ifc", true);
  case 'u':
    return o.set_once("seq_is_union", true);
  case 'd':
    // The letter disables something, so it stores false where the others store true.
    return o.set_once("complete_reachability", false);
  case 'e':
    // Tests for a repeat before the assignment, so the first strategy is not overwritten. Giving
    // both -e and -i passes here and is refused in read_strategy with a message of its own.
    if (s.expr != nullptr) return false;
    s.expr = arg;
    return o.set_once("has_expr_strategy", true);
  case 'i':
    if (s.file != nullptr) return false;
    s.file = arg;
    return o.set_once("has_file_strategy", true);
  default:
    // -h arrives here too, which is how asking for help prints the usage.
    return false;
  }
}

// The checks after the flags; 0 with the normalised strategy, else the
// command's result.
int read_strategy(TesselEnv_ptr env, const Cmd_CommandTexts& texts, int argc, char** argv,
                  int optind, const Options& o, const Strategy& s, node_ptr* strategy) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  // Words left after the flags are refused, and the first of them is quoted in the message.
  if (optind < argc) {
    StreamMgr_print_error(streams, "Error: unknown option is provided to command : %s\n",
                          argv[optind]);
    return Cmd_CommandUsage(env, texts);
  }
  // Exactly one source is required. This test catches none and the next one catches two, so the
  // code below can treat "no expression" as "file given".
  if (s.expr == nullptr && s.file == nullptr) {
    StreamMgr_print_error(streams, "Error: a strategy must be specified\n");
    return Cmd_CommandUsage(env, texts);
  }
  if (s.expr != nullptr && s.file != nullptr) {
    StreamMgr_print_error(streams, "Error: only one strategy can be specified\n");
    return Cmd_CommandUsage(env, texts);
  }
  // Completing the analysis needs the fully built model. With -d the flattened model and the
  // variable encoding are enough, so a user can run a strategy without calling build_model first.
  if (OptsHandler_get_bool_option_value(o.get(), "complete_reachability")) {
    if (Compile_check_if_model_was_built(env, err, false) != 0) return 1;
  } else {
    if (Compile_check_if_flat_model_was_built(env, err, false) != 0) return 1;
    if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  }
  node_ptr parsed = Nil;
  if (s.expr != nullptr) {
    if (gr_utils_read_psl_strategy_from_string(env, s.expr, &parsed) != 0) return 1;
  } else if (Parser_read_psl_from_file(env, s.file, &parsed) != 0 || parsed == Nil) {
    return 1;
  }
  // The tree is passed by address, so normalisation can replace it or set it to Nil to refuse it.
  // The caller's strategy is written only after that test and stays Nil on each failing path.
  gr_utils_normalize_and_check_strategy(env, &parsed, TesselEnv_symb_table(env));
  if (parsed == Nil) return 1;
  *strategy = parsed;
  return 0;
}

} // namespace

// Returns 0 when the check ran through or there was nothing to check, and 1 when a property, the
// strategy or the model could not be used or the check was unwound.
int CommandGrCheckInvar(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = static_cast<PropDbAccessor_ptr>(TesselEnv_get_value(env, ENV_PROP_DBA));
  Options o(true);
  Strategy s;
  // The three property flags can be repeated and mixed, and repeats are kept: "-n 2 -n 0" gives
  // {2, 0} and "-n 2 -n 2" gives {2, 2}.
  std::vector<int> named; // in command-line order
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  int result = 0;
  while ((c = Utils_getopt(&st, argc, argv, "P:n:p:sSRhdae:i:uf")) != -1) {
    bool ok = true;
    switch (c) {
    case 'a':
      ok = o.set_once("stop_on_first", true);
      break;
    case 'f':
      ok = o.set_once("force_bdd_fsm_building", true);
      break;
    case 'n': {
      const int i = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (i < 0) return 1;
      named.push_back(i);
      break;
    }
    case 'p': {
      // The formula joins the database as an invariant at once, and from then on its index is
      // treated like one given with -n.
      const int i = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), st.optarg,
                                                      Prop_Invar, Nil);
      if (i < 0) return 1;
      named.push_back(i);
      break;
    }
    case 'P': {
      const int i = PropDbAccessor_prop_parse_name(dba, st.optarg);
      if (i < 0) {
        StreamMgr_print_error(streams, "No property named \"%s\"\n", st.optarg);
        return 1;
      }
      named.push_back(i);
      break;
    }
    default:
      ok = common_flag(c, st.optarg, o, s);
    }
    // One exit for each refused flag, whether it was handled in this switch or by common_flag.
    if (!ok) return Cmd_CommandUsage(env, CHECK_TEXTS);
  }
  node_ptr strategy = Nil;
  result = read_strategy(env, CHECK_TEXTS, argc, argv, st.optind, o, s, &strategy);
  if (result != 0 || strategy == Nil) return result;
  // Without a named property, the invariants not yet checked are taken in database order. If
  // properties 1, 2 and 3 are invariants and 2 already has a verdict, named becomes {1, 3}.
  // Properties named by the user skip this filter, so a checked one can be run again.
  if (named.empty()) {
    const int n = PropDbAccessor_get_size(dba);
    for (int i = 0; i < n; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
      if (Prop_get_type(p) == Prop_Invar && Prop_get_status(p) == Prop_Unchecked)
        named.push_back(i);
    }
    // Having no invariant left to check counts as success.
    if (named.empty()) return 0;
  }
  // A BDD machine is wanted without the completion too when forced.
  if (OptsHandler_get_bool_option_value(o.get(), "force_bdd_fsm_building") &&
      Compile_check_if_model_was_built(env, nullptr, false) != 0 &&
      Cmd_CommandExecute(env, "build_model") != 0)
    return 1;
  // A nonzero result means that the check was unwound by an error. The verdicts themselves do not
  // affect the command's result.
  const int r = ErrorMgr_protect(TesselEnv_errors(env),
                                 [&] { GR_check_invar(env, strategy, o.get(), named); });
  StreamMgr_flush_streams(streams);
  return r == 0 ? 0 : 1;
}

int CommandGrComputeReachable(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Options o(false);
  Strategy s;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "sSRhde:i:DuP")) != -1) {
    // P takes no argument here and turns on profiling, whereas in check_invar_guided it names a
    // property. It must be caught first, since common_flag does not know the letter.
    const bool ok = c == 'P' ? o.set_once("profile_mode", true) : common_flag(c, st.optarg, o, s);
    if (!ok) return Cmd_CommandUsage(env, REACH_TEXTS);
  }
  node_ptr strategy = Nil;
  const int result = read_strategy(env, REACH_TEXTS, argc, argv, st.optind, o, s, &strategy);
  if (result != 0 || strategy == Nil) return result;
  // May be null, so it is tested below before its reachable states are queried.
  BddFsm_ptr global = static_cast<BddFsm_ptr>(TesselEnv_get_value(env, ENV_BDD_FSM));
  // Skips the work when the built model's machine already holds its reachable states, computed or
  // cached, and reports success. Profiling bypasses the shortcut, because a skipped run would
  // leave nothing to measure.
  if (Compile_check_if_model_was_built(env, nullptr, false) == 0 &&
      !OptsHandler_get_bool_option_value(o.get(), "profile_mode") && global != nullptr &&
      (BddFsm_has_cached_reachable_states(global) || BddFsm_reachable_states_computed(global))) {
    StreamMgr_print_error(streams, "Reachable states already computed\n");
    return 0;
  }
  const int r = ErrorMgr_protect(TesselEnv_errors(env),
                                 [&] { GR_compute_reachable(env, strategy, o.get()); });
  StreamMgr_flush_streams(streams);
  return r == 0 ? 0 : 1;
}

void GR_init_cmd(TesselEnv_ptr env) {
  // The message appears only at verbosity 1 or higher; registration does not depend on it.
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Initializing the GR commands...\n");
  Cmd_CommandAddTable(env, GR_COMMANDS);
}

bool GR_quit_cmd(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Quitting the GR commands... \n");
  // The second removal is attempted only if the first one succeeded.
  return Cmd_CommandRemove(env, "check_invar_guided") &&
         Cmd_CommandRemove(env, "compute_reachable_guided");
}
