// The commands of the shell itself, available before any model is loaded:
// alias and unalias, echo, help, quit, source (which is also the interactive
// prompt loop, run as "source -ip -"), time, usage, history, which and the
// internal commands _print_tool_compilation_mode, _memory_profile and
// _show_help. Cmd_init_cmd registers them; the help texts live in cmdHelp.cpp.

#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/cmd/cmdInt.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/cinit/TesselEnv.h"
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

StreamMgr_ptr streams_of(TesselEnv_ptr env) {
  return STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
}

// Prints the usage lines on the error stream and yields 1.
int usage(TesselEnv_ptr env, std::initializer_list<const char*> lines) {
  StreamMgr_ptr streams = streams_of(env);
  for (const char* line : lines)
    StreamMgr_print_error(streams, "%s", line);
  return 1;
}

int usage_alias(TesselEnv_ptr env) {
  return usage(env,
               {"usage: alias [-h] [command [string]]\n", "   -h \t\tPrints the command usage.\n"});
}

void print_alias(StreamMgr_ptr streams, const CmdAliasDescr_t* alias) {
  StreamMgr_print_output(streams, "%s\t", alias->name);
  for (int i = 0; i < alias->argc; ++i)
    StreamMgr_print_output(streams, " %s", alias->argv[i]);
  StreamMgr_print_output(streams, "\n");
}

int CommandAlias(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1) return usage_alias(env);

  StreamMgr_ptr streams = streams_of(env);
  avl_tree* aliases = CmdGetAliasTable(env);
  const int words = argc - st.optind;
  if (words == 0) {
    avl_generator* gen = avl_init_gen(aliases, 0);
    char* value = nullptr;
    while (avl_gen(gen, nullptr, &value)) {
      print_alias(streams, reinterpret_cast<CmdAliasDescr_t*>(value));
    }
    avl_free_gen(gen);
  } else if (words == 1) {
    char* value = nullptr;
    if (avl_lookup(aliases, argv[st.optind], &value)) {
      print_alias(streams, reinterpret_cast<CmdAliasDescr_t*>(value));
    }
  } else {
    CmdAliasAdd(env, argv[st.optind], words - 1, argv + st.optind + 1);
  }
  return 0;
}

int CommandUnalias(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || argc - st.optind < 1) {
    return usage(env,
                 {"usage: unalias [-h] alias_names\n", "   -h \t\tPrints the command usage.\n"});
  }
  avl_tree* aliases = CmdGetAliasTable(env);
  for (int i = st.optind; i < argc; ++i) {
    char* key = argv[i];
    char* value = nullptr;
    if (avl_delete(aliases, &key, &value)) CmdAliasFree(value);
  }
  return 0;
}

int CommandEcho(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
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
    default:
      return usage(env, {"usage: echo [-h] [-2] [-n] [[-o filename] [-a]] string \n",
                         "   -h \t\tPrints the command usage.\n",
                         "   -2 \t\tRedirects to the standard error.\n",
                         "   -n \t\tDoes not output the trailing newline.\n",
                         "   -o filename \tRedirects the output to the specified file.\n",
                         "   -a \t\tAppends the output to the end of the file specified \n"
                         "      \t\tby the option -o\n"});
    }
  }

  FILE* file = nullptr;
  if (fname != nullptr) {
    file = std::fopen(fname, append ? "a" : "w");
    if (file == nullptr) {
      StreamMgr_print_error(streams, "echo: unable to open file %s for writing.\n", fname);
      ErrorMgr_rpterr(ERROR_MGR(TesselEnv_get_value(env, ENV_ERROR_MANAGER)),
                      "echo: an error occured");
    }
  }
  std::string text;
  for (int i = st.optind; i < argc; ++i) {
    text += argv[i];
    text += ' ';
  }
  if (newline) text += '\n';
  if (file != nullptr) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  } else if (to_stderr) {
    StreamMgr_print_error(streams, "%s", text.c_str());
  } else {
    StreamMgr_print_output(streams, "%s", text.c_str());
  }
  return 0;
}

int usage_help(TesselEnv_ptr env) {
  return usage(env,
               {"usage: help [-h] [-a] [-p] [command]\n", "   -h \t\tPrints the command usage.\n",
                "   -a \t\tPrints help for all internal (hidden) commands.\n",
                "   -p \t\tDisable the use of a pager like 'more'\n"});
}

int CommandHelp(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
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
      return usage_help(env);
    }
  }
  const int words = argc - st.optind;
  if (words == 0) {
    int column = 0;
    bool any = false;
    avl_generator* gen = avl_init_gen(CmdGetCommandTable(env), 0);
    char* name = nullptr;
    while (avl_gen(gen, &name, nullptr)) {
      if ((name[0] == '_') != all) continue;
      any = true;
      if (static_cast<int>(std::strlen(name)) >= HELP_COLUMN) {
        if (column == 1) StreamMgr_print_output(streams, "\n");
        StreamMgr_print_output(streams, "%s\n", name);
        column = 0;
        continue;
      }
      StreamMgr_print_output(streams, "%-35s", name);
      if (++column == 2) {
        StreamMgr_print_output(streams, "\n");
        column = 0;
      }
    }
    avl_free_gen(gen);
    if (column != 0 || !any) StreamMgr_print_output(streams, "\n");
    return 0;
  }
  if (words > 1) return usage_help(env);

  const char* name = argv[st.optind];
  char* value = nullptr;
  if (avl_lookup(CmdGetAliasTable(env), name, &value)) {
    CmdAliasDescr_t* alias = reinterpret_cast<CmdAliasDescr_t*>(value);
    if (alias->argc > 0) name = alias->argv[0];
  }
  const char* text = cmd_help_get(env, name);
  if (text == nullptr) {
    StreamMgr_print_error(streams, "Unfound help for command: %s.\n", name);
    return 1;
  }
  if (!pager) {
    StreamMgr_print_output(streams, "%s\n", text);
    return 0;
  }
  FILE* pipe = CmdOpenPipe(env);
  if (pipe == nullptr) {
    StreamMgr_print_error(streams, "Use option -p to disable the use of pager.\n");
    return 1;
  }
  std::fprintf(pipe, "%s\n", text);
  CmdClosePipe(pipe);
  return 0;
}

int CommandQuit(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hsx")) != -1) {
    if (c == 's') return CMD_RESULT_QUIT_FREE_ALL;
    if (c == 'x') return CMD_RESULT_EXIT_NOW;
    break;
  }
  if (c == -1 && st.optind == argc) return CMD_RESULT_QUIT;
  return usage(env, {"usage: quit [-h] [-s] | [-x] \n", "   -h  Prints the command usage.\n",
                     "   -s  Frees all the used memory before quitting.\n",
                     "   -x  Exits abruptly and silently.\n"});
}

int CommandSource(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  bool interactive = false, prompt = false, silent = false, echo = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  bool bad = false;
  while (!bad && (c = Utils_getopt(&st, argc, argv, "hipsx")) != -1) {
    switch (c) {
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
    return usage(env, {"usage: source [-h] [-p] [-s] [-x] file_name [args]\n",
                       "\t-h Prints the command usage.\n",
                       "\t-p Supplies prompt before reading each line.\n",
                       "\t-s Silently ignores nonexistent file.\n",
                       "\t-x Echoes each line as it is executed.\n"});
  }

  char* real_name = nullptr;
  FILE* fp = Cmd_FileOpen(env, argv[st.optind], "r", &real_name, silent);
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
      if (fp != nullptr && fp != stdin) std::fclose(fp);
      FREE(real_name);
    }
  } guard{fp, real_name};

  std::vector<char> buffer(CMD_MAX_LINE);
  int status = 0;
  int ends_in_a_row = 0;
  for (;;) {
    const char* the_prompt = prompt ? TesselCore_get_prompt_string() : nullptr;
    std::string prompt_copy = the_prompt != nullptr ? the_prompt : "";
    std::clearerr(fp);
    bool too_long = false;
    char* line = CmdFgetsFilec(env, buffer.data(), CMD_MAX_LINE, fp,
                               the_prompt != nullptr ? prompt_copy.c_str() : nullptr, &too_long);
    if (too_long) {
      status = 1;
      break;
    }
    if (line == nullptr) {
      if (!interactive) {
        status = 0;
        break;
      }
      if (++ends_in_a_row > 5) {
        status = CMD_RESULT_QUIT;
        break;
      }
      StreamMgr_print_error(streams, "\nUse \"quit\" to leave %s.\n", get_pgm_name(opts));
      continue;
    }
    // Lines from a file or a pipe are handled like terminal lines: no newline.
    const std::size_t len = std::strlen(line);
    if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';

    if (echo) StreamMgr_print_output(streams, "%s\n", line);

    bool changed = false;
    char* command = CmdHistorySubstitution(env, line, &changed);
    if (command == nullptr) {
      status = 1;
      break;
    }
    const std::string copy(command); // the substitution buffer may be reused
    if (interactive) {
      if (changed) StreamMgr_print_output(streams, "%s\n", copy.c_str());
      if (!copy.empty()) {
        array_t* history = CmdGetHistory(env);
        array_insert_last(char*, history, util_strsav(copy.c_str()));
        if (tessel_historyFile != nullptr) {
          std::fprintf(tessel_historyFile, "%s\n", copy.c_str());
          std::fflush(tessel_historyFile);
        }
      }
    }
    status = Cmd_CommandExecute(env, copy.c_str());
    ends_in_a_row = 0;
    if (status != 0) break;
  }

  if (fp != stdin && status > 0) {
    StreamMgr_print_error(streams, "aborting 'source %s'\n", real_name);
  }
  if (status > 0 && opt_on_failure_script_quits(opts)) return CMD_RESULT_SCRIPT_FAILED;
  return status;
}

int CommandTime(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc) {
    return usage(env, {"usage: time [-h]\n", "   -h \t\tPrints the command usage.\n"});
  }
  const long start = static_cast<long>(reinterpret_cast<std::intptr_t>(
                         TesselEnv_get_value(env, CMD_START_TIME_KEY))) -
                     1;
  const long now = util_cpu_time();
  const long since = previous_time != 0 ? previous_time : start;
  StreamMgr_print_output(streams_of(env), "elapse: %2.2f seconds, total: %2.2f seconds\n",
                         static_cast<double>(now - since) / 1000.0,
                         static_cast<double>(now - start) / 1000.0);
  previous_time = now;
  return 0;
}

// The process resource statistics of the `usage` command.
void print_resource_statistics(StreamMgr_ptr streams) {
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  char host[256] = "unknown";
  ::gethostname(host, sizeof host - 1);
  const double user = static_cast<double>(ru.ru_utime.tv_sec) + ru.ru_utime.tv_usec / 1e6;
  const double sys = static_cast<double>(ru.ru_stime.tv_sec) + ru.ru_stime.tv_usec / 1e6;
  StreamMgr_print_output(streams, "Runtime Statistics\n------------------\n");
  StreamMgr_print_output(streams, "Machine name: %s\n", host);
  StreamMgr_print_output(streams, "User time   %6.1f seconds\n", user);
  StreamMgr_print_output(streams, "System time %6.1f seconds\n\n", sys);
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

int CommandUsage(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc) {
    return usage(env, {"usage: usage [-h]\n", "   -h \t\tPrints the command usage.\n"});
  }
  print_resource_statistics(streams_of(env));
  return 0;
}

int CommandHistory(TesselEnv_ptr env, int argc, char** argv) {
  auto history_usage = [env] {
    return usage(env, {"usage: history [-h] [num]\n", "   -h \t\tPrints the command usage.\n",
                       "   num \t\tPrints the last num commands.\n"});
  };
  if (argc > 3) return history_usage();
  int num = 30;
  bool numbered = true;
  if (argc >= 2) {
    if (argv[1][0] == '-' || util_str2int(argv[1], &num) != 0 || num < 1) return history_usage();
  }
  if (argc == 3) {
    if (std::strcmp(argv[2], "-h") == 0)
      numbered = false;
    else if (argv[2][0] == '-')
      return history_usage();
  }
  StreamMgr_ptr streams = streams_of(env);
  array_t* history = CmdGetHistory(env);
  const int count = array_n(history);
  const int first = num < count ? count - num : 0;
  for (int i = first; i < count; ++i) {
    const char* line = array_fetch(char*, history, i);
    if (numbered)
      StreamMgr_print_output(streams, "%d\t%s\n", i + 1, line);
    else
      StreamMgr_print_output(streams, "%s\n", line);
  }
  return 0;
}

int CommandWhich(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || argc - st.optind != 1) {
    return usage(env, {"usage: which [-h] file_name\n", "   -h \t\tPrints the command usage.\n"});
  }
  char* real_name = nullptr;
  FILE* fp = Cmd_FileOpen(env, argv[st.optind], "r", &real_name, false);
  if (fp != nullptr) {
    StreamMgr_print_output(streams_of(env), "%s\n", real_name);
    if (fp != stdin) std::fclose(fp);
  }
  FREE(real_name);
  return 0;
}

int CommandPrintCompilationMode(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc) {
    return usage(env, {"usage: _print_tool_compilation_mode [-h]\n",
                       "   -h \t\tPrints the command usage.\n"});
  }
  StreamMgr_print_output(streams_of(env), "%s",
                         CInit_print_tool_compilation_mode() ? "Release mode\n" : "Debug mode\n");
  return 0;
}

int CommandMemoryProfile(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hf:pu:")) != -1) {
    if (c == 'f' || c == 'p' || c == 'u') continue;
    return usage(
        env, {"usage: _memory_profile [-h] [-f <filename>]", "[-p] [-u <units>] <filenames>\n",
              "   -h\t\tPrints the command usage.\n", "   -f <file>\tFile to read the purify dump",
              " from. The default is \"purify.log\".\n",
              "   -p\t\tPrints also the packages that do not ", "allocate any memory.\n",
              "   -u <units>\tUnits to print the memory usage", " in. It may be b for bytes\n",
              "     \t\tk for kilobytes, m for megabytes and ", "g for gigabytes.\n"});
  }
  StreamMgr_print_error(streams_of(env), "Command not available: Tessel has not been "
                                         "compiled with purify.\n");
  return 0;
}

int CommandShowHelp(TesselEnv_ptr env, int argc, char** argv) {
  bool full = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "f")) != -1) {
    if (c == 'f') {
      full = true;
      continue;
    }
    return usage(env, {"usage: _show_help [-f] [-h]\n",
                       "   -f \t\tPrints the long help for all commands.\n",
                       "      \t\tBy default the short help is printed.\n"});
  }

  // The names first: the commands run below may change the table.
  std::vector<std::string> names;
  avl_generator* gen = avl_init_gen(CmdGetCommandTable(env), 0);
  char* key = nullptr;
  while (avl_gen(gen, &key, nullptr))
    names.emplace_back(key);
  avl_free_gen(gen);

  StreamMgr_ptr streams = streams_of(env);
  const std::string rule(78, '=');
  char* libdir = CInit_TesselObtainLibrary();
  for (const std::string& name : names) {
    StreamMgr_print_error(streams, "%s\n", rule.c_str());
    char buf[1023];
    if (!full) {
      StreamMgr_print_error(streams, "COMMAND = %s\n", name.c_str());
      const int n = std::snprintf(buf, sizeof buf, "%s -h", name.c_str());
      SNPRINTF_CHECK(n, sizeof buf);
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

void Cmd_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "alias", CommandAlias, 0, true);
  Cmd_CommandAdd(env, "echo", CommandEcho, 0, true);
  Cmd_CommandAdd(env, "help", CommandHelp, 0, true);
  Cmd_CommandAdd(env, "quit", CommandQuit, 0, true);
  Cmd_CommandAdd(env, "source", CommandSource, 0, true);
  Cmd_CommandAdd(env, "unalias", CommandUnalias, 0, true);
  Cmd_CommandAdd(env, "time", CommandTime, 0, true);
  Cmd_CommandAdd(env, "usage", CommandUsage, 0, true);
  Cmd_CommandAdd(env, "history", CommandHistory, 0, true);
  Cmd_CommandAdd(env, "which", CommandWhich, 0, true);
  Cmd_CommandAdd(env, "_print_tool_compilation_mode", CommandPrintCompilationMode, 0, true);
  Cmd_CommandAdd(env, "_memory_profile", CommandMemoryProfile, 0, true);
  Cmd_CommandAdd(env, "_show_help", CommandShowHelp, 0, true);
  cmd_help_init(env);
}

void Cmd_quit_cmd(TesselEnv_ptr env) {
  cmd_help_quit(env);
}
