// The LTL command: `check_ltlspec` checks the LTL properties of the
// database with BDDs (all of them, one by index or name, or a formula given
// on the command line, which is added first), optionally with the output
// through the pager or into a file.
#include "tessel/shell/ltl/ltlCmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

namespace {

// Turns one command line into at most one verification run. The parser fills a
// PropShell_Selection, three gates then look at the compile phases, and only after them is the
// output redirected and the property database asked to check one index or the whole LTL type. A
// formula from the command line is first turned into a database index, so it takes the same route
// as a property picked by number or name. Ltl_Init hands the framework the row that ties the
// command's name, function and texts together.
constexpr Cmd_CommandTexts CHECK_LTLSPEC_TEXTS = {
    .help = "Command check_ltlspec: checks LTL properties with BDDs\n"
            "\n"
            "usage: check_ltlspec [-h] [-m | -o file] [-n number | -p \"ltl_expr\" | -P \"name\"]\n"
            "\n"
            "Checks the LTL properties of the property database: all of them, the one\n"
            "with the given index or name, or a formula given with -p, which is added\n"
            "to the database first. The negation of each property becomes a tableau\n"
            "whose product with the model is searched for a fair path; a property\n"
            "found false is shown with a counterexample whose loop is marked, when the\n"
            "option counter_examples is set. The BDD model must have been built.\n"
            "\n"
            "Command options:\n"
            "    -m\n"
            "\n"
            "        Pipes the output through the program of the PAGER environment\n"
            "        variable, else through more.\n"
            "\n"
            "    -o file\n"
            "\n"
            "        Writes the output to file.\n"
            "\n"
            "    -n number\n"
            "\n"
            "        Checks only the LTL property with the given index.\n"
            "\n"
            "    -p \"ltl_expr\"\n"
            "\n"
            "        Checks only the given LTL formula.\n"
            "\n"
            "    -P \"name\"\n"
            "\n"
            "        Checks only the LTL property with the given name.\n",
    .usage =
        "usage: check_ltlspec [-h] [-m | -o file] [-n number | -p \"ltl_expr\" | -P \"name\"]\n"
        "   -h \t\t\tPrints the command usage.\n"
        "   -m \t\t\tPipes output through the program specified by\n"
        "      \t\t\tthe \"PAGER\" environment variable if any,\n"
        "      \t\t\telse through the UNIX command \"more\".\n"
        "   -o file\t\tWrites the debugger output to \"file\".\n"
        "   -n number\t\tChecks only the LTLSPEC with the given index number.\n"
        "   -p \"ltl-expr\"\tChecks only the given LTL formula.\n"
        "   -P \"name\"\t\tChecks only the LTLSPEC with the given name.\n",
};

int CommandCheckLtlSpec(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  PropShell_Selection sel;
  // Three outcomes are told apart: 2 asks for the usage text, other nonzero values end the command
  // with status 1, and 0 means that sel is ready for use.
  const int parsed = PropShell_parse_selection(env, argc, argv, sel);
  if (parsed == 2) return Cmd_CommandUsage(env, CHECK_LTLSPEC_TEXTS);
  if (parsed != 0) return 1;
  int index = sel.index;
  const char* formula = sel.formula;

  // The gates follow the order in which the phases are built, so the message names the earliest
  // step still to be done: with nothing read, the user hears about read_model and not about
  // encode_variables.
  if (!cmp_struct_get_read_model(Compile_phases(env))) {
    StreamMgr_print_error(streams,
                          "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (!cmp_struct_get_encode_variables(Compile_phases(env))) {
    StreamMgr_print_error(
        streams, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  // With cone of influence on, a missing transition relation does not stop the command here; the
  // encoded variables are enough to go on.
  if (!cmp_struct_get_build_model(Compile_phases(env)) && !opt_cone_of_influence(opts)) {
    const char* method = TransType_to_string(get_partition_method(opts));
    StreamMgr_print_error(streams, "The current partition method %s has not yet be computed.\n",
                          method);
    StreamMgr_print_error(
        streams, "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n", method);
    return 1;
  }

  // Created after the gates, so their messages are printed before any redirection starts. As a
  // local it lives through the parsing and the checks until the function returns.
  Cmd_OutputRedirect redirect(env, sel.pager, sel.file);
  if (redirect.failed()) return 1;

  int result = 0;
  if (formula != nullptr) {
    // From here on index names the new property. A failed parse has to set result, because -1
    // further down means "no selection" and would start a check of every LTL property.
    index =
        PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), formula, Prop_Ltl, Nil);
    if (index == -1) result = 1;
  } else if (index != -1) {
    // An index given with -n or -P may belong to a property of another type, so the type is tested
    // before anything is verified.
    if (Prop_check_type(PropDbAccessor_get_prop_at_index(dba, index), Prop_Ltl) != 0) result = 1;
  }
  if (result == 0) {
    // A nonzero status from the protected call becomes exit status 1. What the verify calls return
    // is not read, so status 0 does not tell whether the properties hold.
    const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
      if (index != -1)
        PropDbAccessor_verify_prop_at_index(dba, index);
      else
        PropDbAccessor_verify_all_type_wrapper(dba, Prop_Ltl);
    });
    if (status != 0) result = 1;
  }

  return result;
}

} // namespace

void Ltl_Init(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "check_ltlspec",
       .fp = CommandCheckLtlSpec,
       .texts = &CHECK_LTLSPEC_TEXTS,
       .reentrant = false},
  };
  Cmd_CommandAddTable(env, commands);
}
