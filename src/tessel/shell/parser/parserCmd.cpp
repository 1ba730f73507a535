// The parser's shell command: read_model reads the model file named by -i or
// by the option input_file (or, in batch mode, the standard input) and marks
// it read; a model is read once per run (until reset).
#include "tessel/shell/parser/parserCmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

// Turns a read_model command line into one call of Parser_read_model, whose result becomes the
// result of the command. CommandReadModel parses the options, refuses a second read, and then
// checks that there is some source to read from. Parser_Cmd_init puts the command and these texts
// into the command table.
constexpr Cmd_CommandTexts READ_MODEL_TEXTS = {
    .help = "Command read_model: reads a model file\n"
            "\n"
            "usage: read_model [-h] [-i <file>]\n"
            "\n"
            "Reads and parses the model file named by -i or by the option input_file.\n"
            "This is the first step of the model pipeline.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -i file\n"
            "\n"
            "        The model file; it becomes the value of the option input_file.\n",
    .usage = "usage: read_model [-h] [-i <file>]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -i <file> \tReads the model from the specified <file>.\n",
};

int CommandReadModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const char* file = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hi:")) != -1) {
    // The usage answer covers -h, unknown options and a second -i alike.
    if (c != 'i' || file != nullptr) return Cmd_CommandUsage(env, READ_MODEL_TEXTS);
    file = st.optarg;
  }
  // A bare word is not taken as the file: for "read_model m" argc is 2 and optind stays 1, so the
  // usage is printed.
  if (st.optind != argc) return Cmd_CommandUsage(env, READ_MODEL_TEXTS);

  // The phase record can be null, so it is tested before its flag is read. A model already read
  // stops the command even if -i names another file.
  if (Compile_phases(env) != nullptr && cmp_struct_get_read_model(Compile_phases(env))) {
    const char* current = get_input_file(opts);
    StreamMgr_print_error(streams, "A model appears to be already read from file: %s.\n",
                          current != nullptr ? current : "(null)");
    return 1;
  }
  // The file may still be null here, when the name comes from input_file or the run is in batch
  // mode.
  if (file != nullptr || get_input_file(opts) != nullptr || opt_batch(opts))
    return Parser_read_model(env, file);
  StreamMgr_print_error(streams, "Input file is (null). You must set the input file before.\n");
  return 1;
}

} // namespace

void Parser_Cmd_init(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "read_model", .fp = CommandReadModel, .texts = &READ_MODEL_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}
