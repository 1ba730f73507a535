// qrx_check_invar_bmc, qrx_check_fp_bmc, qrx_check_ltlspec_bmc and
// qrx_check_sere_bmc: one option parser assembles its letters from the
// places a command gives, validates the property, the bound, the loopback
// and the dump settings; each command then runs its SMT BMC engine on the
// chosen property or on every property of its type.
#include "caldra/shell/bmc/qrxBmcCmd.h"

#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/bmc/QrxBmcLtl.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/quorix.h"
#include "caldra/shell/bmc/qrxFairCmd.h"
#include "caldra/shell/bmc/qrxSbmcCmd.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Help text for -h of qrx_check_invar_bmc. Nothing ties these usage texts to the option strings
// the parser assembles, so a letter added to or removed from a command's slots has to be changed
// here by hand.
constexpr const char* INVAR_USAGE =
    "\n"
    "usage: qrx_check_invar_bmc [-h] [ -n idx | -p \"formula\" | -P \"name\"] [-d \"quorix\" | "
    "\"smtlib\"] [-o filename] [-a alg] [-i] [-k max_len] [-K step_size] [-e]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -u \t\tDisables SMT solver invocation.\n"
    "  -n idx\tChecks the INVAR property specified with <idx>.\n"
    "  -p \"formula\"\tChecks the specified INVAR propositional property.\n"
    "  -P \"name\"\tChecks the INVAR property with name <name>.\n"
    "\t\tIf no property is specified, checks all INVAR properties.\n"
    "  -a alg\tUses the specified algorithm. Valid values are: classic, een-sorensson,\n"
    "\t\tfalsification, dual, zigzag, interp_seq and interpolants.\n"
    "\t\tDefault value is taken from variable bmc_invar_alg.\n"
    "  -i \t\tUse incremental version of falsification algorithm. Requires -a falsification.\n"
    "  -k max_len\tUpper bound for the search.\n"
    "\t\tUse only when een-sorensson, falsification, dual or zigzag algorithm is selected.\n"
    "\t\tIf not specified, variable bmc_length is taken.\n"
    "  -K step_size\tOnly for falsification: increment the search of <step_size>\n"
    "\t\tunits at a time. Must be greater than zero (1 by default).\n"
    "  -e \t\tPerforms an extra step for finding a proof\n"
    "\t\tCan be used only with the een-sorensson algorithm\n"
    "  -o filename\tInstead of checking the property the SMT problems are dumped\n"
    "\t\tinto file <filename> with an additional suffix (e.g. '_bmc_classic' for classic\n"
    "\t\talgorithm, '_bmc_base_n' for een-sorensson base problem and '_bmc_step_n'\n"
    "\t\tfor een-sorensson step problem where 'n' is the length of\n"
    "\t\ta path taken into account.\n"
    "  -d \t\tEnables dump of the problems on the selected format.\n"
    "  -f \t\tSelects the dumping format. Valid values are: smtlib1 and smtlib2.\n";

constexpr const char* FP_USAGE =
    "\n"
    "usage: qrx_check_fp_bmc [-h [-n idx | -p \"formula\" | -P \"name\"] [-d \"quorix\" | "
    "\"smtlib\"] [-o filename] [-1] [-k max_len] \n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the INVAR property specified with <idx>.\n"
    "  -p \"formula\"\tChecks the specified INVAR propositional property.\n"
    "  -P \"name\"\tChecks the INVAR property with name <name>.\n"
    "  -u \t\tDisables SMT solver invocation.\n"
    "  -k max_len\tUpper bound for the search.\n"
    "  -o filename\tInstead of checking the property the SMT problems are dumpt\n"
    "  -d format\tUses <format> as dumping format for the generated problem. 'quorix' and 'smtlib' "
    "are currently supported.\n"
    "\n"
    "  -1 \t\tChecks only one problem at given length k\n"
    "\t\tinto file <filename> with an additional suffix (e.g. '_bmc_classic' for classic\n"
    "\t\talgorithm, '_bmc_base_n' for een-sorensson base problem and '_bmc_step_n'\n"
    "\t\tfor een-sorensson step problem where 'n' is the length of\n"
    "\t\ta path taken into account.\n"
    "  -d \t\tEnables dump of the problems on the selected format.\n"
    "  -f \t\tSelects the dumping format. Valid values are: smtlib1 and smtlib2.\n";

constexpr const char* LTL_USAGE =
    "\n"
    "usage: qrx_check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l "
    "loopback] [-d \"quorix\" | \"smtlib\"] [-o filename] [-F] \n"
    "  -h \t\tPrints the command usage.\n"
    "  -u \t\tDisables SMT solver invocation.\n"
    "  -t max_timespan\t\tShows theory lemmas up to max_timespan.\n"
    "  -n idx\tChecks the LTL property specified with <idx>.\n"
    "  -p \"formula\"\tChecks the specified LTL property.\n"
    "  -P \"name\"\tChecks the LTL property with name <name>.\n"
    "\t\tIf no property is specified, checks all LTL properties.\n"
    "  -k max_length\tChecks the property using <max_length> value instead of using the\n"
    "\t\tvariable <bmc_length> value.\n"
    "  -l loopback\tChecks the property using <loopback> value instead of using the\n"
    "\t\tvariable <bmc_loopback> value.\n"
    "  -o filename\tUses <filename> as file to dump the generated problem. <filename> may contain "
    "patterns.\n"
    "\n"
    "  -d \t\tEnables dump of the problems on the selected format.\n"
    "  -f \t\tSelects the dumping format. Valid values are: smtlib1 and smtlib2.\n"
    "  -F \t\tChecks the LTL property with finite trace semantics.\n";

// Besides -h, this text also answers a call that names no property, because the SERE command does
// not run over all properties of its type.
constexpr const char* SERE_USAGE =
    "\n"
    "usage: qrx_check_sere_bmc [-h | -p \"formula\" | -P \"name\"] [-k max_length] [-d \"quorix\" "
    "| \"smtlib\"] [-o filename]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -u \t\tDisables SMT solver invocation.\n"
    "  -t max_timespan\t\tShows theory lemmas up to max_timespan.\n"
    "  -p \"formula\"\tChecks the specified SERE property.\n"
    "  -P \"name\"\tChecks the PSL property with name <name>.\n"
    "\t\tOne of -p and -P must be given.\n"
    "  -k max_length\tChecks the property using <max_length> value instead of using the\n"
    "\t\tvariable <bmc_length> value.\n"
    "  -o filename\tUses <filename> as file to dump the generated problem. <filename> may contain "
    "patterns.\n"
    "\n"
    "  -d \t\tEnables dump of the problems on the selected format.\n"
    "  -f \t\tSelects the dumping format. Valid values are: smtlib1 and smtlib2.\n";

// Turns the framework's check, which answers 0 when the model is there, into a plain bool. The
// error stream is handed over so that the check can report there; callers just return their
// failure code.
bool model_built(TesselEnv_ptr env) {
  return Quorix_check_if_model_was_built(env, StreamMgr_get_error_stream(TesselEnv_streams(env))) ==
         0;
}

// The returned 1 becomes the command's own status, so asking for help ends with the same value as
// a rejected command line. The text goes through "%s" so that a percent sign in it would not be
// read as a format.
int usage(TesselEnv_ptr env, const char* text) {
  StreamMgr_print_output(TesselEnv_streams(env), "%s", text);
  return 1;
}

// Reads a non-negative (positive when strict) integer into *out.
bool read_int(TesselEnv_ptr env, const char* text, int* out, bool strict) {
  int v = 0;
  // The conversion is tested first, so v is compared only after a successful read. With strict the
  // lowest accepted value is 1, otherwise 0: "0" is refused for -K but taken for -k and -t. On
  // failure *out keeps its old value.
  if (util_str2int(text, &v) != 0 || v < (strict ? 1 : 0)) {
    ErrorMgr_error_invalid_number(TesselEnv_errors(env), text);
    return false;
  }
  *out = v;
  return true;
}

// The properties of a type in the order the option use_coi_size_sorting asks.
NodeList_ptr props_of_type(TesselEnv_ptr env, Prop_Type type) {
  // The list is made fresh for each call and the caller has to destroy it. Its elements are Prop
  // pointers stored as node_ptr, so whoever walks the list must cast them back. With no property
  // of the type it is empty, not null.
  NodeList_ptr list = NodeList_create();
  for (Prop_ptr p : PropDbAccessor_prepare_prop_list(TesselEnv_prop_db(env), type))
    NodeList_append(list, reinterpret_cast<node_ptr>(p));
  return list;
}

QrxBmcDumpFormat dump_format_of(TesselEnv_ptr env, const char* text) {
  // A text given with -f wins over the option stored in the environment. Null is the only sign
  // that -f was absent, which is why the parser leaves that slot null instead of filling in a
  // default.
  if (text != nullptr) return qrx_bmc_string_to_dump_format(env, text);
  return get_qrx_dump_format(TesselEnv_options(env));
}

// The texts the parser copies, freed when the command returns.
struct CmdTexts {
  // All three start null, and free does nothing on null, so the destructor works whichever options
  // were given. The engines receive dump_file as a bare pointer into this struct, so the struct
  // must outlive the engine call; as a local of the command it does.
  char* algorithm = nullptr;
  char* dump_file = nullptr;
  char* dump_format = nullptr;
  ~CmdTexts() {
    std::free(algorithm);
    std::free(dump_file);
    std::free(dump_format);
  }
};

} // namespace

// Works in two stages. The loop only collects values into locals and refuses repeated or malformed
// options; after it the slots are filled, then the loopback is checked, then a formula is parsed.
// A failure inside the loop therefore leaves the caller's numeric defaults alone, while a later
// one may come after k and the flags were already stored.
int qrx_bmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv, Prop_Type type,
                                 Prop_ptr* prop, const QrxBmcCmdSlots& slots) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);

  // A colon after a letter means that the option takes an argument. With the slots of the
  // invariant command the result is "hiudn:p:P:k:a:f:o:eK:", with those of the fair path command
  // "hun:p:P:1k:f:o:". A letter left out here never reaches its case below as a valid option.
  std::string letters = "h";
  if (slots.incremental != nullptr) letters += "i";
  letters += "u";
  if (slots.dump != nullptr) letters += "d";
  letters += "n:p:P:";
  if (slots.one_problem != nullptr) letters += "1";
  if (slots.max_span != nullptr) letters += "t:";
  letters += "k:";
  if (slots.loopback != nullptr) letters += "l:";
  if (slots.algorithm != nullptr) letters += "a:";
  letters += "f:o:";
  if (slots.extra != nullptr) letters += "e";
  if (slots.step != nullptr) letters += "K:";
  if (slots.finite != nullptr) letters += "F";

  *prop = nullptr;
  std::string algorithm, dump_file, dump_format, formula, loop_text;
  bool have_alg = false, have_file = false, have_format = false, have_formula = false;
  bool have_k = false, have_step = false, have_span = false, have_loop = false, have_e = false;
  int k = 0, step = 0, span = 0;
  bool incremental = false, no_solve = false, dump = false, one = false, finite = false;
  // The text slots and extra are reset on entry, unlike the other slots, which keep the caller's
  // defaults until an option replaces them. A caller must not pass in a text pointer that still
  // owns memory, since it is overwritten without being freed.
  if (slots.algorithm != nullptr) *slots.algorithm = nullptr;
  if (slots.dump_file != nullptr) *slots.dump_file = nullptr;
  if (slots.dump_format != nullptr) *slots.dump_format = nullptr;
  if (slots.extra != nullptr) *slots.extra = false;

  // Covers -n, -P and -p together, so just one of them may appear, and once. Both tests are
  // needed: a formula is parsed only after the loop, so until then *prop is still null and
  // have_formula alone shows that a choice was made.
  auto already_chosen = [&] {
    if (*prop == nullptr && !have_formula) return false;
    ErrorMgr_error_property_already_specified(errors);
    return true;
  };
  // Shared by -n and -P. *prop is set before the type is checked, so after a failure it may point
  // to a property of the wrong type; callers must look at it only on success.
  auto take = [&](int index) {
    if (index == -1) return false;
    *prop = PropDbAccessor_get_prop_at_index(dba, index);
    if (Prop_check_type(*prop, type) != 0) return false;
    return true;
  };

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, letters.c_str())) != -1) {
    switch (c) {
    case 'h':
      // Ends the parse at once: words after -h are not looked at, and no number or flag has been
      // written to the slots. An error in a word before -h is still reported first.
      return QRX_BMC_CMD_USAGE;
    case 'n':
      if (already_chosen()) return QRX_BMC_CMD_FAILURE;
      if (!take(PropShell_get_prop_index_from_string(dba, st.optarg))) return QRX_BMC_CMD_FAILURE;
      break;
    case 'P': {
      if (already_chosen()) return QRX_BMC_CMD_FAILURE;
      const int index = PropDbAccessor_prop_parse_name(dba, st.optarg);
      // An unknown name gets its own message here, before take() would turn the same -1 into a
      // failure without one.
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named \"%s\" in the property database \n",
                              st.optarg);
        return QRX_BMC_CMD_FAILURE;
      }
      if (!take(index)) return QRX_BMC_CMD_FAILURE;
      break;
    }
    case 'p':
      if (already_chosen()) return QRX_BMC_CMD_FAILURE;
      // Only the text is kept. Adding the property to the database now would leave it there even
      // if a later word made the command fail.
      formula = st.optarg;
      have_formula = true;
      break;
    case 'a':
    case 'f':
    case 'o': {
      // Three options share one path, with the letter picking the flag and the target. The
      // separate flag is needed because an empty argument also counts as given: after -o "" a
      // second -o is still refused.
      bool* seen = c == 'a' ? &have_alg : c == 'f' ? &have_format : &have_file;
      std::string* into = c == 'a' ? &algorithm : c == 'f' ? &dump_format : &dump_file;
      if (*seen) {
        StreamMgr_print_error(streams, "%s",
                              c == 'a'   ? "Algorithm can be specified only once.\n\n"
                              : c == 'f' ? "Dump format can be specified only once.\n\n"
                                         : "Output file name can be specified only once.\n\n");
        return QRX_BMC_CMD_FAILURE;
      }
      *seen = true;
      *into = st.optarg;
      break;
    }
    case 'k':
    case 'K':
    case 't': {
      bool* seen = c == 'k' ? &have_k : c == 'K' ? &have_step : &have_span;
      int* into = c == 'k' ? &k : c == 'K' ? &step : &span;
      // The flag, not the value, shows a repetition, since 0 is a valid argument for -k and -t.
      if (*seen) {
        StreamMgr_print_error(streams, "Option -%c cannot be specified more than once.\n", c);
        return QRX_BMC_CMD_FAILURE;
      }
      // Only the step size is read strictly, as a search advancing by 0 would not move forward.
      if (!read_int(env, st.optarg, into, c == 'K')) return QRX_BMC_CMD_FAILURE;
      *seen = true;
      break;
    }
    case 'l':
      if (have_loop) {
        StreamMgr_print_error(streams, "Option -l cannot be specified more than once.\n");
        return QRX_BMC_CMD_FAILURE;
      }
      have_loop = true;
      // Conversion waits until the loop is over, because the loopback is checked against the bound
      // and -k may come after -l on the command line.
      loop_text = st.optarg;
      break;
    case 'e':
      if (have_e) {
        StreamMgr_print_error(streams, "Option -e cannot be specified more than once.\n");
        return QRX_BMC_CMD_FAILURE;
      }
      have_e = true;
      break;
    case 'i':
      incremental = true;
      break;
    case 'u':
      no_solve = true;
      break;
    case 'd':
      dump = true;
      break;
    case '1':
      one = true;
      break;
    case 'F':
      finite = true;
      break;
    default:
      return QRX_BMC_CMD_FAILURE;
    }
  }
  // Catches words that are not options, such as a formula typed without -p. They would otherwise
  // be dropped in silence and the command would run on every property.
  if (st.optind < argc) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return QRX_BMC_CMD_FAILURE;
  }

  // A slot is written only if its option was seen, so the caller's default survives otherwise.
  // This has to come before the loopback check, which reads the bound back through slots.k.
  if (have_k && slots.k != nullptr) *slots.k = k;
  if (have_step && slots.step != nullptr) *slots.step = step;
  if (have_span && slots.max_span != nullptr) *slots.max_span = span;
  if (slots.incremental != nullptr && incremental) *slots.incremental = true;
  if (slots.no_solve != nullptr && no_solve) *slots.no_solve = true;
  if (slots.dump != nullptr && dump) *slots.dump = true;
  if (slots.one_problem != nullptr && one) *slots.one_problem = true;
  if (slots.finite != nullptr && finite) *slots.finite = true;
  if (slots.extra != nullptr && have_e) *slots.extra = true;

  // have_loop implies that slots.loopback is set, because the letter l is in the option string
  // only then; the store at the end of this block relies on that.
  if (have_loop) {
    int outcome = 0;
    const int loop = Bmc_Utils_ConvertLoopFromString(loop_text.c_str(), &outcome);
    if (outcome != 5) {
      ErrorMgr_error_invalid_number(errors, loop_text.c_str());
      return QRX_BMC_CMD_FAILURE;
    }
    // Takes the bound now in effect, from -k or from the caller's default. With bmc_length at 10
    // and "-l 3 -k 5", the pair is checked against 5; with "-l 3" alone, against 10.
    const int bound = slots.k != nullptr ? *slots.k : k;
    // The absolute form is made for this check and its message only. What goes into the slot is
    // the value as converted from the text, still relative, so the engine has to resolve it
    // against the bound itself.
    if (Bmc_Utils_Check_k_l(bound, Bmc_Utils_RelLoop2AbsLoop(loop, bound)) != 5) {
      ErrorMgr_error_bmc_invalid_k_l(errors, bound, Bmc_Utils_RelLoop2AbsLoop(loop, bound));
      return QRX_BMC_CMD_FAILURE;
    }
    *slots.loopback = loop;
  }

  if (have_formula) {
    // A formula needs the model's symbols to be parsed, so the model is required here already,
    // earlier than the commands' own check. With -n or -P that test is left to the command.
    if (!model_built(env)) return QRX_BMC_CMD_FAILURE;
    // The new property gets the type the command checks, so take() and its type test are not
    // needed. It stays in the database after the command, whatever the outcome of the check.
    const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env),
                                                        formula.c_str(), type, Nil);
    if (index == -1) return QRX_BMC_CMD_FAILURE;
    *prop = PropDbAccessor_get_prop_at_index(dba, index);
  }

  // The texts are copied last, after every path that can fail, so a failing parse leaves these
  // slots null and nothing to free. strdup is needed because the local strings end with this
  // function.
  if (have_alg && slots.algorithm != nullptr) *slots.algorithm = strdup(algorithm.c_str());
  if (have_file && slots.dump_file != nullptr) *slots.dump_file = strdup(dump_file.c_str());
  if (have_format && slots.dump_format != nullptr) *slots.dump_format = strdup(dump_format.c_str());
  return QRX_BMC_CMD_SUCCESS;
}

// After parsing, the rules between options are checked before any engine starts. Their order
// matters: the algorithm must be known first, and k must still show whether -k was given when the
// classic algorithm is tested.
int Qrx_CommandGenCheckInvarBmc(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  Prop_ptr prop = nullptr;
  bool incremental = false, no_solve = false, dump = false, extra = false;
  // -1 means that no -k was given. The parser refuses negative numbers, so it cannot be mistaken
  // for a user's value.
  int k = -1, step = 1;
  CmdTexts texts;
  // Designated initialisers have to follow the order of the fields in QrxBmcCmdSlots, so a new
  // slot must be placed accordingly. Slots not named here stay null, which removes -1, -t, -l and
  // -F from this command.
  const int parsed = qrx_bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop,
                                                  {.incremental = &incremental,
                                                   .no_solve = &no_solve,
                                                   .dump = &dump,
                                                   .k = &k,
                                                   .algorithm = &texts.algorithm,
                                                   .dump_file = &texts.dump_file,
                                                   .dump_format = &texts.dump_format,
                                                   .extra = &extra,
                                                   .step = &step});
  if (parsed == QRX_BMC_CMD_USAGE) return usage(env, INVAR_USAGE);
  if (parsed != QRX_BMC_CMD_SUCCESS) return 1;
  if (!model_built(env)) return 1;
  const QrxBmcDumpFormat format = dump_format_of(env, texts.dump_format);

  // The position in this table plus one is used as the algorithm number, so the order must match
  // the QRX_BMC_INVAR constants: "falsification" at index 2 gives 3. A new name needs the loop
  // limit of 7 raised as well.
  static const char* const names[] = {"classic", "een-sorensson", "falsification", "dual",
                                      "zigzag",  "interp_seq",    "interpolants"};
  // The option variable goes through the same lookup as -a, ignoring case, so a bad value there is
  // reported like a bad argument. The result 0 is kept for "no match".
  const char* name = texts.algorithm != nullptr ? texts.algorithm : get_bmc_invar_alg(opts);
  QrxBmcInvarAlgorithm alg = 0;
  for (int i = 0; i < 7; ++i)
    if (name != nullptr && strcasecmp(name, names[i]) == 0) alg = i + 1;
  if (alg == 0) {
    StreamMgr_print_error(streams,
                          "'%s' is an invalid algorithm name.\nValid names are 'classic' , "
                          "een-sorensson', falsification', dual', zigzag', interp_seq' and "
                          "'interpolants'.\n",
                          name != nullptr ? name : "");
    return 1;
  }
  if (incremental && alg != QRX_BMC_INVAR_FALSIFICATION) {
    StreamMgr_print_error(
        streams, "Option -i can be used only when 'falsification' algorithm is selected.\n");
    return 1;
  }
  if (extra && alg != QRX_BMC_INVAR_EEN_SORENSSON) {
    StreamMgr_print_error(
        streams, "Option -e can be used only when 'een-sorensson' algorithm is selected.\n");
    return 1;
  }
  // Has to run before the default is filled in below; afterwards k would never be -1 and the
  // classic algorithm would always be refused. "-a classic -k 0" is refused too, since 0 is a
  // given value.
  if (k != -1 && alg == QRX_BMC_INVAR_CLASSIC) {
    StreamMgr_print_error(streams,
                          "Option -k cannot be used if classic algorithm is specified by the -a "
                          "option\nor when no -a option is given (it's the default).\n");
    return 1;
  }
  if (k == -1) k = get_bmc_pb_length(opts);
  // Despite its name, this marks the choices that cannot be combined with -u or with a dump file.
  // Falsification belongs to them only with -i.
  const bool unsolvable = alg == QRX_BMC_INVAR_ZIGZAG || alg == QRX_BMC_INVAR_DUAL ||
                          (alg == QRX_BMC_INVAR_FALSIFICATION && incremental);
  if (no_solve && unsolvable) {
    StreamMgr_print_error(streams,
                          "Option -u can be used only when 'classic', 'falsification' "
                          "(non incremental), or 'een-sorensson' algorithm is selected.\n");
    return 1;
  }
  const char* dump_file = texts.dump_file;
  // A name from -o wins; -d alone takes the one from the options. The test below looks at the
  // result, so -d with zigzag or dual is refused too once a default name is set.
  if (dump_file == nullptr && dump) dump_file = get_bmc_invar_dimacs_filename(opts);
  if (dump_file != nullptr && unsolvable) {
    StreamMgr_print_error(streams,
                          "Option -o can be used only when 'classic', 'falsification' "
                          "(non incremental), or 'een-sorensson' algorithm is selected.\n");
    return 1;
  }
  if (prop != nullptr)
    return Quorix_bmc_check_invar(env, prop, k, step, alg, incremental, no_solve, extra, format,
                                  dump_file);
  // Without -n, -P or -p the command covers all invariants. The result is kept in r so that the
  // list can be destroyed before returning.
  NodeList_ptr list = props_of_type(env, Prop_Invar);
  const int r = Quorix_bmc_check_invar_props(env, list, k, step, alg, incremental, no_solve, extra,
                                             format, dump_file);
  NodeList_destroy(list);
  return r;
}

// Shares the invariant type and the dump texts with the command above, but has no dump slot, so a
// dump file name comes from -o only.
int Qrx_CommandGenCheckFP(TesselEnv_ptr env, int argc, char** argv) {
  Prop_ptr prop = nullptr;
  bool no_solve = false, one = false;
  int k = -1;
  CmdTexts texts;
  const int parsed = qrx_bmc_cmd_options_handling(env, argc, argv, Prop_Invar, &prop,
                                                  {.one_problem = &one,
                                                   .no_solve = &no_solve,
                                                   .k = &k,
                                                   .dump_file = &texts.dump_file,
                                                   .dump_format = &texts.dump_format});
  if (parsed == QRX_BMC_CMD_USAGE) return usage(env, FP_USAGE);
  if (parsed != QRX_BMC_CMD_SUCCESS) return 1;
  if (!model_built(env)) return 1;
  const QrxBmcDumpFormat format = dump_format_of(env, texts.dump_format);
  if (k == -1) k = get_bmc_pb_length(TesselEnv_options(env));
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  // These two engines take a flag that says to solve, the opposite sense of the no_solve passed
  // elsewhere, hence the negation. With -1 only the problem of length k is handled.
  if (one) return QrxBmc_GenSolveFPOnePb(env, enc, k, !no_solve, texts.dump_file, format);
  return QrxBmc_GenSolveFP(env, enc, k, !no_solve, texts.dump_file, format);
}

int Qrx_CommandGenCheckLtlSpecBmc(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Prop_ptr prop = nullptr;
  bool no_solve = false, dump = false, finite = false;
  // The bound is preset from the options instead of using -1, since no rule here depends on
  // whether -k was given. The parser also needs it in place to check a lone -l against the real
  // bound.
  int k = get_bmc_pb_length(opts);
  int loopback = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  // Without -t the engine receives this -1, a value the user cannot enter because negative numbers
  // are refused.
  int span = -1;
  CmdTexts texts;
  const int parsed = qrx_bmc_cmd_options_handling(env, argc, argv, Prop_Ltl, &prop,
                                                  {.no_solve = &no_solve,
                                                   .dump = &dump,
                                                   .max_span = &span,
                                                   .k = &k,
                                                   .loopback = &loopback,
                                                   .dump_file = &texts.dump_file,
                                                   .dump_format = &texts.dump_format,
                                                   .finite = &finite});
  if (parsed == QRX_BMC_CMD_USAGE) return usage(env, LTL_USAGE);
  if (parsed != QRX_BMC_CMD_SUCCESS) return 1;
  const char* dump_file = texts.dump_file;
  // The LTL and SERE commands take their default dump name from a different option than the
  // invariant command does.
  if (dump_file == nullptr && dump) dump_file = get_bmc_dimacs_filename(opts);
  if (!model_built(env)) return 1;
  const QrxBmcDumpFormat format = dump_format_of(env, texts.dump_format);
  // The engine's result is returned unchanged as the command's status, both for one property and
  // for the list.
  if (prop != nullptr)
    return Quorix_bmc_check_ltl(env, prop, k, loopback, span, no_solve, finite, format, dump_file);
  NodeList_ptr list = props_of_type(env, Prop_Ltl);
  const int r =
      Quorix_bmc_check_ltl_props(env, list, k, loopback, span, no_solve, finite, format, dump_file);
  NodeList_destroy(list);
  return r;
}

int Qrx_CommandGenCheckSereBmc(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Prop_ptr prop = nullptr;
  bool no_solve = false, dump = false;
  int k = get_bmc_pb_length(opts);
  int span = -1;
  CmdTexts texts;
  // No loopback or finite slot is given, so -l and -F are not accepted for SERE properties. The
  // property type is Prop_Psl, so -n and -P take PSL entries of the database.
  const int parsed = qrx_bmc_cmd_options_handling(env, argc, argv, Prop_Psl, &prop,
                                                  {.no_solve = &no_solve,
                                                   .dump = &dump,
                                                   .max_span = &span,
                                                   .k = &k,
                                                   .dump_file = &texts.dump_file,
                                                   .dump_format = &texts.dump_format});
  if (parsed == QRX_BMC_CMD_USAGE) return usage(env, SERE_USAGE);
  if (parsed != QRX_BMC_CMD_SUCCESS) return 1;
  const char* dump_file = texts.dump_file;
  if (dump_file == nullptr && dump) dump_file = get_bmc_dimacs_filename(opts);
  if (!model_built(env)) return 1;
  const QrxBmcDumpFormat format = dump_format_of(env, texts.dump_format);
  // Reached when none of -n, -P and -p was given. The model test comes first, so without a model
  // the user sees that failure instead of the usage.
  if (prop == nullptr) return usage(env, SERE_USAGE);
  return Quorix_bmc_check_sere(env, prop, k, span, no_solve, format, dump_file);
}

// Also registers the SBMC commands and qrx_check_fair, so a caller needs just this one call;
// calling their init functions separately would register them a second time.
void qrx_bmc_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "qrx_check_invar_bmc", Qrx_CommandGenCheckInvarBmc, 0, false);
  Cmd_CommandAdd(env, "qrx_check_fp_bmc", Qrx_CommandGenCheckFP, 0, false);
  Cmd_CommandAdd(env, "qrx_check_ltlspec_bmc", Qrx_CommandGenCheckLtlSpecBmc, 0, false);
  Cmd_CommandAdd(env, "qrx_check_sere_bmc", Qrx_CommandGenCheckSereBmc, 0, false);
  qrx_sbmc_init_cmd(env);
  qrx_fair_init_cmd(env);
}
