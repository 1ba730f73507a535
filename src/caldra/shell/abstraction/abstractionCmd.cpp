// The abstraction commands. Usage texts go to the output stream, errors to
// the error stream; every command answers 1 on -h, misuse or failure.
#include "caldra/shell/abstraction/abstractionCmd.h"

#include "caldra/shell/abstraction/abstractionTest.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/abstraction/abstraction.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/qe/utils/QeUtils.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/build/compileWriteBool.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

StreamMgr_ptr streams(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

FILE* err_file(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(streams(env));
}

// Prints the pointer to -h on the error stream and answers 1, so that a caller can end a misused
// command with a single return.
int hint(TesselEnv_ptr env, const char* command) {
  StreamMgr_print_error(streams(env), "Type '%s -h' for usage.\n", command);
  return 1;
}

// Holds only when -h is the sole argument. A -h among other options reaches the option loops
// instead, where it falls to the default case and gets the short hint rather than the full usage.
bool only_help(int argc, char** argv) {
  return argc == 2 && Utils_strcasecmp(argv[1], "-h") == 0;
}

// A non-negative decimal number of the whole word, or -1.
int natural(const char* text) {
  // Empty text needs its own test: strtol would stop at the terminator with 0 and no error, and
  // the word would pass for a valid 0.
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // The word must be used up and fit an int: "12" gives 12, while "12x" stops at the x and "-5" is
  // below zero, so both give -1. INT_MAX is tested because a long may be wider than an int.
  if (*end != '\0' || errno != 0 || v < 0 || v > INT_MAX) return -1;
  return static_cast<int>(v);
}

int config_usage(TesselEnv_ptr env) {
  StreamMgr_ptr s = streams(env);
  StreamMgr_print_output(s,
                         "usage: %s [-h] [-e <output>] [-d <output>] [-a <engine>] [-c (0|1)] "
                         "[-t (0|<number>)] [-b (0|1)] [-s]\n",
                         "config_abstraction");
  StreamMgr_print_output(s, "  -h         \tPrints the command usage.\n");
  StreamMgr_print_output(s, "  -a <engine>\tThe abstraction engine to be used.\n");
  StreamMgr_print_output(s, "             \tengine: %s | %s | %s | %s | %s.\n", "qrx", "bdd",
                         "bddarray", "bool", "structural");
  StreamMgr_print_output(s, "  -e <output>\tEnable the given output.\n");
  StreamMgr_print_output(s, "  -d <output>\tDisable the given output.\n");
  StreamMgr_print_output(s, "             \toutput: %s | %s | %s\n", "bdd", "sexp", "boolsexp");
  StreamMgr_print_output(s, "  -c 0 | 1\tDisable/Enable D'Agostino optimization (%s only).\n",
                         "bddarray");
  StreamMgr_print_output(s, "  -t 0 | <num>\tDisable/Set the threshold limit (%s only).\n",
                         "bddarray");
  StreamMgr_print_output(s, "  -b 0 | 1\tDisable/Enable backjumping (%s only).\n", "bddarray");
  StreamMgr_print_output(s, "  -s      \tShow the updated configuration\n");
  return 1;
}

int simple_usage(TesselEnv_ptr env, const char* command) {
  StreamMgr_print_output(streams(env), "usage: %s [-h]\n", command);
  StreamMgr_print_output(streams(env), "  -h          Prints the command usage.\n");
  return 1;
}

} // namespace

// Collects the options in a local record and hands it to Abstraction_configure in one call at the
// end, so a line refused while parsing changes no setting.
int Abstraction_cmd_config(TesselEnv_ptr env, int argc, char** argv) {
  const char* const cmd = "config_abstraction";
  if (only_help(argc, argv)) return config_usage(env);
  if (argc == 1) return hint(env, cmd);
  AbsConfigOpts c;
  // The loop reads -1 in the numeric fields as "not given yet", so the record has to be
  // invalidated before the first option is read.
  AbsConfigOpts_invalidate(&c);
  bool show = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int opt;
  while ((opt = Utils_getopt(&st, argc, argv, "hsa:e:d:t:b:c:")) != -1) {
    switch (opt) {
    case 'a':
      // Unlike -b, -c and -t, this option may be repeated, and the last valid name counts. A
      // negative type marks a name that was not recognised.
      c.type = AbsType_str_to_enum(st.optarg);
      if (c.type < 0) {
        StreamMgr_print_error(streams(env), "Unknown abstractor: '%s'.\n", st.optarg);
        return hint(env, cmd);
      }
      break;
    case 'e':
    case 'd': {
      // Both options share one branch and differ only in the value stored. An output that is not
      // named keeps its invalidated state, and if one is named twice the later option wins.
      const int value = opt == 'e' ? 1 : 0;
      switch (AbsOutput_str_to_enum(st.optarg)) {
      case 1:
        c.sexp_output = value;
        break;
      case 2:
        c.boolsexp_output = value;
        break;
      case 3:
        c.bdd_output = value;
        break;
      default:
        return hint(env, cmd);
      }
      break;
    }
    case 'c':
    case 'b': {
      // The reference lets one branch serve both fields. Once a field holds 0 or 1, a second use
      // of the same option is refused.
      int& field = opt == 'c' ? c.dagostino : c.backjumping;
      if (field != -1) return hint(env, cmd);
      const int v = natural(st.optarg);
      // natural answers 2 for "-c 2" and -1 for "-c on"; both are rejected here, so only 0 or 1
      // reaches the field.
      if (v != 0 && v != 1) {
        StreamMgr_print_error(streams(env), "Invalid option: -%c '%s'.\n", opt, st.optarg);
        return hint(env, cmd);
      }
      field = v;
      break;
    }
    case 't': {
      if (c.threshold != -1) return hint(env, cmd);
      const int v = natural(st.optarg);
      // Zero passes on purpose: it is the value the usage text gives for disabling the limit. Only
      // natural's -1 is an error.
      if (v < 0) {
        StreamMgr_print_error(streams(env), "Invalid option: -t '%s'.\n", st.optarg);
        return hint(env, cmd);
      }
      c.threshold = v;
      break;
    }
    case 's':
      if (show) return hint(env, cmd);
      show = true;
      break;
    default:
      return hint(env, cmd);
    }
  }
  // Words left over after the options make the whole line invalid, and this is tested before the
  // settings are applied.
  if (st.optind != argc) return hint(env, cmd);
  const int r = Abstraction_configure(env, &c);
  if (r == 0 && show) Abstraction_print_config(env);
  return r;
}

// Takes the precision either from a file or from the model's declarations, then writes and shows
// it if asked. The syntax is checked first, then the encoding, and only then is the precision
// touched.
int Abstraction_cmd_precision(TesselEnv_ptr env, int argc, char** argv) {
  const char* const cmd = "add_abstraction_preds";
  StreamMgr_ptr s = streams(env);
  if (only_help(argc, argv)) {
    StreamMgr_print_output(s, "usage: %s [-h] [-a | -p number | -m number%s] [-s]\n", cmd,
                           " | -i file] [-o file");
    StreamMgr_print_output(s, "  -h          Prints the command usage.\n");
    StreamMgr_print_output(s, "  -a          Add all predicates and mirrors from model.\n");
    StreamMgr_print_output(s, "  -p <number> Add predicate number from model.\n");
    StreamMgr_print_output(s, "  -m <number> Add mirror number from model.\n");
    StreamMgr_print_output(s, "  -i <file>   Read precision from the given file.\n");
    StreamMgr_print_output(s, "  -o <file>   Write precision to the given file.\n");
    StreamMgr_print_output(s, "  -s          Show the abstraction precision.\n");
    return 1;
  }
  if (argc == 1) return hint(env, cmd);
  bool all = false, show = false;
  int pred = -1, mirror = -1;
  const char* in = nullptr;
  const char* out = nullptr;
  // Counts the uses of -a, -p and -m, of which at most one may appear: "-p 3" makes it 1, while
  // "-p 3 -m 0" makes it 2 and is refused after the loop.
  int chosen = 0;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int opt;
  while ((opt = Utils_getopt(&st, argc, argv, "hsap:m:i:o:")) != -1) {
    switch (opt) {
    case 's':
      if (show) return hint(env, cmd);
      show = true;
      break;
    case 'a':
      if (all) return hint(env, cmd);
      all = true;
      ++chosen;
      break;
    case 'p':
    case 'm': {
      int& index = opt == 'p' ? pred : mirror;
      // An index of -1 means "not given", which is also what natural answers for a bad number. The
      // two cannot be confused, because a bad number leaves the command at once.
      if (index != -1) return hint(env, cmd);
      index = natural(st.optarg);
      if (index < 0) {
        StreamMgr_print_error(
            s, opt == 'p' ? "Invalid predicate index: '%s'.\n" : "Invalid mirror index: '%s'.\n",
            st.optarg);
        return hint(env, cmd);
      }
      ++chosen;
      break;
    }
    case 'i':
    case 'o': {
      // A reference to the pointer itself, so that the assignment below sets in or out and a
      // second use of the same option is noticed.
      const char*& file = opt == 'i' ? in : out;
      if (file != nullptr) return hint(env, cmd);
      file = st.optarg;
      break;
    }
    default:
      return hint(env, cmd);
    }
  }
  if (chosen > 1 || st.optind != argc) return hint(env, cmd);
  if (Compile_check_if_encoding_was_built(env, err_file(env)) != 0) return 1;
  int r = 0;
  if (in != nullptr) {
    if (read_precision_from_file(env, in) != 0) {
      StreamMgr_print_error(s, "Parsing error in the specified file.\n");
      return 1;
    }
  } else {
    // With only -s or -o given this call is still made, with all false and both indices -1.
    r = Abstraction_compute_precision(env, all, pred, mirror);
  }
  if (out != nullptr) write_precision_to_file(env, out);
  if (r == 0 && show) Abstraction_print_precision(env);
  return r;
}

// Goes through a chain of refusals before any work: an abstraction that already exists, an engine
// that cannot handle functions, and a missing input model. A call with any argument, -h included,
// just prints the usage.
int Abstraction_cmd_make(TesselEnv_ptr env, int argc, char** argv) {
  (void)argv;
  const char* const cmd = "build_abstract_model";
  if (argc != 1) return simple_usage(env, cmd);
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  StreamMgr_ptr s = streams(env);
  // An existing abstraction is not replaced. The user has to undo it with quit_abstraction before
  // building another.
  if (AbstractionMgr_has_been_made(mgr)) {
    StreamMgr_print_output(s, "Abstraction has been already computed.\n");
    StreamMgr_print_output(
        s, "You can either dump the generated model with '%s' or undo the abstraction with '%s'\n",
        "write_abstract_model", "quit_abstraction");
    return 1;
  }
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (SymbTable_contains_functions(TesselEnv_symb_table(env)) &&
      Qe_Qrx_get_opts(opts).engine != QE_QRX_ALLSMT) {
    StreamMgr_print_error(s, "\nAborting creation of the abstract FSM since with uninterpreted\n"
                             "functions, only \"allsmt\" is allowed as qe.qrx.engine\n\n");
    return 1;
  }
  // The input mask decides which model must have been built beforehand. It is compared as a whole
  // value, not bit by bit, so a mask that combines several inputs would end in the default case.
  switch (AbstractionMgr_get_input_mask(mgr)) {
  case ABS_INPUT_BDD:
    if (Compile_check_if_model_was_built(env, err_file(env), false) != 0) return 1;
    break;
  case ABS_INPUT_SEXP:
    if (Quorix_check_if_model_was_built(env, err_file(env)) != 0) return 1;
    break;
  case 8:
    if (Bmc_check_if_model_was_built(env, err_file(env), false) != 0) return 1;
    break;
  default:
    error_unreachable_code();
  }
  const int r = AbstractionMgr_make(mgr, Abstraction_get_opts(opts));
  if (r == 0) StreamMgr_print_output(s, "Abstraction made\n");
  return r;
}

int Abstraction_cmd_unmake(TesselEnv_ptr env, int argc, char** argv) {
  (void)argv;
  if (argc != 1) return simple_usage(env, "quit_abstraction");
  AbstractionMgr_ptr mgr = Abstraction_get_mgr(env);
  if (!AbstractionMgr_has_been_made(mgr)) {
    StreamMgr_print_output(streams(env), "Error: abstraction has not been made yet\n");
    return 1;
  }
  // Reached only when an abstraction exists, because the test above turns away a call that has
  // nothing to undo.
  const int r = AbstractionMgr_unmake(mgr);
  StreamMgr_print_output(streams(env), "Abstraction unmade\n");
  return r;
}

int Abstraction_cmd_write_model(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr s = streams(env);
  if (argc != 2 || Utils_strcasecmp(argv[1], "-h") == 0) {
    StreamMgr_print_output(s, "usage: %s [-h] <filename>\n", "write_abstract_model");
    StreamMgr_print_output(s, "  -h          Prints the command usage.\n");
    StreamMgr_print_output(s, "  <filename>  The file to write to.\n");
    return 1;
  }
  // The state is checked before the file is opened, so that a refused
  // write leaves the user's file as it was.
  TesselEnv_ptr abs = AbstractionMgr_get_abstract_environment(Abstraction_get_mgr(env));
  // The Boolean machine in the abstract environment serves as the sign that an abstraction has
  // been built; the writer below works on that environment.
  if (!TesselEnv_has_value(abs, ENV_BOOL_FSM)) {
    StreamMgr_print_error(s, "Bad status.\n");
    StreamMgr_print_error(s,
                          "You must create an abstraction with '%s' before calling this comamnd.\n",
                          "build_abstract_model");
    return 1;
  }
  // Opening with "w" empties an existing file, so each refusal that can be decided beforehand must
  // stay above this line.
  FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr) {
    StreamMgr_print_output(s, "usage: %s [-h] <filename>\n", "write_abstract_model");
    StreamMgr_print_output(s, "  -h          Prints the command usage.\n");
    StreamMgr_print_output(s, "  <filename>  The file to write to.\n");
    return 1;
  }
  OptsHandler_copy(TesselEnv_options(env), TesselEnv_options(abs));
  const int r = Compile_write_model_flat_bool(abs, argv[1], file);
  // Buffered text may reach the disk only on closing, so a failed fclose turns a successful write
  // into 1. The file is closed whatever the writer answered, and its answer is returned if closing
  // succeeds.
  return std::fclose(file) != 0 ? 1 : r;
}

// The three benchmark commands differ only in the report function they pass on; the arguments are
// handled by the shared helper.
int Abstraction_cmd_benchmark(TesselEnv_ptr env, int argc, char** argv) {
  return Qe_utils_cmd_benchmark(Abstraction_print_benchmark, env, argc, argv);
}

int Abstraction_Qrx_cmd_benchmark(TesselEnv_ptr env, int argc, char** argv) {
  return Qe_utils_cmd_benchmark(Abstraction_Qrx_print_benchmark, env, argc, argv);
}

int Abstraction_Hybrid_cmd_benchmark(TesselEnv_ptr env, int argc, char** argv) {
  return Qe_utils_cmd_benchmark(Abstraction_Hybrid_print_benchmark, env, argc, argv);
}

// Registers the eight commands and then the test commands. A name added here must also be added to
// the list in Abstraction_quit_cmd, or it stays registered after the shutdown.
void Abstraction_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "config_abstraction", Abstraction_cmd_config, 0, false);
  Cmd_CommandAdd(env, "add_abstraction_preds", Abstraction_cmd_precision, 0, false);
  Cmd_CommandAdd(env, "_abs_benchmark", Abstraction_cmd_benchmark, 0, true);
  Cmd_CommandAdd(env, "_abs_qrx_benchmark", Abstraction_Qrx_cmd_benchmark, 0, true);
  Cmd_CommandAdd(env, "_abs_hybrid_benchmark", Abstraction_Hybrid_cmd_benchmark, 0, true);
  Cmd_CommandAdd(env, "build_abstract_model", Abstraction_cmd_make, 0, false);
  Cmd_CommandAdd(env, "quit_abstraction", Abstraction_cmd_unmake, 0, false);
  Cmd_CommandAdd(env, "write_abstract_model", Abstraction_cmd_write_model, 0, false);
  Abstraction_test_init(env);
}

// Takes the tests down first, which also detaches their hook from the make step, and then removes
// the commands.
bool Abstraction_quit_cmd(TesselEnv_ptr env) {
  Abstraction_test_quit(env);
  // The first failed removal ends the loop, so the names after it in the list stay registered.
  // config_abstraction comes last and is removed only if the other seven were.
  for (const char* name :
       {"write_abstract_model", "build_abstract_model", "quit_abstraction", "_abs_qrx_benchmark",
        "_abs_hybrid_benchmark", "_abs_benchmark", "add_abstraction_preds", "config_abstraction"})
    if (!Cmd_CommandRemove(env, name)) return false;
  return true;
}
