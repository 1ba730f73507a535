// The trace commands: show_traces prints registered traces (all, one, or a
// slice of one) with a plugin, to the pager, a file or one file per trace;
// show_plugins lists the plugins; read_trace reads an XML trace over the
// model's symbols and registers it; execute_traces and
// execute_partial_traces re-run traces on the model with a complete or
// partial executor.
#include "tessel/shell/trace/traceCmd.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ---- show_traces ---------------------------------------------------------------

#define SHOW_TRACES_USAGE                                                                          \
  "usage: show_traces [-h] [-v] [-t] [-A] [-m | -o output-file] [-p plugin-no] [-a | "             \
  "trace_number[.from_state[:[to_state]]] \n"                                                      \
  "  -h \t\tPrints the command usage.\n"                                                           \
  "  -v \t\tVerbosely prints traces content (unchanged vars also).\n"                              \
  "  -a \t\tPrints all the currently stored traces.\n"                                             \
  "  -t \t\tPrints only the total number of currently stored traces.\n"                            \
  "  -A \t\tPrints the trace in anonimized form.\n"                                                \
  "  -d \t\tDisables the printing of DEFINEs .\n"                                                  \
  "  -m \t\tPipes output through the program specified by the \"PAGER\"\n"                         \
  "     \t\tenvironment variable if defined, else through the UNIX\n"                              \
  "     \t\tcommand \"more\".\n"                                                                   \
  "  -p plugin-no\tUses the specified trace plugin to explain the trace.\n"                        \
  "  -o out-file\tWrites the generated output to \"file\".\n"                                      \
  "             \tIf -a is also specified, then each trace is stored in\n"                         \
  "             \ta separate file named \"num_output-file\" where num\n"                           \
  "             \tis the trace number\n"                                                           \
  "  trace_number\tThe number of the trace to be printed.\n"                                       \
  "  from_state\tLeft end of the trace slice to be printed.\n"                                     \
  "  to_state\tRight end of the trace slice to printed.\n"                                         \
  "  \t\t(if omitted, last step is assumed by default.)\n"                                         \
  "You can control the behavior of this command even through the variables:\n"                     \
  "traces_regex, traces_show_defines, traces_show_defines_with_next,\n"                            \
  "traces_hiding_prefix\n"

// The help carries its own short synopsis, apart from the usage macro, so a new option has to be
// added in both places as well as in the option string of CommandShowTraces.
constexpr Cmd_CommandTexts SHOW_TRACES_TEXTS = {
    .help = "Command show_traces: shows the traces currently stored\n"
            "\n"
            "usage: show_traces [-h] [-v] [-t] [-A] [-m | -o output-file] [-p plugin-no]\n"
            "                   [-a | trace_number[.from_state[:[to_state]]]]\n"
            "\n"
            "Prints the last stored trace, the trace with the given number (or the\n"
            "slice of its states from from_state to to_state; negative numbers count\n"
            "from the end) or all of them, with the default trace plugin or the one\n"
            "given with -p (see show_plugins). Plugin 4 writes an XML document that\n"
            "read_trace reads back.\n"
            "\n"
            "Command options:\n"
            "    -v  Shows all variables, changed or not (plugin 1).\n"
            "    -t  Prints only the number of stored traces.\n"
            "    -A  Prints symbols in anonymised form.\n"
            "    -d  Leaves out the values of DEFINEs.\n"
            "    -m  Pipes the output through the PAGER program, else more.\n"
            "    -o out-file\n"
            "        Writes the output to out-file; with -a, trace n goes to n_out-file.\n"
            "    -p plugin-no\n"
            "        Uses the given plugin.\n"
            "    -a  Prints all the stored traces.\n",
    .usage = SHOW_TRACES_USAGE,
};

// Shared by the many early exits of CommandShowTraces, which return its result directly as the
// result of the command.
int show_traces_usage(TesselEnv_ptr env) {
  return Cmd_CommandUsage(env, SHOW_TRACES_TEXTS);
}

// The print choices of one show_traces call, applied to fresh options.
struct ShowChoices {
  // False means "not asked for", not "off": show() then leaves the value that the options took
  // from the environment.
  bool obfuscate = false;
  // Set by -d, and stored in the negative so that the default again leaves the environment's
  // setting alone.
  bool no_defines = false;
};

// Builds the print options, applies the choices, prints and destroys the options again within one
// call. When -a and -o are combined it runs once for each trace, so every file starts from fresh
// options.
int show(TesselEnv_ptr env, const ShowChoices& c, int plugin, bool all, int n, int count, int from,
         int to) {
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  // The setters are called only for choices that were made. Passing the flags on unconditionally
  // would override what the environment's settings had put into the options.
  if (c.obfuscate) TraceOpt_set_obfuscate(opt, true);
  if (c.no_defines) TraceOpt_set_show_defines(opt, false);
  const int r = TraceMgr_show_traces(TesselEnv_traces(env), plugin, all, n, opt, count, from, to);
  TraceOpt_destroy(opt);
  return r;
}

// Works in three stages: the options choose plugin and destination, the plain argument chooses a
// trace or slice, and the output is then redirected and printed through show(). The stored traces
// are looked at only after all options have been read.
int CommandShowTraces(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  // The starting value comes from the trace manager, so a default set elsewhere is respected until
  // -v or -p changes it.
  int plugin = TracePkg_get_default_trace_plugin(mgr);
  ShowChoices choices;
  bool all = false, count_only = false, pager = false;
  const char* out_file = nullptr;

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hvAatmp:o:d")) != -1) {
    switch (c) {
    case 'v':
      // -v is a shorthand for plugin 1 and replaces plugin 0 alone, so the order counts: "-p 4 -v"
      // keeps plugin 4 and prints the warning, while "-v -p 4" ends with plugin 4 and no warning.
      if (plugin == 0)
        plugin = 1;
      else
        StreamMgr_print_error(sm, "Warning: -v option ignored.\n");
      break;
    case 'A':
      choices.obfuscate = true;
      break;
    case 'a':
      all = true;
      break;
    case 't':
      count_only = true;
      break;
    case 'm':
      // The pager and a file exclude each other. Each of the two cases tests for the other, so the
      // conflict is found in whichever order they are given.
      if (out_file != nullptr) return show_traces_usage(env);
      pager = true;
      break;
    case 'o':
      if (pager) return show_traces_usage(env);
      out_file = st.optarg;
      break;
    case 'p': {
      char* end = nullptr;
      const long p = std::strtol(st.optarg, &end, 10);
      // The whole text must be a number: for "3x" the end pointer stops at "x", and for an empty
      // text it does not move. The range is tested on the long value, so the cast below cannot cut
      // it. With 5 plugins, 0 to 4 pass.
      if (end == st.optarg || *end != '\0' || p < 0 || p >= TraceMgr_get_plugin_size(mgr)) {
        StreamMgr_print_error(sm,
                              "Error: \"%s\" is not a valid trace plugin value for \"show_traces "
                              "-p\" command line option.\n",
                              st.optarg);
        return show_traces_usage(env);
      }
      plugin = static_cast<int>(p);
      break;
    }
    case 'd':
      choices.no_defines = true;
      break;
    default:
      return show_traces_usage(env);
    }
  }

  const int count = TraceMgr_get_size(mgr);
  // Having nothing to show is not a failure: the command returns 0, also with -t, and no output
  // file or pager has been opened yet.
  if (count == 0) {
    StreamMgr_print_error(sm, "There are no traces currently available.\n");
    return 0;
  }
  // Traces are numbered from 1, so n = count selects the last one stored when no argument is
  // given. Zero for both from and to stands for no slice.
  int n = count, from = 0, to = 0;
  if (all) {
    if (st.optind < argc) return show_traces_usage(env);
  } else if (st.optind < argc) {
    // A nonzero result has already been reported by traceCmd_parse_slice, so it is passed on
    // without a second message.
    const int r = traceCmd_parse_slice(env, argv[st.optind], &n, &from, &to);
    if (r != 0) return r;
    // The slice parser does not know how many traces there are, so the range is checked here. With
    // 3 traces, "3.2" passes and "4" is refused.
    if (n < 1 || n > count) {
      StreamMgr_print_error(sm, "Invalid trace number (valid values are 1-%d).\n", count);
      return 1;
    }
  }

  int result = 0;
  // Sets the indentation of both streams back to zero after printing, so that a level left behind
  // does not shift the output of later commands. The streams are looked up at the time of the
  // call.
  auto reset_indent = [&] {
    OStream_set_indent_size(StreamMgr_get_output_ostream(sm), 0);
    OStream_set_indent_size(StreamMgr_get_error_ostream(sm), 0);
  };
  if (all && out_file != nullptr) {
    // Each trace is shown on its own, with its number i and all = false. With 3 traces and "-o
    // t.xml" the files are 1_t.xml, 2_t.xml and 3_t.xml. The loop ends at the first nonzero
    // result, and files already written stay.
    for (int i = 1; i <= count && result == 0; ++i) {
      const std::string name = std::to_string(i) + "_" + out_file;
      // Declared inside the loop body so that each turn has a redirect of its own, which ends
      // before the next file is opened. Moving it out of the loop would put all the traces in one
      // place.
      Cmd_OutputRedirect redirect(env, false, name.c_str());
      if (redirect.failed()) return 1;
      result = show(env, choices, plugin, false, i, count, 0, 0);
      reset_indent();
    }
    return result;
  }
  // Covers the remaining cases, including the plain one with neither pager nor file. It has to
  // stay in scope until show() has returned.
  Cmd_OutputRedirect redirect(env, pager, out_file);
  if (redirect.failed()) return 1;
  if (count_only) {
    // Both texts take the number, so one argument serves the singular and the plural: 1 gives
    // "There is 1 trace", 2 gives "There are 2 traces".
    StreamMgr_print_error(sm,
                          count == 1 ? "There is %d trace currently available.\n"
                                     : "There are %d traces currently available.\n",
                          count);
    return 0;
  }
  result = show(env, choices, plugin, all, n, count, from, to);
  reset_indent();
  return result;
}

// ---- show_plugins ----------------------------------------------------------------

constexpr Cmd_CommandTexts SHOW_PLUGINS_TEXTS = {
    .help = "Command show_plugins: shows the available trace plugins\n"
            "\n"
            "usage: show_plugins [-h] [-n plugin_index | -a]\n"
            "\n"
            "Lists the trace plugins that show_traces -p can use, the default one\n"
            "marked [D], or the one with the given index.\n",
    .usage = "usage: show_plugins [-h]  [-n  plugin_index | -a]\n"
             "  -h                Prints the command usage.\n"
             "  -a                Shows all registered plugins.\n"
             "  -n plugin_index   Shows only the description of the specified plugin_index.\n",
};

// Reads which plugins to describe and leaves the listing to TraceMgr_show_plugins.
int CommandShowPlugins(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  bool all = false, indexed = false;
  // Stays -1 when -n is not given, and is passed on in that form together with all.
  int index = -1;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:a")) != -1) {
    if (c == 'n') {
      // -n and -a exclude each other; the test in each branch makes this hold in both orders.
      if (all) return Cmd_CommandUsage(env, SHOW_PLUGINS_TEXTS);
      char* end = nullptr;
      const long v = std::strtol(st.optarg, &end, 10);
      if (end == st.optarg || *end != '\0') {
        StreamMgr_print_error(
            sm, "Error: \"%s\" is not a valid value for\"-show_plugins\" command line option.\n",
            end);
        return Cmd_CommandUsage(env, SHOW_PLUGINS_TEXTS);
      }
      index = static_cast<int>(v);
      // A separate flag is kept because the index cannot tell whether -n was seen: "-n -1" gives
      // the same value as no option.
      indexed = true;
    } else if (c == 'a') {
      if (indexed) return Cmd_CommandUsage(env, SHOW_PLUGINS_TEXTS);
      all = true;
    } else {
      return Cmd_CommandUsage(env, SHOW_PLUGINS_TEXTS);
    }
  }
  if (all && st.optind < argc) return Cmd_CommandUsage(env, SHOW_PLUGINS_TEXTS);
  return TraceMgr_show_plugins(TesselEnv_traces(env), all, index);
}

// ---- read_trace ------------------------------------------------------------------

constexpr Cmd_CommandTexts READ_TRACE_TEXTS = {
    .help = "Command read_trace: reads a trace from an XML file\n"
            "\n"
            "usage: read_trace [-u] [-s] (-h | file_name | -i file_name)\n"
            "\n"
            "Reads a trace written with show_traces -p 4 over the symbols of the\n"
            "flattened model and stores it as a new trace. A symbol the model does\n"
            "not have, or a value found in the section of another kind of symbol,\n"
            "fails the read unless -u or -s turns it into a warning. The file is\n"
            "checked as untrusted input: document type declarations, unknown\n"
            "elements, over-long names and values, step numbers the file cannot\n"
            "describe and trace types other than 0 and 1 are refused.\n",
    .usage = "usage: read_trace [-u] [-s] (-h | file_name | -i file_name)\n"
             "  -h \t Prints the command usage.\n"
             "  -u \t Output a warning instead of an error for every undefined symbol.\n"
             "  -s \t Output a warning instead of an error for every symbol placed in \n"
             " \t inappropriate trace section.\n"
             "  -i file_name  Option -i is deprecated.\n"
             "  file-name     Trace is read from a given XML file.\n",
};

// Binds the command to the reader of the trace package. The work is in traceCmd_read_trace, which
// takes the reader as a parameter, so the same option handling and registration serve any function
// of that type.
int CommandReadTrace(TesselEnv_ptr env, int argc, char** argv) {
  return traceCmd_read_trace(env, argc, argv, TracePkg_read_trace);
}

} // namespace

// Settles the file name and the two leniency flags, makes sure that the flattened model exists,
// calls the reader and registers the trace it returns. Defined outside the unnamed namespace,
// unlike the command handlers, so that other files can call it.
int traceCmd_read_trace(TesselEnv_ptr env, int argc, char** argv, TraceCmd_reader reader) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  // Both start strict. -u and -s each clear one of them, and the reader receives them in this
  // order.
  bool halt_undefined = true, halt_section = true;
  const char* file = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "husi:")) != -1) {
    switch (c) {
    case 'u':
      halt_undefined = false;
      break;
    case 's':
      halt_section = false;
      break;
    case 'i':
      // The name given with -i takes the place of the plain argument. If -i is repeated, the last
      // name counts.
      file = st.optarg;
      StreamMgr_print_error(sm, "Warning: option -i is deprecated feature.\n");
      break;
    default:
      return Cmd_CommandUsage(env, READ_TRACE_TEXTS);
    }
  }
  if (file != nullptr) {
    // With -i the file is already known, so any plain argument is one too many: "read_trace -i
    // a.xml b.xml" stops here.
    if (st.optind < argc) {
      StreamMgr_print_error(sm, "Error: unknown option is provided to command : %s\n",
                            argv[st.optind]);
      return 1;
    }
  } else {
    if (st.optind >= argc) {
      StreamMgr_print_error(sm, "Error: Input XML file has to be provided.\n");
      return 1;
    }
    if (argc - st.optind > 1) {
      StreamMgr_print_error(sm, "Error: Only one input XML file can be specified.\n");
      return 1;
    }
    file = argv[st.optind];
  }
  // Reached from both ways of giving the name, so an empty one is refused before the model is
  // checked or the reader is called.
  if (*file == '\0') {
    StreamMgr_print_error(sm, "Error: Input XML file name is empty.\n");
    return 1;
  }
  // The flattened model is enough for reading, as the trace is matched against its symbols. The
  // check must come before the state machine is fetched from the environment.
  if (Compile_check_if_flat_model_was_built(env, StreamMgr_get_error_stream(sm), false) != 0)
    return 1;

  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  // A missing state machine is treated like a failed read: the reader is not called, and the null
  // result leads to the same message and return value.
  Trace_ptr trace = fsm != nullptr ? reader(env, fsm, file, halt_undefined, halt_section) : nullptr;
  if (trace == nullptr) {
    StreamMgr_print_error(sm, "Unable to load trace from XML File \"%s\".\n", file);
    return 1;
  }
  // The registered index counts from zero, while the trace commands count from one. The first
  // trace has index 0 and is reported as 1, the number that show_traces accepts. The trace is not
  // destroyed here once it has been handed to the manager.
  const int index = TraceMgr_register_trace(TesselEnv_traces(env), trace);
  StreamMgr_print_error(sm, "Trace is stored at %d index \n", index + 1);
  return 0;
}

namespace {

// ---- execute_traces, execute_partial_traces ----------------------------------

#define EXECUTE_USAGE_TAIL "  trace_number\tThe number of the trace to be executed.\n"
// Ends with the -e line on purpose: execute_usage prints the registered executors directly after
// it, and the tail with trace_number follows. An option added below -e would come between the two.
#define EXECUTE_USAGE_OPTIONS                                                                      \
  "  -m \t\tPipes output through the program specified by the \"PAGER\"\n"                         \
  "     \t\tenvironment variable if defined, else through the UNIX\n"                              \
  "     \t\tcommand \"more\".\n"                                                                   \
  "  -o file\tWrites the generated output to \"file\". This option \n"                             \
  "     \t\tis incompatible with -m.\n"                                                            \
  "  -e executor\tSelects an executor to perform trace re-execution.\n"
// The options macro is joined to the last literal at compile time, so both commands share the
// wording of -m, -o and -e.
#define EXECUTE_TRACES_USAGE_HEAD                                                                  \
  "usage: execute_traces [-h] [-v] [-m | -o file] [-e engine] [-a | trace_number]\n"               \
  "  -h \t\tPrints the command usage.\n"                                                           \
  "  -v \t\tVerbosely prints execution steps.\n"                                                   \
  "  -a \t\tExecutes all the currently stored traces.\n" EXECUTE_USAGE_OPTIONS
// Differs from the head above by -r, which is accepted by execute_partial_traces alone.
#define EXECUTE_PARTIAL_USAGE_HEAD                                                                 \
  "usage: execute_partial_traces [-h] [-v] [-r] [-m | -o file] [-e engine] [-a | "                 \
  "trace_number]\n"                                                                                \
  "  -h \t\tPrints the command usage.\n"                                                           \
  "  -v \t\tVerbosely prints execution steps.\n"                                                   \
  "  -a \t\tExecutes all the currently stored traces.\n"                                           \
  "  -r \t\tPerforms restart on complete states (deprecated).\n" EXECUTE_USAGE_OPTIONS

// The usage here is the fixed text, head and tail together, without the list of executors. Errors
// found by the command itself go through execute_usage, which adds that list.
constexpr Cmd_CommandTexts EXECUTE_TRACES_TEXTS = {
    .help = "Command execute_traces: executes complete traces on the model\n"
            "\n"
            "usage: execute_traces [-h] [-v] [-m | -o file] [-e engine] [-a | trace_number]\n"
            "\n"
            "Re-runs the last stored trace, the given one or all of them on the model\n"
            "with a complete trace executor (the default one, or the one named with\n"
            "-e), checking that each step follows from the one before. The model must\n"
            "be built for an executor to be available.\n",
    .usage = EXECUTE_TRACES_USAGE_HEAD EXECUTE_USAGE_TAIL,
};

// As with execute_traces, this text is constant and cannot name the executors, which are known
// only at run time.
constexpr Cmd_CommandTexts EXECUTE_PARTIAL_TEXTS = {
    .help = "Command execute_partial_traces: executes partial traces on the model\n"
            "\n"
            "usage: execute_partial_traces [-h] [-v] [-r] [-m | -o file] [-e engine]\n"
            "                              [-a | trace_number]\n"
            "\n"
            "Re-runs the last stored trace, the given one or all of them on the model\n"
            "with a partial trace executor, which completes the values the trace\n"
            "leaves out; each completed trace is stored as a new trace. The model must\n"
            "be built for an executor to be available.\n",
    .usage = EXECUTE_PARTIAL_USAGE_HEAD EXECUTE_USAGE_TAIL,
};

// One kind of executor: its usage head and the registry it is taken from.
struct ExecuteKind {
  // The option string for Utils_getopt. It decides what the shared parser lets through: the
  // complete kind has no "r" in it, so the restart branch in execute() serves the partial kind.
  const char* options;
  // The usage without its tail, so that the list of executors can be printed in between.
  const char* usage_head;
  const char* kind; // "complete" or "partial"
  // Gives the names registered at the time of the call; the list may be empty.
  std::vector<const char*> (*ids)(TraceMgr_ptr);
  // Looks an executor up by name; null means that there is none with that name.
  BaseTraceExecutor_ptr (*named)(TraceMgr_ptr, const char*);
  const char* (*desc)(TraceMgr_ptr, const char*);
  // The default executor, null when there is none. execute() uses it just to learn whether the
  // command can run without -e.
  BaseTraceExecutor_ptr (*fallback)(TraceMgr_ptr);
  // Runs the traces. The text is the executor's name, or null for the default; the last two
  // numbers are the verbosity and the trace number, where 0 selects all traces.
  int (*run)(TesselEnv_ptr, TraceMgr_ptr, FILE*, const char*, int, int);
};

// Prints the usage in three parts: the head, the executors registered at this moment with their
// descriptions, and the tail. It returns 1 so that callers can return its result as a failed
// command.
int execute_usage(TesselEnv_ptr env, const ExecuteKind& k) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  // A temporary set of texts lets Cmd_CommandUsage print the head alone. The help member is left
  // null because only the usage is wanted here, and the result of the call is not used.
  const Cmd_CommandTexts head = {.help = nullptr, .usage = k.usage_head};
  Cmd_CommandUsage(env, head);
  const std::vector<const char*> ids = k.ids(mgr);
  if (ids.empty()) {
    StreamMgr_print_error(sm, "\t\t(no %s trace executors registered yet.)\n", k.kind);
  } else {
    StreamMgr_print_error(sm, "\t\t(must be one of the following registered executors)\n");
    for (const char* id : ids)
      StreamMgr_print_error(sm, "\t\t%s - %s\n", id, k.desc(mgr, id));
    StreamMgr_print_error(sm, "\n");
  }
  StreamMgr_print_error(sm, EXECUTE_USAGE_TAIL);
  return 1;
}

// The common body of both execute commands; everything that differs between them comes from k. It
// reads the options, makes sure that an executor is available, redirects the output, chooses the
// trace and calls k.run.
int execute(TesselEnv_ptr env, int argc, char** argv, const ExecuteKind& k) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  int verbosity = 0;
  bool all = false, pager = false, restart = false;
  const char* out_file = nullptr;
  std::string executor;
  bool named = false;

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, k.options)) != -1) {
    switch (c) {
    case 'v':
      // Counted, not just switched on, so "-v -v" passes verbosity 2.
      ++verbosity;
      break;
    case 'a':
      all = true;
      break;
    case 'r':
      restart = true;
      break;
    case 'm':
      if (out_file != nullptr) return execute_usage(env, k);
      pager = true;
      break;
    case 'o':
      if (pager) return execute_usage(env, k);
      out_file = st.optarg;
      break;
    case 'e':
      // The name is copied into a string because a suffix may be added: "-r -e foo" looks up
      // "foo_r". A later -e replaces the name from an earlier one.
      executor = st.optarg;
      if (restart) {
        executor += "_r";
        StreamMgr_print_error(sm, "Warning: Option -r is deprecated\n");
      }
      // The name is looked up as soon as it is read, so an unknown one ends the command with the
      // list of valid names before any output is redirected.
      if (k.named(mgr, executor.c_str()) == nullptr) {
        StreamMgr_print_error(sm, "Error: \"%s\" is not a valid executor\n", executor.c_str());
        return execute_usage(env, k);
      }
      named = true;
      break;
    default:
      return execute_usage(env, k);
    }
  }
  // Needed only when -e was not given, since a named executor has already been found. Without this
  // test k.run would be called with a null name and no default to stand in for it.
  if (!named && k.fallback(mgr) == nullptr) {
    StreamMgr_print_error(sm, "No valid executor found. Model must be built in order to "
                              "perform trace re-execution.\n");
    return 1;
  }

  // Lives until the function returns and so covers the whole of k.run. It is made only after the
  // executor check, so that failure opens no file and starts no pager.
  Cmd_OutputRedirect redirect(env, pager, out_file);
  if (redirect.failed()) return 1;
  const int count = TraceMgr_get_size(mgr);
  if (count == 0) {
    StreamMgr_print_error(sm, "There are no traces currently available.\n");
    return 0;
  }
  // By default the last stored trace is run, since numbers start at 1. With -a the number becomes
  // 0, which is not a valid trace number and so can mean all of them.
  int n = count;
  if (all) {
    if (st.optind < argc) return execute_usage(env, k);
    n = 0;
  } else if (st.optind < argc) {
    char* end = nullptr;
    // Requires a number and nothing after it: the tests cover a failed conversion, text in which
    // nothing was read, and text left over, so "2x" is refused.
    if (util_str2int_incr(argv[st.optind], &end, &n) != 0 || end == argv[st.optind] ||
        *end != '\0') {
      StreamMgr_print_error(sm,
                            "Error: \"%s\" is not a valid value (must be a positive integer).\n",
                            end != nullptr ? end : argv[st.optind]);
      return 1;
    }
    // With 3 stored traces, 1 to 3 pass. Refusing 0 also keeps a typed number from being taken as
    // the value that selects all traces.
    if (n < 1 || n > count) {
      StreamMgr_print_error(
          sm, "Error: \"%d\" is not a valid trace number. Acceptable range is 1..%d.\n", n, count);
      return 1;
    }
  }
  // Null tells k.run that no pager or file was asked for. Otherwise the stream is fetched after
  // the redirect has been made, because the one from before would not be the redirected one.
  FILE* out = pager || out_file != nullptr ? StreamMgr_get_output_stream(sm) : nullptr;
  // The name is passed only when -e set it. The string is local to this function and remains valid
  // for the duration of the call.
  return k.run(env, mgr, out, named ? executor.c_str() : nullptr, verbosity, n);
}

// The values are matched to the members by position, so a member added to or moved in ExecuteKind
// must be changed in the same place here and in kPartial.
const ExecuteKind kComplete = {
    "hvamo:e:",
    EXECUTE_TRACES_USAGE_HEAD,
    "complete",
    TraceMgr_get_complete_trace_executor_ids,
    TraceMgr_get_complete_trace_executor,
    TraceMgr_get_complete_trace_executor_desc,
    TraceMgr_get_default_complete_trace_executor,
    TracePkg_execute_traces,
};

// Same layout as kComplete, with the partial registry and an option string that also accepts -r.
const ExecuteKind kPartial = {
    "hvarmo:e:",
    EXECUTE_PARTIAL_USAGE_HEAD,
    "partial",
    TraceMgr_get_partial_trace_executor_ids,
    TraceMgr_get_partial_trace_executor,
    TraceMgr_get_partial_trace_executor_desc,
    TraceMgr_get_default_partial_trace_executor,
    TracePkg_execute_partial_traces,
};

int CommandExecuteTraces(TesselEnv_ptr env, int argc, char** argv) {
  return execute(env, argc, argv, kComplete);
}

int CommandExecutePartialTraces(TesselEnv_ptr env, int argc, char** argv) {
  return execute(env, argc, argv, kPartial);
}

} // namespace

// Reads "trace[.from[:[to]]]" from left to right and stops with 0 as soon as a part is absent. "2"
// gives 2, 0, 0; "2.3" gives 2, 3, 0; "2.3:5" gives 2, 3, 5; "2.3:" gives 2, 3, -1. Returns 1
// after a message when a number cannot be read. Whether the trace exists is for the caller to
// check.
int traceCmd_parse_slice(TesselEnv_ptr env, const char* text, int* trace, int* from, int* to) {
  StreamMgr_ptr sm = TesselEnv_streams(env);
  *from = 0;
  *to = 0;
  char* end = nullptr;
  // Also moves end past the digits, and the later steps depend on this to find the "." and the
  // ":".
  if (util_str2int_incr(text, &end, trace) != 0) {
    StreamMgr_print_error(
        sm, "Error: \"%s\" is not a valid trace number (must be a positive  integer).\n", text);
    return 1;
  }
  // With no state part, from and to keep the zeros set above, the same values that
  // CommandShowTraces uses when it gets no argument.
  if (*end != '.') return 0;
  const char* state = end + 1;
  if (util_str2int_incr(state, &end, from) != 0) {
    StreamMgr_print_error(sm, "Error: \"%s\" is not a valid state number (must be an integer).\n",
                          state);
    return 1;
  }
  if (*end != ':') return 0;
  const char* last = end + 1;
  // A colon with nothing after it leaves the right end open. As negative numbers count from the
  // end, -1 is the last state. This is settled before parsing, because there is no number to read.
  if (*last == '\0') {
    *to = -1;
    return 0;
  }
  if (util_str2int_incr(last, &end, to) != 0) {
    StreamMgr_print_error(sm, "Error: \"%s\" is not a valid state number (must be an integer).\n",
                          last);
    return 1;
  }
  // Zero is also the value for "no right end given", so a typed 0 is turned into -1: "2.3:0" gives
  // the same result as "2.3:".
  if (*to == 0 && *end == '\0') *to = -1;
  return 0;
}

// Registers the five commands with their handlers and texts. A new trace command needs a row here
// to be reachable by name.
void traceCmd_init(TesselEnv_ptr env) {
  // Static, so that the rows remain valid after the function has returned.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "show_traces", .fp = CommandShowTraces, .texts = &SHOW_TRACES_TEXTS},
      {.name = "show_plugins", .fp = CommandShowPlugins, .texts = &SHOW_PLUGINS_TEXTS},
      {.name = "read_trace", .fp = CommandReadTrace, .texts = &READ_TRACE_TEXTS},
      {.name = "execute_traces", .fp = CommandExecuteTraces, .texts = &EXECUTE_TRACES_TEXTS},
      {.name = "execute_partial_traces",
       .fp = CommandExecutePartialTraces,
       .texts = &EXECUTE_PARTIAL_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}
