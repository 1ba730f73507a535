// The range commands of the simplification package.
#include "caldra/shell/simp/rangeCmd.h"

#include "caldra/core/simp/range_red/RangeRed.h"
#include "caldra/core/simp/range_red/range.h"
#include "caldra/core/simp/range_red/simpVarRanges.h"
#include "caldra/core/simp/range_red/rangeInvariants.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The usage text is what CommandExtractRanges prints for -h, an unknown option or a leftover
// argument. It is separate from the option string given to Utils_getopt, so a new option has to be
// added in both places.
constexpr Cmd_CommandTexts EXTRACT_RANGES_TEXTS = {
    .help = "Command _extract_ranges:\n\nusage: _extract_ranges",
    .usage = "usage: _extract_ranges [-h] [-n]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -n \t\tDisables the generation of invariant specifications\n"
             "      \t\twhich are otherwise generated for the sake of testing.\n"
             "   -c \t\tRun verification on the generated invariants.\n"
             "   -f <num>\tStops searching after <num> iterations \n"
             "      \t\t(default 20, 0 for no limits, negative for only initial state)\n",
};

constexpr Cmd_CommandTexts WRITE_REDUCED_TEXTS = {
    .help = "Command write_range_reduced_model:\n\nusage: write_range_reduced_model",
    .usage = "usage: write_range_reduced_model [-h] [-c] [-d] [-g] [-o file] [-f fixp] \n"
             "   -h \t\tPrints the command usage.\n"
             "   -c \t\tEnables detection of counters from data clusters.\n"
             "   -d \t\tDisables normal range detection (counters still may be detected).\n"
             "   -g \t\tAdds invariant about guessed ranges to the property database.\n"
             "   -o <file>\tDumps the reduced model into the given file\n"
             "   -f <fixp>\tSets the fixpoint to be used for range extraction. Default is 20\n",
};

constexpr Cmd_CommandTexts COUNTER_INVARIANTS_TEXTS = {
    .help = "Command _guess_counter_invariants:\n\nusage: _guess_counter_invariants",
    .usage = "usage: _guess_counter_invariants [-h] [-c]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -c \t\tChecks the extracted invariants using SAT BMC.\n",
};

constexpr Cmd_CommandTexts REACHABLE_VALUES_TEXTS = {
    .help = "Command _extract_reachable_values:\n\nusage: _extract_reachable_values",
    .usage = "usage: _extract_reachable_values [-h] \n"
             "   -h \t\t\tPrints the command usage.\n",
};

// The built-model checks take a plain FILE* for their messages, so this fetches the error stream
// from the environment's stream manager.
FILE* err_of(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// Reads the machine stored in the environment under ENV_SEXP_FSM. The cast is unchecked, so call
// it only after the flat model check has passed, as both callers do. The environment keeps the
// machine; callers do not free it.
SexpFsm_ptr scalar_fsm(TesselEnv_ptr env) {
  return static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
}

// A decimal integer of at least 0, the whole text.
bool parse_fixpoint(const char* text, int* value) {
  // Without this test an empty text would pass as 0, because strtol would convert nothing and
  // leave end on the terminating zero.
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale value from an
  // earlier call would reject a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // "20" leaves end on the terminating zero and passes; "20x" leaves it on the x, and "abc" leaves
  // it on the a, so both are refused. The upper bound keeps the cast to int from losing bits where
  // long is wider. On refusal *value is left as it was.
  if (*end != '\0' || errno != 0 || v < 0 || v > 0x7fffffff) return false;
  *value = static_cast<int>(v);
  return true;
}

// Each member of the ranges map in the order of the names: "\n", the
// variable and its domain.
void print_ranges(TesselEnv_ptr env, hash_ptr ranges) {
  // The name goes through the stream manager because %N needs the node printer, while
  // VarDomain_print writes to a FILE*. That is why both the manager and its output stream are
  // fetched here.
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  FILE* out = StreamMgr_get_output_stream(streams);
  for (const RangeEntry& e : range_sorted_entries(env, ranges)) {
    StreamMgr_nprint_output(streams, wff, "\n%N", e.var);
    VarDomain_print(e.domain, out);
  }
}

} // namespace

// The texts above have internal linkage, so other source files reach them through these accessors.
// The references point to static storage and stay valid for the whole run.
const Cmd_CommandTexts& extract_ranges_texts() {
  return EXTRACT_RANGES_TEXTS;
}
const Cmd_CommandTexts& write_range_reduced_model_texts() {
  return WRITE_REDUCED_TEXTS;
}
const Cmd_CommandTexts& guess_counter_invariants_texts() {
  return COUNTER_INVARIANTS_TEXTS;
}
const Cmd_CommandTexts& extract_reachable_values_texts() {
  return REACHABLE_VALUES_TEXTS;
}

// Extracts the ranges from the scalar machine and, unless -n is given, hands them to
// simp_range_add_invariants, whose result becomes the command's result. With -n the extraction
// still runs and the command returns 0.
int CommandExtractRanges(TesselEnv_ptr env, int argc, char** argv) {
  int fixpoint = 20;
  bool generate = true;
  bool verify = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hnf:c")) != -1) {
    switch (c) {
    case 'n':
      generate = false;
      break;
    case 'c':
      verify = true;
      break;
    case 'f':
      // Negative numbers are let through here, unlike in parse_fixpoint, since the usage text
      // gives them a meaning: only the initial state.
      if (util_str2int(st.optarg, &fixpoint) != 0) {
        StreamMgr_print_error(TesselEnv_streams(env),
                              "Error: fixpoint has not a valid value (must be integer).\n");
        return 1;
      }
      break;
    // -h has no case of its own and lands here together with unknown options.
    default:
      return Cmd_CommandUsage(env, EXTRACT_RANGES_TEXTS);
    }
  }
  if (st.optind < argc) return Cmd_CommandUsage(env, EXTRACT_RANGES_TEXTS);
  if (Compile_check_if_flat_model_was_built(env, err_of(env), true) != 0) return 1;
  SexpFsm_ptr fsm = scalar_fsm(env);
  hash_ptr ranges = Simp_RangeRed_extract_var_ranges(env, fsm, fixpoint);
  // verify is only read when invariants are generated, so -c has no effect together with -n. The
  // map must outlive this call and is freed right after it.
  const int result = generate ? simp_range_add_invariants(env, fsm, ranges, verify) : 0;
  Simp_RangeRed_free_var_ranges(ranges);
  return result;
}

int CommandWriteReducedModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // parse_fixpoint refuses negative numbers, so -1 can only mean that -f was not given.
  int fixpoint = -1;
  bool normal = true;
  bool counters = false;
  bool invariants = false;
  const char* output = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hcdgo:f:")) != -1) {
    switch (c) {
    case 'c':
      counters = true;
      break;
    case 'd':
      normal = false;
      break;
    case 'g':
      invariants = true;
      break;
    case 'o':
      output = st.optarg;
      break;
    case 'f':
      if (!parse_fixpoint(st.optarg, &fixpoint)) {
        StreamMgr_print_error(streams, "Error: '%s' is not a valid fixpoint\n", st.optarg);
        std::fflush(err_of(env));
        return 1;
      }
      break;
    default:
      return Cmd_CommandUsage(env, WRITE_REDUCED_TEXTS);
    }
  }
  if (Compile_check_if_flattening_was_built(env, err_of(env)) != 0) return 1;
  if (Compile_check_if_flat_model_was_built(env, err_of(env), true) != 0) return 1;
  // This is only a warning: with -d and no -c the command goes on and still writes a model.
  if (!normal && !counters) {
    StreamMgr_print_error(streams,
                          "\nWarning: no ranges will be detected (add -c or remove -d).\n");
  }
  FILE* out = StreamMgr_get_output_stream(streams);
  if (output != nullptr) {
    // The file is opened before the reduction is computed, so a bad path fails early with nothing
    // to release. Mode "w" empties an existing file at this point.
    out = std::fopen(output, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams, "\nError: unable to open file \"%s\".\n", output);
      return 1;
    }
  }
  RangeRed_ptr r = Simp_RangeRed_compute_reduced_model(env, scalar_fsm(env), fixpoint, normal,
                                                       counters, invariants);
  const int result = RangeRed_write_reduced_model(r, out);
  RangeRed_destroy(r);
  // Only a file opened above is closed; without -o, out is the shared output stream, which must
  // stay open for later commands.
  if (output != nullptr) std::fclose(out);
  return result;
}

int CommandDetectCounterInvariants(TesselEnv_ptr env, int argc, char** argv) {
  bool check = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hc")) != -1) {
    // c is the only option that does not end in the usage text, so h and unknown options need no
    // cases of their own.
    if (c != 'c') return Cmd_CommandUsage(env, COUNTER_INVARIANTS_TEXTS);
    check = true;
  }
  if (st.optind < argc) return Cmd_CommandUsage(env, COUNTER_INVARIANTS_TEXTS);
  FILE* err = err_of(env);
  if (Compile_check_if_flat_model_was_built(env, err, true) != 0) return 1;
  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  FlatHierarchy_ptr fh =
      static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  Set_t found = nullptr;
  if (check) {
    // The BMC model is required only for -c; plain detection gets by with the flat model and the
    // encoding checked above.
    if (Bmc_check_if_model_was_built(env, err, false) != 0) return 1;
    found = Simp_RangeRed_detect_and_check_counter_invariants(
        env, fh, TesselEnv_fsm_builder(env), TesselEnv_bdd_enc(env), TesselEnv_be_enc(env),
        TesselEnv_traces(env), Simp_RangeRed_detect_cnt_check_invar);
  } else {
    found = Simp_RangeRed_detect_counter_invariants(env, fh);
  }
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_output(streams,
                         "\n\n############################################################\n-- "
                         "found %d new invariants.\n\n",
                         Set_GiveCardinality(found));
  // Members are read out of the set while printing, so the set is released only after the loop. An
  // empty set prints just the header with 0.
  for (Set_Iterator_t it = Set_GetFirstIter(found); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env), "%N\n", Set_GetMember(found, it));
  Set_ReleaseSet(found);
  return 0;
}

// Unlike CommandExtractRanges, which works on the scalar machine with an iteration limit, this
// takes the ranges from the BDD of the reachable states and only prints them.
int CommandExtractReachableValues(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // The body returns at once, so the first option of whatever kind ends the command with the usage
  // text.
  while (Utils_getopt(&st, argc, argv, "h") != -1)
    return Cmd_CommandUsage(env, REACHABLE_VALUES_TEXTS);
  if (st.optind < argc) return Cmd_CommandUsage(env, REACHABLE_VALUES_TEXTS);
  if (Compile_check_if_model_was_built(env, err_of(env), false) != 0) return 1;
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "-- Computing reachable states.\n");
  BddFsm_ptr bdd = TesselEnv_bdd_fsm(env);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  bdd_ptr reachable = BddFsm_get_reachable_states(bdd);
  if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "-- Extracting var ranges.\n");
  hash_ptr ranges = Simp_RangeRed_extract_var_ranges_reachable(enc, reachable);
  // The reachable set is a reference owned by this function. It is given back to the manager of
  // the same encoding once the ranges have been taken from it; the ranges map is printed
  // afterwards and freed separately.
  bdd_free(BddEnc_get_dd_manager(enc), reachable);
  StreamMgr_print_output(TesselEnv_streams(env), "Detected ranges:\n");
  print_ranges(env, ranges);
  Simp_RangeRed_free_var_ranges(ranges);
  return 0;
}
