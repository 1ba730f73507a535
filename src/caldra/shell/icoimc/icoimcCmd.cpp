// The eight incremental cone-of-influence commands share one body: the
// flags of the property, the refinement mode, the bound and (for the two
// general ones) the engines; the readiness checks of the engines used; then
// the chosen property or every one of the command's kind, checked in turn.
#include "caldra/shell/icoimc/icoimcCmd.h"

#include "caldra/core/icoimc/ICoiMc.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each command function passes its own row of COMMANDS to run, which holds the parsing and
// checking they share. There the flags are read, the engines tested, the bound settled and -n, -p
// or -P turned into one database index; check_one then picks the checking function from the row's
// variant and kind. With no property flag, the properties of that kind are checked until one gives
// a nonzero result. The tables are constant and the flags live in locals, but -p adds its formula
// to the property database of the environment. ICoiMc_init_cmd registers the commands and
// ICoiMc_quit_cmd removes them.
constexpr Cmd_CommandTexts CHECK_INVAR_INC_COI_TEXTS = {
    .help = nullptr,
    .usage = "usage: check_invar_inc_coi [-h] -v eng -e eng [-n number | -p \"invarexpr\" [IN "
             "\"context\"] | -P \"name\"] [-I] [-u] [-i] [-k bound]\n"
             "   -h              Prints the command usage.\n"
             "   -v <eng>        The verification engine to be used (bdd, sat, smt)\n"
             "   -e <eng>        The trace execution engine to be used (bdd, sat, smt)\n"
             "   -n <number>     Checks only the INVARSPEC with the given index number.\n"
             "   -p <invar-expr> Checks only the given invariant formula.\n"
             "   -P <name>       Checks only the INVARSPEC with the given name.\n"
             "   -I              Use incremental FSM trace execution\n"
             "   -u              Use unsat-cores for refinement (Only with SMT exec)\n"
             "   -i              Use interpolants for refinement (Only woth SMT exec)\n"
             "   -k <bound>      The bound to be used for SAT/SMT verification\n"};

constexpr Cmd_CommandTexts CHECK_LTLSPEC_INC_COI_TEXTS = {
    .help = nullptr,
    .usage = "usage: check_ltlspec_inc_coi [-h] -v eng -e eng [-n number | -p \"ltlexpr\" [IN "
             "\"context\"] | -P \"name\"] [-I] [-u] [-i] [-k bound]\n"
             "   -h            Prints the command usage.\n"
             "   -v <eng>      The verification engine to be used (bdd, sat, smt)\n"
             "   -e <eng>      The trace execution engine to be used (bdd, sat, smt)\n"
             "   -n <number>   Checks only the LTLSPEC with the given index number.\n"
             "   -p <ltl-expr> Checks only the given ltl formula.\n"
             "   -P <name>     Checks only the LTLSPEC with the given name.\n"
             "   -I            Use incremental FSM trace execution\n"
             "   -u            Use unsat-cores for refinement (Only with SMT exec)\n"
             "   -i            Use interpolants for refinement (Only with SMT exec)\n"
             "   -k <bound>    The bound to be used for SAT/SMT verification\n"};

// The BDD commands take no bound and no refinement by -u or -i. Their letters in COMMANDS,
// "hp:n:P:I", leave these flags out as well, so a change to the flags has to be made in both
// places.
constexpr Cmd_CommandTexts CHECK_INVAR_INC_COI_BDD_TEXTS = {
    .help = nullptr,
    .usage = "usage: check_invar_inc_coi_bdd [-h] | [-n \"number\" | -p \"invarexpr\" [IN "
             "\"context\"] | -P \"name\"] [-I]\n"
             "   -h              Prints the command usage.\n"
             "   -n <number>     Checks only the INVARSPEC with the given index number.\n"
             "   -p <invar-expr> Checks only the given invariant formula.\n"
             "   -P <name>       Checks only the INVARSPEC with the given name.\n"
             "   -I              Use incremental FSM trace execution\n"};

constexpr Cmd_CommandTexts CHECK_LTLSPEC_INC_COI_BDD_TEXTS = {
    .help = nullptr,
    .usage = "usage: check_ltlspec_inc_coi_bdd [-h] | [-n number | -p \"ltl-expr\" [IN "
             "\"context\"] | -P \"name\"] [-I]\n"
             "   -h            Prints the command usage.\n"
             "   -n <number>   Checks only the LTLSPEC with the given index number.\n"
             "   -p <ltl-expr> Checks only the given ltl formula.\n"
             "   -P <name>     Checks only the LTLSPEC with the given name.\n"
             "   -I            Use incremental FSM trace execution\n"};

constexpr Cmd_CommandTexts CHECK_INVAR_INC_COI_BMC_TEXTS = {
    .help = nullptr,
    .usage = "usage: check_invar_inc_coi_bmc [-h] | [-n number | -p \"invarexpr\" [IN \"context\"] "
             "| -P \"name\"] [-I] [-k bound]\n"
             "   -h              Prints the command usage.\n"
             "   -k <bound>      The bound to be used for SAT verification\n"
             "   -n <number>     Checks only the INVARSPEC with the given index number.\n"
             "   -p <invar-expr> Checks only the given invariant formula.\n"
             "   -P <name>       Checks only the INVARSPEC with the given name.\n"
             "   -I              Use incremental FSM trace execution\n"};

constexpr Cmd_CommandTexts CHECK_LTLSPEC_INC_COI_BMC_TEXTS = {
    .help = nullptr,
    .usage = "usage: check_ltlspec_inc_coi_bmc [-h] | [-n number | -p \"ltl-expr\" [IN "
             "\"context\"] | -P \"name\"] [-I] [-k bound]\n"
             "   -h            Prints the command usage.\n"
             "   -k <bound>    The bound to be used for SAT verification\n"
             "   -n <number>   Checks only the LTLSPEC with the given index number.\n"
             "   -p <ltl-expr> Checks only the given ltl formula.\n"
             "   -P <name>     Checks only the LTLSPEC with the given name.\n"
             "   -I            Use incremental FSM trace execution\n"};

constexpr Cmd_CommandTexts QRX_CHECK_INVAR_INC_COI_TEXTS = {
    .help = nullptr,
    .usage = "usage: qrx_check_invar_inc_coi [-h] | [-n number | -p \"invarexpr\" [IN \"context\"] "
             "| -P \"name\"] [-I] [-u] [-i] [-k bound]\n"
             "   -h              Prints the command usage.\n"
             "   -k <bound>      The bound to be used for SAT verification\n"
             "   -n <number>     Checks only the INVARSPEC with the given index number.\n"
             "   -p <invar-expr> Checks only the given invariant formula.\n"
             "   -P <name>       Checks only the INVARSPEC with the given name.\n"
             "   -i              Use interpolants for refinement (unsupported yet)\n"
             "   -u              Use unsat-cores for refinement (unsupported yet)\n"
             "   -I              Use incremental FSM trace execution\n"};

constexpr Cmd_CommandTexts QRX_CHECK_LTLSPEC_INC_COI_TEXTS = {
    .help = nullptr,
    .usage = "usage: qrx_check_ltlspec_inc_coi [-h] | [-n number | -p \"ltl-expr\" [IN\"context\"] "
             "| -P \"name\"] [-I] [-u] [-i] [-k bound]\n"
             "   -h            Prints the command usage.\n"
             "   -k <bound>    The bound to be used for SAT verification\n"
             "   -n <number>   Checks only the LTLSPEC with the given index number.\n"
             "   -p <ltl-expr> Checks only the given ltl formula.\n"
             "   -P <name>     Checks only the LTLSPEC with the given name.\n"
             "   -i            Use interpolants for refinement\n"
             "   -u            Use unsat-cores for refinement\n"
             "   -I            Use incremental FSM trace execution\n"};

// Selects the engines and, in check_one, the family of checking functions. General takes its two
// engines from -v and -e, while the other three fix them and so need a single readiness check.
enum class Variant { General, Bdd, Bmc, Qrx };

// One row holds what differs between the commands, so that run needs no code of its own for each.
// The letters follow the getopt convention: a colon means that the flag before it takes an
// argument, as in "k:".
struct IncCoiCommand {
  const char* name;
  const char* letters;
  Variant variant;
  Prop_Type kind;
  const Cmd_CommandTexts* texts;
  int none_result; // when the database holds no property of the kind
};

// The command functions pick their row by position, so a row inserted or moved here shifts the
// numbers they use. The last column differs between rows: with no property of the kind,
// check_invar_inc_coi_bdd gives 1 but check_ltlspec_inc_coi_bdd gives 0.
constexpr IncCoiCommand COMMANDS[] = {
    {"check_invar_inc_coi", "hp:n:P:Iv:e:uik:", Variant::General, Prop_Invar,
     &CHECK_INVAR_INC_COI_TEXTS, 1},
    {"check_ltlspec_inc_coi", "hp:n:P:Iv:e:uik:", Variant::General, Prop_Ltl,
     &CHECK_LTLSPEC_INC_COI_TEXTS, 1},
    {"check_invar_inc_coi_bdd", "hp:n:P:I", Variant::Bdd, Prop_Invar,
     &CHECK_INVAR_INC_COI_BDD_TEXTS, 1},
    {"check_ltlspec_inc_coi_bdd", "hp:n:P:I", Variant::Bdd, Prop_Ltl,
     &CHECK_LTLSPEC_INC_COI_BDD_TEXTS, 0},
    {"check_invar_inc_coi_bmc", "hp:n:P:k:I", Variant::Bmc, Prop_Invar,
     &CHECK_INVAR_INC_COI_BMC_TEXTS, 1},
    {"check_ltlspec_inc_coi_bmc", "hp:n:P:k:I", Variant::Bmc, Prop_Ltl,
     &CHECK_LTLSPEC_INC_COI_BMC_TEXTS, 0},
    {"qrx_check_invar_inc_coi", "hp:n:P:k:iuI", Variant::Qrx, Prop_Invar,
     &QRX_CHECK_INVAR_INC_COI_TEXTS, 0},
    {"qrx_check_ltlspec_inc_coi", "hp:n:P:k:iIu", Variant::Qrx, Prop_Ltl,
     &QRX_CHECK_LTLSPEC_INC_COI_TEXTS, 0},
};

constexpr const char* UNSUPPORTED_MODES =
    "** Options -u and -i are not currently supported.\n** They will be supported in next "
    "version.\n";

// The readiness check of one engine.
bool engine_ready(TesselEnv_ptr env, int engine, FILE* err) {
  // The default branch stands for SMT. No unset engine gets here, because run refuses a missing -v
  // or -e, and a name that parses to 0, before it asks for readiness.
  switch (engine) {
  case ICOI_ENGINE_BDD:
    return Compile_check_if_encoding_was_built(env, err) == 0;
  case ICOI_ENGINE_SAT:
    return Bmc_check_if_model_was_built(env, err, false) == 0;
  default:
    return Quorix_check_if_model_was_built(env, err) == 0;
  }
}

// The engines v and e matter only to the General variant and are 0 for the others; the BDD
// functions do not receive the bound either. The result is passed back unchanged, and run treats
// nonzero as the signal to stop.
int check_one(TesselEnv_ptr env, const IncCoiCommand& cmd, Prop_ptr prop, int bound, int v, int e,
              int mode) {
  const bool invar = cmd.kind == Prop_Invar;
  switch (cmd.variant) {
  case Variant::General:
    return ICoiMc_CheckPropertyIncCoi(env, prop, bound, v, e, mode);
  case Variant::Bdd:
    return invar ? ICoiMc_CheckInvarIncCoi(env, prop, mode)
                 : ICoiMc_CheckLtlIncCoi(env, prop, mode);
  case Variant::Bmc:
    return invar ? ICoiMc_CheckInvarIncCoiBmc(env, prop, bound, mode)
                 : ICoiMc_CheckLtlIncCoiBmc(env, prop, bound, mode);
  case Variant::Qrx:
    return invar ? ICoiMc_CheckInvarIncCoiQrx(env, prop, bound, mode)
                 : ICoiMc_CheckLtlIncCoiQrx(env, prop, bound, mode);
  }
  // The four variants all return inside the switch, so this is reached only by a value outside the
  // enumeration, which then counts as a failure.
  return 1;
}

int run(TesselEnv_ptr env, int argc, char** argv, const IncCoiCommand& cmd) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  // Every misuse of the flags returns through this one call, so the text shown is that of the
  // command in the row, not of the shared body.
  auto usage = [&] { return Cmd_CommandUsage(env, *cmd.texts); };

  // An index of -1 means that no property was chosen, and 0 in v or e that no engine was. For
  // mode, 0 stands for none of -I, -u and -i, and it is passed on to the check as it is.
  int index = -1, mode = 0, bound = 0, v = 0, e = 0;
  bool have_prop = false, have_mode = false, have_k = false, have_v = false, have_e = false;
  std::string name, text;
  bool by_name = false, by_text = false;

  // The scan state is local, so each call starts again from the first argument whatever an earlier
  // command left behind.
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, cmd.letters)) != -1) {
    switch (c) {
    case 'n':
      // One flag guards -n, -p and -P together, so "-n 1 -P foo" is refused just like "-n 1 -n 2".
      // That leaves at most one source for the index after the loop.
      if (have_prop) return usage();
      have_prop = true;
      index = PropShell_get_prop_index_from_string(dba, st.optarg);
      // A bad index ends the command here; carried on, the -1 would read as "no property chosen"
      // and start a check of every property of the kind.
      if (index == -1) return 1;
      break;
    // The argument is only stored at this point. Looking up the name or adding the formula waits
    // until all flags and readiness checks have passed, so a refused command leaves the database
    // as it was.
    case 'P':
    case 'p':
      if (have_prop) return usage();
      have_prop = true;
      (c == 'P' ? name : text) = st.optarg;
      (c == 'P' ? by_name : by_text) = true;
      break;
    case 'I':
    case 'u':
    case 'i':
      // The modes exclude each other, so "-I -u" gives the usage text, and so does the same letter
      // given twice.
      if (have_mode) return usage();
      have_mode = true;
      mode = c == 'I'   ? ICOI_METHOD_INCREMENTAL
             : c == 'u' ? ICOI_METHOD_UNSAT_CORE
                        : ICOI_METHOD_INTERPOLANT;
      break;
    case 'k':
      if (have_k) return usage();
      have_k = true;
      // Zero is a valid bound: "-k 0" is accepted, while "-k -1" and text that is not a number end
      // the command with an error.
      if (util_str2int(st.optarg, &bound) != 0 || bound < 0) {
        ErrorMgr_error_invalid_number(errors, st.optarg);
        return 1;
      }
      break;
    case 'v':
    case 'e': {
      // Both letters share this branch, with the pointer selecting which "seen" marker to test and
      // set. "-v sat -e sat" is therefore fine, but a second -v is refused.
      bool* seen = c == 'v' ? &have_v : &have_e;
      if (*seen) return usage();
      *seen = true;
      const int engine = inc_coi_parse_engine(streams, st.optarg);
      // The parser has already named the available engines on the error stream, so only the usage
      // text is added here. Zero can serve as the failure value because the engine codes are 1, 2
      // and 4.
      if (engine == 0) return usage();
      (c == 'v' ? v : e) = engine;
      break;
    }
    // The letter h has no case of its own and lands here, together with whatever else getopt
    // reports as unknown.
    default:
      return usage();
    }
  }
  // Words left over after the flags are refused, so a formula given without -p is not silently
  // ignored.
  if (st.optind < argc) return usage();

  // Only General has these flags in its letters. Both are mandatory, and this is settled before
  // the model is looked at, so a missing engine is reported even when no model has been read.
  if (cmd.variant == Variant::General) {
    if (!have_v) {
      StreamMgr_print_error(streams, "Please select a verification engine using option \"-v\".\n");
      return usage();
    }
    if (!have_e) {
      StreamMgr_print_error(streams, "Please select an execution engine using option \"-e\".\n");
      return usage();
    }
  }
  // The tests go from the common stages to the particular one: flattening, then the flat model,
  // then whatever the engine needs. The first one that fails ends the command.
  if (Compile_check_if_flattening_was_built(env, err) != 0) return 1;
  if (Compile_check_if_flat_model_was_built(env, err, false) != 0) return 1;
  switch (cmd.variant) {
  case Variant::General:
    // The second test is skipped when both engines are the same, so one missing stage is not
    // reported twice. With "-v sat -e bdd" the BMC model is tested first and the encoding after
    // it.
    if (!engine_ready(env, v, err) || (e != v && !engine_ready(env, e, err))) return 1;
    break;
  case Variant::Bdd:
    if (!engine_ready(env, ICOI_ENGINE_BDD, err)) return 1;
    break;
  case Variant::Bmc:
    if (!engine_ready(env, ICOI_ENGINE_SAT, err)) return 1;
    break;
  case Variant::Qrx:
    if (!engine_ready(env, ICOI_ENGINE_SMT, err)) return 1;
    break;
  }
  const bool refining = mode == ICOI_METHOD_UNSAT_CORE || mode == ICOI_METHOD_INTERPOLANT;
  // This comes before the general refusal of -u and -i below, so that "-u -e sat" is told about
  // the engine and "-u -e smt" about the mode.
  if (cmd.variant == Variant::General && refining && e != ICOI_ENGINE_SMT) {
    StreamMgr_print_error(streams, "Unsat-core or interpolant trace re-execution can only be used "
                                   "with SMT execution engine\n");
    return 1;
  }
  // The flag have_k is needed because bound starts at 0, which is also a valid argument: "-k 0"
  // must stay 0 and not be replaced by the default from the options.
  if (!have_k) {
    bound = get_bmc_pb_length(TesselEnv_options(env));
  } else if (cmd.variant == Variant::General && v == ICOI_ENGINE_BDD) {
    // Only a warning: the run goes on, and the bound is still handed to the check.
    StreamMgr_print_error(streams, "*** WARNING: given -k option will be ignored, since using BDD "
                                   "engine for verification ***\n");
  }
  // Both refinement modes end here, before -p can add a formula, so check_one sees only mode 0 or
  // the incremental one.
  if (refining) {
    StreamMgr_print_output(streams, "%s", UNSUPPORTED_MODES);
    return 1;
  }

  std::vector<Prop_ptr> props;
  if (by_text) {
    // The formula becomes an ordinary property of the database, typed as the command's kind, and
    // remains there after the check. Its new index then follows the same path as one given with
    // -n.
    const int added = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env),
                                                        text.c_str(), cmd.kind, Nil);
    if (added == -1) return 1;
    index = added;
  } else if (by_name) {
    index = PropDbAccessor_prop_parse_name(dba, name.c_str());
    if (index == -1) {
      StreamMgr_print_output(streams, "No property named \"%s\"\n", name.c_str());
      return 1;
    }
  }
  // The three ways to choose a property meet here as one index, so existence and type are tested
  // once for all of them.
  if (index != -1) {
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
    if (prop == nullptr) {
      StreamMgr_print_error(streams, "Property %d does not exist\n", index);
      return 1;
    }
    // Needed for -n and -P, which can point at a property of another kind: an LTL command given
    // the index of an invariant must stop here, because check_one chooses its function by the
    // command's kind and not by the property's.
    if (Prop_get_type(prop) != cmd.kind) {
      StreamMgr_print_error(streams, "%s",
                            cmd.variant == Variant::General
                                ? "Specified spec is not of the correct type\n"
                            : cmd.kind == Prop_Invar ? "Specified spec is not INVAR\n"
                                                     : "Specified spec is not LTL\n");
      return 1;
    }
    return check_one(env, cmd, prop, bound, v, e, mode);
  }
  props = PropDbAccessor_prepare_prop_list(dba, cmd.kind);
  // An empty list is no error for some commands, so the result comes from the row.
  if (props.empty()) return cmd.none_result;
  for (Prop_ptr prop : props) {
    const int r = check_one(env, cmd, prop, bound, v, e, mode);
    // The first nonzero result ends the loop and becomes the result of the command; the properties
    // after it are not checked.
    if (r != 0) return r;
  }
  return 0;
}

} // namespace

// Names are compared exactly and case counts, so "BDD" is refused. A new engine needs a comparison
// here, its name in the message below and a case in engine_ready, where it would otherwise be
// treated as SMT.
int inc_coi_parse_engine(StreamMgr_ptr streams, const char* text) {
  if (std::strcmp(text, "bdd") == 0) return ICOI_ENGINE_BDD;
  if (std::strcmp(text, "sat") == 0) return ICOI_ENGINE_SAT;
  if (std::strcmp(text, "smt") == 0) return ICOI_ENGINE_SMT;
  StreamMgr_print_error(streams, "Undefined engine '%s', available engines are: bdd", text);
  StreamMgr_print_error(streams, ", sat");
  StreamMgr_print_error(streams, ", smt");
  StreamMgr_print_error(streams, "\n");
  return 0;
}

// The number in each of these functions is the position of its row in COMMANDS. A wrong one would
// still compile, but would run another command's flags and kind under this name.
int CommandCheckInvarIncCoi(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, COMMANDS[0]);
}
int CommandCheckLtlspecIncCoi(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, COMMANDS[1]);
}
int CommandCheckInvarIncCoiBdd(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, COMMANDS[2]);
}
int CommandCheckLtlspecIncCoiBdd(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, COMMANDS[3]);
}
int CommandCheckInvarIncCoiBmc(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, COMMANDS[4]);
}
int CommandCheckLtlspecIncCoiBmc(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, COMMANDS[5]);
}
int CommandQrxCheckInvarIncCoi(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, COMMANDS[6]);
}
int CommandQrxCheckLtlspecIncCoi(TesselEnv_ptr env, int argc, char** argv) {
  return run(env, argc, argv, COMMANDS[7]);
}

// The names are written out here, in COMMANDS and in ICoiMc_quit_cmd, so a renamed or added
// command has to be changed in all three.
void ICoiMc_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "check_invar_inc_coi", CommandCheckInvarIncCoi, 0, true);
  Cmd_CommandAdd(env, "check_ltlspec_inc_coi", CommandCheckLtlspecIncCoi, 0, true);
  Cmd_CommandAdd(env, "check_invar_inc_coi_bdd", CommandCheckInvarIncCoiBdd, 0, true);
  Cmd_CommandAdd(env, "check_ltlspec_inc_coi_bdd", CommandCheckLtlspecIncCoiBdd, 0, true);
  Cmd_CommandAdd(env, "check_invar_inc_coi_bmc", CommandCheckInvarIncCoiBmc, 0, true);
  Cmd_CommandAdd(env, "check_ltlspec_inc_coi_bmc", CommandCheckLtlspecIncCoiBmc, 0, true);
  Cmd_CommandAdd(env, "qrx_check_invar_inc_coi", CommandQrxCheckInvarIncCoi, 0, true);
  Cmd_CommandAdd(env, "qrx_check_ltlspec_inc_coi", CommandQrxCheckLtlspecIncCoi, 0, true);
}

// A false result can leave the work half done: if the third name is missing, the first two
// commands are already removed and the last five stay registered.
bool ICoiMc_quit_cmd(TesselEnv_ptr env) {
  static const char* const names[] = {"check_invar_inc_coi",       "check_ltlspec_inc_coi",
                                      "check_invar_inc_coi_bdd",   "check_ltlspec_inc_coi_bdd",
                                      "check_ltlspec_inc_coi_bmc", "check_invar_inc_coi_bmc",
                                      "qrx_check_invar_inc_coi",   "qrx_check_ltlspec_inc_coi"};
  for (const char* name : names) {
    if (!Cmd_CommandDefined(env, name)) return false;
    Cmd_CommandRemove(env, name);
  }
  return true;
}
