// The requirements-analysis commands. Each reads its options (requirements
// by index with -r, the analysed property with -p, the engine with -e, -i
// to ignore the model, -t the time variable of the kzeno engine), runs the
// preliminary checks, one engine of the analysis and prints the verdict.
#include "caldra/shell/dizuz/dizuzCmd.h"

#include "caldra/core/dizuz/Dizuz.h"
#include "caldra/core/ic3/ic3.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <string>

namespace {

// The lines the three usages share.
#define DIZUZ_ENGINES "bdd|sat|qrx|ic3"
// Relies on the joining of adjacent string literals, so it can only stand between literals. The
// engine list comes from DIZUZ_ENGINES, which keeps the summary line and this text the same.
#define DIZUZ_USAGE_HIE                                                                            \
  "   -h \t\t\tPrints the command usage.\n"                                                        \
  "   -i \t\t\tIgnores the user's FSM (takes only the language).\n"                                \
  "   -e " DIZUZ_ENGINES " \tUse the given engine (default:sat)\n"
// Begins in the middle of a sentence: it has to follow a text that names what the subset consists
// of, such as "A subset of requisites".
#define DIZUZ_USAGE_INDICES                                                                        \
  " given as indices.\n"                                                                           \
  "\t\t\tIndices are separated by comma ',' or colon ':'.\n"                                       \
  "\t\t\tRanges are allowed where lower and upper bounds are separated\n"                          \
  "\t\t\tby dash '-'. For example \"1:3-6:8\" for indices 1,3,4,5,6,8\n"
#define DIZUZ_USAGE_T "   -t id\t\tSpecify the time port for kzeno algorithm (default=none)\n"

// There is no separate help text, only the usage. The same holds for the two entries that follow.
constexpr Cmd_CommandTexts CONSISTENCY_TEXTS = {
    .help = nullptr,
    .usage = "usage: dizuz_check_consistency [-h] [-i] [-e " DIZUZ_ENGINES
             "] [-t id] -r \"props\"\n" DIZUZ_USAGE_HIE
             "   -r \"props\" \t\tA subset of properties" DIZUZ_USAGE_INDICES DIZUZ_USAGE_T,
};

constexpr Cmd_CommandTexts POSSIBILITY_TEXTS = {
    .help = nullptr,
    .usage = "usage: dizuz_check_possibility [-h] [-i] [-e " DIZUZ_ENGINES
             "] [-t id] [-r \"reqs\"] -p idx\n" DIZUZ_USAGE_HIE
             "   -r \"reqs\" \t\tA subset of requisites" DIZUZ_USAGE_INDICES
             "   -p idx \t\tIndex of the possibility\n" DIZUZ_USAGE_T,
};

constexpr Cmd_CommandTexts ASSERTION_TEXTS = {
    .help = nullptr,
    .usage = "usage: dizuz_check_assertion [-h] [-i] [-e " DIZUZ_ENGINES
             "] [-t id] [-r \"reqs\"] -p idx\n" DIZUZ_USAGE_HIE
             "   -r \"reqs\" \t\tA subset of requisites" DIZUZ_USAGE_INDICES
             "   -p idx \t\tIndex of the assertion\n" DIZUZ_USAGE_T,
};

// Used for both registration and removal, so the two stay in step.
const Cmd_CommandRow DIZUZ_COMMANDS[] = {
    {"dizuz_check_consistency", CommandDizuzCheckConsistency, &CONSISTENCY_TEXTS, false, 0},
    {"dizuz_check_possibility", CommandDizuzCheckPossibility, &POSSIBILITY_TEXTS, false, 0},
    {"dizuz_check_assertion", CommandDizuzCheckAssertion, &ASSERTION_TEXTS, false, 0},
};

// Selects the engine function, the messages and the printer of the verdict, which lets the three
// commands share run_engine and show.
enum class Question { Consistency, Possibility, Assertion };

// What the options chose. The requirement set is released on every way out.
struct Request {
  TesselEnv_ptr env;
  // Only the SAT engine reads this bound and the loopback; both are taken from the environment's
  // options, not from the command line.
  int k;        // the option bmc_length when the command started
  int loopback; // the option bmc_loopback, converted
  bool ignore = false;
  int engine = DIZUZ_ENGINE_SAT;
  // Owned by the request. Set_AddMember returns the set to use from then on, so its result must be
  // stored back here.
  Set_t reqs = Set_MakeEmpty();
  // Null until -p is read. The consistency command has no -p and never sets it.
  Prop_ptr prop = nullptr;        // the possibility or assertion
  const char* time_var = nullptr; // the -t text
  // The explicit constructor reads the two BMC options at once, so later changes to them do not
  // affect a running command.
  explicit Request(TesselEnv_ptr e) : env(e) {
    OptsHandler_ptr opts = TesselEnv_options(env);
    k = get_bmc_pb_length(opts);
    loopback = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  }
  ~Request() { Set_ReleaseSet(reqs); }
  // A copy would release the same requirement set twice, so copying is ruled out and the request
  // is passed by reference.
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
};

// 0 when the options were read; 1 when the command ends with 1.
int parse_options(Request& r, int argc, char** argv, const char* optstring,
                  const Cmd_CommandTexts& texts) {
  StreamMgr_ptr streams = TesselEnv_streams(r.env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(r.env);
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // The caller's option string decides which cases can occur: the consistency command leaves out p
  // and so never selects a single property.
  for (int c; (c = Utils_getopt(&st, argc, argv, optstring)) != -1;) {
    switch (c) {
    case 'i':
      r.ignore = true;
      break;
    case 'e':
      // The conversion reports an unknown name through DIZUZ_ENGINE_INVALID, which must not reach
      // run_engine.
      r.engine = Dizuz_engine_from_string(st.optarg);
      if (r.engine == DIZUZ_ENGINE_INVALID) {
        StreamMgr_print_error(streams, "Invalid engine '%s'\n", st.optarg);
        return 1;
      }
      break;
    case 'r': {
      // One -r can name several properties, and a further -r adds to the set: "-r 1:3 -r 5"
      // selects 1, 3 and 5.
      const std::vector<Prop_ptr> props = PropDbAccessor_get_props_at_indices(dba, st.optarg);
      // Ends the command without a message from here; an empty list never counts as "no
      // restriction".
      if (props.empty()) return 1;
      for (Prop_ptr p : props)
        r.reqs = Set_AddMember(r.reqs, reinterpret_cast<Set_Element_t>(p));
      break;
    }
    case 'p': {
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      // A repeated -p replaces the earlier choice. Should the lookup give null, the test in
      // check_possibility_or_assertion stops the command.
      r.prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    case 't':
      // Keeps a pointer to the argument text, not a copy; null afterwards means that -t was not
      // given.
      r.time_var = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(r.env, texts);
    }
  }
  return 0;
}

// The kzeno engine's time variable: 1 after the message when it is missing.
int check_time_option(const Request& r) {
  StreamMgr_ptr streams = TesselEnv_streams(r.env);
  if (r.engine == DIZUZ_ENGINE_KZENO && r.time_var == nullptr) {
    StreamMgr_print_error(streams, "Error: t option is mandatory with kzeno algorithm\n");
    return 1;
  }
  return 0;
}

// Only warns: the command goes on and the time variable is left unused.
void warn_time_option(const Request& r) {
  if (r.engine != DIZUZ_ENGINE_KZENO && r.time_var != nullptr)
    StreamMgr_print_error(TesselEnv_streams(r.env),
                          "Warning: t option ignored with algorithm different from kzeno\n");
}

// The IC3 options of a type, Invar or LTL; false for any other.
bool init_ic3_options(Ic3Qrxic3Opts* opts, TesselEnv_ptr env, Prop_Type type) {
  // The options are filled differently for each type, so the type must be known first. For any
  // other type nothing is written and the caller must not use them.
  if (type == Prop_Invar) {
    Ic3_qrxic3_opts_init_invar(opts, env);
  } else if (type == Prop_Ltl) {
    Ic3_qrxic3_opts_init_ltl(opts, env);
  } else {
    return false;
  }
  return true;
}

// The analysed property, destroyed after the verdict.
struct Analysed {
  // Set by run_engine and still null if no engine got that far, in which case nothing is
  // destroyed.
  Prop_ptr prop = nullptr;
  ~Analysed() {
    if (prop != nullptr) Prop_destroy(prop);
  }
};

// Runs the engine of the request on its question; false when the command
// ends with 1 without a verdict.
bool run_engine(Request& r, Question q, Analysed& out) {
  // For a possibility or an assertion r.prop must not be null; check_possibility_or_assertion
  // makes sure of that before the call. Each case stores the property that carries the verdict in
  // out, whose owner is the caller.
  TesselEnv_ptr env = r.env;
  switch (r.engine) {
  case DIZUZ_ENGINE_BDD:
    out.prop = q == Question::Consistency ? Dizuz_check_consistency_bdd(env, r.reqs, r.ignore)
               : q == Question::Possibility
                   ? Dizuz_check_possibility_bdd(env, r.reqs, r.prop, r.ignore)
                   : Dizuz_check_assertion_bdd(env, r.reqs, r.prop, r.ignore);
    return true;
  case DIZUZ_ENGINE_SAT:
    // The bounded engine is the one that also takes the length and the loopback stored in the
    // request.
    out.prop = q == Question::Consistency
                   ? Dizuz_check_consistency_sbmc(env, r.reqs, r.k, r.loopback, r.ignore)
               : q == Question::Possibility
                   ? Dizuz_check_possibility_sbmc(env, r.reqs, r.prop, r.k, r.loopback, r.ignore)
                   : Dizuz_check_assertion_sbmc(env, r.reqs, r.prop, r.k, r.loopback, r.ignore);
    return true;
  case DIZUZ_ENGINE_IC3: {
    Ic3Qrxic3Opts opts;
    // A consistency question has no single property, so the type comes from what the requirements
    // have in common; the other two questions use the type of the analysed property. A CTL
    // property, for example, is turned down by init_ic3_options.
    const Prop_Type type =
        q == Question::Consistency ? dizuz_get_min_common_prop_type(r.reqs) : Prop_get_type(r.prop);
    if (!init_ic3_options(&opts, env, type)) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "ic3 engine only support invar and ltl properties\n");
      return false;
    }
    out.prop = q == Question::Consistency
                   ? Dizuz_check_consistency_ic3_smt(env, nullptr, r.reqs, r.ignore, &opts)
               : q == Question::Possibility
                   ? Dizuz_check_possibility_ic3_smt(env, nullptr, r.reqs, r.prop, r.ignore, &opts)
                   : Dizuz_check_assertion_ic3_smt(env, nullptr, r.reqs, r.prop, r.ignore, &opts);
    return true;
  }
  case DIZUZ_ENGINE_QRX: {
    // Owns the encoder outside the protected lambda, so it is destroyed when this case is left,
    // whether the engine finished or raised an error.
    struct Encoding {
      QrxEnc_ptr enc = nullptr;
      ~Encoding() {
        if (enc != nullptr) QrxEnc_destroy(enc);
      }
    } own;
    // ErrorMgr_protect gives 0 when no error was raised, so the comparison turns an error into
    // false and the command ends without a verdict.
    return ErrorMgr_protect(TesselEnv_errors(env), [&] {
             DizuzOptQrx opts;
             DizuzOptQrx_init(&opts, env);
             if (q == Question::Consistency) {
               out.prop = Dizuz_check_consistency_qrx(env, nullptr, r.reqs, &opts, r.ignore);
             } else if (q == Question::Possibility) {
               out.prop =
                   Dizuz_check_possibility_qrx(env, nullptr, r.reqs, r.prop, &opts, r.ignore);
             } else {
               // Only the assertion check gets an encoder made here; the other two questions pass
               // null in its place. It is stored in own before use so that it is released
               // afterwards.
               own.enc = qrx_bmc_new_encoder(TesselEnv_bdd_enc(env));
               out.prop = Dizuz_check_assertion_qrx(env, own.enc, r.reqs, r.prop, &opts, r.ignore);
             }
           }) == 0;
  }
  // Reached by kzeno, which the options may accept but which has no case above.
  default:
    StreamMgr_print_error(TesselEnv_streams(env), "Error: the kzeno engine is not available\n");
    return false;
  }
}

// Picks the printer that matches the question; the default branch stands for Assertion.
int show(TesselEnv_ptr env, Question q, Prop_ptr prop) {
  switch (q) {
  case Question::Consistency:
    return Dizuz_show_consistency_result(env, prop);
  case Question::Possibility:
    return Dizuz_show_possibility_result(env, prop);
  default:
    return Dizuz_show_assertion_result(env, prop);
  }
}

// The common path of the two commands that examine one property against a set of requirements.
// Here -r may be left out, which gives an empty set, but -p is required.
int check_possibility_or_assertion(TesselEnv_ptr env, int argc, char** argv, Question q) {
  const Cmd_CommandTexts& texts = q == Question::Possibility ? POSSIBILITY_TEXTS : ASSERTION_TEXTS;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Request r(env);
  if (parse_options(r, argc, argv, "hie:r:p:t:", texts) != 0) return 1;
  // Runs with the final engine and requirement set, so it has to follow the option loop and
  // precede any engine.
  if (Dizuz_common_checks(env, r.engine, r.reqs) != 0) return 1;
  if (r.prop == nullptr) {
    StreamMgr_print_error(streams, q == Question::Possibility
                                       ? "One property as possibility has to be selected\n"
                                       : "One property as assertion has to be selected\n");
    return 1;
  }
  // The BDD engine is the one that accepts CTL, so the type test applies to the others. Skipping
  // the time option for BDD loses nothing, as that test concerns kzeno alone.
  if (r.engine != DIZUZ_ENGINE_BDD) {
    if (Prop_get_type(r.prop) == Prop_Ctl) {
      StreamMgr_print_error(streams, "CTL properties can be checked only with BDD engine\n");
      return 1;
    }
    if (check_time_option(r) != 0) return 1;
  }
  warn_time_option(r);
  // Declared after the request, so it is destroyed first: the analysed property goes before the
  // requirement set is released.
  Analysed analysed;
  if (!run_engine(r, q, analysed)) return 1;
  // Once the verdict is printed the command returns 0; the value of show is not passed on.
  show(env, q, analysed.prop);
  return 0;
}

} // namespace

int CommandDizuzCheckConsistency(TesselEnv_ptr env, int argc, char** argv) {
  Request r(env);
  if (parse_options(r, argc, argv, "hie:r:t:", CONSISTENCY_TEXTS) != 0) return 1;
  // The requirements are themselves what is being examined here, so an empty selection leaves
  // nothing to ask, unlike in the other two commands.
  if (Set_IsEmpty(r.reqs)) {
    StreamMgr_print_error(TesselEnv_streams(env), "At least one property has to be selected\n");
    return 1;
  }
  if (Dizuz_common_checks(env, r.engine, r.reqs) != 0) return 1;
  if (check_time_option(r) != 0) return 1;
  warn_time_option(r);
  Analysed analysed;
  if (!run_engine(r, Question::Consistency, analysed)) return 1;
  // The verdict is printed before analysed goes out of scope and destroys the property. The
  // printer's value becomes the result of the command.
  return show(env, Question::Consistency, analysed.prop);
}

int CommandDizuzCheckPossibility(TesselEnv_ptr env, int argc, char** argv) {
  return check_possibility_or_assertion(env, argc, argv, Question::Possibility);
}

int CommandDizuzCheckAssertion(TesselEnv_ptr env, int argc, char** argv) {
  return check_possibility_or_assertion(env, argc, argv, Question::Assertion);
}

void Dizuz_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, DIZUZ_COMMANDS);
}

// Stops at the first command that cannot be removed; the rows after it stay registered, and the
// caller is not told.
void Dizuz_quit_cmd(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : DIZUZ_COMMANDS)
    if (!Cmd_CommandRemove(env, row.name)) return;
}
