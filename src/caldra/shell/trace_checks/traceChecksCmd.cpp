// The on-trace checks' commands: the choice of the property (-n, -P or a
// new -p formula), of the trace by its number, of the loopback or the
// finite semantics, and the checks of how far the model is built.
#include "caldra/shell/trace_checks/traceChecksCmd.h"

#include "caldra/core/ebrmc/Ebrmc.h"
#include "caldra/core/invmc/Invmc.h"
#include "caldra/core/ltlmc/Ltlmc.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Selects the usage text, the accepted options, the parts of the model that must exist, the
// property type and the checker called at the end. Ebr and Ltl both work on LTL properties.
enum class Kind { Ebr, Invar, Ltl };

const char* const EBR_USAGE =
    "usage: check_ltlebr_on_trace [-h] (-n number | -p \"ltl_expr\" | -P \"name\")\n"
    "                              trace_number\n"
    "   -h \t\t\tPrints the command usage.\n"
    "   -n number\t\tChecks only the LTLSPEC with the given index number.\n"
    "   -p \"ltl-expr\"\tChecks only the given LTL formula.\n"
    "   -P \"name\"\t\tChecks only the LTLSPEC with the given name.\n"
    "   trace_number\t\tThe number of the trace to performs the check.\n";

const char* const INVAR_USAGE =
    "usage: check_invar_on_trace [-h] (-n number | -p \"invar_expr\" | -P \"name\") "
    "trace_number\n"
    "   -h \t\t\tPrints the command usage.\n"
    "   -n number\t\tChecks only the INVARSPEC with the given index number.\n"
    "   -p \"invar-expr\"\tChecks only the given INVAR formula.\n"
    "   -P \"name\"\t\tChecks only the INVARSPEC with the given name.\n"
    "   trace_number\t\tThe number of the trace to performs the check.\n";

const char* const LTL_USAGE =
    "usage: check_ltlspec_on_trace [-h] [-i] (-n number | -p \"ltl_expr\" | -P \"name\")\n"
    "                              [-l loopback] trace_number\n"
    "   -h \t\t\tPrints the command usage.\n"
    "   -i \t\t\tForces the use of SMT solver.\n"
    "   -n number\t\tChecks only the LTLSPEC with the given index number.\n"
    "   -p \"ltl-expr\"\tChecks only the given LTL formula.\n"
    "   -P \"name\"\t\tChecks only the LTLSPEC with the given name.\n"
    "   -l loopback\t\tChecks the formula on the trace using <loopback> value.\n"
    "   -F \t\t\tChecks the formula on the trace using finite trace semantics.\n"
    "   trace_number\t\tThe number of the trace to performs the check.\n";

const Cmd_CommandTexts EBR_TEXTS = {"", EBR_USAGE};
const Cmd_CommandTexts INVAR_TEXTS = {"", INVAR_USAGE};
const Cmd_CommandTexts LTL_TEXTS = {"", LTL_USAGE};

// Returns 1 for a plain -h as well as for wrong options, and prints to the output stream, not to
// the error stream.
int usage(TesselEnv_ptr env, Kind kind) {
  const char* text = kind == Kind::Ebr ? EBR_USAGE : kind == Kind::Invar ? INVAR_USAGE : LTL_USAGE;
  StreamMgr_print_output(TesselEnv_streams(env), "%s", text);
  return 1;
}

// The shared body of the three commands. After the options it tests how far the model is built,
// then the trace number, then for LTL the loopback, and only then parses a new formula and runs
// the check. Each failed step prints or delegates its message and returns 1.
int run(TesselEnv_ptr env, int argc, char** argv, Kind kind) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  int index = -1;
  bool chosen = false, has_p = false, use_smt = false, finite = false, has_l = false;
  std::string formula, loop_text;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // The letters i, l and F exist for the LTL command alone; the other two commands answer them
  // with the usage.
  const char* opts = kind == Kind::Ltl ? "hip:n:P:l:F" : "hp:n:P:";
  int c;
  while ((c = Utils_getopt(&st, argc, argv, opts)) != -1) {
    switch (c) {
    case 'n':
    case 'P':
      if (chosen) return usage(env, kind);
      chosen = true;
      if (c == 'n') {
        index = PropShell_get_prop_index_from_string(dba, st.optarg);
        if (index == -1) return 1;
      } else {
        index = PropDbAccessor_prop_parse_name(dba, st.optarg);
        if (index == -1) {
          StreamMgr_print_output(streams, "No property named \"%s\"\n", st.optarg);
          return 1;
        }
      }
      break;
    case 'p':
      if (chosen) return usage(env, kind);
      // The formula is only stored here. It is parsed once the model and trace tests have passed,
      // so a command that fails them adds no property to the database.
      has_p = true;
      formula = st.optarg;
      break;
    case 'i':
      use_smt = true;
      break;
    case 'l':
      has_l = true;
      loop_text = st.optarg;
      break;
    case 'F':
      finite = true;
      break;
    default:
      return usage(env, kind);
    }
  }

  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  // Variables of infinite precision call for the SMT route, so this answer decides below which
  // model has to be built.
  const bool infinite = SymbTable_contains_infinite_precision_variables(
      BaseEnc_get_symb_table(BASE_ENC(TesselEnv_bool_enc(env))));
  if (kind == Kind::Ebr && infinite && Quorix_check_if_model_was_built(env, err) != 0) return 1;
  if (kind == Kind::Ltl) {
    // Such variables force SMT even without -i. The SMT route needs the Quorix model; the other
    // one needs both the boolean model and the BMC model.
    use_smt = use_smt || infinite;
    if (use_smt) {
      if (Quorix_check_if_model_was_built(env, err) != 0) return 1;
    } else if (Compile_check_if_bool_model_was_built(env, err, false) != 0 ||
               Bmc_check_if_model_was_built(env, err, false) != 0) {
      return 1;
    }
  }

  TraceMgr_ptr traces = TesselEnv_traces(env);
  const int count = TraceMgr_get_size(traces);
  if (count == 0) {
    StreamMgr_print_error(streams, "There are no traces currently available.\n");
    return 1;
  }
  if (st.optind >= argc) {
    StreamMgr_print_error(streams, "No trace number was provided. \n");
    return 1;
  }
  const char* text = argv[st.optind];
  char* rest = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would make a
  // good number look bad.
  errno = 0;
  const long number = std::strtol(text, &rest, 10);
  // The whole word must be a number: "12ab" stops at "ab" and is refused, and an empty word is
  // refused because nothing was read.
  if (*rest != '\0' || rest == text) {
    StreamMgr_print_error(
        streams,
        "Error: \"%s\" is not a valid value for trace number (must be a positive integer).\n",
        rest);
    return 1;
  }
  // On overflow strtol returns the nearest long and sets errno, so such input ends here too. With
  // 3 traces, 0 and 4 are both refused.
  if (errno != 0 || number < 1 || number > count) {
    // The message prints an int, so a larger long is cut to the int range first: with a 32-bit int
    // and a 64-bit long, 99999999999 is shown as 2147483647.
    StreamMgr_print_error(streams,
                          "Error: \"%d\" is not a valid trace number. Acceptable range is 1..%d.\n",
                          number > INT_MAX   ? INT_MAX
                          : number < INT_MIN ? INT_MIN
                                             : (int)number,
                          count);
    return 1;
  }
  // The number lies within 1..count by now, so the cast loses nothing. Users count traces from 1
  // and the manager from 0: trace 3 is index 2.
  const int trace_number = static_cast<int>(number);
  Trace_ptr trace = TraceMgr_get_trace_at_index(traces, trace_number - 1);

  // Stays at "no loopback" for the Ebr and Invar checks, which are not passed this value.
  int loopback = Bmc_Utils_GetNoLoopback();
  if (kind == Kind::Ltl) {
    // The trace and the chosen semantics must agree. Two cases go on: a trace with a loopback
    // without -F, and a trace without one with -F.
    const bool lasso = Trace_has_loopback(trace);
    if (!lasso && !finite) {
      StreamMgr_print_error(
          streams, "Error: The trace \"%d\" is finite and cannot satisfy any LTL formula.\n",
          trace_number);
      return 1;
    }
    if (lasso && finite) {
      StreamMgr_print_error(streams,
                            "Error: The trace \"%d\" is infinite and cannot be checked with finite "
                            "trace semantics.\n",
                            trace_number);
      return 1;
    }
    if (has_l) {
      int outcome = 0;
      // An outcome of 0 means the text could not be converted, so l must not be used before this
      // test.
      const int l = Bmc_Utils_ConvertLoopFromString(loop_text.c_str(), &outcome);
      if (outcome == 0) {
        ErrorMgr_error_invalid_number(TesselEnv_errors(env), loop_text.c_str());
        return 1;
      }
      // The value must denote one single loopback and also fit this trace. On refusal the trace's
      // own loopbacks are listed on the error stream.
      if (!Bmc_Utils_IsSingleLoopback(l) || !Trace_validate_loopback(trace, l)) {
        StreamMgr_print_error(streams, "Error: loopback \"%d\" is not valid on trace \"%d\".\n", l,
                              trace_number);
        Trace_print_loopbacks(trace, StreamMgr_get_error_ostream(streams));
        return 1;
      }
      loopback = l;
    } else {
      const int l = Trace_get_first_loopback_from(trace, nullptr);
      StreamMgr_print_output(
          streams,
          "Warning: no loopback was selected for the check on trace \"%d\". \nBy default, the "
          "first loopback found on trace \"%d\" is selected, loopback = \"%d\". \n",
          trace_number, trace_number, l);
      // With -1 no loopback was found, and the "no loopback" value set above is kept.
      if (l != -1) loopback = l;
    }
  }

  if (has_p) {
    index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula.c_str(),
                                              kind == Kind::Invar ? Prop_Invar : Prop_Ltl, Nil);
  }
  // Catches both a command without any property option and a -p formula that could not be added.
  if (index == -1) {
    StreamMgr_print_error(streams, "No formula was provided. \n");
    return 1;
  }
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
  // An index or a name may refer to a property of any type, so the type is compared with what the
  // command checks.
  if (kind == Kind::Invar) {
    if (Prop_get_type(prop) != Prop_Invar) {
      StreamMgr_print_error(streams, "Specified spec is not INVAR\n");
      return 1;
    }
  } else if (Prop_get_type(prop) != Prop_Ltl) {
    StreamMgr_print_error(streams, "Specified spec is not LTL\n");
    return 1;
  }

  int r;
  switch (kind) {
  case Kind::Ebr:
    r = Ebrmc_check_ltlebr_on_trace(env, prop, trace);
    break;
  case Kind::Invar:
    r = Invmc_check_invarspec_on_trace(env, prop, trace);
    break;
  default:
    r = Ltlmc_check_ltlspec_on_trace(env, prop, trace, loopback, use_smt, finite);
    break;
  }
  StreamMgr_flush_streams(streams);
  // Only -1 from the checker counts as failure; any other value makes the command return 0.
  return r == -1 ? 1 : 0;
}

} // namespace

int CommandEbrmcCheckLtlebrOnTrace(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, Kind::Ebr);
}
int CommandInvmcCheckInvarOnTrace(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, Kind::Invar);
}
int CommandLtlmcCheckLtlspecOnTrace(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, Kind::Ltl);
}

void Ebrmc_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "check_ltlebr_on_trace", CommandEbrmcCheckLtlebrOnTrace, 0, false);
}
// Passes on whether the removal succeeded, so the caller can react to a command that was not taken
// out.
bool Ebrmc_quit_cmd(TesselEnv_ptr env) {
  return Cmd_CommandRemove(env, "check_ltlebr_on_trace");
}
void Invmc_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "check_invar_on_trace", CommandInvmcCheckInvarOnTrace, 0, false);
}
bool Invmc_quit_cmd(TesselEnv_ptr env) {
  return Cmd_CommandRemove(env, "check_invar_on_trace");
}
void Ltlmc_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "check_ltlspec_on_trace", CommandLtlmcCheckLtlspecOnTrace, 0, false);
}
bool Ltlmc_quit_cmd(TesselEnv_ptr env) {
  return Cmd_CommandRemove(env, "check_ltlspec_on_trace");
}
