// The hierarchy commands: `hrc_dump_model` writes the module hierarchy built
// by flattening in one of the dump formats, `hrc_write_model` is its older
// form for the model language. Both check that the hierarchy exists, open the
// output file when one is named and leave the writing to `Hrc_dump_model`.
#include "tessel/shell/hrc/hrcCmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>

namespace {

// Two commands lead to the same dump of the module hierarchy and share the helpers
// check_hierarchy, open_output and verbose. Control runs from option scan to hierarchy check to
// output stream to Hrc_dump_model, and a failed step ends the command before the next one starts.
// They part in how they answer: hrc_dump_model returns 0 once the dump has been called, while
// hrc_write_model runs it under the error manager and returns its result. Hrc_init_cmd and
// Hrc_quit_cmd add and remove the pair, so their names must agree.
constexpr Cmd_CommandTexts HRC_DUMP_MODEL_TEXTS = {
    .help = "Command hrc_dump_model: dumps the module hierarchy\n"
            "\n"
            "usage: hrc_dump_model [-h]  -f format [-o filename] [-d][-i]\n"
            "\n"
            "Writes the module hierarchy built by flattening in the given format:\n"
            "debug, smv or xml.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -f format\n"
            "\n"
            "        The dump format (debug, smv or xml).\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes the dump to filename instead of the output.\n"
            "\n"
            "    -d\n"
            "\n"
            "        Appends the suffix _hrc to every module name.\n"
            "\n"
            "    -i\n"
            "\n"
            "        Disables indentation.\n",
    .usage = "usage: hrc_dump_model [-h]  -f format [-o filename] [-d][-i]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -f format\tDumps in the given format (debug, smv or xml)\n"
             "  -o filename\tDumps output to \"filename\"\n"
             "  -d \t\tRenames every module name appending the suffix \"_hrc\"\n"
             "  -i Disable indentation.\n",
};

// These options are a subset of those of hrc_dump_model: there is no -f and no -i, because the
// handler fixes the format and the indentation itself.
constexpr Cmd_CommandTexts HRC_WRITE_MODEL_TEXTS = {
    .help = "Command hrc_write_model: writes the module hierarchy in the model language\n"
            "\n"
            "usage: hrc_write_model [-h] [-o filename] [-d]\n"
            "\n"
            "Deprecated in favour of hrc_dump_model -f smv.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes the model to filename instead of the output.\n"
            "\n"
            "    -d\n"
            "\n"
            "        Appends the suffix _hrc to every module name.\n",
    .usage = "usage: hrc_write_model [-h] [-o filename] [-d]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -o filename\tWrites output to \"filename\"\n"
             "  -d Renames every module name appending the suffix \"_hrc\"\n",
};

// The checks both commands make before writing: 0 when the hierarchy can be
// dumped, else 1 after the message on the output stream.
int check_hierarchy(TesselEnv_ptr env) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Two separate conditions are tested: this one asks whether the compilation phase is marked as
  // done, the next whether the environment really holds the hierarchy. The first message can
  // therefore name the command to run, while the second can only say that the data is absent.
  if (!cmp_struct_get_hrc_built(Compile_phases(env))) {
    StreamMgr_print_output(streams,
                           "The HRC structure was not built, use command flatten_hierarchy\n");
    return 1;
  }
  if (!TesselEnv_has_value(env, ENV_HRC_HIERARCHY)) {
    StreamMgr_print_output(streams, "The HRC structure is not available, cannot dump the model\n");
    return 1;
  }
  return 0;
}

// The named file opened for writing, or the output stream without a name;
// null after the message when the file cannot be opened.
FILE* open_output(TesselEnv_ptr env, const char* file_name) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The two kinds of stream differ in ownership: the output stream is shared and must not be
  // closed by a command, whereas a named file is opened anew for this call. Callers tell them
  // apart by testing file_name again.
  if (file_name == nullptr) return StreamMgr_get_output_stream(streams);
  // Mode "w" creates the file or empties an existing one, so the callers do this only after
  // check_hierarchy has succeeded.
  FILE* out = std::fopen(file_name, "w");
  if (out == nullptr) StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", file_name);
  return out;
}

// True from verbosity level 1 upwards; at level 0 the progress messages are left out.
bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
}

// A format name is required, and its absence is reported before the hierarchy is looked at. The
// name itself is matched later, by Hrc_dump_format_str_to_enum.
int CommandHrcDumpModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* format_name = nullptr;
  const char* file_name = nullptr;
  bool suffix = false;
  // The -i option switches something off, so the flag starts as true and is cleared by it, while
  // suffix starts as false and is set by -d.
  bool indent = true;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "ho:f:di")) != -1;) {
    switch (c) {
    case 'f':
      format_name = st.optarg;
      break;
    case 'o':
      file_name = st.optarg;
      break;
    case 'd':
      suffix = true;
      break;
    case 'i':
      indent = false;
      break;
    default:
      return Cmd_CommandUsage(env, HRC_DUMP_MODEL_TEXTS);
    }
  }
  // Operands are refused: after "hrc_dump_model -f smv out.smv" one word is left over, so optind
  // is 3 and argc is 4, and the usage is printed. The file name has to follow -o.
  if (st.optind != argc) return Cmd_CommandUsage(env, HRC_DUMP_MODEL_TEXTS);
  if (format_name == nullptr) {
    StreamMgr_print_output(streams, "Dump format not specified!\n");
    return Cmd_CommandUsage(env, HRC_DUMP_MODEL_TEXTS);
  }
  // From here on the command line is complete, and failures answer 1 without the usage text.
  if (check_hierarchy(env) != 0) return 1;
  FILE* out = open_output(env, file_name);
  if (out == nullptr) return 1;
  if (verbose(env))
    Logger_log(TesselEnv_logger(env), "Dumping hrc model in format '%s' into file '%s'...",
               format_name, file_name != nullptr ? file_name : "stdout");
  // The conversion reports an unknown name by a special value of the enumeration, which must be
  // caught before the dump is called.
  const HrcDumperFormat format = Hrc_dump_format_str_to_enum(format_name);
  if (format == HRC_DUMP_FORMAT_INVALID) {
    StreamMgr_print_error(streams, "Invalid format '%s'\n", format_name);
    // The list of names comes from the hierarchy package, so it need not be updated here when a
    // format is added there.
    StreamMgr_print_error(streams, "Valid formats are: %s\n", Hrc_dump_format_get_available());
    // With no -o, out is the shared output stream and has to stay open for the next command.
    if (file_name != nullptr) std::fclose(out);
    return 1;
  }
  // The dump reports its own failures; the command's answer does not depend
  // on them.
  Hrc_dump_model(env, format, out, suffix, indent);
  return 0;
}

// Does the work of "hrc_dump_model -f smv" with indentation on, but its answer also reflects
// whether the dump succeeded.
int CommandHrcWriteModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* file_name = nullptr;
  bool suffix = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  for (int c; (c = Utils_getopt(&st, argc, argv, "ho:d")) != -1;) {
    if (c == 'h') return Cmd_CommandUsage(env, HRC_WRITE_MODEL_TEXTS);
    if (c == 'o') file_name = st.optarg;
    if (c == 'd') suffix = true;
    // Other letters: the scanner has said so; scanning goes on.
  }
  // Printed after the scan, so -h shows the usage without the warning, but before the remaining
  // checks, so it appears even if the command then fails. The name shown is argv[0], the word the
  // command was called by.
  StreamMgr_print_error(streams, "Warning: %s has been deprecated in favor of %s\n", argv[0],
                        "hrc_dump_model -f smv");
  if (st.optind != argc) return Cmd_CommandUsage(env, HRC_WRITE_MODEL_TEXTS);
  if (check_hierarchy(env) != 0) return 1;
  FILE* out = open_output(env, file_name);
  if (out == nullptr) return 1;
  Logger_ptr logger = TesselEnv_logger(env);
  if (verbose(env))
    Logger_log(logger, "Writing hrc model into file \"%s\"..",
               file_name != nullptr ? file_name : "stdout");
  // Starts as failure: if the protected block is left before the assignment, the value still says
  // that nothing was written successfully.
  int result = 1;
  // Errors raised during the dump end the block instead of leaving this function, and show up as a
  // nonzero status. The closing log message is inside the block, so it is printed only if the dump
  // returned normally.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    result = Hrc_dump_model(env, HRC_DUMP_FORMAT_SMV, out, suffix, true);
    if (verbose(env)) Logger_log(logger, ".. done.\n");
  });
  // A nonzero status wins over result, which covers an error raised after the assignment. With
  // status 0 the dump's own value is passed on.
  return status != 0 ? 1 : result;
}

} // namespace

void Hrc_init_cmd(TesselEnv_ptr env) {
  // Both rows set reentrant to false explicitly instead of leaving it to the member's default.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "hrc_write_model",
       .fp = CommandHrcWriteModel,
       .texts = &HRC_WRITE_MODEL_TEXTS,
       .reentrant = false},
      {.name = "hrc_dump_model",
       .fp = CommandHrcDumpModel,
       .texts = &HRC_DUMP_MODEL_TEXTS,
       .reentrant = false},
  };
  Cmd_CommandAddTable(env, commands);
}

// Undoes Hrc_init_cmd by name. A command added to or renamed in the table there needs the same
// change here, or it stays registered.
void Hrc_quit_cmd(TesselEnv_ptr env) {
  Cmd_CommandRemove(env, "hrc_write_model");
  Cmd_CommandRemove(env, "hrc_dump_model");
}
