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
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Turns command-line flags into an Ic3Request and carries it through engine choice, property
// selection, the run and the printing of results. Each checking command has a reader that loads
// engine defaults and then overwrites them option by option; check_ic3 does the rest for all
// three. The request holds the records of both engines because the engine is picked only after the
// options are read, and because one run may use both. Letters with a common meaning are handled in
// one place and the others in a lambda of each reader. The two VMT commands have option loops of
// their own and do not use the request.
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

// Tells the shared code which checking command is running. It selects the option letters and
// usage, the property types accepted and the library function called; AsInvar is the one that
// accepts both invariants and LTL properties.
enum class Ic3Kind { Invar, Ltl, AsInvar };

// The two records are filled side by side. An option known to both engines must be written to
// both, or its effect would depend on which engine is picked later.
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

// What a checking command's options ask for.
struct Ic3Request {
  Ic3Records rec;
  bool force_smt = false;         // -i
  // Also copied into the AIG record by -K. This copy is what the engine choice reads, because the
  // value 2 rules the SMT engine out.
  int live_algorithm = 1;         // check_ltlspec_ic3 -K
  // Needed because 0 is a meaningful bound. With "-l 0" the bound stays 0, while without -l
  // run_engine puts in the default for the SMT engine; the number alone could not tell the two
  // apart.
  bool klive_bound_given = false; // check_ltlspec_ic3 -l
  bool pattern = false;           // check_property_as_invar_ic3 -l
  // Set as soon as a choice is seen, before the property is found. A failed lookup ends the
  // command, so a request that gets as far as check_ic3 does not carry a choice that could not be
  // resolved.
  bool have_prop = false;         // a property chosen by -n, -P or its text
  Prop_ptr prop = nullptr;        // that property; null: every one of the command's kinds
};

// The integer of an option's argument; false after the error.
bool int_arg(TesselEnv_ptr env, const char* arg, int* n) {
  // Zero from util_str2int means success. On failure the message is printed here, so callers only
  // have to stop.
  if (util_str2int(arg, n) == 0) return true;
  ErrorMgr_error_invalid_number(TesselEnv_errors(env), arg);
  return false;
}

// Returns false so that a reader can print the usage and fail in a single return statement.
bool usage_of(TesselEnv_ptr env, const Cmd_CommandTexts& texts) {
  Cmd_CommandUsage(env, texts);
  return false;
}

// A command checks one chosen property at most: a second choice is a usage
// error.
bool choose_once(TesselEnv_ptr env, const Cmd_CommandTexts& texts, Ic3Request& q) {
  // This test covers every way of choosing a property, so "-n 0 -P x" is refused as firmly as "-n
  // 0 -n 1".
  if (q.have_prop) return usage_of(env, texts);
  q.have_prop = true;
  return true;
}

// The property of a text of the type, parsed in the Boolean encoder's table.
bool choose_text(TesselEnv_ptr env, const Cmd_CommandTexts& texts, Ic3Request& q, const char* text,
                 Prop_Type type) {
  if (!choose_once(env, texts, q)) return false;
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  const int index =
      PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), text, type, Nil);
  // An index of -1 means the text gave no property; the caller then ends the command without a
  // message of its own.
  if (index == -1) return false;
  q.prop = PropDbAccessor_get_prop_at_index(dba, index);
  return true;
}

// -O n of check_ltlspec_ic3 and check_property_as_invar_ic3: 0, 1 or 2.
bool preprocessing_arg(TesselEnv_ptr env, const char* arg, int* n) {
  if (!int_arg(env, arg, n)) return false;
  // Refuses a bad level as soon as it is read, whereas check_invar_ic3 stores its level and leaves
  // the range to values_hold.
  if (*n >= 0 && *n <= 2) return true;
  StreamMgr_print_error(TesselEnv_streams(env), "Error option -O requires as argument 0, 1 or 2\n");
  return false;
}

// The answer of an option handler. Taken goes on to the next option, Other offers the letter to
// the next handler and finally leads to the usage, and Stop ends the command because something has
// already been printed.
enum class Read { Taken, Other, Stop };

// The options that set fields of the AIG engines' record and, where the
// SMT engine has the same, of its record: to the option's number, or to a
// value of their own.
struct NumberOption {
  char letter;
  int Ic3Tenic3Opts::*tenic3;
  // A null member pointer marks an option the SMT engine has no field for, so it must be tested
  // before use.
  int Ic3Qrxic3Opts::*smt; // null: none
};
// For example, "-v 3" writes 3 to the verbosity of both records, while "-m 2" reaches only the AIG
// record. The -k bound has a different field name in each record, which is why a row keeps two
// member pointers.
constexpr NumberOption NUMBER_OPTIONS[] = {
    {'m', &Ic3Tenic3Opts::max_solvers, nullptr},
    {'u', &Ic3Tenic3Opts::unroll, nullptr},
    {'v', &Ic3Tenic3Opts::verbosity, &Ic3Qrxic3Opts::verbosity},
    {'k', &Ic3Tenic3Opts::bound, &Ic3Qrxic3Opts::max_frames},
};
struct FlagOption {
  char letter;
  bool Ic3Tenic3Opts::*tenic3;
  bool Ic3Qrxic3Opts::*smt; // null: none
  bool value;
};
// The last column is the value stored when the flag is present. It is false for -d because the
// field says whether to build counterexamples and the flag turns that off.
constexpr FlagOption FLAG_OPTIONS[] = {
    {'d', &Ic3Tenic3Opts::counter_examples, &Ic3Qrxic3Opts::counter_examples, false},
    {'g', &Ic3Tenic3Opts::generalization, nullptr, true},
    {'Y', &Ic3Tenic3Opts::portfolio, &Ic3Qrxic3Opts::portfolio, true},
};

// An option that means the same in the three commands (-k is not one of
// check_property_as_invar_ic3's letters, so it never comes here from
// there); Read::Other for a letter of the command's own, Read::Stop when
// the command ends (after the usage or the error).
Read read_shared_option(TesselEnv_ptr env, Ic3Kind kind, const Cmd_CommandTexts& texts, int c,
                        const char* arg, Ic3Request& q) {
  Ic3Records& rec = q.rec;
  int n = 0;
  // The tables are searched before the switch, and this whole function runs before the command's
  // own handler. A letter listed in them therefore cannot be given another meaning by a single
  // command.
  for (const NumberOption& o : NUMBER_OPTIONS) {
    if (c != o.letter) continue;
    // The number is parsed before either record is touched, so a bad argument changes nothing.
    if (!int_arg(env, arg, &n)) return Read::Stop;
    rec.tenic3.*o.tenic3 = n;
    if (o.smt != nullptr) rec.smt.*o.smt = n;
    return Read::Taken;
  }
  for (const FlagOption& o : FLAG_OPTIONS) {
    if (c != o.letter) continue;
    rec.tenic3.*o.tenic3 = o.value;
    if (o.smt != nullptr) rec.smt.*o.smt = o.value;
    return Read::Taken;
  }
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  switch (c) {
  case 'h':
    Cmd_CommandUsage(env, texts);
    return Read::Stop;
  case 'i':
    q.force_smt = true;
    return Read::Taken;
  case 'a':
    // The AIG engines of check_ltlspec_ic3 have no abstraction.
    if (!int_arg(env, arg, &n)) return Read::Stop;
    if (kind != Ic3Kind::Ltl) rec.tenic3.abstraction = n != 0;
    // One number sets two fields: "-a 0" gives false and false, "-a 1" gives true and false, and
    // "-a 2" gives true and true. Boolean variables are thus abstracted only from level 2 upwards.
    rec.smt.abstraction = n != 0;
    rec.smt.abstract_bool_vars = n >= 2;
    return Read::Taken;
  case 'p':
    // check_property_as_invar_ic3 takes -I and -L instead.
    return choose_text(env, texts, q, arg, kind == Ic3Kind::Ltl ? Prop_Ltl : Prop_Invar)
               ? Read::Taken
               : Read::Stop;
  case 'n': {
    // The check for a second choice comes before the lookup, so a repeated option gives the usage
    // even when its own argument is bad.
    if (!choose_once(env, texts, q)) return Read::Stop;
    const int index = PropShell_get_prop_index_from_string(dba, arg);
    if (index == -1) return Read::Stop;
    // The type of a property chosen by number or name is not tested here; properties_to_check does
    // that once the options are complete.
    q.prop = PropDbAccessor_get_prop_at_index(dba, index);
    return Read::Taken;
  }
  case 'P': {
    if (!choose_once(env, texts, q)) return Read::Stop;
    const int index = PropDbAccessor_prop_parse_name(dba, arg);
    if (index == -1) {
      StreamMgr_print_error(TesselEnv_streams(env), "No property named \"%s\"\n", arg);
      return Read::Stop;
    }
    q.prop = PropDbAccessor_get_prop_at_index(dba, index);
    return Read::Taken;
  }
  default:
    return Read::Other;
  }
}

// The checks of the values read: -v at least 0, check_invar_ic3's -O at
// most 2, and -m at least 1 (but for check_ltlspec_ic3).
bool values_hold(TesselEnv_ptr env, Ic3Kind kind, const Ic3Request& q) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Testing the AIG record is enough even when the SMT engine will run, because -v writes the same
  // number to both records.
  if (q.rec.tenic3.verbosity < 0) {
    StreamMgr_print_error(streams, "Error option -v requires an argument greater or equal to 0\n");
    return false;
  }
  // The field holds the number given to -O, or the default when -O is absent. This test is for
  // check_invar_ic3 only, since the other two commands refuse a bad level while reading it.
  if (kind == Ic3Kind::Invar && q.rec.tenic3.preprocessing > 2) {
    StreamMgr_print_error(streams, "Error option -O requires as argument 0, 1 or 2\n");
    return false;
  }
  if (kind != Ic3Kind::Ltl && q.rec.tenic3.max_solvers < 1) {
    StreamMgr_print_error(streams, "Error option -m requires an argument greater or equal to 1\n");
    return false;
  }
  return true;
}

// The letters and texts of a checking command.
struct Ic3Command {
  const char* letters;
  // A reference, so the texts must outlive the command record; the ones used are constants of this
  // file, which last as long as the program.
  const Cmd_CommandTexts& texts;
};

const Ic3Command& command_of(Ic3Kind kind) {
  // A colon after a letter means that it takes an argument. The same letter can differ between
  // commands: l takes a number in the LTL list but is a plain flag in the as-invariant list, so
  // such letters belong in the own handlers.
  static const Ic3Command invar{"hdin:p:P:a:gO:m:v:Yk:u:", INVAR_IC3_TEXTS};
  static const Ic3Command ltl{"hdigO:n:p:P:v:m:eE:LYa:l:k:K:u:F", LTL_IC3_TEXTS};
  static const Ic3Command as_invar{"hdiln:I:L::P:a:gO:m:v:Yu:", PROP_IC3_TEXTS};
  return kind == Ic3Kind::Invar ? invar : kind == Ic3Kind::Ltl ? ltl : as_invar;
}

// Reads a command's options: those the three share, then each of the
// command's own letters through own(letter, argument) (Read::Other for a
// letter it does not take: the usage), then checks the values read; false
// when the command ends (after the usage or the error).
template <class Own>
bool read_options(TesselEnv_ptr env, int argc, char** argv, Ic3Kind kind, Ic3Request& q, Own own) {
  const Ic3Command& command = command_of(kind);
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, command.letters)) != -1) {
    // Each letter goes first to the shared handler and then, only if that answers Other, to the
    // command's own. If both decline, which includes an unknown option, the usage ends the
    // command.
    Read r = read_shared_option(env, kind, command.texts, c, st.optarg, q);
    if (r == Read::Other) r = own(c, st.optarg);
    if (r == Read::Other) return usage_of(env, command.texts);
    if (r == Read::Stop) return false;
  }
  // Words left over after the options are an error, since none of these commands takes a plain
  // argument.
  if (st.optind < argc) return usage_of(env, command.texts);
  // Runs after the loop so that the values judged are the final ones: for "-v -1 -v 2" only the 2
  // counts.
  return values_hold(env, kind, q);
}

// The options of check_invar_ic3.
bool read_invar_options(TesselEnv_ptr env, int argc, char** argv, Ic3Request& q) {
  // Defaults have to be loaded before the loop, because an option overwrites only the fields it
  // names and the rest keep what was set here.
  init_invar(&q.rec, env);
  // -O alone is its own; its range is checked once every option is read.
  const auto own = [&](int c, const char* arg) -> Read {
    if (c != 'O') return Read::Other;
    int n = 0;
    if (!int_arg(env, arg, &n)) return Read::Stop;
    // One level is spread over both records: 0 gives no simple property and no reset state, 1
    // gives the simple property only, and 2 gives both. The AIG engine gets the number as it is.
    q.rec.tenic3.preprocessing = n;
    q.rec.smt.make_simple_property = n > 0;
    q.rec.smt.add_initial_reset = n >= 2;
    return Read::Taken;
  };
  return read_options(env, argc, argv, Ic3Kind::Invar, q, own);
}

// The options of check_ltlspec_ic3.
bool read_ltl_options(TesselEnv_ptr env, int argc, char** argv, Ic3Request& q) {
  Ic3_tenic3_opts_init_ltl(&q.rec.tenic3, env);
  Ic3_qrxic3_opts_init_ltl(&q.rec.smt, env);
  const auto own = [&](int c, const char* arg) -> Read {
    int n = 0;
    switch (c) {
    case 'O':
      if (!preprocessing_arg(env, arg, &n)) return Read::Stop;
      // The AIG engine has just two levels here, so "-O 2" becomes 1 for it, while the SMT engine
      // does see the difference: 2 adds the initial reset state that 1 leaves out.
      q.rec.tenic3.preprocessing = n != 0 ? 1 : 0;
      q.rec.smt.make_simple_property = n != 0;
      q.rec.smt.add_initial_reset = n == 2;
      return Read::Taken;
    case 'e':
      q.rec.tenic3.live_constraints = false;
      return Read::Taken;
    case 'E':
      if (!int_arg(env, arg, &n)) return Read::Stop;
      q.rec.tenic3.live_candidates = n;
      return Read::Taken;
    case 'K':
      // A wrong number is told, then the usage.
      if (!int_arg(env, arg, &n) || n < 0 || n > 2) return Read::Other;
      // The choice is stored three times. The request's copy guides the engine choice, the AIG
      // record gets the number, and the SMT record gets only whether it is 0, so "-K 0" sets l2s
      // and "-K 1" clears it.
      q.live_algorithm = n;
      q.rec.tenic3.live_algorithm = n;
      q.rec.smt.l2s = n == 0;
      return Read::Taken;
    case 'F':
      init_invar(&q.rec, env);
      return Read::Taken;
    case 'l':
      if (!int_arg(env, arg, &n)) return Read::Stop;
      // The bound goes to both engines, but only the SMT path looks at the flag set below: without
      // it, run_engine replaces the bound there.
      q.rec.tenic3.klive_max_k = n;
      q.rec.smt.klive_max_k = n;
      q.klive_bound_given = true;
      return Read::Taken;
    case 'L':
      q.rec.tenic3.klive_use_bmc = false;
      q.rec.smt.klive_use_bmc = false;
      return Read::Taken;
    default:
      return Read::Other;
    }
  };
  return read_options(env, argc, argv, Ic3Kind::Ltl, q, own);
}

// The options of check_property_as_invar_ic3.
bool read_as_invar_options(TesselEnv_ptr env, int argc, char** argv, Ic3Request& q) {
  const Cmd_CommandTexts& texts = command_of(Ic3Kind::AsInvar).texts;
  // Both records get the invariant defaults although LTL properties are accepted too, because this
  // command checks them as invariants.
  init_invar(&q.rec, env);
  const auto own = [&](int c, const char* arg) -> Read {
    int n = 0;
    switch (c) {
    case 'O':
      if (!preprocessing_arg(env, arg, &n)) return Read::Stop;
      q.rec.tenic3.preprocessing = n;
      q.rec.smt.make_simple_property = n != 0;
      q.rec.smt.abstract_bool_vars = n == 2;
      return Read::Taken;
    case 'l':
      q.pattern = true;
      return Read::Taken;
    // Takes the place of -p, and shares its limit of one chosen property with -n and -P.
    case 'I':
      return choose_text(env, texts, q, arg, Prop_Invar) ? Read::Taken : Read::Stop;
    case 'L':
      return choose_text(env, texts, q, arg, Prop_Ltl) ? Read::Taken : Read::Stop;
    default:
      return Read::Other;
    }
  };
  return read_options(env, argc, argv, Ic3Kind::AsInvar, q, own);
}

// Whether the SMT engine can take a property of a finite model in place of
// the AIG library: check_invar_ic3, and check_ltlspec_ic3 but for -K 2 (an
// algorithm of finite models only), once the SMT model is built.
bool smt_engine_may_stand_in(TesselEnv_ptr env, Ic3Kind kind, const Ic3Request& q) {
  // The as-invariant command is excluded outright, so on a finite model without -i it stays with
  // the AIG library whatever models are built.
  if (kind == Ic3Kind::AsInvar || (kind == Ic3Kind::Ltl && q.live_algorithm == 2)) return false;
  // This is only a probe, and the answer no is a normal outcome, so no error stream is passed. The
  // calls whose failure ends the command pass err_of(env).
  return Quorix_check_if_model_was_built(env, nullptr) == 0;
}

// Whether the property, through the defines it reads, uses a function only
// the SMT encoding evaluates (pow, sqrt, exp, sin, ..., pi): the Boolean
// encoding of a finite model has no bits for it. Walked with a stack.
bool needs_smt_encoding(TesselEnv_ptr env, Prop_ptr prop) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // Starts from the flattened expression, so the symbols met below can be looked up directly in
  // the symbol table.
  std::vector<node_ptr> todo{Prop_get_flattened_expr(prop, st)};
  // Nodes are remembered by pointer. Without this, a define that reads another one twice would
  // have it expanded twice, and the work would double at each level of such a chain.
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> operands;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    // Absent operands may be on the stack as Nil and are dropped here; insert reports false for a
    // node that was already visited.
    if (n == Nil || !seen.insert(n).second) continue;
    // A non-null keyword marks a function of the kind searched for. One is enough, so the walk
    // ends at once.
    if (NodeType_transcendental_keyword(node_get_type(n)) != nullptr) return true;
    if (Node_is_symbol(n)) {
      // A define is replaced by its body, so a function hidden behind several defines is still
      // found. Any other symbol is a leaf, and its operands, which are only parts of its name, are
      // not searched.
      if (SymbTable_is_symbol_define(st, n))
        todo.push_back(SymbTable_get_define_flatten_body(st, n));
      continue;
    }
    Node_get_operands(n, operands);
    todo.insert(todo.end(), operands.begin(), operands.end());
  }
  return false;
}

// Which engine runs: the AIG library for a finite model unless -i (or, where
// the SMT engine may stand in, when only the SMT model is built), with that
// engine's model built; false after the error.
bool choose_engine(TesselEnv_ptr env, Ic3Kind kind, const Ic3Request& q, bool* use_tenic3) {
  // Outcomes for a finite model without -i, where the SMT engine may stand in: with both models
  // built the AIG library runs, with only the SMT model the SMT engine runs, and with neither the
  // AIG library is kept and the missing Boolean model is reported. An infinite model or -i leads
  // to the SMT engine.
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (Compile_check_if_encoding_was_built(env, err_of(env)) != 0) return false;
  // A single variable of infinite precision is enough to rule out the AIG library for the whole
  // model.
  const bool infinite = SymbTable_contains_infinite_precision_variables(TesselEnv_symb_table(env));
  *use_tenic3 = !q.force_smt && !infinite;
  // Changes the choice only when the SMT model exists and the Boolean one does not, so a user who
  // built just one of them gets an engine that can run.
  if (*use_tenic3 && smt_engine_may_stand_in(env, kind, q) &&
      Compile_check_if_bool_model_was_built(env, nullptr, false) != 0)
    *use_tenic3 = false;
  // smt_engine_may_stand_in refuses -K 2, so the choice has not been changed above. Past this
  // test, -K 2 therefore implies the AIG library.
  if (kind == Ic3Kind::Ltl && q.live_algorithm == 2 && (infinite || q.force_smt)) {
    StreamMgr_print_error(streams, "Error: -K 2 is available only for finite-state models\n");
    return false;
  }
  // From here on a missing model is an error, reported on the error stream, because the choice is
  // final.
  if (*use_tenic3) return Compile_check_if_bool_model_was_built(env, err_of(env), false) == 0;
  if (Quorix_check_if_model_was_built(env, err_of(env)) != 0) return false;
  // Only a warning: the flag sits in the AIG record, which the SMT engine is not given, so the run
  // can go on.
  if (q.rec.tenic3.generalization && kind != Ic3Kind::Ltl)
    StreamMgr_print_error(streams,
                          "Warning: ignoring option -g which works only with finite domains\n");
  return true;
}

// The chosen property, or every one of the command's kinds (check_invar_ic3:
// those not checked yet); false after the error of a chosen property of
// another kind.
bool properties_to_check(TesselEnv_ptr env, Ic3Kind kind, const Ic3Request& q,
                         std::vector<Prop_ptr>* props) {
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  // The type is tested here rather than while reading the options, because -n and -P can name a
  // property of whatever type. An LTL property passes for the LTL and as-invariant commands and is
  // refused by check_invar_ic3.
  if (q.prop != nullptr) {
    const Prop_Type type = Prop_get_type(q.prop);
    const bool fits = kind == Ic3Kind::Invar ? type == Prop_Invar
                      : kind == Ic3Kind::Ltl ? type == Prop_Ltl
                                             : (type == Prop_Invar || type == Prop_Ltl);
    if (!fits) {
      StreamMgr_print_error(TesselEnv_streams(env), "%s",
                            kind == Ic3Kind::Invar ? "Only Invar properties are allowed\n"
                            : kind == Ic3Kind::Ltl ? "Only LTL properties are allowed\n"
                                                   : "Only Invariant/LTL properties are allowed\n");
      return false;
    }
    props->push_back(q.prop);
  } else if (kind == Ic3Kind::Ltl) {
    *props = PropDbAccessor_get_props_of_type(dba, Prop_Ltl);
  } else {
    *props = PropDbAccessor_get_props_of_type(dba, Prop_Invar);
    // Invariants come first and LTL properties after them, which is also the order in which the
    // results are printed.
    if (kind == Ic3Kind::AsInvar)
      for (Prop_ptr p : PropDbAccessor_get_props_of_type(dba, Prop_Ltl))
        props->push_back(p);
  }
  // The filter also applies to a chosen property: if it already has a verdict the list becomes
  // empty, and nothing is printed for it. The other two commands keep properties that were checked
  // before.
  if (kind == Ic3Kind::Invar)
    std::erase_if(*props, [](Prop_ptr p) { return Prop_get_status(p) != Prop_Unchecked; });
  return true;
}

// Runs the chosen engine on the properties: the SMT library, the external
// portfolio (-Y) or the AIG library; 0, or non-zero on a failure.
int run_engine(TesselEnv_ptr env, Ic3Kind kind, Ic3Request& q, bool use_tenic3,
               const std::vector<Prop_ptr>& props) {
  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  // Reading the AIG record is enough because -Y sets the field in both. It selects a function only
  // for the AIG side; the SMT functions get the flag inside their own record.
  const bool portfolio = q.rec.tenic3.portfolio;
  // Progress lines go to the error stream, and only when the verbosity option of the shell is
  // above 0. The -v option of the command plays no part in this.
  auto log = [&](const char* line) {
    if (verbose(env)) StreamMgr_print_error(TesselEnv_streams(env), "%s", line);
  };
  if (kind == Ic3Kind::Ltl) {
    if (!use_tenic3) {
      log("Checking LTL properties via internal qrxic3 library\n");
      // A frame bound of 0 or less counts as not given, so "-k 0" also ends up with the default.
      // This differs from the k-liveness bound below, which has a flag to tell an explicit 0
      // apart.
      if (q.rec.smt.max_frames <= 0) q.rec.smt.max_frames = IC3_SMT_LTL_DEFAULT_MAX_FRAMES;
      // Overwrites whatever the record's own defaults had put there. Only the SMT record changes,
      // so a later AIG run with the same request is not affected.
      if (!q.klive_bound_given) q.rec.smt.klive_max_k = IC3_SMT_LTL_DEFAULT_KLIVE_MAX_K;
      return Ic3_smt_check_ltl_properties(env, props, &q.rec.smt);
    }
    if (portfolio) {
      log("Checking LTL properties via external executable of tenic3\n");
      return Ic3_aiger_check_ltl_properties_portfolio(env, props, &q.rec.tenic3, bdd);
    }
    log("Checking LTL properties via internal tenic3 library\n");
    return Ic3_aiger_check_ltl_properties_lib(env, props, &q.rec.tenic3, bdd);
  }
  if (!use_tenic3) {
    log("Checking invariant properties via internal qrxic3 library\n");
    return Ic3_smt_check_properties_as_invar(env, props, &q.rec.smt);
  }
  if (portfolio) {
    log("Checking invariant properties via external IC3 portfolio\n");
    // The two commands call different functions because only the as-invariant ones take the
    // pattern flag, which selects how LTL is converted.
    return kind == Ic3Kind::Invar
               ? Ic3_aiger_check_invar_properties_portfolio(env, props, &q.rec.tenic3, bdd)
               : Ic3_check_properties_as_invar_portfolio(env, props, &q.rec.tenic3, bdd, q.pattern);
  }
  log("Checking invariant properties via internal tenic3 library\n");
  return kind == Ic3Kind::Invar
             ? Ic3_aiger_check_invar_properties_lib(env, props, &q.rec.tenic3, bdd)
             : Ic3_check_properties_as_invar_lib(env, props, &q.rec.tenic3, bdd, q.pattern);
}

// What the three commands do once their options are read: pick the engine,
// run it on the properties and print their verdicts. On a finite model the
// properties the Boolean encoding cannot take go to the SMT engine where it
// may stand in, the others to the AIG library.
int check_ic3(TesselEnv_ptr env, Ic3Kind kind, Ic3Request& q) {
  bool use_tenic3 = false;
  // The engine comes first: if the model it needs is not built, the command ends before the
  // property database is searched.
  if (!choose_engine(env, kind, q, &use_tenic3)) return 1;
  std::vector<Prop_ptr> props;
  if (!properties_to_check(env, kind, q, &props)) return 1;
  // The first list starts as everything and goes to the chosen engine, whichever that is. It is
  // split only in the mixed case below, so with the SMT engine chosen all properties go there in
  // one call.
  std::vector<Prop_ptr> boolean = props, smt;
  // Splitting needs the AIG library as the main engine and a built SMT model for the rest. If
  // either is lacking, the whole list stays together.
  if (use_tenic3 && smt_engine_may_stand_in(env, kind, q)) {
    boolean.clear();
    for (Prop_ptr p : props)
      (needs_smt_encoding(env, p) ? smt : boolean).push_back(p);
  }
  // The flag is passed as false to force the SMT engine for this part. A failure here skips the
  // AIG run and the printing, even for properties that already have a result.
  if (!smt.empty() && run_engine(env, kind, q, false, smt) != 0) return 1;
  // Take p, which is purely Boolean, and q, which uses sin. With both chosen, q has gone to the
  // SMT engine and p runs here. With q alone this list is empty and the run is skipped. With no
  // properties both lists are empty and the engine is still called once, with an empty list.
  if ((!boolean.empty() || smt.empty()) && run_engine(env, kind, q, use_tenic3, boolean) != 0)
    return 1;
  // Walks the unsplit list, so results appear in the original order and not grouped by engine.
  for (Prop_ptr p : props)
    Ic3_print_verification_result(env, p);
  return 0;
}

} // namespace

int CommandCheckInvarIc3(TesselEnv_ptr env, int argc, char** argv) {
  // A new request for each run, so options of an earlier command cannot carry over.
  Ic3Request q;
  if (!read_invar_options(env, argc, argv, q)) return 1;
  return check_ic3(env, Ic3Kind::Invar, q);
}

int CommandCheckLtlspecIc3(TesselEnv_ptr env, int argc, char** argv) {
  Ic3Request q;
  if (!read_ltl_options(env, argc, argv, q)) return 1;
  return check_ic3(env, Ic3Kind::Ltl, q);
}

int CommandCheckPropertyAsInvarIc3(TesselEnv_ptr env, int argc, char** argv) {
  Ic3Request q;
  if (!read_as_invar_options(env, argc, argv, q)) return 1;
  return check_ic3(env, Ic3Kind::AsInvar, q);
}

int CommandWriteVmtModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  auto usage = [&] { return Cmd_CommandUsage(env, WRITE_VMT_TEXTS); };
  // Set only once a property has been found and, for -n and -P, has the right type. Non-null
  // therefore means both chosen and usable, and no separate flag is needed.
  Prop_ptr prop = nullptr;
  std::string out_name;
  bool have_out = false;
  // Tells whether a property was chosen before, and prints the error if so. The caller still has
  // to return the usage.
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
      // LTL is accepted at once; anything else must pass the invariant check, where a non-zero
      // result means another type.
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
      // One branch serves both letters, and the letter decides the type the text is parsed as: i
      // for an invariant, l for LTL.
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
  // Tested before the output file is opened, because opening it for writing would empty an
  // existing file even though there is no model to write.
  if (Quorix_check_if_model_was_built(env, err_of(env)) != 0) return usage();
  // The stream of the shell is handed over directly and must not be closed here, unlike the file
  // opened below. Without a chosen property, prop is still null in both calls.
  if (!have_out)
    return Ic3_smt_dump_model(env, prop, StreamMgr_get_output_stream(streams), nullptr, nullptr);
  FILE* out = std::fopen(out_name.c_str(), "w");
  if (out == nullptr) {
    StreamMgr_print_error(streams, "Cannot open file %s!\n", out_name.c_str());
    return usage();
  }
  // The result is kept until the file has been closed, so a failed dump does not leave it open.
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
    // The letter list accepts more than this command uses, but everything except -i ends in the
    // usage, -h included.
    if (c != 'i') return usage();
    name = st.optarg;
    have_name = true;
  }
  if (st.optind < argc) return usage();
  // Either phase being done means that the environment already holds a model, so the command stops
  // before a file is opened and nothing is read on top of it.
  if (cmp_struct_get_read_model(Compile_phases(env)) ||
      cmp_struct_get_flatten_hrc(Compile_phases(env))) {
    StreamMgr_print_error(streams, "A model has already been read\n");
    return 0;
  }
  // A file given by -i wins; the input file option of the environment is used only when -i is
  // absent.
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
  // The opener can hand back the standard input, which belongs to the whole process. Closing it
  // would cut off whatever reads from it afterwards.
  if (in != stdin) std::fclose(in);
  return r;
}

// The names given here are repeated as literals in the usage texts above, so renaming a command
// means changing both places.
void Ic3_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "check_invar_ic3", CommandCheckInvarIc3, 0, true);
  Cmd_CommandAdd(env, "check_ltlspec_ic3", CommandCheckLtlspecIc3, 0, true);
  Cmd_CommandAdd(env, "write_vmt_model", CommandWriteVmtModel, 0, true);
  Cmd_CommandAdd(env, "check_property_as_invar_ic3", CommandCheckPropertyAsInvarIc3, 0, true);
  Cmd_CommandAdd(env, "read_vmt_model", CommandReadVmtModel, 0, true);
}

void Ic3_quit_cmd(TesselEnv_ptr) {}
