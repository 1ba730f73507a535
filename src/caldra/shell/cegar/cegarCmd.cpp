// The CEGAR command: its options, the checks of the model, the property and
// the abstraction's configuration, then the loop.
#include "caldra/shell/cegar/cegarCmd.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/cegar/cegar.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Checks one invariant by a counterexample-guided refinement loop over a predicate abstraction.
// The command reads its options first, then tests in turn the model that the abstraction's input
// needs, the property, and the abstraction's outputs; only when all pass does Cegar_loop get the
// manager, the property's index and the refinement limit. Every refusal prints its reason and
// returns 1. This name is shared by registration, removal and the messages, so they cannot drift
// apart.
const char* const kCommand = "check_invar_cegar_predabs";

// The refinements when -l names no limit: each refinement adds predicates,
// and the abstraction's cost grows with their number; on variables whose
// values grow without limit no predicate set ever closes the search, and
// the loop went on without end. Reaching it leaves the property undecided.
constexpr int kDefaultLoopLimit = 100;

// Returns 1, as the failing paths do, so a caller cannot tell a help request from an error by the
// result. The default limit is printed from its constant and follows any change to it.
int usage(TesselEnv_ptr env) {
  StreamMgr_ptr s = TesselEnv_streams(env);
  StreamMgr_print_output(s, "usage: %s [-h] [-n <num> | -P <name> | -p <formula>] [-l <num>]\n",
                         kCommand);
  StreamMgr_print_output(s, "  -h         \tPrint the command usage.\n");
  StreamMgr_print_output(s, "  -n <num>\tVerify property by number.\n");
  StreamMgr_print_output(s, "  -P <name>\tVerify property by name.\n");
  StreamMgr_print_output(s, "  -p <formula>\tVerify invariant.\n");
  StreamMgr_print_output(s, "  -l <num>\tLoops limit (default %d).\n", kDefaultLoopLimit);
  return 1;
}

int hint(TesselEnv_ptr env) {
  StreamMgr_print_error(TesselEnv_streams(env), "Type '%s -h' for usage.\n", kCommand);
  return 1;
}

// The first text is a format that receives the command name, so it may hold at most one %s; where
// it has none, the spare argument is ignored. The second is printed through "%s", so a percent
// sign in it is harmless.
int fail(TesselEnv_ptr env, const char* first, const char* second = nullptr) {
  StreamMgr_ptr s = TesselEnv_streams(env);
  StreamMgr_print_error(s, first, kCommand);
  if (second != nullptr) StreamMgr_print_error(s, "%s", second);
  return 1;
}

} // namespace

int Cegar_cmd_check_invar(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr s = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // Taken before option parsing, and only when it is the sole argument; the comparison ignores
  // case, so "-H" works too.
  if (argc == 2 && Utils_strcasecmp(argv[1], "-h") == 0) return usage(env);
  int index = -1;
  bool given = false;
  int limit = -1;
  Utils_getopt_state gs;
  Utils_getopt_init(&gs);
  int opt;
  while ((opt = Utils_getopt(&gs, argc, argv, "hl:n:P:p:")) != -1) {
    switch (opt) {
    case 'h':
      break;
    case 'n':
    case 'P':
    case 'p':
      if (given) {
        StreamMgr_print_error(s, "Multiple properties specified.\n");
        return hint(env);
      }
      // Set before the lookup, so a second property option is refused even if the first one found
      // nothing. A failed lookup is reported only later, when the property is fetched.
      given = true;
      if (opt == 'n')
        index = PropShell_get_prop_index_from_string(dba, gs.optarg);
      else if (opt == 'P')
        index = PropDbAccessor_prop_parse_name(dba, gs.optarg);
      else
        index = PropDbAccessor_prop_parse_and_add(dba, st, gs.optarg, Prop_Invar, Nil);
      break;
    case 'l': {
      // Accepted limits are positive, so -1 can only mean that -l has not been seen yet.
      if (limit != -1) return hint(env);
      char* end = nullptr;
      // strtol sets errno on overflow but never clears it, so a stale value would make a good
      // number look bad.
      errno = 0;
      const long v = std::strtol(gs.optarg, &end, 10);
      // The whole text must be one number from 1 to INT_MAX: "12x" stops at the x, "0" fails the
      // sign test, and 3000000000 fits a 64-bit long but would not survive the cast to int.
      if (*gs.optarg == '\0' || *end != '\0' || errno != 0 || v <= 0 || v > INT_MAX) {
        StreamMgr_print_error(s, "Invalid limit value: '%s'.\n", gs.optarg);
        return hint(env);
      }
      limit = static_cast<int>(v);
      break;
    }
    default:
      return hint(env);
    }
  }
  if (gs.optind != argc) return hint(env);
  if (limit == -1) limit = kDefaultLoopLimit;
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  FILE* err = StreamMgr_get_error_stream(s);
  // The abstraction's input decides which model must exist: the BDD one or the SMT one. The checks
  // get a null stream because the advice is printed here.
  switch (AbstractionMgr_get_input_mask(mgr)) {
  case ABS_INPUT_BDD:
    if (Compile_check_if_model_was_built(env, nullptr, false) != 0) {
      // With infinite-domain variables a boolean model cannot be built, so advising 'go' would be
      // useless; this case must be told apart first.
      if (SymbTable_contains_infinite_precision_variables(st))
        return fail(env,
                    "Impossible to build a boolean abstraction with a model containing "
                    "infinite-domain variables.\n",
                    "Change the model or use another type of abstraction.\n");
      return fail(env, "A model must be built before invoking '%s'.\n",
                  "Type 'go' to prepare the model\n");
    }
    break;
  case ABS_INPUT_SEXP:
    if (Quorix_check_if_model_was_built(env, nullptr) != 0)
      return fail(env, "A model must be built before invoking '%s'.\n",
                  "Type 'go_qrx' to prepare the model\n");
    break;
  default:
    error_unreachable_code();
  }
  (void)err;
  // The index is still -1 when no property option was given or its lookup failed, so both cases
  // end in the same message.
  Prop_ptr prop = index >= 0 ? PropDbAccessor_get_prop_at_index(dba, index) : nullptr;
  if (prop == nullptr) return fail(env, "Unable to find the specified property.\n");
  // Comes before the type test, so an already checked property of another type is reported as
  // checked, not as the wrong type.
  if (Prop_get_status(prop) != Prop_Unchecked) return fail(env, "Property already checked.\n");
  if (Prop_get_type(prop) != Prop_Invar)
    return fail(env, "Wrong property type specified.\n",
                "This command only deals with invariant properties.\n");
  // All three low bits must be set and higher ones are ignored: a mask of 5 gives 5 & 7 = 5 and is
  // refused, while 15 gives 7 and passes.
  if ((AbstractionMgr_get_output_mask(mgr) & 7u) != 7u)
    return fail(env, "The abstraction addon is not properly configured:\n",
                "the outputs bdd, sexp and boolsexp must be enabled.\n");
  CegarOpts opts;
  Cegar_get_opts(&opts, TesselEnv_options(env));
  return Cegar_loop(mgr, index, limit, opts);
}

void Cegar_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, kCommand, Cegar_cmd_check_invar, 0, false);
}

void Cegar_quit_cmd(TesselEnv_ptr env) {
  Cmd_CommandRemove(env, kCommand);
}
