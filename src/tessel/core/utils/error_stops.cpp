// The unreachable-code and buffer-write stops (see error_stops.h).
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <cstdlib>

// Both functions print the caller's place on stderr and leave through std::exit, so exit handlers
// still run; a formatted write that fitted just returns.
void error_unreachable_code_at(const char* file, int line, const char* func) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", file, line, func);
  std::fflush(stderr);
  std::exit(4);
}

// chars excludes the terminating null, so chars equal to size is already a truncation: 8
// characters need a size of 9.
void snprintf_check_at(int chars, std::size_t size, const char* file, int line, const char* func) {
  if (chars < 0) {
    std::fprintf(stderr, "%s:%d:%s: Error in buffer writing", file, line, func);
  } else if (static_cast<std::size_t>(chars) >= size) {
    std::fprintf(stderr, "%s:%d:%s: String buffer overflow", file, line, func);
  } else {
    return;
  }
  std::fflush(stderr);
  std::exit(5);
}
