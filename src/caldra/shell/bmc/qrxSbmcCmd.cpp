// qrx_check_ltlspec_sbmc_inc: the options, the usage, and the run of the
// incremental SMT SBMC driver on the chosen LTL property or on every one
// still unchecked; the non-incremental and generating commands refuse.
#include "caldra/shell/bmc/qrxSbmcCmd.h"

#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <string>
#include <vector>

namespace {

// Runs bounded LTL checking from the shell: the one working command reads its options, settles on
// one property or a list, makes sure the SMT model exists, and hands over to the Quorix driver.
// The option loop only records choices and looks up existing properties; a formula given as text
// is parsed after the loop, once the model is known to be built. A single property and a list go
// to two different driver entries with the same length and the same two switches. The other two
// commands and the PSL entry stop with an internal error. The texts here are tied to their
// handlers by the table in qrx_sbmc_init_cmd.
constexpr Cmd_CommandTexts CHECK_LTLSPEC_SBMC_INC_TEXTS = {
    .help = "Command qrx_check_ltlspec_sbmc_inc: checks LTL properties by incremental SMT SBMC\n"
            "\n"
            "Looks for a counterexample of every length from 0 to the maximum length in one\n"
            "incremental SMT solver context, past operators handled by virtual unrolling of\n"
            "the loop; with the completeness check, proves the property once no longer\n"
            "loop-free path exists.\n",
    .usage = "usage: qrx_check_ltlspec_sbmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"]\n"
             "                                   [-k max_length] [-N] [-c]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -n idx\tChecks the LTL property specified with <idx>\n"
             "        \t(using incremental algorithms).\n"
             "  -p \"formula\"\tChecks the specified LTL property\n"
             "  -P \"name\"\tChecks the LTL property with name <name>.\n"
             "\t\tIf no property is specified, checks all LTL properties (using \n"
             "\t\tincremental algorithms).\n"
             "  -k max_length\tChecks the property using <max_length> value instead of using \n"
             "\t\tthe variable <bmc_length> value.\n"
             "  -N \t\tDoes not perform virtual unrolling.\n"
             "  -c \t\tPerforms completeness check.\n"};

constexpr Cmd_CommandTexts CHECK_LTLSPEC_SBMC_TEXTS = {
    .help = "Command _qrx_check_ltlspec_sbmc: non-incremental SMT SBMC (not implemented)\n",
    .usage = "usage: _qrx_check_ltlspec_sbmc\n"};

constexpr Cmd_CommandTexts GEN_LTLSPEC_SBMC_TEXTS = {
    .help = "Command _qrx_gen_ltlspec_sbmc: SMT SBMC problem generation (not implemented)\n",
    .usage = "usage: _qrx_gen_ltlspec_sbmc\n"};

// Turns the check's zero-for-success result into a bool. The error stream is passed along, so
// callers just return 1 on false and print nothing themselves.
bool model_built(TesselEnv_ptr env) {
  return Quorix_check_if_model_was_built(env, StreamMgr_get_error_stream(TesselEnv_streams(env))) ==
         0;
}

} // namespace

// Has no return statement, so it relies on ErrorMgr_internal_error not coming back; running off
// the end of an int function would be undefined. The same holds for the next two functions.
int QrxSbmc_CommandCheckLtlSpecSBmc(TesselEnv_ptr env, int, char**) {
  ErrorMgr_internal_error(TesselEnv_errors(env), "not yet implemented.");
}

int QrxSbmc_CommandGenLtlSpecSBmc(TesselEnv_ptr env, int, char**) {
  ErrorMgr_internal_error(TesselEnv_errors(env), "not yet implemented");
}

int QrxSbmc_check_psl_property(TesselEnv_ptr env) {
  ErrorMgr_internal_error(TesselEnv_errors(env), "not yet implemented");
}

int Qrx_CommandCheckLtlSpecSbmcInc(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // The default bound comes from the options and stays in force unless -k overwrites it.
  int k = get_bmc_pb_length(TesselEnv_options(env));
  bool virtual_unrolling = true, completeness = false, k_given = false;
  Prop_ptr prop = nullptr;
  std::string formula;
  bool formula_given = false;
  // Guards -n, -P and -p together: a looked-up property shows as a non-null prop, while a formula
  // not yet parsed shows only through its flag, so both must be tested.
  auto already_chosen = [&] {
    if (prop == nullptr && !formula_given) return false;
    ErrorMgr_error_property_already_specified(errors);
    return true;
  };
  // Stores the property before testing its type; on a mismatch it returns false and the callers
  // leave at once, so a non-LTL property never reaches the driver.
  auto take = [&](int index) {
    prop = PropDbAccessor_get_prop_at_index(dba, index);
    return Prop_check_type(prop, Prop_Ltl) == 0;
  };

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // Joins to "hn:p:P:k:Nc": a colon marks a letter that takes an argument, so -N and -c are plain
  // switches.
  const std::string letters = std::string("h") + "n:p:P:" + "k:" + "N" + "c";
  int c;
  while ((c = Utils_getopt(&st, argc, argv, letters.c_str())) != -1) {
    switch (c) {
    case 'n': {
      if (already_chosen()) return 1;
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1 || !take(index)) return 1;
      break;
    }
    case 'P': {
      if (already_chosen()) return 1;
      const int index = PropDbAccessor_prop_parse_name(dba, st.optarg);
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named \"%s\" in the property database \n",
                              st.optarg);
        return 1;
      }
      if (!take(index)) return 1;
      break;
    }
    case 'p':
      if (already_chosen()) return 1;
      // Only the text is kept here, so an error in a later option ends the command before anything
      // is added to the property database.
      formula = st.optarg;
      formula_given = true;
      break;
    case 'k':
      if (k_given) {
        StreamMgr_print_error(streams, "Option -k cannot be specified more than once.\n");
        return 1;
      }
      // Zero is a valid bound, so "-k 0" passes, while "-k -1" converts but is refused by the sign
      // test.
      if (util_str2int(st.optarg, &k) != 0 || k < 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return 1;
      }
      k_given = true;
      break;
    case 'N':
      virtual_unrolling = false;
      break;
    case 'c':
      completeness = true;
      break;
    case 'h':
      return Cmd_CommandUsage(env, CHECK_LTLSPEC_SBMC_INC_TEXTS);
    default:
      return 1;
    }
  }
  if (st.optind < argc) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return 1;
  }
  // Parsing needs the model's symbols, so the model is checked first. Afterwards prop is set,
  // which sends the formula down the same single-property path as -n and -P.
  if (formula_given) {
    if (!model_built(env)) return 1;
    const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env),
                                                        formula.c_str(), Prop_Ltl, Nil);
    if (index == -1) return 1;
    prop = PropDbAccessor_get_prop_at_index(dba, index);
  }
  // Covers -n, -P and the run without a property, none of which has tested the model so far.
  if (!model_built(env)) return 1;
  if (prop != nullptr)
    return Quorix_sbmc_check_zigzag_inc(env, prop, k, virtual_unrolling, completeness);
  const std::vector<Prop_ptr> props = PropDbAccessor_prepare_prop_list(dba, Prop_Ltl);
  lsList list = lsCreate();
  // The list holds the bare Prop pointers and owns none of them.
  for (Prop_ptr p : props)
    lsNewEnd(list, p, LS_NH);
  const int r = Quorix_sbmc_check_props_zigzag_inc(env, list, k, virtual_unrolling, completeness);
  // The null destructor frees the list alone; the properties stay with the database. The result is
  // saved first because the driver needs the list alive until it returns.
  lsDestroy(list, nullptr);
  return r;
}

void qrx_sbmc_init_cmd(TesselEnv_ptr env) {
  // Static storage keeps the rows, and the texts they point to, valid after this function returns.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "_qrx_check_ltlspec_sbmc",
       .fp = QrxSbmc_CommandCheckLtlSpecSBmc,
       .texts = &CHECK_LTLSPEC_SBMC_TEXTS},
      {.name = "_qrx_gen_ltlspec_sbmc",
       .fp = QrxSbmc_CommandGenLtlSpecSBmc,
       .texts = &GEN_LTLSPEC_SBMC_TEXTS},
      {.name = "qrx_check_ltlspec_sbmc_inc",
       .fp = Qrx_CommandCheckLtlSpecSbmcInc,
       .texts = &CHECK_LTLSPEC_SBMC_INC_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}
