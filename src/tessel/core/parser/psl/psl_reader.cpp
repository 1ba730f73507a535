// Reading PSL properties from an array of words or from a file with the PSL
// parser. Both readers reset the parser's state, run psl_yyparse on a buffer
// of their own and release it on every way out; the file reader also
// refuses text left after the property and restores the option input_file.
#include "tessel/core/parser/parser.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/psl/psl_parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

void reset_parser_state(TesselEnv_ptr env) {
  __tessel_parser_env__ = env;
  __psl_parser_env__ = env;
  psl_parsed_tree = Nil;
  parser_free_parsed_syntax_errors(env);
  psl_property_name = Nil;
  // The readers bring buffers of their own: drop the one a model file's
  // properties were read from, which switching would leave unreferenced.
  psl_yypop_buffer_state();
}

// Deletes the scanner buffer when the read ends, errors included.
struct BufferGuard {
  psl_yy_buffer_state* buffer;
  ~BufferGuard() {
    if (buffer != nullptr) psl_yy_delete_buffer(buffer);
  }
};

// Sets input_file for the time of a read and restores it on every way out.
class InputFileScope {
public:
  InputFileScope(OptsHandler_ptr opts, const char* name) : opts_(opts) {
    if (const char* old = get_input_file(opts)) saved_ = old;
    set_input_file(opts, name);
  }
  ~InputFileScope() {
    if (saved_)
      set_input_file(opts_, saved_->c_str());
    else
      reset_input_file(opts_);
  }
  InputFileScope(const InputFileScope&) = delete;
  InputFileScope& operator=(const InputFileScope&) = delete;

private:
  OptsHandler_ptr opts_;
  std::optional<std::string> saved_;
};

struct FileCloser {
  FILE* file;
  ~FileCloser() { std::fclose(file); }
};

// Refuses what follows the property in the file, white space aside.
void check_nothing_left(ErrorMgr_ptr errmgr, FILE* file) {
  int c;
  do {
    c = std::getc(file);
  } while (c != EOF && std::isspace(c));
  if (c == EOF) return;
  std::ungetc(c, file);
  char rest[50];
  const std::size_t n = std::fread(rest, 1, 49, file);
  rest[n] = '\0';
  tessel_yylineno = psl_yylineno;
  ErrorMgr_rpterr(errmgr, "unexpected text left after parsing done : \"%s\".", rest);
}

} // namespace

int Parser_read_psl_from_string(TesselEnv_ptr env, int count, const char** words,
                                node_ptr* result) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (words[i] == nullptr) continue;
    text += words[i];
    text += ' ';
  }
  text += ';';
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0'); // the scanner wants two NUL bytes at the end
  buffer.push_back('\0');

  // A formula read from a string has no line of the model read before: its
  // nodes, and the errors found in it then or later, carry none (0).
  ParserLineScope no_line(0);
  reset_parser_state(env);
  int res;
  {
    BufferGuard guard{psl_yy_scan_buffer(buffer.data(), buffer.size())};
    res = psl_yyparse();
  }
  *result = psl_parsed_tree;
  return res != 0 ? 1 : 0;
}

int Parser_read_psl_from_file(TesselEnv_ptr env, const char* filename, node_ptr* result) {
  ErrorMgr_ptr errmgr = TesselEnv_errors(env);
  ParserLineScope keep_line;
  reset_parser_state(env);
  FILE* file = std::fopen(filename, "r");
  if (file == nullptr) ErrorMgr_rpterr(errmgr, "cannot open input file %s", filename);
  FileCloser closer{file};
  tessel_yylineno = 1;
  psl_yylineno = 1;
  InputFileScope input_file(OptsHandler_get_instance(env), filename);

  psl_yyin = file;
  BufferGuard guard{psl_yy_create_buffer(file, 16384)};
  psl_yy_switch_to_buffer(guard.buffer);
  psl_yyrestart(file);

  int res = 1;
  const int status = ErrorMgr_protect(errmgr, [&] {
    res = psl_yyparse();
    if (res == 0) check_nothing_left(errmgr, file);
  });
  if (status != 0) res = 1;
  if (res == 0) *result = psl_parsed_tree;
  return res != 0 ? 1 : 0;
}
