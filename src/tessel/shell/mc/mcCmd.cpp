// The BDD model-checking commands: check_ctlspec, check_compute and the
// deprecated compute check the properties of a type (all of them, one by
// index or name, or a formula given on the command line); check_pslspec
// checks PSL properties; _language_emptyness tells whether the fair
// machine has a fair initial state. Output may go to a pager or a file.
#include "tessel/shell/mc/mcCmd.h"
#include "tessel/shell/mc/mcInvarCmd.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/prop/propCmd.h"

#include <string>

namespace {

// Puts a thin command layer over the BDD checkers. The CTL and COMPUTE commands all go through
// check_of_type and differ in the property type and texts they pass; the PSL and emptiness
// commands have bodies of their own because they call other checkers and test other conditions.
// The handlers share one order: parse the options, test that the needed phase is done, redirect
// the output where that is offered, then check. Mc_Init registers them around check_invar, which
// has its own module, and Mc_End takes the same names out again.
constexpr Cmd_CommandTexts CHECK_CTLSPEC_TEXTS = {
    .help = "Command check_ctlspec: performs fair CTL model checking\n"
            "\n"
            "usage: check_ctlspec [-h] [-m | -o file] [-n number | -p \"ctl-expr\" | -P "
            "\"name\"]\n"
            "\n"
            "Checks the CTL specifications of the property database (or the one given)\n"
            "on the BDD model, under the fairness constraints of the model. A\n"
            "specification that is false is shown with a counterexample trace when the\n"
            "option counter_examples is set. The model must be built first (go or\n"
            "build_model).\n"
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
            "        Checks only the specification with the given index.\n"
            "\n"
            "    -p \"ctl-expr\"\n"
            "\n"
            "        Checks the given formula, added to the database first.\n"
            "\n"
            "    -P \"name\"\n"
            "\n"
            "        Checks only the specification with the given name.\n",
    .usage = "usage: check_ctlspec [-h] [-m | -o file] [-n number | -p \"ctl-expr\" | -P "
             "\"name\"]\n"
             "   -h \t\t\tPrints the command usage.\n"
             "   -m \t\t\tPipes output through the program specified\n"
             "      \t\t\tby the \"PAGER\" environment variable if defined,\n"
             "      \t\t\telse through the UNIX command \"more\".\n"
             "   -o file\t\tWrites the generated output to \"file\".\n"
             "   -n number\t\tChecks only the SPEC with the given index number.\n"
             "   -p \"ctl-expr\"\tChecks only the given CTL formula.\n"
             "   -P \"name\"\t\tChecks only the SPEC with the given name\n",
};

// A macro and not a constant, because the compiler joins adjacent string literals only when both
// are literals. Each user puts its own first line, with its own command name, in front of this
// shared option list.
#define COMPUTE_USAGE_TAIL                                                                         \
  "   -h \t\t\tPrints the command usage.\n"                                                        \
  "   -m \t\t\tPipes output through the program specified by\n"                                    \
  "      \t\t\tthe \"PAGER\" shell variable if defined,\n"                                         \
  "      \t\t\telse through the UNIX command \"more\".\n"                                          \
  "   -o file\t\tWrites the generated output to \"file\".\n"                                       \
  "   -n number\t\tConsiders only the compute expression with the given index number.\n"           \
  "   -p \"compute-expr\"\tComputes the given expression.\n"                                       \
  "   -P name\t\tConsiders only the compute expression with the given name.\n"

constexpr Cmd_CommandTexts CHECK_COMPUTE_TEXTS = {
    .help = "Command check_compute: performs a quantitative analysis of the model\n"
            "\n"
            "usage: check_compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P "
            "\"name\"]\n"
            "\n"
            "Computes the COMPUTE expressions of the property database (or the one\n"
            "given): MIN[a, b], the length of the shortest path from an a-state to a\n"
            "b-state, and MAX[a, b], the length of the longest such path, on the fair\n"
            "reachable states; the answer is a number, infinity or undefined. The\n"
            "model must be built first.\n",
    .usage = "usage: check_compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P "
             "\"name\"]\n" COMPUTE_USAGE_TAIL,
};

// Separate from CHECK_COMPUTE_TEXTS so that a usage request for the old name prints the old name;
// the option list itself is shared through COMPUTE_USAGE_TAIL.
constexpr Cmd_CommandTexts COMPUTE_TEXTS = {
    .help = "Command compute: deprecated, use check_compute\n"
            "\n"
            "usage: compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P "
            "\"name\"]\n"
            "\n"
            "The former name of check_compute, which it runs with the same options.\n",
    .usage = "usage: compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P "
             "\"name\"]\n" COMPUTE_USAGE_TAIL,
};

constexpr Cmd_CommandTexts CHECK_PSLSPEC_TEXTS = {
    .help = "Command check_pslspec: performs PSL model checking\n"
            "\n"
            "usage: check_pslspec [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P "
            "\"name\"]\n"
            "\n"
            "Checks the PSL specifications of the property database (or the one given)\n"
            "with BDDs: those of the LTL subset through the LTL checker, those of the\n"
            "branching subset through the CTL checker. Without a selection only the\n"
            "LTL subset is checked. The model must be encoded and built first.\n",
    .usage = "usage: check_pslspec [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P "
             "\"name\"]\n"
             "   -h \t\t\tPrints the command usage.\n"
             "   -m \t\t\tPipes output through the program specified\n"
             "      \t\t\tby the \"PAGER\" environment variable if defined,\n"
             "      \t\t\telse through the UNIX command \"more\".\n"
             "   -o file\t\tWrites the generated output to \"file\".\n"
             "   -n number\t\tChecks only the PSLSPEC with the given index number.\n"
             "   -p \"psl-expr\"\tChecks only the given PSL formula.\n"
             "   -P \"name\"\t\tChecks only the PSLSPEC with the given name.\n",
};

// The long help is null and only the usage text is filled in, so code that reads the help of a
// command has to expect a null pointer for this row.
constexpr Cmd_CommandTexts LANGUAGE_EMPTINESS_TEXTS = {
    .help = nullptr,
    .usage = "usage: _language_emptyness [-h] [-v] [-a]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -v \t\tPrints some information on the list of initial fair states.\n"
             "   -a \t\tChecks all initial states for being fair states.\n"
             "      \t\tOtherwise checks for the existence of at least a fair initial state.\n",
};

// check_ctlspec, check_compute and compute: the properties of the type.
int check_of_type(TesselEnv_ptr env, int argc, char** argv, Prop_Type type,
                  const Cmd_CommandTexts& texts) {
  // The selection carries either a formula, or an index, or neither; a null formula together with
  // index -1 means that every property of the type is to be checked.
  PropShell_Selection sel;
  const int parsed = PropShell_parse_selection(env, argc, argv, sel);
  if (parsed == 2) return Cmd_CommandUsage(env, texts);
  if (parsed != 0) return 1;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Tested before the redirection and before a formula is added, so a command refused here leaves
  // the property database as it was and opens no output file.
  if (Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0)
    return 1;
  Cmd_OutputRedirect out(env, sel.pager, sel.file);
  if (out.failed()) return 1;
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  int result = 0;
  // Parsing, type test and checking all run inside the protected call. A return in the lambda
  // leaves only the lambda, which is why the outcome is passed out through result, captured by
  // reference.
  const int unwound = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (sel.formula != nullptr) {
      const int index =
          PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env), sel.formula, type, Nil);
      // Without this early return the -1 of a failed parse would be handed on as a property index.
      if (index == -1) {
        result = 1;
        return;
      }
      PropDbAccessor_verify_prop_at_index(dba, index);
    } else if (sel.index != -1) {
      // The index may name a property of another type: check_ctlspec -n 2 ends with status 1 when
      // property 2 is not a CTL one, and nothing is verified.
      if (Prop_check_type(PropDbAccessor_get_prop_at_index(dba, sel.index), type) != 0) {
        result = 1;
        return;
      }
      PropDbAccessor_verify_prop_at_index(dba, sel.index);
    } else if (opt_use_coi_size_sorting(TesselEnv_options(env))) {
      // Takes the flat hierarchy from the environment as well, which the plain call below does
      // without. Only the run over all properties depends on this option; a single property is
      // checked directly.
      PropDbAccessor_ordered_verify_all_type(
          dba, FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY)), type);
    } else {
      PropDbAccessor_verify_all_type(dba, type);
    }
  });
  // A nonzero status from the protected call wins over result, since the lambda may have been left
  // before it could set it. Otherwise result is 1 for a failed parse or wrong type, and 0 once the
  // verify call was made, whatever the verdict.
  return unwound != 0 ? 1 : result;
}

int CommandCheckCtlSpec(TesselEnv_ptr env, int argc, char** argv) {
  return check_of_type(env, argc, argv, Prop_Ctl, CHECK_CTLSPEC_TEXTS);
}

int CommandCheckCompute(TesselEnv_ptr env, int argc, char** argv) {
  return check_of_type(env, argc, argv, Prop_Compute, CHECK_COMPUTE_TEXTS);
}

int CommandCompute(TesselEnv_ptr env, int argc, char** argv) {
  // The check comes first and the warning after it, so the redirection made inside check_of_type
  // has already gone out of scope. The warning is printed for every outcome, usage requests
  // included, and does not change the status.
  const int result = check_of_type(env, argc, argv, Prop_Compute, COMPUTE_TEXTS);
  StreamMgr_print_error(TesselEnv_streams(env),
                        "\nWarning: command 'compute' is deprecated, use 'check_compute' "
                        "instead.\n");
  return result;
}

int CommandCheckPslSpec(TesselEnv_ptr env, int argc, char** argv) {
  PropShell_Selection sel;
  const int parsed = PropShell_parse_selection(env, argc, argv, sel);
  if (parsed == 2) return Cmd_CommandUsage(env, CHECK_PSLSPEC_TEXTS);
  if (parsed != 0) return 1;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // This gate asks for the encoding only, where check_of_type asks for a built model.
  if (Compile_check_if_encoding_was_built(env, StreamMgr_get_error_stream(streams)) != 0) return 1;
  Cmd_OutputRedirect out(env, sel.pager, sel.file);
  if (out.failed()) return 1;
  // A formula replaces the index by that of the property it adds. If neither was given, index
  // stays -1 and goes to Mc_check_psl_spec in that form, as the mark for no selection.
  int index = sel.index;
  if (sel.formula != nullptr) {
    index = PropDbAccessor_prop_parse_and_add(TesselEnv_prop_db(env), TesselEnv_symb_table(env),
                                              sel.formula, Prop_Psl, Nil);
    // Has to leave here: passed on, this -1 could not be told from a command without a selection,
    // and other properties would be checked in place of the formula.
    if (index == -1) return 1;
  }
  return Mc_check_psl_spec(env, index);
}

int CommandLanguageEmptiness(TesselEnv_ptr env, int argc, char** argv) {
  bool all_init = false;
  bool verbose = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // 'h' has no branch of its own; like an unknown letter it ends in the else branch, which prints
  // the usage. The letters -a and -v only set flags, so their order does not matter.
  for (int c; (c = Utils_getopt(&st, argc, argv, "hva")) != -1;) {
    if (c == 'a') {
      all_init = true;
    } else if (c == 'v') {
      verbose = true;
    } else {
      return Cmd_CommandUsage(env, LANGUAGE_EMPTINESS_TEXTS);
    }
  }
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), true) != 0)
    return 1;
  // Algorithm 1 is the forward one named in the message. It is refused only together with -a; the
  // default question, whether some fair initial state exists, may be put to it.
  if (get_oreg_justice_emptiness_bdd_algorithm(TesselEnv_options(env)) == 1 && all_init) {
    StreamMgr_print_error(
        streams, "Forward Emerson-Lei cannot be used to check whether all initial states are "
                 "fair.\n");
    return 1;
  }
  // Builds a rule of 70 '#' characters, printed before and after the answer to set it off from
  // other output. The string constructor takes the count first and the character second.
  const std::string line(70, '#');
  StreamMgr_print_output(streams, "%s\n", line.c_str());
  // The result is reported by the callee through its own output; nothing is returned to this
  // function, so the status is 0 once the check has been run.
  Mc_CheckLanguageEmptiness(env, TesselEnv_bdd_fsm(env), all_init, verbose);
  StreamMgr_print_output(streams, "%s\n", line.c_str());
  return 0;
}

} // namespace

// Three calls in place of one keep the order of registration: check_ctlspec, then check_invar from
// its own module, then the rest. Merging the two local tables would move check_invar to another
// place.
void Mc_Init(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow first[] = {
      {.name = "check_ctlspec", .fp = CommandCheckCtlSpec, .texts = &CHECK_CTLSPEC_TEXTS},
  };
  Cmd_CommandAddTable(env, first);
  Mc_invar_cmd_init(env); // check_invar, second in the table
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "check_compute", .fp = CommandCheckCompute, .texts = &CHECK_COMPUTE_TEXTS},
      {.name = "check_pslspec", .fp = CommandCheckPslSpec, .texts = &CHECK_PSLSPEC_TEXTS},
      {.name = "_language_emptyness",
       .fp = CommandLanguageEmptiness,
       .texts = &LANGUAGE_EMPTINESS_TEXTS},
      {.name = "compute", .fp = CommandCompute, .texts = &COMPUTE_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}

// Mirrors Mc_Init name by name. A command added to one of the tables there needs its name here
// too, or it stays registered after the removal.
void Mc_End(TesselEnv_ptr env) {
  Cmd_CommandRemove(env, "check_ctlspec");
  Mc_invar_cmd_quit(env);
  for (const char* name : {"check_compute", "check_pslspec", "_language_emptyness", "compute"})
    Cmd_CommandRemove(env, name);
}
