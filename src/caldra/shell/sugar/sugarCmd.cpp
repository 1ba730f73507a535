// The commands of PSL checking through alternating Büchi automata: seven
// checks (BMC and SBMC of PSL properties through their automata, SBMC of LTL
// properties, the Miyano-Hayashi graph, and the same checks of ABW files)
// and nine printers (automata and modules of PSL formulas and ABW files,
// SONF modules). Every command closes the files it opens on every way out.
#include "caldra/shell/sugar/sugarCmd.h"

#include "caldra/shell/automata/automataCmd.h"
#include "caldra/shell/ebr/ebrCmd.h"

#include "caldra/core/sugar/abw.h"
#include "caldra/shell/sugar/bapslCmd.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "caldra/core/sugar/sugarTesselBmc.h"
#include "caldra/core/sugar/sugarTesselSonf.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/bmc/bmcCmdOptions.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <string>
#include <vector>

namespace {

// --- Usage texts ---

#define H_LINE "  -h \t\tPrints the command usage.\n"
// The shared usage lines are macros holding string literals. The compiler joins adjacent literals,
// so each usage text below is one constant put together from these pieces; a const char* variable
// could not be joined this way.
#define S_LINE "  -s \t\tDo not negate the formula thus looking for a SAT witness.\n"
#define K_LINE_L                                                                                   \
  "  -k max_length\tChecks the property using <max_length> value instead of using the\n"           \
  "\t\tvariable <bmc_length> value.\n"
#define K_LINE                                                                                     \
  "  -k max_length\tChecks the property using <max_length> value instead of using \n"              \
  "\t\tthe variable <bmc_length> value.\n"
#define L_LINE                                                                                     \
  "  -l loopback\tChecks the property using <loopback> value instead of using the\n"               \
  "\t\tvariable <bmc_loopback> value.\n"
#define N_LINE_PSL "  -n idx\tChecks the PSL property specified with <idx>.\n"
// T must be a string literal, since it is joined with its neighbours: N_LINE_INC("LTL") gives
// "Checks the LTL property specified with <idx>".
#define N_LINE_INC(T)                                                                              \
  "  -n idx\tChecks the " T " property specified with <idx>\n"                                     \
  "        \t(using incremental algorithms).\n"
#define ALL_LINE "\t\tIf no property is specified, checks all PSL properties.\n"
#define ALL_LINE_INC(T)                                                                            \
  "\t\tIf no property is specified, checks all " T " properties (using \n"                         \
  "\t\tincremental algorithms).\n"
#define NU_LINE "  -N \t\tDo no virtual unrolling.\n"
#define SI_LINE "  -S \t\tUse standard incremental SAT solver interface.\n"

// Both parameters have the same type, so the compiler does not notice swapped arguments: the help
// line comes first, the usage second.
Cmd_CommandTexts texts(const char* help, const char* usage) {
  return {help, usage};
}

// Each of these texts is used twice: the command prints it through usage, and the row in
// sugar_commands keeps its address. They therefore have to be objects that live as long as the
// program.
const Cmd_CommandTexts CHECK_PSL_BMC =
    texts("Command sugar_check_pslspec_bmc: checks PSL properties by BMC through their automata\n",
          "\nusage: sugar_check_pslspec_bmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l "
          "loopback]\n\t\t\t [-o <filename>]\n" H_LINE N_LINE_PSL S_LINE
          "  -p \"formula\"\tChecks the specified PSL property.\n" ALL_LINE K_LINE_L L_LINE
          "  -o filename\tGenerates dimacs output file too. <filename> may contain patterns.\n\n");
const Cmd_CommandTexts PSL_ZIGZAG =
    texts("Command sugar_pslspec_zigzag_inc_bmc: checks PSL properties by incremental SBMC through "
          "their automata\n",
          "\nusage: sugar_pslspec_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n" H_LINE S_LINE
              N_LINE_INC("PSL") ALL_LINE_INC("PSL") K_LINE NU_LINE SI_LINE);
const Cmd_CommandTexts LTL_ZIGZAG =
    texts("Command ltlspec_zigzag_inc_bmc: checks LTL properties by incremental SBMC\n",
          "\nusage: ltlspec_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n" H_LINE N_LINE_INC("LTL")
              ALL_LINE_INC("LTL") K_LINE NU_LINE SI_LINE);
const Cmd_CommandTexts MH_GRAPH =
    texts("Command sugar_mh_makegraph: lists the fair lassos of the Miyano-Hayashi graph of PSL "
          "properties\n",
          "\nusage: sugar_mh_makegraph [-h | -n idx]\n" H_LINE S_LINE N_LINE_INC("PSL")
              ALL_LINE_INC("PSL"));
const Cmd_CommandTexts ABW_MH_GRAPH = texts(
    "Command abw_mh_makegraph: searches the Miyano-Hayashi graph of an ABW for an accepting run\n",
    "\nusage: abw_mh_makegraph [-h | -n idx]\n" H_LINE S_LINE
    "  -o file reads abw from file \n" ALL_LINE_INC("PSL"));
const Cmd_CommandTexts ABW_ZIGZAG =
    texts("Command abw_zigzag_inc_bmc: checks an ABW by incremental SBMC\n",
          "\nusage: abw_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n" H_LINE S_LINE
          "  -o file\tcheck the abw in file \n" K_LINE NU_LINE SI_LINE);
const Cmd_CommandTexts ABW_CHECK = texts(
    "Command abw_check_bmc: checks an ABW by BMC\n",
    "\nusage: abw_check_bmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n\t\t\t "
    "[-o <filename>]\n" H_LINE N_LINE_PSL S_LINE ALL_LINE K_LINE_L L_LINE
    "  -o filename\t reads ABW from file.\n\n");
const Cmd_CommandTexts READ_ABW =
    texts("Command read_abw: reads and prints an ABW\n",
          "usage: read_abw [-h] -i <file>\n"
          "   -h \t\tPrints the command usage.\n"
          "   -i <file> \tReads the abw from the specified <file>.\n");
const Cmd_CommandTexts ABW_VIS_NBW =
    texts("Command abw_vis_get_nbw: prints the NBW of an ABW\n",
          "\nusage: abw_vis_get_nbw [-h | -n idx]\n" H_LINE "  -i file reads abw from file \n"
          "  -d generate deterministic automaton\n");
// Shared by abw_print_smv and abw_print_smv_new, so a change to the wording shows up in the usage
// of both.
#define SMV_LINES                                                                                  \
  "  -d file dumps symbolic problem to file \n"                                                    \
  "  -s file split TR_Rnonempty, irrelevant if -n is given\n"                                      \
  "  -n symbolic problem is the encoding of the nbw explicitely obtained from the nbw \n"
const Cmd_CommandTexts ABW_PRINT_SMV =
    texts("Command abw_print_smv: prints the module of an ABW\n",
          "\nusage: abw_print_smv -o file_in [-d file_out | -s | -n | -h]\n" H_LINE
          "  -o file reads abw from file \n" SMV_LINES);
const Cmd_CommandTexts ABW_PRINT_SMV_NEW =
    texts("Command abw_print_smv_new: prints the symbolic fair transition system of an ABW\n",
          "\nusage: abw_print_smv_new -o file_in -v vfile [-d file_out | -s | -n | -h]\n" H_LINE
          "  -o file reads abw from file \n"
          "  -v file reads abw labels. An SMV file containing only var declaration\n"
          "  -l LT file dumps symbolic problem to file \n" SMV_LINES);
// Shared by abw_psl_to_aut and abw_psl_to_waba, whose options are read by one function,
// pslToAutomaton.
#define AUT_LINES                                                                                  \
  "  -b generate non-deterministic automaton\n"                                                    \
  "  -d generate deterministic automaton; overrides -b\n"                                          \
  "  -p \"prop\" defines the PSL property as prop\n"                                               \
  "  -n i defines the PSL property as the i^th prop in the current model\n"
const Cmd_CommandTexts PSL_TO_AUT =
    texts("Command abw_psl_to_aut: prints the automaton of a PSL property\n",
          "\nusage: abw_psl_to_aut [-h | -n idx | -b | -d | -p \"prop\"]\n" H_LINE AUT_LINES);
const Cmd_CommandTexts PSL_TO_WABA =
    texts("Command abw_psl_to_waba: prints the WABA of a PSL property\n",
          "\nusage: abw_psl_to_waba [-h | -n idx | -b | -d | -p \"prop\"]\n" H_LINE AUT_LINES
          "  currently -b and -d are not supported.\n");
const Cmd_CommandTexts PSL_TO_SMV =
    texts("Command abw_psl_to_smv: prints the module of a PSL property's automaton\n",
          "\nusage: abw_psl_to_smv [-h | -n idx | -b | -s | -l | -o | -p \"prop\"]\n" H_LINE
          "  -b generate non-deterministic automaton\n"
          "  -p \"prop\" defines the PSL property as prop\n"
          "  -n i defines the PSL property as the i^th prop in the current model\n"
          "  -o file_name file to dump the problem\n"
          "  -l dumps LTL file problem\n"
          "  -s split TR_Rnonempty, irrelevant if -n is given\n");
const Cmd_CommandTexts SONF = texts(
    "Command psl_printSONFSMV: prints the SONF module of a PSL formula\n",
    "\nusage: psl_printSONFSMV [-h | -p \"formula\"] [-x] [-c] [-m] [-l] [-o <filename>]\n" H_LINE
    "  -x \t\tNegates the formula.\n"
    "  -c \t\tPrints a complete module.\n"
    "  -m \t\tUses pager.\n"
    "  -p \t\tSpecifies the formula.\n"
    "  -o \t\tSpecifies the output file.\n\n"
    "  -a \t\tDo not apply MH to PSL fairnesses.\n\n"
    "  -g \t\tUse graz library.\n\n"
    "  -l \t\tUse automata addon library.\n\n"
    "  -s \t\tDisable SONF (monolithic approach).\n\n");
const Cmd_CommandTexts SONF_DATE =
    texts("Command psl_printSONFSMV_date07: prints the SONF module of a PSL formula in the "
          "DATE'07 form\n",
          "\nusage: psl_printSONFSMV_date07 [-h | -p \"formula\"] [-x] [-c] [-m] [-l] [-o "
          "<filename>]\n" H_LINE "  -x \t\tNegates the formula.\n"
          "  -n # \t\tuses formula # in the property database.\n"
          "  -c \t\tPrints a complete module.\n"
          "  -m \t\tUses pager.\n"
          "  -p \t\tSpecifies the formula.\n"
          "  -o \t\tSpecifies the output file.\n"
          "  -l \t\tUses automata addon library.\n"
          "  -a \t\tDo not apply MH to PSL fairnesses.\n\n");

// --- Shared services ---

StreamMgr_ptr streams(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

// A file the command opened, closed on every way out.
class File {
public:
  // A new object holds no stream. Closing it or destroying it in that state does nothing, so a
  // command can declare its files before it knows whether they are needed.
  File() = default;
  // Two copies would own one stream and close it twice.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }
  // Call this, or openPipe, once per object: f_ is overwritten without closing an earlier stream,
  // and pipe_ is not reset. On failure f_ is null and the object stays empty.
  bool open(const char* name, const char* mode) {
    f_ = std::fopen(name, mode);
    return f_ != nullptr;
  }
  // popen starts a shell, so a command that does not exist still gives a stream in general; a null
  // result means that the pipe or the process could not be made. pipe_ records the kind of stream
  // for close.
  bool openPipe(const char* command) {
    f_ = popen(command, "w");
    pipe_ = f_ != nullptr;
    return f_ != nullptr;
  }
  void close() {
    // This makes a repeated close harmless: a command may close early, and the destructor then
    // finds nothing to do.
    if (f_ == nullptr) return;
    // A stream from popen has to end in pclose, which also waits for the child process. With a
    // pager the command therefore does not return before the user leaves it.
    if (pipe_)
      pclose(f_);
    else
      std::fclose(f_);
    f_ = nullptr;
  }
  FILE* get() const { return f_; }

private:
  FILE* f_ = nullptr;
  bool pipe_ = false;
};

// The output stream lent to a file for the guard's lifetime.
class OutputTo : public SugarOutputTo {
public:
  // Takes the stream manager from the environment and leaves the rest to the base class. The file
  // must stay open while the guard lives, so declare the File first.
  OutputTo(TesselEnv_ptr env, FILE* f) : SugarOutputTo(TesselEnv_streams(env), f) {}
};

// The result is handed through, so commands can write "return usage(env, t)" both for -h and for a
// missing argument.
int usage(TesselEnv_ptr env, const Cmd_CommandTexts& t) {
  return Cmd_CommandUsage(env, t);
}

bool flattened(TesselEnv_ptr env) {
  return cmp_struct_get_flatten_hrc(Compile_phases(env)) != 0;
}
bool bmcSetUp(TesselEnv_ptr env) {
  return cmp_struct_get_bmc_setup(Compile_phases(env)) != 0;
}
// Returns 1 for the commands that return it directly. In scan the call serves for its message
// alone, and the result there is SCAN_ERROR.
int notFlattened(TesselEnv_ptr env) {
  StreamMgr_print_error(
      streams(env),
      "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  return 1;
}
int noBmc(TesselEnv_ptr env) {
  StreamMgr_print_error(streams(env), "Bmc must be setup before. Use the \"bmc_setup\" command.\n");
  return 1;
}

// std::clock counts processor time, not elapsed time, so waiting does not show in the figure. The
// divisor is the tick rate that POSIX fixes for clock: 2500000 ticks give 2.5 seconds.
double seconds(std::clock_t from) {
  return static_cast<double>(std::clock() - from) / 1000000.0;
}

// Help is kept apart from an error because scan does not know the usage text; the caller prints
// it. After SCAN_ERROR the caller prints nothing more and returns 1.
enum Outcome { SCAN_OK, SCAN_HELP, SCAN_ERROR };

// What the scans of the checking commands read.
struct CheckFlags {
  // Null after a successful scan means that no property was named, and checkProperties then takes
  // all properties of its type.
  Prop_ptr prop = nullptr;
  // Bound and loopback. The callers load k, and for the BMC family l, from the environment's
  // options before the scan, so that -k and -l override those values.
  int k = 0;
  int l = 0;
  // On by default; -s clears it to look for a witness of the formula itself.
  bool negate = true;
  bool virtual_unrolling = true;
  bool standard_interface = false;
  // The meaning of the file depends on the command: sugar_check_pslspec_bmc writes its dimacs
  // output there, while the commands on an ABW read the automaton from it.
  std::string file;
  bool has_file = false;
};

// The scan of both families: bmc (with -l) or incremental (with -N, -S).
Outcome scan(TesselEnv_ptr env, int argc, char** argv, Prop_Type type, bool want_prop,
             bool want_file, bool bmc, CheckFlags& f) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // The accepted letters follow from the three switches. A BMC check of properties gets
  // "hsn:p:k:l:o:", an incremental one "hsn:p:NSk:", a BMC check of an ABW "hsk:l:o:" and an
  // incremental one "hsNSk:o:". Letters outside the string end in the default case.
  std::string letters = "hs";
  if (want_prop) letters += "n:p:";
  letters += bmc ? "k:l:o:" : "NSk:";
  // The BMC letters already contain o, so it is added just for the incremental family.
  if (!bmc && want_file) letters += "o:";
  std::string formula;
  bool has_formula = false, k_given = false;
  std::string loop;
  bool l_given = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, letters.c_str())) != -1) {
    switch (c) {
    case 'h':
      return SCAN_HELP;
    case 'k':
      // A separate flag is needed, because f.k already holds the default and cannot tell whether
      // -k was given.
      if (k_given) {
        StreamMgr_print_error(streams(env), "Option -k cannot be specified more than once.\n");
        return SCAN_ERROR;
      }
      // Text that is no integer and negative numbers are refused; 0 is a valid bound.
      if (util_str2int(st.optarg, &f.k) != 0 || f.k < 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return SCAN_ERROR;
      }
      k_given = true;
      break;
    case 'l':
      if (l_given) {
        StreamMgr_print_error(streams(env), "Option -l cannot be specified more than once.\n");
        return SCAN_ERROR;
      }
      // The text is kept and converted after the loop, because the loopback may be relative to the
      // bound and -k may still follow. With "-l 3 -k 20" the value is checked against 20 and not
      // against the default.
      loop = st.optarg;
      l_given = true;
      break;
    case 'n': {
      // A non-null f.prop comes from an earlier -n and has_formula from an earlier -p, so any
      // second choice of a property is refused.
      if (has_formula || f.prop != nullptr) {
        ErrorMgr_error_property_already_specified(errors);
        return SCAN_ERROR;
      }
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return SCAN_ERROR;
      f.prop = PropDbAccessor_get_prop_at_index(dba, index);
      // An index may name a property of any type, and the engines expect the type of their
      // command.
      if (Prop_check_type(f.prop, type) != 0) return SCAN_ERROR;
      break;
    }
    case 'p':
      if (has_formula || f.prop != nullptr) {
        ErrorMgr_error_property_already_specified(errors);
        return SCAN_ERROR;
      }
      // Parsing waits until the whole command line has been read, so a later wrong option leaves
      // the property database unchanged.
      formula = st.optarg;
      has_formula = true;
      break;
    case 'o':
      f.file = st.optarg;
      f.has_file = true;
      break;
    case 's':
      f.negate = false;
      break;
    case 'N':
      f.virtual_unrolling = false;
      break;
    case 'S':
      f.standard_interface = true;
      break;
    default:
      return SCAN_ERROR;
    }
  }
  // optind is the index of the first word that the option scan did not take; anything left there
  // is no option of these commands.
  if (st.optind < argc) {
    StreamMgr_print_error(streams(env), "You specified one or more invalid options.\n\n");
    return SCAN_ERROR;
  }
  // Now f.k is final, so the loopback can be resolved against it. Without -l the value loaded by
  // the caller stays in f.l.
  if (l_given && Bmc_Cmd_compute_rel_loop(env, &f.l, loop.c_str(), f.k) != BMC_CMD_SUCCESS)
    return SCAN_ERROR;
  if (has_formula) {
    // These tests come before the parse, so a refusal adds no property. They apply to each command
    // that takes -p, including sugar_mh_makegraph, which passes needs_bmc as false and otherwise
    // runs without the BMC setup.
    if (!flattened(env)) {
      notFlattened(env);
      return SCAN_ERROR;
    }
    if (!bmcSetUp(env)) {
      noBmc(env);
      return SCAN_ERROR;
    }
    const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env),
                                                        formula.c_str(), type, Nil);
    if (index == -1) return SCAN_ERROR;
    // A formula given by -p ends up in the same field as a property given by -n, so the callers
    // need not tell them apart.
    f.prop = PropDbAccessor_get_prop_at_index(dba, index);
  }
  return SCAN_OK;
}

// The course of the commands that check properties: scan, phase checks,
// then the engine on the chosen property or on every one of the type.
// Without `all_results`, the first non-zero result ends the command with 1.
int checkProperties(TesselEnv_ptr env, int argc, char** argv, const Cmd_CommandTexts& t,
                    Prop_Type type, bool bmc, bool needs_bmc, bool all_results,
                    const std::function<int(Prop_ptr, const CheckFlags&)>& engine) {
  CheckFlags f;
  OptsHandler_ptr opts = TesselEnv_options(env);
  // The defaults must be loaded before the scan, which overwrites them when -k or -l is given and
  // uses f.k to resolve the loopback.
  f.k = get_bmc_pb_length(opts);
  if (bmc) f.l = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  switch (scan(env, argc, argv, type, true, false, bmc, f)) {
  case SCAN_HELP:
    return usage(env, t);
  case SCAN_ERROR:
    return 1;
  case SCAN_OK:
    break;
  }
  // The model is checked after the scan, so that -h and wrong options are answered before any
  // model has been read.
  if (!flattened(env)) return notFlattened(env);
  if (needs_bmc && !bmcSetUp(env)) return noBmc(env);
  std::vector<Prop_ptr> props;
  // If the database has no property of this type, the list is empty, the loop below does not run
  // and the result is 0.
  if (f.prop != nullptr)
    props.push_back(f.prop);
  else
    props = PropDbAccessor_get_props_of_type(TesselEnv_prop_db(env), type);
  int last = 0;
  for (Prop_ptr p : props) {
    last = engine(p, f);
    // For results 0, 1, 0 the loop stops at the second property and the command gives 1. With
    // all_results set, all three are run and the value returned is that of the last.
    if (!all_results && last != 0) return 1;
  }
  return last;
}

// The course of the commands on an ABW file.
int checkAbw(TesselEnv_ptr env, int argc, char** argv, const Cmd_CommandTexts& t, bool bmc,
             bool needs_bmc, const std::function<int(FILE*, const CheckFlags&)>& engine) {
  CheckFlags f;
  OptsHandler_ptr opts = TesselEnv_options(env);
  f.k = get_bmc_pb_length(opts);
  if (bmc) f.l = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  // No property options are allowed here, so the type is never looked at in the scan; Prop_Psl
  // just fills the parameter.
  switch (scan(env, argc, argv, Prop_Psl, false, true, bmc, f)) {
  case SCAN_HELP:
    return usage(env, t);
  case SCAN_ERROR:
    return 1;
  case SCAN_OK:
    break;
  }
  if (!flattened(env)) return notFlattened(env);
  if (needs_bmc && !bmcSetUp(env)) return noBmc(env);
  // In this family -o names the input and is required, although the scan treats it as optional.
  if (!f.has_file) return usage(env, t);
  // The stream belongs to this function: the engine borrows it, and it is closed on return, after
  // the engine is done.
  File in;
  if (!in.open(f.file.c_str(), "r")) {
    StreamMgr_print_error(streams(env), "Unable to open file %s\n", f.file.c_str());
    return 1;
  }
  // Any non-zero result of the engine becomes 1.
  return engine(in.get(), f) != 0 ? 1 : 0;
}

// --- The checking commands ---

int Bmc_CommandCheckPSLSpecBmc(TesselEnv_ptr env, int argc, char** argv) {
  // The three flags mean: the BMC options with -l, the BMC setup required, and a stop at the first
  // property whose engine result is not 0.
  return checkProperties(env, argc, argv, CHECK_PSL_BMC, Prop_Psl, true, true, false,
                         [&](Prop_ptr p, const CheckFlags& f) {
                           // The dump switch and the file name go together: without -o the engine
                           // gets 0 and a null name, with -o it gets 1 and the name.
                           return Sugar_BmcGenSolvePsl(env, p, f.k, f.l, 1, 1, f.has_file ? 1 : 0,
                                                       f.negate ? 1 : 0,
                                                       f.has_file ? f.file.c_str() : nullptr);
                         });
}

int CommandPslZigzagIncBmc(TesselEnv_ptr env, int argc, char** argv) {
  return checkProperties(env, argc, argv, PSL_ZIGZAG, Prop_Psl, false, true, false,
                         [&](Prop_ptr p, const CheckFlags& f) {
                           // The flags are turned into 0 or 1 explicitly, since this engine takes
                           // them as numbers next to other numbers; the order of the arguments is
                           // what tells them apart.
                           return Sugar_BmcGenSolvePslSBMC(env, p, f.k, f.virtual_unrolling ? 1 : 0,
                                                           0, f.standard_interface ? 1 : 0,
                                                           f.negate ? 1 : 0);
                         });
}

int CommandLtlZigzagIncBmc(TesselEnv_ptr env, int argc, char** argv) {
  // Taken before the scan, so the time reported covers reading the options and the checks of all
  // chosen properties together.
  const std::clock_t start = std::clock();
  const int r = checkProperties(env, argc, argv, LTL_ZIGZAG, Prop_Ltl, false, true, false,
                                [&](Prop_ptr p, const CheckFlags& f) {
                                  return Sbmc_zigzag_incr(env, p, f.k, f.virtual_unrolling, false);
                                });
  if (r == 0) StreamMgr_print_output(streams(env), "\nDEBUG: tottime: %.4f\n", seconds(start));
  return r;
}

int CommandMhMakegraph(TesselEnv_ptr env, int argc, char** argv) {
  return checkProperties(
      env, argc, argv, MH_GRAPH, Prop_Psl, false, false, true,
      [&](Prop_ptr p, const CheckFlags& f) {
        // the graph's nodes are BDDs of the encoding
        if (TesselEnv_bdd_enc(env) == nullptr) {
          // The test sits in the engine, hence after the scan and the test for flattening, and
          // runs for each property. This command goes on after a failure, so with three properties
          // and no encoding the message appears three times.
          StreamMgr_print_error(
              streams(env),
              "The variables must be built before. Use the \"encode_variables\" command.\n");
          return 1;
        }
        return Sugar_PslExpSymb(env, p, f.k, f.negate);
      });
}

int CommandAbwMhMakegraph(TesselEnv_ptr env, int argc, char** argv) {
  return checkAbw(env, argc, argv, ABW_MH_GRAPH, false, false, [&](FILE* in, const CheckFlags& f) {
    ABW_PslExpSymb(env, in);
    (void)f;
    // The result is 0 whatever the search finds; a failure can come just from the steps of
    // checkAbw before this call.
    return 0;
  });
}

int CommandAbwZigzagIncBmc(TesselEnv_ptr env, int argc, char** argv) {
  // Incremental, so there is no -l, but the BMC setup is still required.
  return checkAbw(env, argc, argv, ABW_ZIGZAG, false, true, [&](FILE* in, const CheckFlags& f) {
    return ABW_BmcGenSolveSBMC(env, in, f.k, f.virtual_unrolling ? 1 : 0, 1);
  });
}

int CommandAbwCheckBmc(TesselEnv_ptr env, int argc, char** argv) {
  return checkAbw(env, argc, argv, ABW_CHECK, true, true, [&](FILE* in, const CheckFlags& f) {
    // The engine gets both the open stream and its name. f.file is set at this point, because
    // checkAbw does not call the engine without -o.
    return ABW_BmcGenSolvePsl(env, in, f.k, f.l, 1, 1, 0, f.file.c_str());
  });
}

// --- The printing commands ---

// The words after the options, refused.
bool strayWords(TesselEnv_ptr env, const Utils_getopt_state& st, int argc) {
  // optind equals argc when the options used up all words. The message is printed here, so callers
  // just return 1.
  if (st.optind >= argc) return false;
  StreamMgr_print_error(streams(env), "You specified one or more invalid options.\n\n");
  return true;
}

int Sugar_CommandReadAbw(TesselEnv_ptr env, int argc, char** argv) {
  std::string name;
  bool given = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hi:")) != -1) {
    // Besides -i the scan can yield -h or an unknown letter, and both lead to the usage.
    if (c != 'i') return usage(env, READ_ABW);
    name = st.optarg;
    given = true;
  }
  // Stray words lead to the usage here, whereas the other printers report them through strayWords.
  if (!given || st.optind < argc) return usage(env, READ_ABW);
  File in;
  if (!in.open(name.c_str(), "r")) {
    StreamMgr_print_error(streams(env), "Unable to open file %s\n", name.c_str());
    return 1;
  }
  // The automaton belongs to this function from here on and has to be freed after printing. No
  // return lies between the two calls.
  SugarAutomaton_ptr a = ABW_ReadFromFile(env, in.get());
  Sugar_AutomatonPrint(a, streams(env), 10);
  Sugar_AutomatonFree(a);
  return 0;
}

int Sugar_CommandAbwVisGetNbw(TesselEnv_ptr env, int argc, char** argv) {
  std::string name;
  bool given = false, det = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hdi:")) != -1) {
    if (c == 'h') return usage(env, ABW_VIS_NBW);
    if (c == 'd')
      det = true;
    else if (c == 'i') {
      name = st.optarg;
      given = true;
    } else
      return 1;
  }
  // Stray words are reported before a missing -i, so a file name typed without its option gives
  // the message about invalid options and not the usage.
  if (strayWords(env, st, argc)) return 1;
  if (!given) return usage(env, ABW_VIS_NBW);
  File in;
  if (!in.open(name.c_str(), "r")) {
    StreamMgr_print_error(streams(env), "Unable to open file %s\n", name.c_str());
    return 1;
  }
  // The automaton is not held here: the call gets the open stream and does reading and printing
  // itself. in closes the stream afterwards.
  ABW_GetVISNBW(env, in.get(), det ? 1 : 0);
  return 0;
}

// An automaton freed when the guard ends.
struct AutomatonGuard {
  // Set at the declaration by the printers, or reset to null once the automaton has been freed by
  // hand. Do not copy the guard, since both copies would free the same automaton.
  SugarAutomaton_ptr a = nullptr;
  // Runs for a null pointer too, which is the state after an early release.
  ~AutomatonGuard() { Sugar_AutomatonFree(a); }
};

// The expansion of a, a refusal past its bound reported as the command's error.
static SugarAutomaton_ptr expanded(TesselEnv_ptr env, SugarAutomaton_ptr a) {
  // The expansion from alternating to non-deterministic form can grow very large; a refusal
  // arrives as an exception and is turned into the shell's own error here, so the printers need no
  // handler.
  try {
    return Sugar_AutomatonExpand(a);
  } catch (const SugarExpansionRefused& refusal) {
    // No return follows, so the function relies on this call not coming back.
    Sugar_TesselReportRefusedExpansion(env, refusal);
  }
}

int Sugar_CommandAbwPrintSmv(TesselEnv_ptr env, int argc, char** argv) {
  std::string in_name, out_name;
  bool has_in = false, has_out = false, split = false, nbw = false, ltl = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // Mind the letters: -o names the input automaton and -d the output file.
  while ((c = Utils_getopt(&st, argc, argv, "hsnlo:d:")) != -1) {
    switch (c) {
    case 'h':
      return usage(env, ABW_PRINT_SMV);
    case 's':
      split = true;
      break;
    case 'n':
      nbw = true;
      break;
    case 'l':
      ltl = true;
      break;
    case 'o':
      in_name = st.optarg;
      has_in = true;
      break;
    case 'd':
      out_name = st.optarg;
      has_out = true;
      break;
    default:
      return 1;
    }
  }
  if (strayWords(env, st, argc)) return 1;
  // Started after the options have been read, so the time covers opening the files, reading the
  // automaton and writing the module.
  const std::clock_t start = std::clock();
  if (!has_in) return usage(env, ABW_PRINT_SMV);
  File in, out;
  if (!in.open(in_name.c_str(), "r")) {
    StreamMgr_print_error(streams(env), "Unable to open file %s\n", in_name.c_str());
    return 1;
  }
  // Mode "w" empties an existing file. The input is opened first, so a wrong input name does not
  // cost the user an earlier result.
  if (has_out && !out.open(out_name.c_str(), "w")) {
    StreamMgr_print_error(streams(env), "Unable to open file %s\n", out_name.c_str());
    return 1;
  }
  // dest is borrowed in both cases: out closes its own file, and the shell's output stream must
  // not be closed here.
  FILE* dest = has_out ? out.get() : StreamMgr_get_output_stream(streams(env));
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  SymbTable_ptr symbols = TesselEnv_symb_table(env);
  AutomatonGuard abw{ABW_ReadFromFile(env, in.get())};
  // This heading goes to the error stream, apart from the module written to dest.
  StreamMgr_print_error(streams(env), "The ABW:\n");
  Sugar_AutomatonPrint(abw.a, streams(env), 5);
  // With -n the ABW is first expanded into n and the module is made from n with the Büchi printer;
  // otherwise the module comes straight from the ABW. Both automata have guards of their own, so
  // each is freed once.
  if (nbw) {
    AutomatonGuard n{expanded(env, abw.a)};
    Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMV(symbols, n.a, split ? 1 : 0);
    StreamMgr_print_error(streams(env), "The NBW:\n");
    Sugar_AutomatonPrint(n.a, streams(env), 5);
    Sugar_Automaton_SMVPrintModuleBuchi(dest, printer, smv, ltl ? 1 : 0);
    // The SMV form has no guard and must be freed by hand in each branch. A return added between
    // its creation and this line would have to free it too.
    Sugar_Automaton_SMVFree(env, smv);
  } else {
    Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMV(symbols, abw.a, split ? 1 : 0);
    Sugar_Automaton_SMVPrintModule(dest, printer, smv, ltl ? 1 : 0, 0);
    Sugar_Automaton_SMVFree(env, smv);
  }
  // Closing now flushes the file, so the time below includes the writing. Without -d this does
  // nothing, and the destructor later finds the object empty.
  out.close();
  StreamMgr_print_output(streams(env), "\nDEBUG: automatontime: %.4f\n", seconds(start));
  return 0;
}

int Sugar_CommandAbwPrintSmvNew(TesselEnv_ptr env, int argc, char** argv) {
  std::string in_name, out_name, labels_name;
  bool has_in = false, has_out = false, has_labels = false, ltl = false;
  // The values used when -m and -z are not given.
  int mode = 3, z = 1;
  const std::clock_t start = std::clock();
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hsnlo:d:v:m:z:")) != -1) {
    switch (c) {
    case 'h':
      return usage(env, ABW_PRINT_SMV_NEW);
    case 's':
    case 'n':
      // The letters stay accepted and just give a warning; c is the letter itself, so one line
      // serves both.
      StreamMgr_print_error(streams(env), "Warning: option -%c is ignored\n", c);
      break;
    case 'l':
      ltl = true;
      break;
    case 'o':
      in_name = st.optarg;
      has_in = true;
      break;
    case 'd':
      out_name = st.optarg;
      has_out = true;
      break;
    case 'v':
      labels_name = st.optarg;
      has_labels = true;
      break;
    case 'm':
    // Both options read an integer and share this code. For -m it has to lie between 1 and 5, for
    // -z any integer will do: "-m 5" sets mode to 5, while "-m 6" is reported and not stored.
    case 'z': {
      int v = 0;
      if (util_str2int(st.optarg, &v) != 0 || (c == 'm' && (v < 1 || v > 5)))
        ErrorMgr_error_invalid_number(TesselEnv_errors(env), st.optarg);
      else
        (c == 'm' ? mode : z) = v;
      break;
    }
    default:
      return 1;
    }
  }
  if (strayWords(env, st, argc)) return 1;
  // The labels file is as necessary as the automaton, since its declarations are copied in front
  // of the module.
  if (!has_in || !has_labels) return usage(env, ABW_PRINT_SMV_NEW);
  File in, out, labels;
  // The three files as rows of object, name and mode, opened by one loop in this order. The rows
  // hold pointers to the local variables and own nothing.
  const std::pair<File*, std::pair<const std::string*, const char*>> opens[] = {
      {&in, {&in_name, "r"}}, {&out, {&out_name, "w"}}, {&labels, {&labels_name, "r"}}};
  for (const auto& [file, what] : opens) {
    // Without -d there is no output name, so that row is skipped and out stays empty.
    if (file == &out && !has_out) continue;
    if (!file->open(what.first->c_str(), what.second)) {
      StreamMgr_print_error(streams(env), "Unable to open file %s\n", what.first->c_str());
      return 1;
    }
  }
  FILE* dest = has_out ? out.get() : StreamMgr_get_output_stream(streams(env));
  AutomatonGuard abw{ABW_ReadFromFile(env, in.get())};
  StreamMgr_print_error(streams(env), "The ABW:\n");
  Sugar_AutomatonPrint(abw.a, streams(env), 5);
  char buf[4096];
  std::size_t n;
  // Copies the labels file unchanged, ahead of the generated text, so the variables are declared
  // at the top of the result. A file of 10000 bytes goes in blocks of 4096, 4096 and 1808 bytes;
  // the next read gives 0 and ends the loop.
  while ((n = std::fread(buf, 1, sizeof buf, labels.get())) > 0)
    std::fwrite(buf, 1, n, dest);
  std::fprintf(dest, "\n\n");
  CreateSFTSSMVFile(abw.a, 100, mode, z, ltl ? 1 : 0, 0, dest);
  // Closed before the time is taken, so that flushing the output is counted.
  out.close();
  labels.close();
  StreamMgr_print_output(streams(env), "\nDEBUG: automatontime: %.4f\n", seconds(start));
  return 0;
}

// The formula a command names: the -p text, or the expression of the
// property at the -n index, without its context; Nil when the text does not
// parse.
node_ptr selected_formula(TesselEnv_ptr env, bool from_text, const std::string& text, int index) {
  // index is read just when from_text is false, so a caller with a -p text may leave it at -1.
  node_ptr f = from_text
                   ? psl_get_formula_from_string(env, text.c_str())
                   : Prop_get_expr(PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), index));
  // A CONTEXT node pairs a context with the formula, and cdr takes the formula. One such node at
  // the top is removed; deeper ones stay.
  if (f != Nil && node_get_type(f) == CONTEXT) f = cdr(f);
  return f;
}

// Common body of abw_psl_to_aut and abw_psl_to_waba: waba selects the final call, and t the usage
// text. Both accept the same letters, including -o for an output file.
int pslToAutomaton(TesselEnv_ptr env, int argc, char** argv, const Cmd_CommandTexts& t, bool waba) {
  bool det = false, nondet = false, has_n = false, has_p = false, has_out = false;
  std::string out_name, text;
  int index = -1;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hdbn:p:o:")) != -1) {
    switch (c) {
    case 'h':
      return usage(env, t);
    case 'd':
      det = true;
      break;
    case 'b':
      nondet = true;
      break;
    case 'n':
      // -n and -p are alternatives, and each may be given once, so selected_formula has a single
      // source to choose.
      if (has_n || has_p) return usage(env, t);
      index = PropShell_get_prop_index_from_string(TesselEnv_prop_db(env), st.optarg);
      if (index == -1) return 1;
      has_n = true;
      break;
    case 'p':
      if (has_n || has_p) return usage(env, t);
      text = st.optarg;
      has_p = true;
      break;
    case 'o':
      out_name = st.optarg;
      has_out = true;
      break;
    default:
      return 1;
    }
  }
  if (strayWords(env, st, argc)) return 1;
  File out;
  if (has_out && !out.open(out_name.c_str(), "w")) {
    StreamMgr_print_error(streams(env), "Unable to open file %s\n", out_name.c_str());
    return 1;
  }
  if (!has_n && !has_p) return 1;
  node_ptr f = selected_formula(env, has_p, text, index);
  // Nil comes from a text that did not parse or from a property without an expression; the command
  // ends before anything is generated.
  if (f == Nil) return 1;
  FILE* dest = has_out ? out.get() : StreamMgr_get_output_stream(streams(env));
  // -b and -d are passed on independently; which one wins when both are given is left to the
  // called function.
  if (waba)
    PSLToWABA(env, dest, f, nondet ? 1 : 0, det ? 1 : 0);
  else
    PSLToAut(env, dest, f, nondet ? 1 : 0, det ? 1 : 0);
  return 0;
}

int Sugar_CommandPslToAut(TesselEnv_ptr env, int argc, char** argv) {
  return pslToAutomaton(env, argc, argv, PSL_TO_AUT, false);
}
int Sugar_CommandPslToWaba(TesselEnv_ptr env, int argc, char** argv) {
  return pslToAutomaton(env, argc, argv, PSL_TO_WABA, true);
}

int Sugar_CommandPslToSmv(TesselEnv_ptr env, int argc, char** argv) {
  bool complete = false, nbw = false, ltl = false, has_n = false, has_p = false, has_out = false;
  std::string out_name, text;
  int index = -1;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hcblsn:p:o:")) != -1) {
    switch (c) {
    case 'h':
      return usage(env, PSL_TO_SMV);
    case 'c':
      complete = true;
      break;
    case 'b':
      nbw = true;
      break;
    case 'l':
      ltl = true;
      break;
    // Accepted without effect: both calls of Sugar_AutomatonGetSMV below pass 1, so there is no
    // choice left to make.
    case 's':
      break;
    case 'n':
      if (has_n || has_p) return usage(env, PSL_TO_SMV);
      index = PropShell_get_prop_index_from_string(TesselEnv_prop_db(env), st.optarg);
      if (index == -1) return 1;
      has_n = true;
      break;
    case 'p':
      if (has_n || has_p) return usage(env, PSL_TO_SMV);
      text = st.optarg;
      has_p = true;
      break;
    case 'o':
      out_name = st.optarg;
      has_out = true;
      StreamMgr_print_output(streams(env), "Output to file: %s\n", st.optarg);
      break;
    default:
      return 1;
    }
  }
  if (strayWords(env, st, argc)) return 1;
  File out;
  // Mode "a" keeps what the file holds, so several calls with the same name collect their modules
  // in one file.
  if (has_out && !out.open(out_name.c_str(), "a")) {
    StreamMgr_print_error(streams(env), "Unable to open file %s\n", out_name.c_str());
    return 1;
  }
  if (!has_n && !has_p) return 1;
  node_ptr f = selected_formula(env, has_p, text, index);
  if (f == Nil) return 1;
  // This must come before the automaton is generated, so that the generator gets a formula without
  // forall replicators. From here on f is the rewritten formula.
  f = PslNode_remove_forall_replicators(env, f);
  FILE* dest = has_out ? out.get() : StreamMgr_get_output_stream(streams(env));
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  SymbTable_ptr symbols = TesselEnv_symb_table(env);
  AutomatonGuard abw{Sugar_TesselAutomatonGenerate(env, f)};
  if (nbw) {
    // Expanded while the ABW is still alive, since it is the source. n has a guard of its own and
    // lives to the end of this branch.
    AutomatonGuard n{expanded(env, abw.a)};
    // The ABW is no longer needed once n exists, so it is released before the module is built and
    // the two need not stay in memory together.
    Sugar_AutomatonFree(abw.a);
    // Without this the guard would free the same automaton a second time at the end of the
    // function.
    abw.a = nullptr;
    Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMV(symbols, n.a, 1);
    Sugar_Automaton_SMVPrintModuleBuchi(dest, printer, smv, ltl ? 1 : 0);
    Sugar_Automaton_SMVFree(env, smv);
  } else {
    Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMV(symbols, abw.a, 1);
    // complete is used by this printer alone; in the branch for -b the option -c changes nothing.
    Sugar_Automaton_SMVPrintModule(dest, printer, smv, ltl ? 1 : 0, complete ? 1 : 0);
    Sugar_Automaton_SMVFree(env, smv);
  }
  return 0;
}

// Common body of the two SONF printers. date selects the usage text, the name shown in messages,
// the option letters and the functions that print.
int printSonf(TesselEnv_ptr env, int argc, char** argv, bool date) {
  const Cmd_CommandTexts& t = date ? SONF_DATE : SONF;
  const char* who = date ? "PSL_CommandPrintSONFSMV_date07" : "PSL_CommandPrintSONFSMV_fmcad";
  // The options -a and -s switch something off, so mh and sonf start as true; the other flags
  // start as false and are switched on.
  bool negate = false, complete = false, mh = true, graz = false, addon = false, sonf = true;
  bool pager = false, has_out = false, has_n = false, has_p = false;
  std::string out_name, text;
  node_ptr formula = Nil;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // The two strings differ in the letter s alone. In the DATE'07 form -s is therefore an unknown
  // option and ends the command with 1.
  while ((c = Utils_getopt(&st, argc, argv, date ? "hamxcgln:p:o:" : "hamxcglsn:p:o:")) != -1) {
    switch (c) {
    case 'h':
      return usage(env, t);
    case 'a':
      mh = false;
      break;
    case 'm':
      // The pager and an output file exclude each other in both orders: -m tests for an earlier
      // -o, and -o for an earlier -m. As a result out is opened at most once below.
      if (has_out) return usage(env, t);
      pager = true;
      break;
    case 'o':
      if (pager) return usage(env, t);
      out_name = st.optarg;
      has_out = true;
      StreamMgr_print_output(streams(env), "Output to file: %s\n", st.optarg);
      break;
    case 'x':
      negate = true;
      break;
    case 'c':
      complete = true;
      break;
    case 'g':
      graz = true;
      break;
    case 'l':
      addon = true;
      break;
    case 's':
      sonf = false;
      break;
    case 'n': {
      if (has_p || has_n) return usage(env, t);
      PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      // The expression is used as stored; unlike in selected_formula, a CONTEXT node at the top is
      // not removed here.
      formula = Prop_get_expr(PropDbAccessor_get_prop_at_index(dba, index));
      if (formula == Nil) return 1;
      has_n = true;
      break;
    }
    case 'p':
      if (has_p) return usage(env, t);
      // Parsed during the scan and not after it, so the error message can quote the option's own
      // text.
      formula = psl_get_formula_from_string(env, st.optarg);
      if (formula == Nil) {
        StreamMgr_print_error(streams(env), "%s: error in parsing formula: %s\n", who, st.optarg);
        return 1;
      }
      has_p = true;
      break;
    default:
      return 1;
    }
  }
  if (strayWords(env, st, argc)) return 1;
  File out;
  if (pager) {
    // The user's pager comes from the environment; "more" is used when the variable is not set. A
    // variable set to an empty string counts as set.
    const char* p = std::getenv("PAGER");
    if (!out.openPipe(p != nullptr ? p : "more")) {
      StreamMgr_print_error(streams(env), "Unable to open pipe with \"%s\".\n",
                            p != nullptr ? p : "more");
      return 1;
    }
  }
  // Appends, as abw_psl_to_smv does, so repeated calls add to the file.
  if (has_out && !out.open(out_name.c_str(), "a")) {
    StreamMgr_print_error(streams(env), "Unable to open file \"%s\".\n", out_name.c_str());
    return 1;
  }
  // Both -n and -p return at once on a Nil formula, so Nil at this point means that neither was
  // given.
  if (formula == Nil) {
    StreamMgr_print_error(streams(env), "%s: no formula specified\n", who);
    return 1;
  }
  // The simple formulas' records are made over the Boolean encoding.
  if (TesselEnv_bool_enc(env) == nullptr) {
    StreamMgr_print_error(streams(env),
                          "The variables must be built before. Use the \"encode_variables\" "
                          "command.\n");
    return 1;
  }
  int r = 0;
  {
    // The block ends the redirection before the function returns. out was declared earlier and is
    // destroyed later, so the file is still open when the guard goes. Without -m and -o, out.get()
    // is null.
    OutputTo redirect(env, out.get());
    if (date)
      r = addon ? psl_print_SONF_DATE_automata_addon(TesselEnv_bool_enc(env), formula, negate,
                                                     complete, mh, graz)
                : psl_print_SONF_DATE(TesselEnv_bool_enc(env), formula, negate, complete, mh, graz);
    else
      r = addon ? psl_print_SONF_automata_addon(env, formula, negate, complete, mh, graz, sonf, 0)
                : psl_print_SONF(env, formula, negate, complete, mh, graz, sonf, 0);
  }
  // The printers' non-zero results are all reduced to 1.
  return r != 0 ? 1 : 0;
}

int PSL_CommandPrintSONFSMV_fmcad(TesselEnv_ptr env, int argc, char** argv) {
  return printSonf(env, argc, argv, false);
}
int PSL_CommandPrintSONFSMV_date07(TesselEnv_ptr env, int argc, char** argv) {
  return printSonf(env, argc, argv, true);
}

// The package's commands in their registration order, none re-entrant.
const Cmd_CommandRow sugar_commands[] = {
    {"sugar_check_pslspec_bmc", Bmc_CommandCheckPSLSpecBmc, &CHECK_PSL_BMC, false},
    {"sugar_pslspec_zigzag_inc_bmc", CommandPslZigzagIncBmc, &PSL_ZIGZAG, false},
    {"ltlspec_zigzag_inc_bmc", CommandLtlZigzagIncBmc, &LTL_ZIGZAG, false},
    {"sugar_mh_makegraph", CommandMhMakegraph, &MH_GRAPH, false},
    {"read_abw", Sugar_CommandReadAbw, &READ_ABW, false},
    {"abw_mh_makegraph", CommandAbwMhMakegraph, &ABW_MH_GRAPH, false},
    {"abw_vis_get_nbw", Sugar_CommandAbwVisGetNbw, &ABW_VIS_NBW, false},
    {"abw_zigzag_inc_bmc", CommandAbwZigzagIncBmc, &ABW_ZIGZAG, false},
    {"abw_check_bmc", CommandAbwCheckBmc, &ABW_CHECK, false},
    {"abw_print_smv", Sugar_CommandAbwPrintSmv, &ABW_PRINT_SMV, false},
    {"abw_psl_to_aut", Sugar_CommandPslToAut, &PSL_TO_AUT, false},
    {"abw_psl_to_waba", Sugar_CommandPslToWaba, &PSL_TO_WABA, false},
    {"abw_print_smv_new", Sugar_CommandAbwPrintSmvNew, &ABW_PRINT_SMV_NEW, false},
    {"psl_printSONFSMV", PSL_CommandPrintSONFSMV_fmcad, &SONF, false},
    {"abw_psl_to_smv", Sugar_CommandPslToSmv, &PSL_TO_SMV, false},
    {"psl_printSONFSMV_date07", PSL_CommandPrintSONFSMV_date07, &SONF_DATE, false},
};

} // namespace

// Adds this package's own table first, then lets the three related packages register theirs. A
// package added here needs its counterpart in SugarTessel_quit_cmd.
void SugarTessel_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, sugar_commands);
  Automata_init_cmd(env);
  Ebr_init_cmd(env);
  // This registration is guarded by an environment flag, so repeating it adds check_pslspec_ba
  // once.
  BaPsl_Cmd_init(env);
}

// Calls the quit functions of the three packages started by SugarTessel_init_cmd, in the same
// order and with the same environment, since their registration belongs to that environment.
void SugarTessel_quit_cmd(TesselEnv_ptr env) {
  Automata_quit_cmd(env);
  Ebr_quit_cmd(env);
  BaPsl_Cmd_quit(env);
}
