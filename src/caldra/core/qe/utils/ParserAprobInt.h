// What the abstraction-problem scanner, grammar and reader share: the state
// of one read (the environment, the line counter, the result) and the error
// paths of the scanner and the grammar.
#pragma once

#include "tessel/core/node/node.h"

#include <cstddef>
#include <vector>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct AprobScan {
  TesselEnv_ptr env = nullptr;     // the environment of the grammar's actions
  int line = 1;                    // the line counter
  node_ptr result = Nil;           // the problem record, once the whole file was reduced
  bool at_end = false;             // a comment ran to the end of the input
  const char* file_name = "stdin"; // the input's name in messages
  // The blocks of the parser stack once it outgrew its first 200 entries:
  // the read's own, freed when the read ends however it ends (an error
  // leaves through the error manager, past the parser's frame).
  std::vector<void*> stacks;
  void* stack_alloc(std::size_t bytes);
  void stack_free(void* block);
  void release_stacks();
};

// The largest depth of the parser stack.
constexpr int kAprobMaxDepth = 10000;

// A lexical error at the current line: the message, then the error manager's
// exit path (to the reader's recovery point).
[[noreturn]] void aprob_scan_error(AprobScan* scan, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// A fault of the scanner machinery ("input in flex scanner failed", ...) in
// the read under way: the message, then the exit path.
[[noreturn]] void aprob_scan_fatal(const char* message);

// The grammar's entry (0 accepted, 1 error, 2 memory exhausted) over a
// scanner made by parser_aprob_lex_init_extra.
int parser_aprob_parse(void* scanner);
