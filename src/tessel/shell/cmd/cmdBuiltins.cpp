// The commands of the shell itself, available before any model is loaded:
// alias and unalias, echo, help, quit, source (which is also the interactive
// prompt loop, run as "source -ip -"), time, usage, history, which and the
// internal commands _print_tool_compilation_mode, _memory_profile and
// _show_help. Each command's help and usage texts stand above its body;
// Cmd_init_cmd registers the commands with them.

#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/cmd/cmdInt.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/avl.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "libs/dd/util/util.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// CPU time (milliseconds) of the previous `time` command; 0 before the first.
long previous_time = 0;

// Width of a column of the `help` listing.
constexpr int HELP_COLUMN = 35;

// The backslash before % delays a history reference: unescaped, it would be replaced while the
// alias is being defined, not when it is used. It is doubled here only for the C++ literal.
constexpr Cmd_CommandTexts ALIAS_TEXTS = {
    .help = "Command alias: gives a name to a command line\n"
            "\n"
            "usage: alias [-h] [command [string]]\n"
            "\n"
            "With no argument lists every alias; with one, lists that alias; with more,\n"
            "defines the first word as an alias for the rest. The words typed after an\n"
            "alias are appended to its expansion, unless the alias uses history\n"
            "references to reach them: in that case write \\%:1 or \\%* in the definition\n"
            "so that they are replaced when the alias is used. An alias may hold several\n"
            "commands separated by semicolons.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: alias [-h] [command [string]]\n"
             "   -h \t\tPrints the command usage.\n",
};

// The stored words are the expansion without the alias name. An alias h5 for "history 5" prints as
// h5, a tab, then " history 5" with a blank before each word.
void print_alias(StreamMgr_ptr streams, const CmdAliasDescr_t* alias) {
  StreamMgr_print_output(streams, "%s\t", alias->name);
  for (int i = 0; i < alias->argc; ++i)
    StreamMgr_print_output(streams, " %s", alias->argv[i]);
  StreamMgr_print_output(streams, "\n");
}

// The number of words left after the options selects the action: none lists, one looks up, more
// define. Printing the usage yields 1, here as in the other commands, so a -h inside a script
// counts as a failure and stops it.
int CommandAlias(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1) return Cmd_CommandUsage(env, ALIAS_TEXTS);

  StreamMgr_ptr streams = TesselEnv_streams(env);
  avl_tree* aliases = CmdGetAliasTable(env);
  const int words = argc - st.optind;
  if (words == 0) {
    // The tree stores plain char* values, so each one is cast back to the descriptor it really
    // points to. The generator has to be freed after the walk.
    avl_generator* gen = avl_init_gen(aliases, 0);
    char* value = nullptr;
    while (avl_gen(gen, nullptr, &value)) {
      print_alias(streams, reinterpret_cast<CmdAliasDescr_t*>(value));
    }
    avl_free_gen(gen);
  } else if (words == 1) {
    char* value = nullptr;
    // A name that is no alias prints nothing, and the command still succeeds.
    if (avl_lookup(aliases, argv[st.optind], &value)) {
      print_alias(streams, reinterpret_cast<CmdAliasDescr_t*>(value));
    }
  } else {
    // For "alias h5 history 5", argc is 4 and optind 1, so words is 3: argv[1] is the name and the
    // 2 words from argv[2] on are the expansion.
    CmdAliasAdd(env, argv[st.optind], words - 1, argv + st.optind + 1);
  }
  return 0;
}

constexpr Cmd_CommandTexts UNALIAS_TEXTS = {
    .help = "Command unalias: removes aliases\n"
            "\n"
            "usage: unalias [-h] alias_names\n"
            "\n"
            "Removes each alias named. Names that are not aliases are ignored.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: unalias [-h] alias_names\n"
             "   -h \t\tPrints the command usage.\n",
};

// At least one name is required, so a bare "unalias" prints the usage and removes nothing.
int CommandUnalias(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || argc - st.optind < 1) {
    return Cmd_CommandUsage(env, UNALIAS_TEXTS);
  }
  avl_tree* aliases = CmdGetAliasTable(env);
  for (int i = st.optind; i < argc; ++i) {
    // avl_delete takes the address of the key, so a local copy is passed and the entry in argv
    // cannot be changed by the call.
    char* key = argv[i];
    char* value = nullptr;
    // Deleting from the tree only unlinks the entry; the descriptor handed back in value now
    // belongs to this function and is released with CmdAliasFree.
    if (avl_delete(aliases, &key, &value)) CmdAliasFree(value);
  }
  return 0;
}

constexpr Cmd_CommandTexts ECHO_TEXTS = {
    .help = "Command echo: prints its arguments\n"
            "\n"
            "usage: echo [-h] [-2] [-n] [[-o filename] [-a]] string\n"
            "\n"
            "Writes each word given, followed by a blank, then a newline. Option values\n"
            "written as $name are replaced by their values before the command runs.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -2\n"
            "\n"
            "        Writes to the error stream instead of the output stream.\n"
            "\n"
            "    -n\n"
            "\n"
            "        Leaves out the final newline.\n"
            "\n"
            "    -o filename\n"
            "\n"
            "        Writes to the given file, which is truncated first.\n"
            "\n"
            "    -a\n"
            "\n"
            "        With -o, appends to the file instead of truncating it.\n",
    .usage = "usage: echo [-h] [-2] [-n] [[-o filename] [-a]] string \n"
             "   -h \t\tPrints the command usage.\n"
             "   -2 \t\tRedirects to the standard error.\n"
             "   -n \t\tDoes not output the trailing newline.\n"
             "   -o filename \tRedirects the output to the specified file.\n"
             "   -a \t\tAppends the output to the end of the file specified \n"
             "      \t\tby the option -o\n",
};

// The options are gathered first and acted on afterwards, so their order does not matter: "-a -o
// f" and "-o f -a" both append. Without -o, -a has no effect.
int CommandEcho(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  bool to_stderr = false, newline = true, append = false;
  const char* fname = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "ha2no:")) != -1) {
    switch (c) {
    case 'a':
      append = true;
      break;
    case '2':
      to_stderr = true;
      break;
    case 'n':
      newline = false;
      break;
    case 'o':
      fname = st.optarg;
      break;
    // Reached by -h as well as by unknown options; no file has been opened yet, so a wrong call
    // truncates nothing.
    default:
      return Cmd_CommandUsage(env, ECHO_TEXTS);
    }
  }

  FILE* file = nullptr;
  if (fname != nullptr) {
    file = std::fopen(fname, append ? "a" : "w");
    if (file == nullptr) {
      StreamMgr_print_error(streams, "echo: unable to open file %s for writing.\n", fname);
      ErrorMgr_rpterr(TesselEnv_errors(env), "echo: an error occured");
    }
  }
  // The whole text is built once and then sent to one destination. "echo a b" gives "a b " and a
  // newline: the blank follows the last word too, and remains when -n drops the newline.
  std::string text;
  for (int i = st.optind; i < argc; ++i) {
    text += argv[i];
    text += ' ';
  }
  if (newline) text += '\n';
  // The file is tested first, so -o wins when -2 is given as well.
  if (file != nullptr) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  } else if (to_stderr) {
    // The text goes through "%s" because the user's words may contain percent signs, which would
    // otherwise be read as format directives.
    StreamMgr_print_error(streams, "%s", text.c_str());
  } else {
    StreamMgr_print_output(streams, "%s", text.c_str());
  }
  return 0;
}

constexpr Cmd_CommandTexts HELP_TEXTS = {
    .help = "Command help: gives help on commands\n"
            "\n"
            "usage: help [-h] [-a] [-p] [command]\n"
            "\n"
            "With no command, lists the commands of the shell. With a command (or an\n"
            "alias of one), shows its long help text through a pager.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -a\n"
            "\n"
            "        Lists the internal commands, whose names start with an underscore.\n"
            "\n"
            "    -p\n"
            "\n"
            "        Writes the text to the output stream instead of a pager.\n",
    .usage = "usage: help [-h] [-a] [-p] [command]\n"
             "   -h \t\tPrints the command usage.\n"
             "   -a \t\tPrints help for all internal (hidden) commands.\n"
             "   -p \t\tDisable the use of a pager like 'more'\n",
};

// Without a command word this lists names from the command table; with one it shows a text from
// the help registry. The two are separate stores, so a command registered without a text is listed
// but has no help.
int CommandHelp(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  bool all = false, pager = true;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hap")) != -1) {
    switch (c) {
    case 'a':
      all = true;
      break;
    case 'p':
      pager = false;
      break;
    default:
      return Cmd_CommandUsage(env, HELP_TEXTS);
    }
  }
  const int words = argc - st.optind;
  if (words == 0) {
    int column = 0;
    bool any = false;
    avl_generator* gen = avl_init_gen(CmdGetCommandTable(env), 0);
    char* name = nullptr;
    while (avl_gen(gen, &name, nullptr)) {
      // Keeps a name when its leading underscore agrees with -a: without the option only public
      // commands pass, with it only the internal ones.
      if ((name[0] == '_') != all) continue;
      any = true;
      // A name of 35 characters or more would break the columns, so it gets a line of its own. If
      // the left column is already filled, that row is ended first; after the long name counting
      // starts again at the left.
      if (static_cast<int>(std::strlen(name)) >= HELP_COLUMN) {
        if (column == 1) StreamMgr_print_output(streams, "\n");
        StreamMgr_print_output(streams, "%s\n", name);
        column = 0;
        continue;
      }
      // The width in this format has to equal HELP_COLUMN, which the test above uses; change both
      // together.
      StreamMgr_print_output(streams, "%-35s", name);
      // Two names make a row: the first sets column to 1, the second brings it to 2, which ends
      // the line and resets it.
      if (++column == 2) {
        StreamMgr_print_output(streams, "\n");
        column = 0;
      }
    }
    avl_free_gen(gen);
    // Ends a row that holds only one name. When nothing matched the filter, a single empty line is
    // printed.
    if (column != 0 || !any) StreamMgr_print_output(streams, "\n");
    return 0;
  }
  if (words > 1) return Cmd_CommandUsage(env, HELP_TEXTS);

  const char* name = argv[st.optind];
  char* value = nullptr;
  // An alias is replaced by the first word of its expansion, so help on an alias for "history 5"
  // shows the text of history. This is done once only: if that word is itself an alias, it is
  // looked up as it stands. An alias with an empty expansion keeps its own name.
  if (avl_lookup(CmdGetAliasTable(env), name, &value)) {
    CmdAliasDescr_t* alias = reinterpret_cast<CmdAliasDescr_t*>(value);
    if (alias->argc > 0) name = alias->argv[0];
  }
  const char* text = cmd_help_get(env, name);
  if (text == nullptr) {
    StreamMgr_print_error(streams, "Unfound help for command: %s.\n", name);
    return 1;
  }
  // With -p the text goes to the output stream, so it follows any redirection of that stream; the
  // pager below is written to directly.
  if (!pager) {
    StreamMgr_print_output(streams, "%s\n", text);
    return 0;
  }
  FILE* pipe = CmdOpenPipe(env);
  if (pipe == nullptr) {
    StreamMgr_print_error(streams, "Use option -p to disable the use of pager.\n");
    return 1;
  }
  // Printed as data, not as a format, since help texts contain percent signs of their own, as that
  // of history does.
  std::fprintf(pipe, "%s\n", text);
  CmdClosePipe(pipe);
  return 0;
}

constexpr Cmd_CommandTexts QUIT_TEXTS = {
    .help = "Command quit: exits Tessel\n"
            "\n"
            "usage: quit [-h] [-s] | [-x]\n"
            "\n"
            "Leaves the shell and ends the program, shutting every package down first.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -s\n"
            "\n"
            "        Frees all the memory in use before leaving.\n"
            "\n"
            "    -x\n"
            "\n"
            "        Leaves at once and silently, without shutting the packages down.\n",
    .usage = "usage: quit [-h] [-s] | [-x] \n"
             "   -h  Prints the command usage.\n"
             "   -s  Frees all the used memory before quitting.\n"
             "   -x  Exits abruptly and silently.\n",
};

// Leaves nothing itself: it returns a negative code that CommandSource passes up unchanged and
// that ends the loop in TesselShell_interactive_main.
int CommandQuit(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hsx")) != -1) {
    // The first of -s and -x decides at once; whatever follows it on the line is not examined.
    if (c == 's') return CMD_RESULT_QUIT_FREE_ALL;
    if (c == 'x') return CMD_RESULT_EXIT_NOW;
    break;
  }
  // After -h or an unknown option c still holds that option's value and not -1, so the usage is
  // printed. A stray word, as in "quit now", leaves optind below argc and is refused too.
  if (c == -1 && st.optind == argc) return CMD_RESULT_QUIT;
  return Cmd_CommandUsage(env, QUIT_TEXTS);
}

constexpr Cmd_CommandTexts SOURCE_TEXTS = {
    .help = "Command source: runs the commands of a file\n"
            "\n"
            "usage: source [-h] [-p] [-s] [-x] file_name [args]\n"
            "\n"
            "Reads the file line by line and runs each line as a command line. The first\n"
            "failing line stops the script; with the option on_failure_script_quits set,\n"
            "a failed script also ends the program. Words after the file name are kept in\n"
            "the history entry of the command, where the script reaches them as %:1, %:2\n"
            "and %*. A file name of - reads the standard input.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -p\n"
            "\n"
            "        Shows the prompt before reading each line.\n"
            "\n"
            "    -s\n"
            "\n"
            "        Silently ignores a file that does not exist.\n"
            "\n"
            "    -x\n"
            "\n"
            "        Prints each line before running it.\n",
    .usage = "usage: source [-h] [-p] [-s] [-x] file_name [args]\n"
             "\t-h Prints the command usage.\n"
             "\t-p Supplies prompt before reading each line.\n"
             "\t-s Silently ignores nonexistent file.\n"
             "\t-x Echoes each line as it is executed.\n",
};

// Serves both scripts and the prompt. A nonzero status ends the loop: a positive one is a failure,
// a negative one a control code for the caller. At the prompt a failed command therefore leaves
// this function as well, and TesselShell_interactive_main calls it again as long as the result is
// not negative.
int CommandSource(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  bool interactive = false, prompt = false, silent = false, echo = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  bool bad = false;
  while (!bad && (c = Utils_getopt(&st, argc, argv, "hipsx")) != -1) {
    switch (c) {
    // The mode behind "source -ip -": it records lines in the history, shows substituted lines and
    // does not take the first end of input as the end of the session.
    case 'i':
      interactive = true;
      break;
    case 'p':
      prompt = true;
      break;
    case 's':
      silent = true;
      break;
    case 'x':
      echo = true;
      break;
    default:
      bad = true;
    }
  }
  if (bad || st.optind >= argc) {
    return Cmd_CommandUsage(env, SOURCE_TEXTS);
  }

  char* real_name = nullptr;
  FILE* fp = Cmd_FileOpen(env, argv[st.optind], "r", &real_name, silent);
  // With -s a file that cannot be opened counts as success, so optional start-up files do not stop
  // anything. The name may have been filled in even then, and it belongs to this function.
  if (fp == nullptr) {
    FREE(real_name);
    return silent ? 0 : 1;
  }

  // An interrupt while waiting for input unwinds through here: the file and
  // its name are released on every way out.
  struct SourceGuard {
    FILE* fp;
    char* real_name;
    ~SourceGuard() {
      // Standard input stays open because the prompt loop starts this command again after a failed
      // line; closing it would end the session.
      if (fp != nullptr && fp != stdin) std::fclose(fp);
      FREE(real_name);
    }
  } guard{fp, real_name};

  // Each call has its own buffer, so a script that sources another one does not have its current
  // line overwritten.
  std::vector<char> buffer(CMD_MAX_LINE);
  int status = 0;
  int ends_in_a_row = 0;
  for (;;) {
    // Asked for anew before each line, so a prompt changed by the last command shows at once.
    const char* the_prompt = prompt ? TesselCore_get_prompt_string() : nullptr;
    std::string prompt_copy = the_prompt != nullptr ? the_prompt : "";
    // The end-of-file mark of a stream persists. Without clearing it, one end of input typed at
    // the terminal would make the following reads fail as well.
    std::clearerr(fp);
    bool too_long = false;
    char* line = CmdFgetsFilec(env, buffer.data(), CMD_MAX_LINE, fp,
                               the_prompt != nullptr ? prompt_copy.c_str() : nullptr, &too_long);
    // An overlong line ends the script as a failure, and no part of it is run.
    if (too_long) {
      status = 1;
      break;
    }
    if (line == nullptr) {
      // For a script the end of the file is the normal way out, and the result is 0: every line
      // before it succeeded, or the loop would have stopped earlier.
      if (!interactive) {
        status = 0;
        break;
      }
      // The first five ends in a row print the hint; the sixth makes the counter 6 and quits. This
      // lets a terminal user recover from a stray end of input, yet stops the loop when the input
      // is closed for good.
      if (++ends_in_a_row > 5) {
        status = CMD_RESULT_QUIT;
        break;
      }
      StreamMgr_print_error(streams, "\nUse \"quit\" to leave %s.\n", get_pgm_name(opts));
      continue;
    }
    // Lines from a file or a pipe are handled like terminal lines: no newline.
    const std::size_t len = std::strlen(line);
    // The last line of a file may lack a newline, so the character is tested before it is
    // overwritten; the length test covers an empty string.
    if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';

    // Comes before the history substitution, so -x shows the line as it was read.
    if (echo) StreamMgr_print_output(streams, "%s\n", line);

    bool changed = false;
    char* command = CmdHistorySubstitution(env, line, &changed);
    // Null means that the history reference could not be resolved. The line is not run, and the
    // status counts as a failure.
    if (command == nullptr) {
      status = 1;
      break;
    }
    const std::string copy(command); // the substitution buffer may be reused
    if (interactive) {
      if (changed) StreamMgr_print_output(streams, "%s\n", copy.c_str());
      // Empty lines are run but not recorded. The entry holds the line after substitution and is
      // added before execution, so "history" lists itself as its last line.
      if (!copy.empty()) {
        CmdHistoryAdd(env, copy.c_str());
        if (tessel_historyFile != nullptr) {
          std::fprintf(tessel_historyFile, "%s\n", copy.c_str());
          // Flushed after each line so that the file is complete even if the command about to run
          // crashes or leaves at once with quit -x.
          std::fflush(tessel_historyFile);
        }
      }
    }
    status = Cmd_CommandExecute(env, copy.c_str());
    // Any line that was read and run, even an empty one, restarts the count of consecutive ends.
    ends_in_a_row = 0;
    if (status != 0) break;
  }

  // Only a failed script file is reported here; control codes are no failures, and at the prompt
  // the failing command has already had its say.
  if (fp != stdin && status > 0) {
    StreamMgr_print_error(streams, "aborting 'source %s'\n", real_name);
  }
  // Only a positive status is turned into the script-failed code. A quit inside a script keeps its
  // own negative code, so it is not mistaken for a failure.
  if (status > 0 && opt_on_failure_script_quits(opts)) return CMD_RESULT_SCRIPT_FAILED;
  return status;
}

constexpr Cmd_CommandTexts TIME_TEXTS = {
    .help = "Command time: prints the processor time used\n"
            "\n"
            "usage: time [-h]\n"
            "\n"
            "Prints the processor time used since the previous call of time (since the\n"
            "shell started, the first time) and since the shell started, in seconds.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: time [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

// Works on two reference points: the start time kept in the environment and previous_time, which
// is one variable for the whole process and not one per environment.
int CommandTime(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc) {
    return Cmd_CommandUsage(env, TIME_TEXTS);
  }
  // The environment holds the start time plus one, stored as a pointer value: a stored 1 means a
  // start of 0 milliseconds. Taking 1 off gives the real figure.
  const long start = static_cast<long>(reinterpret_cast<std::intptr_t>(
                         TesselEnv_get_value(env, CMD_START_TIME_KEY))) -
                     1;
  const long now = util_cpu_time();
  // With a start of 20, a first call at 1520 prints 1.50 for both figures; a second call at 2020
  // prints 0.50 since the last call and 2.00 in total.
  const long since = previous_time != 0 ? previous_time : start;
  StreamMgr_print_output(TesselEnv_streams(env), "elapse: %2.2f seconds, total: %2.2f seconds\n",
                         static_cast<double>(now - since) / 1000.0,
                         static_cast<double>(now - start) / 1000.0);
  previous_time = now;
  return 0;
}

// The process resource statistics of the `usage` command.
void print_resource_statistics(StreamMgr_ptr streams) {
  // Zeroed first, so the figures are 0 rather than garbage if getrusage fails.
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  // The rest of the array is zero, and the call below is given one byte less than its size. A name
  // that gets cut may come without a terminator, and the last zero byte then supplies it.
  char host[256] = "unknown";
  ::gethostname(host, sizeof host - 1);
  // Seconds and microseconds are kept apart in the structure: 2 seconds and 500000 microseconds
  // become 2.5.
  const double user = static_cast<double>(ru.ru_utime.tv_sec) + ru.ru_utime.tv_usec / 1e6;
  const double sys = static_cast<double>(ru.ru_stime.tv_sec) + ru.ru_stime.tv_usec / 1e6;
  StreamMgr_print_output(streams, "Runtime Statistics\n------------------\n");
  StreamMgr_print_output(streams, "Machine name: %s\n", host);
  StreamMgr_print_output(streams, "User time   %6.1f seconds\n", user);
  StreamMgr_print_output(streams, "System time %6.1f seconds\n\n", sys);
  // The K after the figure matches Linux, where ru_maxrss counts kilobytes.
  StreamMgr_print_output(streams, "Maximum resident size            = %8ldK\n", ru.ru_maxrss);
  StreamMgr_print_output(streams, "Virtual memory limit             = unlimited\n\n");
  StreamMgr_print_output(streams, "Major page faults = %ld\n", ru.ru_majflt);
  StreamMgr_print_output(streams, "Minor page faults = %ld\n", ru.ru_minflt);
  StreamMgr_print_output(streams, "Swaps = %ld\n", ru.ru_nswap);
  StreamMgr_print_output(streams, "Input blocks = %ld\n", ru.ru_inblock);
  StreamMgr_print_output(streams, "Output blocks = %ld\n", ru.ru_oublock);
  StreamMgr_print_output(streams, "Context switch (voluntary) = %ld\n", ru.ru_nvcsw);
  StreamMgr_print_output(streams, "Context switch (involuntary) = %ld\n", ru.ru_nivcsw);
}

constexpr Cmd_CommandTexts USAGE_TEXTS = {
    .help = "Command usage: prints processor and memory statistics\n"
            "\n"
            "usage: usage [-h]\n"
            "\n"
            "Prints the resource statistics of the process: user and system time, memory\n"
            "figures, page faults and context switches.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: usage [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

// The command "usage", about the resources of the process; Cmd_CommandUsage, called just below, is
// the helper that prints a command's usage text.
int CommandUsage(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc) {
    return Cmd_CommandUsage(env, USAGE_TEXTS);
  }
  print_resource_statistics(TesselEnv_streams(env));
  return 0;
}

// The percent signs in this help text are literal and not escaped, because CommandHelp prints it
// as an argument of "%s"; doubling them would show them doubled.
constexpr Cmd_CommandTexts HISTORY_TEXTS = {
    .help = "Command history: lists the previous commands\n"
            "\n"
            "usage: history [-h] [num]\n"
            "\n"
            "Lists the commands entered at the prompt, oldest first, each with its event\n"
            "number. Earlier commands can be reused with the history character (% unless\n"
            "the option history_char says otherwise): %% or %-1 is the previous command,\n"
            "%-N the N-th previous one, %N event N, %prefix the latest command starting\n"
            "with prefix, %:N word N of the previous command, %$ its last word and %* its\n"
            "arguments. ^old^new repeats the previous command with old replaced by new.\n"
            "The history keeps the last history_length commands (the option, 1000 by\n"
            "default; 0 keeps none): older ones are forgotten, the others keep their\n"
            "event numbers.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    num\n"
            "\n"
            "        Lists only the last num commands (30 by default). A following -h\n"
            "        lists them without event numbers.\n",
    .usage = "usage: history [-h] [num]\n"
             "   -h \t\tPrints the command usage.\n"
             "   num \t\tPrints the last num commands.\n",
};

// Reads its words by position instead of with Utils_getopt, because -h has two meanings: as the
// first word it asks for the usage, after a number it drops the event numbers.
int CommandHistory(TesselEnv_ptr env, int argc, char** argv) {
  if (argc > 3) return Cmd_CommandUsage(env, HISTORY_TEXTS);
  int num = 30;
  bool numbered = true;
  if (argc >= 2) {
    // The dash is tested first, so -h and negative numbers go to the usage before any conversion.
    // Text that is not a number and a count of 0 are refused too.
    if (argv[1][0] == '-' || util_str2int(argv[1], &num) != 0 || num < 1)
      return Cmd_CommandUsage(env, HISTORY_TEXTS);
  }
  if (argc == 3) {
    if (std::strcmp(argv[2], "-h") == 0)
      numbered = false;
    else if (argv[2][0] == '-')
      return Cmd_CommandUsage(env, HISTORY_TEXTS);
  }
  StreamMgr_ptr streams = TesselEnv_streams(env);
  array_t* history = CmdGetHistory(env);
  const int count = array_n(history);
  // With 50 entries and num 30 the listing starts at index 20 and ends at 49; with only 10 entries
  // it starts at 0, never below.
  const int first = num < count ? count - num : 0;
  // The event number of the oldest entry still kept. Adding the index gives stable numbers after
  // old entries are dropped: if the first event is 101, index 20 prints as 121.
  const int first_event = CmdHistoryFirstEvent(env);
  for (int i = first; i < count; ++i) {
    // The array keeps ownership of the line; it is only borrowed for printing.
    const char* line = array_fetch(char*, history, i);
    if (numbered)
      StreamMgr_print_output(streams, "%d\t%s\n", first_event + i, line);
    else
      StreamMgr_print_output(streams, "%s\n", line);
  }
  return 0;
}

constexpr Cmd_CommandTexts WHICH_TEXTS = {
    .help = "Command which: finds a file along the search path\n"
            "\n"
            "usage: which [-h] file_name\n"
            "\n"
            "Looks the file up as the source command would: along the directories of the\n"
            "option open_path, then in the library directory. Prints the path found, or\n"
            "the system's message when there is none.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: which [-h] file_name\n"
             "   -h \t\tPrints the command usage.\n",
};

// Finds the file by really opening it with the call that source uses, so both commands agree on
// the path. A file that exists but cannot be read is therefore not reported as found.
int CommandWhich(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || argc - st.optind != 1) {
    return Cmd_CommandUsage(env, WHICH_TEXTS);
  }
  char* real_name = nullptr;
  // The silent argument is false, which leaves the message for a missing file to Cmd_FileOpen; the
  // command itself answers 0 either way, so a script goes on.
  FILE* fp = Cmd_FileOpen(env, argv[st.optind], "r", &real_name, false);
  if (fp != nullptr) {
    StreamMgr_print_output(TesselEnv_streams(env), "%s\n", real_name);
    // The name "-" opens standard input, which the shell still needs and which must not be closed.
    if (fp != stdin) std::fclose(fp);
  }
  FREE(real_name);
  return 0;
}

constexpr Cmd_CommandTexts PRINT_TOOL_COMPILATION_MODE_TEXTS = {
    .help = "Command _print_tool_compilation_mode: tells how the program was compiled\n"
            "\n"
            "usage: _print_tool_compilation_mode [-h]\n"
            "\n"
            "Prints \"Release mode\" for a release build and \"Debug mode\" otherwise.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: _print_tool_compilation_mode [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

int CommandPrintCompilationMode(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc) {
    return Cmd_CommandUsage(env, PRINT_TOOL_COMPILATION_MODE_TEXTS);
  }
  StreamMgr_print_output(TesselEnv_streams(env), "%s",
                         CInit_print_tool_compilation_mode() ? "Release mode\n" : "Debug mode\n");
  return 0;
}

constexpr Cmd_CommandTexts MEMORY_PROFILE_TEXTS = {
    .help = "Command _memory_profile: memory profiling (not available)\n"
            "\n"
            "usage: _memory_profile [-h] [-f <filename>] [-p] [-u <units>] <filenames>\n"
            "\n"
            "Would print the memory used by each package. This build does not include the\n"
            "memory profiler, so the command only says so.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -f file\n"
            "\n"
            "        The profiler's dump to read.\n"
            "\n"
            "    -p\n"
            "\n"
            "        Also lists packages that allocate nothing.\n"
            "\n"
            "    -u units\n"
            "\n"
            "        Units of the figures: b, k, m or g.\n",
    .usage = "usage: _memory_profile [-h] [-f <filename>][-p] [-u <units>] <filenames>\n"
             "   -h\t\tPrints the command usage.\n"
             "   -f <file>\tFile to read the purify dump from. The default is \"purify.log\".\n"
             "   -p\t\tPrints also the packages that do not allocate any memory.\n"
             "   -u <units>\tUnits to print the memory usage in. It may be b for bytes\n"
             "     \t\tk for kilobytes, m for megabytes and g for gigabytes.\n",
};

// The options are read only to tell right calls from wrong ones; their values are dropped. A
// correct call prints the notice and returns 0, so it does not stop a script.
int CommandMemoryProfile(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hf:pu:")) != -1) {
    if (c == 'f' || c == 'p' || c == 'u') continue;
    return Cmd_CommandUsage(env, MEMORY_PROFILE_TEXTS);
  }
  StreamMgr_print_error(TesselEnv_streams(env), "Command not available: Tessel has not been "
                                                "compiled with purify.\n");
  return 0;
}

constexpr Cmd_CommandTexts SHOW_HELP_TEXTS = {
    .help = "Command _show_help: prints the usage of every command\n"
            "\n"
            "usage: _show_help [-f] [-h]\n"
            "\n"
            "For every command, internal ones included, prints its usage text between two\n"
            "rules on the error stream.\n"
            "\n"
            "Command options:\n"
            "    -f\n"
            "\n"
            "        Prints the manual page of each command from the library's help\n"
            "        directory instead of its usage.\n",
    .usage = "usage: _show_help [-f] [-h]\n"
             "   -f \t\tPrints the long help for all commands.\n"
             "      \t\tBy default the short help is printed.\n",
};

// Gathers the names of all registered commands, then prints each one's usage or its manual page
// between two rules. A page that is missing is reported and the walk goes on.
int CommandShowHelp(TesselEnv_ptr env, int argc, char** argv) {
  bool full = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // The option string leaves out h on purpose of the loop below, which also runs "_show_help -h":
  // that call must end in the usage branch here, or the command would call itself without end.
  while ((c = Utils_getopt(&st, argc, argv, "f")) != -1) {
    if (c == 'f') {
      full = true;
      continue;
    }
    return Cmd_CommandUsage(env, SHOW_HELP_TEXTS);
  }

  // The names first: the commands run below may change the table.
  std::vector<std::string> names;
  avl_generator* gen = avl_init_gen(CmdGetCommandTable(env), 0);
  char* key = nullptr;
  while (avl_gen(gen, &key, nullptr))
    names.emplace_back(key);
  avl_free_gen(gen);

  StreamMgr_ptr streams = TesselEnv_streams(env);
  const std::string rule(78, '=');
  // This string belongs to the caller and is freed after the loop. It is needed only for -f but
  // fetched in both modes.
  char* libdir = CInit_TesselObtainLibrary();
  for (const std::string& name : names) {
    StreamMgr_print_error(streams, "%s\n", rule.c_str());
    char buf[1023];
    if (!full) {
      StreamMgr_print_error(streams, "COMMAND = %s\n", name.c_str());
      const int n = std::snprintf(buf, sizeof buf, "%s -h", name.c_str());
      SNPRINTF_CHECK(n, sizeof buf);
      // Each body prints its own usage when given -h, so no second list of texts is needed. The
      // result is ignored because printing a usage yields 1, which would look like a failure.
      Cmd_CommandExecute(env, buf);
    } else {
      const int n = std::snprintf(buf, sizeof buf, "%s/help/%sCmd.txt", libdir, name.c_str());
      SNPRINTF_CHECK(n, sizeof buf);
      FILE* manual = std::fopen(buf, "r");
      if (manual == nullptr) {
        StreamMgr_print_error(streams, "The manual for the command '%s'is not available.\n",
                              name.c_str());
      } else {
        FILE* err = StreamMgr_get_error_stream(streams);
        // An int and not a char, so that EOF stays distinct from every byte value a page may
        // contain.
        int ch;
        while ((ch = std::fgetc(manual)) != EOF) {
          if (err != nullptr) std::fputc(ch, err);
        }
        std::fclose(manual);
      }
    }
    StreamMgr_print_error(streams, "%s\n", rule.c_str());
  }
  FREE(libdir);
  return 0;
}

} // namespace

// CInit_init_cmd calls this before the other groups, and their help texts depend on that: the
// registry made here has to exist when they are added.
void Cmd_init_cmd(TesselEnv_ptr env) {
  // No row sets reentrant, so all these commands take the default true and count as harmless to
  // interrupt.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "alias", .fp = CommandAlias, .texts = &ALIAS_TEXTS},
      {.name = "echo", .fp = CommandEcho, .texts = &ECHO_TEXTS},
      {.name = "help", .fp = CommandHelp, .texts = &HELP_TEXTS},
      {.name = "quit", .fp = CommandQuit, .texts = &QUIT_TEXTS},
      {.name = "source", .fp = CommandSource, .texts = &SOURCE_TEXTS},
      {.name = "unalias", .fp = CommandUnalias, .texts = &UNALIAS_TEXTS},
      {.name = "time", .fp = CommandTime, .texts = &TIME_TEXTS},
      {.name = "usage", .fp = CommandUsage, .texts = &USAGE_TEXTS},
      {.name = "history", .fp = CommandHistory, .texts = &HISTORY_TEXTS},
      {.name = "which", .fp = CommandWhich, .texts = &WHICH_TEXTS},
      {.name = "_print_tool_compilation_mode",
       .fp = CommandPrintCompilationMode,
       .texts = &PRINT_TOOL_COMPILATION_MODE_TEXTS},
      {.name = "_memory_profile", .fp = CommandMemoryProfile, .texts = &MEMORY_PROFILE_TEXTS},
      {.name = "_show_help", .fp = CommandShowHelp, .texts = &SHOW_HELP_TEXTS},
  };
  // Has to precede the registration below, because adding a text without a registry does nothing
  // and "help" would then find no text for these commands.
  cmd_help_init(env);
  Cmd_CommandAddTable(env, commands);
}

// Only the help registry goes away here; the built-in commands stay in the command table until
// Cmd_End frees it.
void Cmd_quit_cmd(TesselEnv_ptr env) {
  cmd_help_quit(env);
}
