// The command table and the interpreter of one command line. A line is cut
// into commands at unquoted semicolons (a number sign starts a comment), each
// command into words with the shell's quoting rules; aliases are expanded,
// $option variables replaced by option values, and the command is dispatched
// under a recovery point of the error manager so that an error or an
// interrupt inside it returns here with result 1. A line whose first
// non-blank character is the shell-escape character goes to the system shell.

#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/cmd/cmdInt.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OutOfMemory.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/avl.h"
#include "libs/dd/util/util.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Options the shell reads when the user has defined them.
constexpr const char* SHELL_CHAR_OPTION = "shell_char";
constexpr const char* AUTOEXEC_OPTION = "autoexec";

// The shell-escape character, process-wide.
char shell_escape_char = '!';

// The first expansion number that fails: at most this many minus one succeed.
constexpr int ALIAS_LOOP_LIMIT = 20;
// Depth of option values substituted inside option values.
constexpr int MAX_VAR_NESTING = 32;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Splits one command starting at p into words; returns where the rest of the
// line starts (after a semicolon, or at the end of the line).
const char* split_command(TesselEnv_ptr env, const char* p, std::vector<std::string>& words) {
  for (;;) {
    while (is_space(*p))
      ++p;
    if (*p == '\0') return p;
    if (*p == '#') return p + std::strlen(p);
    if (*p == ';') return p + 1;

    // Find where the word ends.
    const char* start = p;
    bool single = (*p == '\'');
    bool dbl = (*p == '"');
    ++p;
    for (; *p != '\0'; ++p) {
      if (*p == '\'') {
        if (single)
          single = false;
        else if (!dbl && p[-1] != 'f')
          single = true;
      } else if (*p == '"') {
        if (!single) dbl = !dbl;
      } else if (!single && !dbl && (*p == ';' || *p == '#' || is_space(*p))) {
        break;
      }
    }
    if (*p == '\0' && (single || dbl)) {
      StreamMgr_print_error(TesselEnv_streams(env), "ignoring unbalanced quote ...\n");
    }

    // Copy it without the enclosing quotes, white space collapsed.
    std::string word;
    bool in_single = false, in_dbl = false, pending_blank = false;
    for (const char* q = start; q < p; ++q) {
      const char c = *q;
      if (c == '\'' && !in_dbl) {
        in_single = !in_single;
        continue;
      }
      if (c == '"' && !in_single) {
        in_dbl = !in_dbl;
        continue;
      }
      if (is_space(c)) {
        pending_blank = !word.empty();
        continue;
      }
      if (pending_blank) word += ' ';
      pending_blank = false;
      word += c;
    }
    if (pending_blank) word += ' ';
    words.push_back(word);
  }
}

// An argument vector of malloc'ed copies, freed with CmdFreeArgv.
char** make_argv(const std::vector<std::string>& words) {
  char** argv = ALLOC(char*, words.size() + 1);
  for (std::size_t i = 0; i < words.size(); ++i)
    argv[i] = util_strsav(words[i].c_str());
  argv[words.size()] = nullptr;
  return argv;
}

CmdAliasDescr_t* find_alias(TesselEnv_ptr env, const std::string& name) {
  char* value = nullptr;
  avl_tree* aliases = CmdGetAliasTable(env);
  if (aliases == nullptr || !avl_lookup(aliases, name.c_str(), &value)) return nullptr;
  return reinterpret_cast<CmdAliasDescr_t*>(value);
}

int dispatch(TesselEnv_ptr env, const std::vector<std::string>& words);

// Expands the aliases of a command in place; false after a message.
bool expand_aliases(TesselEnv_ptr env, std::vector<std::string>& words, int* loop) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  bool stop = false;
  for (;;) {
    if (*loop >= ALIAS_LOOP_LIMIT) {
      StreamMgr_print_error(streams, "error -- alias loop\n");
      return false;
    }
    if (words.empty() || stop) return true;
    CmdAliasDescr_t* alias = find_alias(env, words[0]);
    if (alias == nullptr) return true;
    if (alias->argc > 0 && std::strcmp(alias->argv[0], alias->name) == 0) stop = true;
    // The expansion is counted before its parts run, so that an alias whose
    // parts expand it again meets the limit instead of recursing without end.
    if ((*loop)++ == ALIAS_LOOP_LIMIT - 1) {
      StreamMgr_print_error(streams, "error -- alias loop\n");
      return false;
    }

    std::vector<std::string> expanded;
    bool substituted = false;
    for (int i = 0; i < alias->argc; ++i) {
      bool changed = false;
      char* text = CmdHistorySubstitution(env, alias->argv[i], &changed);
      if (text == nullptr) return false;
      if (changed) substituted = true;
      const std::string copy(text); // the substitution buffer is reused below

      const char* p = copy.c_str();
      std::vector<std::string> part;
      const char* rest = split_command(env, p, part);
      while (rest > p && rest[-1] == ';' && *rest != '\0') {
        if (!expand_aliases(env, part, loop)) return false;
        if (dispatch(env, part) != 0) return false;
        part.clear();
        p = rest;
        rest = split_command(env, p, part);
      }
      expanded.insert(expanded.end(), part.begin(), part.end());
    }
    if (!substituted) expanded.insert(expanded.end(), words.begin() + 1, words.end());
    words.swap(expanded);
  }
}

// Replaces $name by the value of the option name (see Cmd_CommandExecute).
std::string substitute_vars(TesselEnv_ptr env, const std::string& word, int depth) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  std::string out;
  std::size_t i = 0;
  while (i < word.size()) {
    if (word[i] != '$') {
      out += word[i++];
      continue;
    }
    std::size_t j = i + 1;
    while (j < word.size() && word[j] != '/' && word[j] != ':') {
      if (word[j] == '$') {
        StreamMgr_print_error(TesselEnv_streams(env),
                              "Cannot have nested $ signs, not found termination\n");
        return out;
      }
      ++j;
    }
    const std::string name = word.substr(i + 1, j - i - 1);
    if (!name.empty()) {
      if (OptsHandler_is_option_registered(opts, name.c_str())) {
        char* value = OptsHandler_get_string_representation_option_value(opts, name.c_str());
        std::string text(value);
        std::free(value);
        if (text.find('$') != std::string::npos && depth < MAX_VAR_NESTING) {
          text = substitute_vars(env, text, depth + 1);
        }
        out += text;
      } else {
        out += '$';
        out += name;
      }
    }
    i = j;
  }
  return out;
}

// The environment whose command is running, for the interrupt notice.
void interrupt_notice(TesselEnv_ptr env) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  StreamMgr_print_output(streams, "Interrupt\n");
  if (!opt_batch(opts) && !TesselEnv_get_flag(env, CMD_REENTRANT_FLAG)) {
    StreamMgr_print_error(streams,
                          "Warning: %s status may be not consistent. Use 'reset' command if "
                          "needed.\n",
                          get_pgm_name(opts));
  }
}

// Clears the flag when the scope ends, however it ends.
struct FlagGuard {
  TesselEnv_ptr env;
  const char* name;
  bool value_after;
  ~FlagGuard() { TesselEnv_set_flag(env, name, value_after); }
};

// How many dispatched commands are running, one inside the other. Only the
// outermost one installs and removes the interrupt handler and clears the
// interrupt flag, so that a command run by another (a line of a sourced
// script, the automatic command) never drops an interrupt meant for the
// command around it, nor leaves the outer command without its handler.
int dispatch_depth = 0;

struct DepthGuard {
  DepthGuard() { ++dispatch_depth; }
  ~DepthGuard() { --dispatch_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// SIGINT without restarting system calls: an open or a read that blocks
// (a named pipe without a writer, say) returns, and the reader notices the
// interrupt instead of waiting on.
void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = ErrorMgr_interrupt_handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
}

// Runs a command's body (which answers its recovery point's status): a
// command that runs out of memory ends with a message and status 2, and the
// shell goes on with what the command left.
template <typename Body>
int run_to_end_of_memory(TesselEnv_ptr env, const std::string& command, Body&& body) {
  try {
    OutOfMemoryEndsCommand recoverable;
    return body();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // a container asked for more elements than it can hold
  }
  StreamMgr_print_error(TesselEnv_streams(env),
                        "%s: out of memory (the command needed more memory than the process "
                        "may use)\n",
                        command.c_str());
  return 2;
}

int dispatch(TesselEnv_ptr env, const std::vector<std::string>& words) {
  if (words.empty()) return 0;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  CommandDescr_t* cmd = Cmd_CommandGet(env, words[0].c_str());
  if (cmd == nullptr) {
    StreamMgr_print_error(streams, "unknown command '%s'\n", words[0].c_str());
    return 1;
  }
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  ErrorMgr_ptr errmgr = TesselEnv_errors(env);
  const bool interactive = !opt_batch(opts);
  const bool outermost = dispatch_depth == 0;
  DepthGuard depth;
  if (interactive && outermost) {
    ErrorMgr_set_interrupt_action(errmgr, interrupt_notice);
    ErrorMgr_clear_interrupt();
    install_interrupt_handler();
  }

  const int argc = static_cast<int>(words.size());
  char** argv = make_argv(words);
  int result = 0;
  const int status = run_to_end_of_memory(env, words[0], [&] {
    return ErrorMgr_protect(errmgr, [&] {
      {
        FlagGuard reentrant{env, CMD_REENTRANT_FLAG, true};
        TesselEnv_set_flag(env, CMD_REENTRANT_FLAG, cmd->reentrant);
        result = cmd->command_fp(env, argc, argv);
        // An interrupt that arrived after the command's last poll still ends it.
        if (interactive) ErrorMgr_poll(errmgr);
      }
      if (result == 0 && !TesselEnv_get_flag(env, CMD_AUTOEXEC_FLAG) &&
          OptsHandler_is_option_registered(opts, AUTOEXEC_OPTION)) {
        char* line = OptsHandler_get_string_representation_option_value(opts, AUTOEXEC_OPTION);
        std::string copy(line);
        std::free(line);
        FlagGuard autoexec{env, CMD_AUTOEXEC_FLAG, false};
        TesselEnv_set_flag(env, CMD_AUTOEXEC_FLAG, true);
        result = Cmd_CommandExecute(env, copy.c_str());
      }
    });
  });
  if (status != 0) result = 1;
  CmdFreeArgv(argc, argv);

  if (interactive && outermost) {
    std::signal(SIGINT, SIG_IGN);
    ErrorMgr_clear_interrupt();
  }
  return result;
}

} // namespace

// ---- Records -------------------------------------------------------------------

CommandDescr_t* CmdCommandCopy(CommandDescr_t* value) {
  CommandDescr_t* copy = ALLOC(CommandDescr_t, 1);
  copy->name = util_strsav(value->name);
  copy->command_fp = value->command_fp;
  copy->changes_hierarchy = value->changes_hierarchy;
  copy->reentrant = value->reentrant;
  return copy;
}

void CmdCommandFree(void* value) {
  CommandDescr_t* cmd = static_cast<CommandDescr_t*>(value);
  if (cmd == nullptr) return;
  FREE(cmd->name);
  FREE(cmd);
}

void CmdFreeArgv(int argc, char** argv) {
  if (argv == nullptr) return;
  for (int i = 0; i < argc; ++i)
    FREE(argv[i]);
  FREE(argv);
}

void CmdAliasFree(void* value) {
  CmdAliasDescr_t* alias = static_cast<CmdAliasDescr_t*>(value);
  if (alias == nullptr) return;
  CmdFreeArgv(alias->argc, alias->argv);
  FREE(alias->name);
  FREE(alias);
}

void CmdAliasAdd(TesselEnv_ptr env, const char* name, int argc, char** argv) {
  avl_tree* aliases = CmdGetAliasTable(env);
  char* key = const_cast<char*>(name);
  char* old = nullptr;
  if (avl_delete(aliases, &key, &old)) CmdAliasFree(old);

  CmdAliasDescr_t* alias = ALLOC(CmdAliasDescr_t, 1);
  alias->name = util_strsav(name);
  alias->argc = argc;
  alias->argv = ALLOC(char*, argc + 1);
  for (int i = 0; i < argc; ++i)
    alias->argv[i] = util_strsav(argv[i]);
  alias->argv[argc] = nullptr;
  avl_insert(aliases, alias->name, reinterpret_cast<char*>(alias));
}

// ---- The table -------------------------------------------------------------------

void Cmd_CommandAdd(TesselEnv_ptr env, const char* name, Cmd_CommandFunction fp,
                    int changes_hierarchy, bool reentrant) {
  avl_tree* table = CmdGetCommandTable(env);
  char* key = const_cast<char*>(name);
  char* old = nullptr;
  if (avl_delete(table, &key, &old)) {
    CmdCommandFree(old);
    OptsHandler_ptr opts = OptsHandler_get_instance(env);
    if (opt_verbose_level_gt(opts, 1)) {
      Logger_log(TesselEnv_logger(env), "warning: redefining '%s'\n", name);
    }
  }
  CommandDescr_t* cmd = ALLOC(CommandDescr_t, 1);
  cmd->name = util_strsav(name);
  cmd->command_fp = fp;
  cmd->changes_hierarchy = changes_hierarchy;
  cmd->reentrant = reentrant;
  avl_insert(table, cmd->name, reinterpret_cast<char*>(cmd));
}

bool Cmd_CommandRemove(TesselEnv_ptr env, const char* name) {
  char* key = const_cast<char*>(name);
  char* old = nullptr;
  if (avl_delete(CmdGetCommandTable(env), &key, &old)) CmdCommandFree(old);
  return true;
}

void Cmd_CommandRemoveAllBut(TesselEnv_ptr env, const char** keep) {
  std::vector<std::string> doomed;
  avl_generator* gen = avl_init_gen(CmdGetCommandTable(env), 0);
  char* key = nullptr;
  while (avl_gen(gen, &key, nullptr)) {
    bool kept = false;
    for (const char** k = keep; k != nullptr && *k != nullptr; ++k) {
      if (std::strcmp(*k, key) == 0) kept = true;
    }
    if (!kept) doomed.emplace_back(key);
  }
  avl_free_gen(gen);
  for (const std::string& name : doomed)
    Cmd_CommandRemove(env, name.c_str());
}

bool Cmd_CommandDefined(TesselEnv_ptr env, const char* name) {
  return Cmd_CommandGet(env, name) != nullptr;
}

CommandDescr_t* Cmd_CommandGet(TesselEnv_ptr env, const char* name) {
  avl_tree* table = CmdGetCommandTable(env);
  char* value = nullptr;
  if (table == nullptr || !avl_lookup(table, name, &value)) return nullptr;
  return reinterpret_cast<CommandDescr_t*>(value);
}

char CmdGetShellChar(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (OptsHandler_is_option_registered(opts, SHELL_CHAR_OPTION)) {
    char* value = OptsHandler_get_string_representation_option_value(opts, SHELL_CHAR_OPTION);
    shell_escape_char = value[0];
    std::free(value);
  }
  return shell_escape_char;
}

// ---- Execution -------------------------------------------------------------------

int Cmd_CommandExecute(TesselEnv_ptr env, const char* command) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // Between commands an interrupt is ignored; inside a running command (a
  // sourced script) the command's handler stays.
  if (!opt_batch(opts) && dispatch_depth == 0) std::signal(SIGINT, SIG_IGN);

  const char* p = command;
  do {
    while (is_space(*p))
      ++p;
    const char escape = CmdGetShellChar(env);
    if (*p != '\0' && *p == escape) {
      StreamMgr_flush_streams(TesselEnv_streams(env));
      return std::system(p + 1);
    }

    std::vector<std::string> words;
    p = split_command(env, p, words);

    int loop = 0;
    if (!expand_aliases(env, words, &loop)) return 1;
    for (std::string& word : words) {
      if (word.find('$') != std::string::npos) word = substitute_vars(env, word, 0);
    }
    const int result = dispatch(env, words);
    if (result != 0) return result;
  } while (*p != '\0');
  return 0;
}

int Cmd_SecureCommandExecute(TesselEnv_ptr env, const char* command) {
  ErrorMgr_ptr errmgr = TesselEnv_errors(env);
  int result = 0;
  if (ErrorMgr_protect(errmgr, [&] { result = Cmd_CommandExecute(env, command); }) != 0) {
    return 1;
  }
  return result;
}

int Cmd_command_not_available(TesselEnv_ptr env, int /*argc*/, char** argv) {
  StreamMgr_print_error(TesselEnv_streams(env), "Error: command %s is currently disabled\n",
                        argv[0]);
  return 1;
}
