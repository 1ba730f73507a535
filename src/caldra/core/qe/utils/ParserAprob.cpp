// The reader of abstraction-problem files: one scanner per read over a
// 16384-byte buffer of the file (or a buffer of the text), the grammar run
// under a recovery point of the error manager, and the problem record's
// accessors.
#include "caldra/core/qe/utils/ParserAprob.h"

#include "caldra/core/qe/utils/ParserAprobInt.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

// The scanner's entry points (flex writes no header for them).
struct yy_buffer_state;
typedef yy_buffer_state* YY_BUFFER_STATE;
int parser_aprob_lex_init_extra(AprobScan* extra, void** scanner);
int parser_aprob_lex_destroy(void* scanner);
YY_BUFFER_STATE parser_aprob__create_buffer(FILE* file, int size, void* scanner);
YY_BUFFER_STATE parser_aprob__scan_string(const char* text, void* scanner);
void parser_aprob__switch_to_buffer(YY_BUFFER_STATE buffer, void* scanner);
void parser_aprob__delete_buffer(YY_BUFFER_STATE buffer, void* scanner);
void parser_aprob_restart(FILE* file, void* scanner);

namespace {

// The read under way (one at a time), for the scanner's fault path.
AprobScan* current_scan = nullptr;

constexpr int kBufferSize = 16384;

// Shared by both entry points, which differ in the buffer that make_buffer builds once the scanner
// exists. A null file means the input is a text. The result is written on success only, so the
// caller's node stays as it was after a failure.
template <class MakeBuffer>
int parse(TesselEnv_ptr env, node_ptr* result, FILE* file, const char* name,
          MakeBuffer make_buffer) {
  AprobScan scan;
  scan.env = env;
  if (name != nullptr) scan.file_name = name;
  void* scanner = nullptr;
  if (parser_aprob_lex_init_extra(&scan, &scanner) != 0)
    ErrorMgr_rpterr(TesselEnv_errors(env), "Parser error");
  current_scan = &scan;
  YY_BUFFER_STATE buffer = make_buffer(scanner);
  parser_aprob__switch_to_buffer(buffer, scanner);
  // Restarting ties the current buffer to the file; for a text it is skipped, as it would throw
  // away the string buffer.
  if (file != nullptr) parser_aprob_restart(file, scanner);
  // Starts as a failure, so a parse that is stopped before it can assign the status is not taken
  // for a success.
  int status = 1;
  const int stopped =
      ErrorMgr_protect(TesselEnv_errors(env), [&] { status = parser_aprob_parse(scanner); });
  // Everything is released here, after the recovery point, whichever way the parse ended. The
  // buffer goes before the scanner, since deleting it needs the scanner, and current_scan is
  // cleared before the error is raised again because it points at a local of this call.
  parser_aprob__delete_buffer(buffer, scanner);
  parser_aprob_lex_destroy(scanner);
  scan.release_stacks();
  current_scan = nullptr;
  if (stopped != 0) ErrorMgr_rpterr(TesselEnv_errors(env), "Parser error");
  if (status == 0) *result = scan.result;
  return status != 0 ? 1 : 0;
}

} // namespace

// Each block is remembered so that release_stacks can free those still held when an error leaves
// the parser midway.
void* AprobScan::stack_alloc(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (block != nullptr) stacks.push_back(block);
  return block;
}

void AprobScan::stack_free(void* block) {
  // Taken off the list before it is freed, or release_stacks would free it a second time.
  stacks.erase(std::remove(stacks.begin(), stacks.end(), block), stacks.end());
  std::free(block);
}

void AprobScan::release_stacks() {
  for (void* block : stacks)
    std::free(block);
  stacks.clear();
}

void aprob_scan_error(AprobScan* scan, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char buf[512];
  // A message longer than 511 characters is cut, not overrun.
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  tessel_yylineno = scan->line;
  // The text goes through "%s" so that a percent sign quoted from the input is not read as a
  // conversion.
  ErrorMgr_rpterr(TesselEnv_errors(scan->env), "%s", buf);
}

void aprob_scan_fatal(const char* message) {
  // With a read under way the fault becomes an ordinary error caught by the recovery point in
  // parse; with none, the message goes to stderr and the process exits with status 2.
  if (current_scan != nullptr) aprob_scan_error(current_scan, "%s", message);
  std::fprintf(stderr, "%s\n", message);
  std::exit(2);
}

int ParserAprob_parse_from_file(TesselEnv_ptr env, node_ptr* result, FILE* file, const char* name) {
  FILE* in = file != nullptr ? file : StreamMgr_get_input_stream(TesselEnv_streams(env));
  return parse(env, result, in, name, [&](void* scanner) {
    return parser_aprob__create_buffer(in, kBufferSize, scanner);
  });
}

int ParserAProb_parse_from_string(TesselEnv_ptr env, node_ptr* result, const char* text) {
  return parse(env, result, nullptr, nullptr,
               [&](void* scanner) { return parser_aprob__scan_string(text, scanner); });
}

node_ptr aprob_make_abstraction_problem(NodeMgr_ptr nodemgr, node_ptr vars, node_ptr preds,
                                        node_ptr mirrors, node_ptr formula) {
  return NodeMgr_cons(nodemgr, vars,
                      NodeMgr_cons(nodemgr, preds, NodeMgr_cons(nodemgr, mirrors, formula)));
}

node_ptr aprob_get_vars(node_ptr problem) {
  return car(problem);
}

node_ptr aprob_get_preds(node_ptr problem) {
  return car(cdr(problem));
}

node_ptr aprob_get_mirrors(node_ptr problem) {
  return car(cdr(cdr(problem)));
}

// The formula is the tail of the third cell, not the head of a fourth, so three cdr steps reach it
// and no car follows.
node_ptr aprob_get_problem(node_ptr problem) {
  return cdr(cdr(cdr(problem)));
}
