// Reading models, commands and expressions with the model-language parser.
// A model file is read directly or through the chain of preprocessors named
// by pp_list. Each preprocessor runs through the shell with the file it
// reads passed as an argument, never pasted into the shell text, so no file
// name is ever interpreted by the shell. Intermediate outputs go to files
// made with mkstemp next to the model (so relative includes resolve as in
// the model's directory); the last preprocessor's output is read whole and
// its exit status checked before the parser sees a byte of it. Every file
// and buffer of a read is released on every way out, errors included.
#include "tessel/core/parser/parser.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/opt/preprocessors.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/psl/psl_parser.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

extern char** environ;

// Where the model-read hook is kept (package-private slot).
#define ENV_PARSER_MODEL_READ_HOOK "parser_model_read_hook"

namespace {

constexpr int kBufferSize = 16384;

// The input opened by Parser_OpenInput, kept until Parser_CloseInput.
yy_buffer_state* open_buffer = nullptr;
FILE* open_file = nullptr;

// Opens a model or command file for reading. A directory opens on some
// systems but fails at the first read, so it is refused here by name.
FILE* open_input_file(TesselEnv_ptr env, const char* filename) {
  // A file that cannot be read has no line to be located at.
  ParserLineScope no_line(0);
  FILE* f = std::fopen(filename, "r");
  // Opening a named pipe waits for its other end; an interrupt ends the wait.
  if (f == nullptr && errno == EINTR) ErrorMgr_poll(TesselEnv_errors(env));
  if (f == nullptr) ErrorMgr_rpterr(TesselEnv_errors(env), "cannot open input file %s", filename);
  struct stat st {};
  if (::fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    ErrorMgr_rpterr(TesselEnv_errors(env), "cannot open input file %s: is a directory", filename);
  }
  return f;
}

// Makes the FILE the input of both scanners, with a fresh model-scanner
// buffer made current.
void install_input(FILE* f) {
  tessel_yyin = f;
  psl_yyin = f;
  open_buffer = tessel_yy_create_buffer(f, kBufferSize);
  tessel_yy_switch_to_buffer(open_buffer);
  tessel_yyrestart(f);
}

// Sets the option input_file for the time of a parse and puts the previous
// value back on every way out.
class InputFileScope {
public:
  InputFileScope(OptsHandler_ptr opts, const char* value) : opts_(opts) {
    const char* old = get_input_file(opts);
    had_value_ = old != nullptr;
    if (had_value_) saved_ = old;
    set_input_file(opts, value);
  }
  ~InputFileScope() {
    if (had_value_) {
      set_input_file(opts_, saved_.c_str());
    } else {
      reset_input_file(opts_);
    }
  }
  InputFileScope(const InputFileScope&) = delete;
  InputFileScope& operator=(const InputFileScope&) = delete;

private:
  OptsHandler_ptr opts_;
  bool had_value_ = false;
  std::string saved_;
};

// A scanner buffer over caller memory, deleted on every way out.
class ScannedText {
public:
  explicit ScannedText(std::string& text)
      : buffer_(tessel_yy_scan_buffer(text.data(), text.size())) {}
  ~ScannedText() { tessel_yy_delete_buffer(buffer_); }
  ScannedText(const ScannedText&) = delete;
  ScannedText& operator=(const ScannedText&) = delete;

private:
  yy_buffer_state* buffer_;
};

// Marks where the user's text ends in a command's scanned buffer, for the
// scope of its parse.
class CommandTextEnd {
public:
  explicit CommandTextEnd(const char* end) : saved_(parser_command_text_end) {
    parser_command_text_end = end;
  }
  ~CommandTextEnd() { parser_command_text_end = saved_; }
  CommandTextEnd(const CommandTextEnd&) = delete;
  CommandTextEnd& operator=(const CommandTextEnd&) = delete;

private:
  const char* saved_;
};

// Parser_OpenInput/Parser_CloseInput as a scope.
class OpenedInput {
public:
  OpenedInput(TesselEnv_ptr env, const char* filename) { Parser_OpenInput(env, filename); }
  ~OpenedInput() { Parser_CloseInput(); }
  OpenedInput(const OpenedInput&) = delete;
  OpenedInput& operator=(const OpenedInput&) = delete;
};

void set_parser_globals(TesselEnv_ptr env, int mode) {
  __tessel_parser_env__ = env;
  __psl_parser_env__ = env;
  parsed_tree = Nil;
  parser_free_parsed_syntax_errors(env);
  parse_mode_flag = mode;
}

// ---- The preprocessor chain ------------------------------------------------

// The input of one model read: the plain file, or the preprocessed text held
// in memory, plus the temporary files of the chain still to delete.
class ModelInput {
public:
  explicit ModelInput(TesselEnv_ptr env) : env_(env) {}
  ~ModelInput() { release(); }
  ModelInput(const ModelInput&) = delete;
  ModelInput& operator=(const ModelInput&) = delete;

  void open_plain(const char* filename) {
    Parser_OpenInput(env_, filename);
    plain_ = true;
  }

  void open_preprocessed(const char* filename, const char* pp_list);

  // The text itself, read from memory; lines count from its first.
  void open_text(const char* text) {
    text_ = text;
    open_memory();
  }

  // The normal end of a read: deletes the last temporary file (reporting a
  // failure) and releases the input.
  void close() {
    if (!plain_ && !last_temp_.empty()) {
      std::string name;
      name.swap(last_temp_);
      if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        ErrorMgr_rpterr(TesselEnv_errors(env_), "error deleting file \"%s\"", name.c_str());
    }
    release();
  }

  // Releases everything without reporting (also on the way out of an error).
  void release() {
    if (plain_) {
      Parser_CloseInput();
      plain_ = false;
    }
    if (memory_ != nullptr) {
      tessel_yy_delete_buffer(open_buffer);
      open_buffer = nullptr;
      std::fclose(memory_);
      memory_ = nullptr;
    }
    if (!pending_temp_.empty()) ::unlink(pending_temp_.c_str());
    pending_temp_.clear();
    if (!last_temp_.empty()) ::unlink(last_temp_.c_str());
    last_temp_.clear();
  }

private:
  [[noreturn]] void fail(const char* fmt, const char* arg) {
    ErrorMgr_rpterr(TesselEnv_errors(env_), fmt, arg);
  }
  void check_readable(const char* file) { std::fclose(open_input_file(env_, file)); }
  // Makes text_ the scanners' input.
  void open_memory();
  // Runs the preprocessor on the file (null: the standard input) with its
  // standard output on out_fd; returns its wait status, or fails when it
  // cannot be started.
  pid_t run(const char* call, const char* file, int out_fd, int close_fd, const std::string& shown);

  TesselEnv_ptr env_;
  bool plain_ = false;
  FILE* memory_ = nullptr;   // the final preprocessed text
  std::string text_;         // its bytes
  std::string pending_temp_; // being written; empty: none
  std::string last_temp_;    // read by the last preprocessor; empty: none
};

pid_t ModelInput::run(const char* call, const char* file, int out_fd, int close_fd,
                      const std::string& shown) {
  // The call text is shell text (it may hold words and options, as $CPP
  // does); the file name reaches the shell only as the positional "$1".
  std::string script = std::string(call) + (file != nullptr ? " \"$1\"" : " -");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  if (out_fd != STDOUT_FILENO) posix_spawn_file_actions_addclose(&actions, out_fd);
  if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
  std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(),
                             const_cast<char*>("sh")};
  if (file != nullptr) argv.push_back(const_cast<char*>(file));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid;
  const int err = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    if (close_fd >= 0) ::close(close_fd);
    ::close(out_fd);
    fail("error executing command \"%s\"", shown.c_str());
  }
  return pid;
}

void ModelInput::open_preprocessed(const char* filename, const char* pp_list) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env_);
  std::vector<std::string> names;
  for (const char* p = pp_list; *p != '\0';) {
    const char* blank = std::strchr(p, ' ');
    const std::size_t len = blank != nullptr ? static_cast<std::size_t>(blank - p) : std::strlen(p);
    if (len > 0) names.emplace_back(p, len);
    p += len;
    if (*p == ' ') ++p;
  }
  std::string dir;
  if (filename != nullptr) {
    const char* slash = std::strrchr(filename, '/');
    if (slash != nullptr) dir.assign(filename, static_cast<std::size_t>(slash - filename + 1));
  }
  // The file the next preprocessor reads; none for the standard input.
  bool has_working = filename != nullptr;
  std::string working = has_working ? filename : "";
  // The chain's own errors name the file only.
  tessel_yylineno = 0;

  for (std::size_t i = 0; i < names.size(); ++i) {
    const char* name = names[i].c_str();
    const bool last = i + 1 == names.size();
    if (has_working) check_readable(working.c_str());
    if (opt_verbose_level_gt(opts, 1))
      Logger_log(TesselEnv_logger(env_), "Calling %s preprocessor\n", name);
    const char* call = get_preprocessor_call(env_, name);
    if (call == nullptr) ErrorMgr_error_unknown_preprocessor(TesselEnv_errors(env_), name);
    const std::string shown =
        std::string(call) + (has_working ? " \"" + working + "\"" : std::string(" -"));
    if (opt_verbose_level_gt(opts, 2))
      Logger_log(TesselEnv_logger(env_), "\nInvoking the command: '%s'...\n", shown.c_str());
    const char* file = has_working ? working.c_str() : nullptr;

    int status = 0;
    if (!last) {
      std::string templ = dir + "TesselXXXXXX";
      const int fd = ::mkstemp(templ.data());
      if (fd < 0) {
        fail("Unable to generate unique temporary file. (Previously generated temporary file: "
             "%s)\n",
             has_working ? working.c_str() : "(null)");
      }
      pending_temp_ = templ;
      const pid_t pid = run(call, file, fd, -1, shown);
      ::close(fd);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    } else {
      int fds[2];
      if (::pipe(fds) != 0) fail("error executing command \"%s\"", shown.c_str());
      const pid_t pid = run(call, file, fds[1], fds[0], shown);
      ::close(fds[1]);
      char buf[kBufferSize];
      for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
          text_.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          break;
        }
      }
      ::close(fds[0]);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ErrorMgr_rpterr(TesselEnv_errors(env_), "error executing command \"%s\" (%s %d)",
                      shown.c_str(), WIFEXITED(status) ? "exit status" : "signal",
                      WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    }
    // The file this preprocessor read is no longer needed unless it is the
    // model itself; the last one read is deleted when the read ends.
    if (!last) {
      if (!last_temp_.empty()) {
        if (::unlink(last_temp_.c_str()) != 0 && errno != ENOENT)
          fail("error deleting temporary file \"%s\"", last_temp_.c_str());
      }
      last_temp_.swap(pending_temp_);
      pending_temp_.clear();
      working = last_temp_;
      has_working = true;
    }
  }
  // Output without line directives (m4's) counts from the first line.
  open_memory();
}

void ModelInput::open_memory() {
  // An empty text is read from an empty stream.
  memory_ =
      !text_.empty() ? fmemopen(text_.data(), text_.size(), "r") : std::fopen("/dev/null", "r");
  if (memory_ == nullptr) fail("cannot open input file %s", "(preprocessed model)");
  tessel_yylineno = 1;
  install_input(memory_);
}

void log_verbose(TesselEnv_ptr env, int level, const char* fmt, const char* arg) {
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), level))
    Logger_log(TesselEnv_logger(env), fmt, arg);
}

int read_cmd_from_string(TesselEnv_ptr env, int count, const char** words, const char* prefix,
                         const char* suffix, node_ptr* result) {
  std::string text = prefix;
  for (int i = 1; i < count; ++i) {
    text += words[i];
    text += ' ';
  }
  const std::size_t written = text.size();
  text += suffix;
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 3))
    StreamMgr_print_error(TesselEnv_streams(env), "%s\n", text.c_str());
  text.push_back('\0');
  text.push_back('\0');
  // Text read from a string has no line of the model read before: its nodes,
  // and the errors found in it then or later, are located on the command line.
  ParserLineScope no_line(PARSER_COMMAND_LINE);
  InputFileScope input(OptsHandler_get_instance(env), "<command-line>");
  set_parser_globals(env, PARSE_COMMAND);
  int r;
  {
    ScannedText scanned(text);
    CommandTextEnd end(text.data() + written);
    r = tessel_yyparse();
  }
  *result = parsed_tree;
  return r != 0 ? 1 : 0;
}

int read_expr_string(TesselEnv_ptr env, const char* prefix, const char* text, node_ptr* result) {
  const char* words[2] = {nullptr, text};
  *result = Nil;
  return read_cmd_from_string(env, 2, words, prefix, ";\n", result);
}

// The model parse of an opened input: 0, or 1 when the parser rejected it;
// fatal errors end at the caller's recovery point.
int parse_model(TesselEnv_ptr env, ModelInput& input) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  set_parser_globals(env, PARSE_MODULES);
  int result = 1;
  if (ErrorMgr_protect(errors, [&] {
        if (tessel_yyparse() == 0) {
          tessel_yylineno = 0;
          result = 0;
        }
      }) != 0) {
    input.release();
    ErrorMgr_rpterr(errors, "Parser error");
  }
  input.close();
  return result;
}

// A whole model read: the parse (parse() as Parser_ReadSMVFromFile answers),
// the collected syntax errors, the verbose lines and the model-read hook.
template <typename Parse> int read_model(TesselEnv_ptr env, const char* shown, Parse&& parse) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  log_verbose(env, 0, "Parsing file \"%s\" ..... ", shown);

  auto print_errors = [&] {
    node_ptr list = Parser_get_syntax_errors_list(env);
    if (list == Nil) return;
    StreamMgr_print_error(streams, "\n");
    StreamMgr_flush_streams(streams);
    std::fflush(nullptr);
    for (; list != Nil; list = cdr(list))
      Parser_print_syntax_error(car(list), StreamMgr_get_error_stream(streams));
  };
  if (parse() != 0) {
    // In lax mode an error the parser could not absorb still fails the read;
    // what was collected is shown first.
    if (OptsHandler_get_bool_option_value(opts, "parser_is_lax")) print_errors();
    ErrorMgr_tessel_exit(errors, 1);
  }
  print_errors();
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(TesselEnv_logger(env), "done.\n");
    std::fflush(StreamMgr_get_error_stream(streams));
  }
  if (TesselEnv_has_value(env, ENV_PARSER_MODEL_READ_HOOK))
    reinterpret_cast<Parser_model_read_hook>(TesselEnv_get_value(env, ENV_PARSER_MODEL_READ_HOOK))(
        env);
  return 0;
}

} // namespace

int Parser_read_model(TesselEnv_ptr env, const char* filename) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (filename != nullptr) set_input_file(opts, filename);
  const char* input = get_input_file(opts);
  // A copy: the option's text may change while the model is read.
  const bool from_file = input != nullptr;
  const std::string file = from_file ? input : "";
  return read_model(env, from_file ? file.c_str() : "(null)", [&] {
    return Parser_ReadSMVFromFile(env, from_file ? file.c_str() : nullptr);
  });
}

int Parser_read_model_from_string(TesselEnv_ptr env, const char* name, const char* text) {
  set_input_file(OptsHandler_get_instance(env), name);
  const std::string shown = name;
  return read_model(env, shown.c_str(), [&] {
    ModelInput input(env);
    input.open_text(text);
    return parse_model(env, input);
  });
}

void Parser_set_model_read_hook(TesselEnv_ptr env, Parser_model_read_hook hook) {
  if (hook == nullptr) {
    if (TesselEnv_has_value(env, ENV_PARSER_MODEL_READ_HOOK))
      TesselEnv_remove_value(env, ENV_PARSER_MODEL_READ_HOOK);
    return;
  }
  TesselEnv_set_value(env, ENV_PARSER_MODEL_READ_HOOK, reinterpret_cast<void*>(hook));
}

int Parser_ReadSMVFromFile(TesselEnv_ptr env, const char* filename) {
  ModelInput input(env);
  const char* pp_list = get_pp_list(OptsHandler_get_instance(env));
  if (pp_list != nullptr && pp_list[0] != '\0') {
    input.open_preprocessed(filename, pp_list);
  } else {
    input.open_plain(filename);
  }
  return parse_model(env, input);
}

void Parser_OpenInput(TesselEnv_ptr env, const char* filename) {
  FILE* f = stdin;
  if (filename != nullptr) {
    f = open_input_file(env, filename);
    tessel_yylineno = 1;
  } else {
    tessel_yylineno = 0;
  }
  open_file = f;
  install_input(f);
}

void Parser_CloseInput() {
  if (open_buffer != nullptr) tessel_yy_delete_buffer(open_buffer);
  open_buffer = nullptr;
  if (open_file != nullptr && open_file != stdin) std::fclose(open_file);
  open_file = nullptr;
}

void Parser_switch_to_psl() {
  psl_yyrestart(psl_yyin);
}

// Between two reads (a property read from a string) the model scanner has no
// buffer to go back to, and making one would leave it to the next read, which
// replaces it without freeing it.
void Parser_switch_to_smv() {
  if (tessel_yy_has_buffer()) tessel_yyrestart(tessel_yyin);
}

int Parser_ReadCmdFromString(TesselEnv_ptr env, int count, const char** words, const char* prefix,
                             const char* suffix, node_ptr* result) {
  return read_cmd_from_string(env, count, words, prefix, suffix, result);
}

int Parser_ReadSimpExprFromString(TesselEnv_ptr env, const char* text, node_ptr* result) {
  return read_expr_string(env, "SIMPWFF ", text, result);
}

int Parser_ReadNextExprFromString(TesselEnv_ptr env, const char* text, node_ptr* result) {
  return read_expr_string(env, "NEXTWFF ", text, result);
}

int Parser_ReadTypeFromString(TesselEnv_ptr env, const char* text, node_ptr* result) {
  return read_expr_string(env, "ITYPE ", text, result);
}

int Parser_ReadIdentifierExprFromString(TesselEnv_ptr env, const char* text, node_ptr* result) {
  return read_expr_string(env, "COMPID ", text, result);
}

namespace {

int read_from_file(TesselEnv_ptr env, const char* filename, int mode) {
  // The scanner's line and input_file are the enclosing read's again
  // afterwards, also when the parse fails or an error unwinds.
  ParserLineScope keep_line;
  InputFileScope input_file(OptsHandler_get_instance(env),
                            filename != nullptr ? filename : "<stdin>");
  set_parser_globals(env, mode);
  OpenedInput input(env, filename);
  return tessel_yyparse();
}

} // namespace

int Parser_ReadCmdFromFile(TesselEnv_ptr env, const char* filename, node_ptr* result) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  int r = 1;
  const auto read = [&] { r = read_from_file(env, filename, PARSE_COMMAND); };
  // A caller with its own recovery point gets the error there. Without one,
  // a reported error is this read's failure rather than the end of the process.
  if (ErrorMgr_long_jmp_armed(errors)) {
    read();
  } else if (ErrorMgr_protect(errors, read) != 0) {
    *result = Nil;
    return 1;
  }
  *result = parsed_tree;
  return r;
}

int Parser_ReadNextExprFromFile(TesselEnv_ptr env, const char* filename, node_ptr* result) {
  return Parser_ReadCmdFromFile(env, filename, result);
}

int Parser_ReadLtlExprFromFile(TesselEnv_ptr env, const char* filename) {
  return read_from_file(env, filename, PARSE_EXPR);
}

// ---- Releasing what a read made ----------------------------------------------

namespace {

// The children of a tree node where the node-type table says operands are
// (a leaf keeps its value, a string or a number; a node of unknown layout
// keeps its children), each given to `each`. The wrappers a command read
// puts around its expression or identifier hold it on the left.
template <typename Each> void each_child(node_ptr n, Each&& each) {
  const int type = node_get_type(n);
  const bool wrapper = type == SIMPWFF || type == NEXTWFF || type == CTLWFF || type == LTLWFF ||
                       type == COMPWFF || type == COMPID;
  switch (wrapper ? NodeShape::Unary : NodeType_operand_shape(type)) {
  case NodeShape::None:
  case NodeShape::Leaf:
    break;
  case NodeShape::Name:
    if (type == BIT || type == DOT || type == ARRAY) each(car(n));
    if (type == DOT || type == ARRAY) each(cdr(n));
    break;
  case NodeShape::Unary:
    each(car(n));
    break;
  default:
    each(car(n));
    each(cdr(n));
    break;
  }
}

// Visits the nodes of the tree once each, into the nodes for which enter
// answers true.
template <typename Enter> void walk_tree(node_ptr tree, Enter&& enter) {
  std::vector<node_ptr> todo{tree};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || !enter(n)) continue;
    each_child(n, [&](node_ptr c) { todo.push_back(c); });
  }
}

// Gives back the nodes of the tree that are not in keep: its unshared nodes
// (also below shared ones), and the shared nodes above any of them. The
// parser wraps fresh expressions in shared contexts; such a wrapper names a
// record that goes back to the free list, so it would stay in the table for
// good and a new one would be made at the next read.
void release_tree(NodeMgr_ptr nodes, node_ptr tree, const std::unordered_set<node_ptr>& keep) {
  // Post-order, so that a node is judged after its children.
  std::unordered_map<node_ptr, bool> goes;
  std::vector<std::pair<node_ptr, bool>> todo{{tree, false}};
  while (!todo.empty()) {
    const auto [n, children_done] = todo.back();
    todo.pop_back();
    if (n == Nil || keep.count(n) != 0) continue;
    if (!children_done) {
      if (!goes.emplace(n, false).second) continue;
      todo.emplace_back(n, true);
      each_child(n, [&](node_ptr c) { todo.emplace_back(c, false); });
      continue;
    }
    bool g = !NodeMgr_is_shared(nodes, n);
    each_child(n, [&](node_ptr c) {
      const auto it = goes.find(c);
      if (it != goes.end() && it->second) g = true;
    });
    goes[n] = g;
  }
  std::vector<node_ptr> shared;
  for (const auto& [n, g] : goes) {
    if (!g) continue;
    if (NodeMgr_is_shared(nodes, n)) {
      shared.push_back(n);
    } else {
      NodeMgr_free_node(nodes, n);
    }
  }
  for (node_ptr n : shared)
    NodeMgr_unshare_node(nodes, n);
  // The parser's last result is gone with the tree: nothing reads it again.
  const auto last = goes.find(parsed_tree);
  if (last != goes.end() && last->second) parsed_tree = Nil;
}

} // namespace

void Parser_release_tree(TesselEnv_ptr env, node_ptr tree) {
  release_tree(TesselEnv_nodes(env), tree, {});
}

node_ptr Parser_share_and_release(TesselEnv_ptr env, node_ptr parsed) {
  if (parsed == Nil) return Nil;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr shared = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), car(parsed));
  // Whatever the result still holds of the parsed tree stays.
  std::unordered_set<node_ptr> kept;
  walk_tree(shared, [&](node_ptr n) { return kept.insert(n).second; });
  release_tree(nodes, parsed, kept);
  return shared;
}

namespace {

bool is_comparison(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
  case NOT:
    return is_comparison(car(n));
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case SETIN:
    return true;
  default:
    return false;
  }
}

bool is_connective(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
  case NOT:
  case AND:
  case OR:
  case XOR:
  case XNOR:
  case IMPLIES:
  case IFF:
    return true;
  default:
    return false;
  }
}

// A name as written: an identifier, a dotted name or an element of an array
// at a number.
bool is_plain_name(node_ptr n) {
  for (;;) {
    if (n == Nil) return false;
    switch (node_get_type(n)) {
    case ATOM:
      return true;
    case DOT:
      if (cdr(n) == Nil || node_get_type(cdr(n)) != ATOM) return false;
      if (car(n) == Nil) return true;
      n = car(n);
      break;
    case ARRAY:
      if (cdr(n) == Nil || node_get_type(cdr(n)) != NUMBER) return false;
      n = car(n);
      break;
    default:
      return false;
    }
  }
}

// The expression of a read without its context.
node_ptr expression_of(node_ptr parsed) {
  node_ptr root = car(parsed);
  return root != Nil && node_get_type(root) == CONTEXT ? cdr(root) : root;
}

// The parts of the read's expression (nodes of the parsed tree) each as a
// shared expression in the read's context, in order; the parsed tree given
// back (what the shared parts hold of it stays).
std::vector<node_ptr> share_each_and_release(TesselEnv_ptr env, node_ptr parsed,
                                             const std::vector<node_ptr>& parts) {
  node_ptr root = car(parsed);
  const bool in_context = root != Nil && node_get_type(root) == CONTEXT;
  MasterNormalizer_ptr normalizer = TesselEnv_normalizer(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  std::vector<node_ptr> shared;
  std::unordered_set<node_ptr> kept;
  for (node_ptr part : parts) {
    node_ptr wrapped = in_context ? NodeMgr_new_node(nodes, CONTEXT, car(root), part) : part;
    shared.push_back(MasterNormalizer_normalize_node(normalizer, wrapped));
    if (wrapped != part) NodeMgr_free_node(nodes, wrapped);
    walk_tree(shared.back(), [&](node_ptr n) { return kept.insert(n).second; });
  }
  release_tree(nodes, parsed, kept);
  return shared;
}

} // namespace

std::vector<node_ptr> Parser_share_conjuncts_and_release(TesselEnv_ptr env, node_ptr parsed) {
  if (parsed == Nil) return {};
  std::vector<node_ptr> parts, todo{expression_of(parsed)};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n != Nil && node_get_type(n) == AND) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    } else {
      parts.push_back(n);
    }
  }
  if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(), is_comparison))
    return {Parser_share_and_release(env, parsed)};
  return share_each_and_release(env, parsed, parts);
}

std::vector<ParserBooleanStep> Parser_share_comparisons_and_release(
    TesselEnv_ptr env, node_ptr parsed,
    const std::function<bool(node_ptr name, node_ptr context)>& boolean_variable) {
  if (parsed == Nil) return {};
  // A name is asked about shared (as every part of the read is shared in
  // the end, it adds no node), in the read's shared context.
  MasterNormalizer_ptr normalizer = TesselEnv_normalizer(env);
  node_ptr context = Nil;
  bool context_known = false;
  const auto is_boolean_variable = [&](node_ptr n) {
    if (!boolean_variable || !is_plain_name(n)) return false;
    if (!context_known) {
      node_ptr root = car(parsed);
      if (root != Nil && node_get_type(root) == CONTEXT && car(root) != Nil)
        context = MasterNormalizer_normalize_node(normalizer, car(root));
      context_known = true;
    }
    return boolean_variable(MasterNormalizer_normalize_node(normalizer, n), context);
  };
  // The connectives in postfix order, operands left to right.
  std::vector<ParserBooleanStep> steps;
  std::vector<node_ptr> atoms;
  std::vector<std::pair<node_ptr, bool>> todo{{expression_of(parsed), false}};
  while (!todo.empty()) {
    const auto [n, operands_done] = todo.back();
    todo.pop_back();
    if (!is_connective(n)) {
      const int type = n == Nil ? 0 : node_get_type(n);
      if (type != TRUEEXP && type != FALSEEXP && (type == NOT || !is_comparison(n)) &&
          !is_boolean_variable(n))
        return {{0, Parser_share_and_release(env, parsed)}};
      steps.push_back({0, Nil});
      atoms.push_back(n);
    } else if (operands_done) {
      steps.push_back({node_get_type(n), Nil});
    } else {
      todo.emplace_back(n, true);
      if (node_get_type(n) != NOT) todo.emplace_back(cdr(n), false);
      todo.emplace_back(car(n), false);
    }
  }
  const std::vector<node_ptr> shared = share_each_and_release(env, parsed, atoms);
  std::size_t next = 0;
  for (ParserBooleanStep& step : steps)
    if (step.op == 0) step.atom = shared[next++];
  return steps;
}
