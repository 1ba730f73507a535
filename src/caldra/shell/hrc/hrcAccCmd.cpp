// The counter commands of the hierarchy tools.
#include "caldra/shell/hrc/hrcAccCmd.h"

#include "caldra/core/hrc/acceleration/CounterIdentifier.h"
#include "caldra/core/hrc/acceleration/counter_acceleration.h"
#include "caldra/core/hrc/dumpers/CaldraHrcDumperSmv.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/dumpers/HrcDumper.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>

namespace {

// Finds counters in a model's module hierarchy and either writes an accelerated model, prints
// synthesized limits or lists the counters found. Both commands accept candidate counters from a
// variable file or from a list with limits, but not from both. They check flags and model state
// first, then open the output and read the candidates, because opening a file empties it. The core
// work runs under ErrorMgr_protect, and the sets and trees are released after it, so cleanup
// happens whether or not an error unwound the work.
constexpr Cmd_CommandTexts WRITE_COUNTACC_MODEL_TEXTS = {
    .help = "Command write_countacc_model:\n\nusage: write_countacc_model",
    .usage = "usage: write_countacc_model [-c] [-h] [-o filename] [-i iv_file]\n"
             "                        [-l list_file] [-v] [-V] [-s] [-p] [-n name]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -c \t\tSkips the check of counter usage.\n"
             "  -o filename\tWrites output to \"filename\"\n"
             "  -i iv_file\tReads the candidate counters from a variable file.\n"
             "  -l list_file\tReads the candidate counters with their limits.\n"
             "  -v \t\tWrites the model that verifies the recognized counters.\n"
             "  -V \t\tAdds the property telling whether acceleration can happen.\n"
             "  -s \t\tSynthesizes the limits of the variables read with -i.\n"
             "  -p \t\tWith -s, writes the synthesized limits instead of a model.\n"
             "  -n name\tThe prefix of candidate counter names (default \"counter_\").\n",
};

constexpr Cmd_CommandTexts TEST_IDENTIFY_COUNTERS_TEXTS = {
    .help = "Command _test_hrc_identify_counters:\n\nusage: _test_hrc_identify_counters",
    .usage = "usage: _test_hrc_identify_counters[-c] [-h] [-o filename] [-i iv_file] [-l "
             "list_file]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\"\n"
             "  -i iv_file\tReads the candidate counters from a variable file.\n"
             "  -l list_file\tReads the candidate counters with their limits.\n",
};

// The output named by -o, or the output stream; closed when it is a file
// of its own.
class Output {
public:
  explicit Output(TesselEnv_ptr env) : streams_(TesselEnv_streams(env)) {}
  // Closes only a file that open created. The environment's output stream is shared and must stay
  // open for later commands.
  ~Output() {
    if (own_ && file_ != nullptr) std::fclose(file_);
  }
  // Call it once for each object, since a second call would replace file_ without closing it. A
  // null path selects the environment's stream, which is not owned. After a failed fopen, file_ is
  // null and own_ false, so the destructor has nothing to do.
  bool open(const char* path) {
    file_ = StreamMgr_get_output_stream(streams_);
    if (path == nullptr) return true;
    file_ = std::fopen(path, "w");
    own_ = file_ != nullptr;
    if (file_ == nullptr) StreamMgr_print_error(streams_, "Unable to open file \"%s\".\n", path);
    return file_ != nullptr;
  }
  FILE* file() const { return file_; }
  // The file goes to a dumper, which closes it.
  FILE* release() {
    // Giving up ownership keeps the destructor from closing the file a second time after the
    // dumper has done so.
    own_ = false;
    return file_;
  }

private:
  StreamMgr_ptr streams_;
  FILE* file_ = nullptr;
  bool own_ = false;
};

// The file flags both commands share: -o, -i and -l.
struct FileFlags {
  // The pointers are borrowed from the arguments, and null means not given. A repeated flag
  // replaces the earlier one: "-o a -o b" writes to b.
  const char* output = nullptr;
  const char* vars = nullptr;
  const char* list = nullptr;
  // Whether the letter was one of them.
  bool take(int c, const char* arg) {
    if (c == 'o') output = arg;
    if (c == 'i') vars = arg;
    if (c == 'l') list = arg;
    return c == 'o' || c == 'i' || c == 'l';
  }
};

// The candidates of -i or -l; false when a file could not be read.
bool read_candidates(TesselEnv_ptr env, const char* vars, const char* list, Set_t* set) {
  // Failure can show in two ways, as a nonzero result from a reader or as an error that unwinds
  // out of it; both are tested together below. With neither file given, the set is left as it was
  // and the call succeeds.
  int r = 0;
  const int unwound = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (vars != nullptr) r = read_variable_file(env, vars, set);
    if (list != nullptr) r = read_variable_list_file(env, list, set);
  });
  if (unwound == 0 && r == 0) return true;
  // A reader may have filled part of the set before it failed. It is released here and the pointer
  // cleared, so the caller can simply return.
  Set_ReleaseSet(*set);
  *set = nullptr;
  return false;
}

// The hierarchy of the environment, or null after the message.
HrcNode_ptr hierarchy_of(TesselEnv_ptr env) {
  auto* root = static_cast<HrcNode_ptr>(TesselEnv_get_value(env, ENV_HRC_HIERARCHY));
  if (root == nullptr)
    StreamMgr_print_output(TesselEnv_streams(env),
                           "The HRC structure is not available, cannot use counter acceleration\n");
  return root;
}

bool both_files(TesselEnv_ptr env, const char* vars, const char* list) {
  // True means that the conflict exists and has been reported, so the caller must stop.
  if (vars == nullptr || list == nullptr) return false;
  StreamMgr_print_error(TesselEnv_streams(env),
                        "Unable to use both variable list file and variable-limit list file\n");
  return true;
}

} // namespace

int CommandWriteCountaccModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  HrcCounterAccOpts opts;
  HrcCounterAccOpts_init(&opts);
  // Checking how counters are used is on by default, and -c turns it off.
  opts.check_usage = true;
  FileFlags files;
  // Stays null without -n and is passed on like that; the usage gives "counter_" as the default
  // prefix.
  const char* prefix = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:ci:l:vVspn:")) != -1) {
    // The file letters are consumed first, so the switch sees only this command's own flags and
    // -h, which falls to the usage.
    if (files.take(c, st.optarg)) continue;
    switch (c) {
    case 'c':
      opts.check_usage = false;
      break;
    case 'v':
      opts.verify_counters = true;
      break;
    case 'V':
      opts.useless_check = true;
      break;
    case 's':
      opts.synthesize_limits = true;
      break;
    case 'p':
      opts.print_pairs = true;
      break;
    case 'n':
      // Unlike the file flags, the prefix cannot be given twice; the message quotes the one
      // already set.
      if (prefix != nullptr) {
        StreamMgr_print_error(streams, "A prefix name for the counter has been already set (%s)",
                              prefix);
        return 1;
      }
      prefix = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, WRITE_COUNTACC_MODEL_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, WRITE_COUNTACC_MODEL_TEXTS);
  const char* vars = files.vars;
  const char* list = files.list;
  // Limits come only from the list file, so -l decides whether they are used.
  opts.use_limits = list != nullptr;
  FILE* err = StreamMgr_get_error_stream(streams);
  if (Compile_check_if_flat_model_was_built(env, err, false) != 0) return 1;
  HrcNode_ptr root = hierarchy_of(env);
  if (root == nullptr) return 1;
  if (opts.verify_counters && opts.useless_check) {
    StreamMgr_print_output(streams, "Unable to use both -v and -V options.\n");
    return 1;
  }
  // -p prints the limits that -s computes, so on its own it would have nothing to print.
  if (opts.print_pairs && !opts.synthesize_limits) {
    StreamMgr_print_output(streams, "Unable to use -p without -s option.\n");
    return 1;
  }
  if (both_files(env, vars, list)) return 1;
  // Limit synthesis computes limits for variables, not for given pairs.
  if (opts.synthesize_limits && list != nullptr) {
    StreamMgr_print_error(streams, "Unable to use -s with a variable-limit list file\n");
    return 1;
  }
  // The limits are found by invariant checks on the model's BDD machine.
  if (opts.synthesize_limits && Compile_check_if_model_was_built(env, err, false) != 0) return 1;
  Output out(env);
  // Opening with "w" truncates an existing file, which is why it comes after the flag and model
  // checks: a refused combination leaves the user's old output intact.
  if (!out.open(files.output)) return 1;
  Set_t candidates = nullptr;
  if (!read_candidates(env, vars, list, &candidates)) return 1;
  // These live outside the protected call, so whatever was set before an error can still be
  // released after it.
  int result = 0;
  Set_t pairs = nullptr;
  HrcNode_ptr acc = nullptr;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    acc = Hrc_acceleration_accelerate_model(env, root, prefix, candidates, &pairs, &opts);
    // Printing pairs takes priority over dumping, even if a model was returned. The file then
    // still belongs to out and is closed when the command returns.
    if (opts.print_pairs) {
      result = Hrc_acceleration_print_pairs(env, pairs, out.file());
    } else if (acc != nullptr) {
      HrcDumper_ptr dumper = CaldraHrcDumperSmv_create(env, out.release());
      HrcDumper_enable_indentation(dumper, true);
      HrcDumper_enable_mod_suffix(dumper, false);
      // The local guard destroys the dumper on each way out of this branch, including an error
      // raised while the model is dumped.
      struct DestroyDumper {
        HrcDumper_ptr d;
        ~DestroyDumper() { HrcDumper_destroy(d); }
      } destroy{dumper};
      Hrc_DumpModel(acc, dumper);
    } else if (opts.check_usage) {
      StreamMgr_print_error(streams,
                            "The model does not contain any counter that can be accelerated!\n");
    } else {
      StreamMgr_print_error(streams, "The model does not contain any counter!\n");
    }
  });
  // The accelerated hierarchy is freed here, while root stays with the environment.
  if (acc != nullptr) HrcNode_destroy_recur(acc);
  Set_ReleaseSet(pairs);
  Set_ReleaseSet(candidates);
  // An unwound error overrides the result; otherwise the value from printing the pairs, or 0, is
  // returned.
  return failed != 0 ? 1 : result;
}

int CommandTestHrcIdentifyCounters(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FileFlags files;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ho:i:l:")) != -1) {
    if (files.take(c, st.optarg)) continue;
    switch (c) {
    case 'h':
      return Cmd_CommandUsage(env, TEST_IDENTIFY_COUNTERS_TEXTS);
    default: // other letters are ignored
      break;
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, TEST_IDENTIFY_COUNTERS_TEXTS);
  const char* vars = files.vars;
  const char* list = files.list;
  if (both_files(env, vars, list)) return 1;
  // The identification reads the hierarchy and the flattened symbols.
  FILE* err = StreamMgr_get_error_stream(streams);
  // Flattening is enough here, since this command only identifies counters and never builds an
  // accelerated model.
  if (Compile_check_if_flattening_was_built(env, err) != 0) return 1;
  HrcNode_ptr root = hierarchy_of(env);
  if (root == nullptr) return 1;
  Output out(env);
  if (!out.open(files.output)) return 1;
  Set_t candidates = nullptr;
  if (!read_candidates(env, vars, list, &candidates)) return 1;
  // Created before the protected call so that it can be destroyed after it, even when
  // identification is cut short.
  CounterIdentifier_ptr id = CounterIdentifier_create(root, nullptr);
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    // The last argument is true when the candidates came from -l and so carry limits.
    CounterIdentifier_identify_counters_verbose(id, candidates, out.file(), list != nullptr);
    CounterIdentifier_print_counters(id, TesselEnv_wff_printer(env), out.file());
  });
  CounterIdentifier_destroy(id);
  Set_ReleaseSet(candidates);
  // Pushes out buffered text at once. This matters for the shared stream, which out does not
  // close.
  std::fflush(out.file());
  return failed != 0 ? 1 : 0;
}

// Hands out the texts by reference. They are constants with static storage, so the reference stays
// valid for the whole run.
const Cmd_CommandTexts& write_countacc_model_texts() {
  return WRITE_COUNTACC_MODEL_TEXTS;
}

const Cmd_CommandTexts& test_hrc_identify_counters_texts() {
  return TEST_IDENTIFY_COUNTERS_TEXTS;
}
