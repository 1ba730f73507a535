// check_invar_ic3, check_ltlspec_ic3 and check_property_as_invar_ic3 fill
// the option records of both IC3 engines from their flags, pick the engine
// by the model (the AIG library for finite models unless -i), run it on the
// chosen property or on every one of their kinds and print the verdicts;
// write_vmt_model and read_vmt_model move the SMT model through VMT-LIB.
#include "caldra/shell/ic3/ic3Cmd.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_aiger.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr Cmd_CommandTexts INVAR_IC3_TEXTS = {
    .help = nullptr,
    .usage =
        "usage: check_invar_ic3 [-h] [-d] [-i] \n\t\t\t[-O 0|1|2] [-a 0|1|2] [-u <num>] [-g] [-m "
        "<num>] [-v <num>]\n\t\t\t[-Y] [-n number | -p \"invar-expr\" | -P \"name\"]\n\t\t\t[-k "
        "number]\n\n"
        "   -h \t\t\tPrints the command usage\n"
        "   -d \t\t\tSuppress trace construction (default: build trace)\n"
        "   -i \t\t\tForces the use of SMT solver instead of aiger\n\t\t\tfor finite models\n"
        "   -Y \t\t\tUse a portfolio of different algorithms in parallel.\n\t\t\tTakes precedence "
        "over all the other options.\n\t\t\tThe variable \"ic3.portfolio_exe\" \n\t\t\tmust be set "
        "to the name of the executable\n\t\t\timplementing the portfolio.\n"
        "   -O 0|1|2\t\tSets the preprocessing level\n\t\t\t(default: 2 for finite, 1 for "
        "infinite)\n\t\t\tFor finite domains:\n\t\t\t  0: no preprocessing\n\t\t\t  1: enables "
        "sequential preprocessing which searches\n\t\t\t     equivalent latches and or "
        "constants\n\t\t\t  2: adds 2-steps temporal decomposition to the\n\t\t\t     "
        "preprocessor\n\t\t\tFor infinite domains:\n\t\t\t  0: no preprocessing;\n\t\t\t  1: "
        "rewrite the property to consist of a single predicate;\n\t\t\t  2: adds an initial reset "
        "state.\n"
        "   -u number\t\tOnly for finite: perform property unrolling\n\t\t\t(i.e. target "
        "enlargement) for the given number of steps.\n\t\t\tDefault 4.\n"
        "   -a 0|1|2\t\t If enabled, use abstraction/refinement (default: 2 for infinite domains, "
        "0 for finite).\n\t\t\tFor infinite domains:\n\t\t\t  0: no abstraction: only for models "
        "whose "
        "variables\n\t\t\t     are Boolean or real (linear real arithmetic);\n\t\t\t     "
        "integer variables need 1 or 2\n\t\t\t  1: only abstract non-boolean "
        "variables\n\t\t\t  2: abstract also boolean variables\n"
        "   -g \t\t\tOnly for finite: enables clause generalization,\n\t\t\taccording to FMCAD'13\n"
        "   -v \t\t\tEnables verbosity. Default 0.\n\t\t\tMust be greater or equal to 0.\n"
        "   -m \t\t\tOnly for finite: max number of solvers to use for frames in IC3.\n\t\t\t "
        "Default 1. Must be greater or equal to 1.\n"
        "   -n number\t\tChecks only the INVARSPEC with the given index number\n"
        "   -p \"invar-expr\"\tChecks only the given INVAR formula\n"
        "   -P \"name\"\t\tChecks only the INVARSPEC with the given name\n"
        "   -k number\t\tSet the bound of IC3 to the given number\n"};

constexpr Cmd_CommandTexts LTL_IC3_TEXTS = {
    .help = nullptr,
    .usage =
        "usage: check_ltlspec_ic3 [-h] [-v <num>] [-d] [-m num]\n\t\t [-i] [-u number] [-g] [-a "
        "[0|1|2]] [-Y] [-O [0|1|2]] [-e] [-E num] [-L]\n\t\t [-n number | -p \"ltl-expr\" | -P "
        "\"name\"]\n\t\t [-k number] [-l number] [-K [0|1|2]]\n\t\t [-F]\n\n"
        "   -d \t\t Suppress trace construction (default: build trace)\n"
        "   -i \t\t Forces the use of SMT solver instead of aiger\n\t\t  for finite models\n"
        "   -a 0|1|2\t If nonzero, enable abstraction/refinement.\n\t\t  Only for infinite-state "
        "models (1: abstract only non-boolean variables, 2: abstract also boolean variables).\n"
        "   -Y \t\t Use a portfolio of different algorithms in parallel.\n\t\t  Takes precedence "
        "over all the other options.\n\t\t  The variable \"ic3.portfolio_exe\" \n\t\t  must be set "
        "to the name of the executable\n\t\t  implementing the portfolio.\n"
        "   -O 0|1|2\t Sets the preprocessing level\n\t\t  (default: 1)\n\t\t  For finite "
        "domains:\n\t\t    0: no preprocessing\n\t\t    1: enables sequential preprocessing which "
        "searches\n\t\t       equivalent latches and or constants\n\t\t  For infinite "
        "domains:\n\t\t    0: no preprocessing\n\t\t    1: rewrite the property to consist of a "
        "single predicate;\n\t\t    2: adds an initial reset state.\n"
        "   -u number\t\tOnly for finite: perform property unrolling\n\t\t\t(i.e. target "
        "enlargement) for the given number of steps.\n\t\t\tDefault 4.\n"
        "   -g \t\t Only for finite: enables clause generalization,\n\t\t according to FMCAD'13\n"
        "   -e \t\t Only for finite: disables extraction additional liveness\n\t\t  stabilizing "
        "constraints in preprocessing generalization\n"
        "   -E num \t Only for finite: number of candidates to consider\n\t\t  for liveness "
        "constraint extraction.\n\t\t  (0: disabled, 3000 default)\n"
        "   -L \t\t Disables complementation of k-liveness\n\t\t  with BMC (if disabled no "
        "counterexample can be computed)\n"
        "   -m <num> \t Only for finite: max number of solvers to use for frames in IC3.\n\t\t  "
        "Default 1. Must be greater or equal to 1.\n"
        "   -v <num> \t Enables verbosity. Default 0.\n\t\t  Must be greater or equal to 0.\n"
        "   -d       \t Disables computation of counterexample.\n"
        "   -n number\t Checks only the LTLSPEC with the given index number\n"
        "   -p \"ltl-expr\" Checks only the given LTL formula\n"
        "   -P \"name\"\t Checks only the LTLSPEC with the given name\n"
        "   -k number\t Set the bound of underlying IC3 to the given number\n"
        "   -l number\t Set the bound of K-Liveness to the given number\n"
        "\t\t  (infinite domains: 10 when not given; 0: no bound)\n"
        "   -K 0|1|2 \t Select between K-Liveness (-K 1, default), liveness-to-safety (-K 0), or "
        "rlive (-K 2, only for finite domains)\n"
        "   -F\tChecks the LTL property with finite trace semantics\n"};

constexpr Cmd_CommandTexts PROP_IC3_TEXTS = {
    .help = nullptr,
    .usage =
        "usage: check_property_as_invar_ic3 [-h] [-d] [-i] \n\t\t\t[-O 0|1|2] [-a 0|1] [-u <num>] "
        "[-g] [-m <num>] [-v <num>]\n\t\t\t[-Y] [-l] [-n number | -L \"invar-expr\" | -I "
        "\"ltl-expr\" | -P \"name\"]\n\n"
        "   -h \t\t\tPrints the command usage\n"
        "   -d \t\t\tSuppress trace construction (default: build trace)\n"
        "   -i \t\t\tForces the use of SMT solver instead of aiger\n\t\t\tfor finite models\n"
        "   -Y \t\t\tUse a portfolio of different algorithms in parallel.\n\t\t\tTakes precedence "
        "over all the other options.\n\t\t\tThe variable \"ic3.portfolio_exe\" \n\t\t\tmust be set "
        "to the name of the executable\n\t\t\timplementing the portfolio.\n"
        "   -l \t\t\tUses the pattern based LTL to INVAR converter\n"
        "   -O 0|1|2\t\tOnly for finite: sets the preprocessing level\n\t\t\t(default: 2)\n\t\t\t  "
        "0: no preprocessing\n\t\t\t  1: enables sequential preprocessing which searches\n\t\t\t   "
        "  equivalent latches and or constants\n\t\t\t  2: adds 2-steps temporal decomposition to "
        "the\n\t\t\t     preprocessor\n"
        "   -u number\t\tOnly for finite: perform property unrolling\n\t\t\t(i.e. target "
        "enlargement) for the given number of steps.\n\t\t\tDefault 4.\n"
        "   -a 0|1\t\tIf true, enable abstraction/refinement\n"
        "   -g \t\t\tOnly for finite: enables clause generalization,\n\t\t\taccording to FMCAD'13\n"
        "   -v \t\t\tEnables verbosity. Default 0.\n\t\t\tMust be greater or equal to 0.\n"
        "   -m \t\t\tOnly for finite: max number of solvers to use for frames in IC3.\n\t\t\t "
        "Default 1. Must be greater or equal to 1.\n"
        "   -n number\t\tChecks only the INVARSPEC/LTLSPEC with the given index number\n"
        "   -I \"invar-expr\"\tChecks only the given INVARSPEC formula\n"
        "   -L \"invar-expr\"\tChecks only the given LTLSPEC formula\n"
        "   -P \"name\"\t\tChecks only the INVARSPEC/LTLSPEC with the given name\n"};

constexpr Cmd_CommandTexts WRITE_VMT_TEXTS = {
    .help = nullptr,
    .usage = "usage: write_vmt_model [-h] [-o <filename>] [-n <prop_number> | -P \"<name>\" | -i "
             "\"<invar_expr> | -l \"<ltl_expr>]\"\n"
             "  -h                     Prints the command usage\n"
             "  -o <filename>          Writes output to <filename>\n"
             "  -n <prop_number>       Writes the property at index <prop_number>. Only LTL and "
             "INVARSPEC are supported.\n"
             "  -P \"<name>\"          Writes the property with the given name. Only LTL and "
             "INVARSPEC are supported.\n"
             "  -i \"<invar_expr>\"      Writes the specified invariant property <invar_expr>\n"
             "  -l \"<ltl_expr>\"        Writes the specified LTL property <ltl_expr>\n"};

constexpr Cmd_CommandTexts READ_VMT_TEXTS = {
    .help = nullptr,
    .usage = "usage: read_vmt_model [-h] [-i <filename>]\n"
             "  -h                     Prints the command usage\n"
             "  -i <filename>          Reads from <filename>\n"};

enum class Ic3Kind { Invar, Ltl, AsInvar };

struct Ic3Records {
  Ic3Tenic3Opts tenic3;
  Ic3Qrxic3Opts smt;
};

void init_invar(Ic3Records* r, TesselEnv_ptr env) {
  Ic3_tenic3_opts_init_invar(&r->tenic3, env);
  Ic3_qrxic3_opts_init_invar(&r->smt, env);
}

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 0);
}

FILE* err_of(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

// The shared body of the three checking commands.
int check_ic3(TesselEnv_ptr env, int argc, char** argv, Ic3Kind kind) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  const Cmd_CommandTexts& texts = kind == Ic3Kind::Invar ? INVAR_IC3_TEXTS
                                  : kind == Ic3Kind::Ltl ? LTL_IC3_TEXTS
                                                         : PROP_IC3_TEXTS;
  const char* letters = kind == Ic3Kind::Invar ? "hdin:p:P:a:gO:m:v:Yk:u:"
                        : kind == Ic3Kind::Ltl ? "hdigO:n:p:P:v:m:eE:LYa:l:k:K:u:F"
                                               : "hdiln:I:L::P:a:gO:m:v:Yu:";
  auto usage = [&] { return Cmd_CommandUsage(env, texts); };

  Ic3Records rec;
  if (kind == Ic3Kind::Ltl) {
    Ic3_tenic3_opts_init_ltl(&rec.tenic3, env);
    Ic3_qrxic3_opts_init_ltl(&rec.smt, env);
  } else {
    init_invar(&rec, env);
  }
  bool force_smt = false, pattern = false, have_prop = false, klive_bound_given = false;
  int live_algorithm = 1;
  Prop_ptr prop = nullptr;

  // A property given by a text of the type, parsed in the Boolean encoder's table.
  auto parse_text = [&](const char* text, Prop_Type type) {
    const int index =
        PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), text, type, Nil);
    if (index == -1) return false;
    prop = PropDbAccessor_get_prop_at_index(dba, index);
    return true;
  };

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, letters)) != -1) {
    int n = 0;
    const bool numeric = c == 'O' || c == 'a' || c == 'm' || c == 'u' || c == 'v' || c == 'k' ||
                         c == 'E' || c == 'K' || (c == 'l' && kind == Ic3Kind::Ltl);
    if (numeric && util_str2int(st.optarg, &n) != 0) {
      ErrorMgr_error_invalid_number(errors, st.optarg);
      if (c == 'K') usage();
      return 1;
    }
    switch (c) {
    case 'h':
      return usage();
    case 'd':
      rec.tenic3.counter_examples = false;
      rec.smt.counter_examples = false;
      break;
    case 'i':
      force_smt = true;
      break;
    case 'O':
      if (kind != Ic3Kind::Invar && (n < 0 || n > 2)) {
        StreamMgr_print_error(streams, "Error option -O requires as argument 0, 1 or 2\n");
        return 1;
      }
      if (kind == Ic3Kind::Invar) {
        rec.tenic3.preprocessing = n;
        rec.smt.make_simple_property = n > 0;
        rec.smt.add_initial_reset = n >= 2;
      } else if (kind == Ic3Kind::Ltl) {
        rec.tenic3.preprocessing = n != 0 ? 1 : 0;
        rec.smt.make_simple_property = n != 0;
        rec.smt.add_initial_reset = n == 2;
      } else {
        rec.tenic3.preprocessing = n;
        rec.smt.make_simple_property = n != 0;
        rec.smt.abstract_bool_vars = n == 2;
      }
      break;
    case 'a':
      if (kind != Ic3Kind::Ltl) rec.tenic3.abstraction = n != 0;
      rec.smt.abstraction = n != 0;
      rec.smt.abstract_bool_vars = n >= 2;
      break;
    case 'g':
      rec.tenic3.generalization = true;
      break;
    case 'm':
      rec.tenic3.max_solvers = n;
      break;
    case 'u':
      rec.tenic3.unroll = n;
      break;
    case 'v':
      rec.tenic3.verbosity = n;
      rec.smt.verbosity = n;
      break;
    case 'k':
      rec.tenic3.bound = n;
      rec.smt.max_frames = n;
      break;
    case 'Y':
      rec.tenic3.portfolio = true;
      rec.smt.portfolio = true;
      break;
    case 'e':
      rec.tenic3.live_constraints = false;
      break;
    case 'E':
      rec.tenic3.live_candidates = n;
      break;
    case 'K':
      if (n < 0 || n > 2) return usage();
      live_algorithm = n;
      rec.tenic3.live_algorithm = n;
      rec.smt.l2s = n == 0;
      break;
    case 'F':
      init_invar(&rec, env);
      break;
    case 'l':
      if (kind == Ic3Kind::AsInvar) {
        pattern = true;
      } else {
        rec.tenic3.klive_max_k = n;
        rec.smt.klive_max_k = n;
        klive_bound_given = true;
      }
      break;
    case 'L':
      if (kind == Ic3Kind::AsInvar) {
        if (have_prop) return usage();
        have_prop = true;
        if (!parse_text(st.optarg, Prop_Ltl)) return 1;
      } else {
        rec.tenic3.klive_use_bmc = false;
        rec.smt.klive_use_bmc = false;
      }
      break;
    case 'n': {
      if (have_prop) return usage();
      have_prop = true;
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return 1;
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    case 'P': {
      if (have_prop) return usage();
      have_prop = true;
      const int index = PropDbAccessor_prop_parse_name(dba, st.optarg);
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named \"%s\"\n", st.optarg);
        return 1;
      }
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    case 'p':
    case 'I':
      if (have_prop) return usage();
      have_prop = true;
      if (!parse_text(st.optarg, kind == Ic3Kind::Ltl ? Prop_Ltl : Prop_Invar)) return 1;
      break;
    default:
      return usage();
    }
  }
  if (st.optind < argc) return usage();

  if (rec.tenic3.verbosity < 0) {
    StreamMgr_print_error(streams, "Error option -v requires an argument greater or equal to 0\n");
    return 1;
  }
  if (kind == Ic3Kind::Invar && rec.tenic3.preprocessing > 2) {
    StreamMgr_print_error(streams, "Error option -O requires as argument 0, 1 or 2\n");
    return 1;
  }
  if (kind != Ic3Kind::Ltl && rec.tenic3.max_solvers < 1) {
    StreamMgr_print_error(streams, "Error option -m requires an argument greater or equal to 1\n");
    return 1;
  }
  if (Compile_check_if_encoding_was_built(env, err_of(env)) != 0) return 1;

  const bool infinite = SymbTable_contains_infinite_precision_variables(TesselEnv_symb_table(env));
  bool use_tenic3 = !force_smt && !infinite;
  if (kind == Ic3Kind::Invar && use_tenic3 && Quorix_check_if_model_was_built(env, nullptr) == 0 &&
      Compile_check_if_bool_model_was_built(env, nullptr, false) != 0)
    use_tenic3 = false;
  if (kind == Ic3Kind::Ltl && live_algorithm == 2 && (infinite || force_smt)) {
    StreamMgr_print_error(streams, "Error: -K 2 is available only for finite-state models\n");
    return 1;
  }
  if (use_tenic3) {
    if (Compile_check_if_bool_model_was_built(env, err_of(env), false) != 0) return 1;
  } else {
    if (Quorix_check_if_model_was_built(env, err_of(env)) != 0) return 1;
    if (rec.tenic3.generalization && kind != Ic3Kind::Ltl)
      StreamMgr_print_error(streams,
                            "Warning: ignoring option -g which works only with finite domains\n");
  }

  std::vector<Prop_ptr> props;
  if (prop != nullptr) {
    const Prop_Type type = Prop_get_type(prop);
    const bool fits = kind == Ic3Kind::Invar ? type == Prop_Invar
                      : kind == Ic3Kind::Ltl ? type == Prop_Ltl
                                             : (type == Prop_Invar || type == Prop_Ltl);
    if (!fits) {
      StreamMgr_print_error(streams, "%s",
                            kind == Ic3Kind::Invar ? "Only Invar properties are allowed\n"
                            : kind == Ic3Kind::Ltl ? "Only LTL properties are allowed\n"
                                                   : "Only Invariant/LTL properties are allowed\n");
      return 1;
    }
    props.push_back(prop);
  } else if (kind == Ic3Kind::Ltl) {
    props = PropDbAccessor_get_props_of_type(dba, Prop_Ltl);
  } else {
    props = PropDbAccessor_get_props_of_type(dba, Prop_Invar);
    if (kind == Ic3Kind::AsInvar)
      for (Prop_ptr p : PropDbAccessor_get_props_of_type(dba, Prop_Ltl))
        props.push_back(p);
  }
  if (kind == Ic3Kind::Invar)
    std::erase_if(props, [](Prop_ptr p) { return Prop_get_status(p) != Prop_Unchecked; });

  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  const bool portfolio = rec.tenic3.portfolio;
  auto log = [&](const char* line) {
    if (verbose(env)) StreamMgr_print_error(streams, "%s", line);
  };
  int r = 0;
  if (kind == Ic3Kind::Invar) {
    if (!use_tenic3) {
      log("Checking invariant properties via internal qrxic3 library\n");
      r = Ic3_smt_check_properties_as_invar(env, props, &rec.smt);
    } else if (portfolio) {
      log("Checking invariant properties via external IC3 portfolio\n");
      r = Ic3_aiger_check_invar_properties_portfolio(env, props, &rec.tenic3, bdd);
    } else {
      log("Checking invariant properties via internal tenic3 library\n");
      r = Ic3_aiger_check_invar_properties_lib(env, props, &rec.tenic3, bdd);
    }
  } else if (kind == Ic3Kind::Ltl) {
    if (!use_tenic3) {
      log("Checking LTL properties via internal qrxic3 library\n");
      if (rec.smt.max_frames <= 0) rec.smt.max_frames = IC3_SMT_LTL_DEFAULT_MAX_FRAMES;
      if (!klive_bound_given) rec.smt.klive_max_k = IC3_SMT_LTL_DEFAULT_KLIVE_MAX_K;
      r = Ic3_smt_check_ltl_properties(env, props, &rec.smt);
    } else if (portfolio) {
      log("Checking LTL properties via external executable of tenic3\n");
      r = Ic3_aiger_check_ltl_properties_portfolio(env, props, &rec.tenic3, bdd);
    } else {
      log("Checking LTL properties via internal tenic3 library\n");
      r = Ic3_aiger_check_ltl_properties_lib(env, props, &rec.tenic3, bdd);
    }
  } else {
    if (!use_tenic3) {
      log("Checking invariant properties via internal qrxic3 library\n");
      r = Ic3_smt_check_properties_as_invar(env, props, &rec.smt);
    } else if (portfolio) {
      log("Checking invariant properties via external IC3 portfolio\n");
      r = Ic3_check_properties_as_invar_portfolio(env, props, &rec.tenic3, bdd, pattern);
    } else {
      log("Checking invariant properties via internal tenic3 library\n");
      r = Ic3_check_properties_as_invar_lib(env, props, &rec.tenic3, bdd, pattern);
    }
  }
  if (r != 0) return 1;
  for (Prop_ptr p : props)
    Ic3_print_verification_result(env, p);
  return 0;
}

} // namespace

int CommandCheckInvarIc3(TesselEnv_ptr env, int argc, char** argv) {
  return check_ic3(env, argc, argv, Ic3Kind::Invar);
}

int CommandCheckLtlspecIc3(TesselEnv_ptr env, int argc, char** argv) {
  return check_ic3(env, argc, argv, Ic3Kind::Ltl);
}

int CommandCheckPropertyAsInvarIc3(TesselEnv_ptr env, int argc, char** argv) {
  return check_ic3(env, argc, argv, Ic3Kind::AsInvar);
}

int CommandWriteVmtModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  auto usage = [&] { return Cmd_CommandUsage(env, WRITE_VMT_TEXTS); };
  Prop_ptr prop = nullptr;
  std::string out_name;
  bool have_out = false;
  auto already = [&] {
    if (prop == nullptr) return false;
    ErrorMgr_error_property_already_specified(errors);
    return true;
  };
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:o:i:l:P:")) != -1) {
    switch (c) {
    case 'o':
      out_name = st.optarg;
      have_out = true;
      break;
    case 'n': {
      if (already()) return usage();
      const int index = PropShell_get_prop_index_from_string(dba, st.optarg);
      if (index == -1) return usage();
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, index);
      if (Prop_get_type(p) != Prop_Ltl && Prop_check_type(p, Prop_Invar) != 0) return usage();
      prop = p;
      break;
    }
    case 'P': {
      if (prop != nullptr) return usage();
      const int index = PropDbAccessor_prop_parse_name(dba, st.optarg);
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named \"%s\"\n", st.optarg);
        return usage();
      }
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, index);
      if (Prop_get_type(p) != Prop_Ltl && Prop_get_type(p) != Prop_Invar) {
        StreamMgr_print_error(streams, "Only Invar or LTL properties are allowed\n");
        return usage();
      }
      prop = p;
      break;
    }
    case 'i':
    case 'l': {
      if (already()) return usage();
      const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), st.optarg,
                                                          c == 'i' ? Prop_Invar : Prop_Ltl, Nil);
      if (index == -1) return usage();
      prop = PropDbAccessor_get_prop_at_index(dba, index);
      break;
    }
    default:
      return usage();
    }
  }
  if (st.optind < argc) return usage();
  if (Quorix_check_if_model_was_built(env, err_of(env)) != 0) return usage();
  if (!have_out)
    return Ic3_smt_dump_model(env, prop, StreamMgr_get_output_stream(streams), nullptr, nullptr);
  FILE* out = std::fopen(out_name.c_str(), "w");
  if (out == nullptr) {
    StreamMgr_print_error(streams, "Cannot open file %s!\n", out_name.c_str());
    return usage();
  }
  const int r = Ic3_smt_dump_model(env, prop, out, nullptr, nullptr);
  std::fflush(out);
  std::fclose(out);
  return r;
}

int CommandReadVmtModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  auto usage = [&] { return Cmd_CommandUsage(env, READ_VMT_TEXTS); };
  std::string name;
  bool have_name = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:o:i:l:")) != -1) {
    if (c != 'i') return usage();
    name = st.optarg;
    have_name = true;
  }
  if (st.optind < argc) return usage();
  if (cmp_struct_get_read_model(Compile_phases(env)) ||
      cmp_struct_get_flatten_hrc(Compile_phases(env))) {
    StreamMgr_print_error(streams, "A model has already been read\n");
    return 0;
  }
  if (!have_name) {
    const char* option = get_input_file(TesselEnv_options(env));
    if (option == nullptr) {
      StreamMgr_print_error(streams, "No input file specified.\n");
      return usage();
    }
    name = option;
  }
  FILE* in = Cmd_FileOpen(env, name.c_str(), "rb", nullptr, false);
  // The opener has told why; the command failed.
  if (in == nullptr) return 1;
  const int r = Ic3_smt_read_vmt(env, in, name.c_str());
  if (in != stdin) std::fclose(in);
  return r;
}

void Ic3_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "check_invar_ic3", CommandCheckInvarIc3, 0, true);
  Cmd_CommandAdd(env, "check_ltlspec_ic3", CommandCheckLtlspecIc3, 0, true);
  Cmd_CommandAdd(env, "write_vmt_model", CommandWriteVmtModel, 0, true);
  Cmd_CommandAdd(env, "check_property_as_invar_ic3", CommandCheckPropertyAsInvarIc3, 0, true);
  Cmd_CommandAdd(env, "read_vmt_model", CommandReadVmtModel, 0, true);
}

void Ic3_quit_cmd(TesselEnv_ptr) {}
