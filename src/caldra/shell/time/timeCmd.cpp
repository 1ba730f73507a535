// The time commands: option scanning, the phase and readiness tests and the
// messages; the work is the time package's (caldra/core/time/TimePkg.h).
#include "caldra/shell/time/timeCmd.h"

#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/dizuz/Dizuz.h"
#include "caldra/core/ic3/ic3.h"
#include "caldra/core/time/TimePkg.h"
#include "caldra/core/time/trace/TimedTracePkg.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"
#include "tessel/shell/trace/traceCmd.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The usage texts are shared. A command prints its own text through Cmd_CommandUsage, and the
// registration tables at the end of this namespace hold the address of the same object. The
// objects must therefore keep static lifetime, and a change of wording here reaches both uses.
constexpr Cmd_CommandTexts TIME_SETUP_TEXTS = {.help = nullptr,
                                               .usage = "usage: time_setup [-h] \n\n"
                                                        "   -h \t\t\tPrints the command usage\n"};

constexpr Cmd_CommandTexts GO_TIME_TEXTS = {.help = nullptr,
                                            .usage = "usage: go_time [-h] \n\n"
                                                     "   -h \t\t\tPrints the command usage\n"};

constexpr Cmd_CommandTexts WRITE_UNTIMED_TEXTS = {
    .help = nullptr,
    .usage = "usage: write_untimed_model [-h] [-s] [-o filename]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -s \t\tTranslates only the model constrains:\n\t\tdiscard specifications\n"
             "  -o <file> \tDump untimed model in <file>\n"};

constexpr Cmd_CommandTexts TIMED_INVAR_TEXTS = {
    .help = nullptr,
    .usage = "usage: timed_check_invar [-h] \n\t\t\t [-n number | -p \"invar-expr\" | -P "
             "\"name\"] [-b] [-k N] [-a 0|1]\n\n"
             "   -h \t\t\tPrints the command usage\n"
             "   -n number\t\tChecks only the INVARSPEC with the given index number\n"
             "   -p \"invar-expr\"\tChecks only the given INVAR formula\n"
             "   -P \"name\"\t\tChecks only the INVARSPEC with the given name\n"
             "   -a 0|1\t\tIf true, enable abstraction/refinement; can not be used with -b\n"
             "   -b \t\t\tUse BMC.\n"
             "   -k N\t\t\tUpper bound for the search.\n"};

constexpr Cmd_CommandTexts TIMED_LTL_TEXTS = {
    .help = nullptr,
    .usage = "usage: timed_check_ltlspec [-h] \n\t\t\t [-n number | -p \"ltl-expr\" | -P "
             "\"name\"] [-b] [-k N]\n\n"
             "   -h \t\t\tPrints the command usage\n"
             "   -n number\t\tChecks only the LTLSPEC with the given index number\n"
             "   -p \"ltl-expr\"\tChecks only the given LTL formula\n"
             "   -P \"name\"\t\tChecks only the LTLSPEC with the given name\n"
             "   -b \t\t\tUse BMC.\n"
             "   -k N\t\t\tUpper bound for the search.\n"};

constexpr Cmd_CommandTexts TIMED_PICK_STATE_TEXTS = {
    .help = nullptr,
    .usage = "usage: timed_pick_state [-h] [-v] [-i [-a]] [-c \"constr\" | -s trace.state]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -v \t\tVerbosely prints picked state.\n"
             "  -i \t\tLets the user interactively pick a state from\n"
             "     \t\tthe set of initial ones.\n"
             "  -a \t\tDisplays all the state variables (changed and\n"
             "   \t\tunchanged) in an interactive session.\n"
             "   \t\tIt works only together with -i option.\n"
             "  -c \"constr\"   Sets constraints for the initial set of states.\n"
             "  -s state\tPicks state from trace.state label.\n"};

constexpr Cmd_CommandTexts TIMED_SIMULATE_TEXTS = {
    .help = nullptr,
    .usage = "usage: timed_simulate [-h] [-v] [-l] [-i [-a]] [ [-c \"simple_expr\" ] | [-t "
             "\"next_expr\" ] ] [-k length]\n"
             "  -h \t\t\t Prints the command usage.\n"
             "  -v \t\t\t Verbosely prints out simulation trace.\n"
             "  -l \t\t\t Performs look-ahead.\n"
             "  -c simple_expr\t Force a constraint on the transition relation\n  \t\t\t "
             "(constraint must be a simple expression.)\n"
             "  -t next_expr\t\t Force a constraint on the transition relation\n  \t\t\t "
             "(constraint must be a next expression.)\n"
             "  -k length\t\t Use 'k' as bound on the trace length.\n"
             "  -i\t\t\t Enters simulation's interactive mode.\n"
             "  -a\t\t\t Displays all the state variables (changed and unchanged)\n"
             "    \t\t\t in every step of an interactive session.\n"
             "    \t\t\t It works only together with -i option.\n"};

// The tail and the -r paragraph are macros because they are joined to their neighbours as adjacent
// string literals, which a constexpr pointer variable could not be.
#define TIMED_REQ_USAGE_TAIL                                                                       \
  "   -k N\t\t\tUpper bound for the search.\n"                                                     \
  "   -a 0|1\t\tIf true, enable abstraction/refinement; can not be used with -b\n"                 \
  "   -b \t\t\tUse BMC.\n"
// Both arguments must be string literals, since they are pasted between other literals. With
// "properties" and "props" the first line reads: -r "props", then "A subset of properties given as
// indices."
#define TIMED_REQ_INDICES(what, name)                                                              \
  "   -r \"" name "\" \t\tA subset of " what " given as indices.\n\t\t\tIndices are separated by " \
  "comma ',' or colon ':'.\n\t\t\tRanges are allowed where lower and upper bounds are "            \
  "separated\n\t\t\tby dash '-'. For example \"1:3-6:8\" for indices 1,3,4,5,6,8\n"

constexpr Cmd_CommandTexts TIMED_CONSISTENCY_TEXTS = {
    .help = nullptr,
    .usage = "usage: timed_check_consistency [-h] [-i] [-k N] [-a 0|1] [-b] [-r \"props\"]\n"
             "   -h \t\t\tPrints the command usage.\n"
             "   -i \t\t\tIgnores the user's FSM (takes only the language).\n" TIMED_REQ_INDICES(
                 "properties", "props") TIMED_REQ_USAGE_TAIL};

constexpr Cmd_CommandTexts TIMED_ASSERTION_TEXTS = {
    .help = nullptr,
    .usage =
        "usage: timed_check_assertion [-h] [-i] [-k N] [-a 0|1] [-b] [-r \"reqs\"] -p idx\n"
        "   -h \t\t\tPrints the command usage.\n"
        "   -i \t\t\tIgnores the user's FSM (takes only the language).\n" TIMED_REQ_INDICES(
            "requisites", "reqs") "   -p idx \t\tIndex of the assertion\n" TIMED_REQ_USAGE_TAIL};

constexpr Cmd_CommandTexts TIMED_POSSIBILITY_TEXTS = {
    .help = nullptr,
    .usage =
        "usage: timed_check_possibility [-h] [-i] [-k N] [-a 0|1] [-b] [-r \"reqs\"] -p idx\n"
        "   -h \t\t\tPrints the command usage.\n"
        "   -i \t\t\tIgnores the user's FSM (takes only the language).\n" TIMED_REQ_INDICES(
            "requisites", "reqs") "   -p idx \t\tIndex of the possibility\n" TIMED_REQ_USAGE_TAIL};

StreamMgr_ptr streams_of(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

// The readiness test of every command that needs a set-up timed model.
bool ready(TesselEnv_ptr env) {
  if (TimePkg_is_ready(env)) return true;
  StreamMgr_print_error(streams_of(env),
                        "Timed model must be built before. Use the 'go_time' command.\n ");
  return false;
}

// The options of a command whose only option is -h: whether the usage is
// due (-h or words after the options); unknown letters are reported by the
// scanner and otherwise ignored.
bool scan_help_only(int argc, char** argv) {
  // The scanner's state lives on the stack, so each command starts a fresh scan and nothing
  // carries over from the command before. After the loop, optind is the index of the first word
  // that is not an option: for "go_time foo" argc is 2 and optind is 1, so the usage is due.
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "h")) != -1)
    if (c == 'h') return true;
  return st.optind < argc;
}

// ---- write_untimed_model --------------------------------------------------------

// The file the untimed model goes to: a temporary file beside the named
// one, renamed over it only when the model was written in full. A name that
// is not a regular file (a device such as /dev/null, a pipe, a link) is
// written in place: a rename would put a regular file where it was.
class UntimedModelFile {
public:
  // Opens the stream, or leaves out null when that failed. The caller must test out before it
  // writes or commits, because commit uses the stream without a test.
  explicit UntimedModelFile(const std::string& name) : name(name) {
    struct stat st;
    // lstat looks at the link itself and not at its target, so a symbolic link counts as not
    // regular and fopen then writes through it. When lstat fails, as for a name that does not
    // exist yet, the temporary file is used.
    if (lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      out = std::fopen(name.c_str(), "w");
      return;
    }
    // The temporary name is the full target name plus a suffix, so both lie in the same directory
    // and the later rename stays within one directory. For "m.smv" it could become "m.smv.a1B2c3".
    // mkstemp needs the six X at the very end and overwrites them in place, so afterwards tmp
    // holds the real name.
    tmp = name + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return;
    // The process mask can only be read by setting it, so it is set to 0 and put back at once.
    // mkstemp creates the file for its owner alone; the fchmod gives it the mode an ordinary new
    // file would get, for example 0644 under a mask of 022. For that short moment the mask is 0
    // for the whole process.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    out = fdopen(fd, "w");
    // Without a stream the destructor does nothing, so the descriptor and the temporary file have
    // to be released here.
    if (out == nullptr) {
      close(fd);
      std::remove(tmp.c_str());
    }
  }
  // Does its work when the object dies without a commit, for example when writing the model
  // failed. The temporary file is then deleted and a regular file of the target name keeps its old
  // contents. After commit, out is null and nothing is left to do.
  ~UntimedModelFile() {
    if (out != nullptr) {
      std::fclose(out);
      if (!tmp.empty()) std::remove(tmp.c_str());
    }
  }
  // A copy would own the same stream and the same temporary file, and both destructors would close
  // and remove them.
  UntimedModelFile(const UntimedModelFile&) = delete;
  UntimedModelFile& operator=(const UntimedModelFile&) = delete;

  // Closes the file and puts it in place: false when that failed.
  bool commit() {
    // The flush comes before the error test because a full disk may show up only when the buffered
    // bytes are written out. The close is a separate statement so that it runs even when the flush
    // failed.
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    const bool closed = std::fclose(out) == 0;
    // Cleared right after fclose, whatever its result, so that the destructor does not close the
    // stream a second time.
    out = nullptr;
    if (tmp.empty()) return written && closed;
    // The rename replaces an existing target in one step, so a reader of that name sees either the
    // old model or the complete new one. If any part failed, the temporary file is removed and the
    // target stays as it was.
    if (written && closed && std::rename(tmp.c_str(), name.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
  }

  std::string name;
  std::string tmp; // empty when written in place
  // Null when opening failed and again after commit; between the two this object owns the stream.
  FILE* out = nullptr;
};

// ---- timed checks ----------------------------------------------------------------

enum class TimedKind { Invar, Ltl };

// The shared body of timed_check_invar and timed_check_ltlspec. It scans the options, settles on
// one selected property or on the unchecked ones of the wanted type, fills in the bound, hands the
// list to the time package and prints a result for each property. It returns 1 for the errors it
// finds itself and 0 once the results are printed.
int timed_check(TesselEnv_ptr env, int argc, char** argv, TimedKind kind) {
  StreamMgr_ptr streams = streams_of(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  const bool invar = kind == TimedKind::Invar;
  const Cmd_CommandTexts& texts = invar ? TIMED_INVAR_TEXTS : TIMED_LTL_TEXTS;
  const Prop_Type type = invar ? Prop_Invar : Prop_Ltl;
  auto usage = [&] { return Cmd_CommandUsage(env, texts); };
  Prop_ptr prop = nullptr;
  bool selected = false, use_bmc = false, abstraction_given = false;
  int k = -1, abstraction = 0;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // The option -a is in the invariant string alone. Given to the LTL command, it is an unknown
  // letter and ends in the usage through the default case, as -h does.
  while ((c = Utils_getopt(&st, argc, argv, invar ? "hdin:p:P:k:ba:" : "hdin:p:P:k:b")) != -1) {
    switch (c) {
    case 'n': {
      // The options -n, -p and -P share this flag, so a second selection of either kind, even the
      // same option twice, ends in the usage. The flag is set before the lookup.
      if (selected) return usage();
      selected = true;
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    case 'p': {
      if (selected) return usage();
      selected = true;
      // Readiness is needed this early because the formula is parsed with the symbol table of the
      // flat hierarchy, and the new property enters the database while the scan is still going on.
      // The other two selections only look up what is already there.
      if (!ready(env)) return 1;
      FlatHierarchy_ptr fh =
          static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
      const int index = PropDbAccessor_prop_parse_and_add(dba, FlatHierarchy_get_symb_table(fh),
                                                          st.optarg, type, Nil);
      if (index == -1) return 1;
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    case 'P': {
      if (selected) return usage();
      selected = true;
      const int index = PropShell_get_prop_index_from_name(dba, st.optarg);
      if (index == -1) return 1;
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    case 'k':
      // A negative number passes this test, but the default rule below replaces it: "-k -5" acts
      // as if -k had not been given.
      if (util_str2int(st.optarg, &k) != 0) {
        StreamMgr_print_error(streams, "Error: \"%s\" is not a valid bound (must be integer).\n",
                              st.optarg);
        return 1;
      }
      break;
    case 'b':
      use_bmc = true;
      break;
    case 'a':
      if (util_str2int(st.optarg, &abstraction) != 0) {
        ErrorMgr_error_invalid_number(TesselEnv_errors(env), st.optarg);
        return 1;
      }
      // Remembers that -a was given, apart from its value, so that "-a 0 -b" is refused just like
      // "-a 1 -b".
      abstraction_given = true;
      break;
    default:
      return usage();
    }
  }
  if (st.optind < argc) return usage();
  if (abstraction_given && use_bmc) {
    StreamMgr_print_error(streams, "Option -a can not be used with -b.\n");
    return usage();
  }
  // Covers the roads on which the scan did not test readiness: -n, -P, or no selection at all.
  if (!ready(env)) return 1;

  std::vector<Prop_ptr> props;
  if (prop != nullptr) {
    // An index or a name can pick a property of another type, so the type is tested here. A
    // formula from -p was added with the wanted type.
    if (Prop_get_type(prop) != type) {
      StreamMgr_print_error(streams, "Only %s properties are allowed\n", invar ? "Invar" : "LTL");
      return 1;
    }
    props.push_back(prop);
  } else {
    // With no selection, the properties of this type that are still unchecked are taken. Sorting
    // by cone size is switched off while the list is prepared and switched on again only if it was
    // on, so the user's setting survives. The loop must not be left early, or the option would
    // stay off.
    OptsHandler_ptr opts = TesselEnv_options(env);
    const bool sorting = opt_use_coi_size_sorting(opts);
    if (sorting) unset_use_coi_size_sorting(opts);
    for (Prop_ptr p : PropDbAccessor_prepare_prop_list(dba, type))
      if (Prop_get_status(p) == Prop_Unchecked) props.push_back(p);
    if (sorting) set_use_coi_size_sorting(opts);
  }
  // A bound that was not given takes the session's BMC length with -b and 0 without it. An
  // explicit "-k 0" is kept, since only negative values count as missing.
  if (k < 0) k = use_bmc ? get_bmc_pb_length(TesselEnv_options(env)) : 0;
  const int r = invar ? TimePkg_check_invar_properties(env, props, k, abstraction != 0, use_bmc)
                      : TimePkg_check_ltl_properties(env, props, k, use_bmc);
  if (r != 0) return 1;
  // Reached only when the package returned 0; on any other result the command ends with 1 and
  // prints no results.
  for (Prop_ptr p : props)
    Ic3_print_verification_result(env, p);
  return 0;
}

// ---- timed requirement checks ------------------------------------------------------

enum class ReqKind { Consistency = 0, Assertion = 1, Possibility = 2 };

// The requirement set of one command, released on every road.
struct Requirements {
  // Set_AddMember returns the set to use from then on, so the field has to be reassigned after
  // each addition; the destructor releases whatever it holds last.
  Set_t set = Set_MakeEmpty();
  Requirements() = default;
  ~Requirements() { Set_ReleaseSet(set); }
  // Two copies would each release the same set.
  Requirements(const Requirements&) = delete;
  Requirements& operator=(const Requirements&) = delete;
};

// A type the timed requirement checks take: true, else false after the
// message.
bool timed_req_type(TesselEnv_ptr env, Prop_ptr p) {
  const Prop_Type type = Prop_get_type(p);
  if (type == Prop_Ltl || type == Prop_Invar) return true;
  StreamMgr_print_error(streams_of(env),
                        "Error: %s properties are not supported.\nOnly LTL and INVAR properties "
                        "are supported in timed reqan verification\n",
                        PropType_to_string(type));
  return false;
}

// The shared body of the three requirement commands. The kind chooses the usage text, the option
// letters, the check and the way its result is shown. Properties gathered with -r form the
// requirement set, and -p names the one assertion or possibility to test against it. Several -r
// options add up, while a later -p replaces an earlier one.
int timed_requirement(TesselEnv_ptr env, int argc, char** argv, ReqKind kind) {
  const Cmd_CommandTexts& texts = kind == ReqKind::Consistency ? TIMED_CONSISTENCY_TEXTS
                                  : kind == ReqKind::Assertion ? TIMED_ASSERTION_TEXTS
                                                               : TIMED_POSSIBILITY_TEXTS;
  StreamMgr_ptr streams = streams_of(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  Requirements reqs;
  Prop_ptr prop = nullptr;
  bool ignore = false, use_bmc = false, tested = false;
  // Abstraction starts switched on here, unlike in timed_check, so "-a 0" is what turns it off.
  int k = -1, abstraction = 1;
  // Readiness, tested once before the first property is looked up.
  auto ready_once = [&] {
    if (tested) return true;
    tested = true;
    return ready(env);
  };
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv,
                           kind == ReqKind::Consistency ? "hibr:k:a:" : "hibr:p:k:a:")) != -1) {
    switch (c) {
    case 'i':
      ignore = true;
      break;
    case 'b':
      use_bmc = true;
      break;
    case 'r': {
      if (!ready_once()) return 1;
      // The string may hold ranges, as the usage shows: "1:3-6:8" names the indices 1, 3, 4, 5, 6
      // and 8. An empty result is an error and is not read as "no requirements".
      const std::vector<Prop_ptr> props = PropDbAccessor_get_props_at_indices(dba, st.optarg);
      if (props.empty()) {
        StreamMgr_print_error(streams, "Error: -r option generated empty property set\n");
        return 1;
      }
      for (Prop_ptr p : props)
        reqs.set = Set_AddMember(reqs.set, reinterpret_cast<Set_Element_t>(p));
      break;
    }
    case 'p': {
      if (!ready_once()) return 1;
      // Here -p takes an index into the property database, not a formula as in timed_check.
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    case 'k':
      if (!Cmd_read_count(env, st.optarg, &k)) return 1;
      break;
    case 'a':
      if (util_str2int(st.optarg, &abstraction) != 0) {
        ErrorMgr_error_invalid_number(TesselEnv_errors(env), st.optarg);
        return 1;
      }
      break;
    default:
      return Cmd_CommandUsage(env, texts);
    }
  }
  // Tests the model when neither -r nor -p did so during the scan.
  if (!ready_once()) return 1;
  if (prop != nullptr && !timed_req_type(env, prop)) return 1;
  // Every requirement must be LTL or INVAR. The first one of another type ends the command with 1
  // before any check is started.
  for (Set_Iterator_t it = Set_GetFirstIter(reqs.set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (!timed_req_type(env, reinterpret_cast<Prop_ptr>(Set_GetMember(reqs.set, it)))) return 1;
  // Only the consistency check works without -p, and its option string does not even accept the
  // letter. The type tests come first, so a bad requirement is reported before a missing -p.
  if (kind != ReqKind::Consistency && prop == nullptr) {
    StreamMgr_print_error(streams, "Error: missing mandatory option `-p`\n");
    return 1;
  }
  if (k < 0) k = use_bmc ? get_bmc_pb_length(TesselEnv_options(env)) : 0;
  const bool abs = abstraction != 0;
  // The check hands back a property that carries the outcome, or null when there is none to show.
  // A result that is not null belongs to this function, which destroys it below.
  Prop_ptr result =
      kind == ReqKind::Consistency
          ? TimedDizuz_check_consistency(env, reqs.set, ignore, abs, use_bmc, k)
      : kind == ReqKind::Assertion
          ? TimedDizuz_check_assertion(env, reqs.set, prop, ignore, abs, use_bmc, k)
          : TimedDizuz_check_possibility(env, reqs.set, prop, ignore, abs, use_bmc, k);
  if (result == nullptr) return 1;
  // The exit value is taken from the display function and kept in r, so that the result can be
  // destroyed before returning.
  const int r = kind == ReqKind::Consistency ? Dizuz_show_consistency_result(env, result)
                : kind == ReqKind::Assertion ? Dizuz_show_assertion_result(env, result)
                                             : Dizuz_show_possibility_result(env, result);
  Prop_destroy(result);
  return r;
}

// The trace reader of the model's time domain.
Trace_ptr read_trace_of_domain(TesselEnv_ptr env, SexpFsm_ptr fsm, const char* path,
                               bool halt_undefined, bool halt_section) {
  return Caldra_time_domain(env) == 1
             ? TracePkg_read_trace(env, fsm, path, halt_undefined, halt_section)
             : TimedTracePkg_read_trace(env, fsm, path, halt_undefined, halt_section);
}

// The time commands, registered in this order.
constexpr Cmd_CommandRow TIME_COMMANDS[] = {
    {"time_setup", CommandTimeSetup, &TIME_SETUP_TEXTS, true, 0},
    {"go_time", CommandGoTime, &GO_TIME_TEXTS, true, 0},
    {"write_untimed_model", CommandWriteUntimedModel, &WRITE_UNTIMED_TEXTS, true, 0},
    {"timed_check_invar", CommandTimedCheckInvar, &TIMED_INVAR_TEXTS, true, 0},
    {"timed_check_ltlspec", CommandTimedCheckLTLSpec, &TIMED_LTL_TEXTS, true, 0},
    {"timed_pick_state", CommandTimedPickState, &TIMED_PICK_STATE_TEXTS, true, 0},
    {"timed_simulate", CommandTimedSimulate, &TIMED_SIMULATE_TEXTS, true, 0},
};

// The timed requirement commands, registered before the others.
constexpr Cmd_CommandRow TIMED_DIZUZ_COMMANDS[] = {
    {"timed_check_consistency", CommandTimedCheckConsistency, &TIMED_CONSISTENCY_TEXTS, true, 0},
    {"timed_check_assertion", CommandTimedCheckAssertion, &TIMED_ASSERTION_TEXTS, true, 0},
    {"timed_check_possibility", CommandTimedCheckPossibility, &TIMED_POSSIBILITY_TEXTS, true, 0},
};

// Removed in this order, stopping at the first removal that fails.
const char* const TIME_COMMANDS_REMOVED[] = {
    "timed_pick_state",    "timed_check_invar", "timed_check_ltlspec", "timed_simulate",
    "write_untimed_model", "go_time",           "time_setup",
};
// The reverse of the order in which the three were registered. As above, a name that cannot be
// removed leaves the names after it registered.
const char* const TIMED_DIZUZ_COMMANDS_REMOVED[] = {
    "timed_check_possibility", "timed_check_assertion", "timed_check_consistency"};

} // namespace

// Checks the build phases in the order in which the user has to pass them, so the message names
// the next command to run. After "read_model" alone, for example, the second test fails and asks
// for "flatten_hierarchy". The last test is the opposite kind: the variables must not have been
// encoded yet.
int CommandTimeSetup(TesselEnv_ptr env, int argc, char** argv) {
  if (scan_help_only(argc, argv)) return Cmd_CommandUsage(env, TIME_SETUP_TEXTS);
  StreamMgr_ptr streams = streams_of(env);
  cmp_struct_ptr phases = Compile_phases(env);
  if (!cmp_struct_get_read_model(phases)) {
    StreamMgr_print_error(streams,
                          "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (!cmp_struct_get_flatten_hrc(phases)) {
    StreamMgr_print_error(streams, "The hierarchy must be flattened before. Use  the "
                                   "\"flatten_hierarchy\" command.\n");
    return 1;
  }
  if (!cmp_struct_get_build_flat_model(phases)) {
    StreamMgr_print_error(
        streams, "The flat model must be build before. Use the \"build_flat_model\" command.\n");
    return 1;
  }
  if (cmp_struct_get_encode_variables(phases)) {
    StreamMgr_print_error(streams, "Can not setup time on an encoded model. Please redo without "
                                   "performing the 'encode_variables' command.\n");
    return 1;
  }
  return TimePkg_setup_time(env);
}

// Asks for no earlier phase, only for an input file name in the options; the steps from there on
// are left to TimePkg_go.
int CommandGoTime(TesselEnv_ptr env, int argc, char** argv) {
  if (scan_help_only(argc, argv)) return Cmd_CommandUsage(env, GO_TIME_TEXTS);
  if (get_input_file(TesselEnv_options(env)) == nullptr) {
    StreamMgr_print_error(streams_of(env),
                          "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  return TimePkg_go(env);
}

// Writes to the session's output stream, or with -o through UntimedModelFile. If -o is repeated,
// the last name counts. The model must be ready before any file is opened, so a command given too
// early does not touch the target.
int CommandWriteUntimedModel(TesselEnv_ptr env, int argc, char** argv) {
  bool with_specs = true;
  const char* file = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hso:")) != -1) {
    switch (c) {
    case 's':
      with_specs = false;
      break;
    case 'o':
      file = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, WRITE_UNTIMED_TEXTS);
    }
  }
  if (st.optind < argc) return Cmd_CommandUsage(env, WRITE_UNTIMED_TEXTS);
  if (!ready(env)) return 1;
  StreamMgr_ptr streams = streams_of(env);
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Writing untimed model into file \"%s\"..",
               file != nullptr ? file : "stdout");
  if (file == nullptr) {
    FILE* out = StreamMgr_get_output_stream(streams);
    const int r = TimePkg_write_untimed_model(env, out, with_specs);
    // The stream belongs to the stream manager, so it is flushed and not closed.
    std::fflush(out);
    return r;
  }
  UntimedModelFile target(file);
  if (target.out == nullptr) {
    StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", file);
    return 1;
  }
  // Returning here without a commit leaves the clean-up to the destructor of target, which closes
  // the stream and deletes the temporary file.
  if (TimePkg_write_untimed_model(env, target.out, with_specs) != 0) return 1;
  if (!target.commit()) {
    StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", file);
    return 1;
  }
  return 0;
}

int CommandTimedCheckInvar(TesselEnv_ptr env, int argc, char** argv) {
  return timed_check(env, argc, argv, TimedKind::Invar);
}

int CommandTimedCheckLTLSpec(TesselEnv_ptr env, int argc, char** argv) {
  return timed_check(env, argc, argv, TimedKind::Ltl);
}

// Checks how the options combine before it looks at the model: -a needs -i, and -c excludes -s.
// Label and constraint are passed on as null when not given.
int CommandTimedPickState(TesselEnv_ptr env, int argc, char** argv) {
  const char* constraint = nullptr;
  const char* label = nullptr;
  bool verbose = false, interactive = false, all = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hiavc:s:")) != -1) {
    switch (c) {
    case 'i':
      interactive = true;
      break;
    case 'a':
      all = true;
      break;
    case 'v':
      verbose = true;
      break;
    case 'c':
      constraint = st.optarg;
      break;
    case 's':
      label = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, TIMED_PICK_STATE_TEXTS);
    }
  }
  if (st.optind < argc || (all && !interactive))
    return Cmd_CommandUsage(env, TIMED_PICK_STATE_TEXTS);
  if (constraint != nullptr && label != nullptr) {
    StreamMgr_print_error(streams_of(env), "Options -c and -s cannot be used at the same time\n");
    return 1;
  }
  if (!ready(env)) return 1;
  return TimePkg_pick_state(env, TesselEnv_traces(env), label, constraint,
                            interactive ? TIME_PKG_MODE_INTERACTIVE : 0, all, verbose);
}

int CommandTimedSimulate(TesselEnv_ptr env, int argc, char** argv) {
  const char* constraint = nullptr;
  bool simple = true, verbose = false, look_ahead = false, interactive = false, all = false;
  // The session's default number of steps holds unless -k replaces it.
  int steps = get_default_simulation_steps(TesselEnv_options(env));
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ht:c:vk:p:lai")) != -1) {
    switch (c) {
    case 'c':
    case 't':
      // The options -c and -t fill the same slot, so one constraint at most is accepted, and
      // giving both or one of them twice ends in the usage. The flag simple records which kind it
      // was, because the text alone does not tell the simulator.
      if (constraint != nullptr) return Cmd_CommandUsage(env, TIMED_SIMULATE_TEXTS);
      constraint = st.optarg;
      simple = c == 'c';
      break;
    case 'v':
      verbose = true;
      break;
    case 'k':
      if (!Cmd_read_count(env, st.optarg, &steps)) return 1;
      break;
    case 'l':
      look_ahead = true;
      break;
    case 'a':
      all = true;
      break;
    case 'i':
      interactive = true;
      break;
    default:
      return Cmd_CommandUsage(env, TIMED_SIMULATE_TEXTS);
    }
  }
  if (all && !interactive) return Cmd_CommandUsage(env, TIMED_SIMULATE_TEXTS);
  if (look_ahead && interactive) {
    StreamMgr_print_error(streams_of(env),
                          "Interactive mode is not supported if using look-ahead\n");
    return Cmd_CommandUsage(env, TIMED_SIMULATE_TEXTS);
  }
  if (!ready(env)) return 1;
  // A set-up model is not enough: the simulation continues from a chosen state. This is asked
  // after readiness, so on a model that is not built the user is first told to use 'go_time'.
  if (!TimePkg_can_simulate(env)) {
    StreamMgr_print_error(streams_of(env),
                          "A starting state has to be chosen. Use command 'timed_pick_state'\n");
    return 1;
  }
  return TimePkg_simulate(env, TesselEnv_traces(env), constraint,
                          interactive ? TIME_PKG_MODE_INTERACTIVE : 0, steps, look_ahead, simple,
                          all, verbose);
}

int CommandTimedCheckConsistency(TesselEnv_ptr env, int argc, char** argv) {
  return timed_requirement(env, argc, argv, ReqKind::Consistency);
}

int CommandTimedCheckAssertion(TesselEnv_ptr env, int argc, char** argv) {
  return timed_requirement(env, argc, argv, ReqKind::Assertion);
}

int CommandTimedCheckPossibility(TesselEnv_ptr env, int argc, char** argv) {
  return timed_requirement(env, argc, argv, ReqKind::Possibility);
}

// The option handling is the framework's; this command differs only in the reader it passes in.
int CommandReadTimedTrace(TesselEnv_ptr env, int argc, char** argv) {
  return traceCmd_read_trace(env, argc, argv, read_trace_of_domain);
}

// The old entry is removed before the new one is added under the same name. The test keeps the
// removal from being tried when no read_trace is registered.
void timedTrace_init_cmd(TesselEnv_ptr env) {
  if (Cmd_CommandDefined(env, "read_trace")) Cmd_CommandRemove(env, "read_trace");
  Cmd_CommandAdd(env, "read_trace", CommandReadTimedTrace, 0, true);
}

// Nothing is undone: init keeps no record of the entry it removed, so there is none to put back.
void timedTrace_quit_cmd(TesselEnv_ptr) {}

void timedDizuz_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, TIMED_DIZUZ_COMMANDS);
}

void timedDizuz_quit_cmd(TesselEnv_ptr env) {
  for (const char* name : TIMED_DIZUZ_COMMANDS_REMOVED)
    if (!Cmd_CommandRemove(env, name)) break;
}

void Caldra_time_init_cmd(TesselEnv_ptr env) {
  timedTrace_init_cmd(env);
  timedDizuz_init_cmd(env);
  Cmd_CommandAddTable(env, TIME_COMMANDS);
}

// A failed removal leaves only its own loop, so the requirement commands are still taken out when
// one of the time commands could not be.
void Caldra_time_quit_cmd(TesselEnv_ptr env) {
  for (const char* name : TIME_COMMANDS_REMOVED)
    if (!Cmd_CommandRemove(env, name)) break;
  timedDizuz_quit_cmd(env);
  timedTrace_quit_cmd(env);
}
