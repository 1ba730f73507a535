// What the shell needs around command execution: the shell tables and their
// life (Cmd_Init, Cmd_End), reading one command line from the terminal (line
// editor with command-name completion) or from a file, history substitution
// (%%, %$, %*, %-N, %:N, %N, %prefix and ^old^new), opening script and output
// files and pager pipes, redirecting the output stream, and the start-up
// scripts read before the interactive shell starts.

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
#include "tessel/core/utils/utils.h"
#include "tessel/core/utils/utils_io.h"
#include "libs/dd/util/util.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <editline/readline.h>

namespace {

constexpr const char* HISTORY_CHAR_OPTION = "history_char";

// Room of the substituted line and of a word selected with the colon form.
constexpr std::size_t SUBST_BUFFER_SIZE = 65536;
constexpr std::size_t SUBST_WORD_SIZE = 128;

// The substituted line lives here until the next substitution.
char subst_buffer[SUBST_BUFFER_SIZE];

// The command table offered by the completion of command names.
avl_tree* completion_table = nullptr;

// ---- Completion ----------------------------------------------------------------

char* command_name_generator(const char* text, int state) {
  // The line editor calls this with state 0 for a new word and then with other values until it
  // gets null, so the matches and the position must outlive a call. State 0 collects the matches
  // again, which picks up commands added or removed since the last completion.
  static std::vector<std::string> names;
  static std::size_t next = 0;
  if (state == 0) {
    names.clear();
    next = 0;
    if (completion_table != nullptr) {
      const std::size_t len = std::strlen(text);
      avl_generator* gen = avl_init_gen(completion_table, 0);
      char* key = nullptr;
      while (avl_gen(gen, &key, nullptr)) {
        // An empty text has length 0 and so matches all the command names. The names are copied,
        // so the later calls no longer depend on the table.
        if (std::strncmp(key, text, len) == 0) names.emplace_back(key);
      }
      avl_free_gen(gen);
    }
  }
  if (next >= names.size()) return nullptr;
  // The line editor frees the candidate with free().
  return strdup(names[next++].c_str());
}

// start is the index in the edited line where the word begins. For "  rea" it is 2 with only
// blanks before it, so command names are offered. For "read -i mo" it is 8 and the loop meets 'r'
// at once; the null result hands the word to the editor's own file name completion.
char** complete_command(const char* text, int start, int /*end*/) {
  for (int i = 0; i < start; ++i) {
    if (rl_line_buffer[i] != ' ' && rl_line_buffer[i] != '\t') return nullptr; // file names
  }
  // Without this flag the editor would fall back to file names when no command matches.
  rl_attempted_completion_over = 1;
  return rl_completion_matches(text, command_name_generator);
}

// ---- History substitution --------------------------------------------------------

char history_char(TesselEnv_ptr env) {
  // The character is kept as an integer inside the pointer value, so a separate presence test
  // decides on the default, not a null check.
  if (!TesselEnv_has_value(env, CMD_HISTCHR_KEY)) return '%';
  return static_cast<char>(
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, CMD_HISTCHR_KEY)));
}

// Copies the option's first character into the environment, where history_char reads it.
// Substitution calls this before it looks for references; the prompt code does not, so it shows
// the character stored last. If the option is not registered, the stored value or the default '%'
// stays in force.
void refresh_history_char(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, HISTORY_CHAR_OPTION)) return;
  char* value = OptsHandler_get_string_representation_option_value(opts, HISTORY_CHAR_OPTION);
  TesselEnv_set_value(env, CMD_HISTCHR_KEY,
                      reinterpret_cast<void*>(static_cast<std::intptr_t>(value[0])));
  // The string representation belongs to the caller, so it is released once its first character is
  // stored.
  std::free(value);
}

bool is_separator(char c) {
  // The terminating NUL counts as a separator, so a loop that skips non-separators stops at the
  // end of the string by itself. A loop that skips separators needs its own test for NUL, or it
  // would run past the end.
  return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '\0';
}

// The words of a history line, cut at separators.
std::vector<std::string> words_of(const char* line) {
  // For "a  b;c" this gives "a", "b" and "c": runs of separators yield no empty words, and the
  // semicolon cuts words just as a blank does.
  std::vector<std::string> words;
  const char* p = line;
  while (*p != '\0') {
    while (*p != '\0' && is_separator(*p))
      ++p;
    const char* start = p;
    while (!is_separator(*p))
      ++p;
    if (p > start) words.emplace_back(start, p);
  }
  return words;
}

// The rest of the line from its last word on.
std::string last_word_onwards(const std::string& last) {
  // Trailing separators are skipped to find the word but stay in the result: "read -i a " gives "a
  // " with its blank. An empty line gives an empty string.
  std::size_t end = last.size();
  while (end > 0 && is_separator(last[end - 1]))
    --end;
  std::size_t start = end;
  while (start > 0 && !is_separator(last[start - 1]))
    --start;
  return last.substr(start);
}

// The line from its second word on.
std::string second_word_onwards(const std::string& last) {
  // Skips leading separators, the first word and the gap after it, so "read -i a" gives "-i a"
  // with its inner spacing kept. A line of one word leaves i at the size, for which substr returns
  // an empty string.
  std::size_t i = 0;
  while (i < last.size() && is_separator(last[i]))
    ++i;
  while (i < last.size() && !is_separator(last[i]))
    ++i;
  while (i < last.size() && is_separator(last[i]))
    ++i;
  return last.substr(i);
}

// Reads decimal digits at p; -1 when there are none.
long read_number(const char*& p) {
  // The -1 lets callers tell missing digits from a written 0, and p stays where it was.
  if (*p < '0' || *p > '9') return -1;
  long n = 0;
  while (*p >= '0' && *p <= '9') {
    // Once n reaches 100000000 further digits are read past but not added, so n is at most
    // 999999999 and fits an int. "12345678901" gives 123456789, and p still ends after the last
    // digit.
    if (n < 100000000L) n = n * 10 + (*p - '0');
    ++p;
  }
  return n;
}

char* into_buffer(TesselEnv_ptr env, const std::string& text) {
  // The terminating NUL needs a place too, so 65535 characters is the longest text that fits. A
  // longer one is refused, not cut, so that no partial command is run.
  if (text.size() >= SUBST_BUFFER_SIZE) {
    StreamMgr_print_error(TesselEnv_streams(env), "Line too long after history substitution\n");
    return nullptr;
  }
  std::memcpy(subst_buffer, text.c_str(), text.size() + 1);
  return subst_buffer;
}

// Opens the file or the pager for the output stream; null after a message.
FILE* open_file_or_pager(TesselEnv_ptr env, const char* name) {
  // A null name selects the pager. The stream must later be closed to match: pclose for the pager,
  // fclose for a file.
  return name != nullptr ? CmdOpenFile(env, name) : CmdOpenPipe(env);
}

// stat follows symbolic links, so the device and inode it reports are those of the target.
bool file_exists(const char* path, struct stat* st) {
  return ::stat(path, st) == 0;
}

} // namespace

// ---- Tables ------------------------------------------------------------------------

avl_tree* CmdGetCommandTable(TesselEnv_ptr env) {
  return static_cast<avl_tree*>(TesselEnv_get_value(env, CMD_TABLE_KEY));
}

avl_tree* CmdGetAliasTable(TesselEnv_ptr env) {
  return static_cast<avl_tree*>(TesselEnv_get_value(env, CMD_ALIAS_TABLE_KEY));
}

array_t* CmdGetHistory(TesselEnv_ptr env) {
  return static_cast<array_t*>(TesselEnv_get_value(env, CMD_HISTORY_KEY));
}

// The environment holds how many lines were forgotten, not an event number. After 3 forgotten
// lines the oldest kept event is 4, and the entry at index i is event 4 + i.
int CmdHistoryFirstEvent(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, CMD_HISTORY_FORGOTTEN_KEY)) return 1;
  return 1 + static_cast<int>(reinterpret_cast<std::intptr_t>(
                 TesselEnv_get_value(env, CMD_HISTORY_FORGOTTEN_KEY)));
}

void CmdHistoryAdd(TesselEnv_ptr env, const char* line) {
  array_t* history = CmdGetHistory(env);
  // The history owns this string; it is freed when the line is forgotten or in Cmd_End.
  array_insert_last(char*, history, util_strsav(line));
  // The length is read at each call, so a lowered option takes effect with the next line. Going
  // from 100 to 10 with 100 lines stored gives count 101 and drop 91.
  const int keep = opt_history_length(OptsHandler_get_instance(env));
  const int count = array_n(history);
  if (count <= keep) return;
  // The oldest lines go; the array keeps its room for the next ones.
  const int drop = count - keep;
  for (int i = 0; i < drop; ++i) {
    char* old = array_fetch(char*, history, i);
    FREE(old);
  }
  // Moves the kept pointers to the front. Going upwards is needed because source and target may
  // overlap.
  for (int i = drop; i < count; ++i)
    array_fetch(char*, history, i - drop) = array_fetch(char*, history, i);
  // The last drop slots held pointers that were moved or freed; clearing them leaves no stale
  // copies beyond the new end.
  std::memset(history->space + static_cast<std::size_t>(keep) * sizeof(char*), 0,
              static_cast<std::size_t>(drop) * sizeof(char*));
  history->num = keep;
  // Adds this drop to the earlier total. The first event rises by as much as the indices fell, so
  // a kept line has the same number as before.
  const int forgotten = CmdHistoryFirstEvent(env) - 1 + drop;
  TesselEnv_set_value(env, CMD_HISTORY_FORGOTTEN_KEY,
                      reinterpret_cast<void*>(static_cast<std::intptr_t>(forgotten)));
}

// Cmd_End closes this file if it is open and resets the pointer.
FILE* tessel_historyFile = nullptr;

void Cmd_Init(TesselEnv_ptr env) {
  tessel_historyFile = nullptr;
  TesselEnv_set_value(env, CMD_TABLE_KEY, avl_init_table(std::strcmp));
  TesselEnv_set_value(env, CMD_ALIAS_TABLE_KEY, avl_init_table(std::strcmp));
  TesselEnv_set_value(env, CMD_HISTORY_KEY, array_alloc(char*, 0));
  // A null pointer stands for the count 0, so the first event is number 1.
  TesselEnv_set_value(env, CMD_HISTORY_FORGOTTEN_KEY, nullptr);

  std::signal(SIGUSR1, ErrorMgr_flush_handler);

  rl_readline_name = "Tessel";
  rl_attempted_completion_function = complete_command;
  rl_completion_type = '!';

  // The added one makes the stored value non-null even when the CPU time is still 0.
  TesselEnv_set_value(env, CMD_START_TIME_KEY,
                      reinterpret_cast<void*>(static_cast<std::intptr_t>(util_cpu_time() + 1)));
}

void Cmd_End(TesselEnv_ptr env) {
  // The table leaves the environment before it is freed, so a lookup cannot find a dead table
  // there. The other two tables are taken down in the same order, and the null tests make a
  // missing table harmless.
  avl_tree* table = static_cast<avl_tree*>(TesselEnv_remove_value(env, CMD_TABLE_KEY));
  if (table != nullptr) avl_free_table(table, nullptr, CmdCommandFree);
  // Completion keeps its own pointer to the table and would otherwise walk freed memory.
  if (completion_table == table) completion_table = nullptr;

  avl_tree* aliases = static_cast<avl_tree*>(TesselEnv_remove_value(env, CMD_ALIAS_TABLE_KEY));
  if (aliases != nullptr) avl_free_table(aliases, nullptr, CmdAliasFree);

  array_t* history = static_cast<array_t*>(TesselEnv_remove_value(env, CMD_HISTORY_KEY));
  if (history != nullptr) {
    for (int i = 0; i < array_n(history); ++i) {
      char* line = array_fetch(char*, history, i);
      FREE(line);
    }
    array_free(history);
  }
  (void)TesselEnv_remove_value(env, CMD_HISTORY_FORGOTTEN_KEY);

  if (tessel_historyFile != nullptr) {
    std::fclose(tessel_historyFile);
    tessel_historyFile = nullptr;
  }
}

// ---- Reading one line --------------------------------------------------------------

namespace {

// An interrupt that arrived while the shell waited for input abandons the
// command that was waiting (the unwinding prints the notice).
void abandon_on_interrupt(TesselEnv_ptr env) {
  if (ErrorMgr_interrupt_pending()) ErrorMgr_poll(TesselEnv_errors(env));
}

// Refuses a line that does not fit: none of it is run.
char* refuse_long_line(TesselEnv_ptr env, char* buf, int size, bool* too_long) {
  StreamMgr_print_error(TesselEnv_streams(env),
                        "Line too long (more than %d characters), not executed\n", size - 1);
  // The caller gets an empty line and not null, because null means end of input and would end its
  // reading loop.
  buf[0] = '\0';
  if (too_long != nullptr) *too_long = true;
  return buf;
}

// Reads one line from the stream with the standard line reader. A read cut
// short by a signal is resumed unless an interrupt abandons the command.
char* read_file_line(TesselEnv_ptr env, char* buf, int size, FILE* stream) {
  for (;;) {
    // errno is cleared first so that an old EINTR cannot be taken for the reason of this failure.
    errno = 0;
    if (std::fgets(buf, size, stream) != nullptr) return buf;
    // End of input and errors other than an interrupted read both end in null.
    if (!std::ferror(stream) || errno != EINTR) return nullptr;
    abandon_on_interrupt(env);
    // The error flag stays set on the stream until cleared, and would make a later end of input
    // look like an error.
    std::clearerr(stream);
  }
}

} // namespace

char* CmdFgetsFilec(TesselEnv_ptr env, char* buf, int size, FILE* stream, const char* prompt,
                    bool* too_long) {
  if (too_long != nullptr) *too_long = false;
  if (stream == stdin && isatty(fileno(stdin))) {
    // The editor's callbacks receive no environment, so the table is handed to them through this
    // variable before each terminal read.
    completion_table = CmdGetCommandTable(env);
    char* line = readline(prompt != nullptr ? prompt : "");
    abandon_on_interrupt(env);
    if (line == nullptr) return nullptr;
    // Trimming moves start forward inside the block that the editor allocated; line keeps the
    // original address, which is the one to free.
    char* start = line;
    while (*start == ' ' || *start == '\t')
      ++start;
    std::size_t len = std::strlen(start);
    while (len > 0 && (start[len - 1] == ' ' || start[len - 1] == '\t'))
      --len;
    start[len] = '\0';
    // Blank lines are returned as empty strings but do not enter the editor's history.
    if (len > 0) {
      // The line editor's own history is as long as the shell's.
      stifle_history(std::max(1, opt_history_length(OptsHandler_get_instance(env))));
      add_history(start);
    }
    // One byte is needed for the NUL: with size 10, a line of 9 characters fits and one of 10 is
    // refused. The length is that of the trimmed line, so outer blanks do not count.
    if (len > static_cast<std::size_t>(size - 1)) {
      std::free(line);
      return refuse_long_line(env, buf, size, too_long);
    }
    std::memcpy(buf, start, len);
    buf[len] = '\0';
    std::free(line);
    return buf;
  }

  if (prompt != nullptr) {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    // The prompt is written straight to stdout, so output still held by the stream manager has to
    // go out first or it would appear after the prompt.
    StreamMgr_flush_streams(streams);
    const char c = history_char(env);
    array_t* history = CmdGetHistory(env);
    // This is the number the next recorded line will get. With first event 4 and 3 lines stored it
    // is 7, so the prompt "p %> " is shown as "p 7> ".
    const int next_event = CmdHistoryFirstEvent(env) + (history != nullptr ? array_n(history) : 0);
    for (const char* p = prompt; *p != '\0'; ++p) {
      if (*p == c)
        std::fprintf(stdout, "%d", next_event);
      else
        std::fputc(*p, stdout);
    }
    std::fflush(stdout);
    OStream_flush(StreamMgr_get_output_ostream(streams));
  }
  char* line = read_file_line(env, buf, size, stream);
  abandon_on_interrupt(env);
  if (line == nullptr) return nullptr;

  // A full buffer without the newline is a line longer than the buffer,
  // unless the newline or the end of the input comes next.
  const std::size_t len = std::strlen(buf);
  // With size 5, input "abcd" and a newline fills the buffer with "abcd", so len + 1 equals size
  // and the next character decides. It is the newline, which is consumed, and the line is accepted
  // without it. For "abcde" the next character is 'e', so the line is too long.
  if (len + 1 < static_cast<std::size_t>(size) || buf[len - 1] == '\n') return buf;
  int c = std::getc(stream);
  if (c == '\n' || c == EOF) return buf;
  // Reads up to the newline so that the next call starts on a fresh line and does not take the
  // tail for a command.
  while (c != '\n' && c != EOF)
    c = std::getc(stream);
  return refuse_long_line(env, buf, size, too_long);
}

// ---- History substitution ------------------------------------------------------------

char* CmdHistorySubstitution(TesselEnv_ptr env, char* line, bool* changed) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  *changed = false;
  // The result may point into the caller's line, past its leading blanks, or to the shared buffer.
  // The caller must not free it, and must copy it if it is needed after the next substitution.
  while (*line == ' ' || *line == '\t' || *line == '\n')
    ++line;
  if (*line == '\0') return line;

  array_t* history = CmdGetHistory(env);
  const int count = history != nullptr ? array_n(history) : 0;
  const int first = CmdHistoryFirstEvent(env);
  const std::string last = count > 0 ? array_fetch(char*, history, count - 1) : "";

  // With last line "show -s", "^-s^-i" gives "show -i". Just the first occurrence is replaced, and
  // the new text is everything after the second caret, further carets included. This form does not
  // depend on the history character.
  if (*line == '^') {
    const char* old_start = line + 1;
    const char* caret = std::strchr(old_start, '^');
    const std::string old_text = caret ? std::string(old_start, caret) : std::string();
    const std::size_t pos = caret ? last.find(old_text) : std::string::npos;
    // A missing second caret and an old text that the last line lacks give the same message.
    if (caret == nullptr || pos == std::string::npos) {
      StreamMgr_print_error(streams, "Modifier failed\n");
      return nullptr;
    }
    std::string result = last;
    result.replace(pos, old_text.size(), caret + 1);
    *changed = true;
    return into_buffer(env, result);
  }

  refresh_history_char(env);
  const char c = history_char(env);
  std::string out;
  bool rebuilt = false;

  // With no history a reference can't be resolved, so an unescaped history character is an error.
  // Escaped ones are still turned into the plain character.
  if (count == 0) {
    for (const char* p = line; *p != '\0'; ++p) {
      if (*p == '\\' && p[1] == c) {
        out += c;
        ++p;
        rebuilt = true;
      } else if (*p == c) {
        StreamMgr_print_error(streams, "Event %d not found\n", first - 1);
        return nullptr;
      } else {
        out += *p;
      }
    }
    // Dropping a backslash changes the text but is not a substitution: the result comes from the
    // buffer while *changed stays false.
    return rebuilt ? into_buffer(env, out) : line;
  }

  const char* p = line;
  while (*p != '\0') {
    if (*p == '\\' && p[1] == c) {
      out += c;
      p += 2;
      rebuilt = true;
      continue;
    }
    if (*p != c) {
      out += *p++;
      continue;
    }
    ++p; // past the history character
    rebuilt = true;
    *changed = true;
    if (*p == c) {
      out += last;
      ++p;
    } else if (*p == '$') {
      out += last_word_onwards(last);
      ++p;
    } else if (*p == '*') {
      out += second_word_onwards(last);
      ++p;
    } else if (*p == '-') {
      ++p;
      // Counts back from the newest line, so %-1 is the last one. No digits, zero and a number
      // above count are refused. The message gives the event that was meant: with first event 4
      // and 3 lines, %-5 reports event 2.
      const long n = read_number(p);
      if (n <= 0 || n > count) {
        StreamMgr_print_error(streams, "Event %d not found\n",
                              first + count - static_cast<int>(n < 0 ? 0 : n));
        return nullptr;
      }
      out += array_fetch(char*, history, count - static_cast<int>(n));
    } else if (*p == ':') {
      ++p;
      long n = read_number(p);
      // A colon without digits selects word 0, the command name. For the last line "read -i a",
      // %:1 gives "-i" and %:3 is refused.
      if (n < 0) n = 0;
      const std::vector<std::string> words = words_of(last.c_str());
      if (n >= static_cast<long>(words.size())) {
        StreamMgr_print_error(streams, "Bad %c arg selector\n", c);
        return nullptr;
      }
      // A selected word is cut to 127 characters.
      out += words[static_cast<std::size_t>(n)].substr(0, SUBST_WORD_SIZE - 1);
    } else if (*p >= '0' && *p <= '9') {
      const long n = read_number(p);
      // Event numbers run from first to first + count - 1. With first event 4 and 3 lines, %5
      // takes index 1, while %3 is forgotten and %7 does not exist yet.
      if (n < first || n >= first + count) {
        StreamMgr_print_error(streams, "Event %d not found\n", static_cast<int>(n));
        return nullptr;
      }
      out += array_fetch(char*, history, static_cast<int>(n) - first);
    } else {
      const char* start = p;
      // The prefix runs up to the next separator, which the outer loop then copies. With nothing
      // before the separator the prefix is empty and matches the newest line.
      while (!is_separator(*p))
        ++p;
      const std::string prefix(start, p);
      bool found = false;
      // Searches from the newest line backwards, so the latest match wins, and the whole line is
      // inserted, not just its first word.
      for (int i = count - 1; i >= 0 && !found; --i) {
        const char* entry = array_fetch(char*, history, i);
        if (std::strncmp(entry, prefix.c_str(), prefix.size()) == 0) {
          out += entry;
          found = true;
        }
      }
      if (!found) {
        StreamMgr_print_error(streams, "Event not found: %s\n", prefix.c_str());
        return nullptr;
      }
    }
  }
  return rebuilt ? into_buffer(env, out) : line;
}

// ---- Files and pipes ---------------------------------------------------------------

FILE* Cmd_FileOpen(TesselEnv_ptr env, const char* filename, const char* mode, char** real_filename,
                   bool silent) {
  FILE* fp = nullptr;
  // The name actually used, in allocated memory. It passes to the caller through real_filename,
  // also when opening fails, and is freed here if the caller passed null.
  char* real = nullptr;
  // The name "-" means a standard stream: stdout for mode "w", stdin for other modes.
  if (std::strcmp(filename, "-") == 0) {
    if (std::strcmp(mode, "w") == 0) {
      fp = stdout;
      real = util_strsav("stdout");
    } else {
      fp = stdin;
      real = util_strsav("stdin");
    }
  } else {
    // Just files opened with mode "r" are searched for; other modes use the name as given.
    if (std::strcmp(mode, "r") == 0) {
      OptsHandler_ptr opts = OptsHandler_get_instance(env);
      static const char* const OPEN_PATH_OPTION = "open_path";
      if (OptsHandler_is_option_registered(opts, OPEN_PATH_OPTION)) {
        const char* open_path = OptsHandler_get_string_option_value(opts, OPEN_PATH_OPTION);
        if (open_path != nullptr) {
          char* libdir = CInit_TesselObtainLibrary();
          // The library directory comes last, so a file found through open_path wins over one of
          // the same name there.
          const std::string path = std::string(open_path) + ":" + libdir;
          FREE(libdir);
          real = util_file_search(filename, path.c_str(), "r");
        }
      }
    }
    // Reached without a search or when the search found nothing. The plain name is then tried, so
    // that fopen supplies the reason for the message.
    if (real == nullptr) real = Utils_util_tilde_expand(filename);
    fp = std::fopen(real, mode);
    // Saved at once, because later calls may overwrite errno before the message is printed.
    int error = errno;
    // Opening a named pipe waits for its other end; an interrupt ends the wait.
    if (fp == nullptr && error == EINTR) abandon_on_interrupt(env);
    // A directory opens for reading, but every read of it fails.
    struct stat st {};
    if (fp != nullptr && ::fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(fp);
      fp = nullptr;
      error = EISDIR;
    }
    if (fp == nullptr && !silent) {
      StreamMgr_print_error(TesselEnv_streams(env), "%s: %s\n", real, std::strerror(error));
    }
  }
  if (real_filename != nullptr)
    *real_filename = real;
  else
    FREE(real);
  return fp;
}

FILE* CmdOpenPipe(TesselEnv_ptr env) {
  const char* pager = std::getenv("PAGER");
  // The pager is a separate process that may share the terminal, so earlier output must be written
  // before it starts.
  StreamMgr_flush_streams(TesselEnv_streams(env));
  FILE* pipe = ::popen(pager != nullptr ? pager : "more", "w");
  if (pipe == nullptr) {
    if (pager != nullptr) {
      StreamMgr_print_error(TesselEnv_streams(env), "Unable to open pipe with \"%s\".\n", pager);
    } else {
      StreamMgr_print_error(TesselEnv_streams(env), "Unable to open pipe with \"more\".\n");
    }
  }
  return pipe;
}

void CmdClosePipe(FILE* file) {
  // pclose also waits for the pager to exit, so control returns after the user has left it.
  if (file != nullptr) ::pclose(file);
}

FILE* CmdOpenFile(TesselEnv_ptr env, const char* filename) {
  if (filename == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "CmdOpenFile: file name is NULL\n");
    return nullptr;
  }
  // Mode "w" empties an existing file.
  FILE* file = std::fopen(filename, "w");
  if (file == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "Unable to open file \"%s\".\n", filename);
  }
  return file;
}

void CmdCloseFile(FILE* file) {
  if (file == nullptr) return;
  std::fflush(file);
  std::fclose(file);
}

bool Cmd_Misc_open_pipe_or_file(TesselEnv_ptr env, const char* dbg_out, FILE** outstream) {
  *outstream = open_file_or_pager(env, dbg_out);
  // On failure the current output stream has not been touched.
  if (*outstream == nullptr) return false;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The caller keeps the FILE installed until now and puts it back itself.
  StreamMgr_reset_output_stream(streams);
  StreamMgr_set_output_stream(streams, *outstream);
  return true;
}

int Cmd_Misc_set_global_out_stream(TesselEnv_ptr env, const char* dbg_out, FILE** prev_outstream) {
  FILE* out = open_file_or_pager(env, dbg_out);
  if (out == nullptr) {
    *prev_outstream = nullptr;
    // The output stream is still the old one here, so there is nothing to restore.
    return 1;
  }
  StreamMgr_ptr streams = TesselEnv_streams(env);
  *prev_outstream = StreamMgr_reset_output_stream(streams);
  StreamMgr_set_output_stream(streams, out);
  return 0;
}

void Cmd_Misc_restore_global_out_stream(TesselEnv_ptr env, bool is_file, FILE* prev_outstream) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Taking the stream out first yields the FILE to close. is_file must be true exactly when a file
  // name was given at opening, since it picks between fclose and pclose. stdout and stderr are
  // left open.
  FILE* current = StreamMgr_reset_output_stream(streams);
  if (current != nullptr && current != stdout && current != stderr) {
    if (is_file)
      CmdCloseFile(current);
    else
      CmdClosePipe(current);
  }
  StreamMgr_set_output_stream(streams, prev_outstream);
}

// ---- Start-up scripts -------------------------------------------------------------

void Cmd_Misc_TesselrcSource(TesselEnv_ptr env) {
  const char* rc = TesselCore_get_tool_rc_file_name();
  if (rc == nullptr) return;
  char* libdir = CInit_TesselObtainLibrary();
  // The command names the library directory, "/master" and rc run together: for rc ".xrc" the file
  // is "master.xrc". It runs first, without a test that the file exists.
  const std::string master = std::string("source -s ") + libdir + "/master" + rc;
  FREE(libdir);
  Cmd_CommandExecute(env, master.c_str());

  const std::string home = std::string("~/") + rc;
  // The expanded path serves just for the existence test; the command below keeps the "~/" form.
  char* home_path = Utils_util_tilde_expand(home.c_str());
  struct stat home_st {};
  struct stat local_st {};
  const bool home_exists = file_exists(home_path, &home_st);
  const bool local_exists = file_exists(rc, &local_st);
  FREE(home_path);

  // Equal device and inode numbers mean one file reached by two names, as when the shell starts in
  // the home directory. It is then run once, not twice.
  if (home_exists && local_exists && home_st.st_dev == local_st.st_dev &&
      home_st.st_ino == local_st.st_ino) {
    Cmd_CommandExecute(env, ("source -s " + home).c_str());
    return;
  }
  // When both files exist, the local script runs last and so sees what the home script has set.
  if (home_exists) Cmd_CommandExecute(env, ("source -s " + home).c_str());
  if (local_exists) Cmd_CommandExecute(env, (std::string("source -s ") + rc).c_str());
}

bool Cmd_read_count(TesselEnv_ptr env, const char* text, int* value) {
  int v = 0;
  // Text that is not a number and negative numbers get the same message, and *value is left as it
  // was. Zero is accepted.
  if (util_str2int(text, &v) != 0 || v < 0) {
    ErrorMgr_error_invalid_number(TesselEnv_errors(env), text);
    return false;
  }
  *value = v;
  return true;
}
