// The stop for a retraction out of the order the linear mappers hand
// numbers back in (newest first), or of a pushed bound that is not the
// newest on its variable: one out of order would hand a live constraint
// id, variable or row number out again, or leave the stack naming a bound
// that is gone. It is our own fault, never the user's, and it stops the
// program in every build (the check is a comparison, a scan of the stack
// where a bound leaves from below the newest).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace qrx::la {

[[noreturn]] inline void retraction_out_of_order(const char* where, int id) {
  std::fprintf(stderr, "%s: retraction of %d out of order (newest first)\n", where, id);
  std::fflush(stderr);
  std::abort();
}

} // namespace qrx::la
