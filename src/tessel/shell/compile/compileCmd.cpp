// The compilation commands: one command a phase of the model pipeline
// (flatten, encode, build the scalar, Boolean and BDD machines), `go`, which
// runs the phases still missing, and `get_internal_status`. Each command
// checks the phase before its own, refuses to run its phase twice, and
// leaves the work to the compilation functions. flatten_hierarchy runs the
// flatten step of a read model under a recovery point, so a fatal error
// during flattening answers 1 instead of ending the shell.
#include "tessel/shell/compile/compileCmd.h"

#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/compile/compileInspectCmd.h"

#include <span>
#include <string>

namespace {

// The help and usage texts stand apart from the parser, so the option string "hde" in
// CommandFlattenHierarchy has to be kept in step with them by hand. The command table at the end
// of the file takes the address of this constant, which is why it sits at namespace scope and not
// inside the command.
constexpr Cmd_CommandTexts FLATTEN_HIERARCHY_TEXTS = {
    .help = "Command flatten_hierarchy: flattens the module hierarchy\n"
            "\n"
            "usage: flatten_hierarchy [-h] [-d] [-e]\n"
            "\n"
            "Instantiates the modules of the model from its main module and builds the\n"
            "flat model. The model must have been read.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -d\n"
            "\n"
            "        Delays building the hierarchy's auxiliary structures.\n"
            "\n"
            "    -e\n"
            "\n"
            "        Expands the bounded arrays of the model.\n",
    .usage = "usage: flatten_hierarchy [-h] [-d] [-e]\n"
             "   -h \t\tPrints the command usage\n"
             "   -d \t\tDelays the construction of vars constraints until needed\n"
             "   -e \t\tExpands wordarrays into individual elements\n",
};

// Parses the options, refuses by phase, then runs the flattening under ErrorMgr_protect with the
// array expansion switched on for this one run if -e asks for it. The phase flags are read and not
// written here; nothing is changed before the last refusal has been passed, so a refused call
// leaves the options as they were.
int CommandFlattenHierarchy(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // This is on by default, and -d turns it off. It is handed unchanged to
  // CompileFlatten_flatten_smv and does not touch the options.
  bool calc_vars_constr = true;
  bool expand = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hde")) != -1) {
    switch (c) {
    case 'd':
      calc_vars_constr = false;
      break;
    case 'e':
      expand = true;
      break;
    // -h has no case of its own and lands here with the unknown letters, so a request for help and
    // a bad option give the same text and the same return value.
    default:
      return Cmd_CommandUsage(env, FLATTEN_HIERARCHY_TEXTS);
    }
  }
  // Words left over after the options are refused: for "flatten_hierarchy foo" argc is 2 but
  // parsing stops at index 1, so the usage is printed.
  if (st.optind != argc) return Cmd_CommandUsage(env, FLATTEN_HIERARCHY_TEXTS);

  if (!cmp_struct_get_read_model(Compile_phases(env))) {
    StreamMgr_print_error(streams,
                          "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  // This test has to come before the one on hrc_built. Past this point flatten_hrc is known to be
  // unset, which is what lets the next test read a built hierarchy as the trace of an attempt that
  // did not finish.
  if (cmp_struct_get_flatten_hrc(Compile_phases(env))) {
    StreamMgr_print_error(streams, "The hierarchy has already been flattened.\n");
    return 1;
  }
  // The hierarchy exists but the flatten phase was never marked done, so an earlier run stopped on
  // errors. Flattening again on top of that partial hierarchy is refused; the user is sent to
  // 'reset' instead.
  if (cmp_struct_get_hrc_built(Compile_phases(env))) {
    StreamMgr_print_error(streams,
                          "The hierarchy cannot be flattened, as errors have been found.\n");
    StreamMgr_print_error(streams, "At this stage you can dump the (partial) HRC, or use the\n");
    StreamMgr_print_error(streams, "command 'reset' to restart.\n");
    return 1;
  }

  if (opt_verbose_level_gt(opts, 0)) Logger_log(TesselEnv_logger(env), "Flattening hierarchy...\n");
  // This is true only when this call is the one that switches the option on. If the user had
  // already set expand_wordarrays, -e changes nothing and the option must still be on afterwards;
  // without this test the clean-up below would turn off a setting the user made.
  const bool set_expand = expand && !opt_expand_wordarrays(opts);
  if (set_expand) set_expand_wordarrays(opts);

  // Starts as a failure, so that the command answers 1 unless the flattening runs to its end and
  // stores its own result.
  int result = 1;
  ErrorMgr_ptr em = TesselEnv_errors(env);
  // The lambda writes result through a reference. When a fatal error cuts it short,
  // ErrorMgr_protect returns non-zero and control continues here, so the option is still restored
  // on that path. Returning early from this point would skip that.
  if (ErrorMgr_protect(em, [&] { result = CompileFlatten_flatten_smv(env, calc_vars_constr); }) !=
      0)
    result = 1;
  // The options survive a reset of the framework, so they are put back here.
  if (set_expand) unset_expand_wordarrays(opts);
  return result;
}

// The option input_file as the refusals print it.
const char* input_file_text(OptsHandler_ptr opts) {
  // The option may be unset, and a null pointer given to a %s conversion is undefined behaviour.
  // Each message that names the input file should get it through this function.
  const char* file = get_input_file(opts);
  return file != nullptr ? file : "(null)";
}

// The phase checks and print_partition_method write to a plain FILE*, not through the stream
// manager. Fetching the stream at the moment of each call means that a redirected error stream is
// followed.
FILE* error_stream(TesselEnv_ptr env) {
  return StreamMgr_get_error_stream(TesselEnv_streams(env));
}

constexpr Cmd_CommandTexts ENCODE_VARIABLES_TEXTS = {
    .help = "Command encode_variables: builds the BDD variables of the model\n"
            "\n"
            "usage: encode_variables [-h] [-i <file>]\n"
            "\n"
            "Encodes the variables of the flattened model into bits and BDD variables,\n"
            "ordered by the ordering file when one is given. When the option\n"
            "output_order_file names a file (and reordering is off) the order is written\n"
            "there.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -i <file>\n"
            "\n"
            "        Reads the variable ordering from the file.\n"
            "\n"
            "    -n\n"
            "\n"
            "        Builds the BDD variables only if the model has enumerative variables.\n",
    .usage = "usage: encode_variables [-h] [-i <file>]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -i <file> \tReads variable ordering from file <file>.\n"
             "   -n \t\tEncode with BDDs only if the model contains enum variables.\n",
};

// Turns the flattened model's variables into their encoding, then may write the resulting order to
// a file. The order can only be written after Compile_encode_variables has succeeded, since it is
// read back from the BDD encoder of the environment.
int CommandEncodeVariables(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // Null means that no ordering file was given on the command line, and it is passed on as null.
  const char* order_file = nullptr;
  bool only_if_enums = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "i:hn")) != -1) {
    // The null test makes a second -i fail: "-i a -i b" takes a, then falls through to the usage
    // branch, so two orderings are never silently reduced to one. Repeating -n is harmless.
    if (c == 'i' && order_file == nullptr) {
      order_file = st.optarg;
    } else if (c == 'n') {
      only_if_enums = true;
    } else {
      return Cmd_CommandUsage(env, ENCODE_VARIABLES_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, ENCODE_VARIABLES_TEXTS);

  // The check is given the error stream to report on, so the command adds no message of its own
  // and just answers 1.
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;
  // Encoding twice is refused, with no option to force it, unlike the two commands that build the
  // Boolean and BDD machines.
  if (cmp_struct_get_encode_variables(Compile_phases(env))) {
    StreamMgr_print_error(streams, "The variables appear to be already built.\n");
    return 1;
  }
  Logger_ptr logger = TesselEnv_logger(env);
  // This message has no newline because "...done" completes the line at the end of the command. A
  // failure in between returns without the second half.
  if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "Building variables...");
  if (Compile_encode_variables(env, order_file, only_if_enums) != 0) return 1;

  const char* output_order = get_output_order_file(opts);
  // The order is written only if all four conditions hold: dynamic reordering is off, a file is
  // named, the name is not empty, and it is not the default name. The null test must stay ahead of
  // the look at the first character.
  if (!opt_reorder(opts) && output_order != nullptr && output_order[0] != '\0' &&
      !is_default_order_file(opts)) {
    const int written = BddEnc_write_var_ordering(TesselEnv_bdd_enc(env), output_order,
                                                  opt_write_order_dumps_bits(opts));
    // Passes on the writer's own code, which need not be 1. Callers should test for non-zero;
    // run_steps does so and turns it into 1.
    if (written != 0) return written;
    // A batch run that asks for the order ends once it is written.
    if (opt_batch(opts)) ErrorMgr_tessel_exit(TesselEnv_errors(env), 0);
  }
  if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "...done\n");
  return 0;
}

constexpr Cmd_CommandTexts BUILD_FLAT_MODEL_TEXTS = {
    .help = "Command build_flat_model: builds the scalar machine of the model\n"
            "\n"
            "usage: build_flat_model [-h]\n"
            "\n"
            "Builds the machine of the flattened model over scalar expressions.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: build_flat_model [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

// Builds the scalar machine once. There is no -f here, so a second call is refused as soon as the
// phase is marked as built.
int CommandBuildFlatModel(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // One call to the parser is enough, because -h is the only letter and finding any option, known
  // or not, leads to the usage. When it returns -1 there were no options, and optind then tells
  // whether stray words remain.
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc)
    return Cmd_CommandUsage(env, BUILD_FLAT_MODEL_TEXTS);

  // This needs flattening but not encoding, so the command may run before or after
  // encode_variables.
  if (Compile_check_if_flattening_was_built(env, error_stream(env)) != 0) return 1;
  if (cmp_struct_get_build_flat_model(Compile_phases(env))) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "A model appears to be already built from file: %s.\n",
                          input_file_text(opts));
    return 1;
  }
  const int result = Compile_create_flat_model(env);
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(TesselEnv_logger(env), "\nThe sexp model has been built from file %s.\n",
               input_file_text(opts));
  return result;
}

constexpr Cmd_CommandTexts BUILD_BOOLEAN_MODEL_TEXTS = {
    .help = "Command build_boolean_model: builds the Boolean machine of the model\n"
            "\n"
            "usage: build_boolean_model [-h][-f]\n"
            "\n"
            "Builds the machine of the model over the Boolean encoding of its variables\n"
            "(the scalar machine first, when missing). The variables must have been\n"
            "encoded.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -f\n"
            "\n"
            "        Forces the construction, also when the cone of influence delays it or\n"
            "        the machine exists.\n",
    .usage = "usage: build_boolean_model [-h][-f]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -f \t\tForces the boolean model construction.\n",
};

// Checks for the encoding, then either refuses, postpones or builds. -f overrides both the refusal
// for an existing machine and the postponement for the cone of influence, but not the need for
// encoded variables.
int CommandBuildBooleanModel(TesselEnv_ptr env, int argc, char** argv) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  bool forced = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hf")) != -1) {
    if (c != 'f') return Cmd_CommandUsage(env, BUILD_BOOLEAN_MODEL_TEXTS);
    forced = true;
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, BUILD_BOOLEAN_MODEL_TEXTS);

  // This stays outside the reach of -f: the Boolean machine is expressed over the encoding, so
  // there is nothing to build it from before the variables are encoded.
  if (Compile_check_if_encoding_was_built(env, error_stream(env)) != 0) return 1;
  if (cmp_struct_get_build_bool_model(Compile_phases(env)) && !forced) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "A model appears to be already built from file: %s.\n",
                          input_file_text(opts));
    return 1;
  }
  Logger_ptr logger = TesselEnv_logger(env);
  // With the cone of influence on, nothing is built, yet the answer is 0. The delay is not a
  // failure, and a compound command such as go_bmc therefore goes on to its next step. Code that
  // runs after this command cannot take a 0 as proof that the Boolean machine exists.
  if (!forced && opt_cone_of_influence(opts)) {
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(logger, "Construction of boolean model is delayed due to use of COI\n");
    return 0;
  }
  // The Boolean machine is derived from the scalar one. Testing for the machine in the environment
  // lets a user go straight from encode_variables to this command, and avoids a second
  // construction when build_flat_model has run.
  if (!TesselEnv_has_value(env, ENV_SEXP_FSM)) Compile_create_flat_model(env);
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(logger, "\nThe boolean sexp model has been built from file %s.\n",
               input_file_text(opts));
  return Compile_create_boolean_model(env);
}

// The usage field holds just the first line here, because the list of partition methods is
// produced at run time. CommandBuildModel prints its usage through build_model_usage instead, so a
// new option must be described there as well as in the help.
constexpr Cmd_CommandTexts BUILD_MODEL_TEXTS = {
    .help = "Command build_model: builds the BDD machine of the model\n"
            "\n"
            "usage: build_model [-h] [-f] [-m Method]\n"
            "\n"
            "Builds the BDD machine of the model (the scalar machine first, when\n"
            "missing), its transition relation partitioned by the method of the option\n"
            "partition_method. The variables must have been encoded.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -m Method\n"
            "\n"
            "        Uses Method (Monolithic, Threshold or Iwls95CP) as partition method\n"
            "        and sets it as the option partition_method.\n"
            "\n"
            "    -f\n"
            "\n"
            "        Forces the construction, also when the cone of influence delays it or\n"
            "        a model exists.\n",
    .usage = "usage: build_model [-h] [-f] [-m Method]\n",
};

// The usage of build_model names the partition methods in its middle.
int build_model_usage(TesselEnv_ptr env) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_error(streams, "usage: build_model [-h] [-f] [-m Method]\n");
  StreamMgr_print_error(streams, "   -h \t\tPrints the command usage\n");
  StreamMgr_print_error(
      streams,
      "   -m Method \tUses \"Method\" as partitioning method, and set it as default method\n");
  StreamMgr_print_error(streams, "\t\tto be used in the following image computations.\n");
  StreamMgr_print_error(streams, "\t\tThe currently available methods are:\n\t\t");
  // The list is printed by the options module straight to the error stream, between two calls of
  // the stream manager. The tabs before it and the newline after it belong to the surrounding
  // messages.
  print_partition_method(error_stream(env));
  StreamMgr_print_error(streams, "\n   -f \t\tForces the model re-construction, even if a model "
                                 "has already been built\n");
  return 1;
}

// Resolves the options in a fixed order: phase, existing model, method name, cone of influence. A
// misspelt method is thus reported even when the construction would have been delayed, and the
// building itself is left to Compile_build_model.
int CommandBuildModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const char* method_name = nullptr;
  bool forced = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "m:fh")) != -1) {
    if (c == 'm') {
      method_name = st.optarg;
    } else if (c == 'f') {
      forced = true;
    } else {
      return build_model_usage(env);
    }
  }
  if (st.optind != argc) return build_model_usage(env);

  if (Compile_check_if_encoding_was_built(env, error_stream(env)) != 0) return 1;
  // Kept in a variable because it is needed twice: to refuse an unforced rebuild, and to spot a
  // forced rebuild that would change nothing.
  const bool built = cmp_struct_get_build_model(Compile_phases(env)) != 0;
  if (!forced && built) {
    StreamMgr_print_error(streams, "A model appears to be already built from file: %s.\n",
                          input_file_text(opts));
    return 1;
  }
  // The value -1 says that no -m was given. It is passed on as it is, and the help describes the
  // option partition_method as the method used in that case.
  int method = -1;
  if (method_name != nullptr) {
    method = TransType_from_string(method_name);
    if (method == TRANS_TYPE_INVALID) {
      StreamMgr_print_error(streams, "The only possible values for \"-m\" option are:\n\t");
      print_partition_method(error_stream(env));
      StreamMgr_print_error(streams, "\n");
      return 1;
    }
    // A forced rebuild with an explicit method is refused when that method is already the current
    // one. With a model built and the option at Threshold, "-f -m Threshold" answers 1, "-f -m
    // Monolithic" rebuilds, and a plain "-f" rebuilds too, because without -m this test is not
    // reached.
    if (forced && built && method == get_partition_method(opts)) {
      StreamMgr_print_error(streams,
                            "A model for the chosen method has already been constructed.\n");
      return 1;
    }
  }
  // Answers 0 without a model, as build_boolean_model does, so the phase flag is not set by this
  // path and a later "go" will want the step again.
  if (!forced && opt_cone_of_influence(opts)) {
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(TesselEnv_logger(env), "Construction of BDD model is delayed due to use of COI\n");
    return 0;
  }
  return Compile_build_model(env, method);
}

// One step of a compound command: `command`, run through the command table
// when `wanted` says so at the moment the step comes.
struct PipelineStep {
  // This is a plain function pointer, so a lambda given here cannot capture. Anything known only
  // to the running command, such as whether -f was given, has to go into the choice of the command
  // text; the test itself may use nothing but the environment.
  bool (*wanted)(TesselEnv_ptr);
  // This is a full command line, options included, and is not owned by the step. The steps in this
  // file use string literals. The names are resolved at run time, so renaming a command without
  // changing these strings is not caught by the compiler.
  const char* command;
};

// Runs the wanted steps in order; 1 at the first that fails, else 0.
int run_steps(TesselEnv_ptr env, std::span<const PipelineStep> steps) {
  for (const PipelineStep& step : steps) {
    // The test is evaluated just before its step and not for the whole list in advance, because
    // earlier steps change the phases it reads. An unwanted step counts as passed. Any non-zero
    // code from a command becomes 1.
    if (step.wanted(env) && Cmd_CommandExecute(env, step.command) != 0) return 1;
  }
  return 0;
}

// These predicates read the phase flags afresh on each call. They are named functions, not
// lambdas, because several of the compound commands below share them.
bool not_read(TesselEnv_ptr env) {
  return !cmp_struct_get_read_model(Compile_phases(env));
}
bool not_flattened(TesselEnv_ptr env) {
  return !cmp_struct_get_flatten_hrc(Compile_phases(env));
}
bool not_encoded(TesselEnv_ptr env) {
  return !cmp_struct_get_encode_variables(Compile_phases(env));
}
// This stays true after a build_model that was delayed by the cone of influence, since no model
// was built then.
bool no_bdd_model(TesselEnv_ptr env) {
  return !cmp_struct_get_build_model(Compile_phases(env));
}

// The options part of the help of go and go_bmc; `forcing` names the steps
// that -f forces.
#define COMPOUND_OPTIONS_HELP(forcing)                                                             \
  "Command options:\n"                                                                             \
  "    -h\n"                                                                                       \
  "\n"                                                                                             \
  "        Prints the command usage.\n"                                                            \
  "\n"                                                                                             \
  "    -f\n"                                                                                       \
  "\n"                                                                                             \
  "        Forces the model construction (" forcing ").\n"

// The options part is joined in by literal concatenation at compile time, so the macro's argument
// must be a string literal. Here the last line of the help reads "Forces the model construction
// (build_model -f)."
constexpr Cmd_CommandTexts GO_TEXTS = {
    .help = "Command go: reads, flattens, encodes and builds the model\n"
            "\n"
            "usage: go [-h] | [-f]\n"
            "\n"
            "Runs, each only when it has not run yet, read_model, flatten_hierarchy,\n"
            "build_flat_model, encode_variables and build_model, stopping at the first\n"
            "that fails.\n"
            "\n" COMPOUND_OPTIONS_HELP("build_model -f"),
    .usage = "usage: go [-h] | [-f]\n"
             "   -f \t\tForces the model construction\n"
             "   -h \t\tPrints the command usage.\n",
};

constexpr Cmd_CommandTexts GO_BMC_TEXTS = {
    .help = "Command go_bmc: reads, flattens and encodes the model and sets up BMC\n"
            "\n"
            "usage: go_bmc [-h] | [-f]\n"
            "\n"
            "Runs, each only when it has not run yet, read_model, flatten_hierarchy,\n"
            "encode_variables -n, build_boolean_model and bmc_setup, stopping at the\n"
            "first that fails.\n"
            "\n" COMPOUND_OPTIONS_HELP("build_boolean_model -f, bmc_setup -f"),
    .usage = "usage: go_bmc [-h] | [-f]\n"
             "   -f \t\tForces the model contruction\n"
             "   -h \t\tPrints the command usage\n",
};

} // namespace

// Parses a command line that allows -h and one other option, given in getopt form: "f" for a flag,
// or "i:" for an option with a value, which makes the letters "hi:". It returns false for -h, an
// unknown letter or a stray word, and the caller then prints its usage. It sets *seen but never
// clears it, so the caller must initialise it to false.
bool Compile_read_single_option(int argc, char** argv, const char* option, bool* seen,
                                const char** arg) {
  const std::string letters = std::string("h") + option;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, letters.c_str())) != -1) {
    // Only the first character is compared, since a colon after it is part of the getopt notation
    // and not of the letter returned. -h fails this test on purpose.
    if (c != option[0]) return false;
    *seen = true;
    // A caller with a plain flag passes null for arg. With a value, a repeated option overwrites
    // the earlier one, so the last one wins. The pointer refers to the argument text and is not a
    // copy.
    if (arg != nullptr) *arg = st.optarg;
  }
  return st.optind == argc;
}

// Brings the model from whatever phase it has reached up to the BDD machine. After read_model and
// flatten_hierarchy typed by hand, for example, it runs build_flat_model, encode_variables and
// build_model.
int CommandGo(TesselEnv_ptr env, int argc, char** argv) {
  bool forced = false;
  if (!Compile_read_single_option(argc, argv, "f", &forced, nullptr))
    return Cmd_CommandUsage(env, GO_TEXTS);

  // The order follows the dependencies, since each command refuses to run before the phase it
  // needs. -f only changes the text of the last step; the step's own test still decides whether it
  // runs, so with a BDD model in place "go -f" does not rebuild it.
  const PipelineStep steps[] = {
      {not_read, "read_model"},
      {not_flattened, "flatten_hierarchy"},
      {[](TesselEnv_ptr env) { return !cmp_struct_get_build_flat_model(Compile_phases(env)); },
       "build_flat_model"},
      {not_encoded, "encode_variables"},
      {no_bdd_model, forced ? "build_model -f" : "build_model"},
  };
  return run_steps(env, steps);
}

int CommandGoBmc(TesselEnv_ptr env, int argc, char** argv) {
  bool forced = false;
  if (!Compile_read_single_option(argc, argv, "f", &forced, nullptr))
    return Cmd_CommandUsage(env, GO_BMC_TEXTS);

  // There is no build_flat_model step because build_boolean_model makes the scalar machine itself
  // when it is missing. The encoding uses -n, so BDD variables are made only for models with
  // enumerative variables. The Boolean step is chosen by the presence of the machine in the
  // environment, not by a phase flag.
  const PipelineStep steps[] = {
      {not_read, "read_model"},
      {not_flattened, "flatten_hierarchy"},
      {not_encoded, "encode_variables -n"},
      {[](TesselEnv_ptr e) { return !TesselEnv_has_value(e, ENV_BOOL_FSM); },
       forced ? "build_boolean_model -f" : "build_boolean_model"},
      {[](TesselEnv_ptr env) { return !cmp_struct_get_bmc_setup(Compile_phases(env)); },
       forced ? "bmc_setup -f" : "bmc_setup"},
  };
  return run_steps(env, steps);
}

namespace {

constexpr Cmd_CommandTexts PROCESS_MODEL_TEXTS = {
    .help = "Command process_model: builds the model and checks its specifications\n"
            "\n"
            "usage: process_model [-r] [-h] [-i model-file] [-m method]\n"
            "\n"
            "Does in the shell what a batch run does: reads, flattens, encodes and builds\n"
            "the model (each step only when it has not run yet), then computes the\n"
            "reachable states and checks the machine when the options forward_search\n"
            "and check_fsm ask for it, and checks the CTL, COMPUTE, LTL, PSL and\n"
            "invariant specifications unless the ignore_* options are set. It stops at\n"
            "the first step that fails.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -f\n"
            "\n"
            "        Forces the model construction.\n"
            "\n"
            "    -r\n"
            "\n"
            "        Reorders the variables at the end and writes the new order.\n"
            "\n"
            "    -i model-file\n"
            "\n"
            "        Reads the model from model-file.\n"
            "\n"
            "    -m method\n"
            "\n"
            "        Uses method as the partition method of the transition relation.\n",
    .usage = "usage: process_model [-r] [-h] [-i model-file] [-m method]\n"
             "   -h \t\t\tPrints the command usage.\n"
             "   -f \t\t\tForces model construction.\n"
             "   -r \t\t\tForces a reordering and dumps the new vars order.\n"
             "   -i model-file \tReads the model from file \"model-file\".\n"
             "   -m method\t\tUses \"method\" as partition method in model construction.\n",
};

// Applies -i and -m to the options first and then runs the pipeline, so the steps pick both values
// up from there and not from their command lines. Reordering comes last, after the checks have
// passed.
int CommandProcessModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  bool forced = false;
  bool reorder = false;
  const char* method_name = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hfri:m:")) != -1) {
    switch (c) {
    case 'f':
      forced = true;
      break;
    case 'r':
      reorder = true;
      break;
    case 'i':
      // Stored during parsing, so the test for a missing input file below already sees the new
      // name, and read_model finds it in the options.
      set_input_file(opts, st.optarg);
      break;
    case 'm':
      method_name = st.optarg;
      break;
    default:
      return Cmd_CommandUsage(env, PROCESS_MODEL_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, PROCESS_MODEL_TEXTS);

  // Required even when a model has been read already and the read_model step would be skipped.
  if (get_input_file(opts) == nullptr) {
    StreamMgr_print_error(streams, "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  // The name is checked before any step runs, so a misspelt method is refused before the model is
  // read or built.
  if (method_name != nullptr) {
    const int method = TransType_from_string(method_name);
    if (method == TRANS_TYPE_INVALID) {
      StreamMgr_print_error(streams, "The only possible values for \"-m\" option are:\n\t");
      print_partition_method(error_stream(env));
      StreamMgr_print_error(streams, "\n");
      return 1;
    }
    // The build_model step below carries no -m, so the option is the way the chosen method reaches
    // it.
    set_partition_method(opts, method);
  }

  // Each step by name through the command table, as typed at the prompt.
  const bool verbose = opt_verbose_level_gt(opts, 0);
  // The steps up to build_model are skipped once done, while those after it depend on options
  // alone. Running process_model twice therefore builds the model once but repeats the checks. The
  // lambdas fetch the options from the environment because they cannot capture opts.
  const PipelineStep steps[] = {
      {not_read, "read_model"},
      {not_flattened, "flatten_hierarchy"},
      {not_encoded, "encode_variables"},
      {no_bdd_model, forced ? "build_model -f" : "build_model"},
      {[](TesselEnv_ptr e) { return opt_forward_search(OptsHandler_get_instance(e)); },
       "compute_reachable"},
      {[](TesselEnv_ptr e) { return opt_check_fsm(OptsHandler_get_instance(e)); }, "check_fsm"},
      {[](TesselEnv_ptr e) { return !opt_ignore_spec(OptsHandler_get_instance(e)); },
       "check_ctlspec"},
      {[](TesselEnv_ptr e) { return !opt_ignore_compute(OptsHandler_get_instance(e)); },
       "check_compute"},
      {[](TesselEnv_ptr e) { return !opt_ignore_ltlspec(OptsHandler_get_instance(e)); },
       "check_ltlspec"},
      {[](TesselEnv_ptr e) { return !opt_ignore_pslspec(OptsHandler_get_instance(e)); },
       "check_pslspec"},
      {[](TesselEnv_ptr e) { return !opt_ignore_invar(OptsHandler_get_instance(e)); },
       "check_invar"},
      {[](TesselEnv_ptr e) { return opt_verbose_level_gt(OptsHandler_get_instance(e), 0); },
       "print_usage"},
  };
  if (run_steps(env, steps) != 0) return 1;

  // Reached only if every wanted step succeeded. The new order is written right after the
  // reordering, and at a verbose level the usage is printed a second time, so that it can be
  // compared with the one from the last step above.
  if (reorder) {
    StreamMgr_print_output(streams, "\n========= starting reordering ============\n");
    dd_reorder(TesselEnv_dd(env), get_reorder_method(opts), 10);
    if (Cmd_CommandExecute(env, "write_order") != 0) return 1;
    StreamMgr_print_output(streams, "\n========= after reordering ============\n");
    if (verbose && Cmd_CommandExecute(env, "print_usage") != 0) return 1;
  }
  return 0;
}

constexpr Cmd_CommandTexts GET_INTERNAL_STATUS_TEXTS = {
    .help = "Command get_internal_status: tells how far the model pipeline got\n"
            "\n"
            "usage: get_internal_status [-h]\n"
            "\n"
            "Prints on the error stream -1 when no model was read, 0 when it was read\n"
            "but not flattened, 1 when flattened but not encoded, 2 when encoded but the\n"
            "BDD model is not built, and nothing once the BDD model is built.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: get_internal_status [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

// Tests the phases from the earliest to the latest, so the first one missing decides the number. A
// model that is flattened but not encoded gives 1, whether or not its scalar machine has been
// built, as that phase is not part of the scale.
int CommandGetInternalStatus(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1)
    return Cmd_CommandUsage(env, GET_INTERNAL_STATUS_TEXTS);

  // Stands for a built BDD model and is also the value that suppresses the message, so 3 itself is
  // never printed.
  int status = 3;
  if (!cmp_struct_get_read_model(Compile_phases(env))) {
    status = -1;
  } else if (!cmp_struct_get_flatten_hrc(Compile_phases(env))) {
    status = 0;
  } else if (!cmp_struct_get_encode_variables(Compile_phases(env))) {
    status = 1;
  } else if (!cmp_struct_get_build_model(Compile_phases(env))) {
    status = 2;
  }
  if (status != 3)
    StreamMgr_print_error(TesselEnv_streams(env), "The internal status is: %d\n", status);
  return 0;
}

} // namespace

// Registers the commands. The go, go_bmc and process_model commands find their steps by these
// names, so a changed name must also be changed in their step lists.
void Compile_init_cmd(TesselEnv_ptr env) {
  // Static storage keeps the rows valid after this function returns, and the texts they point to
  // are constants of the same lifetime. Designated initialisers must follow the order in which
  // Cmd_CommandRow declares its fields. The inspection rows leave out reentrant and so take that
  // field's default.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "flatten_hierarchy",
       .fp = CommandFlattenHierarchy,
       .texts = &FLATTEN_HIERARCHY_TEXTS,
       .reentrant = false},
      {.name = "encode_variables",
       .fp = CommandEncodeVariables,
       .texts = &ENCODE_VARIABLES_TEXTS,
       .reentrant = false},
      {.name = "build_flat_model",
       .fp = CommandBuildFlatModel,
       .texts = &BUILD_FLAT_MODEL_TEXTS,
       .reentrant = false},
      {.name = "build_boolean_model",
       .fp = CommandBuildBooleanModel,
       .texts = &BUILD_BOOLEAN_MODEL_TEXTS,
       .reentrant = false},
      {.name = "build_model",
       .fp = CommandBuildModel,
       .texts = &BUILD_MODEL_TEXTS,
       .reentrant = false},
      {.name = "go", .fp = CommandGo, .texts = &GO_TEXTS, .reentrant = false},
      {.name = "go_bmc", .fp = CommandGoBmc, .texts = &GO_BMC_TEXTS, .reentrant = false},
      {.name = "process_model",
       .fp = CommandProcessModel,
       .texts = &PROCESS_MODEL_TEXTS,
       .reentrant = false},
      {.name = "get_internal_status",
       .fp = CommandGetInternalStatus,
       .texts = &GET_INTERNAL_STATUS_TEXTS,
       .reentrant = true},
      // Inspection of the compiled model.
      {.name = "show_vars",
       .fp = compile_inspect_cmd::CommandShowVars,
       .texts = &compile_inspect_cmd::SHOW_VARS_TEXTS},
      {.name = "show_dependencies",
       .fp = compile_inspect_cmd::CommandShowDependencies,
       .texts = &compile_inspect_cmd::SHOW_DEPENDENCIES_TEXTS},
      {.name = "write_order",
       .fp = compile_inspect_cmd::CommandWriteOrder,
       .texts = &compile_inspect_cmd::WRITE_ORDER_TEXTS},
      {.name = "print_iwls95options",
       .fp = compile_inspect_cmd::CommandPrintIwls95Options,
       .texts = &compile_inspect_cmd::PRINT_IWLS95OPTIONS_TEXTS},
      {.name = "print_fsm_stats",
       .fp = compile_inspect_cmd::CommandPrintFsmStats,
       .texts = &compile_inspect_cmd::PRINT_FSM_STATS_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
  Compile_init_write_cmd(env);
}
