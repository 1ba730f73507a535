// The two stops that end the process at once, whatever recovery points are
// armed: reaching code that must not be reached (status 4) and a formatted
// write that failed or did not fit its fixed buffer (status 5).
//
//   default: error_unreachable_code();
//   int c = snprintf(buf, sizeof(buf), "%s", s);
//   SNPRINTF_CHECK(c, sizeof(buf));
#pragma once

#include <cstddef>

// Prints "<file>:<line>:<function>: reached invalid code\n" on stderr and
// ends the process with status 4.
[[noreturn]] void error_unreachable_code_at(const char* file, int line, const char* func);

// Checks the result of a bounded formatted write of a buffer of the given
// size: a negative result prints "<file>:<line>:<function>: Error in buffer
// writing", a result that does not fit "<...>: String buffer overflow", on
// stderr, and ends the process with status 5.
void snprintf_check_at(int chars, std::size_t size, const char* file, int line, const char* func);

#define error_unreachable_code() error_unreachable_code_at(__FILE__, __LINE__, __func__)
#define SNPRINTF_CHECK(chars, size) snprintf_check_at((chars), (size), __FILE__, __LINE__, __func__)
