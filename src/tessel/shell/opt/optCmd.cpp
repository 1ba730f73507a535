// The option commands of the shell. `set` lists the public options, defines
// user options, changes option values through their checks and triggers,
// redirects the output and error streams ("tessel_stdout", "tessel_stderr")
// and opens the history file ("history"); `unset` unregisters user options,
// switches Boolean options off and resets the others to their defaults.

#include "tessel/shell/opt/optCmd.h"

#include "tessel/shell/cmd/cmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"

#include <cstdlib>
#include <cstring>

namespace {

// Pseudo-options handled by `set` itself before the registry sees them.
constexpr const char* STDOUT_OPTION = "tessel_stdout";
constexpr const char* STDERR_OPTION = "tessel_stderr";
constexpr const char* HISTORY_OPTION = "history";

// Opens the redirection target ("-": standard output); fallback on failure.
FILE* open_redirection(TesselEnv_ptr env, const char* value, FILE* fallback) {
  // A failed open yields the fallback, so the caller gets a stream it can install and needs no
  // test of its own.
  FILE* file = Cmd_FileOpen(env, value, "w", nullptr, false);
  if (file == nullptr) return fallback;
  // Line buffering lets each finished line reach the file while the shell is still running. It is
  // set right after opening because setvbuf must come before any other operation on the stream;
  // stdout and stderr keep their own buffering.
  if (file != stdout && file != stderr) std::setvbuf(file, nullptr, _IOLBF, BUFSIZ);
  return file;
}

// Closes a redirected stream unless it is one of the process's own.
void close_redirected(FILE* file) {
  // fclose also writes out what is still buffered, so the end of the redirected text is not lost.
  // Null is accepted and ignored.
  if (file != nullptr && file != stdout && file != stderr) std::fclose(file);
}

// While `set` runs, the input file of a model already read may not change:
// the model and everything built from it would no longer match the option.
bool input_file_guard(OptsHandler_ptr, const char*, const char*, Trigger_Action action,
                      void* user_data) {
  TesselEnv_ptr env = static_cast<TesselEnv_ptr>(user_data);
  // Only an attempt to set the option is held back, and only once a model has been read; otherwise
  // the answer is true and the change may go ahead. Returning false makes the set call fail, which
  // `set` then reports as a value it cannot assign.
  if (action != ACTION_SET || !cmp_struct_get_read_model(Compile_phases(env))) return true;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_output(streams,
                         "***** Warning: a model is already loaded -- input_file not changed.\n");
  StreamMgr_print_output(streams,
                         "***** The model should be reset (e.g., using command \"reset\")\n");
  StreamMgr_print_output(streams, "***** before the input_file can be changed.\n");
  return false;
}

// Installs the guard for the lifetime of the scope.
class InputFileGuardScope {
public:
  InputFileGuardScope(TesselEnv_ptr env, OptsHandler_ptr opts) : opts_(opts) {
    // The environment travels as the trigger's user data, which input_file_guard casts back to
    // TesselEnv_ptr; passing another type here would break that cast.
    OptsHandler_add_option_trigger(opts_, INPUT_FILE_OPTION, input_file_guard, env);
  }
  ~InputFileGuardScope() {
    // Removal names the same option and function as the constructor, so the two calls must be
    // changed together.
    OptsHandler_remove_option_trigger(opts_, INPUT_FILE_OPTION, input_file_guard);
  }
  // A copy would have a destructor of its own and remove the trigger a second time, possibly while
  // the first object still relies on it.
  InputFileGuardScope(const InputFileGuardScope&) = delete;
  InputFileGuardScope& operator=(const InputFileGuardScope&) = delete;

private:
  static constexpr const char* INPUT_FILE_OPTION = "input_file";
  OptsHandler_ptr opts_;
};

constexpr Cmd_CommandTexts SET_TEXTS = {
    .help = "Command set: sets an option\n"
            "\n"
            "usage: set [-h] [name [value]]\n"
            "\n"
            "With no argument lists the public options and their values. With a name sets\n"
            "the option to the value; a Boolean option given without a value becomes\n"
            "true, and a name that is no option defines a new user variable (value 1\n"
            "without a value). Values can be used in command lines as $name.\n"
            "tessel_stdout and tessel_stderr redirect the output and error streams to a\n"
            "file; history names the file that receives every command typed.\n"
            "expansion_limit (default 65536) bounds the number of values of a range\n"
            "type, of elements of an array type and of bits of a word type that a\n"
            "declaration expands to; a larger declaration is refused with an error\n"
            "naming the limit.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: set [-h] [name [value]]\n"
             "   -h \t\tPrints the command usage.\n",
    .synopsis_on_output = true,
};

constexpr Cmd_CommandTexts UNSET_TEXTS = {
    .help = "Command unset: unsets options\n"
            "\n"
            "usage: unset [-h] variables\n"
            "\n"
            "Clears each option named: a user variable is removed, a Boolean option\n"
            "becomes false and any other option takes its default value.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: unset [-h] variables \n"
             "   -h \t\tPrints the command usage.\n",
};

int CommandSetVariable(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // Any option letter leads to the usage text, -h included. At most two words may follow the
  // command, so a value with blanks has to arrive as a single argument.
  if (Utils_getopt(&st, argc, argv, "h") != -1 || argc > 3) return Cmd_CommandUsage(env, SET_TEXTS);
  if (argc == 1) {
    OptsHandler_print_all_options(opts, StreamMgr_get_output_stream(streams), false);
    return 0;
  }

  const char* name = argv[1];
  // Kept apart from value because the code below changes value for the stream names, and because a
  // missing value is treated differently from a given one.
  const bool has_value = argc == 3;
  const char* value = has_value ? argv[2] : "";

  if (std::strcmp(name, STDOUT_OPTION) == 0) {
    if (*value == '\0') value = "-";
    // The order matters: the manager lets go of the old stream first, then the old file is closed
    // and flushed, and only then is the new one opened. Opening first would, for the same file
    // name, let old buffered text be written into the file just truncated.
    close_redirected(StreamMgr_reset_output_stream(streams));
    StreamMgr_set_output_stream(streams, open_redirection(env, value, stdout));
  } else if (std::strcmp(name, STDERR_OPTION) == 0) {
    if (*value == '\0') value = "-";
    // Same steps as for the output stream, with stderr as the fallback when the target cannot be
    // opened.
    close_redirected(StreamMgr_reset_error_stream(streams));
    StreamMgr_set_error_stream(streams, open_redirection(env, value, stderr));
  } else if (std::strcmp(name, HISTORY_OPTION) == 0) {
    // The old history file is closed before the new one is opened, and the pointer is cleared in
    // between so that it never refers to a closed file. Without a value it stays null and no
    // history file is open.
    if (tessel_historyFile != nullptr) std::fclose(tessel_historyFile);
    tessel_historyFile = nullptr;
    if (*value != '\0') tessel_historyFile = Cmd_FileOpen(env, value, "w", nullptr, false);
  }

  // Placed after the returns for usage and listing, which change nothing. From here on each return
  // runs the destructor and takes the trigger out again.
  InputFileGuardScope guard(env, opts);

  // An unknown name defines a variable: "set depth 5" registers depth with 5, and "set depth"
  // registers it with OPTS_TRUE_VALUE. A second "set depth 7" finds it registered and goes on to
  // the tests below.
  if (!OptsHandler_is_option_registered(opts, name)) {
    StreamMgr_print_output(streams, "Defining new environment variable \"%s\"\n", name);
    if (!OptsHandler_register_user_option(opts, name, has_value ? value : OPTS_TRUE_VALUE)) {
      StreamMgr_print_error(streams, "Some error occurred while registering option \"%s\"\n", name);
      return 1;
    }
    return 0;
  }
  if (!OptsHandler_is_option_public(opts, name)) {
    StreamMgr_print_error(streams, "Option \"%s\" is private. Cannot set value for \"%s\"\n", name,
                          name);
    return 1;
  }
  if (!has_value) {
    if (OptsHandler_is_bool_option(opts, name)) {
      OptsHandler_set_bool_option_value(opts, name, true);
    } else {
      StreamMgr_print_error(streams, "Please provide a value for option \"%s\"\n", name);
    }
    return 0;
  }
  // A refusal can come from the option's own check or from a trigger such as the guard above; the
  // rest of the function only explains the failure and returns 1.
  if (OptsHandler_set_option_value(opts, name, value)) return 0;

  if (OptsHandler_is_enum_option(opts, name) || OptsHandler_is_bool_option(opts, name)) {
    // The call hands over an array of strings that belongs to this function: each string is freed
    // after it is printed and the array after the loop.
    char** values = nullptr;
    int count = 0;
    OptsHandler_get_enum_option_values(opts, name, &values, &count);
    StreamMgr_print_error(streams, "Possible values are: \"");
    for (int i = 0; i < count; ++i) {
      // The blank goes between values and not after the last one, so three values print as "a b c"
      // inside the quotes.
      StreamMgr_print_error(streams, "%s%s", values[i], i + 1 < count ? " " : "");
      std::free(values[i]);
    }
    std::free(values);
    StreamMgr_print_error(streams, "\"\n");
  } else if (OptsHandler_is_int_option(opts, name)) {
    StreamMgr_print_error(streams, "The option requires an integer argument\n");
  }
  StreamMgr_print_error(streams, "Cannot assign value \"%s\" to option \"%s\"\n", value, name);
  return 1;
}

int CommandUnsetVariable(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // At least one name is required; unlike `set`, the command has no listing form.
  if (Utils_getopt(&st, argc, argv, "h") != -1 || argc == 1)
    return Cmd_CommandUsage(env, UNSET_TEXTS);
  // Names are handled one by one, and one that is not registered gives a warning without stopping
  // the others: in "unset a b" with a unknown, b is still treated, and the status is 0.
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (!OptsHandler_is_option_registered(opts, name)) {
      StreamMgr_print_error(streams, "Warning: Option \"%s\" is not registered\n", name);
    } else if (OptsHandler_is_user_option(opts, name)) {
      OptsHandler_unregister_option(opts, name);
    } else if (OptsHandler_is_bool_option(opts, name)) {
      OptsHandler_set_bool_option_value(opts, name, false);
    } else {
      OptsHandler_reset_option_value(opts, name);
    }
  }
  return 0;
}

} // namespace

void Opt_Cmd_init(TesselEnv_ptr env) {
  // The rows have static storage, so pointers to them or to their texts stay valid after this
  // function returns.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "set", .fp = CommandSetVariable, .texts = &SET_TEXTS},
      {.name = "unset", .fp = CommandUnsetVariable, .texts = &UNSET_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}
