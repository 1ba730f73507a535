// The time commands: option scanning, the phase and readiness tests and the
// messages; the work is the time package's (caldra/core/time/TimePkg.h).
#include "caldra/shell/time/timeCmd.h"

#include "caldra/core/compile/CaldraTheory.h"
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
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "h")) != -1)
    if (c == 'h') return true;
  return st.optind < argc;
}

// ---- write_untimed_model --------------------------------------------------------

// The file the untimed model goes to: a temporary file beside the named
// one, renamed over it only when the model was written in full.
class UntimedModelFile {
public:
  explicit UntimedModelFile(const std::string& name) : name(name), tmp(name + ".XXXXXX") {
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return;
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    out = fdopen(fd, "w");
    if (out == nullptr) {
      close(fd);
      std::remove(tmp.c_str());
    }
  }
  ~UntimedModelFile() {
    if (out != nullptr) {
      std::fclose(out);
      std::remove(tmp.c_str());
    }
  }
  UntimedModelFile(const UntimedModelFile&) = delete;
  UntimedModelFile& operator=(const UntimedModelFile&) = delete;

  // Closes the file and puts it in place: false when that failed.
  bool commit() {
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    const bool closed = std::fclose(out) == 0;
    out = nullptr;
    if (written && closed && std::rename(tmp.c_str(), name.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
  }

  std::string name;
  std::string tmp;
  FILE* out = nullptr;
};

// ---- timed checks ----------------------------------------------------------------

enum class TimedKind { Invar, Ltl };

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
  while ((c = Utils_getopt(&st, argc, argv, invar ? "hdin:p:P:k:ba:" : "hdin:p:P:k:b")) != -1) {
    switch (c) {
    case 'n': {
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
      const int index = PropDbAccessor_prop_parse_name(dba, st.optarg);
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named \"%s\"\n", st.optarg);
        return 1;
      }
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    case 'k':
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
  if (!ready(env)) return 1;

  std::vector<Prop_ptr> props;
  if (prop != nullptr) {
    if (Prop_get_type(prop) != type) {
      StreamMgr_print_error(streams, "Only %s properties are allowed\n", invar ? "Invar" : "LTL");
      return 1;
    }
    props.push_back(prop);
  } else {
    OptsHandler_ptr opts = TesselEnv_options(env);
    const bool sorting = opt_use_coi_size_sorting(opts);
    if (sorting) unset_use_coi_size_sorting(opts);
    for (Prop_ptr p : PropDbAccessor_prepare_prop_list(dba, type))
      if (Prop_get_status(p) == Prop_Unchecked) props.push_back(p);
    if (sorting) set_use_coi_size_sorting(opts);
  }
  if (k < 0) k = use_bmc ? get_bmc_pb_length(TesselEnv_options(env)) : 0;
  const int r = invar ? TimePkg_check_invar_properties(env, props, k, abstraction != 0, use_bmc)
                      : TimePkg_check_ltl_properties(env, props, k, use_bmc);
  if (r != 0) return 1;
  for (Prop_ptr p : props)
    Ic3_print_verification_result(env, p);
  return 0;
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
};

// Removed in this order, stopping at the first removal that fails.
const char* const TIME_COMMANDS_REMOVED[] = {
    "timed_check_invar", "timed_check_ltlspec", "write_untimed_model", "go_time", "time_setup",
};

} // namespace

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

int CommandGoTime(TesselEnv_ptr env, int argc, char** argv) {
  if (scan_help_only(argc, argv)) return Cmd_CommandUsage(env, GO_TIME_TEXTS);
  if (get_input_file(TesselEnv_options(env)) == nullptr) {
    StreamMgr_print_error(streams_of(env),
                          "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  return TimePkg_go(env);
}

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
    std::fflush(out);
    return r;
  }
  UntimedModelFile target(file);
  if (target.out == nullptr) {
    StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", file);
    return 1;
  }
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

int CommandReadTimedTrace(TesselEnv_ptr env, int argc, char** argv) {
  return traceCmd_read_trace(env, argc, argv, read_trace_of_domain);
}

void timedTrace_init_cmd(TesselEnv_ptr env) {
  if (Cmd_CommandDefined(env, "read_trace")) Cmd_CommandRemove(env, "read_trace");
  Cmd_CommandAdd(env, "read_trace", CommandReadTimedTrace, 0, true);
}

void timedTrace_quit_cmd(TesselEnv_ptr) {}

void Caldra_time_init_cmd(TesselEnv_ptr env) {
  timedTrace_init_cmd(env);
  Cmd_CommandAddTable(env, TIME_COMMANDS);
}

void Caldra_time_quit_cmd(TesselEnv_ptr env) {
  for (const char* name : TIME_COMMANDS_REMOVED)
    if (!Cmd_CommandRemove(env, name)) break;
  timedTrace_quit_cmd(env);
}
