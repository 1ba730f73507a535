// The BMC add-on's command handlers: the three LTL commands forward to the
// framework's handlers; check_invar_bmc_itp picks an interpolation engine of
// the add-on and runs it on one property or on every invariant.
#include "caldra/shell/bmc/bmcAddonCmd.h"

#include "caldra/core/ic3/bmc_addon.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/bmc/bmcCmdLtl.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstring>

namespace {

// Puts wrappers in place of three LTL commands of the framework and runs invariant checks with a
// selectable engine. The invariant handler reduces its options to a checker function, an optional
// property and a bound, and passes these to a single call that does the checking. Properties come
// from the database in the environment, and a formula given on the command line is added to it, so
// option parsing can already change shared state. The initialization replaces commands by name, so
// it belongs after the framework's own registration.
constexpr Cmd_CommandTexts CHECK_INVAR_BMC_ITP_TEXTS = {
    .help = nullptr,
    .usage = "usage: check_invar_bmc_itp [-h] [-n idx | -p \"formula\" | -P \"name\"] [-k max_len] "
             "[-a alg]\n"
             "  -h           Prints the command usage\n"
             "  -n <idx>       Checks the INVAR property specified with <idx>\n"
             "  -P <name>    Checks the INVAR property specified with <name>\n"
             "  -p <formula> Checks the specified INVAR propositional property\n"
             "  -k <max_len>   Upper bound for the search.\n"
             "               If not specified, variable bmc_length is taken.\n"
             "  -a <alg>       Choose the algorithm to be used for verification\n"
             ".               Possible values are \"mcmillan\"*, \"itp_seq\""
             ", \"mcmillan2\", \"itp_seq2\""
             ", \"avy\", \"falsification2\""
             "\n\n"
             "  ** If no property is specified, checks all INVAR properties\n"};

// All engines share one function signature, so choosing an engine comes down to choosing a
// pointer.
struct ItpEngine {
  const char* name;
  BmcAddonChecker checker;
};

// The names are compared with the argument of -a and are repeated by hand in the usage text. They
// must be unique, since the search runs through the whole table and a later match would replace an
// earlier one.
constexpr ItpEngine ITP_ENGINES[] = {
    {"mcmillan", Bmc_GenSolveInvar_interpolants},
    {"itp_seq", Bmc_GenSolveInvar_interpolation_sequence},
    {"mcmillan2", Bmc_GenSolveInvar_interpolants_tenic3},
    {"itp_seq2", Bmc_GenSolveInvar_interpolation_sequence_tenic3},
    {"avy", Bmc_GenSolveInvar_avy_tenic3},
    {"falsification2", Bmc_GenSolveInvar_falsification_tenic3},
};

} // namespace

// Passes the arguments on untouched, so option parsing and the return value are those of the
// framework's handler.
int caldra_CommandCheckLtlSpecBmc(TesselEnv_ptr env, int argc, char** argv) {
  return Bmc_CommandCheckLtlSpecBmc(env, argc, argv);
}

int caldra_CommandCheckLtlSpecBmcOnePb(TesselEnv_ptr env, int argc, char** argv) {
  return Bmc_CommandCheckLtlSpecBmcOnePb(env, argc, argv);
}

int caldra_CommandCheckLtlSpecBmcInc(TesselEnv_ptr env, int argc, char** argv) {
  return Bmc_CommandCheckLtlSpecBmcInc(env, argc, argv);
}

int CommandCheckInvarBmcItp(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  auto usage = [&] { return Cmd_CommandUsage(env, CHECK_INVAR_BMC_ITP_TEXTS); };
  // The configured problem length is the starting value; -k overwrites it in place.
  int bound = get_bmc_pb_length(TesselEnv_options(env));
  BmcAddonChecker checker = Bmc_GenSolveInvar_interpolants;
  Prop_ptr prop = nullptr;
  bool have_k = false;
  // Shared by -n, -p and -P, which may appear once in total: "-n 0 -P x" fails at -P. It is asked
  // before the lookup, so a second -p formula is never added to the database.
  auto already = [&] {
    if (prop == nullptr) return false;
    ErrorMgr_error_property_already_specified(errors);
    return true;
  };
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hk:p:n:P:a:")) != -1) {
    switch (c) {
    case 'a': {
      // Cleared first so that an unknown name shows up as null instead of silently leaving the
      // default engine selected.
      checker = nullptr;
      for (const ItpEngine& e : ITP_ENGINES)
        if (std::strcmp(e.name, st.optarg) == 0) checker = e.checker;
      if (checker == nullptr) {
        StreamMgr_print_error(streams, "Algorithm \"%s\" does not exist.\n", st.optarg);
        return usage();
      }
      break;
    }
    case 'k':
      if (have_k) {
        StreamMgr_print_error(streams, "Option -k cannot be specified more than once.\n");
        return usage();
      }
      have_k = true;
      // A bound of 0 is accepted; text that is not a number and negative values are refused.
      if (util_str2int(st.optarg, &bound) != 0 || bound < 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return usage();
      }
      break;
    case 'P': {
      if (already()) return usage();
      const int index = PropDbAccessor_prop_parse_name(dba, st.optarg);
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named \"%s\"\n", st.optarg);
        return usage();
      }
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      // Names and indices can lead to a property of any type, so the type is checked here and
      // under -n. A nonzero result means that it is not an invariant.
      if (Prop_check_type(prop, Prop_Invar) != 0) return usage();
      break;
    }
    case 'n': {
      if (already()) return usage();
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      if (Prop_check_type(prop, Prop_Invar) != 0) return 1;
      break;
    }
    case 'p': {
      if (already()) return usage();
      // The formula is parsed as an invariant, which is why no type check follows. The new
      // property stays in the database after the command has ended.
      const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), st.optarg,
                                                          Prop_Invar, Nil);
      if (index == -1) return usage();
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    default:
      return usage();
    }
  }
  if (st.optind < argc) return usage();
  if (Bmc_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0) return 1;
  // A null property asks for all invariants; otherwise only the selected one is checked.
  return Quorix_bmc_check_properties(dba, checker, prop, bound);
}

void Bmc_Addon_init_cmd(TesselEnv_ptr env) {
  static constexpr struct {
    const char* name;
    Cmd_CommandFunction fp;
  } rows[] = {{"check_ltlspec_bmc", caldra_CommandCheckLtlSpecBmc},
              {"check_ltlspec_bmc_onepb", caldra_CommandCheckLtlSpecBmcOnePb},
              {"check_ltlspec_bmc_inc", caldra_CommandCheckLtlSpecBmcInc}};
  for (const auto& row : rows) {
    // The old entry is removed before the wrapper is added, so that each name has one handler.
    Cmd_CommandRemove(env, row.name);
    Cmd_CommandAdd(env, row.name, row.fp, 0, true);
  }
}

void Bmc_Addon_quit_cmd(TesselEnv_ptr) {}
